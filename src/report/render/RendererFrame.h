#pragma once
#include "report/pages/Render.h"
#include "report/pages/StyleSet.h"

#include <cmath>

namespace ZRP_Vorlen {

class Base;

// The state the HTML and PDF back ends share: the style stack (document,
// page and enclosing groups, outermost first) and the group offset in page
// points, with the conversion of an item's box into whole device units.
class RendererFrame {
protected:
    QVariant resolve(const StylePtr& own, QStringView key, const QVariant& fallback) const
    {
        return ResolveStyle(own.get(), key, fallback, std::span<const StylePtr>(m_aroStyle.data(), m_aroStyle.size()));
    }
    void push(const StylePtr& style)
    {
        if (style)
            m_aroStyle.append(style);
    }
    void pop()
    {
        if (!m_aroStyle.isEmpty())
            m_aroStyle.removeLast();
    }
    // Left and top are rounded down and the far edges up, so the box in
    // device units covers the box in points.
    void OutputBounds(const View& view, const ZRP_Vorlen::Rect& rect, qint64& left, qint64& top, qint64& width,
        qint64& height) const
    {
        const double x = rect.Left() + m_dGroupX;
        const double y = rect.Top() + m_dGroupY;
        left = qint64(std::floor(view.ViewXFromX(x)));
        top = qint64(std::floor(view.ViewYFromY(y)));
        const qint64 right = qint64(std::ceil(view.ViewXFromX(rect.Width() + x)));
        const qint64 bottom = qint64(std::ceil(view.ViewYFromY(rect.Height() + y)));
        width = right - left;
        height = bottom - top;
    }

    QList<StylePtr> m_aroStyle;
    double m_dGroupX = 0;
    double m_dGroupY = 0;
};

} // namespace ZRP_Vorlen
