#pragma once
#include <QRect>

class QScreen;
class QWidget;

// Keeps a window within the available area of a screen (the screen less its
// panels and docks): its size is cut to the area, never below the window's
// minimum size, and its position moved so that the whole frame is inside.
// A small local helper of the Reports window; a shared one for every window
// is to take its place.
namespace reportsui {

// The available area of the screen that holds the point (the window's own
// screen, else the primary screen, when none does).
QRect AvailableArea(const QWidget* window, const QPoint& at);
// The bounds (client geometry) fitted into the area; frame is the room the
// window frame takes around the client area.
QRect FitInto(const QRect& bounds, const QRect& area, const QSize& minimum, const QMargins& frame = QMargins());
// Fits the window into the available area of its screen.
void FitToAvailableScreen(QWidget* window);

} // namespace reportsui
