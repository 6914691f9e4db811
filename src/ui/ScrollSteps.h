#pragma once
#include <QAbstractSlider>
#include <QPoint>
#include <QPointF>
#include <optional>

class QKeyEvent;
class QScrollBar;
class QWheelEvent;
class QWidget;

// The distances by which our scrolling views move, shared so that the page
// preview, the layout canvas and the parameter rows all scroll alike (and as
// Qt's own scroll areas do).
namespace ui {

// One line of scrolling: an arrow key, an arrow of a scroll bar, and one of
// the desktop's wheel lines.
inline constexpr int kScrollLine = 20;

// A page of scrolling for a view that shows visible pixels: all of it but
// one line, so that a line of what was shown stays in view.
int ScrollPage(int visible);

// Gives a bar the line and the page steps of a view that shows visible pixels
// along the bar.
void SetScrollSteps(QScrollBar* bar, int visible);

// Turns wheel events into pixels to scroll. A notch (120 eighths of a degree)
// is the desktop's wheel lines of kScrollLine pixels; a touchpad's pixel
// delta is taken as it is. Parts of a pixel are kept for the next event, per
// axis, and dropped when the wheel turns the other way. With Shift held, a
// turn that has only a vertical part scrolls sideways instead.
class WheelSteps {
public:
    // Pixels to move the view, positive toward the right and the bottom of
    // the content. A view that scrolls only up and down passes sideways
    // false: Shift then changes nothing and a sideways turn is left out.
    QPoint Take(const QWheelEvent& event, bool sideways = true);
    void Reset() { m_rest = QPointF(); }

private:
    QPointF m_rest;
};

// What a key does to a scrolling view: which bar, and the bar's own action.
// Up and Down, Page Up and Page Down, Home and End work the vertical bar; Left
// and Right the horizontal one. Keys with Ctrl or Alt held are not scroll keys.
struct ScrollKey {
    Qt::Orientation orientation;
    QAbstractSlider::SliderAction action;
};
std::optional<ScrollKey> ScrollKeyFor(const QKeyEvent& event);

// Passes the wheel turned over a view's own scroll bar to the view, with the
// pointer position in the view's terms, so that a turn there moves as far as
// over the view. Over a horizontal bar a plain turn scrolls sideways. A null
// view stops the passing.
void PassWheelToView(QScrollBar* bar, QWidget* view);

} // namespace ui
