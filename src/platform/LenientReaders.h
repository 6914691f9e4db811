#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

// Readers for values that users and report files write as text: numbers typed
// into fields, limits stored with a report, SQL dates and date-times. The
// framework's plain text-to-number conversion (Val) is platform::textToNumber
// in Variant.h; these build on it.
namespace platform {

// The numeric test for a typed entry: the whole text, blanks and tabs around it
// allowed, is one decimal number: an optional sign, digits with an optional
// point and fraction (at least one digit), an optional exponent ("e" or "E",
// optional sign, digits). The empty text is not numeric.
bool isNumericText(QStringView text);

// The number that a text begins with, read as textToNumber reads it; nullopt
// when the text (after leading blanks) does not begin with a number at all.
std::optional<double> leadingNumber(QStringView text);

// A numeric text (isNumericText) as a 64-bit integer, any fraction cut toward
// zero. Whole numbers are read exactly. nullopt when the text is not numeric or
// its value lies outside the 64-bit range.
std::optional<qint64> numericTextToInt64(QStringView text);

// A numeric text as a real; nullopt when the text is not numeric or its value
// is too large for a real.
std::optional<double> numericTextToDouble(QStringView text);

// A decimal number typed by the user, with a decimal comma taken as the
// point, whatever the locale: the text with its one comma replaced by a point
// ("0,5" gives "0.5", "1,5h" gives "1.5h"); a text without a comma as it is.
// nullopt for a text with more than one separator: two commas, or a comma
// beside a point or a colon ("1,2,5", "1,5.5", "1,5:30"), which would read
// as some other number. The caller reads the result with its own rule.
std::optional<QString> decimalCommaAsPoint(QStringView text);

// A decimal number typed into a field as its whole text, blanks around it
// allowed: digits with an optional sign, point or decimal comma (read as by
// decimalCommaAsPoint) and exponent. A comma is never a thousands separator:
// "0,250" is 0.25, and "1,000,5" or "1.000,5" do not read. nullopt for an
// empty text, anything else that is not one number, and a number too large
// for a real.
std::optional<double> readTypedDecimal(QStringView text);

// A real cut toward zero to a 64-bit integer; values beyond the range give the
// nearest end of the range, NaN gives 0.
qint64 clampToInt64(double value);

// An SQL date, "YYYY-MM-DD" (month and day may have one digit). A time part
// after the date (a blank or "T" and a time) is allowed and ignored. nullopt
// for anything else and for a date that does not exist.
std::optional<QDate> readSqlDate(QStringView text);

// An SQL date-time in local time, "YYYY-MM-DD HH:MM:SS": a "T" may stand for
// the blank, the seconds may be missing (0), a fraction of a second is ignored,
// and a date alone reads as its first second. nullopt for anything else and for
// a date or time that does not exist.
std::optional<QDateTime> readSqlDateTime(QStringView text);

// A value as a date and time: a date-time as it is, a date at 00:00:00, a text
// read by readSqlDateTime. nullopt for every other value and for a text that
// is not a date.
std::optional<QDateTime> variantToDateTime(const QVariant& value);


} // namespace platform
