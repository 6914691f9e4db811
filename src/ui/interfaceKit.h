#pragma once
#include <QtGlobal>

class QLabel;
class QWidget;
namespace ui { class SegmentedControl; }

// Interface features that differ between desktops. Here only listindex acts.
namespace interfaceKit {

// The image-frame styles of image wells; only 0 (no frame) is used.
enum class NSImageFrameStyle : int { None = 0 };

// Marks the segment at the index as selected; the other segments are left
// alone. A bad index throws platform::OutOfBoundsException.
void listindex(ui::SegmentedControl* control, int index);

// No effect on this desktop.
void setImageFrameStyle(QLabel* imageWell, NSImageFrameStyle style);

// The height of a toolbar above a window's contents: always 0 here.
int toolbarHeight(const QWidget* window);

} // namespace interfaceKit

namespace WindowHelper {
// No effect on this desktop.
void SetMovable(QWidget* window, bool movable);
} // namespace WindowHelper
