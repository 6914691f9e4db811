#include "report/design/StyleCanvases.h"

#include "platform/graphics/Graphics.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace OXB_PrintKit {

namespace {

ColorCanvas::ColorPicker& picker()
{
    static ColorCanvas::ColorPicker p;
    return p;
}

} // namespace

ColorCanvas::ColorCanvas(QWidget* parent) : QWidget(parent) {}

ColorCanvas::ColorPicker ColorCanvas::setColorPicker(ColorPicker p)
{
    ColorPicker old = std::move(picker());
    picker() = std::move(p);
    return old;
}

void ColorCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::Graphics g(&painter, width(), height());
    g.setForeColor(cColor);
    g.FillRect(0, 0, g.Width(), g.Height());
}

void ColorCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    std::optional<QColor> chosen;
    if (picker()) {
        chosen = picker()(cColor, this);
    } else {
        const QColor c = QColorDialog::getColor(cColor, this, QStringLiteral("Select a Color"));
        if (c.isValid())
            chosen = c;
    }
    if (chosen)
        cColor = *chosen;
    update();
    const QPoint p = event->position().toPoint();
    Q_EMIT MouseDown(p.x(), p.y());
}

ShapeCanvas::ShapeCanvas(QWidget* parent) : QWidget(parent) {}

void ShapeCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::Graphics g(&painter, width(), height());
    g.setForeColor(Qt::white);
    g.FillRect(0, 0, g.Width(), g.Height());
    if (!oSample)
        return;
    const RoundRect& s = *oSample;
    const double x = width() / 2.0 - s.width / 2.0;
    const double y = height() / 2.0 - s.height / 2.0;
    g.setForeColor(s.fillColor);
    g.FillRoundRect(x, y, s.width, s.height, s.cornerWidth, s.cornerHeight);
    if (s.borderWidth > 0) {
        g.setForeColor(s.borderColor);
        g.setPenWidth(s.borderWidth);
        g.setPenHeight(s.borderWidth);
        g.DrawRoundRect(x, y, s.width, s.height, s.cornerWidth, s.cornerHeight);
    }
}

} // namespace OXB_PrintKit
