#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

// The text form of an entry duration, shared by every field that shows or
// takes one. A duration is a number of hours kept as a fixed-point count of
// ten-thousandths of an hour (the "duration" column holds hours to four
// decimal places).
namespace entries {

constexpr qint64 kDurationScale = 10000; // ten-thousandths per hour

// Reads a duration typed by the user, in ten-thousandths of an hour:
// - "h:mm" (hours, a colon, one or two digits of minutes below 60): "1:30"
//   is 1.5 hours, "0:20" a third of an hour (3333);
// - otherwise the decimal number at the start of the text, with a point as
//   the decimal separator: "1.5", "1.5h" and " 2" read as 1.5, 1.5 and 2.
// Leading blanks are skipped and a leading sign is taken. A text that does
// not begin with a number (the empty text included) reads as 0. Values are
// rounded to the closest ten-thousandth.
qint64 ParseDurationText(const QString& text);

// The longest duration a field takes: a day.
constexpr qint64 kMaxDurationTenThousandths = 24 * kDurationScale;

// Reads what the user typed into a duration field, for saving. The empty
// field (blanks only) is no duration: 0. Otherwise the whole text must be a
// number, with nothing after it but an hours sign, read as ParseDurationText
// reads it (so "1:30", "1.5" and "1.5h" read as 1.5 hours; "1.5x" does not
// read); a text with a colon must read as "h:mm" ("1:75" does not). A single
// comma is a decimal point, in every locale ("0,5" is half an hour); a text
// with more than one separator ("1,2,5", "1,5.5", "1,5:30") does not read.
// Every window that takes a typed duration reads it here. nullopt
// for a text that does not read (letters, "1:75", an exponent as in "1e1"),
// for a negative duration ("-1") and for one of more than 24 hours: the
// caller keeps the stored duration and tells the user, with
// DurationRefusedMessage.
std::optional<qint64> ReadDurationText(const QString& text);

// What the user is told when ReadDurationText refused the text.
QString DurationRefusedMessage(const QString& text);

// The duration in hours, as ParseDurationText gives it, in double precision.
double ParseDurationHours(const QString& text);

// The decimal text of a duration: a point as decimal separator, no digit
// grouping, no trailing zeros ("0.75", "1", "0.3333", "-0.5", "0").
// ParseDurationText reads it back to the same value.
QString FormatDurationText(qint64 tenThousandths);

// Hours in double precision to ten-thousandths, rounded to the closest one
// (values outside the range of the type, and NaN, give 0).
qint64 HoursToTenThousandths(double hours);

} // namespace entries
