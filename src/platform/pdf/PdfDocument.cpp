#include "platform/pdf/PdfDocument.h"

#include "platform/Exceptions.h"
#include "platform/pdf/PdfCairo.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSaveFile>
#include <QTextLayout>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>

namespace platform {

namespace {
// Text is laid out at this multiple of its size and drawn scaled back, so that
// line breaks and widths keep their fractions whatever the font engine rounds.
constexpr double kReference = 16.0;

} // namespace

struct PdfDocument::Impl {
    QString path;
    std::unique_ptr<QSaveFile> file;
    QByteArray bytes;
    bool writeFailed = false;
    bool discard = false;   // an abandoned document writes nothing more
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool open = false;
    bool closed = false;
    double pageWidth = 595;
    double pageHeight = 842;
    QColor stroke = Qt::black;
    QColor fill = Qt::black;
    double lineWidth = 1;
    QPainterPath path2;
    QFont font;
    QFont layoutFont; // font at the reference scale text is laid out in
    // The arguments of the last SetFont: a report sets the same font for
    // text after text.
    QString fontName;
    qint64 fontStyle = -1;
    double fontSize = -1;
    QRectF textRect;
    pdfcairo::FontCache fonts;
    pdfcairo::GlyphBatch batch;
    QColor batchColor;
    // Pictures by cache key: the same picture placed again is the same cairo
    // surface, which the PDF stores once.
    struct Picture {
        QImage image;
        cairo_surface_t* surface = nullptr;
    };
    QHash<qint64, Picture> pictures;
    std::unique_ptr<pdfcairo::CairoPaintDevice> device;
    QPainter painter;
    // Laid-out texts: a report writes the same text in the same font and box
    // again and again (numbers, headers, labels), and the glyphs of a layout
    // do not depend on where the box is.
    struct LayoutKey {
        QString text;
        QString fontName;
        qint64 fontStyle;
        double fontSize, width, height;
        int align;
        bool operator==(const LayoutKey& o) const
        {
            return fontStyle == o.fontStyle && fontSize == o.fontSize && width == o.width && height == o.height
                && align == o.align && text == o.text && fontName == o.fontName;
        }
    };
    friend size_t qHash(const LayoutKey& k, size_t seed)
    {
        return qHashMulti(seed, k.text, k.fontName, k.fontStyle, k.fontSize, k.width, k.height, k.align);
    }
    using LaidOutLine = pdfcairo::LaidOutLine;
    QHash<LayoutKey, pdfcairo::PreparedText> layouts;

    static constexpr qsizetype kMaxLayouts = 8192;

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* d = static_cast<Impl*>(closure);
        if (d->discard)
            return CAIRO_STATUS_SUCCESS;
        if (d->file) {
            if (d->file->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
                d->writeFailed = true;
                return CAIRO_STATUS_WRITE_ERROR;
            }
        } else {
            d->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
        }
        return CAIRO_STATUS_SUCCESS;
    }

    // Writes the texts waiting in the batch: before anything else is drawn,
    // the colour changes or the page ends.
    void flushText()
    {
        if (cr)
            batch.flush(cr);
    }

    void endPainter()
    {
        if (painter.isActive())
            painter.end();
        device.reset();
    }

    void setColor(const QColor& c)
    {
        cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF());
    }

    void release()
    {
        flushText();
        endPainter();
        if (cr)
            cairo_destroy(cr);
        cr = nullptr;
        if (surface)
            cairo_surface_destroy(surface);
        surface = nullptr;
        for (Picture& p : pictures)
            cairo_surface_destroy(p.surface);
        pictures.clear();
    }
};

PdfDocument::PdfDocument()
    : d(std::make_unique<Impl>())
{
}

PdfDocument::~PdfDocument()
{
    // An unfinished document is dropped; QSaveFile discards its temporary file.
    d->discard = true;
    d->release();
}

void PdfDocument::CreateNewPDF(const QString& path)
{
    d->discard = true;
    d->release();
    d->discard = false;
    d->path = path;
    d->bytes.clear();
    d->file.reset();
    d->writeFailed = false;
    d->open = false;
    d->closed = false;
    m_pages = 0;
    if (!path.isEmpty()) {
        d->file = std::make_unique<QSaveFile>(path);
        if (!d->file->open(QIODevice::WriteOnly))
            throw IOException(QStringLiteral("Cannot create the PDF file \"%1\": %2").arg(path, d->file->errorString()),
                d->file->error());
    }
    d->surface = cairo_pdf_surface_create_for_stream(&Impl::write, d.get(), d->pageWidth, d->pageHeight);
    cairo_pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_CREATOR, "Kestrome");
    d->cr = cairo_create(d->surface);
    if (cairo_status(d->cr) != CAIRO_STATUS_SUCCESS)
        throw IOException(QStringLiteral("Cannot write the PDF \"%1\"").arg(path));
}

void PdfDocument::SetPageWidth(double points)
{
    d->pageWidth = points;
}

void PdfDocument::SetPageHeight(double points)
{
    d->pageHeight = points;
}

void PdfDocument::Append()
{
    if (!d->cr || d->closed)
        return;
    d->flushText();
    d->endPainter();
    if (d->open)
        cairo_show_page(d->cr);
    cairo_pdf_surface_set_size(d->surface, d->pageWidth, d->pageHeight);
    d->open = true;
    ++m_pages;
}

void PdfDocument::EndPage()
{
    d->path2 = QPainterPath();
}

void PdfDocument::CloseFile()
{
    if (!d->cr || d->closed)
        return;
    d->flushText();
    d->endPainter();
    // Every page is shown here; a document without pages gets one empty page
    // from the surface itself.
    if (d->open)
        cairo_show_page(d->cr);
    cairo_surface_finish(d->surface);
    const cairo_status_t status = cairo_surface_status(d->surface);
    d->release();
    d->closed = true;
    if (d->file) {
        const bool ok = status == CAIRO_STATUS_SUCCESS && !d->writeFailed && d->file->error() == QFileDevice::NoError
            && d->file->commit();
        if (!ok) {
            const QString reason = d->file->error() != QFileDevice::NoError
                ? d->file->errorString()
                : QString::fromUtf8(cairo_status_to_string(status));
            const qint64 code = d->file->error();
            d->file.reset();
            throw IOException(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(d->path, reason), code);
        }
        d->file.reset();
    } else if (status != CAIRO_STATUS_SUCCESS) {
        d->bytes.clear();
        throw IOException(QStringLiteral("Cannot write the PDF: %1").arg(QString::fromUtf8(cairo_status_to_string(status))));
    }
}

QByteArray PdfDocument::GetBuffer() const
{
    return d->file ? QByteArray() : d->bytes;
}

QPainter* PdfDocument::painter()
{
    if (!d->cr || !d->open || d->closed)
        return nullptr;
    d->flushText();
    if (!d->painter.isActive()) {
        d->device = std::make_unique<pdfcairo::CairoPaintDevice>(d->cr, &d->fonts, d->pageWidth, d->pageHeight);
        if (!d->painter.begin(d->device.get())) {
            d->device.reset();
            return nullptr;
        }
        // Pictures keep their pixels: screenshots and barcodes stay sharp.
        d->painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
            | QPainter::TextAntialiasing | QPainter::LosslessImageRendering);
    }
    return &d->painter;
}

void PdfDocument::SetStrokeColor(const QColor& color)
{
    d->stroke = color;
}

void PdfDocument::SetFillColor(const QColor& color)
{
    d->fill = color;
}

void PdfDocument::SetColors(const QColor& color)
{
    d->stroke = color;
    d->fill = color;
}

void PdfDocument::SetLineWidth(double points)
{
    d->lineWidth = points;
}

namespace {
void appendPath(cairo_t* cr, const QPainterPath& path, bool close)
{
    cairo_new_path(cr);
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (close && i > 0)
                cairo_close_path(cr);
            cairo_move_to(cr, e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            cairo_line_to(cr, e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element to = path.elementAt(i + 2);
                cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, to.x, to.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (close && count > 0)
        cairo_close_path(cr);
}
} // namespace

void PdfDocument::applyPath(const QPainterPath& path, int mode)
{
    if (!d->cr || !d->open || d->closed)
        return;
    d->flushText();
    cairo_t* cr = d->cr;
    // Shapes are closed outlines; a two-point path is a line, left open.
    appendPath(cr, path, path.elementCount() > 2);
    if (mode == FillStroke) {
        d->setColor(d->fill);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill_preserve(cr);
    }
    d->setColor(d->stroke);
    cairo_set_line_width(cr, d->lineWidth > 0 ? d->lineWidth : 0.01);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 2);
    cairo_stroke(cr);
}

void PdfDocument::MoveTo(double x, double y)
{
    d->path2.moveTo(x, y);
}

void PdfDocument::LineTo(double x, double y)
{
    d->path2.lineTo(x, y);
}

void PdfDocument::ClosePath(int mode)
{
    QPainterPath path = d->path2;
    d->path2 = QPainterPath();
    applyPath(path, mode);
}

void PdfDocument::Rectangle(double x, double y, double w, double h, int mode)
{
    QPainterPath path;
    path.addRect(QRectF(x, y, w, h));
    applyPath(path, mode);
}

void PdfDocument::Ellipse(double x, double y, double w, double h, int mode)
{
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    applyPath(path, mode);
}

void PdfDocument::RoundRectEx(double x, double y, double w, double h, double rw, double rh, int mode)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), std::clamp(rw / 2, 0.0, w / 2), std::clamp(rh / 2, 0.0, h / 2));
    applyPath(path, mode);
}

void PdfDocument::InsertPicture(const QImage& picture, double x, double y, double w, double h)
{
    if (!d->cr || !d->open || d->closed || picture.isNull() || w <= 0 || h <= 0)
        return;
    d->flushText();
    auto it = d->pictures.find(picture.cacheKey());
    if (it == d->pictures.end()) {
        Impl::Picture p;
        const bool alpha = picture.hasAlphaChannel();
        p.image = picture.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        p.surface = cairo_image_surface_create_for_data(const_cast<uchar*>(p.image.constBits()),
            alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, p.image.width(), p.image.height(),
            int(p.image.bytesPerLine()));
        it = d->pictures.insert(picture.cacheKey(), p);
    }
    cairo_t* cr = d->cr;
    const double iw = it->image.width(), ih = it->image.height();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / iw, h / ih);
    cairo_set_source_surface(cr, it->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, iw, ih);
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {
// Asking fontconfig is slow and a document asks for every text it writes:
// answers are kept until fonts are added.
QMutex g_resolvedLock;
QHash<QString, bool> g_resolved;

bool resolveFamily(const QString& family);
} // namespace

bool PdfDocument::FontResolves(const QString& family)
{
    {
        QMutexLocker lock(&g_resolvedLock);
        const auto it = g_resolved.constFind(family);
        if (it != g_resolved.constEnd())
            return *it;
    }
    const bool resolves = resolveFamily(family);
    QMutexLocker lock(&g_resolvedLock);
    g_resolved.insert(family, resolves);
    return resolves;
}

namespace {
bool resolveFamily(const QString& family)
{
    if (family.trimmed().isEmpty())
        return false;
    if (QFontDatabase::hasFamily(family))
        return true;
    // A name fontconfig maps onto a metric-compatible family (Arial onto
    // Liberation Sans) resolves; one that lands on the generic fallback does not.
    static const QString fallback = QFontInfo(QFont(QStringLiteral("Kestrome No Such Family"))).family();
    const QString resolved = QFontInfo(QFont(family)).family();
    return resolved.compare(fallback, Qt::CaseInsensitive) != 0
        || family.compare(fallback, Qt::CaseInsensitive) == 0;
}
} // namespace

int PdfDocument::SetFont(const QString& name, qint64 style, double size, bool, int)
{
    if (style == d->fontStyle && size == d->fontSize && name == d->fontName)
        return FontResolves(name) ? 0 : FontNotFound;
    QFont font(name);
    const int weight = int((style >> 20) & 0x3FF);
    font.setWeight(weight > 0 ? QFont::Weight(std::clamp(weight, 1, 1000)) : QFont::Normal);
    font.setItalic(style & StyleItalic);
    font.setUnderline(style & StyleUnderline);
    font.setPointSizeF(size > 0 ? size : 1.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    d->font = font;
    d->layoutFont = font;
    d->layoutFont.setPointSizeF(font.pointSizeF() * kReference);
    d->fontName = name;
    d->fontStyle = style;
    d->fontSize = size;
    return FontResolves(name) ? 0 : FontNotFound;
}

void PdfDocument::SetTextRect(double x, double y, double w, double h)
{
    d->textRect = QRectF(x, y, w, h);
}

void PdfDocument::WriteFText(int align, const QString& text)
{
    const QRectF rect = d->textRect;
    if (!d->cr || !d->open || d->closed || text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    Impl::LayoutKey key{text, d->fontName, d->fontStyle, d->fontSize, rect.width(), rect.height(), align};
    auto cached = d->layouts.constFind(key);
    if (cached == d->layouts.constEnd()) {
        if (d->layouts.size() >= Impl::kMaxLayouts)
            d->layouts.clear();
        QFont unset;
        if (d->fontStyle < 0) { // no SetFont yet
            unset = d->font;
            unset.setPointSizeF(d->font.pointSizeF() * kReference);
        }
        const QFont& big = d->fontStyle < 0 ? unset : d->layoutFont;
        pdfcairo::PreparedText prepared;
        for (const Impl::LaidOutLine& line :
            pdfcairo::LayoutText(d->fonts, big, align, text, rect.width(), rect.height(), kReference))
            pdfcairo::PrepareGlyphRuns(d->fonts, line.runs, line.text, 1 / kReference, prepared);
        cached = d->layouts.insert(key, std::move(prepared));
    }
    if (cached->segments.empty())
        return;
    if (d->batch.isEmpty() || d->batchColor != d->fill) {
        d->flushText();
        d->setColor(d->fill);
        d->batchColor = d->fill;
    }
    pdfcairo::ShowPrepared(d->cr, *cached, rect.topLeft(), &d->batch);
}

int PdfDocument::AddFontSearchPath(const QString& path, bool recursive)
{
    int added = 0;
    QDirIterator it(path, {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files,
        recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        if (QFontDatabase::addApplicationFont(it.next()) >= 0)
            ++added;
    }
    if (added > 0) {
        d->layouts.clear();
        QMutexLocker lock(&g_resolvedLock);
        g_resolved.clear();
    }
    return added;
}

} // namespace platform
