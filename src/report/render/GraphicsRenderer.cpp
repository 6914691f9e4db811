#include "report/render/GraphicsRenderer.h"

#include "platform/DebugLog.h"
#include "platform/graphics/Barcode.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

#include <cmath>
#include <limits>

namespace ZRP_Vorlen {

namespace {
enum ShapeKind { KindRect, KindRoundRect, KindOval };
const QColor opaqueBlack(0, 0, 0);
const QColor clearBlack(0, 0, 0, 0);

// Horizontal placement of a line of the measured width inside the box.
qint64 placeLine(const QString& align, qint64 left, qint64 width, double measured)
{
    qint64 x = left;
    if (align.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        x = left + width - qint64(std::ceil(measured));
    else if (align.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        x = left + qint64(std::round(double(width) / 2 - measured / 2));
    return std::max(x, left);
}
} // namespace

GraphicsRenderer::GraphicsRenderer(platform::Graphics& g)
    : m_g(g)
{
}

GraphicsRenderer::~GraphicsRenderer() = default;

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

QVariant GraphicsRenderer::resolve(const Base& item, QStringView key, const QVariant& fallback) const
{
    return ResolveStyle(item.Style().get(), key, fallback, std::span<const StylePtr>(m_styles.data(), m_styles.size()));
}

void GraphicsRenderer::OutputBounds(const View& view, const ZRP_Vorlen::Rect& rect, qint64& left, qint64& top,
    qint64& width, qint64& height) const
{
    const double x = rect.Left() + m_offset.x();
    const double y = rect.Top() + m_offset.y();
    left = qint64(std::floor(view.ViewXFromX(x)));
    top = qint64(std::floor(view.ViewYFromY(y)));
    const qint64 right = qint64(std::ceil(view.ViewXFromX(rect.Width() + x)));
    const qint64 bottom = qint64(std::ceil(view.ViewYFromY(rect.Height() + y)));
    width = right - left;
    height = bottom - top;
}

void GraphicsRenderer::BeginDocument(const Document& document, const View&)
{
    if (m_frames.isEmpty())
        m_offset = QPointF();
    begin(document.Style(), QPointF());
}

void GraphicsRenderer::EndDocument(const Document&, const View&)
{
    end();
    if (m_frames.isEmpty())
        m_offset = QPointF();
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

void GraphicsRenderer::ApplyLineStyle(const View& view, platform::Graphics& target, const Item& item)
{
    target.setForeColor(styleColor(resolve(item, u"LineColor", opaqueBlack), opaqueBlack));
    const double w = styleDouble(resolve(item, u"LineWidth", 1.0), 1.0);
    qint64 pen = qint64(std::ceil(view.Scale * w));
    if (pen == 0)
        pen = 1;
    target.setPenHeight(double(pen));
    target.setPenWidth(double(pen));
}

void GraphicsRenderer::shape(const Item& item, const View& view, const ZRP_Vorlen::Rect& bounds, int kind,
    double cornerW, double cornerH)
{
    qint64 l, t, w, h;
    OutputBounds(view, bounds, l, t, w, h);
    if (w == 0 || h == 0)
        return;
    const double cw = std::round(view.ViewWFromWidth(cornerW));
    const double ch = std::round(view.ViewHFromHeight(cornerH));
    // A fill colour that is fully transparent means no fill.
    const QColor fill = styleColor(resolve(item, u"FillColor", clearBlack), clearBlack);
    if (fill.alpha() != 0) {
        m_g.setForeColor(fill);
        if (kind == KindRect)
            m_g.FillRect(l, t, w, h);
        else if (kind == KindRoundRect)
            m_g.FillRoundRect(l, t, w, h, cw, ch);
        else
            m_g.FillOval(l, t, w, h);
    }
    ApplyLineStyle(view, m_g, item);
    if (kind == KindRect)
        m_g.DrawRect(l, t, w, h);
    else if (kind == KindRoundRect)
        m_g.DrawRoundRect(l, t, w, h, cw, ch);
    else
        m_g.DrawOval(l, t, w, h);
}

void GraphicsRenderer::Rect(const RectItem& item, const View& view)
{
    shape(item, view, item.Bounds(), KindRect);
}

void GraphicsRenderer::RoundRect(const RoundRectItem& item, const View& view)
{
    shape(item, view, item.Bounds(), KindRoundRect, item.CornerWidth(), item.CornerHeight());
}

void GraphicsRenderer::Oval(const OvalItem& item, const View& view)
{
    shape(item, view, item.Bounds(), KindOval);
}

void GraphicsRenderer::Line(const LineItem& item, const View& view)
{
    const double x1 = std::floor(view.ViewXFromX(item.X1() + m_offset.x()));
    const double y1 = std::floor(view.ViewYFromY(item.Y1() + m_offset.y()));
    const double x2 = std::floor(view.ViewXFromX(item.X2() + m_offset.x()));
    const double y2 = std::floor(view.ViewYFromY(item.Y2() + m_offset.y()));
    ApplyLineStyle(view, m_g, item);
    if (x1 == x2 && y1 == y2) {
        // A line of no length is still drawn: one pen-sized dot.
        m_g.FillRect(x1, y1, m_g.PenWidth(), m_g.PenHeight());
        return;
    }
    m_g.DrawLine(x1, y1, x2, y2);
}

void GraphicsRenderer::Image(const ImageItem& item, const View& view)
{
    qint64 l, t, w, h;
    OutputBounds(view, item.Bounds(), l, t, w, h);
    if (w == 0 || h == 0)
        return;
    const PicturePtr picture = item.Image();
    if (!picture || picture->isNull())
        return;
    if (item.RetainAspectRatio()) {
        // Fitted into the box, kept at the top-left corner; a fit below one
        // pixel draws nothing.
        if (const auto fitted = ResizeImageToFit(picture, w, h))
            m_g.DrawPicture(*fitted, double(l), double(t));
        return;
    }
    m_g.DrawPicture(*picture, double(l), double(t), double(w), double(h), 0, 0, picture->width(), picture->height());
}

void GraphicsRenderer::Barcode(const BarcodeItem& item, const View& view)
{
    qint64 l, t, w, h;
    OutputBounds(view, item.Bounds(), l, t, w, h);
    if (w == 0 || h == 0)
        return;
    m_g.setForeColor(styleColor(resolve(item, u"LineColor", opaqueBlack), opaqueBlack));
    platform::TextStyle text;
    text.family = styleText(resolve(item, u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial"));
    m_g.setTextStyle(text);
    const qint64 format = item.BarcodeFormat();
    const int symbology = (format >= 0 && format <= 0xFFFF) ? int(format) : -1;
    platform::barcode::Draw(m_g, symbology, item.Text(), double(l), double(t), double(w), double(h));
}

// ---- text ----

void GraphicsRenderer::ApplyTextStyle(platform::Graphics& target, const Base& item) const
{
    target.setBold(styleBool(resolve(item, u"TextBold", false), false));
    target.setItalic(styleBool(resolve(item, u"TextItalic", false), false));
    target.setForeColor(styleColor(resolve(item, u"TextColor", opaqueBlack), opaqueBlack));
    target.setUnderline(styleBool(resolve(item, u"TextUnderline", false), false));
    target.setTextFont(styleText(resolve(item, u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial")));
}

void GraphicsRenderer::PlainText(const TextItem& item, const View& view)
{
    qint64 left, top, width, height;
    OutputBounds(view, item.Bounds(), left, top, width, height);
    if (width == 0 || height == 0)
        return;
    ApplyTextStyle(m_g, item);
    const double size = styleDouble(resolve(item, u"TextSize", 13.0), 13.0);
    m_g.setTextSize(double(float(view.Scale * size)));
    if (m_g.TextSize() < 1.0)
        return;
    const QColor color = styleColor(resolve(item, u"TextColor", opaqueBlack), opaqueBlack);
    const QString align = styleText(resolve(item, u"TextAlign", QString()), QString());
    const bool justify = align.compare(QLatin1String("justify"), Qt::CaseInsensitive) == 0;

    // A wrapped text is drawn in the very lines its height was measured in:
    // broken at the item's own width and size, whatever the scale.
    const QList<platform::TextLayout::Line> lines = item.WrapLines() ? item.WrappedLines() : QList<platform::TextLayout::Line>();
    if (TextItem::Wraps(lines)) {
        const double lineHeight = m_g.TextHeight();
        const double ascent = m_g.TextAscent();
        std::unique_ptr<platform::Graphics> clip = m_g.Clip(left, top, width, height);
        clip->setForeColor(color);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const platform::TextLayout::Line& line = lines.at(i);
            const double y = ascent + double(i) * lineHeight;
            if (line.text.isEmpty())
                continue;   // a paragraph gap takes one empty line
            if (y - ascent >= double(height))
                break;      // below the box: clipped away
            // The pieces of a word too wide for the box start at its left
            // edge, as that word would; they and the last line of a
            // paragraph are never spread.
            const qint64 x = line.piece ? left : placeLine(align, left, width, m_g.StringWidth(line.text));
            if (justify && !line.paragraphEnd && !line.piece)
                TextJustify(*clip, line.text, x - left, qint64(y), width);
            else
                clip->DrawString(line.text, double(x - left), y, 0);
        }
        return;
    }

    if (!m_pict) {
        m_pict = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
        m_measure = std::make_unique<platform::Graphics>(*m_pict);
    }
    ApplyTextStyle(*m_measure, item);
    m_measure->setTextSize(double(float(size)));
    const QStringList cut = platform::TextLayout::CutLines(BuildEncoding(item.Text()), m_measure->textStyle(), item.Width());
    std::unique_ptr<platform::Graphics> clip = m_g.Clip(left, top, width, height);
    clip->setForeColor(color);
    const double ascent = m_g.TextAscent();
    if (justify) {
        TextJustify(*clip, cut.join(QLatin1Char('\n')), 0, qint64(ascent), width);
        return;
    }
    // Each line is placed by the width of what is shown of it, as the PDF
    // places it: a cut right-aligned line ends at the box's right edge.
    const double lineHeight = m_g.TextHeight();
    for (qsizetype i = 0; i < cut.size(); ++i) {
        const double y = ascent + double(i) * lineHeight;
        if (y - ascent >= double(height))
            break;      // below the box: clipped away
        const QString& line = cut.at(i);
        if (line.isEmpty())
            continue;
        const qint64 x = placeLine(align, left, width, m_g.StringWidth(line));
        clip->DrawString(line, double(x - left), y, 0);
    }
}

QString GraphicsRenderer::FitTextToWidth(const platform::Graphics& g, const QString& text, double width)
{
    return platform::TextLayout::CutLines(text, g.textStyle(), width).join(QLatin1Char('\n'));
}

void GraphicsRenderer::TextJustify(platform::Graphics& g, const QString& text, qint64 x, qint64 y, qint64 width)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (words.isEmpty())
        return;
    QList<double> widths;
    widths.reserve(words.size());
    double sum = 0;
    for (const QString& word : words) {
        widths.append(g.StringWidth(word));
        sum += widths.last();
    }
    const double gap = words.size() > 1 ? (double(width) - sum) / double(words.size() - 1)
                                        : std::numeric_limits<double>::infinity();
    if (gap < 0) {
        platform::DebugLog(QStringLiteral("Not enough space to draw the string \"") + text + QStringLiteral("\" in ")
            + QString::number(gap) + QStringLiteral(" points."));
        g.DrawString(text, double(x), double(y), double(width));
        return;
    }
    double pos = double(x);
    for (qsizetype i = 0; i < words.size(); ++i) {
        g.DrawString(words.at(i), pos, double(y), 0);
        pos += widths.at(i) + gap;
    }
}

} // namespace ZRP_Vorlen
