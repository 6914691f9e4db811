#include "ui/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace ui::WheelGuard {

namespace {

// A control that takes the focus from the wheel takes it from clicks and Tab
// alone from now on.
void noFocusFromWheel(QWidget* control)
{
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
            if (watched->isWidgetType() && IsValueControl(static_cast<QWidget*>(watched)))
                noFocusFromWheel(static_cast<QWidget*>(watched));
            return false;
        case QEvent::Wheel: {
            if (!watched->isWidgetType())
                return false;
            auto* control = static_cast<QWidget*>(watched);
            if (!IsValueControl(control) || control->hasFocus())
                return false;
            // Handled here but not taken: QApplication passes a turn that no
            // one takes on to the parent widget, and so on up to the window.
            event->ignore();
            return true;
        }
        default: return false;
        }
    }
};

} // namespace

bool IsValueControl(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    // Sliders and dials; a scroll bar scrolls its view.
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

void Install()
{
    static QPointer<Filter> filter;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (filter || !app)
        return;
    filter = new Filter(app);
    app->installEventFilter(filter);
    // Controls made before were polished without the guard.
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        if (IsValueControl(w))
            noFocusFromWheel(w);
}

} // namespace ui::WheelGuard
