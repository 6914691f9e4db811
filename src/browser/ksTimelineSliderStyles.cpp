// The nine drawing styles of the timeline slider: each makes a knob picture
// and a track picture (with masks) in pixels of the slider's buffer.
#include "browser/ksTimelineSlider.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

using ksSlider::Darken;
using ksSlider::DrawGradient;
using ksSlider::Lighten;
using ksSlider::RGB;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

using Picture = std::unique_ptr<ksMaskedPicture>;

Picture makePicture(qint64 w, qint64 h, ksMaskedPicture::Kind kind = ksMaskedPicture::Kind::Opaque)
{
    return std::make_unique<ksMaskedPicture>(w, h, kind);
}

// Fills a picture's mask white and the given rounded rectangle black.
void roundedMask(ksMaskedPicture& pic, qreal arcW, qreal arcH, bool antialias)
{
    ksGraphics m(pic.Mask(), antialias);
    m.SetColor(kWhite);
    m.FillRect(0, 0, m.Width(), m.Height());
    m.SetColor(kBlack);
    m.FillRoundRect(0, 0, m.Width(), m.Height(), arcW, arcH);
}

// A ramp across the track shown only along the track's rounded outline.
void drawRim(ksGraphics& g, qint64 w, qint64 h, const QColor& top, const QColor& bottom, bool acrossRows,
             qreal arc, bool antialias)
{
    ksMaskedPicture rim(w, h);
    {
        ksGraphics rg(rim.Image(), antialias);
        DrawGradient(rg, bottom, top, acrossRows);
    }
    {
        ksGraphics m(rim.Mask(), antialias);
        m.SetColor(kWhite);
        m.FillRect(0, 0, qreal(w), qreal(h));
        m.SetColor(kBlack);
        m.DrawRoundRect(0, 0, qreal(w), qreal(h), arc, arc);
    }
    g.DrawPicture(rim, 0, 0);
}

} // namespace

// ---------------------------------------------------------------- IndieDark

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_IndieDark()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalBuffer();
    const qint64 w = horizontal ? qint64(8 * sf) : qint64(10 * sf);
    const qint64 h = horizontal ? qint64(10 * sf) : qint64(8 * sf);
    Picture knob = makePicture(w, h);
    roundedMask(*knob, 4 * sf, 4 * sf, m_antialias);
    ksGraphics g(knob->Image(), m_antialias);
    const bool def = mUseDefaultColors;
    DrawGradient(g, def ? RGB(25, 25, 25) : Darken(mSliderBGColor, 25),
                 def ? RGB(75, 75, 75) : Lighten(mSliderBGColor, 25), true);
    g.SetColor(def ? kBlack : mSliderBorderColor);
    g.DrawRoundRect(0, 0, qreal(w), qreal(h), 4 * sf, 4 * sf);
    return knob;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawTrack_IndieDark()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalBuffer();
    const qint64 w = horizontal ? picBuffer->Width() : qint64(6 * sf);
    const qint64 h = horizontal ? qint64(6 * sf) : picBuffer->Height();
    Picture track = makePicture(w, h);
    roundedMask(*track, 5, 5, m_antialias);
    const bool def = mUseDefaultColors;
    {
        ksGraphics g(track->Image(), m_antialias);
        g.SetColor(def ? RGB(200, 200, 200) : mTrackBGColor);
        g.FillRect(0, 0, qreal(w), qreal(h));
        drawRim(g, w, h, def ? RGB(125, 125, 125) : Darken(mTrackBorderColor, 25),
                def ? RGB(255, 255, 255) : Lighten(mTrackBorderColor, 25), horizontal, 5, m_antialias);
    }
    GraphicsWidth = w;
    drawTicks(track->Image());
    return track;
}

namespace {

// Fills the rectangle (x, top, width, rows) of an opaque image in one colour,
// `times` times over, as the graphics context would fill it that often:
// antialiased, a column that the rectangle covers in part is blended by the
// part covered (again at each fill); aliased, the columns from round(x) to
// round(x + width) - 1 are filled. x and top are whole pixels.
struct TickTarget {
    uchar* bits;
    qsizetype stride;
    qint64 width;
    qint64 height;
};

// One channel blended `times` times with the tick colour's channel, for
// every value the channel can start from. A blend moves the value towards
// the colour and stops moving it once rounding holds it, so the repeats end
// there.
struct BlendTable {
    int cover = -1;
    int colour = -1;
    qint64 times = 0;
    uchar to[256];

    void Make(int c, int cov, qint64 n)
    {
        cover = cov;
        colour = c;
        times = n;
        const int keep = 255 - cov;
        for (int d = 0; d < 256; ++d) {
            int v = d;
            for (qint64 k = 0; k < n; ++k) {
                const int next = (c * cov + v * keep + 127) / 255;
                if (next == v)
                    break;
                v = next;
            }
            to[d] = uchar(v);
        }
    }
};

class BlendTables {
public:
    const BlendTable& For(int colour, int cover, qint64 times)
    {
        for (const BlendTable& t : m_tables)
            if (t.colour == colour && t.cover == cover && t.times == times)
                return t;
        m_tables.emplace_back();
        m_tables.back().Make(colour, cover, times);
        return m_tables.back();
    }

private:
    std::deque<BlendTable> m_tables; // stable addresses
};

void fillTick(const TickTarget& img, qint64 x, double width, qint64 top, qint64 rows, QRgb colour, bool antialias,
              qint64 times, BlendTables& tables)
{
    const qint64 imgW = img.width;
    const qint64 imgH = img.height;
    const qint64 y0 = std::max<qint64>(top, 0);
    const qint64 y1 = std::min<qint64>(top + rows, imgH);
    if (y0 >= y1 || width <= 0 || times <= 0)
        return;
    const auto blendColumn = [&](qint64 col, int cover) {
        if (col < 0 || col >= imgW || cover <= 0)
            return;
        if (cover >= 255) {
            for (qint64 y = y0; y < y1; ++y)
                reinterpret_cast<QRgb*>(img.bits + y * img.stride)[col] = colour | 0xff000000u;
            return;
        }
        const BlendTable& r = tables.For(qRed(colour), cover, times);
        const BlendTable& g = tables.For(qGreen(colour), cover, times);
        const BlendTable& b = tables.For(qBlue(colour), cover, times);
        for (qint64 y = y0; y < y1; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.bits + y * img.stride);
            const QRgb d = line[col];
            line[col] = qRgb(r.to[qRed(d)], g.to[qGreen(d)], b.to[qBlue(d)]);
        }
    };
    if (antialias) {
        double left = width;
        for (qint64 col = x; left > 0 && col < imgW; ++col, left -= 1.0)
            blendColumn(col, int(std::min(left, 1.0) * 255.0 + 0.5));
    } else {
        const qint64 end = qRound64(double(x) + width);
        for (qint64 col = x; col < end && col < imgW; ++col)
            blendColumn(col, 255);
    }
}

} // namespace

void ksTimelineSlider::drawTicks(QImage& img)
{
    if (!Images)
        return;
    const qint64 w = img.width();
    const qint64 h = img.height();
    const QRgb shown = qRgb(255, 255, 255);
    const QRgb other = qRgb(0, 255, 255);
    const qint64 lastIndex = Images->LastIndex();
    const double span = double(w) / double(mMaximum - mMinimum);
    const TickTarget target{img.bits(), img.bytesPerLine(), w, h};
    BlendTables tables;
    // Every moment past the last tick's minute draws that minute's tick, so
    // the moments of one minute draw the same tick one after the other; each
    // run of them is drawn in one go.
    qint64 last = 0;
    qint64 runMinute = 0;
    qint64 runLength = 0;
    const auto drawRun = [&] {
        if (runLength > 0)
            fillTick(target, qint64(span * double(runMinute - mMinimum)), span, 1, h - 2,
                     runMinute == mValue ? shown : other, m_antialias, runLength, tables);
        runLength = 0;
    };
    std::vector<double> seconds;
    Images->TotalSecondsInto(seconds);
    for (qint64 i = 1; i <= lastIndex && i < qint64(seconds.size()); ++i) {
        if (std::isnan(seconds[size_t(i)]))
            continue; // a moment without a time gets no tick
        const double m = seconds[size_t(i)] / 60.0;
        if (m <= double(last))
            continue;
        last = qint64(m);
        // One minute wide, along the track, one pixel in from both long edges.
        if (runLength > 0 && last != runMinute)
            drawRun();
        runMinute = last;
        ++runLength;
    }
    drawRun();
}

// ---------------------------------------------------------------- Soft

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_Soft()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalBuffer();
    const qint64 w = horizontal ? qint64(32 * sf) : picBuffer->Width() - 1;
    const qint64 h = horizontal ? picBuffer->Height() - 1 : qint64(32 * sf);
    const qreal arc = 15 * sf;
    Picture knob = makePicture(w, h);
    roundedMask(*knob, arc, arc, m_antialias);
    const bool def = mUseDefaultColors;
    ksGraphics g(knob->Image(), m_antialias);
    DrawGradient(g, def ? RGB(100, 100, 110) : Darken(mSliderBGColor, 25),
                 def ? RGB(200, 200, 210) : Lighten(mSliderBGColor, 25), true);
    g.SetColor(RGB(150, 150, 150));
    g.DrawRoundRect(0, 1, qreal(w), qreal(h - 1), arc, arc);
    g.SetColor(def ? RGB(80, 80, 80) : mSliderBorderColor);
    g.DrawRoundRect(0, 0, qreal(w), qreal(h), arc, arc);
    return knob;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawTrack_Soft()
{
    const qint64 w = picBuffer->Width();
    const qint64 h = picBuffer->Height();
    const bool horizontal = h < w;
    Picture track = makePicture(w, h);
    roundedMask(*track, 15, 15, m_antialias);
    const bool def = mUseDefaultColors;
    ksGraphics g(track->Image(), m_antialias);
    DrawGradient(g, def ? RGB(200, 200, 200) : Lighten(mTrackBGColor, 25),
                 def ? RGB(225, 225, 225) : Darken(mTrackBGColor, 25), horizontal);
    const QColor valueBase = def ? RGB(225, 225, 225) : mValueColor;
    ksSlider::FillTrackWithGradiant(g, knobLayout(), Lighten(valueBase, 25), Darken(valueBase, 25), m_antialias);
    drawRim(g, w, h, def ? RGB(125, 125, 125) : Darken(mTrackBorderColor, 25),
            def ? RGB(255, 255, 255) : Lighten(mTrackBorderColor, 25), horizontal, 15, m_antialias);
    return track;
}

// ---------------------------------------------------------------- LightHandles

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_LightHandles()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalControl();
    const qint64 side = qint64(18 * sf);
    Picture knob = makePicture(side, side, ksMaskedPicture::Kind::Alpha);
    const qreal w = qreal(side);
    const qreal h = qreal(side);
    const bool def = mUseDefaultColors;
    ksGraphics g(knob->Image(), m_antialias);
    g.SetColor(def ? RGB(225, 225, 225) : mSliderBGColor);
    g.FillRoundRect(0, 0, w, h, 3 * sf, 3 * sf);
    g.SetColor(def ? RGB(50, 50, 50) : mSliderBorderColor);
    g.DrawRoundRect(0, 0, w, h, 3 * sf, 3 * sf);
    const auto gripPair = [&](qreal a, qreal b) {
        if (horizontal) {
            g.DrawLine(a * sf, 3 * sf, a * sf, h - 3 * sf);
            g.DrawLine(b * sf, 3 * sf, b * sf, h - 3 * sf);
        } else {
            g.DrawLine(3 * sf, a * sf, w - 3 * sf, a * sf);
            g.DrawLine(3 * sf, b * sf, w - 3 * sf, b * sf);
        }
    };
    g.SetColor(def ? RGB(150, 150, 150) : Lighten(mSliderBorderColor, 100));
    gripPair(7, 11);
    g.SetColor(def ? RGB(250, 250, 250) : Lighten(mSliderBorderColor, 200));
    gripPair(8, 12);
    return knob;
}

// ---------------------------------------------------------------- pointed knob

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_AquaPoint_Mask()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalControl();
    const qint64 w = horizontal ? qint64(16 * sf) : qint64(18 * sf);
    const qint64 h = horizontal ? qint64(18 * sf) : qint64(16 * sf);
    Picture pic = makePicture(w, h);
    ksGraphics g(pic->Image(), m_antialias);
    g.SetColor(kWhite);
    g.FillRect(-1, -1, qreal(w + 2), qreal(h + 2));
    g.SetColor(kBlack);
    ksSlider::FillDiamond(g);
    if (horizontal)
        g.FillRoundRect(0, 0, qreal(w), qreal(h) / 2, 4 * sf, 4 * sf);
    else
        g.FillRoundRect(0, 0, qreal(w) / 2, qreal(h), 4 * sf, 4 * sf);
    return pic;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_AquaPoint_Border()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalControl();
    const qint64 w = horizontal ? qint64(16 * sf) : qint64(18 * sf);
    const qint64 h = horizontal ? qint64(18 * sf) : qint64(16 * sf);
    const qreal W = qreal(w);
    const qreal H = qreal(h);
    Picture pic = makePicture(w, h);
    pic->Image().fill(kBlack);
    ksGraphics m(pic->Mask(), m_antialias);
    m.SetColor(kWhite);
    m.FillRect(-1, -1, W + 2, H + 2);
    m.SetColor(RGB(200, 200, 200));
    m.DrawRoundRect(1, 1, W - 2, H - 2, 4 * sf, 4 * sf);
    m.SetColor(RGB(100, 100, 100));
    m.DrawRoundRect(0, 0, W, H, 4 * sf, 4 * sf);
    if (horizontal) {
        m.SetColor(kWhite);
        m.FillRect(0, H / 2 + 1, W, H / 2);
        m.SetColor(RGB(100, 100, 100));
        m.DrawLine(0, H / 2, W / 2, H);
        m.DrawLine(W / 2, H, W - 1, H / 2);
    } else {
        m.SetColor(kWhite);
        m.FillRect(W / 2 + 1, 0, W / 2, H);
        m.SetColor(RGB(100, 100, 100));
        m.DrawLine(W / 2, 0, W, H / 2);
        m.DrawLine(W, H / 2, W / 2, H - 1);
    }
    return pic;
}

namespace {

struct PointedParts {
    std::unique_ptr<ksMaskedPicture> border;
    std::unique_ptr<ksMaskedPicture> mask;
};

// The pointed knob's body: two ramps over the two halves, then the shared
// outline and mask. topBase and bottomBase are the bases of the colours at
// the top (left) and the bottom (right) of each ramp.
std::unique_ptr<ksMaskedPicture> pointedKnob(qint64 w, qint64 h, bool horizontal, const QColor& topBase,
                                                    const QColor& bottomBase, PointedParts parts, bool antialias)
{
    Picture knob = makePicture(w, h);
    const qreal W = qreal(w);
    const qreal H = qreal(h);
    {
        ksGraphics g(knob->Image(), antialias);
        ksMaskedPicture half(horizontal ? w : w / 2, horizontal ? h / 2 : h);
        {
            ksGraphics hg(half.Image(), antialias);
            DrawGradient(hg, Lighten(bottomBase, 60), Darken(topBase, 60), horizontal);
        }
        if (horizontal)
            g.DrawPicture(half, 0, H / 2);
        else
            g.DrawPicture(half, W / 2, 0);
        {
            ksGraphics hg(half.Image(), antialias);
            DrawGradient(hg, Darken(bottomBase, 60), Lighten(topBase, 110), horizontal);
        }
        g.DrawPicture(half, 0, 0);
        g.DrawPicture(*parts.border, 0, 0);
    }
    knob->SetMask(parts.mask->Image());
    return knob;
}

} // namespace

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_AquaPoint()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalControl();
    const qint64 w = horizontal ? qint64(16 * sf) : qint64(18 * sf);
    const qint64 h = horizontal ? qint64(18 * sf) : qint64(16 * sf);
    PointedParts parts;
    parts.border = DrawSlider_AquaPoint_Border();
    parts.mask = DrawSlider_AquaPoint_Mask();
    return pointedKnob(w, h, horizontal, RGB(230, 240, 252), RGB(138, 187, 238), std::move(parts), m_antialias);
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_GraphitePoint()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalControl();
    const qint64 w = horizontal ? qint64(16 * sf) : qint64(18 * sf);
    const qint64 h = horizontal ? qint64(18 * sf) : qint64(16 * sf);
    PointedParts parts;
    parts.border = DrawSlider_GraphitePoint_Border();
    parts.mask = DrawSlider_GraphitePoint_Mask();
    return pointedKnob(w, h, horizontal, RGB(150, 150, 150), RGB(150, 150, 150), std::move(parts), m_antialias);
}

// ---------------------------------------------------------------- round knobs

namespace {

struct RoundColours {
    QColor upperTop, upperBottom, lowerTop, lowerBottom, outer;
};

std::unique_ptr<ksMaskedPicture> roundKnob(qint64 s, const RoundColours& c, bool antialias)
{
    Picture knob = makePicture(s, s);
    const qreal S = qreal(s);
    {
        ksGraphics g(knob->Image(), antialias);
        const qint64 halfRows = s / 2;
        ksMaskedPicture upper(s, halfRows);
        {
            ksGraphics ug(upper.Image(), antialias);
            DrawGradient(ug, c.upperBottom, c.upperTop, true);
        }
        ksMaskedPicture lower(s, halfRows);
        {
            ksGraphics lg(lower.Image(), antialias);
            DrawGradient(lg, c.lowerBottom, c.lowerTop, true);
        }
        g.DrawPicture(upper, 0, 0);
        g.DrawPicture(lower, 0, qreal(halfRows));
        g.SetColor(kWhite);
        g.DrawOval(1, 1, S - 2, S - 2);
        g.SetColor(c.outer);
        g.DrawOval(0, 0, S, S);
    }
    ksGraphics m(knob->Mask(), antialias);
    m.SetColor(kWhite);
    m.FillRect(0, 0, S, S);
    m.SetColor(kBlack);
    m.FillOval(0, 0, S, S);
    m.SetColor(RGB(128, 128, 128));
    m.DrawOval(0, 0, S, S);
    m.DrawOval(1, 1, S - 2, S - 2);
    return knob;
}

} // namespace

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_AquaRound()
{
    const qint64 s = horizontalBuffer() ? picBuffer->Height() - 6 : picBuffer->Width() - 6;
    const bool def = mUseDefaultColors;
    RoundColours c;
    c.upperTop = def ? RGB(230, 240, 252) : mSliderBGColor;
    c.upperBottom = def ? RGB(138, 187, 238) : Lighten(mSliderBGColor, 35);
    c.lowerTop = def ? RGB(138, 187, 238) : Lighten(mSliderBGColor, 25);
    c.lowerBottom = def ? RGB(202, 245, 252) : mSliderBGColor;
    c.outer = def ? kBlack : mSliderBorderColor;
    return roundKnob(s, c, m_antialias);
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_GraphiteRound()
{
    const qint64 s = horizontalBuffer() ? picBuffer->Height() - 6 : picBuffer->Width() - 6;
    const bool def = mUseDefaultColors;
    RoundColours c;
    c.upperTop = def ? RGB(200, 200, 200) : mSliderBGColor;
    c.upperBottom = def ? RGB(150, 150, 150) : Lighten(mSliderBGColor, 35);
    c.lowerTop = def ? RGB(125, 125, 125) : Lighten(mSliderBGColor, 25);
    c.lowerBottom = def ? RGB(100, 100, 100) : mSliderBGColor;
    c.outer = def ? RGB(100, 100, 100) : mSliderBorderColor;
    return roundKnob(s, c, m_antialias);
}

// ---------------------------------------------------------------- flat tracks

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawTrack_AquaPoint()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalBuffer();
    const qint64 w = horizontal ? picBuffer->Width() : qint64(6 * sf);
    const qint64 h = horizontal ? qint64(6 * sf) : picBuffer->Height();
    Picture track = makePicture(w, h);
    roundedMask(*track, 5, 5, m_antialias);
    const bool def = mUseDefaultColors;
    ksGraphics g(track->Image(), m_antialias);
    g.SetColor(def ? RGB(200, 200, 200) : mTrackBGColor);
    g.FillRect(0, 0, qreal(w), qreal(h));
    g.SetColor(def ? RGB(138, 187, 238) : mValueColor);
    ksSlider::FillTrack(g, knobLayout());
    drawRim(g, w, h, def ? RGB(125, 125, 125) : Darken(mTrackBorderColor, 25),
            def ? kWhite : Lighten(mTrackBorderColor, 25), w > h, 5, m_antialias);
    return track;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawTrack_GraphitePoint()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalBuffer();
    const qint64 w = horizontal ? picBuffer->Width() : qint64(6 * sf);
    const qint64 h = horizontal ? qint64(6 * sf) : picBuffer->Height();
    Picture track = makePicture(w, h);
    roundedMask(*track, 5, 5, m_antialias);
    const bool def = mUseDefaultColors;
    ksGraphics g(track->Image(), m_antialias);
    g.SetColor(def ? RGB(200, 200, 200) : mTrackBGColor);
    g.FillRect(0, 0, qreal(w), qreal(h));
    g.SetColor(def ? RGB(150, 150, 150) : mValueColor);
    ksSlider::FillTrack(g, knobLayout());
    drawRim(g, w, h, def ? RGB(125, 125, 125) : Darken(mTrackBorderColor, 25),
            def ? kWhite : Lighten(mTrackBorderColor, 25), w > h, 5, m_antialias);
    return track;
}

// ---------------------------------------------------------------- ModernDark

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_ModernDark()
{
    const qint64 s = horizontalBuffer() ? picBuffer->Height() - 6 : picBuffer->Width() - 6;
    Picture knob = makePicture(s, s);
    const qreal W = qreal(s);
    const qreal H = qreal(s);
    const bool def = mUseDefaultColors;
    {
        ksGraphics g(knob->Image(), m_antialias);
        const QColor base = def ? RGB(86, 86, 86) : mSliderBGColor;
        DrawGradient(g, Darken(base, 25), Lighten(base, 25), true);
        const qreal ix = qreal(s / 4);
        const qreal iy = qreal(s / 4);
        g.SetColor(def ? RGB(154, 154, 154) : Lighten(mSliderBorderColor, 50));
        g.FillOval(ix, iy, W - 2 * ix, H - 2 * iy);
        g.DrawOval(0, 1, W, H + 1);
        g.FillOval(ix, iy, W - 2 * ix, H - 2 * iy - 1);
        g.SetColor(def ? RGB(50, 50, 50) : Darken(mSliderBorderColor, 50));
        g.DrawOval(ix, iy, W - 2 * ix, H - 2 * iy - 1);
        g.DrawOval(0, 0, W, H);
    }
    ksGraphics m(knob->Mask(), m_antialias);
    m.SetColor(kWhite);
    m.FillRect(0, 0, W, H);
    m.SetColor(kBlack);
    m.FillOval(0, 0, W, H);
    return knob;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawTrack_ModernDark()
{
    const double sf = ScaleFactor();
    const bool horizontal = horizontalBuffer();
    const qint64 w = horizontal ? picBuffer->Width() : qint64(10 * sf);
    const qint64 h = horizontal ? qint64(10 * sf) : picBuffer->Height();
    Picture track = makePicture(w, h);
    roundedMask(*track, 5, 5, m_antialias);
    const bool def = mUseDefaultColors;
    ksGraphics g(track->Image(), m_antialias);
    g.SetColor(def ? RGB(200, 200, 200) : mTrackBGColor);
    g.FillRect(0, 0, qreal(w), qreal(h));
    const QColor c = def ? RGB(58, 144, 217) : mValueColor;
    ksSlider::FillTrackWithGradiant(g, knobLayout(), Darken(c, 25), Lighten(c, 25), m_antialias);
    drawRim(g, w, h, def ? RGB(125, 125, 125) : Darken(mTrackBorderColor, 25),
            def ? kWhite : Lighten(mTrackBorderColor, 25), w > h, 5, m_antialias);
    return track;
}

// ---------------------------------------------------------------- BlueSky

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider_BlueSky()
{
    const double sf = ScaleFactor();
    const qint64 b = horizontalBuffer() ? picBuffer->Height() : picBuffer->Width();
    const qint64 s = qint64(double(b) - 6 * sf);
    Picture knob = makePicture(s, s);
    const qreal W = qreal(s);
    const qreal H = qreal(s);
    const bool def = mUseDefaultColors;
    {
        ksGraphics g(knob->Image(), m_antialias);
        g.SetColor(def ? RGB(138, 187, 238) : mSliderBGColor);
        g.FillRect(0, 0, W, H);

        ksMaskedPicture lower(s, s / 2);
        {
            ksGraphics lg(lower.Image(), m_antialias);
            if (def)
                DrawGradient(lg, RGB(202, 245, 252), RGB(138, 187, 238), true);
            else
                DrawGradient(lg, mSliderBGColor, Lighten(mSliderBGColor, 25), true);
        }
        g.DrawPicture(lower, 0, H / 2);

        const bool horizontal = horizontalControl();
        ksMaskedPicture gloss(horizontal ? qint64(W + W / 2) : s, horizontal ? s : qint64(H + H / 2));
        {
            ksGraphics gg(gloss.Image(), m_antialias);
            gg.SetColor(kWhite);
            if (horizontal)
                gg.DrawOval(0, 0, W, H);
            else
                gg.FillRect(0, 0, W, H);
        }
        {
            ksGraphics gm(gloss.Mask(), m_antialias);
            gm.SetColor(kWhite);
            gm.FillRect(0, 0, W, H);
            ksSlider::DrawOvalGradient(gm, RGB(237, 237, 237), RGB(136, 136, 136), 0, 0, false);
        }
        if (horizontal)
            g.DrawPicture(gloss, -W / 4, -H / 2);
        else
            g.DrawPicture(gloss, -W / 2, -H / 4);

        g.SetColor(def ? Darken(RGB(138, 187, 238), 100) : mSliderBorderColor);
        g.DrawOval(0, 0, W, H);
    }
    ksGraphics m(knob->Mask(), m_antialias);
    m.SetColor(kWhite);
    m.FillRect(0, 0, W, H);
    m.SetColor(kBlack);
    m.FillOval(0, 0, W, H);
    m.SetColor(RGB(128, 128, 128));
    m.DrawOval(0, 0, W, H);
    m.DrawOval(sf, sf, W - 2 * sf, H - 2 * sf);
    return knob;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawTrack_BlueSky()
{
    const double sf = ScaleFactor();
    const qint64 t = qint64(10 * sf);
    const bool horizontal = horizontalBuffer();
    const qint64 w = horizontal ? picBuffer->Width() : t;
    const qint64 h = horizontal ? t : picBuffer->Height();
    const qreal W = qreal(w);
    const qreal H = qreal(h);
    Picture track = makePicture(w, h);
    roundedMask(*track, 5, 5, m_antialias);
    const bool def = mUseDefaultColors;
    ksGraphics g(track->Image(), m_antialias);
    g.SetColor(def ? RGB(138, 187, 238) : mTrackBGColor);
    g.FillRect(0, 0, W, H);
    const QColor c = def ? RGB(58, 144, 217) : mValueColor;
    ksSlider::FillTrackWithGradiant(g, knobLayout(), Darken(c, 25), Lighten(c, 25), m_antialias);

    const QColor highlight = ksSlider::FromColorValue(0xC8FFFFFFu); // white, transparency 200
    if (h < w) {
        ksMaskedPicture band(w, h / 3, ksMaskedPicture::Kind::Alpha);
        {
            ksGraphics bg(band.Image(), m_antialias);
            bg.SetColor(highlight);
            bg.FillRect(0, 0, W, H / 3);
        }
        g.DrawPicture(band, 0, 0);
    } else {
        ksMaskedPicture band(w / 3, h, ksMaskedPicture::Kind::Alpha);
        {
            ksGraphics bg(band.Image(), m_antialias);
            bg.SetColor(highlight);
            bg.FillRect(0, 0, W / 3, H);
        }
        g.DrawPicture(band, 0, 0);
    }
    drawRim(g, w, h, def ? RGB(125, 125, 125) : Darken(mTrackBorderColor, 25),
            def ? kWhite : Lighten(mTrackBorderColor, 25), h < w, 5, m_antialias);
    return track;
}
