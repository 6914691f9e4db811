#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace platform {
class Graphics;
}

namespace OXB_PrintKit {

// The lines in which a text item shows a text: paragraphs at every line end
// (CR LF, CR, LF), each paragraph narrower than width kept whole, wider ones
// wrapped at single blanks (a word is never cut; the first line of a wrapped
// paragraph starts with a blank). An empty first line (of several) and empty
// last lines (but one) are dropped. Widths are measured in g's current font.
// A height of -1 sets no limit; any other height limits the lines to
// height / line height (GetXWrapLines).
QStringList GetWrapLines(const platform::Graphics& g, const QString& text, qint64 width, qint64 height);

// The height-limited wrapping: every paragraph goes through the word loop
// (pending width + word width < width, the blank unmeasured); the text stops
// after a pushed-out line once maxLines lines are there (0 or less: no limit).
QStringList GetXWrapLines(const platform::Graphics& g, const QString& text, qint64 width, qint64 maxLines);

// (SetPMText, the pop-up row chooser of the kit, is in winStyleEditor.h.)

// Each value's text in the platform's conversion.
QStringList VariantArrayToStringArray(const QVariantList& values);

} // namespace OXB_PrintKit
