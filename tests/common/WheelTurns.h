#pragma once
// Wheel turns as the desktop sends them: through the window system layer, so
// that Qt finds the widget under the pointer (masks included), hands the
// focus as the widget's policy says and passes the turn up to the parents
// while no widget takes it. A QWheelEvent sent to a widget does none of that.
#include <QCoreApplication>
#include <QPoint>
#include <QPointF>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// Qt installs no header for it; Debian's Qt 6.4 exports it.
class QWindowSystemInterface {
public:
    static bool handleWheelEvent(QWindow* window, const QPointF& local, const QPointF& global, QPoint pixelDelta,
                                 QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};

namespace testsupport {

// One turn of the wheel (a notch is 120; positive turns toward the top) with
// the pointer at that point of the shown window.
inline void turnWheel(QWidget* window, QPoint at, int angle)
{
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), QPointF(at), window->mapToGlobal(QPointF(at)), QPoint(),
                                             QPoint(0, angle), Qt::NoModifier, Qt::NoScrollPhase,
                                             Qt::MouseEventNotSynthesized);
    QCoreApplication::processEvents();
}

// The point of the window over that point of the widget, checking that the
// widget (or one of its children) is what is found there.
inline QPoint over(QWidget* widget, QPoint at)
{
    QWidget* top = widget->window();
    const QPoint p = widget->mapTo(top, at);
    QWidget* found = top->childAt(p);
    EXPECT_TRUE(found == widget || widget->isAncestorOf(found)) << "something else is under the pointer";
    return p;
}

} // namespace testsupport
