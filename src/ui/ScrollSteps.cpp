#include "ui/ScrollSteps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ui {

int ScrollPage(int visible)
{
    return std::max(kScrollLine, visible - kScrollLine);
}

void SetScrollSteps(QScrollBar* bar, int visible)
{
    if (!bar)
        return;
    if (bar->singleStep() != kScrollLine)
        bar->setSingleStep(kScrollLine);
    const int page = ScrollPage(visible);
    if (bar->pageStep() != page)
        bar->setPageStep(page);
}

namespace {

// Adds pixels to the part kept from before and hands out the whole pixels.
int takeWhole(double pixels, double& rest)
{
    if (rest * pixels < 0)
        rest = 0; // a turn the other way starts afresh
    rest += pixels;
    const double whole = std::trunc(rest);
    rest -= whole;
    return int(std::clamp(whole, double(INT_MIN), double(INT_MAX)));
}

} // namespace

QPoint WheelSteps::Take(const QWheelEvent& event, bool sideways)
{
    // Qt's deltas are positive for a turn away from the user (or to the
    // left), which shows what lies above (or to the left): the view moves
    // toward the start.
    QPointF pixels;
    if (!event.pixelDelta().isNull()) {
        pixels = -QPointF(event.pixelDelta());
    } else {
        const int lines = std::max(1, QApplication::wheelScrollLines());
        pixels = -QPointF(event.angleDelta()) / 120.0 * lines * kScrollLine;
    }
    if (sideways && (event.modifiers() & Qt::ShiftModifier) && pixels.x() == 0)
        pixels = QPointF(pixels.y(), 0);
    if (!sideways)
        pixels.setX(0);
    QPoint out;
    double restX = m_rest.x(), restY = m_rest.y();
    if (pixels.x() != 0)
        out.setX(takeWhole(pixels.x(), restX));
    if (pixels.y() != 0)
        out.setY(takeWhole(pixels.y(), restY));
    m_rest = QPointF(restX, restY);
    return out;
}

std::optional<ScrollKey> ScrollKeyFor(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Up: return ScrollKey{Qt::Vertical, QAbstractSlider::SliderSingleStepSub};
    case Qt::Key_Down: return ScrollKey{Qt::Vertical, QAbstractSlider::SliderSingleStepAdd};
    case Qt::Key_PageUp: return ScrollKey{Qt::Vertical, QAbstractSlider::SliderPageStepSub};
    case Qt::Key_PageDown: return ScrollKey{Qt::Vertical, QAbstractSlider::SliderPageStepAdd};
    case Qt::Key_Home: return ScrollKey{Qt::Vertical, QAbstractSlider::SliderToMinimum};
    case Qt::Key_End: return ScrollKey{Qt::Vertical, QAbstractSlider::SliderToMaximum};
    case Qt::Key_Left: return ScrollKey{Qt::Horizontal, QAbstractSlider::SliderSingleStepSub};
    case Qt::Key_Right: return ScrollKey{Qt::Horizontal, QAbstractSlider::SliderSingleStepAdd};
    default: return std::nullopt;
    }
}

namespace {

class WheelToView : public QObject {
public:
    WheelToView(QScrollBar* bar, QWidget* view) : QObject(bar), m_bar(bar), m_view(view) {}
    QWidget* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || watched != m_bar || !m_view)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QPoint pixels = wheel->pixelDelta();
        QPoint angle = wheel->angleDelta();
        if (m_bar->orientation() == Qt::Horizontal && angle.x() == 0 && pixels.x() == 0) {
            pixels = QPoint(pixels.y(), 0);
            angle = QPoint(angle.y(), 0);
        }
        const QPointF at = m_view->mapFromGlobal(wheel->globalPosition());
        QWheelEvent passed(at, wheel->globalPosition(), pixels, angle, wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source());
        passed.setAccepted(false);
        QCoreApplication::sendEvent(m_view, &passed);
        // A view that holds its bar has had the turn; passed up again it
        // would come back to the view.
        wheel->setAccepted(passed.isAccepted() || m_view->isAncestorOf(m_bar));
        return true;
    }

private:
    QScrollBar* m_bar;
    QPointer<QWidget> m_view;
};

} // namespace

void PassWheelToView(QScrollBar* bar, QWidget* view)
{
    if (!bar)
        return;
    const QObjectList children = bar->children();
    for (QObject* child : children) {
        auto* filter = dynamic_cast<WheelToView*>(child);
        if (!filter)
            continue;
        if (filter->view() == view)
            return;
        delete filter; // another view, or none any more
    }
    if (view)
        bar->installEventFilter(new WheelToView(bar, view));
}

} // namespace ui
