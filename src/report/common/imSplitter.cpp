#include "report/common/imSplitter.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

imSplitter::imSplitter(QWidget* parent)
    : QWidget(parent)
{
}

void imSplitter::OpenSplitter()
{
    if (m_opened)
        return;
    m_opened = true;
    m_horizontal = height() < width();
    setCursor(m_horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
    m_isDockedPosition = NotDocked;
    Q_EMIT Open();
}

void imSplitter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OpenSplitter();
}

QPoint imSplitter::pointerScreenPosition() const
{
    return QCursor::pos();
}

qint64 imSplitter::position() const
{
    return m_horizontal ? y() : x();
}

qint64 imSplitter::extent() const
{
    const QWidget* p = parentWidget();
    if (!p)
        return 0;
    return m_horizontal ? p->height() : p->width();
}

void imSplitter::AddControl(QWidget* target, bool before)
{
    (before ? m_before : m_after).emplace_back(target);
}

void imSplitter::AddControlNoResize(QWidget* target, bool before)
{
    (before ? m_beforeNoResize : m_afterNoResize).emplace_back(target);
}

void imSplitter::adjust(const std::vector<QPointer<QWidget>>& list, bool horizontal, qint64 delta, bool moveEdge,
                        bool resize, int resizeSign)
{
    const int d = static_cast<int>(delta);
    for (const QPointer<QWidget>& c : list) {
        if (!c)
            continue;
        QRect r = c->geometry();
        if (horizontal) {
            if (moveEdge)
                r.moveTop(r.top() + d);
            if (resize)
                r.setHeight(r.height() + resizeSign * d);
        } else {
            if (moveEdge)
                r.moveLeft(r.left() + d);
            if (resize)
                r.setWidth(r.width() + resizeSign * d);
        }
        c->setGeometry(r);
    }
}

void imSplitter::MoveSplitter(qint64 dx, qint64 dy)
{
    const QPoint pointer = pointerScreenPosition();
    if (dx == 0)
        dx = pointer.x() - m_last.x();
    if (dy == 0)
        dy = pointer.y() - m_last.y();
    if (dx == 0 && dy == 0)
        return;
    const qint64 delta = m_horizontal ? dy : dx;
    const qint64 newPos = position() + delta;
    if (newPos < MinBeforeArea || newPos > extent() - MinAfterArea)
        return;
    if (m_horizontal)
        move(x(), static_cast<int>(newPos));
    else
        move(static_cast<int>(newPos), y());
    Q_EMIT SplitterMoved(x(), y());
    m_last = pointerScreenPosition();
    if (m_isDocked) {
        m_isDocked = false;
        if (m_isDockedPosition == DockedBefore)
            Q_EMIT Undocked(true);
        else if (m_isDockedPosition == DockedAfter)
            Q_EMIT Undocked(false);
        m_isDockedPosition = NotDocked;
    }
    adjust(m_before, m_horizontal, delta, false, true, +1);
    adjust(m_beforeNoResize, m_horizontal, delta, true, false, 0);
    adjust(m_after, m_horizontal, delta, true, true, -1);
    adjust(m_afterNoResize, m_horizontal, delta, true, false, 0);
}

void imSplitter::Dock(bool before)
{
    if (m_isDocked)
        return;
    const qint64 target = before ? MinBeforeArea : extent() - MinAfterArea;
    const qint64 delta = target - position();
    if (delta != 0) {
        if (m_horizontal)
            MoveSplitter(0, delta);
        else
            MoveSplitter(delta, 0);
    }
    m_isDocked = true;
    m_isDockedPosition = before ? DockedBefore : DockedAfter;
    Q_EMIT Docked(before);
}

void imSplitter::HandleMouseDown(int x, int y)
{
    m_last = pointerScreenPosition();
    Q_EMIT MouseDown(x, y);
}

void imSplitter::HandleMouseDrag(int x, int y)
{
    MoveSplitter(0, 0);
    Q_EMIT MouseDrag(x, y);
}

void imSplitter::HandleMouseUp(int x, int y)
{
    Q_EMIT MouseUp(x, y);
    if (m_isDocked)
        return;
    const qint64 pos = position();
    if (pos < DockBeforeSize)
        Dock(true);
    else if (extent() - DockAfterSize < pos)
        Dock(false);
}

void imSplitter::HandleDoubleClick(int x, int y)
{
    if (m_isDocked)
        return;
    if (DoubleClickAction == 1)
        Dock(true);
    else if (DoubleClickAction == 2)
        Dock(false);
    Q_EMIT DoubleClick(x, y);
}

void imSplitter::paintEvent(QPaintEvent* event)
{
    QPainter g(this);
    if (HasBackColor) {
        g.fillRect(QRect(0, 0, width(), height()), m_backColor);
        g.setPen(m_backColor);  // the drawing colour stays the fill colour for the user's Paint
        g.setBrush(m_backColor);
    }
    Q_EMIT Paint(&g, event->region());
}

void imSplitter::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    HandleMouseDown(p.x(), p.y());
    event->accept();  // the splitter takes the drag and the release in every case
}

void imSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint p = event->position().toPoint();
    HandleMouseDrag(p.x(), p.y());
}

void imSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    HandleMouseUp(p.x(), p.y());
}

void imSplitter::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    HandleDoubleClick(p.x(), p.y());
}
