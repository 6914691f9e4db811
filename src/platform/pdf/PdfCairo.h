#pragma once
// Internal to the PDF layer: cairo's PDF surface under PdfDocument. Text laid
// out by Qt is written as the very glyphs Qt chose, in the font files Qt
// loaded them from, so the PDF shows what the layout measured; anything a
// QPainter draws on the page goes through a small paint engine over the same
// cairo context.
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <cairo.h>
#include <hb.h>
#include <memory>
#include <vector>

namespace platform::pdfcairo {

// The scaled fonts of one document, by the Qt font they stand for.
class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The cairo font for the Qt font at size points, or null when its file
    // cannot be found (the glyphs are then drawn as outlines).
    cairo_scaled_font_t* scaledFont(const QRawFont& font, double size);

    // A font that LayoutText may shape itself (see there), or null.
    struct Simple {
        QRawFont raw;               // the font Qt lays the text out in
        hb_font_t* font = nullptr;  // the same file, in font units
        // The shaping plan of left-to-right Latin text in it, made once:
        // HarfBuzz would look it up in the face's cache, which the writers'
        // threads share, for every text.
        hb_shape_plan_t* plan = nullptr;
        double unitsToLayout = 0;
        double baseline = 0;        // of the first line, in layout units
        double height = 0;          // of one line
    };
    const Simple* simpleFont(const QFont& layoutFont);
    // For each glyph of U+0000..U+017F, the lowest of those characters that
    // gives it; null when the font answers none.
    using FirstChars = QHash<quint32, char16_t>;
    const FirstChars* firstChars(const QRawFont& font);
    hb_buffer_t* shapingBuffer();
    // The ascent and height of one line of the font alone (layout units).
    struct LineMetrics {
        double ascent = 0;
        double height = 0;
    };
    const LineMetrics& lineMetrics(const QFont& layoutFont);

private:
    struct Key {
        QRawFont font;
        double size;
        bool operator==(const Key& o) const { return size == o.size && font == o.font; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHash(k.font, seed) ^ qHash(k.size); }
    QHash<Key, cairo_scaled_font_t*> m_fonts;
    cairo_font_options_t* m_options = nullptr;
    QHash<QFont, Simple> m_simple;
    QHash<QRawFont, FirstChars> m_firstChars;
    QHash<QFont, LineMetrics> m_lineMetrics;
    hb_buffer_t* m_buffer = nullptr;
};

// The characters one glyph was drawn for: [from, to) in its line's text,
// from -1 for a glyph drawn for none.
struct CharRange {
    int from = -1;
    int to = -1;
};

// One laid-out line: its glyph runs in layout units, its text, and for each
// glyph of each run the characters it shows (Qt tells a glyph's characters
// only through the glyphs of a range of the text).
struct LaidOutLine {
    QList<QGlyphRun> runs;
    QString text;
    QList<QList<CharRange>> chars;
};

// The characters of a laid-out line that no font of its glyph runs has:
// Qt lays such a character out as the missing glyph (.notdef, a box) of the
// text's own font, which is what the PDF then shows. Each character once, in
// the order of the text.
QList<char32_t> MissingCharacters(const QList<QGlyphRun>& runs, const QString& text);

// The missing characters a document has reported, shared by its writers, so
// that the debug log names each of them once.
class ReportedCharacters {
public:
    // Those of the characters not reported before; they count as reported.
    QList<char32_t> firstTime(const QList<char32_t>& characters);

private:
    QMutex m_lock;
    QSet<char32_t> m_seen;
};

// Lays the text out as the PDF writes it: Qt's QTextLayout in the font (at
// reference times its size, in layout units) with design metrics, broken
// into lines of the width (points), aligned (0 left, 1 centre, 2 right,
// 3 justified), only the lines that end inside the height. Lines are one
// line of the font itself apart, whatever fallback fonts their characters
// take, with the baseline at the font's ascent below the line's top, as the
// preview has them. A short line of
// plain Latin text that fits is shaped directly with HarfBuzz on the same
// font file, which gives Qt's glyphs and positions without its line
// machinery; allowShortcut false always asks Qt.
QList<LaidOutLine> LayoutText(FontCache& fonts, const QFont& layoutFont, int align, const QString& text, double width,
    double height, double reference, bool allowShortcut = true);

// Glyphs of consecutive texts in one font and colour, written as one cairo
// call: cairo's PDF surface records, analyses and replays every call, and a
// report page holds hundreds of short texts. The owner flushes before it
// changes the colour or draws anything else.
class GlyphBatch {
public:
    void add(cairo_t* cr, cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, const char* utf8,
        int bytes, const cairo_text_cluster_t* clusters, int clusterCount);
    void flush(cairo_t* cr);
    bool isEmpty() const { return m_glyphs.empty(); }

private:
    cairo_scaled_font_t* m_font = nullptr;
    bool m_withText = false;
    std::vector<cairo_glyph_t> m_glyphs;
    std::vector<cairo_text_cluster_t> m_clusters;
    QByteArray m_utf8;
};

// The glyphs of laid-out lines as cairo takes them, with positions from the
// layout's origin in points, ready to be written at any origin: a text, font
// and box met again costs only the writing.
struct PreparedText {
    enum Kind { Glyphs, Outline, Decorations };
    struct Segment {
        Kind kind = Glyphs;
        cairo_scaled_font_t* font = nullptr;   // owned by the FontCache
        std::vector<cairo_glyph_t> glyphs;
        bool withText = false;
        QByteArray utf8;
        std::vector<cairo_text_cluster_t> clusters;
        QGlyphRun run;   // Outline and Decorations
    };
    std::vector<Segment> segments;
    double scale = 1;
    void addGlyphs(cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, const char* utf8, int bytes,
        const cairo_text_cluster_t* clusters, int clusterCount);
    void addSpecial(const QGlyphRun& run, Kind kind);
};

// Prepares the glyph runs of one laid-out line (positions in layout units,
// scale maps them to points) and appends them to out. Each glyph carries the
// characters it was drawn for, whatever the direction, font or fallback, so
// that a text extractor reads the line's own text back.
void PrepareGlyphRuns(FontCache& fonts, const LaidOutLine& line, double scale, PreparedText& out);
// Writes prepared text with the layout's origin at origin; with a batch the
// glyphs join it.
void ShowPrepared(cairo_t* cr, const PreparedText& text, QPointF origin, GlyphBatch* batch = nullptr);

// Lays out and prepares, in one step, a short line of plain Latin text whose
// glyphs are its characters' own (what LayoutText shapes itself): the same
// result as LayoutText and PrepareGlyphRuns, without Qt's glyph runs. False
// when the text needs the long way; out is then untouched.
bool PrepareSimpleText(FontCache& fonts, const QFont& layoutFont, int align, const QString& text, double width,
    double height, double reference, PreparedText& out);

// Writes the glyph runs of one laid-out line: positions are in layout units,
// scale maps them to points, origin is where the layout's (0, 0) lands. With
// a batch, the glyphs join it; without, they are written at once.
void ShowGlyphRuns(cairo_t* cr, FontCache& fonts, const LaidOutLine& line, double scale, QPointF origin,
    GlyphBatch* batch = nullptr);

// Adds a Qt path to the cairo context's current path. Shapes of the PDF
// document close every sub-path; a painter's path closes a sub-path only
// where it ends back at its start; a line is left open.
enum class PathClose { None, EverySubpath, WhereBackAtStart };
void AppendPath(cairo_t* cr, const QPainterPath& path, PathClose close);

// A paint device whose QPainter draws onto a cairo context in points.
class CairoPaintDevice : public QPaintDevice {
public:
    CairoPaintDevice(cairo_t* cr, FontCache* fonts, double width, double height);
    ~CairoPaintDevice() override;
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<QPaintEngine> m_engine;
    double m_width, m_height;
};

// A font program in compact font format (a bare CFF, as a PDF embeds it)
// holding only what its glyphs use: cairo keeps every subroutine of each font
// dictionary that a glyph comes from, most of a megabyte for a few Kanji of a
// CJK font. Glyph numbers, CIDs and outlines stay as they were. Empty when
// the program cannot be made smaller.
QByteArray ShrinkCompactFont(const QByteArray& program);

// For tests: the number of writers a document shares its pages among (0:
// from the processor count) and the pages of each run; the guard sets them
// for its lifetime.
void SetSharingForTests(int writers, int pagesPerRun);
// For tests: whether finished PDFs get their compact font programs shrunk
// (on unless a test turns it off).
void SetFontShrinkingForTests(bool on);

class SharingForTests {
public:
    SharingForTests(int writers, int pagesPerRun) { SetSharingForTests(writers, pagesPerRun); }
    ~SharingForTests() { SetSharingForTests(0, 0); }
    SharingForTests(const SharingForTests&) = delete;
    SharingForTests& operator=(const SharingForTests&) = delete;
};

} // namespace platform::pdfcairo
