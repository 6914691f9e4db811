#include "report/render/PDFRenderer.h"

#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/graphics/Barcode.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "platform/pdf/PdfDocument.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/TextItem.h"
#include "report/render/GraphicsRenderer.h"

#include <QPainter>
#include <QVarLengthArray>
#include <typeinfo>

namespace ZRP_VorlenDynaPDF {

namespace {
enum ShapeKind { KindRect, KindRoundRect, KindOval };
const QColor opaqueBlack(0, 0, 0);
const QColor clearBlack(0, 0, 0, 0);

QColor opaque(QColor c)
{
    c.setAlpha(255);
    return c;
}

int alignCode(const QString& align)
{
    if (align.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        return platform::PdfDocument::AlignCenter;
    if (align.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        return platform::PdfDocument::AlignRight;
    if (align.compare(QLatin1String("justify"), Qt::CaseInsensitive) == 0)
        return platform::PdfDocument::AlignJustify;
    return platform::PdfDocument::AlignLeft;
}
} // namespace

Renderer::Renderer(const QString& outputFile)
    : m_fOut(outputFile)
    , m_ownPDF(std::make_unique<platform::PdfDocument>())
    , m_oPDF(m_ownPDF.get())
{
}

Renderer::Renderer(platform::PdfDocument* into)
    : m_oPDF(into)
{
}

bool Renderer::RenderPages(const Document& document, const View& view)
{
    // The view is copied for the writers' threads: only a plain one can be.
    if (typeid(view) != typeid(View) || !m_ownPDF)
        return false;
    QList<PagePtr> pages;
    pages.reserve(document.PageCount());
    for (qint64 i = 0; i < document.PageCount(); ++i)
        pages.append(document.Page(i));
    const QList<StylePtr> styles = m_aroStyle;
    const View copy = view;
    const std::shared_ptr<PaddedPictures> padded = m_padded;
    const std::shared_ptr<CutTexts> cuts = m_cuts;
    const std::shared_ptr<Progress> progress = m_progress;
    m_oPDF->AppendPages(int(pages.size()), [pages, styles, copy, padded, cuts, progress](platform::PdfDocument& out, int first, int count) {
        Renderer writer(&out);
        writer.m_aroStyle = styles;
        writer.m_padded = padded;
        writer.m_cuts = cuts;
        writer.m_progress = progress;
        for (int i = first; i < first + count; ++i) {
            const PagePtr& page = pages.at(i);
            if (!page)
                throw platform::NilObjectException();
            page->Render(&writer, copy);
        }
    });
    return true;
}

Renderer::~Renderer() = default;

int Renderer::SetFontsPath(const QString& folder, bool recursive)
{
    return m_oPDF->AddFontSearchPath(folder, recursive);
}

void Renderer::BeginDocument(const Document& document, const View&)
{
    m_dGroupX = 0;
    m_dGroupY = 0;
    m_looks.clear();
    m_setsText.clear();
    m_oPDF->CreateNewPDF(m_fOut);
    push(document.Style());
}

void Renderer::EndDocument(const Document& document, const View&)
{
    m_dGroupX = 0;
    m_dGroupY = 0;
    if (document.Style())
        pop();
    m_oPDF->CloseFile();
    if (m_fOut.isEmpty())
        m_sBuffer = m_oPDF->GetBuffer();
}

void Renderer::BeginPage(const IPage& page, const View&)
{
    if (m_progress && m_progress->stop.load(std::memory_order_relaxed))
        throw platform::RuntimeException(QStringLiteral("The PDF was not saved: the save was stopped."));
    m_oPDF->SetPageWidth(page.Width());
    m_oPDF->SetPageHeight(page.Height());
    m_oPDF->Append();
    push(page.Style());
}

void Renderer::EndPage(const IPage& page, const View&)
{
    if (page.Style())
        pop();
    m_oPDF->EndPage();
    if (m_progress)
        m_progress->pages.fetch_add(1, std::memory_order_relaxed);
}

void Renderer::BeginGroup(const GroupItem& group, const View&)
{
    m_dGroupX += group.Left();
    m_dGroupY += group.Top();
    push(group.Style());
}

void Renderer::EndGroup(const GroupItem& group, const View&)
{
    m_dGroupX -= group.Left();
    m_dGroupY -= group.Top();
    if (group.Style())
        pop();
}

void Renderer::ApplyLineStyle(const View& view, const Item& item)
{
    m_oPDF->SetStrokeColor(opaque(styleColor(resolve(item.Style(), u"LineColor", opaqueBlack), opaqueBlack)));
    const double w = styleDouble(resolve(item.Style(), u"LineWidth", 1.0), 1.0);
    m_oPDF->SetLineWidth(view.Scale * w);
}

void Renderer::Line(const LineItem& item, const View& view)
{
    ApplyLineStyle(view, item);
    m_oPDF->MoveTo(view.ViewXFromX(item.X1() + m_dGroupX), view.ViewYFromY(item.Y1() + m_dGroupY));
    m_oPDF->LineTo(view.ViewXFromX(item.X2() + m_dGroupX), view.ViewYFromY(item.Y2() + m_dGroupY));
    m_oPDF->ClosePath(platform::PdfDocument::StrokeOnly);
}

void Renderer::shape(const Item& item, const View& view, int kind)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    double cw = 0, ch = 0;
    if (kind == KindRoundRect) {
        const auto& rr = static_cast<const RoundRectItem&>(item);
        cw = std::round(view.ViewWFromWidth(rr.CornerWidth()));
        ch = std::round(view.ViewHFromHeight(rr.CornerHeight()));
    }
    ApplyLineStyle(view, item);
    int mode = platform::PdfDocument::StrokeOnly;
    // A fully transparent fill colour means no fill; any other is opaque.
    const QColor fill = styleColor(resolve(item.Style(), u"FillColor", clearBlack), clearBlack);
    if (fill.alpha() != 0) {
        m_oPDF->SetFillColor(opaque(fill));
        mode = platform::PdfDocument::FillStroke;
    }
    if (kind == KindRect)
        m_oPDF->Rectangle(double(x), double(y), double(w), double(h), mode);
    else if (kind == KindOval)
        m_oPDF->Ellipse(double(x), double(y), double(w), double(h), mode);
    else
        m_oPDF->RoundRectEx(double(x), double(y), double(w), double(h), cw, ch, mode);
}

void Renderer::Rect(const RectItem& item, const View& view)
{
    shape(item, view, KindRect);
}

void Renderer::Oval(const OvalItem& item, const View& view)
{
    shape(item, view, KindOval);
}

void Renderer::RoundRect(const RoundRectItem& item, const View& view)
{
    shape(item, view, KindRoundRect);
}

QImage Renderer::PadImage(const QImage& picture, qint64 width, qint64 height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return picture;
    if (double(picture.width()) / double(picture.height()) == double(width) / double(height))
        return picture;
    const int tw = int(double(width) * 4.166666666666667);
    const int th = int(double(height) * 4.166666666666667);
    QImage padded(std::max(tw, 1), std::max(th, 1), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::white);
    const auto fitted = ResizeImageToFit(std::make_shared<const QImage>(picture), tw, th);
    if (fitted) {
        QPainter p(&padded);
        p.drawImage(0, 0, *fitted);
    }
    return padded;
}

void Renderer::Image(const ImageItem& item, const View& view)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    const PicturePtr picture = item.Image();
    if (!picture || picture->isNull())
        return;
    if (!item.RetainAspectRatio()) {
        m_oPDF->InsertPicture(*picture, double(x), double(y), double(w), double(h));
        return;
    }
    const QString key = QStringLiteral("%1/%2/%3").arg(picture->cacheKey()).arg(w).arg(h);
    QImage padded;
    {
        QMutexLocker lock(&m_padded->lock);
        padded = m_padded->byKey.value(key);
    }
    if (padded.isNull()) {
        padded = PadImage(*picture, w, h);
        QMutexLocker lock(&m_padded->lock);
        // Another writer may have padded it meanwhile: its copy is the one.
        padded = *m_padded->byKey.insert(key, m_padded->byKey.value(key, padded));
    }
    m_oPDF->InsertPicture(padded, double(x), double(y), double(w), double(h));
}

void Renderer::Barcode(const BarcodeItem& item, const View& view)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    // The page is written later, on a writer's thread: the drawing holds
    // what it needs by value.
    const QColor lines = opaque(styleColor(resolve(item.Style(), u"LineColor", opaqueBlack), opaqueBlack));
    platform::TextStyle text;
    text.family = styleText(resolve(item.Style(), u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial"));
    const qint64 format = item.BarcodeFormat();
    const int symbology = (format >= 0 && format <= 0xFFFF) ? int(format) : -1;
    const QString value = item.Text();
    m_oPDF->Paint([=](QPainter& p) {
        platform::Graphics g(&p, int(w), int(h));
        g.setForeColor(lines);
        g.setTextStyle(text);
        platform::barcode::Draw(g, symbology, value, double(x), double(y), double(w), double(h));
    });
}

bool Renderer::setsText(const StylePtr& style)
{
    const auto it = m_setsText.constFind(style.get());
    if (it != m_setsText.constEnd())
        return *it;
    bool sets = false;
    for (QStringView key : {u"TextSize", u"TextBold", u"TextItalic", u"TextUnderline", u"TextColor", u"TextFont",
             u"TextAlign"})
        sets = sets || style->find(key) != nullptr;
    m_setsText.insert(style.get(), sets);
    return sets;
}

const Renderer::TextLook& Renderer::textLook(const StylePtr& own, const View& view)
{
    // Only the enclosing styles that set a text key decide how the text
    // looks: rows of a band differ in their own colours, not in their text.
    // Found without an allocation: a report writes thousands of texts.
    QVarLengthArray<const StylePtr*, 8> deciding;
    for (const StylePtr& s : m_aroStyle)
        if (s && setsText(s))
            deciding.append(&s);
    const auto sameStack = [&](const QList<StylePtr>& stack) {
        if (stack.size() != deciding.size())
            return false;
        for (qsizetype i = 0; i < stack.size(); ++i)
            if (stack[i] != *deciding[i])
                return false;
        return true;
    };
    for (const TextLook& look : m_looks)
        if (look.own == own && look.scale == view.Scale && sameStack(look.stack))
            return look;
    if (m_looks.size() >= 64)
        m_looks.clear();
    TextLook look;
    look.own = own;
    for (const StylePtr* s : deciding)
        look.stack.append(*s);
    look.scale = view.Scale;
    look.size = view.Scale * styleDouble(resolve(own, u"TextSize", 13.0), 13.0);
    if (styleBool(resolve(own, u"TextBold", false), false))
        look.style |= platform::PdfDocument::StyleBold;
    if (styleBool(resolve(own, u"TextItalic", false), false))
        look.style |= platform::PdfDocument::StyleItalic;
    if (styleBool(resolve(own, u"TextUnderline", false), false))
        look.style |= platform::PdfDocument::StyleUnderline;
    look.color = styleColor(resolve(own, u"TextColor", opaqueBlack), opaqueBlack);
    look.font = styleText(resolve(own, u"TextFont", QStringLiteral("Arial")), QStringLiteral("Arial"));
    look.align = alignCode(styleText(resolve(own, u"TextAlign", QString()), QString()));
    // The style the preview cuts an unwrapped text in: unscaled, its size in
    // single precision as the preview's measuring context keeps it.
    look.cut.family = look.font;
    look.cut.size = double(float(styleDouble(resolve(own, u"TextSize", 13.0), 13.0)));
    look.cut.bold = (look.style & platform::PdfDocument::StyleBold) != 0;
    look.cut.italic = (look.style & platform::PdfDocument::StyleItalic) != 0;
    look.cut.underline = (look.style & platform::PdfDocument::StyleUnderline) != 0;
    m_looks.push_back(std::move(look));
    return m_looks.back();
}

QString Renderer::cutToWidth(const QString& text, const platform::TextStyle& style, double width)
{
    CutKey key{text, style, width};
    {
        QMutexLocker lock(&m_cuts->lock);
        const auto it = m_cuts->byKey.constFind(key);
        if (it != m_cuts->byKey.constEnd())
            return *it;
    }
    platform::Graphics measuring(nullptr, 1, 1);
    measuring.setTextStyle(style);
    const QString cut = GraphicsRenderer::FitTextToWidth(measuring, text, width);
    QMutexLocker lock(&m_cuts->lock);
    if (m_cuts->byKey.size() >= 4096)
        m_cuts->byKey.clear();
    m_cuts->byKey.insert(std::move(key), cut);
    return cut;
}

void Renderer::PlainText(const TextItem& item, const View& view)
{
    qint64 x, y, w, h;
    OutputBounds(view, item.Bounds(), x, y, w, h);
    if (w == 0 || h == 0)
        return;
    const TextLook& look = textLook(item.Style(), view);
    const double size = look.size;
    const qint64 style = look.style;
    const QColor& color = look.color;
    const QString& font = look.font;
    const int align = look.align;

    m_oPDF->SetColors(opaque(color));
    const int handle = m_oPDF->SetFont(font, style, size, true, 39);
    if (handle < 0) {
        platform::DebugLog(QStringLiteral("DynaPDF Font Error Code: ") + QString::number(handle));
        m_oPDF->SetFont(QStringLiteral("Arial Unicode MS"), style, size, true, 39);
    }
    const QList<platform::TextLayout::Line> lines = item.WrapLines() ? item.WrappedLines() : QList<platform::TextLayout::Line>();
    if (!TextItem::Wraps(lines)) {
        // A text that does not wrap shows what the preview and the printer
        // show: each line cut to the item's width, measured at the unscaled
        // size in the same way. Every cut line fits the box, so the PDF's
        // layout keeps the lines as they are; left-aligned ones get a point
        // to spare against rounding at the box's very edge.
        const QString cut = cutToWidth(BuildEncoding(item.Text()), look.cut, item.Width());
        const double slack = align == platform::PdfDocument::AlignLeft ? 1.0 : 0.0;
        m_oPDF->SetTextRect(double(x), double(y), double(w) + slack, double(h));
        m_oPDF->WriteFText(align, cut);
        return;
    }
    // A wrapped text is written in the very lines its height was measured in,
    // one line at a time, so that the PDF's own layout never breaks it
    // elsewhere: a line wider than the box gets a box of its own width.
    platform::TextStyle measure;
    measure.family = font;
    measure.size = size;
    measure.bold = (style & platform::PdfDocument::StyleBold) != 0;
    measure.italic = (style & platform::PdfDocument::StyleItalic) != 0;
    measure.underline = (style & platform::PdfDocument::StyleUnderline) != 0;
    const double lineHeight = platform::TextLayout::LineHeight(measure);
    const double bottom = double(y + h);
    const bool fitsByMeasure = measure == item.MeasureStyle() && double(w) >= item.Width();
    bool pieces = false;
    for (const platform::TextLayout::Line& line : lines)
        pieces = pieces || line.piece;
    if (fitsByMeasure && align != platform::PdfDocument::AlignJustify
        && (!pieces || align == platform::PdfDocument::AlignLeft)) {
        // Every line fits the box: one text with a line end after each,
        // which the PDF's layout keeps as they are.
        QStringList texts;
        for (const platform::TextLayout::Line& line : lines)
            texts << line.text;
        // Left-aligned lines get a point to spare, against rounding at the
        // box's very edge; it moves nothing.
        const double slack = align == platform::PdfDocument::AlignLeft ? 1.0 : 0.0;
        m_oPDF->SetTextRect(double(x), double(y), double(w) + slack, double(h));
        m_oPDF->WriteFText(align, texts.join(QLatin1Char('\n')));
        return;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const platform::TextLayout::Line& line = lines.at(i);
        const double top = double(y) + double(i) * lineHeight;
        if (top + lineHeight > bottom + 1e-6)
            break;   // the PDF shows only lines that end inside the box
        if (line.text.isEmpty())
            continue;
        if (align == platform::PdfDocument::AlignJustify && !line.paragraphEnd && !line.piece) {
            const QStringList words = line.text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
            QList<double> widths;
            double sum = 0;
            for (const QString& word : words) {
                widths.append(platform::TextLayout::StringWidth(word, measure));
                sum += widths.last();
            }
            const double gap = words.size() > 1 ? (double(w) - sum) / double(words.size() - 1) : -1;
            if (gap >= 0) {
                double pos = double(x);
                for (qsizetype k = 0; k < words.size(); ++k) {
                    if (!words.at(k).isEmpty()) {
                        m_oPDF->SetTextRect(pos, top, std::max(double(x + w) - pos, widths.at(k) + 1), bottom - top);
                        m_oPDF->WriteFText(platform::PdfDocument::AlignLeft, words.at(k));
                    }
                    pos += widths.at(k) + gap;
                }
                continue;
            }
        }
        // The pieces of a word too wide for the box start at its left edge.
        int lineAlign = align == platform::PdfDocument::AlignJustify || line.piece ? platform::PdfDocument::AlignLeft : align;
        double boxWidth = double(w);
        // Lines measured in this very look fit the box by construction; in
        // another look (a size or font from an enclosing style) they may not.
        const double lineWidth = fitsByMeasure ? 0 : platform::TextLayout::StringWidth(line.text, measure);
        if (lineWidth > boxWidth) {
            lineAlign = platform::PdfDocument::AlignLeft;
            boxWidth = lineWidth * 1.25 + 10;
        }
        m_oPDF->SetTextRect(double(x), top, boxWidth, bottom - top);
        m_oPDF->WriteFText(lineAlign, line.text);
    }
}

} // namespace ZRP_VorlenDynaPDF
