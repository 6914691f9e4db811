#include "report/common/ScrollCanvas.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

SCScrollBar::SCScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
    connect(this, &QScrollBar::valueChanged, this, &SCScrollBar::ValueChanged);
}

void SCScrollBar::SetValues(qint64 value, qint64 maximum)
{
    noReportChange = true;
    setMaximum(static_cast<int>(std::clamp<qint64>(maximum, INT_MIN, INT_MAX)));
    setValue(static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX)));
    noReportChange = false;
}

void SCScrollBar::ValueChanged()
{
    if (!noReportChange && client)
        client->ScrollbarValueChanged();
}

ScrollCanvas::ScrollCanvas(QWidget* parent)
    : QWidget(parent)
{
}

QWidget* ScrollCanvas::FindControlByName(QWidget* window, const QString& name)
{
    if (!window)
        return nullptr;
    const QList<QWidget*> controls = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* c : controls)
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void ScrollCanvas::OpenCanvas()
{
    if (m_opened)
        return;
    m_opened = true;
    if (QWidget* holder = parentWidget()) {
        if (auto* bar = qobject_cast<SCScrollBar*>(FindControlByName(holder, HScrollBarName))) {
            hScrollBar = bar;
            bar->client = this;
            ui::PassWheelToView(bar, this);
        }
        if (auto* bar = qobject_cast<SCScrollBar*>(FindControlByName(holder, VScrollBarName))) {
            vScrollBar = bar;
            bar->client = this;
            ui::PassWheelToView(bar, this);
        }
    }
    UpdateScrollBars();
    Q_EMIT Open();
}

void ScrollCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OpenCanvas();
}

void ScrollCanvas::UpdateScrollBars()
{
    const qint64 hMax = std::max<qint64>(0, extentWidth - width());
    if (hScrollBar)
        hScrollBar->SetValues(-xOrigin, hMax);
    const qint64 vMax = std::max<qint64>(0, extentHeight - height());
    if (vScrollBar)
        vScrollBar->SetValues(-yOrigin, vMax);
    if (hScrollBar)
        ui::SetScrollSteps(hScrollBar, width());
    if (vScrollBar)
        ui::SetScrollSteps(vScrollBar, height());
    if (hScrollBar)
        hScrollBar->repaint();
    if (vScrollBar)
        vScrollBar->repaint();
}

void ScrollCanvas::ScrollTo(qint64 x, qint64 y)
{
    const qint64 oldX = -xOrigin;
    const qint64 oldY = -yOrigin;
    const qint64 newX = std::max<qint64>(0, std::min<qint64>(x, extentWidth - width()));
    const qint64 newY = std::max<qint64>(0, std::min<qint64>(y, extentHeight - height()));
    xOrigin = -newX;
    yOrigin = -newY;
    // Shifts the drawn pixels and the child controls with them. Qt's scroll does
    // nothing for a hidden widget, so there the children are moved here.
    const int dx = static_cast<int>(oldX - newX);
    const int dy = static_cast<int>(oldY - newY);
    if (isVisible()) {
        scroll(dx, dy);
    } else if (dx != 0 || dy != 0) {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                child->move(child->pos() + QPoint(dx, dy));
    }
    update();
    UpdateScrollBars();
}

void ScrollCanvas::ScrollBy(qint64 dx, qint64 dy)
{
    ScrollTo(-xOrigin + dx, -yOrigin + dy);
}

void ScrollCanvas::SetExtent(qint64 w, qint64 h)
{
    extentWidth = w;
    extentHeight = h;
    ScrollTo(-xOrigin, -yOrigin);
}

void ScrollCanvas::ScrollbarValueChanged()
{
    const qint64 x = hScrollBar ? hScrollBar->value() : 0;
    const qint64 y = vScrollBar ? vScrollBar->value() : 0;
    ScrollTo(x, y);
}

void ScrollCanvas::wheelEvent(QWheelEvent* event)
{
    // A notch moves by the desktop's wheel lines, a touchpad by its pixels;
    // Shift turns the wheel sideways. At the end of the range the turn is
    // passed on to the parent.
    const QPoint delta = m_wheelSteps.Take(*event);
    const qint64 oldX = xOrigin, oldY = yOrigin;
    if (!delta.isNull())
        ScrollBy(delta.x(), delta.y());
    event->setAccepted(delta.isNull() || xOrigin != oldX || yOrigin != oldY);
}

bool ScrollCanvas::ScrollByKey(const QKeyEvent& event)
{
    const std::optional<ui::ScrollKey> key = ui::ScrollKeyFor(event);
    if (!key)
        return false;
    const bool vertical = key->orientation == Qt::Vertical;
    const qint64 page = ui::ScrollPage(vertical ? height() : width());
    qint64 step = 0;
    switch (key->action) {
    case QAbstractSlider::SliderSingleStepSub: step = -ui::kScrollLine; break;
    case QAbstractSlider::SliderSingleStepAdd: step = ui::kScrollLine; break;
    case QAbstractSlider::SliderPageStepSub: step = -page; break;
    case QAbstractSlider::SliderPageStepAdd: step = page; break;
    case QAbstractSlider::SliderToMinimum: step = vertical ? yOrigin : xOrigin; break;
    case QAbstractSlider::SliderToMaximum: step = vertical ? extentHeight : extentWidth; break;
    default: break;
    }
    if (vertical)
        ScrollBy(0, step);
    else
        ScrollBy(step, 0);
    return true;
}

void ScrollCanvas::keyPressEvent(QKeyEvent* event)
{
    if (ScrollByKey(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
