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
    const zint_vector* v = symbol->vector;
    if (v->width <= 0 || v->height <= 0)
        return QString();
    double sx = w / v->width, sy = h / v->height;
    double ox = x, oy = y;
    if (ZBarcode_Cap(symbology, ZINT_CAP_FIXED_RATIO) & ZINT_CAP_FIXED_RATIO) {
        const double s = std::min(sx, sy);
        ox += (w - v->width * s) / 2;
        oy += (h - v->height * s) / 2;
        sx = sy = s;
    }
    const QColor fore = g.ForeColor();
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        g.FillRect(ox + r->x * sx, oy + r->y * sy, r->width * sx, r->height * sy);
    for (const zint_vector_hexagon* hex = v->hexagons; hex; hex = hex->next) {
        QPolygonF poly;
        const double rx = hex->diameter * sx / 2, ry = hex->diameter * sy / 2;
        const double cx = ox + hex->x * sx, cy = oy + hex->y * sy;
        const double turn = (hex->rotation == 90 || hex->rotation == 270) ? 0.0 : M_PI / 6;
        for (int i = 0; i < 6; ++i) {
            const double a = turn + i * M_PI / 3;
            poly << QPointF(cx + rx * std::sin(a), cy - ry * std::cos(a));
        }
        g.FillPolygon(poly);
    }
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        g.setForeColor(c->colour ? QColor(Qt::white) : fore);
        const double d = c->diameter, cx = ox + c->x * sx, cy = oy + c->y * sy;
        if (c->width > 0) {
            const double pen = c->width * std::min(sx, sy);
            const double savedW = g.PenWidth(), savedH = g.PenHeight();
            g.setPenWidth(pen);
            g.setPenHeight(pen);
            const double outer = (d + c->width);
            g.DrawOval(cx - outer * sx / 2, cy - outer * sy / 2, outer * sx, outer * sy);
            g.setPenWidth(savedW);
            g.setPenHeight(savedH);
        } else {
            g.FillOval(cx - d * sx / 2, cy - d * sy / 2, d * sx, d * sy);
        }
    }
    g.setForeColor(fore);
    const TextStyle saved = g.textStyle();
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        TextStyle style;
        style.family = saved.family;
        style.size = std::max(1.0, s->fsize * std::min(sx, sy));
        g.setTextStyle(style);
        const QString label = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        const double width = g.StringWidth(label);
        double left = ox + s->x * sx;
        if (s->halign == 0)
            left -= width / 2;
        else if (s->halign == 2)
            left -= width;
        g.DrawString(label, left, oy + s->y * sy);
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

QString hex(const QColor& c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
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
    const zint_vector* v = symbol->vector;
    if (v->width <= 0 || v->height <= 0)
        return out + QStringLiteral("</svg>");
    double sx = w / v->width, sy = h / v->height;
    double ox = 0, oy = 0;
    if (ZBarcode_Cap(symbology, ZINT_CAP_FIXED_RATIO) & ZINT_CAP_FIXED_RATIO) {
        const double s = std::min(sx, sy);
        ox = (w - v->width * s) / 2;
        oy = (h - v->height * s) / 2;
        sx = sy = s;
    }
    const QString ink = hex(fore);
    out += QStringLiteral("<g fill=\"%1\">").arg(ink);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                   .arg(num(ox + r->x * sx), num(oy + r->y * sy), num(r->width * sx), num(r->height * sy));
    for (const zint_vector_hexagon* hexagon = v->hexagons; hexagon; hexagon = hexagon->next) {
        const double rx = hexagon->diameter * sx / 2, ry = hexagon->diameter * sy / 2;
        const double cx = ox + hexagon->x * sx, cy = oy + hexagon->y * sy;
        const double turn = (hexagon->rotation == 90 || hexagon->rotation == 270) ? 0.0 : M_PI / 6;
        QStringList points;
        for (int i = 0; i < 6; ++i) {
            const double a = turn + i * M_PI / 3;
            points << num(cx + rx * std::sin(a)) + QLatin1Char(',') + num(cy - ry * std::cos(a));
        }
        out += QStringLiteral("<polygon points=\"%1\"/>").arg(points.join(QLatin1Char(' ')));
    }
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        const QString colour = c->colour ? QStringLiteral("#FFFFFF") : ink;
        const double cx = ox + c->x * sx, cy = oy + c->y * sy;
        if (c->width > 0) {
            const double pen = c->width * std::min(sx, sy);
            const double outer = c->diameter + c->width;
            // Drawn like an outlined oval: the pen inside the outer edge.
            out += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" fill=\"none\" stroke=\"%5\" "
                                  "stroke-width=\"%6\"/>")
                       .arg(num(cx), num(cy), num(std::max(0.0, outer * sx / 2 - pen / 2)),
                           num(std::max(0.0, outer * sy / 2 - pen / 2)), colour, num(pen));
        } else {
            out += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" fill=\"%5\"/>")
                       .arg(num(cx), num(cy), num(c->diameter * sx / 2), num(c->diameter * sy / 2), colour);
        }
    }
    out += QStringLiteral("</g>");
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        const double size = std::max(1.0, s->fsize * std::min(sx, sy));
        const QString label = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        const char* anchor = s->halign == 1 ? "start" : s->halign == 2 ? "end" : "middle";
        out += QStringLiteral("<text x=\"%1\" y=\"%2\" font-family=\"%3\" font-size=\"%4\" text-anchor=\"%5\" "
                              "fill=\"%6\">%7</text>")
                   .arg(num(ox + s->x * sx), num(oy + s->y * sy), font, num(size), QString::fromLatin1(anchor), ink,
                       xml(label));
    }
    return out + QStringLiteral("</svg>");
}

} // namespace platform::barcode
