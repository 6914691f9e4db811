#include "ui/BusyWheel.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

BusyWheel::BusyWheel(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

bool BusyWheel::isTurning() const
{
    return m_timer->isActive();
}

void BusyWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void BusyWheel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void BusyWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0 - 1.0;
    const double inner = outer * 0.45;
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(std::max(1.5, side / 11.0));
    pen.setCapStyle(Qt::RoundCap);
    QColor colour = pen.color();
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is solid, the ones behind it fade.
        const int behind = (m_step - i + kSpokes) % kSpokes;
        colour.setAlphaF(std::max(0.15, 1.0 - behind / double(kSpokes)));
        pen.setColor(colour);
        p.setPen(pen);
        const double angle = 2.0 * M_PI * i / kSpokes - M_PI / 2.0;
        p.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                   QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
    }
}
