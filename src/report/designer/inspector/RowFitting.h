#pragma once
#include <QString>

namespace platform {
class Graphics;
}

namespace OXB_PropertyListKit {

// How a value is shown in a row's value cell of valueWidth pixels.
struct FittedValue {
    QString text;        // the text drawn without wrapping
    QString cutNumber;   // for a number too wide: its leading digits, drawn wrapped at valueWidth
    bool cut = false;    // the value did not fit (the row becomes a text-area row)
};

// The digit-placeholder form "#####": the number rounded to a whole number,
// no grouping, no decimal part.
QString FormatDigits(double value);
// Whether a value reads as a number: a number, or a text that is one.
bool ReadsAsNumber(const class QVariant& value);

// Fits a value into a row: a number shown through "#####" (when wider than
// the cell, its shortest leading part at least valueWidth - 14 wide); any
// other value as text, cut at its end to the longest leading part that stays
// one line when wrapped at valueWidth. Searching by halves over the prefixes
// gives the result of measuring them one by one; results are kept per text,
// width and font, so a repaint measures nothing again.
FittedValue FitValue(platform::Graphics& g, const class QVariant& value, int valueWidth);

// Drops the kept results (tests and benchmarks).
void ClearFitCache();

} // namespace OXB_PropertyListKit
