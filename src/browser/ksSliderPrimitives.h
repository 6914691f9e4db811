#pragma once
#include <QColor>
#include <QtGlobal>

class ksGraphics;

// Colour and ramp helpers of the timeline slider's drawing styles.
namespace ksSlider {

// A colour from channels of any size: each channel is brought into 0..255,
// and the result is opaque.
QColor RGB(qint64 red, qint64 green, qint64 blue);

// The program's colour value: blue in bits 0-7, green 8-15, red 16-23 and the
// transparency in bits 24-31 (0 opaque). Converted here, and nowhere else.
QColor FromColorValue(quint32 value);
quint32 ToColorValue(const QColor& colour);

// Each channel moved by amount; the result is opaque whatever c's alpha.
QColor Darken(const QColor& c, qint64 amount);
QColor Lighten(const QColor& c, qint64 amount);

// A linear ramp over the whole context: fromColor along the top (vertical)
// or left edge, toColor toward the bottom or right edge. Row (column) i has
// the weight i / extent of toColor, channels truncated.
void DrawGradient(ksGraphics& g, const QColor& toColor, const QColor& fromColor, bool vertical);

// Concentric ovals from outerColor at the rim to innerColor at the centre,
// one ring per pixel of half the context's height.
void DrawOvalGradient(ksGraphics& g, const QColor& innerColor, const QColor& outerColor,
                      qint64 x, qint64 y, bool fillFirst);

// The diamond through the middles of the four edges, in the current colour.
void FillDiamond(ksGraphics& g);

// Where the knobs of the current composition stand, in buffer pixels.
struct KnobLayout {
    qint64 sliderX = 0;
    qint64 sliderY = 0;
    qint64 sliderXHigh = 0;
    qint64 sliderYHigh = 0;
    qint64 sliderW = 0;
    qint64 sliderH = 0;
    qint64 type = 0;
};

// The value part of a track in the current colour.
void FillTrack(ksGraphics& g, const KnobLayout& k);
// The value part of a track as a ramp across the track.
void FillTrackWithGradiant(ksGraphics& g, const KnobLayout& k, const QColor& toColor,
                           const QColor& fromColor, bool antialias);

} // namespace ksSlider
