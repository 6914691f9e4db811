#pragma once
// Wheel turns, track clicks and keys as a user makes them on a scrolling
// view: through the window system layer, so that Qt finds the widget under
// the pointer and passes the turn on as it does for the desktop's.
#include "WheelTurns.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <vector>

namespace testsupport {

// A turn of the wheel with its angle (a notch is 120, positive toward the
// top or the left), a touchpad's pixels and the keys held.
struct Turn {
    QPoint angle;
    QPoint pixels;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// That turn with the pointer at that point of the shown window.
inline void turnWheelAt(QWidget* window, QPoint at, QPoint angle, QPoint pixels = QPoint(),
                        Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), QPointF(at), window->mapToGlobal(QPointF(at)), pixels,
                                             angle, mods, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized);
    QCoreApplication::processEvents();
}

// That turn with the pointer over that point of the widget.
inline void turnWheelOver(QWidget* widget, QPoint at, QPoint angle, QPoint pixels = QPoint(),
                          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    turnWheelAt(widget->window(), over(widget, at), angle, pixels, mods);
}

// A click in the bar's track past its thumb (toward the end).
inline void clickTrackAfterThumb(QScrollBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    const QRect track = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddPage, bar);
    EXPECT_FALSE(track.isEmpty()) << "no track after the thumb";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, track.center());
}

// Keys typed into whatever has the keyboard focus.
inline void typeKeys(const std::vector<Qt::Key>& keys)
{
    for (Qt::Key key : keys) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        QTest::keyClick(focus, key);
    }
}

} // namespace testsupport
