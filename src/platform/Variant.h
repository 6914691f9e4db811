#pragma once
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

} // namespace platform
