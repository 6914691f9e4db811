#include "platform/graphics/Barcode.h"

#include "platform/graphics/Graphics.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <memory>
#include <zint.h>

namespace platform::barcode {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Encodes into a vector buffer; returns the symbol, or null with the reason.
Symbol encode(int symbology, const QString& text, QString* reason)
{
    if (!ZBarcode_ValidID(symbology)) {
        *reason = QStringLiteral("Unknown barcode symbology %1").arg(symbology);
        return nullptr;
    }
    Symbol symbol(ZBarcode_Create());
    if (!symbol) {
        *reason = QStringLiteral("Out of memory");
        return nullptr;
    }
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        *reason = QString::fromUtf8(symbol->errtxt);
        if (reason->isEmpty())
            *reason = QStringLiteral("The data cannot be encoded");
        return nullptr;
    }
    return symbol;
}

void drawFailure(Graphics& g, const QString& reason, double x, double y, double w, double h)
{
    const QColor fore = g.ForeColor();
    const TextStyle style = g.textStyle();
    g.setForeColor(QColor(0xC0, 0xC0, 0xC0));
    g.FillRect(x, y, w, h);
    g.setForeColor(QColor(0x40, 0x40, 0x40));
    TextStyle small;
    small.size = std::clamp(h / 5, 4.0, 10.0);
    g.setTextStyle(small);
    if (auto clip = g.Clip(x, y, w, h)) {
        clip->setForeColor(g.ForeColor());
        clip->setTextStyle(small);
        clip->DrawString(reason, 2, 2 + clip->TextAscent(), std::max(1.0, w - 4));
    }
    g.setForeColor(fore);
    g.setTextStyle(style);
}

// Where the symbol's vectors go in a box: x' = ox + x * sx, y' = oy + y * sy.
struct Fit {
    double sx, sy, ox, oy;
    double x(double vx) const { return ox + vx * sx; }
    double y(double vy) const { return oy + vy * sy; }
    // The scale for sizes without a direction: pens and fonts.
    double scale() const { return std::min(sx, sy); }
};

// The symbol fitted into the box (x, y, w, h): symbologies with a fixed
// aspect ratio keep it and are centred, the others fill the box. False for a
// symbol without a size.
bool fitInto(const zint_vector* v, int symbology, double x, double y, double w, double h, Fit* fit)
{
    if (v->width <= 0 || v->height <= 0)
        return false;
    double sx = w / v->width, sy = h / v->height;
    double ox = x, oy = y;
    if (ZBarcode_Cap(symbology, ZINT_CAP_FIXED_RATIO) & ZINT_CAP_FIXED_RATIO) {
        const double s = std::min(sx, sy);
        ox += (w - v->width * s) / 2;
        oy += (h - v->height * s) / 2;
        sx = sy = s;
    }
    *fit = Fit{sx, sy, ox, oy};
    return true;
}

// The six corners of a hexagon, point up unless libzint turned it by 90 or 270.
QPolygonF hexagonOf(const zint_vector_hexagon* hex, const Fit& f)
{
    QPolygonF poly;
    const double rx = hex->diameter * f.sx / 2, ry = hex->diameter * f.sy / 2;
    const double cx = f.x(hex->x), cy = f.y(hex->y);
    const double turn = (hex->rotation == 90 || hex->rotation == 270) ? 0.0 : M_PI / 6;
    for (int i = 0; i < 6; ++i) {
        const double a = turn + i * M_PI / 3;
        poly << QPointF(cx + rx * std::sin(a), cy - ry * std::cos(a));
    }
    return poly;
}

// A dot, or a ring when libzint gives it a width: the ring's outer edge is the
// diameter plus that width, and the pen lies inside the outer edge.
struct Circle {
    double cx, cy;
    double rx, ry;   // to the outer edge
    bool ring;
    double pen;      // a ring's pen width
};

Circle circleOf(const zint_vector_circle* c, const Fit& f)
{
    const bool ring = c->width > 0;
    const double d = ring ? c->diameter + c->width : c->diameter;
    return Circle{f.x(c->x), f.y(c->y), d * f.sx / 2, d * f.sy / 2, ring, ring ? c->width * f.scale() : 0.0};
}

} // namespace

bool IsValidSymbology(int symbology)
{
    return ZBarcode_ValidID(symbology) != 0;
}

QString Check(int symbology, const QString& text)
{
    QString reason;
    encode(symbology, text, &reason);
    return reason;
}

QString Draw(Graphics& g, int symbology, const QString& text, double x, double y, double w, double h)
{
    if (w <= 0 || h <= 0)
        return QString();
    QString reason;
    Symbol symbol = encode(symbology, text, &reason);
    if (!symbol) {
        drawFailure(g, reason, x, y, w, h);
        return reason;
    }
    Fit f;
    if (!fitInto(symbol->vector, symbology, x, y, w, h, &f))
        return QString();
    const zint_vector* v = symbol->vector;
    const QColor fore = g.ForeColor();
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        g.FillRect(f.x(r->x), f.y(r->y), r->width * f.sx, r->height * f.sy);
    for (const zint_vector_hexagon* hex = v->hexagons; hex; hex = hex->next)
        g.FillPolygon(hexagonOf(hex, f));
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        g.setForeColor(c->colour ? QColor(Qt::white) : fore);
        const Circle o = circleOf(c, f);
        if (o.ring) {
            const double savedW = g.PenWidth(), savedH = g.PenHeight();
            g.setPenWidth(o.pen);
            g.setPenHeight(o.pen);
            g.DrawOval(o.cx - o.rx, o.cy - o.ry, o.rx * 2, o.ry * 2);
            g.setPenWidth(savedW);
            g.setPenHeight(savedH);
        } else {
            g.FillOval(o.cx - o.rx, o.cy - o.ry, o.rx * 2, o.ry * 2);
        }
    }
    g.setForeColor(fore);
    const TextStyle saved = g.textStyle();
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        TextStyle style;
        style.family = saved.family;
        style.size = std::max(1.0, s->fsize * f.scale());
        g.setTextStyle(style);
        const QString label = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        const double width = g.StringWidth(label);
        double left = f.x(s->x);
        if (s->halign == 0)
            left -= width / 2;
        else if (s->halign == 2)
            left -= width;
        g.DrawString(label, left, f.y(s->y));
    }
    g.setTextStyle(saved);
    return QString();
}

namespace {

// Text for SVG content and for attribute values in double quotes.
QString xml(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // Control characters are not allowed in XML 1.0.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                out += QLatin1Char(' ');
            else
                out += c;
        }
    }
    return out;
}

QString num(double v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

} // namespace

QString Svg(int symbology, const QString& text, double w, double h, const QColor& fore, const QString& family)
{
    w = std::max(w, 0.0);
    h = std::max(h, 0.0);
    QString out = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1pt\" height=\"%2pt\" "
                                 "viewBox=\"0 0 %1 %2\">")
                      .arg(num(w), num(h));
    const QString font = xml(family);
    QString reason;
    Symbol symbol = encode(symbology, text, &reason);
    if (!symbol) {
        const double size = std::clamp(h / 5, 4.0, 10.0);
        out += QStringLiteral("<rect width=\"%1\" height=\"%2\" fill=\"#C0C0C0\"/>").arg(num(w), num(h));
        out += QStringLiteral("<text x=\"2\" y=\"%1\" font-size=\"%2\" fill=\"#404040\">%3</text>")
                   .arg(num(2 + size), num(size), xml(reason));
        return out + QStringLiteral("</svg>");
    }
    out += QStringLiteral("<rect width=\"%1\" height=\"%2\" fill=\"#FFFFFF\"/>").arg(num(w), num(h));
    Fit f;
    if (!fitInto(symbol->vector, symbology, 0, 0, w, h, &f))
        return out + QStringLiteral("</svg>");
    const zint_vector* v = symbol->vector;
    const QString ink = fore.name();
    out += QStringLiteral("<g fill=\"%1\">").arg(ink);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                   .arg(num(f.x(r->x)), num(f.y(r->y)), num(r->width * f.sx), num(r->height * f.sy));
    for (const zint_vector_hexagon* hexagon = v->hexagons; hexagon; hexagon = hexagon->next) {
        QStringList points;
        for (const QPointF& p : hexagonOf(hexagon, f))
            points << num(p.x()) + QLatin1Char(',') + num(p.y());
        out += QStringLiteral("<polygon points=\"%1\"/>").arg(points.join(QLatin1Char(' ')));
    }
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        const QString colour = c->colour ? QStringLiteral("#FFFFFF") : ink;
        const Circle o = circleOf(c, f);
        if (o.ring) {
            // Drawn like an outlined oval: the pen inside the outer edge.
            out += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" fill=\"none\" stroke=\"%5\" "
                                  "stroke-width=\"%6\"/>")
                       .arg(num(o.cx), num(o.cy), num(std::max(0.0, o.rx - o.pen / 2)),
                           num(std::max(0.0, o.ry - o.pen / 2)), colour, num(o.pen));
        } else {
            out += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" fill=\"%5\"/>")
                       .arg(num(o.cx), num(o.cy), num(o.rx), num(o.ry), colour);
        }
    }
    out += QStringLiteral("</g>");
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        const double size = std::max(1.0, s->fsize * f.scale());
        const QString label = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        const char* anchor = s->halign == 1 ? "start" : s->halign == 2 ? "end" : "middle";
        out += QStringLiteral("<text x=\"%1\" y=\"%2\" font-family=\"%3\" font-size=\"%4\" text-anchor=\"%5\" "
                              "fill=\"%6\">%7</text>")
                   .arg(num(f.x(s->x)), num(f.y(s->y)), font, num(size), QString::fromLatin1(anchor), ink,
                       xml(label));
    }
    return out + QStringLiteral("</svg>");
}

} // namespace platform::barcode
