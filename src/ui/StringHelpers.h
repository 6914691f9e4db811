#pragma once
#include <QString>

// Line counting, line endings and the text form of a Boolean.
namespace StringHelpers {

// The number of lines: 0 for an empty text, otherwise one more than the number
// of line endings (CR LF, a lone CR or a lone LF each count once).
qint64 LineCount(const QString& text);

// Every line ending (CR LF, a lone CR, a lone LF) replaced by the platform's
// line end (LF), or by the given one.
QString ReplaceLineEndings(const QString& text);
QString ReplaceLineEndings(const QString& text, const QString& lineEnding);

// "true" or "false".
QString Str(bool value);
// The text unchanged, so that either kind of value turns into text with one call.
QString Str(const QString& value);

} // namespace StringHelpers

namespace MiscHelpers {
// The carriage-return character as a text.
QString CR();
} // namespace MiscHelpers

namespace DatesHelper {
// Days of the month (1 to 12) in the year (0: the current year); 0 for any
// other month number.
qint64 DaysInMonth(qint64 month, qint64 year);
// The Gregorian rule; 0 stands for the current year.
bool IsLeapYear(qint64 year);
} // namespace DatesHelper
