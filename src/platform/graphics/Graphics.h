#pragma once
#include "platform/graphics/TextLayout.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

namespace platform {

// The drawing context of the report engine: one adapter over QPainter with the
// semantics that items, renderers, the page viewer and the design canvas
// expect.
// - The fore colour strokes and fills; colours carry their own alpha.
// - Pen width and pen height size outlines and lines; a width or height of 0
//   draws no outline and no line.
// - Rectangles are outlined inside their box: DrawRect(0, 0, 10, 10) with a
//   pen of 1 touches exactly the pixels 0 to 9 of each edge.
// - Fonts are sized in points at 72 layout units per inch; string width, text
//   height and ascent come from TextLayout, which drawing uses too.
// - Strings are drawn with their first baseline at the given y.
// - Pictures are drawn from a source rectangle into a destination rectangle.
// - Clip gives a child context with its own origin, clipped to its box.
// A context never owns the painter it is given; one made over a QImage owns
// the painter on that image for its lifetime.
class Graphics {
public:
    // Draws with an active painter; width and height are the drawable size.
    Graphics(QPainter* painter, int width, int height);
    // Opens a painter on the image (which must outlive the context).
    explicit Graphics(QImage& image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor& color) { m_foreColor = color; }
    double PenWidth() const { return m_penWidth; }
    void setPenWidth(double w) { m_penWidth = w; }
    double PenHeight() const { return m_penHeight; }
    void setPenHeight(double h) { m_penHeight = h; }

    QString TextFont() const { return m_text.family; }
    void setTextFont(const QString& family) { m_text.family = family; }
    double TextSize() const { return m_text.size; }
    void setTextSize(double size) { m_text.size = size; }
    bool Bold() const { return m_text.bold; }
    void setBold(bool on) { m_text.bold = on; }
    bool Italic() const { return m_text.italic; }
    void setItalic(bool on) { m_text.italic = on; }
    bool Underline() const { return m_text.underline; }
    void setUnderline(bool on) { m_text.underline = on; }
    const TextStyle& textStyle() const { return m_text; }
    void setTextStyle(const TextStyle& style) { m_text = style; }

    void FillRect(double x, double y, double w, double h);
    void DrawRect(double x, double y, double w, double h);
    void FillRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight);
    void DrawRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight);
    void FillOval(double x, double y, double w, double h);
    void DrawOval(double x, double y, double w, double h);
    void DrawLine(double x1, double y1, double x2, double y2);
    void FillPolygon(const QPolygonF& points);

    // Text in the current text attributes and fore colour. With wrapWidth > 0
    // the text is broken into lines of that width and aligned inside it.
    void DrawString(const QString& text, double x, double baselineY, double wrapWidth = 0,
        Qt::Alignment alignment = Qt::AlignLeft);
    double StringWidth(const QString& text) const;
    double TextHeight() const;
    double TextHeight(const QString& text, double wrapWidth) const;
    double TextAscent() const;

    void DrawPicture(const QImage& image, double x, double y);
    void DrawPicture(const QImage& image, double x, double y, double w, double h, double sourceX, double sourceY,
        double sourceW, double sourceH);

    // A child context whose origin is (x, y) of this one, clipped to the box
    // and to this context's own clip. Drawing through a child and through its
    // parent may alternate freely.
    std::unique_ptr<Graphics> Clip(double x, double y, double w, double h);

    // The painter, set up for this context's origin and clip.
    QPainter* painter();

private:
    struct Shared;
    Graphics(std::shared_ptr<Shared> shared, QPointF origin, QRectF clip, int w, int h);
    void apply();

    std::shared_ptr<Shared> m_shared;
    QPointF m_origin;        // in device units of the painter's base transform
    QRectF m_clip;           // in the painter's base coordinates
    bool m_hasClip = false;
    int m_width = 0;
    int m_height = 0;
    QColor m_foreColor = Qt::black;
    double m_penWidth = 1.0;
    double m_penHeight = 1.0;
    TextStyle m_text;
};

} // namespace platform
