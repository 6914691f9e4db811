#pragma once
#include <QObject>
#include <QPointer>

class QWidget;
class QWheelEvent;

namespace entries {

// Keeps the mouse wheel from changing a control the user is not working in:
// a guarded control (a pop-up menu) takes the wheel only while it has the
// keyboard focus. Otherwise the wheel goes to the list the control sits in
// (its wheel scrolls the list) or, with no list, nowhere. The control also
// stops taking the focus from the wheel, so a turn over it never makes it the
// focused one.
class WheelGuard : public QObject {
public:
    // Guards the control for its lifetime; list may be null.
    static void Guard(QWidget* control, QWidget* list = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WheelGuard(QWidget* control, QWidget* list);
    QPointer<QWidget> m_list;
};

// Pixels a wheel event moves a list of rows of that pitch: a notch (120
// eighths of a degree) is the desktop's wheel lines in rows; a touchpad's
// pixel delta is taken as it is. The part of a pixel left over is kept in
// remainder for the next event. Positive: toward the top of the list.
int WheelPixels(const QWheelEvent& event, int rowPitch, double& remainder);

} // namespace entries
