#include "SliderTestSupport.h"

#include "browser/ksMaskedPicture.h"
#include "browser/ksSliderPrimitives.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

using namespace ksSlider;

namespace {

struct ColourCase {
    QColor in;
    qint64 amount;
    bool lighten;
    QColor expected;
};

QImage opaque(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace

TEST(SliderColour, DarkenAndLightenClampEachChannelAndDropAlpha)
{
    const std::vector<ColourCase> cases = {
        {QColor(50, 50, 50), 25, true, QColor(75, 75, 75)},
        {QColor(50, 50, 50), 25, false, QColor(25, 25, 25)},
        {QColor(25, 25, 25), 25, false, QColor(0, 0, 0)},
        {QColor(230, 230, 230), 25, true, QColor(255, 255, 255)},
        {QColor(240, 10, 10), 25, true, QColor(255, 35, 35)},
        {QColor(10, 10, 10), 25, false, QColor(0, 0, 0)},
        {QColor(100, 100, 100), 200, true, QColor(255, 255, 255)},
        {QColor(230, 240, 252), 110, true, QColor(255, 255, 255)},
        {QColor(138, 187, 238), 60, true, QColor(198, 247, 255)},
        {QColor(10, 20, 30, 100), 0, true, QColor(10, 20, 30)},
    };
    for (const ColourCase& c : cases) {
        const QColor out = c.lighten ? Lighten(c.in, c.amount) : Darken(c.in, c.amount);
        EXPECT_EQ(out, c.expected) << c.in.name().toStdString() << (c.lighten ? " +" : " -") << c.amount;
        EXPECT_EQ(out.alpha(), 255);
    }
    EXPECT_EQ(RGB(-25, 300, 128), QColor(0, 255, 128));
    EXPECT_EQ(RGB(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0), QColor(0, 255, 0));
}

TEST(SliderColour, ColourValueAlphaZeroIsOpaque)
{
    EXPECT_EQ(FromColorValue(0x00FFFFFFu), QColor(255, 255, 255, 255));
    EXPECT_EQ(FromColorValue(0x0000FFFFu), QColor(0, 255, 255, 255));
    EXPECT_EQ(FromColorValue(0xC8FFFFFFu).alpha(), 55);
    EXPECT_EQ(FromColorValue(0xFF000000u).alpha(), 0);
    EXPECT_EQ(ToColorValue(QColor(102, 255, 254)), 0x0066FFFEu);
    EXPECT_EQ(ToColorValue(FromColorValue(0x7F123456u)), 0x7F123456u);
}

TEST(SliderGradient, VerticalRampRowsTruncateAndLeaveFromColourCurrent)
{
    QImage img = opaque(4, 10);
    ksGraphics g(img, false);
    DrawGradient(g, QColor(100, 100, 100), QColor(0, 0, 0), true);
    EXPECT_EQ(g.Color(), QColor(0, 0, 0));
    g.Painter().end();
    EXPECT_EQ(px(img, 2, 0), QColor(0, 0, 0));
    EXPECT_EQ(px(img, 2, 5), QColor(50, 50, 50));
    EXPECT_EQ(px(img, 0, 9), QColor(90, 90, 90));
    EXPECT_EQ(px(img, 3, 9), QColor(90, 90, 90));

    // A mix of 33.33 is 33, never 34.
    QImage third = opaque(1, 3);
    ksGraphics g3(third, false);
    DrawGradient(g3, QColor(100, 100, 100), QColor(0, 0, 0), true);
    g3.Painter().end();
    EXPECT_EQ(px(third, 0, 1), QColor(33, 33, 33));
    EXPECT_EQ(px(third, 0, 2), QColor(66, 66, 66));
}

TEST(SliderGradient, HorizontalRampRunsAcrossColumns)
{
    QImage img = opaque(10, 3);
    {
        ksGraphics g(img, false);
        DrawGradient(g, QColor(200, 100, 0), QColor(0, 100, 200), false);
    }
    EXPECT_EQ(px(img, 0, 1), QColor(0, 100, 200));
    EXPECT_EQ(px(img, 5, 1), QColor(100, 100, 100));
    EXPECT_EQ(px(img, 9, 2), QColor(180, 100, 20));
}

TEST(SliderGradient, OvalRampRingsFollowTheHeight)
{
    QImage img = opaque(18, 18);
    {
        ksGraphics g(img, false);
        DrawOvalGradient(g, QColor(237, 237, 237), QColor(136, 136, 136), 0, 0, true);
    }
    // fillFirst paints the corners in the outer colour; the centre ring is the inner one.
    EXPECT_EQ(px(img, 0, 0), QColor(136, 136, 136));
    EXPECT_EQ(px(img, 9, 0), QColor(136, 136, 136));
    // Ring 3 (t = 1/3) covers the column x = 3 on the middle row.
    EXPECT_EQ(px(img, 3, 9), QColor(169, 169, 169));
    // Towards the centre the rings reach the inner colour's side.
    EXPECT_GE(px(img, 8, 8).red(), 214);
    EXPECT_LE(px(img, 8, 8).red(), 237);
}

TEST(SliderGradient, DiamondUsesTruncatedHalves)
{
    QImage img = opaque(16, 18);
    {
        ksGraphics g(img, false);
        g.SetColor(Qt::black);
        FillDiamond(g);
    }
    EXPECT_EQ(grey(img, 8, 9), 0);   // centre
    EXPECT_EQ(grey(img, 8, 1), 0);   // near the top point
    EXPECT_EQ(grey(img, 1, 1), 255); // outside, top-left corner
    EXPECT_EQ(grey(img, 15, 17), 255);
}

TEST(SliderTrackFill, ValuePartFollowsKnobLayoutAndType)
{
    // Horizontal 200 x 6, one knob at 50, 9 wide: filled up to 54.5.
    QImage img = opaque(200, 6);
    KnobLayout k;
    k.sliderX = 50;
    k.sliderW = 9;
    {
        ksGraphics g(img, true);
        g.SetColor(Qt::black);
        FillTrack(g, k);
    }
    EXPECT_EQ(grey(img, 53, 3), 0);
    EXPECT_GT(grey(img, 54, 3), 0); // half covered
    EXPECT_LT(grey(img, 54, 3), 255);
    EXPECT_EQ(grey(img, 55, 3), 255);

    // Range: from the low knob's centre to the high knob's right edge.
    QImage range = opaque(200, 6);
    k.type = 1;
    k.sliderX = 40;
    k.sliderXHigh = 140;
    k.sliderW = 10;
    {
        ksGraphics g(range, false);
        g.SetColor(Qt::black);
        FillTrack(g, k);
    }
    EXPECT_EQ(grey(range, 44, 3), 255);
    EXPECT_EQ(grey(range, 45, 3), 0);
    EXPECT_EQ(grey(range, 149, 3), 0);
    EXPECT_EQ(grey(range, 150, 3), 255);

    // Any other kind fills nothing.
    QImage other = opaque(200, 6);
    k.type = 2;
    {
        ksGraphics g(other, false);
        g.SetColor(Qt::black);
        FillTrack(g, k);
    }
    EXPECT_EQ(other, opaque(200, 6));

    // Vertical, one knob: from the knob's centre down.
    QImage vertical = opaque(6, 100);
    KnobLayout kv;
    kv.sliderY = 40;
    kv.sliderH = 10;
    {
        ksGraphics g(vertical, false);
        g.SetColor(Qt::black);
        FillTrack(g, kv);
    }
    EXPECT_EQ(grey(vertical, 3, 44), 255);
    EXPECT_EQ(grey(vertical, 3, 45), 0);
    EXPECT_EQ(grey(vertical, 3, 99), 0);
}

TEST(SliderTrackFill, GradientValuePartRampsAcrossAndSkipsEmptyParts)
{
    QImage img = opaque(100, 10);
    KnobLayout k;
    k.sliderX = 20;
    k.sliderW = 10; // part is 25 wide
    {
        ksGraphics g(img, false);
        g.SetColor(QColor(1, 2, 3));
        FillTrackWithGradiant(g, k, QColor(100, 100, 100), QColor(0, 0, 0), false);
        EXPECT_EQ(g.Color(), QColor(1, 2, 3));
    }
    EXPECT_EQ(px(img, 10, 0), QColor(0, 0, 0));
    EXPECT_EQ(px(img, 24, 5), QColor(50, 50, 50));
    EXPECT_EQ(px(img, 25, 5), QColor(255, 255, 255));

    // A range with both knobs at one place has no value part.
    QImage empty = opaque(100, 10);
    k.type = 1;
    k.sliderXHigh = k.sliderX;
    {
        ksGraphics g(empty, false);
        FillTrackWithGradiant(g, k, Qt::black, Qt::black, false);
    }
    EXPECT_EQ(empty, opaque(100, 10));

    // Type 2 draws the range form.
    QImage other = opaque(100, 10);
    k.type = 2;
    k.sliderXHigh = 60;
    {
        ksGraphics g(other, false);
        FillTrackWithGradiant(g, k, Qt::black, Qt::black, false);
    }
    EXPECT_EQ(grey(other, 24, 5), 255);
    EXPECT_EQ(grey(other, 25, 5), 0);
    EXPECT_EQ(grey(other, 64, 5), 0);
    EXPECT_EQ(grey(other, 65, 5), 255);
}

TEST(SliderPicture, SidesOutsideTheRangeFail)
{
    for (auto [w, h] : std::vector<std::pair<qint64, qint64>>{{0, 5}, {5, 0}, {-1, 5}, {32768, 1}, {1, 40000}})
        EXPECT_THROW(ksMaskedPicture(w, h), platform::OutOfBoundsException) << w << " x " << h;
    EXPECT_NO_THROW(ksMaskedPicture(32767, 1));
}

TEST(SliderPicture, MaskGreysBecomeTransparencyWhenFlattened)
{
    ksMaskedPicture pic(3, 1);
    pic.Image().fill(QColor(200, 100, 50));
    EXPECT_FALSE(pic.HasMask());
    EXPECT_EQ(qAlpha(pic.Flattened().pixel(0, 0)), 255);

    QImage& mask = pic.Mask();
    EXPECT_EQ(qGray(mask.pixel(0, 0)), 255); // a new mask is white
    mask.setPixel(0, 0, qRgb(0, 0, 0));
    mask.setPixel(1, 0, qRgb(128, 128, 128));
    const QImage flat = pic.Flattened();
    EXPECT_EQ(flat.pixel(0, 0), qRgba(200, 100, 50, 255));
    EXPECT_EQ(qAlpha(flat.pixel(1, 0)), 127);
    EXPECT_EQ(flat.pixel(2, 0), 0u);

    // A picture with its own transparency derives its mask from it.
    ksMaskedPicture alpha(2, 1, ksMaskedPicture::Kind::Alpha);
    alpha.Image().setPixel(1, 0, qRgba(10, 10, 10, 255));
    const QImage derived = alpha.MaskOrDerived();
    EXPECT_EQ(qGray(derived.pixel(0, 0)), 255);
    EXPECT_EQ(qGray(derived.pixel(1, 0)), 0);
}
