#include "platform/pdf/PdfDocument.h"

#include "platform/AppLog.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/pdf/PdfCairo.h"
#include "platform/pdf/PdfJoin.h"

#include <QByteArrayMatcher>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QTemporaryFile>
#include <QThread>
#include <cairo-pdf.h>
#include <cairo.h>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace platform {

namespace {
// Text is laid out at this multiple of its size and drawn scaled back, so that
// line breaks and widths keep their fractions whatever the font engine rounds.
constexpr double kReference = 16.0;

// How a long document is shared out: runs of this many pages go to the
// writers in turn, each writing its own PDF, joined when the document closes.
struct Sharing {
    int writers = 0;   // 0: from the processor count
    int pagesPerRun = 8;
};
Sharing g_sharing;
// Whether finished PDFs get their compact font programs shrunk; tests
// compare with cairo's own.
std::atomic<bool> g_shrinkFonts{true};

int writerCount()
{
    if (g_sharing.writers > 0)
        return g_sharing.writers;
    // A writer per processor: the caller mostly waits for them.
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

} // namespace

namespace pdfcairo {

// One call on the document, kept until a writer plays it.
struct Op {
    enum Kind : quint8 {
        Page, EndPage, Stroke, Fill, Colors, LineWidth, MoveTo, LineTo, ClosePath, Rect, Ellipse, RoundRect,
        Picture, Font, Text, Paint, FontsAdded
    };
    explicit Op(Kind k)
        : kind(k)
    {
    }
    Kind kind;
    int mode = 0;
    double v[6] = {};
    qint64 style = 0;
    QColor color;
    QString text;
    // Pictures and drawings: few, and kept apart so that the texts and
    // shapes that make up most calls stay small.
    struct Extra {
        QImage image;
        std::function<void(QPainter&)> paint;
    };
    std::unique_ptr<Extra> extra;
};
using Ops = std::vector<Op>;

using DrawPages = std::function<void(PdfDocument&, int, int)>;

// What a writer is given: recorded calls, or pages to draw itself from the
// state the document had when they were handed out.
struct Task {
    Ops ops;
    std::shared_ptr<const DrawPages> draw;
    int first = 0, count = 0;
};

// Writes pages onto one cairo PDF surface: the calls of PdfDocument, played
// in order. The PDF goes to a temporary file or into memory.
class PageWriter {
public:
    explicit PageWriter(const QString& folder)
    {
        if (!folder.isEmpty()) {
            auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.kestrome-pdf-XXXXXX"));
            if (file->open())
                m_file = std::move(file);
        }
        m_surface = cairo_pdf_surface_create_for_stream(&PageWriter::write, this, m_pageWidth, m_pageHeight);
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "Kestrome");
        m_cr = cairo_create(m_surface);
    }

    ~PageWriter()
    {
        m_discard = true;
        release();
    }

    void play(const Op& op)
    {
        switch (op.kind) {
        case Op::Page: page(op.v[0], op.v[1]); break;
        case Op::EndPage: m_path = QPainterPath(); break;
        case Op::Stroke: m_stroke = op.color; break;
        case Op::Fill: m_fill = op.color; break;
        case Op::Colors: m_stroke = m_fill = op.color; break;
        case Op::LineWidth: m_lineWidth = op.v[0]; break;
        case Op::MoveTo: m_path.moveTo(op.v[0], op.v[1]); break;
        case Op::LineTo: m_path.lineTo(op.v[0], op.v[1]); break;
        case Op::ClosePath: {
            const QPainterPath path = m_path;
            m_path = QPainterPath();
            applyPath(path, op.mode);
            break;
        }
        case Op::Rect: {
            QPainterPath path;
            path.addRect(QRectF(op.v[0], op.v[1], op.v[2], op.v[3]));
            applyPath(path, op.mode);
            break;
        }
        case Op::Ellipse: {
            QPainterPath path;
            path.addEllipse(QRectF(op.v[0], op.v[1], op.v[2], op.v[3]));
            applyPath(path, op.mode);
            break;
        }
        case Op::RoundRect: {
            const double w = op.v[2], h = op.v[3];
            QPainterPath path;
            path.addRoundedRect(QRectF(op.v[0], op.v[1], w, h), std::clamp(op.v[4] / 2, 0.0, w / 2),
                std::clamp(op.v[5] / 2, 0.0, h / 2));
            applyPath(path, op.mode);
            break;
        }
        case Op::Picture: picture(op.extra->image, op.v[0], op.v[1], op.v[2], op.v[3]); break;
        case Op::Font: setFont(op.text, op.style, op.v[0]); break;
        case Op::Text: text(op.mode, op.text, QRectF(op.v[0], op.v[1], op.v[2], op.v[3])); break;
        case Op::Paint: paint(op.extra->paint); break;
        case Op::FontsAdded: m_layouts.clear(); break;
        }
    }

    // Shows the last page and finishes the PDF; a surface without pages
    // gives one empty page.
    void finish()
    {
        flushText();
        endPainter();
        if (m_open)
            cairo_show_page(m_cr);
        cairo_surface_finish(m_surface);
        m_status = cairo_surface_status(m_surface);
        release();
        if (m_file && !m_failed && !m_file->flush())
            m_failed = true;
        if (ok() && g_shrinkFonts)
            shrinkFonts();
    }

    // The document's record of the characters reported missing.
    void shareReported(std::shared_ptr<ReportedCharacters> reported) { m_reported = std::move(reported); }

    bool ok() const { return m_status == CAIRO_STATUS_SUCCESS && !m_failed; }
    QString problem() const
    {
        if (m_file && m_file->error() != QFileDevice::NoError)
            return m_file->errorString();
        return QString::fromUtf8(cairo_status_to_string(m_status == CAIRO_STATUS_SUCCESS ? CAIRO_STATUS_WRITE_ERROR
                                                                                          : m_status));
    }
    qint64 fileError() const { return m_file ? qint64(m_file->error()) : 0; }
    int pages() const { return m_pages; }

    // The finished PDF: mapped from its file, or the bytes in memory.
    bool map(const char** data, qsizetype* size)
    {
        if (m_file) {
            const qint64 length = m_file->size();
            if (length <= 0)
                return false;
            uchar* mapped = m_file->map(0, length);
            if (!mapped)
                return false;
            *data = reinterpret_cast<const char*>(mapped);
            *size = qsizetype(length);
            return true;
        }
        *data = m_bytes.constData();
        *size = m_bytes.size();
        return true;
    }

    // Writes the finished PDF again with its compact font programs holding
    // only what their glyphs use (see ShrinkCompactFont); a PDF that has none
    // to shrink, or that cannot be read or written again, stays as cairo
    // wrote it.
    void shrinkFonts()
    {
        const char* data = nullptr;
        qsizetype size = 0;
        if (!map(&data, &size))
            return;
        static const QByteArrayMatcher compact("/CIDFontType0C");
        if (compact.indexIn(data, size) < 0)
            return;
        pdfjoin::Part part;
        QString why;
        if (!part.read(data, size, &why))
            return;
        std::vector<std::pair<pdfjoin::Stream, QByteArray>> replaced;
        for (const pdfjoin::Stream& stream : pdfjoin::CompactFontPrograms(part)) {
            // qUncompress and qCompress frame zlib's data, the PDF's Flate
            // form, with the length that is expected.
            QByteArray framed(4, '\0');
            const qsizetype guess = std::min<qsizetype>((stream.end - stream.begin) * 4, 1 << 26);
            for (int i = 0; i < 4; ++i)
                framed[i] = char((guess >> (8 * (3 - i))) & 0xFF);
            framed.append(data + stream.begin, stream.end - stream.begin);
            const QByteArray program = qUncompress(framed);
            if (program.isEmpty())
                continue;
            const QByteArray smaller = ShrinkCompactFont(program);
            if (smaller.isEmpty())
                continue;
            const QByteArray packed = qCompress(smaller, 9).mid(4);
            if (packed.size() < stream.end - stream.begin)
                replaced.emplace_back(stream, packed);
        }
        if (replaced.empty())
            return;
        if (!m_file) {
            QByteArray out;
            out.reserve(size);
            if (pdfjoin::ReplaceStreams(part, replaced, [&](const char* d, qsizetype n) {
                    out.append(d, n);
                    return true;
                }, &why))
                m_bytes = std::move(out);
            return;
        }
        auto file = std::make_unique<QTemporaryFile>(QFileInfo(m_file->fileName()).absolutePath()
            + QStringLiteral("/.kestrome-pdf-XXXXXX"));
        if (!file->open())
            return;
        const bool written = pdfjoin::ReplaceStreams(part, replaced, [&](const char* d, qsizetype n) {
            return file->write(d, n) == n;
        }, &why) && file->flush();
        if (!written)
            return;   // the new file goes; cairo's stays
        m_file->unmap(reinterpret_cast<uchar*>(const_cast<char*>(data)));
        m_file = std::move(file);
    }

    // The joined form of this writer's PDF, read once it is finished.
    pdfjoin::Part part;
    bool partRead = false;
    QString partProblem;

private:
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* w = static_cast<PageWriter*>(closure);
        if (w->m_discard)
            return CAIRO_STATUS_SUCCESS;
        if (w->m_file) {
            if (w->m_file->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
                w->m_failed = true;
                return CAIRO_STATUS_WRITE_ERROR;
            }
        } else {
            w->m_bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
        }
        return CAIRO_STATUS_SUCCESS;
    }

    void page(double width, double height)
    {
        flushText();
        endPainter();
        if (m_open)
            cairo_show_page(m_cr);
        m_pageWidth = width;
        m_pageHeight = height;
        cairo_pdf_surface_set_size(m_surface, width, height);
        m_open = true;
        ++m_pages;
    }

    // Writes the texts waiting in the batch: before anything else is drawn,
    // the colour changes or the page ends.
    void flushText()
    {
        if (m_cr)
            m_batch.flush(m_cr);
    }

    void endPainter()
    {
        if (m_painter.isActive())
            m_painter.end();
        m_device.reset();
    }

    void setColor(const QColor& c) { cairo_set_source_rgba(m_cr, c.redF(), c.greenF(), c.blueF(), c.alphaF()); }

    void release()
    {
        flushText();
        endPainter();
        if (m_cr)
            cairo_destroy(m_cr);
        m_cr = nullptr;
        if (m_surface)
            cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        for (Picture& p : m_pictures)
            cairo_surface_destroy(p.surface);
        m_pictures.clear();
    }

    void applyPath(const QPainterPath& path, int mode)
    {
        if (!m_open)
            return;
        flushText();
        // Shapes are closed outlines; a two-point path is a line, left open.
        cairo_new_path(m_cr);
        AppendPath(m_cr, path, path.elementCount() > 2 ? PathClose::EverySubpath : PathClose::None);
        if (mode == PdfDocument::FillStroke) {
            setColor(m_fill);
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill_preserve(m_cr);
        }
        setColor(m_stroke);
        cairo_set_line_width(m_cr, m_lineWidth > 0 ? m_lineWidth : 0.01);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(m_cr, 2);
        cairo_stroke(m_cr);
    }

    void picture(const QImage& image, double x, double y, double w, double h)
    {
        if (!m_open)
            return;
        flushText();
        auto it = m_pictures.find(image.cacheKey());
        if (it == m_pictures.end()) {
            Picture p;
            const bool alpha = image.hasAlphaChannel();
            p.image = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            p.surface = cairo_image_surface_create_for_data(const_cast<uchar*>(p.image.constBits()),
                alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, p.image.width(), p.image.height(),
                int(p.image.bytesPerLine()));
            it = m_pictures.insert(image.cacheKey(), p);
        }
        const double iw = it->image.width(), ih = it->image.height();
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        cairo_translate(m_cr, x, y);
        cairo_scale(m_cr, w / iw, h / ih);
        cairo_set_source_surface(m_cr, it->surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(m_cr, 0, 0, iw, ih);
        cairo_fill(m_cr);
        cairo_restore(m_cr);
    }

    void setFont(const QString& name, qint64 style, double size)
    {
        if (style == m_fontStyle && size == m_fontSize && name == m_fontName)
            return;
        QFont font(name);
        const int weight = int((style >> 20) & 0x3FF);
        font.setWeight(weight > 0 ? QFont::Weight(std::clamp(weight, 1, 1000)) : QFont::Normal);
        font.setItalic(style & PdfDocument::StyleItalic);
        font.setUnderline(style & PdfDocument::StyleUnderline);
        font.setPointSizeF(size > 0 ? size : 1.0);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(true);
        m_font = font;
        m_layoutFont = font;
        m_layoutFont.setPointSizeF(font.pointSizeF() * kReference);
        m_fontName = name;
        m_fontStyle = style;
        m_fontSize = size;
    }

    void text(int align, const QString& text, const QRectF& rect)
    {
        if (!m_open)
            return;
        LayoutKey key{text, m_fontName, m_fontStyle, m_fontSize, rect.width(), rect.height(), align};
        auto cached = m_layouts.constFind(key);
        if (cached == m_layouts.constEnd()) {
            if (m_layouts.size() >= kMaxLayouts)
                m_layouts.clear();
            if (m_fontStyle < 0 && m_layoutFont.pointSizeF() != m_font.pointSizeF() * kReference) {
                // No SetFont yet: the default font, at the reference size.
                m_layoutFont = m_font;
                m_layoutFont.setPointSizeF(m_font.pointSizeF() * kReference);
            }
            const QFont& big = m_layoutFont;
            PreparedText prepared;
            if (!PrepareSimpleText(m_fonts, big, align, text, rect.width(), rect.height(), kReference, prepared)) {
                QList<char32_t> missing;
                for (const LaidOutLine& line :
                    LayoutText(m_fonts, big, align, text, rect.width(), rect.height(), kReference)) {
                    PrepareGlyphRuns(m_fonts, line, 1 / kReference, prepared);
                    missing += MissingCharacters(line.runs, line.text);
                }
                if (!missing.isEmpty())
                    reportMissing(missing, text);
            }
            cached = m_layouts.insert(key, std::move(prepared));
        }
        if (cached->segments.empty())
            return;
        if (m_batch.isEmpty() || m_batchColor != m_fill) {
            flushText();
            setColor(m_fill);
            m_batchColor = m_fill;
        }
        ShowPrepared(m_cr, *cached, rect.topLeft(), &m_batch);
    }

    // Characters that no installed font has are drawn as the missing glyph's
    // box; the debug log names each once per document.
    void reportMissing(const QList<char32_t>& missing, const QString& text)
    {
        const QList<char32_t> fresh = m_reported ? m_reported->firstTime(missing) : missing;
        if (fresh.isEmpty())
            return;
        QStringList names;
        for (char32_t c : fresh)
            names << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        DebugLog(QStringLiteral("PDF: no installed font has %1 (in \"%2\"); drawn as a missing-glyph box")
                     .arg(names.join(QStringLiteral(", ")), text));
    }

    void paint(const std::function<void(QPainter&)>& draw)
    {
        if (!m_open || !draw)
            return;
        flushText();
        if (!m_painter.isActive()) {
            m_device = std::make_unique<CairoPaintDevice>(m_cr, &m_fonts, m_pageWidth, m_pageHeight);
            if (!m_painter.begin(m_device.get())) {
                m_device.reset();
                return;
            }
            // Pictures keep their pixels: screenshots and barcodes stay sharp.
            m_painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                | QPainter::TextAntialiasing | QPainter::LosslessImageRendering);
        }
        m_painter.save();
        draw(m_painter);
        m_painter.restore();
    }

    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_bytes;
    bool m_failed = false;
    bool m_discard = false;
    cairo_status_t m_status = CAIRO_STATUS_SUCCESS;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    bool m_open = false;
    int m_pages = 0;
    double m_pageWidth = 595;
    double m_pageHeight = 842;
    QColor m_stroke = Qt::black;
    QColor m_fill = Qt::black;
    double m_lineWidth = 1;
    QPainterPath m_path;
    QFont m_font;
    QFont m_layoutFont;   // the font at the reference scale text is laid out in
    QString m_fontName;
    qint64 m_fontStyle = -1;
    double m_fontSize = -1;
    FontCache m_fonts;
    std::shared_ptr<ReportedCharacters> m_reported;
    GlyphBatch m_batch;
    QColor m_batchColor;
    // Pictures by cache key: the same picture placed again is the same cairo
    // surface, which the PDF stores once.
    struct Picture {
        QImage image;
        cairo_surface_t* surface = nullptr;
    };
    QHash<qint64, Picture> m_pictures;
    std::unique_ptr<CairoPaintDevice> m_device;
    QPainter m_painter;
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
    QHash<LayoutKey, PreparedText> m_layouts;
    // Per writer: a document has a few of them.
    static constexpr qsizetype kMaxLayouts = 2048;
};

// A writer on its own thread, playing the runs of pages it is given.
class WriterThread {
public:
    // joined: the writer's PDF is one of several, read back for the join
    // once it is finished.
    WriterThread(const QString& folder, bool joined)
        : writer(folder)
        , m_joined(joined)
        , m_thread([this] { run(); })
    {
    }

    ~WriterThread() { stop(true); }

    // Queues a run of pages; waits while two are already waiting, so that a
    // slow writer holds back the caller instead of filling the memory.
    void give(Task&& task)
    {
        std::unique_lock lock(m_lock);
        m_room.wait(lock, [this] { return m_queue.size() < 2; });
        m_queue.push_back(std::move(task));
        m_ready.notify_one();
    }

    // Finishes the writer's PDF after the runs queued; abandon drops them.
    void stop(bool abandon)
    {
        {
            std::lock_guard lock(m_lock);
            if (abandon) {
                m_abandon = true;
                m_queue.clear();
            }
            m_closing = true;
            m_ready.notify_one();
            m_room.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    PageWriter writer;
    std::exception_ptr failure;   // the first exception of the drawing

private:
    void perform(const Task& task)
    {
        if (!task.draw) {
            for (const Op& op : task.ops)
                writer.play(op);
            return;
        }
        const int before = writer.pages();
        PdfDocument direct(&writer, task.ops);
        (*task.draw)(direct, task.first, task.count);
        if (writer.pages() - before != task.count)
            throw IOException(QStringLiteral("%1 pages were drawn where %2 were asked for")
                                  .arg(writer.pages() - before)
                                  .arg(task.count));
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "pdf-writer");
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_lock);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty() || m_abandon)
                    break;
                task = std::move(m_queue.front());
                m_queue.pop_front();
                m_room.notify_all();
            }
            if (failure)
                continue;
            try {
                perform(task);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (m_abandon)
            return;
        writer.finish();
        if (m_joined && writer.ok()) {
            const char* data = nullptr;
            qsizetype size = 0;
            if (writer.map(&data, &size))
                writer.partRead = writer.part.read(data, size, &writer.partProblem);
            else
                writer.partProblem = QStringLiteral("the part cannot be read back");
        }
    }

    std::mutex m_lock;
    std::condition_variable m_ready, m_room;
    std::deque<Task> m_queue;
    bool m_closing = false;
    bool m_abandon = false;
    const bool m_joined;
    std::thread m_thread;
};

} // namespace pdfcairo

using pdfcairo::Op;
using pdfcairo::Ops;

namespace {

// Whether this cairo writes PDFs that the join can read: asked once, of a
// small document of two pages.
bool joinWorks()
{
    static const bool works = [] {
        pdfcairo::PageWriter probe{QString()};
        Op page{Op::Page};
        page.v[0] = 200;
        page.v[1] = 200;
        Op font{Op::Font};
        font.text = QStringLiteral("Sans");
        font.v[0] = 10;
        Op text{Op::Text};
        text.text = QStringLiteral("Probe");
        text.v[2] = 100;
        text.v[3] = 20;
        for (const Op* op : {&page, &font, &text, &page, &text})
            probe.play(*op);
        probe.finish();
        const char* data = nullptr;
        qsizetype size = 0;
        pdfjoin::Part part;
        QString why;
        const bool readable = probe.ok() && probe.map(&data, &size) && part.read(data, size, &why);
        if (!readable)
            AppLog(QStringLiteral("PDF output is written on one thread: the PDFs of this cairo cannot be joined (%1)")
                       .arg(why));
        return readable;
    }();
    return works;
}

} // namespace

struct PdfDocument::Impl {
    QString path;
    std::unique_ptr<SafeSaveFile> file;
    QByteArray bytes;
    bool started = false;
    bool closed = false;
    // Set on a writer's own document: its calls go straight to the writer.
    pdfcairo::PageWriter* direct = nullptr;
    double pageWidth = 595;
    double pageHeight = 842;
    // The state every run of pages starts from, so that a writer that joins
    // midway draws as the one before it would have.
    QColor stroke = Qt::black;
    QColor fill = Qt::black;
    double lineWidth = 1;
    bool fontSet = false;
    bool fontResolves = false;   // whether fontName answers to an installed family
    QString fontName;
    qint64 fontStyle = -1;
    double fontSize = -1;
    QRectF textRect;
    // The outline begun with MoveTo and LineTo, each point with whether it
    // starts a sub-path.
    QList<std::pair<QPointF, bool>> pathPoints;

    Ops run;
    int runPages = 0;
    int runs = 0;   // runs given to writers
    int writersWanted = 1;
    int pagesPerRun = 8;
    std::vector<std::unique_ptr<pdfcairo::WriterThread>> writers;
    std::shared_ptr<pdfcairo::ReportedCharacters> reported = std::make_shared<pdfcairo::ReportedCharacters>();
    // Where each page went: its writer and its place in that writer's PDF.
    std::vector<std::pair<int, int>> pageAt;
    std::vector<int> writerPages;

    // Calls before the first document or after CloseFile only change the
    // state above.
    void push(Op&& op)
    {
        if (direct)
            direct->play(op);
        else if (started && !closed)
            run.push_back(std::move(op));
    }

    // The state at the start of a run.
    Ops stateOps() const
    {
        Ops ops;
        Op s{Op::Stroke};
        s.color = stroke;
        ops.push_back(std::move(s));
        Op f{Op::Fill};
        f.color = fill;
        ops.push_back(std::move(f));
        Op w{Op::LineWidth};
        w.v[0] = lineWidth;
        ops.push_back(std::move(w));
        if (fontSet) {
            Op font{Op::Font};
            font.text = fontName;
            font.style = fontStyle;
            font.v[0] = fontSize;
            ops.push_back(std::move(font));
        }
        for (const auto& [at, move] : pathPoints) {
            Op p{move ? Op::MoveTo : Op::LineTo};
            p.v[0] = at.x();
            p.v[1] = at.y();
            ops.push_back(std::move(p));
        }
        return ops;
    }

    void pushState()
    {
        for (Op& op : stateOps())
            push(std::move(op));
    }

    QString folder() const { return path.isEmpty() ? QString() : QFileInfo(path).absolutePath(); }

    // Hands a run of pages to its writer, noting where its pages go.
    void give(pdfcairo::Task&& task, int pages)
    {
        const int k = runs % writersWanted;
        if (int(writers.size()) <= k) {
            writers.push_back(std::make_unique<pdfcairo::WriterThread>(folder(), writersWanted > 1));
            writers.back()->writer.shareReported(reported);
            writerPages.push_back(0);
        }
        for (int i = 0; i < pages; ++i)
            pageAt.emplace_back(k, writerPages[size_t(k)]++);
        writers[size_t(k)]->give(std::move(task));
        ++runs;
    }

    // Hands the recorded run of pages so far to its writer.
    void giveRun()
    {
        pdfcairo::Task task;
        task.ops = std::move(run);
        give(std::move(task), runPages);
        run = Ops();
        runPages = 0;
    }

    void abandon()
    {
        for (auto& w : writers)
            w->stop(true);
        writers.clear();
        writerPages.clear();
        pageAt.clear();
        run.clear();
    }
};

PdfDocument::PdfDocument(pdfcairo::PageWriter* writer, const std::vector<pdfcairo::Op>& start)
    : d(std::make_unique<Impl>())
{
    d->direct = writer;
    d->started = true;
    for (const Op& op : start)
        writer->play(op);
}

PdfDocument::PdfDocument()
    : d(std::make_unique<Impl>())
{
}

PdfDocument::~PdfDocument()
{
    // An unfinished document is dropped; the save file discards its temporary file.
    d->abandon();
}

void PdfDocument::CreateNewPDF(const QString& path)
{
    // Colours, line width and font carry over from an earlier document, as
    // the page size does; the pages and the output do not.
    d->abandon();
    d->file.reset();
    d->bytes.clear();
    d->path = path;
    d->closed = false;
    d->started = false;
    d->run.clear();
    d->runPages = 0;
    d->runs = 0;
    d->pathPoints.clear();
    // Each document names the characters it lacks afresh.
    d->reported = std::make_shared<pdfcairo::ReportedCharacters>();
    m_pages = 0;
    if (!path.isEmpty()) {
        d->file = std::make_unique<SafeSaveFile>(path);
        if (!d->file->open())
            throw IOException(QStringLiteral("Cannot create the PDF file \"%1\": %2").arg(path, d->file->errorString()),
                d->file->error());
    }
    d->pagesPerRun = std::max(1, g_sharing.pagesPerRun);
    d->writersWanted = writerCount();
    if (d->writersWanted > 1 && !joinWorks())
        d->writersWanted = 1;
    d->started = true;
    d->pushState();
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
    if (!d->started || d->closed)
        return;
    if (!d->direct && d->runPages >= d->pagesPerRun) {
        d->giveRun();
        d->pushState();
    }
    Op page{Op::Page};
    page.v[0] = d->pageWidth;
    page.v[1] = d->pageHeight;
    d->push(std::move(page));
    ++d->runPages;
    ++m_pages;
}

void PdfDocument::EndPage()
{
    d->pathPoints.clear();
    if (d->started && !d->closed)
        d->push(Op{Op::EndPage});
}

void PdfDocument::CloseFile()
{
    if (!d->started || d->closed || d->direct)
        return;
    d->closed = true;
    std::vector<pdfcairo::PageWriter*> parts;
    std::unique_ptr<pdfcairo::PageWriter> inline_;
    std::exception_ptr failure;
    if (d->runs == 0) {
        // A document of one run is written here, without a thread.
        inline_ = std::make_unique<pdfcairo::PageWriter>(d->folder());
        inline_->shareReported(d->reported);
        try {
            for (const Op& op : d->run)
                inline_->play(op);
        } catch (...) {
            failure = std::current_exception();
        }
        d->run.clear();
        inline_->finish();
        parts.push_back(inline_.get());
    } else {
        if (d->runPages > 0)
            d->giveRun();
        for (auto& w : d->writers) {
            w->stop(false);
            if (!failure)
                failure = w->failure;
            parts.push_back(&w->writer);
        }
    }

    auto fail = [&](const QString& reason, qint64 code) {
        if (d->file) {
            d->file.reset();
            throw IOException(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(d->path, reason), code);
        }
        d->bytes.clear();
        throw IOException(QStringLiteral("Cannot write the PDF: %1").arg(reason), code);
    };
    if (failure) {
        // What the drawing raised reaches the caller as it was; nothing is written.
        d->file.reset();
        d->bytes.clear();
        std::rethrow_exception(failure);
    }
    for (pdfcairo::PageWriter* p : parts)
        if (!p->ok())
            fail(p->problem(), p->fileError());

    auto write = [&](const char* data, qsizetype size) {
        if (d->file)
            return d->file->write(data, size);
        d->bytes.append(data, size);
        return true;
    };
    QString why;
    bool written = false;
    if (parts.size() == 1) {
        const char* data = nullptr;
        qsizetype size = 0;
        written = parts.front()->map(&data, &size) && write(data, size);
    } else {
        std::vector<pdfjoin::Part> read;
        for (pdfcairo::PageWriter* p : parts) {
            if (!p->partRead)
                fail(QStringLiteral("a part cannot be joined: %1").arg(p->partProblem), 0);
            read.push_back(p->part);
        }
        written = pdfjoin::Join(read, d->pageAt, write, &why);
        if (!written && d->file && d->file->error() == QFileDevice::NoError)
            fail(why, 0);
    }
    d->writers.clear();
    inline_.reset();
    if (d->file) {
        const bool ok = written && d->file->error() == QFileDevice::NoError && d->file->commit();
        if (!ok)
            fail(d->file->errorString(), d->file->error());
        d->file.reset();
    } else if (!written) {
        fail(why.isEmpty() ? QStringLiteral("the PDF could not be put together") : why, 0);
    }
}

void PdfDocument::AppendPages(int pages, std::function<void(PdfDocument&, int, int)> draw)
{
    if (!d->started || d->closed || pages <= 0 || !draw)
        return;
    // Drawn here, and recorded as any other calls, when there is no one to
    // share them with or they fit one run.
    if (d->direct || d->writersWanted <= 1 || (d->runs == 0 && m_pages + pages <= d->pagesPerRun)) {
        const int before = m_pages;
        draw(*this, 0, pages);
        if (m_pages - before != pages)
            throw IOException(QStringLiteral("%1 pages were drawn where %2 were asked for").arg(m_pages - before).arg(pages));
        return;
    }
    if (d->runs == 0) {
        // A writer costs its own fonts, pictures and start: each gets at
        // least three runs.
        d->writersWanted = std::clamp((m_pages + pages) / (3 * d->pagesPerRun), 1, d->writersWanted);
    }
    if (d->runPages > 0)
        d->giveRun();
    const auto shared = std::make_shared<const pdfcairo::DrawPages>(std::move(draw));
    for (int first = 0; first < pages; first += d->pagesPerRun) {
        pdfcairo::Task task;
        task.draw = shared;
        task.first = first;
        task.count = std::min(d->pagesPerRun, pages - first);
        task.ops = d->stateOps();
        d->give(std::move(task), task.count);
    }
    m_pages += pages;
    // Calls that follow start a run of their own, from the same state.
    d->run = d->stateOps();
    d->runPages = 0;
}

QByteArray PdfDocument::GetBuffer() const
{
    return d->file ? QByteArray() : d->bytes;
}

void PdfDocument::Paint(std::function<void(QPainter&)> draw)
{
    if (!d->started || d->closed || m_pages == 0 || !draw)
        return;
    Op op{Op::Paint};
    op.extra = std::make_unique<Op::Extra>();
    op.extra->paint = std::move(draw);
    d->push(std::move(op));
}

void PdfDocument::SetStrokeColor(const QColor& color)
{
    d->stroke = color;
    Op op{Op::Stroke};
    op.color = color;
    d->push(std::move(op));
}

void PdfDocument::SetFillColor(const QColor& color)
{
    d->fill = color;
    Op op{Op::Fill};
    op.color = color;
    d->push(std::move(op));
}

void PdfDocument::SetColors(const QColor& color)
{
    if (d->stroke == color && d->fill == color)
        return;
    d->stroke = color;
    d->fill = color;
    Op op{Op::Colors};
    op.color = color;
    d->push(std::move(op));
}

void PdfDocument::SetLineWidth(double points)
{
    d->lineWidth = points;
    Op op{Op::LineWidth};
    op.v[0] = points;
    d->push(std::move(op));
}

void PdfDocument::MoveTo(double x, double y)
{
    d->pathPoints.append({QPointF(x, y), true});
    Op op{Op::MoveTo};
    op.v[0] = x;
    op.v[1] = y;
    d->push(std::move(op));
}

void PdfDocument::LineTo(double x, double y)
{
    d->pathPoints.append({QPointF(x, y), false});
    Op op{Op::LineTo};
    op.v[0] = x;
    op.v[1] = y;
    d->push(std::move(op));
}

void PdfDocument::ClosePath(int mode)
{
    d->pathPoints.clear();
    Op op{Op::ClosePath};
    op.mode = mode;
    d->push(std::move(op));
}

namespace {
Op shape(Op::Kind kind, double x, double y, double w, double h, int mode)
{
    Op op{kind};
    op.v[0] = x;
    op.v[1] = y;
    op.v[2] = w;
    op.v[3] = h;
    op.mode = mode;
    return op;
}
} // namespace

void PdfDocument::Rectangle(double x, double y, double w, double h, int mode)
{
    d->push(shape(Op::Rect, x, y, w, h, mode));
}

void PdfDocument::Ellipse(double x, double y, double w, double h, int mode)
{
    d->push(shape(Op::Ellipse, x, y, w, h, mode));
}

void PdfDocument::RoundRectEx(double x, double y, double w, double h, double rw, double rh, int mode)
{
    Op op = shape(Op::RoundRect, x, y, w, h, mode);
    op.v[4] = rw;
    op.v[5] = rh;
    d->push(std::move(op));
}

void PdfDocument::InsertPicture(const QImage& picture, double x, double y, double w, double h)
{
    if (picture.isNull() || w <= 0 || h <= 0)
        return;
    Op op = shape(Op::Picture, x, y, w, h, 0);
    op.extra = std::make_unique<Op::Extra>();
    op.extra->image = picture;
    d->push(std::move(op));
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
    if (!d->fontSet || style != d->fontStyle || size != d->fontSize || name != d->fontName) {
        d->fontSet = true;
        d->fontName = name;
        d->fontStyle = style;
        d->fontSize = size;
        Op op{Op::Font};
        op.text = name;
        op.style = style;
        op.v[0] = size;
        d->push(std::move(op));
        d->fontResolves = FontResolves(name);
    }
    return d->fontResolves ? 0 : FontNotFound;
}

void PdfDocument::SetTextRect(double x, double y, double w, double h)
{
    d->textRect = QRectF(x, y, w, h);
}

void PdfDocument::WriteFText(int align, const QString& text)
{
    const QRectF rect = d->textRect;
    if (!d->started || d->closed || m_pages == 0 || text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    Op op = shape(Op::Text, rect.x(), rect.y(), rect.width(), rect.height(), align);
    op.text = text;
    d->push(std::move(op));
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
        if (d->started && !d->closed)
            d->push(Op{Op::FontsAdded});
        {
            QMutexLocker lock(&g_resolvedLock);
            g_resolved.clear();
        }
        if (d->fontSet)
            d->fontResolves = FontResolves(d->fontName);
    }
    return added;
}

namespace pdfcairo {
void SetSharingForTests(int writers, int pagesPerRun)
{
    g_sharing.writers = writers;
    g_sharing.pagesPerRun = pagesPerRun > 0 ? pagesPerRun : 8;
}

void SetFontShrinkingForTests(bool on)
{
    g_shrinkFonts = on;
}
} // namespace pdfcairo

} // namespace platform
