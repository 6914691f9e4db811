#pragma once
#include <QString>

namespace platform {

// The framework's pattern number formatter, as scripts and report fields use it.
// Pattern characters: "#" a digit when needed, "0" a digit or a zero, "." the
// decimal point, "," thousands separators, "%" shows a percentage, "+" the sign
// always, "-" a minus for negative numbers, "e"/"E" scientific notation
// ("0.00e+00"), "\" takes the next character literally; any other character is
// copied. In scientific notation the mantissa has one integer digit (more
// only for more "0"s before the point), and an exponent sign with no digit
// placeholder after it writes the exponent with the digits it needs
// ("0.00e+" gives "3.56e+3"). Up to three sections separated by ";" are used for positive, negative
// and zero values; a negative value shown through the negative section is
// formatted without its sign.
QString Format(double value, const QString& pattern);

} // namespace platform
