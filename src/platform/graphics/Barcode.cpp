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

} // namespace platform::barcode
