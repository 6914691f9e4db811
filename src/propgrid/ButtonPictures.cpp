#include "propgrid/ButtonPictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace propgrid {

namespace {

// Shapes are laid out on a 16-unit grid and scaled for 32 pixels.
QImage drawShape(ButtonPicture which, int px)
{
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = px / 16.0;
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The rounded squares cover the top-left 15 by 15 at 16 pixels and come
    // within a pixel of every edge at 32.
    const QRectF box = px <= 16 ? QRectF(0, 0, 15, 15) : QRectF(0.5, 0.5, 15, 15);
    auto cutOut = [&](const QPainterPath& hole) {
        QPainterPath outer;
        outer.addRoundedRect(box, 3, 3);
        p.drawPath(outer.subtracted(hole));
    };
    switch (which) {
    case Browse:
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(0.5 + i * 5.25, 6, 4, 4));
        break;
    case Edit: {
        QPainterPath pencil;
        QPolygonF body;
        body << QPointF(4, 12) << QPointF(4.5, 9.5) << QPointF(10, 4) << QPointF(12, 6) << QPointF(6.5, 11.5);
        pencil.addPolygon(body);
        pencil.closeSubpath();
        cutOut(pencil);
        break;
    }
    case Int: {
        QPainterPath sign;
        sign.addRect(QRectF(5, 3, 1.6, 9));
        sign.addRect(QRectF(8.6, 3, 1.6, 9));
        sign.addRect(QRectF(3, 5.2, 9, 1.6));
        sign.addRect(QRectF(3, 8.6, 9, 1.6));
        sign.setFillRule(Qt::WindingFill);
        cutOut(sign.simplified());
        break;
    }
    case Popup: {
        QPen pen(Qt::black, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPolygonF chevron;
        chevron << QPointF(3, 5.5) << QPointF(7.5, 10) << QPointF(12, 5.5);
        p.drawPolyline(chevron);
        break;
    }
    case Checked: {
        QPainterPathStroker stroker;
        stroker.setWidth(2.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        QPainterPath tick;
        tick.moveTo(3.5, 7.5);
        tick.lineTo(6.3, 10.5);
        tick.lineTo(11.5, 4.5);
        cutOut(stroker.createStroke(tick));
        break;
    }
    case Unchecked: {
        QPainterPath outer;
        outer.addRoundedRect(box, 3, 3);
        p.drawPath(outer);
        break;
    }
    case ButtonCount:
        break;
    }
    return img;
}

}  // namespace

QImage ButtonShape(ButtonPicture which, bool highResolution)
{
    static std::once_flag once;
    static std::array<QImage, ButtonCount> shapes16;
    static std::array<QImage, ButtonCount> shapes32;
    std::call_once(once, [] {
        for (int i = 0; i < ButtonCount; ++i) {
            shapes16[i] = drawShape(ButtonPicture(i), 16);
            shapes32[i] = drawShape(ButtonPicture(i), 32);
        }
    });
    return highResolution ? shapes32[which] : shapes16[which];
}

QImage Icon_Draw(const QImage& source, const QColor& tint)
{
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor opaque = tint;
    opaque.setAlpha(255);
    p.fillRect(out.rect(), opaque);
    return out;
}

const std::array<QImage, ButtonCount>& TintedButtons(const QColor& tint, bool highResolution)
{
    // Used from the painting thread only (the grid is a widget).
    static QHash<quint64, std::array<QImage, ButtonCount>> cache;
    const quint64 key = (quint64(tint.rgb() & 0xFFFFFF) << 1) | (highResolution ? 1u : 0u);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 64)
            cache.clear();
        std::array<QImage, ButtonCount> set;
        for (int i = 0; i < ButtonCount; ++i)
            set[i] = Icon_Draw(ButtonShape(ButtonPicture(i), highResolution), tint);
        it = cache.insert(key, set);
    }
    return it.value();
}

}  // namespace propgrid
