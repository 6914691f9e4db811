#pragma once
// Keeping windows on the screen and closing them from the keyboard. Needs
// only Qt Widgets (library ks_ui_widgets), so that every window of the program,
// the report windows included, can use it.
#include <QMargins>
#include <QPoint>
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

// Where a window with the given client size and frame goes so that its frame
// is centred over the rectangle over. Returns the client rectangle.
QRect CenteredWindowRect(const QSize& client, const QMargins& frame, const QRect& over);

// Places a window that is not shown yet so that its frame's top left corner
// lies offset from that of other's frame (a new document window just below
// and to the right of the window that made it), its frame whole within the
// available screen area: where the frame runs past the area there, it is cut
// by at most the offset, and what still runs past is pushed inside. Done again
// with the real frame once the window manager has framed the window.
void PlaceBeside(QWidget* window, const QWidget* other, const QPoint& offset);

// The smallest size a window's content can take: its layout's minimum (a
// scrolling body has a small one), else nothing (0 x 0).
QSize ContentMinimumSize(const QWidget* window);

// Called by every window when it opens, after it has taken its designed size
// and place: moves and, where needed, shrinks the window so that its frame,
// title bar included, lies within the available screen area. A minimum or
// fixed size larger than the area is lowered to it, but never below the
// content's minimum: a window whose content needs more than the screen has
// keeps that size with its title bar on the screen (windows that must fit
// small screens put their controls on a ScrollingBody). A message box keeps
// its text whole, wrapped to the width it gets, and never scrolls. Where a
// body then scrolls up and down and the area has room, the window grows by
// the scroll bar's width, so that the body does not scroll sideways as well.
// Nothing happens to windows that already fit. Once the window system has framed the window, it
// is fitted again with the real frame.
void FitToScreen(QWidget* window);

// Centres a dialog over the window it belongs to (its parent's window), or
// over the available screen area when it has none or that one is hidden,
// then fits it into the area.
void CenterOverOwner(QWidget* dialog);

// Gives a window a body that scrolls when the window is smaller than
// minimum: a scroll area fills the window (below its menu bar) and the body
// returned lies in it, as large as the window but never below minimum. The
// window's controls go on the body. With a bottom row, a strip of that height
// along the window's bottom lies below the scroll area and never scrolls:
// the buttons along the window's bottom go on it (BottomRow), so that they
// stay in view; minimum is then the body's and the row's together. The
// window must have no layout yet; its own minimum size is left to the caller.
QWidget* ScrollingBody(QWidget* window, const QSize& minimum, int bottomRow = 0);

// The bottom row ScrollingBody gave the window, else nullptr. It is as wide
// as the window.
QWidget* BottomRow(const QWidget* window);

// From now on every top-level window and dialog of the program is fitted
// into the available screen area as it is shown (menus, pop-ups and tool
// tips are left alone), also those that do not call FitToScreen themselves.
// A dialog the program has not placed itself opens centred over its owner
// (CenterOverOwner).
// Called once by the program after its QApplication is made; false stops it.
void FitEveryWindowOnShow(bool on = true);

// Escape and Ctrl+W close the window (as its close box does).
void AddCloseKeys(QWidget* window);

} // namespace ui
