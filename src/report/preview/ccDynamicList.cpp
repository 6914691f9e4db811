#include "report/preview/ccDynamicList.h"

#include "platform/Exceptions.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kRowMargin = 20;
constexpr int kScrollBarWidth = 15;
constexpr int kStackGap = 16;  // the stack leaves the bar and one pixel free
} // namespace

ccScroller::ccScroller(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(100, 100);
}

void ccScroller::AppendRow(itrDynamicRows* row)
{
    auto* widget = dynamic_cast<QWidget*>(row);
    if (!widget)
        throw platform::TypeMismatchException(QStringLiteral("A parameter row must be a control."));
    widget->setParent(this);
    widget->setGeometry(kRowMargin, 0, width() - 2 * kRowMargin, widget->height());
    widget->show();
    m_rows.append(row);
    AdjustRows();
    emit ListResized();
}

void ccScroller::DeleteAllRows()
{
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        auto* widget = dynamic_cast<QWidget*>(m_rows[i]);
        m_rows.removeAt(i);
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    AdjustRows();
}

void ccScroller::Save()
{
    for (itrDynamicRows* row : m_rows)
        row->Save();
}

bool ccScroller::Validate()
{
    for (itrDynamicRows* row : m_rows)
        if (!row->Validate())
            return false;
    return true;
}

void ccScroller::AdjustRows()
{
    int top = 0;
    for (itrDynamicRows* row : m_rows) {
        auto* widget = dynamic_cast<QWidget*>(row);
        widget->move(widget->x(), top);
        top += widget->height();
    }
    resize(width(), top);
}

void ccScroller::setStackWidth(int w)
{
    resize(w, height());
    for (itrDynamicRows* row : m_rows) {
        auto* widget = dynamic_cast<QWidget*>(row);
        widget->setGeometry(kRowMargin, widget->y(), w - 2 * kRowMargin, widget->height());
    }
}

ccDynamicList::ccDynamicList(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(500, 100);

    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->setObjectName(QStringLiteral("vScroll"));
    m_vScroll->setRange(0, 100);
    m_vScroll->setValue(0);
    ui::SetScrollSteps(m_vScroll, height());
    m_vScroll->setTracking(true);
    m_vScroll->setFocusPolicy(Qt::StrongFocus);
    m_vScroll->hide();
    connect(m_vScroll, &QScrollBar::valueChanged, this, [this] { vScroll_ValueChanged(); });
    ui::PassWheelToView(m_vScroll, this);

    m_ccScroller1 = new ccScroller(this);
    m_ccScroller1->setObjectName(QStringLiteral("ccScroller1"));
    setTabOrder(m_vScroll, m_ccScroller1);
    connect(m_ccScroller1, &ccScroller::ListResized, this, [this] { Handle_ListResize(); });
    layoutChildren();
}

void ccDynamicList::layoutChildren()
{
    m_vScroll->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    m_ccScroller1->setStackWidth(width() - kStackGap);
}

void ccDynamicList::AppendRow(itrDynamicRows* row)
{
    layoutChildren();
    m_ccScroller1->AppendRow(row);
}

void ccDynamicList::Save()
{
    m_ccScroller1->Save();
}

bool ccDynamicList::Validate()
{
    return m_ccScroller1->Validate();
}

void ccDynamicList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Event_Resized();
}

void ccDynamicList::Event_Resized()
{
    layoutChildren();
    Handle_ListResize();
}

void ccDynamicList::Handle_ListResize()
{
    const int stack = m_ccScroller1->height();
    ui::SetScrollSteps(m_vScroll, height());
    if (stack > height()) {
        m_vScroll->show();
        m_vScroll->setMaximum(stack - height());
    } else {
        m_vScroll->hide();
        m_ccScroller1->move(m_ccScroller1->x(), 0);
        m_vScroll->setValue(0);
    }
    emit ListResized();
}

void ccDynamicList::vScroll_ValueChanged()
{
    m_ccScroller1->move(m_ccScroller1->x(), -m_vScroll->value());
}

void ccDynamicList::wheelEvent(QWheelEvent* event)
{
    // A notch moves the rows by the desktop's wheel lines, a touchpad by its
    // pixels; the rows only move up and down. Passed on when the rows do not
    // move.
    const QPoint delta = m_wheelSteps.Take(*event, false);
    const int before = m_vScroll->value();
    if (!m_vScroll->isHidden() && delta.y() != 0)
        m_vScroll->setValue(before + delta.y());
    event->setAccepted(!m_vScroll->isHidden() && (delta.y() == 0 || m_vScroll->value() != before));
}
