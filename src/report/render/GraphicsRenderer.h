#pragma once
#include "report/pages/Render.h"

#include <QPointF>

namespace platform { class Graphics; }

namespace ZRP_Vorlen {

// The screen and printer back end: draws pages and their items onto the
// Graphics it is given, under the view's transform. It keeps the style stack
// (document, page, groups) and the group offset from the walk's Begin and End
// calls and resolves every attribute through ResolveStyle.
class GraphicsRenderer : public IRenderer {
public:
    explicit GraphicsRenderer(platform::Graphics& g);

    void Barcode(const BarcodeItem& item, const View& view) override;
    void BeginDocument(const Document& document, const View& view) override;
    void BeginGroup(const GroupItem& group, const View& view) override;
    // Fills the page's rectangle white, then pushes the page's style set.
    void BeginPage(const IPage& page, const View& view) override;
    void EndDocument(const Document& document, const View& view) override;
    void EndGroup(const GroupItem& group, const View& view) override;
    void EndPage(const IPage& page, const View& view) override;
    void Image(const ImageItem& item, const View& view) override;
    void Line(const LineItem& item, const View& view) override;
    void Oval(const OvalItem& item, const View& view) override;
    void PlainText(const TextItem& item, const View& view) override;
    void Rect(const RectItem& item, const View& view) override;
    void RoundRect(const RoundRectItem& item, const View& view) override;

    // How many containers are open. After a failed item the caller can close
    // what the item left open, so the rest of the page draws in the right
    // place and style.
    qsizetype NestingDepth() const { return m_frames.size(); }
    void UnwindTo(qsizetype depth);

private:
    struct Frame {
        bool pushedStyle = false;
        QPointF offset;      // group offset in points added by this frame
    };
    void begin(const StylePtr& style, QPointF offset);
    void end();
    QVariant resolve(const Item& item, QStringView key, const QVariant& fallback) const;
    // The item's box in device units.
    QRectF outputBox(double left, double top, double width, double height, const View& view) const;
    void shape(const Item& item, const View& view, double l, double t, double w, double h, int kind,
        double cornerW = 0, double cornerH = 0);

    platform::Graphics& m_g;
    QList<StylePtr> m_styles;
    QList<Frame> m_frames;
    QPointF m_offset;
};

} // namespace ZRP_Vorlen
