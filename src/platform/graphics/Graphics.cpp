#include "platform/graphics/Graphics.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

namespace platform {

struct Graphics::Shared {
    QPainter* painter = nullptr;
    std::unique_ptr<QPainter> owned;
    QTransform base;
    const Graphics* active = nullptr;
};

Graphics::Graphics(QPainter* painter, int width, int height)
    : m_shared(std::make_shared<Shared>())
    , m_width(width)
    , m_height(height)
{
    m_shared->painter = painter;
    if (painter) {
        m_shared->base = painter->transform();
        painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    }
}

Graphics::Graphics(QImage& image)
    : m_shared(std::make_shared<Shared>())
    , m_width(image.width())
    , m_height(image.height())
{
    if (!image.isNull()) {
        m_shared->owned = std::make_unique<QPainter>(&image);
        m_shared->painter = m_shared->owned.get();
        m_shared->painter->setRenderHints(
            QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    }
}

Graphics::Graphics(std::shared_ptr<Shared> shared, QPointF origin, QRectF clip, int w, int h)
    : m_shared(std::move(shared))
    , m_origin(origin)
    , m_clip(clip)
    , m_hasClip(true)
    , m_width(w)
    , m_height(h)
{
}

Graphics::~Graphics()
{
    if (m_shared->active == this)
        m_shared->active = nullptr;
}

void Graphics::apply()
{
    if (m_shared->active == this)
        return;
    QPainter* p = m_shared->painter;
    p->setTransform(m_shared->base);
    if (!m_hasClip)
        p->setClipping(false);
    else
        p->setClipRect(m_clip);
    p->setTransform(QTransform::fromTranslate(m_origin.x(), m_origin.y()) * m_shared->base);
    m_shared->active = this;
}

QPainter* Graphics::painter()
{
    if (!m_shared->painter)
        return nullptr;
    apply();
    return m_shared->painter;
}

void Graphics::FillRect(double x, double y, double w, double h)
{
    if (w <= 0 || h <= 0 || !painter())
        return;
    m_shared->painter->fillRect(QRectF(x, y, w, h), m_foreColor);
}

void Graphics::DrawRect(double x, double y, double w, double h)
{
    const double pw = m_penWidth, ph = m_penHeight;
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || !painter())
        return;
    QPainter* p = m_shared->painter;
    if (2 * pw >= w || 2 * ph >= h) {
        p->fillRect(QRectF(x, y, w, h), m_foreColor);
        return;
    }
    p->fillRect(QRectF(x, y, w, ph), m_foreColor);
    p->fillRect(QRectF(x, y + h - ph, w, ph), m_foreColor);
    p->fillRect(QRectF(x, y + ph, pw, h - 2 * ph), m_foreColor);
    p->fillRect(QRectF(x + w - pw, y + ph, pw, h - 2 * ph), m_foreColor);
}

void Graphics::FillRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight)
{
    if (w <= 0 || h <= 0 || !painter())
        return;
    QPainter* p = m_shared->painter;
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), std::clamp(arcWidth / 2, 0.0, w / 2), std::clamp(arcHeight / 2, 0.0, h / 2));
    p->fillPath(path, m_foreColor);
}

void Graphics::DrawRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight)
{
    const double pen = std::min(m_penWidth, m_penHeight);
    if (w <= 0 || h <= 0 || pen <= 0 || !painter())
        return;
    QPainter* p = m_shared->painter;
    const QRectF inner(x + pen / 2, y + pen / 2, std::max(0.0, w - pen), std::max(0.0, h - pen));
    QPainterPath path;
    path.addRoundedRect(inner, std::clamp(arcWidth / 2, 0.0, inner.width() / 2),
        std::clamp(arcHeight / 2, 0.0, inner.height() / 2));
    p->strokePath(path, QPen(m_foreColor, pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

void Graphics::FillOval(double x, double y, double w, double h)
{
    if (w <= 0 || h <= 0 || !painter())
        return;
    QPainter* p = m_shared->painter;
    p->setPen(Qt::NoPen);
    p->setBrush(m_foreColor);
    p->drawEllipse(QRectF(x, y, w, h));
    p->setBrush(Qt::NoBrush);
}

void Graphics::DrawOval(double x, double y, double w, double h)
{
    const double pen = std::min(m_penWidth, m_penHeight);
    if (w <= 0 || h <= 0 || pen <= 0 || !painter())
        return;
    QPainter* p = m_shared->painter;
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(m_foreColor, pen));
    p->drawEllipse(QRectF(x + pen / 2, y + pen / 2, std::max(0.0, w - pen), std::max(0.0, h - pen)));
    p->setPen(Qt::NoPen);
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2)
{
    const double pen = std::max(m_penWidth, m_penHeight);
    if (m_penWidth <= 0 || m_penHeight <= 0 || !painter())
        return;
    QPainter* p = m_shared->painter;
    // The pen hangs right of and below the line, as a square nib would, so a
    // pen of 1 covers exactly the pixels from one end point to the other.
    const double dx = m_penWidth / 2, dy = m_penHeight / 2;
    p->setPen(QPen(m_foreColor, pen, Qt::SolidLine, Qt::SquareCap));
    p->drawLine(QPointF(x1 + dx, y1 + dy), QPointF(x2 + dx, y2 + dy));
    p->setPen(Qt::NoPen);
}

void Graphics::FillPolygon(const QPolygonF& points)
{
    if (points.size() < 3 || !painter())
        return;
    QPainter* p = m_shared->painter;
    p->setPen(Qt::NoPen);
    p->setBrush(m_foreColor);
    p->drawPolygon(points);
    p->setBrush(Qt::NoBrush);
}

void Graphics::DrawString(const QString& text, double x, double baselineY, double wrapWidth, Qt::Alignment alignment)
{
    if (text.isEmpty() || !painter())
        return;
    QPainter* p = m_shared->painter;
    p->setPen(m_foreColor);
    TextLayout::Draw(*p, text, m_text, x, baselineY, wrapWidth, alignment);
}

double Graphics::StringWidth(const QString& text) const
{
    return TextLayout::StringWidth(text, m_text);
}

double Graphics::TextHeight() const
{
    return TextLayout::LineHeight(m_text);
}

double Graphics::TextHeight(const QString& text, double wrapWidth) const
{
    return TextLayout::TextHeight(text, m_text, wrapWidth);
}

double Graphics::TextAscent() const
{
    return TextLayout::Ascent(m_text);
}

void Graphics::DrawPicture(const QImage& image, double x, double y)
{
    DrawPicture(image, x, y, image.width(), image.height(), 0, 0, image.width(), image.height());
}

void Graphics::DrawPicture(const QImage& image, double x, double y, double w, double h, double sourceX, double sourceY,
    double sourceW, double sourceH)
{
    if (image.isNull() || w <= 0 || h <= 0 || sourceW <= 0 || sourceH <= 0 || !painter())
        return;
    m_shared->painter->drawImage(QRectF(x, y, w, h), image, QRectF(sourceX, sourceY, sourceW, sourceH));
}

std::unique_ptr<Graphics> Graphics::Clip(double x, double y, double w, double h)
{
    const QPointF origin = m_origin + QPointF(x, y);
    QRectF clip(origin, QSizeF(std::max(0.0, w), std::max(0.0, h)));
    if (m_hasClip)
        clip = clip.intersected(m_clip);
    auto child = std::unique_ptr<Graphics>(
        new Graphics(m_shared, origin, clip, int(std::max(0.0, w)), int(std::max(0.0, h))));
    child->m_foreColor = m_foreColor;
    child->m_penWidth = m_penWidth;
    child->m_penHeight = m_penHeight;
    child->m_text = m_text;
    return child;
}

} // namespace platform
