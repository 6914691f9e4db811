#pragma once
// The six pictures of the grid's button column, drawn as black shapes on a
// transparent ground (16 by 16 for standard screens, 32 by 32 for high
// resolution) and tinted in one colour. Tinted sets are cached by tint and
// resolution, so painting a cell never draws a picture anew.

#include <QColor>
#include <QImage>

#include <array>

namespace propgrid {

enum ButtonPicture { Browse = 0, Edit, Int, Popup, Checked, Unchecked, ButtonCount };

// The black source shape of one button at 16 or 32 pixels.
QImage ButtonShape(ButtonPicture which, bool highResolution);
// A picture of the source's size in the tint, with the source's coverage as
// its opacity.
QImage Icon_Draw(const QImage& source, const QColor& tint);
// All six buttons in one tint and resolution, from the cache.
const std::array<QImage, ButtonCount>& TintedButtons(const QColor& tint, bool highResolution);

}  // namespace propgrid
