#include "browser/ksSliderPrimitives.h"

#include "browser/ksMaskedPicture.h"

#include <algorithm>

namespace ksSlider {

namespace {

int clampChannel(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, 255));
}

// One channel of a two-colour mix, computed as the ramps define it.
qint64 mix(int from, int to, qint64 step, qint64 extent)
{
    const double v = double(from) * double(extent - step) / double(extent)
                   + double(to) * double(step) / double(extent);
    return qint64(v);
}

QColor mixColor(const QColor& from, const QColor& to, qint64 step, qint64 extent)
{
    return RGB(mix(from.red(), to.red(), step, extent),
               mix(from.green(), to.green(), step, extent),
               mix(from.blue(), to.blue(), step, extent));
}

} // namespace

QColor RGB(qint64 red, qint64 green, qint64 blue)
{
    return QColor(clampChannel(red), clampChannel(green), clampChannel(blue));
}

QColor FromColorValue(quint32 value)
{
    return QColor(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255),
                  255 - int((value >> 24) & 255));
}

quint32 ToColorValue(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return (quint32(255 - c.alpha()) << 24) | (quint32(c.red()) << 16)
         | (quint32(c.green()) << 8) | quint32(c.blue());
}

QColor Darken(const QColor& c, qint64 amount)
{
    return RGB(qint64(c.red()) - amount, qint64(c.green()) - amount, qint64(c.blue()) - amount);
}

QColor Lighten(const QColor& c, qint64 amount)
{
    return RGB(qint64(c.red()) + amount, qint64(c.green()) + amount, qint64(c.blue()) + amount);
}

void DrawGradient(ksGraphics& g, const QColor& toColor, const QColor& fromColor, bool vertical)
{
    const qint64 w = g.Width();
    const qint64 h = g.Height();
    const qint64 extent = vertical ? h : w;
    if (extent <= 0)
        return;
    // The line at the full extent lies just outside the context; draw from
    // there down to 0 so that fromColor is the colour left current.
    for (qint64 i = extent; i >= 0; --i) {
        g.SetColor(mixColor(fromColor, toColor, i, extent));
        if (i == extent)
            continue;
        if (vertical)
            g.FillRect(0, qreal(i), qreal(w), 1);
        else
            g.FillRect(qreal(i), 0, 1, qreal(h));
    }
}

void DrawOvalGradient(ksGraphics& g, const QColor& innerColor, const QColor& outerColor,
                      qint64 x, qint64 y, bool fillFirst)
{
    const qint64 w = g.Width();
    const qint64 h = g.Height();
    if (fillFirst) {
        g.SetColor(outerColor);
        g.FillRect(0, 0, qreal(w), qreal(h));
    }
    if (h <= 0)
        return;
    const double half = double(h) / 2.0;
    for (qint64 i = 0; double(i) <= half; ++i) {
        const double t = double(i) / half;
        g.SetColor(RGB(qint64(outerColor.red() * (1 - t) + innerColor.red() * t),
                       qint64(outerColor.green() * (1 - t) + innerColor.green() * t),
                       qint64(outerColor.blue() * (1 - t) + innerColor.blue() * t)));
        g.FillOval(qreal(x + i), qreal(y + i), qreal(w - 2 * i), qreal(h - 2 * i));
    }
}

void FillDiamond(ksGraphics& g)
{
    const qint64 w = g.Width();
    const qint64 h = g.Height();
    const qint64 w2 = w / 2;
    const qint64 h2 = h / 2;
    QPolygonF poly;
    poly << QPointF(qreal(w2), 0) << QPointF(0, qreal(h2)) << QPointF(qreal(w2), qreal(h))
         << QPointF(qreal(w), qreal(h2));
    g.FillPolygon(poly);
}

void FillTrack(ksGraphics& g, const KnobLayout& k)
{
    const qreal w = g.Width();
    const qreal h = g.Height();
    const qreal halfW = qreal(k.sliderW) / 2;
    const qreal halfH = qreal(k.sliderH) / 2;
    if (h < w) {
        if (k.type == 0)
            g.FillRect(0, 0, qreal(k.sliderX) + halfW, h);
        else if (k.type == 1)
            g.FillRect(qreal(k.sliderX) + halfW, 0, qreal(k.sliderXHigh - k.sliderX) + halfW, h);
    } else {
        if (k.type == 0)
            g.FillRect(0, qreal(k.sliderY) + halfH, w, h);
        else if (k.type == 1)
            g.FillRect(0, qreal(k.sliderYHigh) + halfH, w, qreal(k.sliderY - k.sliderYHigh) + halfH);
    }
}

void FillTrackWithGradiant(ksGraphics& g, const KnobLayout& k, const QColor& toColor,
                           const QColor& fromColor, bool antialias)
{
    const qint64 w = g.Width();
    const qint64 h = g.Height();
    const bool horizontal = h < w;
    const double halfW = double(k.sliderW) / 2;
    const double halfH = double(k.sliderH) / 2;
    qint64 pw = 0;
    qint64 ph = 0;
    double px = 0;
    double py = 0;
    if (horizontal) {
        ph = h;
        if (k.type == 0) {
            pw = qint64(double(k.sliderX) + halfW);
        } else {
            pw = k.sliderXHigh - k.sliderX;
            px = double(k.sliderX) + halfW;
        }
    } else {
        pw = w;
        if (k.type == 0) {
            ph = qint64(double(h) - (double(k.sliderY) + halfH));
            py = double(h - ph);
        } else {
            ph = qint64(double(k.sliderY - k.sliderYHigh) + halfH);
            py = double(k.sliderYHigh) + halfH;
        }
    }
    if (pw < 1 || ph < 1)
        return;
    ksMaskedPicture part(pw, ph);
    {
        ksGraphics pg(part.Image(), antialias);
        DrawGradient(pg, toColor, fromColor, horizontal);
    }
    g.DrawPicture(part, px, py);
}

} // namespace ksSlider
