#pragma once
// Keeping windows on the screen and closing them from the keyboard. Needs
// only Qt Widgets (library ks_ui_widgets), so that every window of the program,
// the report windows included, can use it.
#include <QMargins>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace ui {

// Where a window with the given client rectangle and frame goes so that the
// whole frame lies inside area: the size is cut down to what the area holds,
// then the window is pushed inside the area, keeping its place where it fits
// (the top left corner, with the title bar, wins when nothing fits). Returns
// the client rectangle.
QRect FitWindowRect(const QRect& client, const QMargins& frame, const QRect& area);

// The screen area a window may take: the available geometry of the screen
// under the window's centre (else its own screen, else the primary one).
// Tests replace the source with a fixed rectangle; an empty source restores
// the screens. Returns the previous source.
using AvailableAreaSource = std::function<QRect(const QWidget* window)>;
AvailableAreaSource setAvailableAreaSource(AvailableAreaSource source);
QRect AvailableArea(const QWidget* window);

// The frame the window system puts around a top-level window: the real one
// once the window has been shown, before that an estimate (a title bar).
QMargins WindowFrameMargins(const QWidget* window);

// Called by every window when it opens, after it has taken its designed size
// and place: moves and, where needed, shrinks the window so that it lies
// within the available screen area. A minimum or fixed size larger than the
// area is lowered to it. Nothing happens to windows that already fit.
void FitToScreen(QWidget* window);

// From now on every top-level window and dialog of the program is fitted
// into the available screen area as it is shown (menus, pop-ups and tool
// tips are left alone), also those that do not call FitToScreen themselves.
// Called once by the program after its QApplication is made; false stops it.
void FitEveryWindowOnShow(bool on = true);

// Escape and Ctrl+W close the window (as its close box does).
void AddCloseKeys(QWidget* window);

} // namespace ui
