#include "platform/pdf/PdfDocument.h"

#include "platform/Exceptions.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <cmath>

namespace platform {

namespace {
// Text is laid out at this multiple of its size and drawn scaled back, so that
// line breaks and widths keep their fractions whatever the font engine rounds.
constexpr double kReference = 16.0;

QImage& layoutDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(72.0 / 0.0254);
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return device;
}
} // namespace

struct PdfDocument::Impl {
    QString path;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QBuffer> buffer;
    QByteArray bytes;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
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

    QPageLayout layout() const
    {
        const QPageSize size(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch);
        return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }
};

PdfDocument::PdfDocument()
    : d(std::make_unique<Impl>())
{
}

PdfDocument::~PdfDocument()
{
    // An unfinished document is dropped; QSaveFile discards its temporary file.
    if (d->painter.isActive())
        d->painter.end();
}

void PdfDocument::CreateNewPDF(const QString& path)
{
    d->path = path;
    QIODevice* device = nullptr;
    if (path.isEmpty()) {
        d->buffer = std::make_unique<QBuffer>(&d->bytes);
        d->buffer->open(QIODevice::WriteOnly);
        device = d->buffer.get();
    } else {
        d->file = std::make_unique<QSaveFile>(path);
        if (!d->file->open(QIODevice::WriteOnly))
            throw IOException(QStringLiteral("Cannot create the PDF file \"%1\": %2").arg(path, d->file->errorString()),
                d->file->error());
        device = d->file.get();
    }
    d->writer = std::make_unique<QPdfWriter>(device);
    d->writer->setResolution(72);
    d->writer->setCreator(QStringLiteral("Kestrome"));
    d->writer->setPageLayout(d->layout());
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
    if (!d->writer || d->closed)
        return;
    d->writer->setPageLayout(d->layout());
    if (!d->open) {
        if (!d->painter.begin(d->writer.get()))
            throw IOException(QStringLiteral("Cannot write the PDF \"%1\"").arg(d->path));
        d->open = true;
    } else {
        d->writer->newPage();
    }
    // Pictures keep their pixels: screenshots and barcodes stay sharp.
    d->painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing
        | QPainter::LosslessImageRendering);
    ++m_pages;
}

void PdfDocument::EndPage()
{
    d->path2 = QPainterPath();
}

void PdfDocument::CloseFile()
{
    if (!d->writer || d->closed)
        return;
    if (!d->open) {
        if (!d->painter.begin(d->writer.get()))
            throw IOException(QStringLiteral("Cannot write the PDF \"%1\"").arg(d->path));
        d->open = true;
    }
    d->painter.end();
    d->closed = true;
    d->writer.reset();
    if (d->file) {
        const bool ok = d->file->error() == QFileDevice::NoError && d->file->commit();
        if (!ok) {
            const QString reason = d->file->errorString();
            const qint64 code = d->file->error();
            d->file.reset();
            throw IOException(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(d->path, reason), code);
        }
        d->file.reset();
    } else if (d->buffer) {
        d->buffer->close();
    }
}

QByteArray PdfDocument::GetBuffer() const
{
    return d->file ? QByteArray() : d->bytes;
}

QPainter* PdfDocument::painter()
{
    return d->painter.isActive() ? &d->painter : nullptr;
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

void PdfDocument::applyPath(const QPainterPath& path, int mode)
{
    QPainter* p = painter();
    if (!p)
        return;
    if (mode == FillStroke)
        p->fillPath(path, d->fill);
    QPen pen(d->stroke, d->lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    if (d->lineWidth <= 0)
        pen.setWidthF(0.01);
    p->strokePath(path, pen);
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
    // A two-point path is a line: closing it would only trace it back.
    if (path.elementCount() > 2)
        path.closeSubpath();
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
    QPainter* p = painter();
    if (!p || picture.isNull() || w <= 0 || h <= 0)
        return;
    p->drawImage(QRectF(x, y, w, h), picture);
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
    QPainter* p = painter();
    const QRectF rect = d->textRect;
    if (!p || text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QFont unset;
    if (d->fontStyle < 0) { // no SetFont yet
        unset = d->font;
        unset.setPointSizeF(d->font.pointSizeF() * kReference);
    }
    const QFont& big = d->fontStyle < 0 ? unset : d->layoutFont;
    QTextLayout layout(t, big, &layoutDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Qt::Alignment a = Qt::AlignLeft;
    if (align == AlignCenter)
        a = Qt::AlignHCenter;
    else if (align == AlignRight)
        a = Qt::AlignRight;
    else if (align == AlignJustify)
        a = Qt::AlignJustify;
    option.setAlignment(a);
    layout.setTextOption(option);
    layout.beginLayout();
    const double limit = rect.height() * kReference;
    double y = 0;
    int fitting = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width() * kReference);
        line.setPosition(QPointF(0, y));
        // A line that does not end inside the box is left out, and so is
        // everything after it.
        if (y + line.height() > limit + 1e-6)
            break;
        y += line.height();
        ++fitting;
    }
    layout.endLayout();
    if (fitting == 0)
        return;
    p->save();
    p->translate(rect.topLeft());
    p->scale(1 / kReference, 1 / kReference);
    p->setPen(d->fill);
    for (int i = 0; i < fitting; ++i)
        layout.lineAt(i).draw(p, QPointF(0, 0));
    p->restore();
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
        QMutexLocker lock(&g_resolvedLock);
        g_resolved.clear();
    }
    return added;
}

} // namespace platform
