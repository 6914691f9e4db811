#pragma once
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace platform {

// The framework's default number-to-text conversion: whole numbers without a
// decimal point, otherwise the shortest text that reads back to the same value;
// a point as decimal separator in every locale, no grouping.
QString numberToText(double value);
QString numberToText(qint64 value);

// The framework's locale-independent text-to-number conversion (Val): reads the
// longest number at the start of the text (leading blanks skipped; sign, digits,
// point, exponent; "&h", "&o" and "&b" prefixes) and gives 0 when there is none.
double textToNumber(QStringView text);

// A variant's text form under the framework's rules: numbers as numberToText,
// booleans as "True"/"False", null as the empty text.
QString variantToText(const QVariant& value);

bool isNumericVariant(const QVariant& value);

// A variant read as another type under the framework's rules. Null reads as
// False, 0, 0 and a null date.
// Boolean: numbers are True when not 0; text is True when it says "True"
// (ignoring case) or reads as a number other than 0.
bool variantToBoolean(const QVariant& value);
// Double: booleans are 1 and 0; text is read with textToNumber; a date is its
// seconds since 1970-01-01 UTC.
double variantToDouble(const QVariant& value);
// Int64: a Double is cut toward 0 (and kept within the range); text and the
// rest go through variantToDouble unless they hold a whole number.
qint64 variantToInt64(const QVariant& value);
// Currency as whole ten-thousandths (four fixed decimals), rounded half away
// from 0; text is read with textToNumber.
qint64 variantToCurrency(const QVariant& value);
// The variant holding a currency amount: a Double of the amount, which every
// other conversion reads as a number.
QVariant currencyToVariant(qint64 tenThousandths);
// Date: a QDateTime as it is, a QDate at the start of its day, and text in the
// SQL forms "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS[.fff]]" (also with "T") in
// local time. Anything else gives a null QDateTime.
QDateTime variantToDate(const QVariant& value);

} // namespace platform
