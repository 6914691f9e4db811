#include "report/render/HTMLRenderer.h"

#include "platform/AtomicFile.h"
#include "platform/Variant.h"
#include "platform/graphics/Barcode.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/TextItem.h"

#include <QBuffer>
#include <QFile>

namespace ZRP_Vorlen {

namespace {
const QString CRLF = QStringLiteral("\r\n");
const QString PageSelector = QStringLiteral("body, p, td");
const QColor opaqueBlack(0, 0, 0);
const QColor clearBlack(0, 0, 0, 0);

QString hex6(const QColor& c)
{
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A number as plain decimal text, without exponent or trailing zeros.
QString plainNumber(double v)
{
    QString s = QString::number(v, 'f', 6);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

void replaceFirst(QString& s, const QString& placeholder, const QString& value)
{
    const qsizetype at = s.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        s.replace(at, placeholder.size(), value);
}

void replaceEvery(QString& s, const QString& placeholder, const QString& value)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(placeholder, from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        s.replace(at, placeholder.size(), value);
        from = at + value.size();
    }
}

// A colour placeholder follows a "#"; "transparent" takes the "#" with it.
void replaceColor(QString& s, const QString& placeholder, const QColor& color, bool every)
{
    const QString value = HTMLRenderer::HTMLColor(color);
    qsizetype from = 0;
    for (;;) {
        qsizetype at = s.indexOf(placeholder, from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        qsizetype len = placeholder.size();
        if (value == QLatin1String("transparent") && at > 0 && s.at(at - 1) == QLatin1Char('#')) {
            --at;
            ++len;
        }
        s.replace(at, len, value);
        from = at + value.size();
        if (!every)
            return;
    }
}

bool textIsTrue(const QVariant& v)
{
    return platform::variantToText(v).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The stored alignment values; anything else is not written.
QString safeAlignment(const QString& value)
{
    for (const char* known : {"default", "left", "center", "right", "justify"}) {
        if (value == QLatin1String(known))
            return value;
    }
    return QString();
}

QString escapeText(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1String("\r\n"), QLatin1String("<br />"));
    text.replace(QLatin1Char('\r'), QLatin1String("<br />"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br />"));
    return text;
}
} // namespace

HTMLRenderer::HTMLRenderer(const QString& outputFile)
    : m_fOut(outputFile)
{
}

QString HTMLRenderer::HTMLColor(const QColor& color)
{
    if (color.alpha() == 0)
        return QStringLiteral("transparent");
    return hex6(color);
}

QString HTMLRenderer::SafeFontName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')
            || c == QLatin1Char(','))
            out += c;
    }
    return out.trimmed();
}

QString HTMLRenderer::PictureBase64(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        throw platform::NilObjectException(QStringLiteral("The picture cannot be encoded as PNG"));
    const QByteArray b64 = png.toBase64();
    QString out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += CRLF;
        out += QString::fromLatin1(b64.mid(i, 76));
    }
    return out;
}

QString HTMLRenderer::registerBody(const QString& body, bool isPage) const
{
    for (const Rule& rule : dictStyles) {
        if (rule.body.compare(body, Qt::CaseInsensitive) == 0)
            return rule.key;
    }
    const QString key = isPage ? PageSelector : QStringLiteral("Style") + QString::number(dictStyles.size());
    for (Rule& rule : dictStyles) {
        if (rule.key.compare(key, Qt::CaseInsensitive) == 0) {
            rule.body = body;
            return key;
        }
    }
    dictStyles.append({key, body});
    return key;
}

void HTMLRenderer::AddStyle(const StylePtr& style, bool isPage, const View& view)
{
    if (!style)
        throw platform::NilObjectException();
    m_aroStyle.append(style);
    QStringList lines;
    if (const QVariant* v = style->find(u"TextFont")) {
        const QString font = SafeFontName(platform::variantToText(*v));
        if (!font.isEmpty())
            lines << QStringLiteral("font-family: ") + font + QLatin1Char(';');
    }
    if (const QVariant* v = style->find(u"TextSize"))
        lines << QStringLiteral("font-size: ") + QString::number(qint64(view.Scale * styleDouble(*v, 0))) + QStringLiteral("pt;");
    if (const QVariant* v = style->find(u"TextColor"))
        lines << QStringLiteral("color: #") + hex6(styleColor(*v, opaqueBlack)) + QLatin1Char(';');
    if (const QVariant* v = style->find(u"TextAlign")) {
        const QString align = safeAlignment(platform::variantToText(*v));
        if (!align.isEmpty())
            lines << QStringLiteral("text-align:") + align + QLatin1Char(';');
    }
    if (const QVariant* v = style->find(u"TextBold"); v && textIsTrue(*v))
        lines << QStringLiteral("font-weight: bold;");
    if (const QVariant* v = style->find(u"TextItalic"); v && textIsTrue(*v))
        lines << QStringLiteral("font-style: italic; ");
    if (const QVariant* v = style->find(u"TextUnderline"); v && textIsTrue(*v))
        lines << QStringLiteral("text-decoration: underline; ");
    if (!isPage) {
        if (const QVariant* v = style->find(u"LineColor")) {
            lines << QStringLiteral("border-style:solid;");
            lines << QStringLiteral("border-color: #") + hex6(styleColor(*v, opaqueBlack)) + QLatin1Char(';');
        }
        if (const QVariant* v = style->find(u"LineWidth")) {
            lines << QStringLiteral("border-style:solid;");
            lines << QStringLiteral("border-width: ") + plainNumber(styleDouble(*v, 1.0)) + QStringLiteral("pt;");
        }
    }
    if (lines.isEmpty())
        return;
    lines << QStringLiteral("}");
    registerBody(lines.join(CRLF), isPage);
}

QString HTMLRenderer::GetStyle(const StylePtr& style, const View& view) const
{
    const bool bold = styleBool(resolve(style, u"TextBold", false), false);
    const bool italic = styleBool(resolve(style, u"TextItalic", false), false);
    const QColor color = styleColor(resolve(style, u"TextColor", opaqueBlack), opaqueBlack);
    const bool underline = styleBool(resolve(style, u"TextUnderline", false), false);
    const QString font =
        SafeFontName(styleText(resolve(style, u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial")));
    const double size = styleDouble(resolve(style, u"TextSize", 13.0), 13.0);
    QStringList lines;
    if (!font.isEmpty())
        lines << QStringLiteral("font-family: ") + font + QLatin1Char(';');
    const qint64 n = qint64(std::round(view.Scale * size));
    if (n > 0)
        lines << QStringLiteral("font-size: ") + QString::number(n) + QStringLiteral("pt;");
    if (platform::colorToValue(color) != 0)
        lines << QStringLiteral("color: #") + hex6(color) + QLatin1Char(';');
    if (bold)
        lines << QStringLiteral("font-weight: bold;");
    if (italic)
        lines << QStringLiteral("font-style: italic; ");
    if (underline)
        lines << QStringLiteral("text-decoration: underline; ");
    if (lines.isEmpty())
        return QString();
    lines << QStringLiteral("}");
    return registerBody(lines.join(CRLF), false);
}

QString HTMLRenderer::GetStylesCSS() const
{
    QStringList items;
    for (const Rule& rule : dictStyles) {
        items << (rule.key == PageSelector ? PageSelector + QStringLiteral(" {")
                                           : QLatin1Char('.') + rule.key + QStringLiteral(" {"));
        items << rule.body;
    }
    return QStringLiteral("<style>") + CRLF + items.join(CRLF) + QStringLiteral("</style>");
}

QString HTMLRenderer::GetHeader(const IPage& page, const View& view) const
{
    const QString prologue = QStringLiteral(
        "  <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r"
        "  \"http://www.w3.org/TR/html4/loose.dtd\">\r"
        "  <html>\r"
        "  <head>\r"
        "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />");
    const qint64 x0 = qint64(std::floor(view.ViewXFromX(0)));
    const qint64 y0 = qint64(std::floor(view.ViewYFromY(0)));
    const qint64 x1 = qint64(std::ceil(view.ViewXFromX(page.Width())));
    const qint64 y1 = qint64(std::ceil(view.ViewYFromY(page.Height())));
    QString box = QStringLiteral(
        "<IMG STYLE=\"position:absolute; TOP:^Ypt; LEFT:^Xpt; WIDTH:^Wpt; HEIGHT:^Hpt; border:1pt solid "
        "black;background-repeat:no-repeat;box-shadow: 10pt 10pt 5pt #888888;\" SRC=\"data:image/png;base64,^1\" "
        "alt=\"\">");
    replaceFirst(box, QStringLiteral("^Y"), QString::number(y0));
    replaceFirst(box, QStringLiteral("^X"), QString::number(x0));
    replaceFirst(box, QStringLiteral("^W"), QString::number(x1 - x0));
    replaceFirst(box, QStringLiteral("^H"), QString::number(y1 - y0));
    static const QString white = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.fill(QColor(Qt::white));
        return PictureBase64(img);
    }();
    replaceFirst(box, QStringLiteral("^1"), white);
    return QStringList{prologue, QStringLiteral("<title> Report </title>"), GetStylesCSS(), QStringLiteral("</head>"),
        QStringLiteral("<body bgcolor=\"#CCCCCC\">"), box}
        .join(CRLF);
}

void HTMLRenderer::InitHTML()
{
    m_arsHTML.clear();
}

void HTMLRenderer::BeginDocument(const Document& document, const View&)
{
    m_dGroupX = 0;
    m_dGroupY = 0;
    m_aroStyle.append(document.Style());
}

void HTMLRenderer::EndDocument(const Document&, const View&)
{
    m_dGroupX = 0;
    m_dGroupY = 0;
    pop();
}

void HTMLRenderer::BeginPage(const IPage& page, const View& view)
{
    AddStyle(page.Style(), true, view);
    InitHTML();
}

void HTMLRenderer::BeginGroup(const GroupItem& group, const View& view)
{
    m_dGroupX += group.Left();
    m_dGroupY += group.Top();
    AddStyle(group.Style(), false, view);
}

void HTMLRenderer::EndGroup(const GroupItem& group, const View&)
{
    m_dGroupX -= group.Left();
    m_dGroupY -= group.Top();
    pop();
}

void HTMLRenderer::EndPage(const IPage& page, const View& view)
{
    pop();
    if (m_fOut.isEmpty())
        throw platform::NilObjectException(QStringLiteral("The HTML renderer has no output file"));
    QStringList lines = m_arsHTML;
    lines.prepend(GetHeader(page, view));
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    const QByteArray data = lines.join(CRLF).toUtf8();
    platform::SafeSaveFile file(m_fOut);
    if (!file.open() || !file.write(data) || !file.commit())
        throw platform::IOException(
            QStringLiteral("Cannot write the HTML file \"%1\": %2").arg(m_fOut, file.errorString()), file.error());
}

QString HTMLRenderer::GetHTML() const
{
    if (m_fOut.isEmpty() || !QFile::exists(m_fOut))
        return QString();
    QFile file(m_fOut);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::IOException(
            QStringLiteral("Cannot read the HTML file \"%1\": %2").arg(m_fOut, file.errorString()), file.error());
    return QString::fromUtf8(file.readAll());
}

void HTMLRenderer::shape(const Item& item, const View& view, QString html)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    const QColor fill = styleColor(resolve(item.Style(), u"FillColor", clearBlack), clearBlack);
    const QColor line = styleColor(resolve(item.Style(), u"LineColor", clearBlack), clearBlack);
    const double lineWidth = styleDouble(resolve(item.Style(), u"LineWidth", 1.0), 1.0);
    const qint64 b = qint64(std::ceil(view.Scale * lineWidth));
    replaceFirst(html, QStringLiteral("^X"), QString::number(x));
    replaceFirst(html, QStringLiteral("^Y"), QString::number(y));
    replaceFirst(html, QStringLiteral("^W"), QString::number(w));
    replaceFirst(html, QStringLiteral("^H"), QString::number(h));
    replaceColor(html, QStringLiteral("^BC"), fill, false);
    replaceFirst(html, QStringLiteral("^B"), QString::number(b));
    replaceColor(html, QStringLiteral("^FC"), line, false);
    if (const auto* rr = dynamic_cast<const RoundRectItem*>(&item)) {
        replaceEvery(html, QStringLiteral("^R"), plainNumber(rr->CornerWidth()));
    } else if (const auto* oval = dynamic_cast<const OvalItem*>(&item)) {
        replaceEvery(html, QStringLiteral("^R1"), plainNumber(oval->Width() / 2));
        replaceEvery(html, QStringLiteral("^R2"), plainNumber(oval->Height() / 2));
    }
    m_arsHTML.append(html);
}

void HTMLRenderer::Rect(const RectItem& item, const View& view)
{
    shape(item, view,
        QStringLiteral("<div style=\"position: absolute; top:^Ypt; left:^Xpt; background-color:#^BC; width:^Wpt; "
                       "height:^Hpt; border:^Bpt; border-style: solid; color:#^FC\"></div>"));
}

void HTMLRenderer::RoundRect(const RoundRectItem& item, const View& view)
{
    shape(item, view,
        QStringLiteral("<div style=\"position: absolute; top:^Ypt; left:^Xpt; background-color:#^BC; width:^Wpt; "
                       "height:^Hpt; border:^Bpt; border-style: solid; color:#^FC; -moz-border-radius: ^Rpt; "
                       "border-radius: ^Rpt;\"></div>"));
}

void HTMLRenderer::Oval(const OvalItem& item, const View& view)
{
    shape(item, view,
        QStringLiteral("<div style=\"position: absolute; top:^Ypt; left:^Xpt; background-color:#^BC; width:^Wpt; "
                       "height:^Hpt; border:^Bpt; border-style: solid; color:#^FC; -moz-border-radius: ^R1pt / "
                       "^R2pt; border-radius: ^R1pt / ^R2pt; ;\"></div>"));
}

void HTMLRenderer::Line(const LineItem& item, const View& view)
{
    const qint64 x1 = qint64(std::floor(view.ViewXFromX(item.X1() + m_dGroupX)));
    const qint64 y1 = qint64(std::floor(view.ViewYFromY(item.Y1() + m_dGroupY)));
    const qint64 x2 = qint64(std::floor(view.ViewXFromX(item.X2() + m_dGroupX)));
    const qint64 y2 = qint64(std::floor(view.ViewYFromY(item.Y2() + m_dGroupY)));
    QString html = QStringLiteral(
        "<DIV <hr style=\"position: absolute; top:^Ypt; left:^Xpt; width:^Wpt; height:^Hpt; color: #^C; "
        "background-color: #^C;\"</hr></DIV>");
    replaceFirst(html, QStringLiteral("^X"), QString::number(x1));
    replaceFirst(html, QStringLiteral("^Y"), QString::number(y1 + 3));
    qint64 w = x2 - x1;
    if (x1 >= x2) {
        const double lineWidth = styleDouble(resolve(item.Style(), u"LineWidth", 1.0), 1.0);
        w = qint64(std::ceil(view.Scale * lineWidth));
    }
    replaceFirst(html, QStringLiteral("^W"), QString::number(w));
    replaceFirst(html, QStringLiteral("^H"), QString::number(std::max<qint64>(1, y2 - y1)));
    const QVariant* own = item.Style() ? item.Style()->find(u"LineColor") : nullptr;
    if (own)
        replaceColor(html, QStringLiteral("^C"), styleColor(*own, opaqueBlack), true);
    else
        replaceEvery(html, QStringLiteral("^C"), QStringLiteral("000000"));
    m_arsHTML.append(html);
}

void HTMLRenderer::PlainText(const TextItem& item, const View& view)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    // The text as the preview lays it out: its lines, one line of the text's
    // own font apart.
    const platform::TextStyle measured = item.MeasureStyle();
    platform::TextStyle shownStyle = measured;
    shownStyle.size = view.Scale * measured.size;
    const double lineHeight = platform::TextLayout::LineHeight(shownStyle);
    const bool ownLines = item.WrapLines();
    const QList<platform::TextLayout::Line> wrappedLines = ownLines ? item.WrappedLines() : QList<platform::TextLayout::Line>();
    bool whole = true;
    qsizetype lineCount = wrappedLines.size();
    if (!ownLines) {
        QString text = BuildEncoding(item.Text());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList lines = text.split(QLatin1Char('\n'));
        lineCount = lines.size();
        for (const QString& line : lines)
            whole = whole && platform::TextLayout::StringWidth(line, measured) <= item.Width();
    }
    whole = whole && double(lineCount) * lineHeight <= double(h) + 1e-6;
    // A text the preview shows whole is not cut by its box: characters from
    // a fallback font (CJK, Arabic) reach further above and below the line
    // than the text's own font, and a browser's font may measure a little
    // wider than ours. A text the preview cuts is cut at its box. The lines
    // keep the preview's line height, whichever fonts the browser takes.
    const QString overflow = whole ? QStringLiteral("visible") : QStringLiteral("hidden");
    QString html = QStringLiteral("<DIV ^S style=\"")
        + QStringLiteral("position: absolute; top:^Ypt; left:^Xpt; width:^Wpt; height:^Hpt; text-align:^A");
    if (lineHeight > 0)
        html += QStringLiteral(";line-height:") + QString::number(lineHeight, 'f', 2) + QStringLiteral("pt");
    html += QStringLiteral(";overflow-x:") + overflow + QStringLiteral(" ;overflow-y:") + overflow;
    // A text that wraps is written in the very lines its height was measured
    // in. The browser may still wrap them: where its font is a little wider
    // than ours, a line's end then moves to the next line instead of running
    // past the box's edge.
    if (ownLines)
        html += QStringLiteral(";word-break:normal;white-space:pre-wrap;word-wrap:break-word");
    else
        html += QStringLiteral(";white-space:nowrap");
    html += QStringLiteral("\">^1</DIV>");
    const QString cls = GetStyle(item.Style(), view);
    replaceFirst(html, QStringLiteral("^S"),
        cls.isEmpty() || cls == PageSelector ? QString() : QStringLiteral("class=\"") + cls + QLatin1Char('"'));
    replaceFirst(html, QStringLiteral("^Y"), QString::number(y));
    replaceFirst(html, QStringLiteral("^X"), QString::number(x));
    replaceFirst(html, QStringLiteral("^W"), QString::number(w));
    replaceFirst(html, QStringLiteral("^H"), QString::number(h));
    const QString align = styleText(resolve(item.Style(), u"TextAlign", QString()), QString());
    QString css = QStringLiteral("left");
    for (const char* known : {"right", "center", "justify"}) {
        if (align.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            css = QLatin1String(known);
    }
    replaceFirst(html, QStringLiteral("^A"), css);
    if (!ownLines) {
        replaceFirst(html, QStringLiteral("^1"), escapeText(BuildEncoding(item.Text())));
    } else {
        QStringList shown;
        const bool justify = css == QLatin1String("justify");
        for (const platform::TextLayout::Line& line : wrappedLines) {
            const QString t = escapeText(line.text);
            // A justified line keeps its spread: the last line of a
            // paragraph is the only one left unspread.
            // The pieces of a word too wide for the box start at its left edge.
            if (line.piece)
                shown << QStringLiteral("<span style=\"display:block;text-align:left\">") + t + QStringLiteral("</span>");
            else if (justify && !line.paragraphEnd)
                shown << QStringLiteral("<span style=\"display:block;text-align-last:justify\">") + t
                        + QStringLiteral("</span>");
            else
                shown << t;
        }
        QString body;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            body += shown.at(i);
            // A block already ends its line.
            if (i + 1 < shown.size() && !shown.at(i).endsWith(QLatin1String("</span>")))
                body += QStringLiteral("<br />");
        }
        replaceFirst(html, QStringLiteral("^1"), body);
    }
    m_arsHTML.append(html);
}

void HTMLRenderer::Image(const ImageItem& item, const View& view)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    const PicturePtr picture = item.Image();
    if (!picture)
        return;
    QString html;
    QImage shown;
    if (item.RetainAspectRatio()) {
        const auto fitted = ResizeImageToFit(picture, w, h);
        if (!fitted)
            return;
        shown = *fitted;
        html = QStringLiteral(
            "<IMG STYLE=\"position:absolute; TOP:^Ypt; LEFT:^Xpt;\" SRC=\"data:image/png;base64,^1\" alt=\"\">");
    } else {
        shown = *picture;
        html = QStringLiteral("<IMG STYLE=\"position:absolute; TOP:^Ypt; LEFT:^Xpt; WIDTH:^Wpt; HEIGHT:^Hpt;\" "
                              "SRC=\"data:image/png;base64,^1\" alt=\"\">");
    }
    replaceFirst(html, QStringLiteral("^Y"), QString::number(y));
    replaceFirst(html, QStringLiteral("^X"), QString::number(x));
    replaceFirst(html, QStringLiteral("^W"), QString::number(w));
    replaceFirst(html, QStringLiteral("^H"), QString::number(h));
    replaceFirst(html, QStringLiteral("^1"), PictureBase64(shown));
    m_arsHTML.append(html);
}

void HTMLRenderer::Barcode(const BarcodeItem& item, const View& view)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    // Vectors, as on every other output: an SVG element over the box, its
    // human-readable text as text.
    const QColor fore = styleColor(resolve(item.Style(), u"LineColor", opaqueBlack), opaqueBlack);
    const QString family =
        SafeFontName(styleText(resolve(item.Style(), u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial")));
    const qint64 format = item.BarcodeFormat();
    const int symbology = (format >= 0 && format <= 0xFFFF) ? int(format) : -1;
    QString html = QStringLiteral("<DIV style=\"position:absolute; top:^Ypt; left:^Xpt; width:^Wpt; height:^Hpt;\">");
    replaceFirst(html, QStringLiteral("^Y"), QString::number(y));
    replaceFirst(html, QStringLiteral("^X"), QString::number(x));
    replaceFirst(html, QStringLiteral("^W"), QString::number(w));
    replaceFirst(html, QStringLiteral("^H"), QString::number(h));
    html += platform::barcode::Svg(symbology, item.Text(), double(w), double(h), fore, family);
    html += QStringLiteral("</DIV>");
    m_arsHTML.append(html);
}

} // namespace ZRP_Vorlen
