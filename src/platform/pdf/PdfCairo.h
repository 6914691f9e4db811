#pragma once
// Internal to the PDF layer: cairo's PDF surface under PdfDocument. Text laid
// out by Qt is written as the very glyphs Qt chose, in the font files Qt
// loaded them from, so the PDF shows what the layout measured; anything a
// QPainter draws on the page goes through a small paint engine over the same
// cairo context.
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRawFont>
#include <QString>
#include <cairo.h>
#include <memory>

namespace platform::pdfcairo {

// The scaled fonts of one document, by the Qt font they stand for.
class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The cairo font for the Qt font at size points, or null when its file
    // cannot be found (the glyphs are then drawn as outlines).
    cairo_scaled_font_t* scaledFont(const QRawFont& font, double size);

private:
    struct Key {
        QRawFont font;
        double size;
        bool operator==(const Key& o) const { return size == o.size && font == o.font; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHash(k.font, seed) ^ qHash(k.size); }
    QHash<Key, cairo_scaled_font_t*> m_fonts;
    cairo_font_options_t* m_options = nullptr;
};

// Writes the glyph runs of one laid-out line: positions are in layout units,
// scale maps them to points, origin is where the layout's (0, 0) lands.
// text is the line's text, for the PDF's text extraction.
void ShowGlyphRuns(cairo_t* cr, FontCache& fonts, const QList<QGlyphRun>& runs, const QString& text, double scale,
    QPointF origin);

// A paint device whose QPainter draws onto a cairo context in points.
class CairoPaintDevice : public QPaintDevice {
public:
    CairoPaintDevice(cairo_t* cr, FontCache* fonts, double width, double height);
    ~CairoPaintDevice() override;
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<QPaintEngine> m_engine;
    double m_width, m_height;
};

} // namespace platform::pdfcairo
