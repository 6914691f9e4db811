#include "report/render/GraphicsRenderer.h"

#include "platform/graphics/Barcode.h"
#include "platform/graphics/Graphics.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

#include <cmath>

namespace ZRP_Vorlen {

namespace {
enum ShapeKind { KindRect, KindRoundRect, KindOval };
const QColor opaqueBlack(0, 0, 0);
const QColor clearBlack(0, 0, 0, 0);
}

GraphicsRenderer::GraphicsRenderer(platform::Graphics& g)
    : m_g(g)
{
}

void GraphicsRenderer::begin(const StylePtr& style, QPointF offset)
{
    Frame f;
    f.pushedStyle = style != nullptr;
    f.offset = offset;
    if (style)
        m_styles.append(style);
    m_offset += offset;
    m_frames.append(f);
}

void GraphicsRenderer::end()
{
    if (m_frames.isEmpty())
        return;
    const Frame f = m_frames.takeLast();
    if (f.pushedStyle && !m_styles.isEmpty())
        m_styles.removeLast();
    m_offset -= f.offset;
}

void GraphicsRenderer::UnwindTo(qsizetype depth)
{
    while (m_frames.size() > depth)
        end();
}

QVariant GraphicsRenderer::resolve(const Item& item, QStringView key, const QVariant& fallback) const
{
    return ResolveStyle(item.Style().get(), key, fallback, std::span<const StylePtr>(m_styles.data(), m_styles.size()));
}

QRectF GraphicsRenderer::outputBox(double left, double top, double width, double height, const View& view) const
{
    const double x = view.ViewXFromX(left + m_offset.x());
    const double y = view.ViewYFromY(top + m_offset.y());
    return QRectF(x, y, view.ViewWFromWidth(width), view.ViewHFromHeight(height));
}

void GraphicsRenderer::BeginDocument(const Document& document, const View&)
{
    begin(document.Style(), QPointF());
}

void GraphicsRenderer::EndDocument(const Document&, const View&)
{
    end();
}

void GraphicsRenderer::BeginPage(const IPage& page, const View& view)
{
    const double x0 = std::floor(view.ViewXFromX(0));
    const double y0 = std::floor(view.ViewYFromY(0));
    const double x1 = std::ceil(view.ViewXFromX(page.Width()));
    const double y1 = std::ceil(view.ViewYFromY(page.Height()));
    m_g.setForeColor(Qt::white);
    m_g.FillRect(x0, y0, x1 - x0, y1 - y0);
    begin(page.Style(), QPointF());
}

void GraphicsRenderer::EndPage(const IPage&, const View&)
{
    end();
}

void GraphicsRenderer::BeginGroup(const GroupItem& group, const View&)
{
    begin(group.Style(), QPointF(group.Left(), group.Top()));
}

void GraphicsRenderer::EndGroup(const GroupItem&, const View&)
{
    end();
}

void GraphicsRenderer::shape(const Item& item, const View& view, double l, double t, double w, double h, int kind,
    double cornerW, double cornerH)
{
    const QRectF box = outputBox(l, t, w, h, view);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const double cw = view.ViewWFromWidth(cornerW), ch = view.ViewHFromHeight(cornerH);
    const QColor fill = styleColor(resolve(item, u"FillColor", clearBlack), clearBlack);
    if (fill.alpha() > 0) {
        m_g.setForeColor(fill);
        if (kind == KindRect)
            m_g.FillRect(box.x(), box.y(), box.width(), box.height());
        else if (kind == KindRoundRect)
            m_g.FillRoundRect(box.x(), box.y(), box.width(), box.height(), cw, ch);
        else
            m_g.FillOval(box.x(), box.y(), box.width(), box.height());
    }
    const double lineWidth = styleDouble(resolve(item, u"LineWidth", 1.0), 1.0);
    const QColor line = styleColor(resolve(item, u"LineColor", opaqueBlack), opaqueBlack);
    if (lineWidth <= 0 || line.alpha() == 0)
        return;
    const double pen = std::max(1.0, view.ViewWFromWidth(lineWidth));
    m_g.setForeColor(line);
    m_g.setPenWidth(pen);
    m_g.setPenHeight(pen);
    if (kind == KindRect)
        m_g.DrawRect(box.x(), box.y(), box.width(), box.height());
    else if (kind == KindRoundRect)
        m_g.DrawRoundRect(box.x(), box.y(), box.width(), box.height(), cw, ch);
    else
        m_g.DrawOval(box.x(), box.y(), box.width(), box.height());
}

void GraphicsRenderer::Rect(const RectItem& item, const View& view)
{
    shape(item, view, item.Left(), item.Top(), item.Width(), item.Height(), KindRect);
}

void GraphicsRenderer::RoundRect(const RoundRectItem& item, const View& view)
{
    shape(item, view, item.Left(), item.Top(), item.Width(), item.Height(), KindRoundRect, item.CornerWidth(),
        item.CornerHeight());
}

void GraphicsRenderer::Oval(const OvalItem& item, const View& view)
{
    shape(item, view, item.Left(), item.Top(), item.Width(), item.Height(), KindOval);
}

void GraphicsRenderer::Line(const LineItem& item, const View& view)
{
    const double lineWidth = styleDouble(resolve(item, u"LineWidth", 1.0), 1.0);
    const QColor color = styleColor(resolve(item, u"LineColor", opaqueBlack), opaqueBlack);
    if (lineWidth <= 0 || color.alpha() == 0)
        return;
    const double pen = std::max(1.0, view.ViewWFromWidth(lineWidth));
    m_g.setForeColor(color);
    m_g.setPenWidth(pen);
    m_g.setPenHeight(pen);
    m_g.DrawLine(view.ViewXFromX(item.X1() + m_offset.x()), view.ViewYFromY(item.Y1() + m_offset.y()),
        view.ViewXFromX(item.X2() + m_offset.x()), view.ViewYFromY(item.Y2() + m_offset.y()));
}

void GraphicsRenderer::PlainText(const TextItem& item, const View& view)
{
    const ZRP_Vorlen::Rect bounds = item.Bounds();
    const QRectF box = outputBox(bounds.Left(), bounds.Top(), bounds.Width(), bounds.Height(), view);
    if (box.width() <= 0 || box.height() <= 0 || item.Text().isEmpty())
        return;
    platform::TextStyle style;
    style.family = styleText(resolve(item, u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial"));
    const double size = styleDouble(resolve(item, u"TextSize", 13.0), 13.0);
    style.size = view.ViewHFromHeight(size < 1 ? 1.0 : size);
    style.bold = styleBool(resolve(item, u"TextBold", false), false);
    style.italic = styleBool(resolve(item, u"TextItalic", false), false);
    style.underline = styleBool(resolve(item, u"TextUnderline", false), false);
    const QColor color = styleColor(resolve(item, u"TextColor", opaqueBlack), opaqueBlack);
    Qt::Alignment alignment = Qt::AlignLeft;
    switch (styleAlignment(resolve(item, u"TextAlign", QStringLiteral("default")))) {
    case TextAlignment::Center: alignment = Qt::AlignHCenter; break;
    case TextAlignment::Right: alignment = Qt::AlignRight; break;
    case TextAlignment::Justify: alignment = Qt::AlignJustify; break;
    default: break;
    }
    std::unique_ptr<platform::Graphics> clip = m_g.Clip(box.x(), box.y(), box.width(), box.height());
    clip->setForeColor(color);
    clip->setTextStyle(style);
    // Unwrapped text is still aligned in its box: it is laid out at a width
    // no line can reach, then placed.
    double x = 0;
    double wrapWidth = box.width();
    if (!item.WrapLines()) {
        const double natural = clip->StringWidth(item.Text());
        wrapWidth = std::max(natural, box.width()) + 1;
        if (alignment == Qt::AlignHCenter)
            x = (box.width() - wrapWidth) / 2;
        else if (alignment == Qt::AlignRight)
            x = box.width() - wrapWidth;
    }
    clip->DrawString(BuildEncoding(item.Text()), x, clip->TextAscent(), wrapWidth, alignment);
}

void GraphicsRenderer::Image(const ImageItem& item, const View& view)
{
    const PicturePtr picture = item.Image();
    const QRectF box = outputBox(item.Left(), item.Top(), item.Width(), item.Height(), view);
    if (!picture || picture->isNull() || box.width() < 1 || box.height() < 1)
        return;
    if (item.RetainAspectRatio()) {
        const auto scaled = ResizeImageToFit(picture, qint64(box.width()), qint64(box.height()));
        if (scaled)
            m_g.DrawPicture(*scaled, box.x(), box.y());
        return;
    }
    m_g.DrawPicture(*picture, box.x(), box.y(), box.width(), box.height(), 0, 0, picture->width(),
        picture->height());
}

void GraphicsRenderer::Barcode(const BarcodeItem& item, const View& view)
{
    const QRectF box = outputBox(item.Left(), item.Top(), item.Width(), item.Height(), view);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    m_g.setForeColor(styleColor(resolve(item, u"LineColor", opaqueBlack), opaqueBlack));
    platform::TextStyle text;
    text.family = styleText(resolve(item, u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial"));
    m_g.setTextStyle(text);
    const qint64 format = item.BarcodeFormat();
    const int symbology = (format >= 0 && format <= 0xFFFF) ? int(format) : -1;
    platform::barcode::Draw(m_g, symbology, item.Text(), box.x(), box.y(), box.width(), box.height());
}

} // namespace ZRP_Vorlen
