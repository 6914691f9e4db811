#pragma once
#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// Colours as the report engine stores them: a 32-bit value laid out as
// transparency, red, green and blue (one byte each, most significant first),
// where transparency 0 is opaque and 255 invisible. QColor's alpha runs the
// other way; these helpers are the one place that converts.
QColor colorFromValue(quint32 value);
quint32 colorToValue(const QColor& color);

// The text form used in report files, style sheets and settings:
// "&c" + RRGGBB + TT in upper-case hex, TT the transparency byte.
QString colorToText(const QColor& color);

// Reads "&cRRGGBB" with an optional TT, "&h" + hex digits and plain decimal
// integers (both read as the 32-bit value above). Surrounding blanks are
// ignored and hex digits may be of either case. Anything else gives nullopt.
std::optional<QColor> colorFromText(const QString& text);

// A colour held in a variant as a QColor, as text in one of the forms above,
// or as an integer colour value; nullopt for anything else.
std::optional<QColor> colorFromVariant(const QVariant& value);

} // namespace platform
