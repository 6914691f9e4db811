#include "entries/WheelGuard.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace entries {

WheelGuard::WheelGuard(QWidget* control, QWidget* list) : QObject(control), m_list(list) {}

void WheelGuard::Guard(QWidget* control, QWidget* list)
{
    if (!control)
        return;
    // Clicks and Tab still give it the focus; the wheel does not.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelGuard(control, list));
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* control = static_cast<QWidget*>(watched);
    if (control->hasFocus())
        return false; // the control takes the turn
    if (m_list)
        QApplication::sendEvent(m_list, event);
    return true;
}

int WheelPixels(const QWheelEvent& event, int rowPitch, double& remainder)
{
    double pixels = 0;
    if (!event.pixelDelta().isNull()) {
        pixels = event.pixelDelta().y();
    } else {
        const int lines = qMax(1, QApplication::wheelScrollLines());
        pixels = event.angleDelta().y() / 120.0 * lines * rowPitch;
    }
    if (remainder * pixels < 0)
        remainder = 0; // a turn the other way starts afresh
    remainder += pixels;
    const int whole = int(remainder); // toward zero: the rest stays for the next turn
    remainder -= whole;
    return whole;
}

} // namespace entries
