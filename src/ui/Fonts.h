#pragma once
#include <QFont>
#include <QString>

namespace ui {

// The family to draw with for a font name the program asks for: the name itself
// when a font of exactly that name is installed, otherwise (Windows fonts such
// as "MS Sans Serif" or "System", or an empty name) the desktop's default
// sans-serif family.
QString ResolveFontFamily(const QString& name);

// A plain font of the resolved family at the point size.
QFont MakeFont(const QString& name, double pointSize);

} // namespace ui
