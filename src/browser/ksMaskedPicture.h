#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <optional>

// An off-screen picture as the timeline slider draws it: a colour image and,
// on request, a grey mask of the same size. In the mask white leaves a pixel
// fully transparent, black fully opaque and greys partly transparent.
// Pictures of kind Alpha carry their transparency in the image itself and
// have no mask. Everything reaches the screen through Flattened(), which
// combines colour and mask into one premultiplied ARGB image.
class ksMaskedPicture {
public:
    enum class Kind { Opaque, Alpha };

    // Sides outside 1..32767 pixels throw platform::OutOfBoundsException.
    ksMaskedPicture(qint64 width, qint64 height, Kind kind = Kind::Opaque);

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    Kind kind() const { return m_kind; }

    // Opaque pictures start white, alpha pictures fully transparent.
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

    bool HasMask() const { return m_mask.has_value(); }
    // The mask, made on first access; a new mask is white (transparent).
    QImage& Mask();
    // Takes another picture's image as this picture's mask.
    void SetMask(const QImage& mask);

    // The mask as a grey picture: the mask itself, or for a picture without
    // one the transparency of its image (alpha pictures) or black (opaque).
    QImage MaskOrDerived() const;

    // Colour and mask in one premultiplied ARGB image.
    QImage Flattened() const;

private:
    QImage m_image;
    std::optional<QImage> m_mask;
    Kind m_kind;
};

// The drawing calls of the slider's styles over one image: one current
// colour for fills and outlines, real coordinates, outlines drawn inside their
// box and lines including both end pixels, pen one pixel wide.
class ksGraphics {
public:
    ksGraphics(QImage& target, bool antialias);
    ksGraphics(const ksGraphics&) = delete;
    ksGraphics& operator=(const ksGraphics&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void SetColor(const QColor& c) { m_color = c; }
    QColor Color() const { return m_color; }

    void FillRect(qreal x, qreal y, qreal w, qreal h);
    void DrawRect(qreal x, qreal y, qreal w, qreal h);
    void FillRoundRect(qreal x, qreal y, qreal w, qreal h, qreal arcW, qreal arcH);
    void DrawRoundRect(qreal x, qreal y, qreal w, qreal h, qreal arcW, qreal arcH);
    void FillOval(qreal x, qreal y, qreal w, qreal h);
    void DrawOval(qreal x, qreal y, qreal w, qreal h);
    void DrawLine(qreal x1, qreal y1, qreal x2, qreal y2);
    void FillPolygon(const QPolygonF& points);

    // Draws a picture through its mask (or its own transparency).
    void DrawPicture(const ksMaskedPicture& pic, qreal x, qreal y);
    // Draws an image as it is, for instance a mask into another mask.
    void DrawImage(const QImage& image, qreal x, qreal y);

    QPainter& Painter() { return m_painter; }

private:
    void strokeOnly();
    void fillOnly();

    QPainter m_painter;
    QColor m_color = Qt::black;
    int m_width;
    int m_height;
};
