#include "browser/ksMaskedPicture.h"

#include "platform/Exceptions.h"

namespace {

constexpr qint64 kMaxSide = 32767;

void checkSide(qint64 width, qint64 height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        throw platform::OutOfBoundsException(
            QStringLiteral("Picture size %1 x %2 is out of bounds").arg(width).arg(height));
}

} // namespace

ksMaskedPicture::ksMaskedPicture(qint64 width, qint64 height, Kind kind)
    : m_kind(kind)
{
    checkSide(width, height);
    if (kind == Kind::Opaque) {
        m_image = QImage(int(width), int(height), QImage::Format_RGB32);
        m_image.fill(Qt::white);
    } else {
        m_image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
    }
    if (m_image.isNull())
        throw platform::OutOfMemoryException(QStringLiteral("Picture could not be made"));
}

QImage& ksMaskedPicture::Mask()
{
    if (!m_mask) {
        m_mask = QImage(m_image.width(), m_image.height(), QImage::Format_RGB32);
        m_mask->fill(Qt::white);
    }
    return *m_mask;
}

void ksMaskedPicture::SetMask(const QImage& mask)
{
    QImage m = mask.convertToFormat(QImage::Format_RGB32);
    if (m.size() != m_image.size()) {
        // A mask of another size covers what it covers; the rest stays opaque.
        QImage sized(m_image.size(), QImage::Format_RGB32);
        sized.fill(Qt::black);
        QPainter p(&sized);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m);
        p.end();
        m = sized;
    }
    m_mask = m;
}

QImage ksMaskedPicture::MaskOrDerived() const
{
    if (m_mask)
        return *m_mask;
    QImage out(m_image.size(), QImage::Format_RGB32);
    if (m_kind == Kind::Opaque) {
        out.fill(Qt::black);
        return out;
    }
    for (int y = 0; y < m_image.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < m_image.width(); ++x) {
            const int g = 255 - qAlpha(src[x]);
            dst[x] = qRgb(g, g, g);
        }
    }
    return out;
}

QImage ksMaskedPicture::Flattened() const
{
    if (!m_mask) {
        if (m_kind == Kind::Alpha)
            return m_image;
        return m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const int width = m_image.width();
    const int height = m_image.height();
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const QRgb opaqueBits = m_kind == Kind::Alpha ? 0u : 0xff000000u;
    const uchar* srcBits = m_image.constBits();
    const uchar* maskBits = m_mask->constBits();
    uchar* dstBits = out.bits();
    const qsizetype srcStride = m_image.bytesPerLine();
    const qsizetype maskStride = m_mask->bytesPerLine();
    const qsizetype dstStride = out.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(srcBits + y * srcStride);
        const QRgb* msk = reinterpret_cast<const QRgb*>(maskBits + y * maskStride);
        QRgb* dst = reinterpret_cast<QRgb*>(dstBits + y * dstStride);
        for (int x = 0; x < width; ++x) {
            const int cover = 255 - qGray(msk[x]);
            const QRgb c = src[x] | opaqueBits;
            if (cover == 255) {
                dst[x] = c;
            } else if (cover == 0) {
                dst[x] = 0;
            } else {
                // c is premultiplied (opaque colours trivially so): scale all four channels.
                const auto scale = [cover](uint v) { return (v * uint(cover) + 127) / 255; };
                dst[x] = qRgba(int(scale(qRed(c))), int(scale(qGreen(c))), int(scale(qBlue(c))),
                               int(scale(qAlpha(c))));
            }
        }
    }
    return out;
}

ksGraphics::ksGraphics(QImage& target, bool antialias)
    : m_painter(&target), m_width(target.width()), m_height(target.height())
{
    m_painter.setRenderHint(QPainter::Antialiasing, antialias);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, antialias);
}

void ksGraphics::strokeOnly()
{
    QPen pen(m_color);
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
}

void ksGraphics::fillOnly()
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_color);
}

void ksGraphics::FillRect(qreal x, qreal y, qreal w, qreal h)
{
    if (w <= 0 || h <= 0)
        return;
    m_painter.fillRect(QRectF(x, y, w, h), m_color);
}

void ksGraphics::DrawRect(qreal x, qreal y, qreal w, qreal h)
{
    if (w < 1 || h < 1)
        return;
    strokeOnly();
    m_painter.drawRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
}

void ksGraphics::FillRoundRect(qreal x, qreal y, qreal w, qreal h, qreal arcW, qreal arcH)
{
    if (w <= 0 || h <= 0)
        return;
    fillOnly();
    m_painter.drawRoundedRect(QRectF(x, y, w, h), arcW / 2, arcH / 2);
}

void ksGraphics::DrawRoundRect(qreal x, qreal y, qreal w, qreal h, qreal arcW, qreal arcH)
{
    if (w < 1 || h < 1)
        return;
    strokeOnly();
    m_painter.drawRoundedRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1), arcW / 2, arcH / 2);
}

void ksGraphics::FillOval(qreal x, qreal y, qreal w, qreal h)
{
    if (w <= 0 || h <= 0)
        return;
    fillOnly();
    m_painter.drawEllipse(QRectF(x, y, w, h));
}

void ksGraphics::DrawOval(qreal x, qreal y, qreal w, qreal h)
{
    if (w < 1 || h < 1)
        return;
    strokeOnly();
    m_painter.drawEllipse(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
}

void ksGraphics::DrawLine(qreal x1, qreal y1, qreal x2, qreal y2)
{
    strokeOnly();
    m_painter.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

void ksGraphics::FillPolygon(const QPolygonF& points)
{
    fillOnly();
    m_painter.drawPolygon(points);
}

void ksGraphics::DrawPicture(const ksMaskedPicture& pic, qreal x, qreal y)
{
    m_painter.drawImage(QPointF(x, y), pic.Flattened());
}

void ksGraphics::DrawImage(const QImage& image, qreal x, qreal y)
{
    m_painter.drawImage(QPointF(x, y), image);
}
