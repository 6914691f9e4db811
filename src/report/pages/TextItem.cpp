#include "report/pages/TextItem.h"

#include "report/pages/Render.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"

#include <QStringDecoder>

namespace ZRP_Vorlen {

TextItem::TextItem()
    : TextItem(QString(), 0, 0, 0, 0, std::make_shared<StyleSet>())
{
}

TextItem::TextItem(const QString& text, double left, double top, double width, double height)
    : TextItem(text, left, top, width, height, std::make_shared<StyleSet>())
{
}

TextItem::TextItem(const QString& text, double left, double top, double width, double height, StylePtr style)
    : BoxItem(std::move(style), left, top, width, height)
{
    m_sText = text;
}

TextItem::TextItem(const TextItem& other)
    : BoxItem(other)
    , m_AutoAdjustHeight(other.m_AutoAdjustHeight)
    , m_sText(other.m_sText)
    , m_WrapLines(other.m_WrapLines)
{
    shareFrom(other);
    FieldName = other.FieldName;
}

ItemPtr TextItem::Clone() const
{
    return std::make_shared<TextItem>(*this);
}

Rect TextItem::Bounds() const
{
    return Rect(m_dLeft, m_dTop, m_dWidth, m_AutoAdjustHeight ? CalculateTextHeight() : m_dHeight);
}

void TextItem::Render(IRenderer* renderer, const View& view) const
{
    if (!renderer)
        throw platform::NilObjectException();
    renderer->PlainText(*this, view);
}

void TextItem::setText(const QString& text)
{
    if (text == m_sText)
        return;
    m_sText = text;
    ItemChanged(*this);
}

void TextItem::setText(QString&& text)
{
    if (text == m_sText)
        return;
    m_sText = std::move(text);
    ItemChanged(*this);
}

platform::TextStyle TextItem::MeasureStyle() const
{
    const StyleSet* s = m_oStyle.get();
    platform::TextStyle style;
    style.bold = styleBool(ResolveStyle(s, u"TextBold", false), false);
    style.italic = styleBool(ResolveStyle(s, u"TextItalic", false), false);
    style.underline = styleBool(ResolveStyle(s, u"TextUnderline", false), false);
    style.family = styleText(ResolveStyle(s, u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial"));
    const double size = styleDouble(ResolveStyle(s, u"TextSize", 13.0), 13.0);
    style.size = size < 1 ? 1.0 : size;
    return style;
}

std::shared_ptr<const TextItem::LinesCache> TextItem::measuredLines() const
{
    // Measured while the run lays out its pages, asked again by every
    // renderer that draws the item: the last answer is kept.
    const platform::TextStyle style = MeasureStyle();
    {
        QMutexLocker lock(&m_linesLock);
        if (m_lines && m_lines->text == m_sText && m_lines->width == m_dWidth && m_lines->style == style)
            return m_lines;
    }
    auto fresh = std::make_shared<const LinesCache>(LinesCache{m_sText, m_dWidth, style,
        platform::TextLayout::Lines(m_sText, style, m_dWidth), platform::TextLayout::LineHeight(style)});
    QMutexLocker lock(&m_linesLock);
    m_lines = fresh;
    return fresh;
}

QList<platform::TextLayout::Line> TextItem::WrappedLines() const
{
    return measuredLines()->lines;
}

bool TextItem::Wraps(const QList<platform::TextLayout::Line>& lines)
{
    qsizetype paragraphs = 0;
    for (const platform::TextLayout::Line& line : lines)
        paragraphs += line.paragraphEnd ? 1 : 0;
    return lines.size() > paragraphs;
}

double TextItem::CalculateTextHeight() const
{
    // The lines the renderers draw, one line height each.
    const std::shared_ptr<const LinesCache> laid = measuredLines();
    const double measured = double(laid->lines.size()) * laid->lineHeight;
    const double result = std::max(m_dHeight, measured + 2.0);
    if (oBackgroundRect)
        oBackgroundRect->setHeight(result);
    return result;
}

QStringList TextItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("text"), QStringLiteral("left"),
        QStringLiteral("top"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("metadata"),
        QStringLiteral("style")};
    return keys;
}

bool TextItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("text");
    else if (keyIs(name, "text")) value = m_sText;
    else if (keyIs(name, "top")) value = m_dTop;
    else if (keyIs(name, "left")) value = m_dLeft;
    else if (keyIs(name, "width")) value = m_dWidth;
    else if (keyIs(name, "height")) value = m_dHeight;
    else if (keyIs(name, "metadata")) value = metadataValue();
    else if (keyIs(name, "style")) value = styleValue();
    else return false;
    return true;
}

QString BuildEncoding(const QByteArray& bytes, std::optional<QStringConverter::Encoding> encoding)
{
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

} // namespace ZRP_Vorlen
