#pragma once
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <Qt>

class QPainter;

namespace platform {

// The attributes that decide how a text is laid out. Sizes are in points at
// 72 layout units per inch: a size of 12 gives text 12 units high, whatever
// the resolution of the device it is drawn on.
struct TextStyle {
    QString family = QStringLiteral("Arial");
    double size = 12.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont font() const;
    bool operator==(const TextStyle&) const = default;
};

// The one text-layout helper of the report engine. Measuring and drawing go
// through the same cached QTextLayout (hinting off), so a measured height is
// exactly the height that drawing covers. Safe on any thread: the
// application's thread keeps a cache of layouts; other threads (a report run
// measuring its pages, a worker drawing into a QImage) lay out afresh each
// time and get the same figures. CR, LF and CR LF all break lines.
class TextLayout {
public:
    // Width of the widest line when the text is not wrapped.
    static double StringWidth(const QString& text, const TextStyle& style);
    // Height of one line (ascent + descent) and the ascent of the style's font.
    static double LineHeight(const TextStyle& style);
    static double Ascent(const TextStyle& style);
    // Height of the text broken into lines no wider than wrapWidth; a
    // wrapWidth of 0 or less breaks only at line ends. An empty text is one
    // line high.
    static double TextHeight(const QString& text, const TextStyle& style, double wrapWidth);
    // The text broken into lines no wider than wrapWidth, the report's way:
    // at line ends, and between words at single spaces. A word wider than
    // wrapWidth is cut into pieces that fit, each on a line of its own
    // (piece), so that nothing of it is lost; continues marks a piece that
    // the next line goes on with. Lines are trimmed; paragraphEnd marks the
    // last line before a line end and the last line of the text. A wrapWidth
    // of 0 or less breaks only at line ends; an empty text is one empty line.
    // Measuring a wrapped text and drawing it both go through these lines.
    struct Line {
        QString text;
        bool paragraphEnd = false;
        bool piece = false;
        bool continues = false;
        bool operator==(const Line&) const = default;
    };
    static QList<Line> Lines(const QString& text, const TextStyle& style, double wrapWidth);
    // The lines of a text that is not wrapped, each cut to the width: CR, LF
    // and CR LF end lines, and a line wider than the width keeps its longest
    // prefix that fits, whole when that prefix ends at a word's end (a space
    // or tab follows), otherwise up to its last space or tab (left out) or up
    // to and including its last "-", or up to its last fitting character
    // when it has none. Nothing marks the cut. The preview, the printer, the
    // PDF and the design canvas all show these lines.
    static QStringList CutLines(const QString& text, const TextStyle& style, double width);
    // Draws the text with its first baseline at (x, baselineY) in the
    // painter's current pen colour. With a wrapWidth above 0 lines are broken
    // at that width and aligned inside it (Qt::AlignLeft, AlignHCenter,
    // AlignRight or AlignJustify).
    static void Draw(QPainter& painter, const QString& text, const TextStyle& style, double x, double baselineY,
        double wrapWidth = 0, Qt::Alignment alignment = Qt::AlignLeft);

    // Drops every cached layout (tests and benchmarks).
    static void ClearCache();
};

} // namespace platform
