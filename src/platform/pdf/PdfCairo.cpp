#include "platform/pdf/PdfCairo.h"

#include <QFont>
#include <QImage>
#include <QMutex>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>
#include <QVarLengthArray>
#include <cairo-ft.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_CID_H
#include <cmath>
#include <vector>

namespace platform::pdfcairo {

namespace {

// The font file a Qt font came from, found through fontconfig (Qt's own font
// database on Linux, application fonts included), and checked against the
// font's 'head' table so that glyph numbers mean the same glyphs.
struct FaceEntry {
    cairo_font_face_t* face = nullptr;   // null: no file answers
    hb_face_t* shaping = nullptr;        // made on first use
    QByteArray path;
    int index = 0;
};

QMutex g_facesLock;
// Never destroyed: the faces stay for the whole run, and a table torn down at
// exit would leave them (and cairo's and HarfBuzz's data under them) with no
// owner.
QHash<QString, FaceEntry>& g_faces = *new QHash<QString, FaceEntry>;

QByteArray sfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
        return QByteArray();
    QByteArray out(int(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(out.data()), &length) != 0)
        return QByteArray();
    return out;
}

bool sameFont(const QByteArray& file, int index, const QByteArray& head, int glyphCount)
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    if (!library)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.constData(), index, &face) != 0)
        return false;
    bool same = face->num_glyphs == glyphCount;
    if (same && !head.isEmpty()) {
        // Bytes 8..11 (checkSumAdjustment) and the dates tell font files apart.
        const QByteArray other = sfntTable(face, TTAG_head);
        same = other == head;
    }
    FT_Done_Face(face);
    return same;
}

int glyphCountOf(const QRawFont& font)
{
    const QByteArray maxp = font.fontTable("maxp");
    if (maxp.size() < 6)
        return -1;
    return (uchar(maxp.at(4)) << 8) | uchar(maxp.at(5));
}

FaceEntry findEntry(const QRawFont& font)
{
    const QString key = font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n')
        + QString::number(font.weight()) + QLatin1Char('\n') + QString::number(int(font.style()));
    QMutexLocker lock(&g_facesLock);
    const auto it = g_faces.constFind(key);
    if (it != g_faces.constEnd())
        return *it;

    const QByteArray head = font.fontTable("head");
    const int glyphs = glyphCountOf(font);
    const QByteArray family = font.familyName().toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    FaceEntry entry;
    if (set) {
        // The face of the same style first, then any face of the family that
        // is the same font file.
        const QByteArray style = font.styleName().toUtf8();
        std::vector<int> order;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* s = nullptr;
                const bool styleMatches = FcPatternGetString(set->fonts[i], FC_STYLE, 0, &s) == FcResultMatch
                    && qstricmp(reinterpret_cast<const char*>(s), style.constData()) == 0;
                if (styleMatches == (pass == 0))
                    order.push_back(i);
            }
        }
        for (int i : order) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            const QByteArray path(reinterpret_cast<const char*>(file));
            if (!sameFont(path, index, head, glyphs))
                continue;
            FcPattern* exact = FcPatternCreate();
            FcPatternAddString(exact, FC_FILE, file);
            FcPatternAddInteger(exact, FC_INDEX, index);
            entry.face = cairo_ft_font_face_create_for_pattern(exact);
            entry.path = path;
            entry.index = index;
            FcPatternDestroy(exact);
            if (cairo_font_face_status(entry.face) != CAIRO_STATUS_SUCCESS) {
                cairo_font_face_destroy(entry.face);
                entry.face = nullptr;
                continue;
            }
            break;
        }
        FcFontSetDestroy(set);
    }
    if (entry.face) {
        hb_blob_t* blob = hb_blob_create_from_file(entry.path.constData());
        entry.shaping = hb_face_create(blob, unsigned(entry.index));
        hb_blob_destroy(blob);
    }
    g_faces.insert(key, entry);   // faces live as long as the program
    return entry;
}

cairo_font_face_t* findFace(const QRawFont& font)
{
    return findEntry(font).face;
}

// Where a glyph of a line's run is: its glyph number and position, in
// 1/64 of a layout unit, which is Qt's own grid.
struct Spot {
    quint32 glyph;
    qint64 x, y;
    bool operator==(const Spot& o) const { return glyph == o.glyph && x == o.x && y == o.y; }
};
size_t qHash(const Spot& s, size_t seed)
{
    return qHashMulti(seed, s.glyph, s.x, s.y);
}
Spot spotOf(quint32 glyph, QPointF at)
{
    return {glyph, qRound64(at.x() * 64), qRound64(at.y() * 64)};
}

// For each glyph of the line's runs, the characters it was drawn for, from
// the line's start. Qt 6.4 gives a glyph's characters only by the glyphs of a
// range of the text: those of each character in turn (a ligature's glyph is
// among the glyphs of every character it joins, as are all the glyphs a
// character takes) are found again among the line's own by font, glyph and
// position.
QList<QList<CharRange>> glyphCharacters(const QTextLine& line, const QList<QGlyphRun>& runs, const QString& layoutText)
{
    QList<QList<CharRange>> out(runs.size());
    const int start = line.textStart();
    const int length = line.textLength();
    if (runs.size() == 1 && runs.front().glyphIndexes().size() == length && length > 0) {
        // One font, left to right, each glyph its character's own in the
        // character's order (most lines): glyph i shows character i.
        const QGlyphRun& run = runs.front();
        const QChar* chars = layoutText.constData() + start;
        bool direct = true;
        for (int i = 0; i < length && direct; ++i) {
            const auto dir = chars[i].direction();
            direct = !chars[i].isSurrogate() && dir != QChar::DirR && dir != QChar::DirAL && dir != QChar::DirRLE
                && dir != QChar::DirRLO && dir != QChar::DirRLI && dir != QChar::DirAN;
        }
        if (direct) {
            QVarLengthArray<quint32, 128> cmap(length);
            int mapped = length;
            const QList<quint32> glyphs = run.glyphIndexes();
            direct = run.rawFont().glyphIndexesForChars(chars, length, cmap.data(), &mapped) && mapped == length
                && std::equal(cmap.begin(), cmap.end(), glyphs.begin());
        }
        if (direct) {
            out[0].resize(length);
            for (int i = 0; i < length; ++i)
                out[0][i] = {i, i + 1};
            return out;
        }
    }
    std::vector<QMultiHash<Spot, int>> where(size_t(runs.size()));
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QList<quint32> glyphs = runs.at(r).glyphIndexes();
        const QList<QPointF> positions = runs.at(r).positions();
        const qsizetype n = std::min(glyphs.size(), positions.size());
        out[r].resize(glyphs.size());
        for (qsizetype i = 0; i < n; ++i)
            where[size_t(r)].insert(spotOf(glyphs.at(i), positions.at(i)), int(i));
    }
    for (int i = 0; i < length;) {
        int n = 1;
        if (layoutText.at(start + i).isHighSurrogate() && i + 1 < length && layoutText.at(start + i + 1).isLowSurrogate())
            n = 2;
        for (const QGlyphRun& part : line.glyphRuns(start + i, n)) {
            const QRawFont font = part.rawFont();
            const QList<quint32> glyphs = part.glyphIndexes();
            const QList<QPointF> positions = part.positions();
            for (qsizetype r = 0; r < runs.size(); ++r) {
                if (runs.at(r).rawFont() != font)
                    continue;
                for (qsizetype g = 0; g < std::min(glyphs.size(), positions.size()); ++g) {
                    const auto [first, last] = where[size_t(r)].equal_range(spotOf(glyphs.at(g), positions.at(g)));
                    for (auto it = first; it != last; ++it) {
                        CharRange& c = out[r][*it];
                        if (c.from < 0)
                            c = {i, i + n};
                        else
                            c = {std::min(c.from, i), std::max(c.to, i + n)};
                    }
                }
            }
        }
        i += n;
    }
    return out;
}

void outlineGlyphs(cairo_t* cr, const QGlyphRun& run, double scale, QPointF origin);
void decorations(cairo_t* cr, const QGlyphRun& run, double scale, QPointF origin);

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

// Text that Qt lays out as plain Latin in one font on one line is shaped
// here with HarfBuzz on the same font file, as Qt itself does, without Qt's
// itemizing, line breaking and second shaping for the glyph runs: the same
// glyphs at the same positions, for a third of the time.
bool simpleText(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 200 || text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' '))
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u > 0x7E && u < 0xA0) || u > 0x17F || u == 0xAD)
            return false;
    }
    return true;
}

} // namespace

const FontCache::Simple* FontCache::simpleFont(const QFont& big)
{
    const auto it = m_simple.constFind(big);
    if (it != m_simple.constEnd())
        return it->raw.isValid() ? &*it : nullptr;
    Simple simple;
    if (!big.underline() && !big.strikeOut() && !big.overline() && big.letterSpacing() == 0 && big.wordSpacing() == 0
        && big.kerning() && big.capitalization() == QFont::MixedCase && big.stretch() == QFont::AnyStretch) {
        // Qt's own line of one glyph gives the raw font, the baseline and the
        // line height that its layouts use for this font.
        QTextLayout probe(QStringLiteral("x"), big, &layoutDevice());
        QTextOption option;
        option.setUseDesignMetrics(true);
        probe.setTextOption(option);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        probe.endLayout();
        const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
        if (runs.size() == 1 && !runs.first().positions().isEmpty()) {
            const QRawFont raw = runs.first().rawFont();
            const FaceEntry entry = findEntry(raw);
            if (entry.shaping && raw.isValid()) {
                simple.font = hb_font_create(entry.shaping);
                hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
                props.direction = HB_DIRECTION_LTR;
                props.script = HB_SCRIPT_LATIN;
                props.language = hb_language_get_default();
                simple.plan = hb_shape_plan_create_cached(entry.shaping, &props, nullptr, 0, nullptr);
                const unsigned upem = hb_face_get_upem(entry.shaping);
                hb_font_set_scale(simple.font, int(upem), int(upem));
                simple.unitsToLayout = raw.pixelSize() / double(upem);
                simple.baseline = runs.first().positions().first().y();
                simple.height = line.height();
                simple.raw = raw;
            }
        }
    }
    const auto inserted = m_simple.insert(big, simple);
    return inserted->raw.isValid() ? &*inserted : nullptr;
}

namespace {

// The glyphs and positions (layout units) of plain Latin text on one line,
// shaped as Qt shapes it. NotSimple: Qt must lay it out; NothingFits: not
// even one line fits the height; Shaped: one line, aligned in the width.
enum class Shaping { NotSimple, NothingFits, Shaped };

struct SimpleLine {
    const FontCache::Simple* font = nullptr;
    QVarLengthArray<quint32, 64> glyphs;
    QVarLengthArray<QPointF, 64> positions;
    QVarLengthArray<int, 64> clusters;   // the first character of each glyph
    bool oneToOne = false;   // glyph i shows character i, for every glyph
};

Shaping shapeSimpleLine(FontCache& fonts, const QFont& big, int align, const QString& text, double width, double limit,
    SimpleLine& line)
{
    if (!simpleText(text))
        return Shaping::NotSimple;
    const FontCache::Simple* simple = fonts.simpleFont(big);
    if (!simple)
        return Shaping::NotSimple;
    hb_buffer_t* buffer = fonts.shapingBuffer();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0, int(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_get_default());
    if (!hb_shape_plan_execute(simple->plan, simple->font, buffer, nullptr, 0))
        return Shaping::NotSimple;
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    if (count == 0)
        return Shaping::NotSimple;
    line.font = simple;
    line.glyphs.resize(count);
    line.positions.resize(count);
    line.clusters.resize(count);
    line.oneToOne = count == unsigned(text.size());
    // Qt keeps advances in 1/64 of a layout unit: a glyph's own advance cut
    // down to that grid, the kerning rounded to it.
    const double to64 = simple->unitsToLayout * 64;
    qint64 pen = 0;   // in 1/64 layout units
    for (unsigned i = 0; i < count; ++i) {
        if (info[i].codepoint == 0)
            return Shaping::NotSimple;   // a character this font lacks: Qt takes it from another font
        line.oneToOne = line.oneToOne && info[i].cluster == i;
        line.glyphs[i] = info[i].codepoint;
        line.clusters[i] = int(info[i].cluster);
        line.positions[i] = QPointF((double(pen) + std::round(pos[i].x_offset * to64)) / 64,
            simple->baseline - std::round(pos[i].y_offset * to64) / 64);
        const hb_position_t own = hb_font_get_glyph_h_advance(simple->font, info[i].codepoint);
        pen += qint64(std::floor(own * to64)) + qint64(std::round((pos[i].x_advance - own) * to64));
    }
    const double natural = double(pen) / 64;
    // A line that does not fit is broken by Qt; close calls go to Qt too.
    if (natural > width - 1.0)
        return Shaping::NotSimple;
    if (simple->height > limit + 1e-6)
        return Shaping::NothingFits;
    double dx = 0;
    if (align == 2)
        dx = width - natural;
    else if (align == 1)
        dx = (width - natural) / 2;
    if (dx != 0)
        for (QPointF& p : line.positions)
            p.rx() += dx;
    return Shaping::Shaped;
}

bool shapeSimple(FontCache& fonts, const QFont& big, int align, const QString& text, double width, double limit,
    QList<LaidOutLine>& out)
{
    SimpleLine line;
    const Shaping shaped = shapeSimpleLine(fonts, big, align, text, width, limit, line);
    if (shaped == Shaping::NotSimple)
        return false;
    out.clear();
    if (shaped == Shaping::NothingFits)
        return true;
    QGlyphRun run;
    run.setRawFont(line.font->raw);
    run.setGlyphIndexes(QList<quint32>(line.glyphs.begin(), line.glyphs.end()));
    run.setPositions(QList<QPointF>(line.positions.begin(), line.positions.end()));
    // Left to right: a glyph's characters run up to the next glyph's first.
    const qsizetype count = line.glyphs.size();
    QList<CharRange> chars(count);
    for (qsizetype i = 0; i < count; ++i) {
        int to = int(text.size());
        for (qsizetype k = i + 1; k < count; ++k)
            if (line.clusters[k] > line.clusters[i]) {
                to = line.clusters[k];
                break;
            }
        chars[i] = {line.clusters[i], to};
    }
    out.append({QList<QGlyphRun>{run}, text, QList<QList<CharRange>>{chars}});
    return true;
}

} // namespace

QList<LaidOutLine> LayoutText(FontCache& fonts, const QFont& big, int align, const QString& text, double width,
    double height, double reference, bool allowShortcut)
{
    QList<LaidOutLine> lines;
    if (allowShortcut && shapeSimple(fonts, big, align, text, width * reference, height * reference, lines))
        return lines;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextLayout layout(t, big, &layoutDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Qt::Alignment a = Qt::AlignLeft;
    if (align == 1)
        a = Qt::AlignHCenter;
    else if (align == 2)
        a = Qt::AlignRight;
    else if (align == 3)
        a = Qt::AlignJustify;
    option.setAlignment(a);
    layout.setTextOption(option);
    // Lines follow one another at the line height of the text's own font,
    // each baseline at that font's ascent below the line's top, as the
    // preview and the measured heights of the items have them. A character
    // taken from a fallback font (CJK from a font with a taller line) makes
    // Qt's line taller, but must neither move the baseline nor push the text
    // out of a box that the font's own lines fit.
    const FontCache::LineMetrics& metrics = fonts.lineMetrics(big);
    layout.beginLayout();
    const double limit = height * reference;
    double y = 0;
    int fitting = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width * reference);
        line.setPosition(QPointF(0, y + metrics.ascent - line.ascent()));
        // A line that does not end inside the box is left out, and so is
        // everything after it.
        if (y + metrics.height > limit + 1e-6)
            break;
        y += metrics.height;
        ++fitting;
    }
    layout.endLayout();
    lines.reserve(fitting);
    for (int i = 0; i < fitting; ++i) {
        const QTextLine line = layout.lineAt(i);
        const QList<QGlyphRun> runs = line.glyphRuns();
        lines.append({runs, t.mid(line.textStart(), line.textLength()), glyphCharacters(line, runs, t)});
    }
    return lines;
}

QList<char32_t> MissingCharacters(const QList<QGlyphRun>& runs, const QString& text)
{
    QList<char32_t> missing;
    bool notdef = false;
    for (const QGlyphRun& run : runs)
        for (quint32 glyph : run.glyphIndexes())
            notdef = notdef || glyph == 0;
    if (!notdef)
        return missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // Spaces, controls and format characters have no glyph of their own,
        // nor do variation selectors.
        const QChar::Category category = QChar::category(c);
        if (QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
            || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || missing.contains(c))
            continue;
        bool found = false;
        for (const QGlyphRun& run : runs)
            found = found || run.rawFont().supportsCharacter(uint(c));
        if (!found)
            missing.append(c);
    }
    return missing;
}

QList<char32_t> ReportedCharacters::firstTime(const QList<char32_t>& characters)
{
    QList<char32_t> fresh;
    QMutexLocker lock(&m_lock);
    for (char32_t c : characters)
        if (!m_seen.contains(c)) {
            m_seen.insert(c);
            fresh.append(c);
        }
    return fresh;
}

bool PrepareSimpleText(FontCache& fonts, const QFont& big, int align, const QString& text, double width,
    double height, double reference, PreparedText& out)
{
    SimpleLine line;
    const Shaping shaped = shapeSimpleLine(fonts, big, align, text, width * reference, height * reference, line);
    if (shaped == Shaping::NotSimple)
        return false;
    if (shaped == Shaping::NothingFits)
        return true;
    // What PrepareGlyphRuns writes for such a line: each glyph its own
    // character's, that character the first the font gives it, and so no
    // text carried with the glyphs. Anything else takes the long way.
    if (!line.oneToOne)
        return false;
    const QRawFont& raw = line.font->raw;
    const FontCache::FirstChars* firstChars = fonts.firstChars(raw);
    if (!firstChars)
        return false;
    const int length = int(text.size());
    QVarLengthArray<quint32, 64> cmap(length);
    int mapped = length;
    if (!raw.glyphIndexesForChars(text.constData(), length, cmap.data(), &mapped) || mapped != length)
        return false;
    for (int i = 0; i < length; ++i) {
        if (cmap[i] != line.glyphs[i])
            return false;
        const auto f = firstChars->constFind(line.glyphs[i]);
        if (f == firstChars->constEnd() || *f != text.at(i).unicode())
            return false;
    }
    const double scale = 1 / reference;
    cairo_scaled_font_t* scaled = fonts.scaledFont(raw, raw.pixelSize() * scale);
    if (!scaled)
        return false;
    QVarLengthArray<cairo_glyph_t, 64> glyphs(length);
    for (int i = 0; i < length; ++i)
        glyphs[i] = {line.glyphs[i], line.positions[i].x() * scale, line.positions[i].y() * scale};
    out.scale = scale;
    out.addGlyphs(scaled, glyphs.data(), length, nullptr, 0, nullptr, 0);
    return true;
}

namespace {

FT_Library freeType()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    return library;
}

// The CID of each glyph of a bare CFF program, or nothing when FreeType
// cannot read it or it is not CID-keyed.
std::vector<FT_UInt> cidsOf(const QByteArray& program)
{
    std::vector<FT_UInt> cids;
    static QMutex lock;   // one FreeType library for every writer
    QMutexLocker locked(&lock);
    FT_Face face = nullptr;
    if (!freeType()
        || FT_New_Memory_Face(freeType(), reinterpret_cast<const FT_Byte*>(program.constData()), FT_Long(program.size()),
               0, &face)
            != 0)
        return cids;
    FT_Bool cid = 0;
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid) == 0 && cid) {
        cids.resize(size_t(face->num_glyphs));
        for (FT_Long g = 0; g < face->num_glyphs; ++g)
            if (FT_Get_CID_From_Glyph_Index(face, FT_UInt(g), &cids[size_t(g)]) != 0) {
                cids.clear();
                break;
            }
    }
    FT_Done_Face(face);
    return cids;
}

void putBig(QByteArray& out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray ShrinkCompactFont(const QByteArray& program)
{
    const std::vector<FT_UInt> cids = cidsOf(program);
    if (cids.empty() || cids.size() > 0xFFFF)
        return QByteArray();
    // HarfBuzz subsets fonts, not bare programs: the program goes in as the
    // CFF table of a font whose only other table gives the glyph count.
    QByteArray maxp;
    putBig(maxp, 0x00005000, 4);
    putBig(maxp, quint32(cids.size()), 2);
    QByteArray font;
    putBig(font, 0x4F54544F, 4);   // 'OTTO'
    putBig(font, 2, 2);            // tables
    putBig(font, 32, 2);           // search range, entry selector, range shift
    putBig(font, 1, 2);
    putBig(font, 0, 2);
    const quint32 cffAt = 12 + 2 * 16;
    const quint32 padded = (quint32(program.size()) + 3) & ~3u;
    putBig(font, HB_TAG('C', 'F', 'F', ' '), 4);
    putBig(font, 0, 4);
    putBig(font, cffAt, 4);
    putBig(font, quint32(program.size()), 4);
    putBig(font, HB_TAG('m', 'a', 'x', 'p'), 4);
    putBig(font, 0, 4);
    putBig(font, cffAt + padded, 4);
    putBig(font, quint32(maxp.size()), 4);
    font.append(program);
    font.append(QByteArray(int(padded - quint32(program.size())), '\0'));
    font.append(maxp);

    QByteArray out;
    hb_blob_t* blob = hb_blob_create(font.constData(), uint(font.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
        // Every glyph stays, under its own number, the box of .notdef too:
        // only what no glyph uses goes.
        hb_set_add_range(hb_subset_input_glyph_set(input), 0, hb_codepoint_t(cids.size() - 1));
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
        if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
            hb_blob_t* cff = hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' '));
            unsigned length = 0;
            const char* data = hb_blob_get_data(cff, &length);
            if (data && length > 0)
                out = QByteArray(data, int(length));
            hb_blob_destroy(cff);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    // Only a smaller program whose glyphs are the same CIDs is taken.
    if (out.isEmpty() || out.size() >= program.size() || cidsOf(out) != cids)
        return QByteArray();
    return out;
}

const FontCache::FirstChars* FontCache::firstChars(const QRawFont& font)
{
    auto it = m_firstChars.find(font);
    if (it == m_firstChars.end()) {
        // The lowest character of the range that gives each glyph, as a
        // reader of the font file's cmap that goes upwards (cairo's) finds
        // it; asked of the file itself, not of Qt, which gives a tab the
        // space's glyph.
        FirstChars table;
        const FaceEntry entry = findEntry(font);
        if (entry.shaping) {
            hb_font_t* hb = hb_font_create(entry.shaping);
            for (hb_codepoint_t c = 0; c < 0x180; ++c) {
                hb_codepoint_t glyph = 0;
                if (hb_font_get_nominal_glyph(hb, c, &glyph) && glyph != 0 && !table.contains(glyph))
                    table.insert(glyph, char16_t(c));
            }
            hb_font_destroy(hb);
        }
        it = m_firstChars.insert(font, table);
    }
    return it->isEmpty() ? nullptr : &*it;
}

const FontCache::LineMetrics& FontCache::lineMetrics(const QFont& layoutFont)
{
    auto it = m_lineMetrics.find(layoutFont);
    if (it == m_lineMetrics.end()) {
        // The line of an empty text is the font's own, whatever fallback
        // fonts other texts take characters from.
        QTextLayout probe(QString(), layoutFont, &layoutDevice());
        QTextOption option;
        option.setUseDesignMetrics(true);
        probe.setTextOption(option);
        probe.beginLayout();
        const QTextLine line = probe.createLine();
        probe.endLayout();
        LineMetrics metrics;
        if (line.isValid()) {
            metrics.ascent = line.ascent();
            metrics.height = line.height();
        }
        it = m_lineMetrics.insert(layoutFont, metrics);
    }
    return *it;
}

hb_buffer_t* FontCache::shapingBuffer()
{
    if (!m_buffer)
        m_buffer = hb_buffer_create();
    return m_buffer;
}

FontCache::~FontCache()
{
    for (const Simple& s : std::as_const(m_simple)) {
        if (s.plan)
            hb_shape_plan_destroy(s.plan);
        if (s.font)
            hb_font_destroy(s.font);
    }
    if (m_buffer)
        hb_buffer_destroy(m_buffer);
    for (cairo_scaled_font_t* f : std::as_const(m_fonts))
        if (f)
            cairo_scaled_font_destroy(f);
    if (m_options)
        cairo_font_options_destroy(m_options);
}

cairo_scaled_font_t* FontCache::scaledFont(const QRawFont& font, double size)
{
    const Key key{font, size};
    const auto it = m_fonts.constFind(key);
    if (it != m_fonts.constEnd())
        return *it;
    cairo_scaled_font_t* scaled = nullptr;
    if (cairo_font_face_t* face = findFace(font)) {
        if (!m_options) {
            m_options = cairo_font_options_create();
            cairo_font_options_set_hint_style(m_options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(m_options, CAIRO_HINT_METRICS_OFF);
        }
        cairo_matrix_t matrix, ctm;
        cairo_matrix_init_scale(&matrix, size, size);
        cairo_matrix_init_identity(&ctm);
        scaled = cairo_scaled_font_create(face, &matrix, &ctm, m_options);
        if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
            cairo_scaled_font_destroy(scaled);
            scaled = nullptr;
        }
    }
    m_fonts.insert(key, scaled);
    return scaled;
}

void GlyphBatch::add(cairo_t* cr, cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, const char* utf8,
    int bytes, const cairo_text_cluster_t* clusters, int clusterCount)
{
    const bool withText = utf8 != nullptr;
    if (!m_glyphs.empty() && (font != m_font || withText != m_withText))
        flush(cr);
    m_font = font;
    m_withText = withText;
    m_glyphs.insert(m_glyphs.end(), glyphs, glyphs + count);
    if (withText) {
        m_utf8.append(utf8, bytes);
        m_clusters.insert(m_clusters.end(), clusters, clusters + clusterCount);
    }
}

void GlyphBatch::flush(cairo_t* cr)
{
    if (m_glyphs.empty())
        return;
    cairo_set_scaled_font(cr, m_font);
    if (m_withText)
        cairo_show_text_glyphs(cr, m_utf8.constData(), int(m_utf8.size()), m_glyphs.data(), int(m_glyphs.size()),
            m_clusters.data(), int(m_clusters.size()), cairo_text_cluster_flags_t(0));
    else
        cairo_show_glyphs(cr, m_glyphs.data(), int(m_glyphs.size()));
    m_glyphs.clear();
    m_clusters.clear();
    m_utf8.clear();
}

void PrepareGlyphRuns(FontCache& fonts, const LaidOutLine& line, double scale, PreparedText& out)
{
    out.scale = scale;
    if (line.runs.isEmpty())
        return;
    const QString& text = line.text;
    const int length = int(text.size());
    // Byte offset of each UTF-16 unit in the UTF-8 text, plus the end: a
    // pair of surrogates is one character of four bytes.
    const QByteArray utf8 = text.toUtf8();
    QVarLengthArray<int, 128> byteAt(length + 1);
    int b = 0;
    for (int i = 0; i < length; ++i) {
        byteAt[i] = b;
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
            byteAt[++i] = b + 4;
            b += 4;
        } else {
            b += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        }
    }
    byteAt[length] = b;
    const bool bytesOk = b == utf8.size();
    // A character is given to the first glyph drawn for it, once.
    QVarLengthArray<bool, 128> given(length);
    std::fill(given.begin(), given.end(), false);

    QVarLengthArray<cairo_glyph_t, 128> written;
    QVarLengthArray<cairo_text_cluster_t, 128> clusters;
    QByteArray runText;
    QVarLengthArray<quint32, 128> cmap;
    for (qsizetype r = 0; r < line.runs.size(); ++r) {
        const QGlyphRun& run = line.runs.at(r);
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const qsizetype n = std::min(indexes.size(), positions.size());
        if (n == 0)
            continue;
        const QRawFont raw = run.rawFont();
        cairo_scaled_font_t* scaled = fonts.scaledFont(raw, raw.pixelSize() * scale);
        if (!scaled) {
            out.addSpecial(run, PreparedText::Outline);
            out.addSpecial(run, PreparedText::Decorations);
            continue;
        }
        written.clear();
        clusters.clear();
        runText.clear();
        const bool known = bytesOk && r < line.chars.size() && line.chars.at(r).size() >= n;
        if (!known) {
            for (qsizetype i = 0; i < n; ++i)
                written.append({indexes.at(i), positions.at(i).x() * scale, positions.at(i).y() * scale});
            out.addGlyphs(scaled, written.data(), int(written.size()), nullptr, 0, nullptr, 0);
            if (run.underline() || run.strikeOut() || run.overline())
                out.addSpecial(run, PreparedText::Decorations);
            continue;
        }
        const QList<CharRange>& chars = line.chars.at(r);
        cmap.resize(length);
        int mapped = length;   // in: room for as many glyphs; out: glyphs given
        const bool cmapOk = raw.glyphIndexesForChars(text.constData(), length, cmap.data(), &mapped) && mapped == length;
        const FontCache::FirstChars* firstChars = fonts.firstChars(raw);
        // Whether every glyph is its own character's and that character the
        // first the font gives it: cairo's ToUnicode, read back from the font,
        // then says the same, and cairo has no text to carry for the glyphs.
        bool plain = cmapOk && firstChars != nullptr;
        const auto addCluster = [&](int glyphs, int from, int to) {
            int bytes = 0;
            for (int k = from; k < to; ++k) {
                if (given[k])
                    continue;
                given[k] = true;
                runText.append(utf8.constData() + byteAt[k], byteAt[k + 1] - byteAt[k]);
                bytes += byteAt[k + 1] - byteAt[k];
            }
            clusters.append({bytes, glyphs});
        };
        for (qsizetype g = 0; g < n;) {
            // The glyphs of one cluster: those that follow drawn for some of
            // the same characters (a character of several glyphs, a mark on
            // its letter).
            CharRange range = chars.at(g);
            qsizetype end = g + 1;
            while (range.from >= 0 && end < n && chars.at(end).from < range.to && chars.at(end).to > range.from) {
                range = {std::min(range.from, chars.at(end).from), std::max(range.to, chars.at(end).to)};
                ++end;
            }
            const double x = positions.at(g).x() * scale, y = positions.at(g).y() * scale;
            if (range.from < 0 || range.from >= range.to || range.to > length) {
                for (qsizetype k = g; k < end; ++k)
                    written.append({indexes.at(k), positions.at(k).x() * scale, positions.at(k).y() * scale});
                clusters.append({0, int(end - g)});
                plain = false;
                g = end;
                continue;
            }
            // A Latin ligature is written as the glyphs of its characters,
            // from where it starts: copying then gives the letters, as the
            // font's own ligature character (U+FB03 for "ffi") would not.
            bool parts = end == g + 1 && range.to - range.from > 1 && cmapOk;
            for (int k = range.from; parts && k < range.to; ++k)
                parts = cmap[k] != 0 && !given[k] && !text.at(k).isSurrogate()
                    && (text.at(k).script() == QChar::Script_Latin || text.at(k).script() == QChar::Script_Common);
            if (parts) {
                const int count = range.to - range.from;
                QVarLengthArray<QPointF, 8> advances(count);
                raw.advancesForGlyphIndexes(cmap.data() + range.from, advances.data(), count, QRawFont::UseDesignMetrics);
                double at = x;
                for (int k = range.from; k < range.to; ++k) {
                    written.append({cmap[k], at, y});
                    at += advances[k - range.from].x() * scale;
                    plain = plain && firstChars->value(cmap[k]) == text.at(k).unicode();
                    addCluster(1, k, k + 1);
                }
                g = end;
                continue;
            }
            for (qsizetype k = g; k < end; ++k)
                written.append({indexes.at(k), positions.at(k).x() * scale, positions.at(k).y() * scale});
            if (plain) {
                const auto f = firstChars->constFind(indexes.at(g));
                plain = end == g + 1 && range.to == range.from + 1 && !given[range.from] && cmap[range.from] == indexes.at(g)
                    && f != firstChars->constEnd() && *f == text.at(range.from).unicode();
            }
            addCluster(int(end - g), range.from, range.to);
            g = end;
        }
        if (plain)
            out.addGlyphs(scaled, written.data(), int(written.size()), nullptr, 0, nullptr, 0);
        else
            out.addGlyphs(scaled, written.data(), int(written.size()), runText.constData(), int(runText.size()),
                clusters.data(), int(clusters.size()));
        if (run.underline() || run.strikeOut() || run.overline())
            out.addSpecial(run, PreparedText::Decorations);
    }
}

void PreparedText::addGlyphs(cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, const char* utf8,
    int bytes, const cairo_text_cluster_t* clusters, int clusterCount)
{
    Segment s;
    s.kind = Glyphs;
    s.font = font;
    s.glyphs.assign(glyphs, glyphs + count);
    s.withText = utf8 != nullptr;
    if (s.withText) {
        s.utf8 = QByteArray(utf8, bytes);
        s.clusters.assign(clusters, clusters + clusterCount);
    }
    segments.push_back(std::move(s));
}

void PreparedText::addSpecial(const QGlyphRun& run, Kind kind)
{
    Segment s;
    s.kind = kind;
    s.run = run;
    segments.push_back(std::move(s));
}

void ShowPrepared(cairo_t* cr, const PreparedText& text, QPointF origin, GlyphBatch* batch)
{
    QVarLengthArray<cairo_glyph_t, 128> moved;
    for (const PreparedText::Segment& s : text.segments) {
        switch (s.kind) {
        case PreparedText::Glyphs: {
            moved.resize(qsizetype(s.glyphs.size()));
            for (size_t i = 0; i < s.glyphs.size(); ++i)
                moved[qsizetype(i)] = {s.glyphs[i].index, s.glyphs[i].x + origin.x(), s.glyphs[i].y + origin.y()};
            const int count = int(moved.size());
            if (batch) {
                batch->add(cr, s.font, moved.data(), count, s.withText ? s.utf8.constData() : nullptr,
                    int(s.utf8.size()), s.clusters.data(), int(s.clusters.size()));
            } else {
                cairo_set_scaled_font(cr, s.font);
                if (s.withText)
                    cairo_show_text_glyphs(cr, s.utf8.constData(), int(s.utf8.size()), moved.data(), count,
                        s.clusters.data(), int(s.clusters.size()), cairo_text_cluster_flags_t(0));
                else
                    cairo_show_glyphs(cr, moved.data(), count);
            }
            break;
        }
        case PreparedText::Outline:
            if (batch)
                batch->flush(cr);
            outlineGlyphs(cr, s.run, text.scale, origin);
            break;
        case PreparedText::Decorations:
            decorations(cr, s.run, text.scale, origin);
            break;
        }
    }
}

void ShowGlyphRuns(cairo_t* cr, FontCache& fonts, const LaidOutLine& line, double scale, QPointF origin,
    GlyphBatch* batch)
{
    PreparedText prepared;
    PrepareGlyphRuns(fonts, line, scale, prepared);
    ShowPrepared(cr, prepared, origin, batch);
}

void AppendPath(cairo_t* cr, const QPainterPath& path, PathClose close)
{
    const int count = path.elementCount();
    QPointF start;
    auto backAtStart = [&](int i, QPointF at) {
        const bool last = i + 1 == count || path.elementAt(i + 1).type == QPainterPath::MoveToElement;
        return close == PathClose::WhereBackAtStart && last && at == start;
    };
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (close == PathClose::EverySubpath && i > 0)
                cairo_close_path(cr);
            cairo_move_to(cr, e.x, e.y);
            start = e;
            break;
        case QPainterPath::LineToElement:
            if (i > 0 && path.elementAt(i - 1).type != QPainterPath::MoveToElement && backAtStart(i, e))
                cairo_close_path(cr);
            else
                cairo_line_to(cr, e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element to = path.elementAt(i + 2);
                cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, to.x, to.y);
                i += 2;
                if (backAtStart(i, to))
                    cairo_close_path(cr);
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (close == PathClose::EverySubpath && count > 0)
        cairo_close_path(cr);
}

namespace {

void outlineGlyphs(cairo_t* cr, const QGlyphRun& run, double scale, QPointF origin)
{
    const QRawFont raw = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath all;
    for (qsizetype i = 0; i < std::min(indexes.size(), positions.size()); ++i)
        all.addPath(raw.pathForGlyph(indexes.at(i)).translated(positions.at(i)));
    if (all.isEmpty())
        return;
    cairo_save(cr);
    cairo_translate(cr, origin.x(), origin.y());
    cairo_scale(cr, scale, scale);
    cairo_new_path(cr);
    AppendPath(cr, all, PathClose::WhereBackAtStart);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_restore(cr);
}

void decorations(cairo_t* cr, const QGlyphRun& run, double scale, QPointF origin)
{
    if (!run.underline() && !run.strikeOut() && !run.overline())
        return;
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (indexes.isEmpty() || positions.isEmpty())
        return;
    const QRawFont raw = run.rawFont();
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{indexes.last()});
    const double x1 = positions.first().x();
    const double x2 = positions.last().x() + (advances.isEmpty() ? 0 : advances.first().x());
    const double base = positions.first().y();
    const double thickness = std::max(raw.lineThickness(), 1.0 / scale * 0.05);
    auto bar = [&](double y) {
        cairo_rectangle(cr, origin.x() + x1 * scale, origin.y() + (base + y) * scale, (x2 - x1) * scale,
            thickness * scale);
        cairo_fill(cr);
    };
    if (run.underline())
        bar(raw.underlinePosition() - thickness / 2);
    if (run.strikeOut())
        bar(-raw.xHeight() / 2 - thickness / 2);
    if (run.overline())
        bar(-raw.ascent() - thickness / 2);
}

// The painter's calls on the cairo context: paths, pictures and text, under
// the painter's transform and clip.
class CairoPaintEngine : public QPaintEngine {
public:
    CairoPaintEngine(cairo_t* cr, FontCache* fonts)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_cr(cr)
        , m_fonts(fonts)
    {
    }

    bool begin(QPaintDevice*) override
    {
        setActive(true);
        return true;
    }
    bool end() override
    {
        setActive(false);
        return true;
    }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
        if (flags & DirtyClipEnabled)
            m_clipOn = state.isClipEnabled();
        if (flags & DirtyClipPath)
            setClip(state.clipPath(), state.clipOperation());
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            setClip(path, state.clipOperation());
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        if (path.isEmpty())
            return;
        prepare();
        AppendPath(m_cr, path, PathClose::WhereBackAtStart);
        cairo_set_fill_rule(m_cr, path.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        paintCurrentPath(true);
        finish();
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        prepare();
        cairo_move_to(m_cr, points[0].x(), points[0].y());
        for (int i = 1; i < count; ++i)
            cairo_line_to(m_cr, points[i].x(), points[i].y());
        if (mode != PolylineMode)
            cairo_close_path(m_cr);
        cairo_set_fill_rule(m_cr, mode == WindingMode ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        paintCurrentPath(mode != PolylineMode);
        finish();
    }

    void drawRects(const QRectF* rects, int count) override
    {
        prepare();
        for (int i = 0; i < count; ++i)
            cairo_rectangle(m_cr, rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height());
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        paintCurrentPath(true);
        finish();
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull() || r.isEmpty() || sr.isEmpty())
            return;
        QImage part = sr == QRectF(image.rect()) ? image : image.copy(sr.toAlignedRect());
        part = part.convertToFormat(part.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<uchar*>(part.constBits()),
            part.hasAlphaChannel() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, part.width(), part.height(),
            int(part.bytesPerLine()));
        prepare();
        cairo_translate(m_cr, r.x(), r.y());
        cairo_scale(m_cr, r.width() / part.width(), r.height() / part.height());
        cairo_set_source_surface(m_cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(m_cr, 0, 0, part.width(), part.height());
        if (m_opacity < 1) {
            cairo_clip(m_cr);
            cairo_paint_with_alpha(m_cr, m_opacity);
        } else {
            cairo_fill(m_cr);
        }
        finish();
        // The PDF surface keeps its own copy of what it was given once the
        // surface is gone from here.
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        QTextLayout layout(text, item.font(), &layoutDevice());
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        prepare();
        setColor(m_pen.color());
        const QList<QGlyphRun> runs = line.glyphRuns();
        const LaidOutLine laidOut{runs, text.mid(line.textStart(), line.textLength()), glyphCharacters(line, runs, text)};
        ShowGlyphRuns(m_cr, *m_fonts, laidOut, 1.0, QPointF(p.x(), p.y() - line.ascent()));
        finish();
    }

private:
    void setClip(const QPainterPath& path, Qt::ClipOperation op)
    {
        if (op == Qt::NoClip) {
            m_clipOn = false;
            m_clip = QPainterPath();
            return;
        }
        const QPainterPath mapped = m_transform.map(path);
        m_clip = (op == Qt::IntersectClip && m_clipOn) ? m_clip.intersected(mapped) : mapped;
        m_clipOn = true;
    }

    void prepare()
    {
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        if (m_clipOn) {
            cairo_identity_matrix(m_cr);
            AppendPath(m_cr, m_clip, PathClose::WhereBackAtStart);
            cairo_set_fill_rule(m_cr, m_clip.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(m_cr);
        }
        const cairo_matrix_t m{m_transform.m11(), m_transform.m12(), m_transform.m21(), m_transform.m22(),
            m_transform.dx(), m_transform.dy()};
        cairo_set_matrix(m_cr, &m);
    }

    void finish()
    {
        cairo_new_path(m_cr);
        cairo_restore(m_cr);
    }

    void setColor(const QColor& c)
    {
        cairo_set_source_rgba(m_cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * m_opacity);
    }

    QColor brushColor() const
    {
        if (const QGradient* g = m_brush.gradient(); g && !g->stops().isEmpty())
            return g->stops().first().second;
        return m_brush.color();
    }

    void paintCurrentPath(bool fill)
    {
        const bool stroke = m_pen.style() != Qt::NoPen && m_pen.brush().style() != Qt::NoBrush;
        if (fill && m_brush.style() != Qt::NoBrush) {
            setColor(brushColor());
            if (stroke)
                cairo_fill_preserve(m_cr);
            else
                cairo_fill(m_cr);
        }
        if (!stroke)
            return;
        setColor(m_pen.color());
        const double width = m_pen.widthF() > 0 ? m_pen.widthF() : 0.01;
        cairo_set_line_width(m_cr, width);
        switch (m_pen.capStyle()) {
        case Qt::FlatCap: cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT); break;
        case Qt::RoundCap: cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND); break;
        default: cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE); break;
        }
        switch (m_pen.joinStyle()) {
        case Qt::RoundJoin: cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND); break;
        case Qt::BevelJoin: cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_BEVEL); break;
        default:
            cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(m_cr, std::max(1.0, m_pen.miterLimit()));
            break;
        }
        if (m_pen.style() != Qt::SolidLine) {
            const QList<qreal> pattern = m_pen.dashPattern();
            std::vector<double> dashes;
            for (qreal v : pattern)
                dashes.push_back(v * width);
            if (!dashes.empty())
                cairo_set_dash(m_cr, dashes.data(), int(dashes.size()), m_pen.dashOffset() * width);
        }
        if (m_pen.isCosmetic() && m_pen.widthF() > 0) {
            // A cosmetic pen keeps its width whatever the transform.
            cairo_identity_matrix(m_cr);
        }
        cairo_stroke(m_cr);
    }

    cairo_t* m_cr;
    FontCache* m_fonts;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    double m_opacity = 1;
    bool m_clipOn = false;
    QPainterPath m_clip;
};

} // namespace

CairoPaintDevice::CairoPaintDevice(cairo_t* cr, FontCache* fonts, double width, double height)
    : m_engine(std::make_unique<CairoPaintEngine>(cr, fonts))
    , m_width(width)
    , m_height(height)
{
}

CairoPaintDevice::~CairoPaintDevice() = default;

QPaintEngine* CairoPaintDevice::paintEngine() const
{
    return m_engine.get();
}

int CairoPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return qRound(m_width);
    case PdmHeight: return qRound(m_height);
    case PdmWidthMM: return qRound(m_width * 25.4 / 72.0);
    case PdmHeightMM: return qRound(m_height * 25.4 / 72.0);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 72;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

} // namespace platform::pdfcairo
