#pragma once
class QWidget;

namespace ui {

// Keeps the mouse wheel from changing a value the user is not working on. A
// value control (a pop-up menu, a spin box or date or time field, a slider)
// takes the wheel only while it has the keyboard focus, and the wheel never
// gives it the focus (clicks and Tab still do). A turn over one without the
// focus goes on to the control's parents as a turn over an empty spot would,
// so the list, pane or page that holds it scrolls. Scroll bars keep the wheel.
namespace WheelGuard {

// Guards every value control of the program from now on, those already made
// included. Calling it again does nothing. The program calls it at its start;
// the window helpers (Anchors, ScrollingBody, FitToScreen) call it too, so
// that a window made on its own is guarded as well.
void Install();

// Whether the guard holds the widget to the focus rule.
bool IsValueControl(const QWidget* widget);

} // namespace WheelGuard

} // namespace ui
