#include "ui/Anchors.h"
#include "ui/WheelGuard.h"

#include <QEvent>
#include <QWidget>

namespace ui {

Anchors::Anchors(QWidget* container) : QObject(container), m_container(container)
{
    container->installEventFilter(this);
    WheelGuard::Install();
}

void Anchors::record(Entry& e, const QRect& rect)
{
    const QSize c = m_container->size();
    e.left = rect.x();
    e.top = rect.y();
    e.width = rect.width();
    e.height = rect.height();
    e.right = c.width() - (rect.x() + rect.width());
    e.bottom = c.height() - (rect.y() + rect.height());
}

void Anchors::place(QWidget* control, const QRect& rect, int locks)
{
    Entry& e = m_entries[control];
    e.control = control;
    e.locks = locks;
    record(e, rect);
    control->setGeometry(rect);
}

void Anchors::setGeometry(QWidget* control, const QRect& rect)
{
    auto it = m_entries.find(control);
    if (it == m_entries.end()) {
        place(control, rect, LockLeft | LockTop);
        return;
    }
    record(*it, rect);
    control->setGeometry(rect);
}

void Anchors::setLeft(QWidget* control, int left)
{
    QRect r = control->geometry();
    r.moveLeft(left);
    setGeometry(control, r);
}

void Anchors::setWidth(QWidget* control, int width)
{
    QRect r = control->geometry();
    r.setWidth(width);
    setGeometry(control, r);
}

void Anchors::resizeContainer(const QSize& size)
{
    m_container->resize(size);
    apply();
}

void Anchors::apply()
{
    const int W = m_container->width();
    const int H = m_container->height();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = *it;
        if (!e.control) {
            it = m_entries.erase(it);
            continue;
        }
        int x = e.left, w = e.width, y = e.top, h = e.height;
        if ((e.locks & LockLeft) && (e.locks & LockRight))
            w = W - e.left - e.right;
        else if (e.locks & LockRight)
            x = W - e.right - e.width;
        if ((e.locks & LockTop) && (e.locks & LockBottom))
            h = H - e.top - e.bottom;
        else if (e.locks & LockBottom)
            y = H - e.bottom - e.height;
        e.control->setGeometry(x, y, qMax(0, w), qMax(0, h));
        ++it;
    }
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_container && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

int CenteredEdge(int outerExtent, int innerExtent)
{
    return static_cast<int>(outerExtent / 2.0 - innerExtent / 2.0);
}

} // namespace ui
