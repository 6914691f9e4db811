#include "SliderTestSupport.h"

#include <QDateTime>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The browser's slider: 246 x 22 points, IndieDark, default colours, a day
// from minute 1000 to 1480.
struct BrowserSlider {
    TestSlider s;
    std::shared_ptr<TestMoments> moments;

    explicit BrowserSlider(double sf = 1.0) : s(sf)
    {
        s.resize(246, 22);
        s.SetUseDefaultColors(true);
        moments = s.moments();
        s.SetMaximum(1480);
        s.SetMinimum(1000);
        s.SetValue(1000);
    }
};

void waitForNextSecond()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == now)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

TEST(SliderPaint, NothingIsPaintedWithoutAnyEntry)
{
    TestSlider s;
    s.resize(246, 22);
    QImage img = s.paint();
    EXPECT_FALSE(s.picBuffer);
    s.moments()->noEntries = true;
    img = s.paint();
    EXPECT_FALSE(s.picBuffer);
    EXPECT_EQ(qAlpha(img.pixel(100, 11)), 0);

    // Only the empty first slot: track and knob are drawn.
    s.moments()->noEntries = false;
    img = s.paint();
    ASSERT_TRUE(s.picBuffer);
    EXPECT_EQ(qAlpha(img.pixel(100, 11)), 255);
}

TEST(SliderPaint, BufferFollowsThePixelSizeAndKnobBoundsEndInPoints)
{
    struct Case {
        double sf;
        int bw, bh;
        qint64 knobXAtMax, knobY, knobW, knobH;
    };
    const std::vector<Case> cases = {
        {1.0, 246, 22, 238, 6, 8, 10},
        {1.25, 307, 27, 237, 5, 8, 9}, // pixels: x 297, y 7, knob 10 x 12
        {2.0, 492, 44, 238, 6, 8, 10}, // pixels: x 476, y 12, knob 16 x 20
    };
    for (const Case& c : cases) {
        BrowserSlider b(c.sf);
        b.s.paint();
        ASSERT_TRUE(b.s.picBuffer);
        EXPECT_EQ(b.s.picBuffer->Width(), c.bw) << c.sf;
        EXPECT_EQ(b.s.picBuffer->Height(), c.bh) << c.sf;
        EXPECT_EQ(b.s.SliderX, 0) << c.sf;
        EXPECT_EQ(b.s.SliderY, c.knobY) << c.sf;
        EXPECT_EQ(b.s.SliderW, c.knobW) << c.sf;
        EXPECT_EQ(b.s.SliderH, c.knobH) << c.sf;
        b.s.SetValue(1480);
        b.s.paint();
        EXPECT_EQ(b.s.SliderX, c.knobXAtMax) << c.sf;
    }
}

TEST(SliderPaint, BufferIsReplacedOnlyWhenThePixelSizeChanges)
{
    BrowserSlider b;
    b.s.paint();
    const ksMaskedPicture* first = b.s.picBuffer.get();
    b.s.paint();
    EXPECT_EQ(b.s.picBuffer.get(), first);
    b.s.sf = 2.0;
    b.s.paint();
    EXPECT_EQ(b.s.picBuffer->Width(), 492);
    b.s.resize(300, 22);
    b.s.paint();
    EXPECT_EQ(b.s.picBuffer->Width(), 600);
}

TEST(SliderPaint, CompositionOfIndieDarkAtScaleFactorOne)
{
    BrowserSlider b;
    b.moments->addMinute(1180, 10);
    const QImage out = b.s.paint();
    const QImage buf = b.s.picBuffer->Flattened();

    // Knob at x 0..7, rows 6..15; its ramp row 5 is (50, 50, 50).
    EXPECT_EQ(px(buf, 4, 11), QColor(50, 50, 50));
    // Track rows 8..13: body, and the tick of minute 1180 at x 92.
    EXPECT_EQ(px(buf, 100, 10), QColor(200, 200, 200));
    EXPECT_EQ(px(buf, 92, 10), QColor(0, 255, 255));
    EXPECT_EQ(px(buf, 93, 10), QColor(200, 200, 200));
    // The tick leaves the outline rows alone: the rim ramp's top row.
    EXPECT_EQ(px(buf, 92, 8), QColor(125, 125, 125));
    // Everything else is transparent.
    EXPECT_EQ(qAlpha(buf.pixel(100, 3)), 0);
    EXPECT_EQ(qAlpha(buf.pixel(100, 18)), 0);

    // Drawn 5 points in from either side.
    EXPECT_EQ(qAlpha(out.pixel(2, 11)), 0);
    EXPECT_EQ(qAlpha(out.pixel(243, 11)), 0);
    EXPECT_EQ(qAlpha(out.pixel(7, 11)), 255);
    EXPECT_EQ(qAlpha(out.pixel(120, 11)), 255);
    EXPECT_EQ(b.s.GraphicsWidth, 246);
}

TEST(SliderPaint, ShownMomentsTickIsWhite)
{
    BrowserSlider b;
    b.moments->addMinute(1100);
    b.moments->addMinute(1180, 30);
    b.s.SetValue(1180);
    b.s.paint();
    // The knob covers the white tick in the buffer; look at the track itself.
    const auto track = b.s.DrawTrack();
    EXPECT_EQ(px(track->Image(), 51, 2), QColor(0, 255, 255));   // Int(0.5125 * 100)
    EXPECT_EQ(px(track->Image(), 92, 2), QColor(255, 255, 255)); // the moment at Value
    b.s.SetValue(1181); // between moments: no white tick
    b.s.paint();
    EXPECT_EQ(px(b.s.DrawTrack()->Image(), 92, 2), QColor(0, 255, 255));
}

TEST(SliderPaint, TicksSkipRepeatedMinutesOutOfOrderMomentsAndMomentsWithoutTime)
{
    SliderLog log;
    BrowserSlider b;
    b.moments->addMinute(1180, 10);
    b.moments->addWithoutTime();
    b.moments->addMinute(1180, 40); // same minute again: same tick
    b.moments->addMinute(1100);     // earlier than the last tick: none
    b.moments->addMinute(1300);
    b.s.paint();
    EXPECT_TRUE(log.lines.isEmpty());
    const QImage buf = b.s.picBuffer->Flattened();
    EXPECT_EQ(px(buf, 92, 10), QColor(0, 255, 255));
    EXPECT_EQ(px(buf, 51, 10), QColor(200, 200, 200));
    EXPECT_EQ(px(buf, 153, 10), QColor(0, 255, 255)); // Int(0.5125 * 300)
}

TEST(SliderPaint, VerticalKnobRunsUpwardAndStaysInside)
{
    TestSlider s;
    s.resize(22, 200);
    s.moments();
    s.SetValue(0);
    s.paint();
    EXPECT_EQ(s.SliderW, 10);
    EXPECT_EQ(s.SliderH, 8);
    EXPECT_EQ(s.SliderX, 6);
    EXPECT_EQ(s.SliderY, 192);
    s.SetValue(100);
    s.paint();
    EXPECT_EQ(s.SliderY, 0);

    // A square control is vertical; a Soft knob taller than the buffer sits at the top.
    TestSlider square;
    square.resize(22, 22);
    square.moments();
    square.SetStyle(ksTimelineSlider::Styles::Soft);
    square.paint();
    EXPECT_EQ(square.SliderH, 32);
    EXPECT_EQ(square.SliderY, 0);
}

TEST(SliderPaint, RangeKnobsAreRecordedForBothEnds)
{
    TestSlider s(2.0);
    s.resize(246, 22);
    s.moments();
    s.SetType(ksTimelineSlider::Types::Range);
    s.SetValueLow(25);
    s.SetValueHigh(75);
    s.paint();
    // Pixels: (492 - 16) * 0.25 = 119 and * 0.75 = 357; in points 59 and 178.
    EXPECT_EQ(s.SliderX, 59);
    EXPECT_EQ(s.SliderXHigh, 178);
    EXPECT_EQ(s.SliderY, 6);
    EXPECT_EQ(s.SliderYHigh, 6);

    s.SetValueHigh(25);
    s.paint();
    EXPECT_EQ(s.SliderXHigh, s.SliderX);
}

TEST(SliderPaint, UnknownStyleDrawsNothingAndKeepsTheKnobBounds)
{
    BrowserSlider b;
    b.s.SetValue(1480);
    b.s.paint();
    const qint64 x = b.s.SliderX;
    b.s.SetStyle(static_cast<ksTimelineSlider::Styles>(9));
    b.s.SetValue(1000);
    const QImage out = b.s.paint();
    EXPECT_EQ(b.s.SliderX, x);
    for (int col = 0; col < out.width(); col += 7)
        EXPECT_EQ(qAlpha(out.pixel(col, 11)), 0) << col;
}

TEST(SliderPaint, VisualTrackingOutlinesTheKnobBoundsInPoints)
{
    BrowserSlider b(2.0);
    b.s.SetVisualTracking(true);
    const QImage out = b.s.paint();
    EXPECT_EQ(px(out, 0, 6), QColor(255, 0, 0));
    EXPECT_EQ(px(out, 7, 15), QColor(255, 0, 0));
}

TEST(SliderPaint, FailuresAreLoggedOncePerSecondWithTheirStep)
{
    SliderLog log;
    TestSlider s;
    s.moments();
    s.resize(0, 22);
    waitForNextSecond();
    s.paint();
    s.paint();
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("TimeLine Paint error at line 80: "))) << log.lines[0].toStdString();
    EXPECT_FALSE(s.picBuffer);

    // A style that cannot make its knob fails inside the composition.
    waitForNextSecond();
    s.resize(246, 6);
    s.SetStyle(ksTimelineSlider::Styles::AquaRound);
    s.paint();
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[1].startsWith(QStringLiteral("TimeLine Paint error at line 130: ")));
}

TEST(SliderPaint, MaskedMaskAndBorderShadow)
{
    EXPECT_EQ(TestSlider::MaskedMask(nullptr), nullptr);

    ksMaskedPicture pic(2, 1);
    pic.Image().setPixel(0, 0, qRgb(0, 0, 0));
    const auto mm = TestSlider::MaskedMask(&pic);
    EXPECT_EQ(qGray(mm->Mask().pixel(0, 0)), 0);
    EXPECT_EQ(qGray(mm->Mask().pixel(1, 0)), 255);

    TestSlider s;
    const auto shadow = s.Draw_Border_Shadow(10);
    EXPECT_EQ(shadow->Width(), 10);
    EXPECT_EQ(shadow->Height(), 3);
    EXPECT_EQ(px(shadow->Image(), 5, 1), QColor(75, 75, 75));
    EXPECT_EQ(grey(shadow->Mask(), 9, 0), 100);
    EXPECT_EQ(grey(shadow->Mask(), 0, 1), 150);
    EXPECT_EQ(grey(shadow->Mask(), 4, 2), 200);
}

TEST(SliderPaint, AntialiasedTicksNarrowerThanAPixelStillShow)
{
    TestSlider s;
    s.resize(246, 22);
    s.SetUseDefaultColors(true);
    auto moments = s.moments();
    s.SetMaximum(1492);
    s.SetMinimum(1000); // half a pixel per minute
    s.SetValue(1000);
    moments->addMinute(1100);
    moments->addMinute(1200, 10);
    moments->addMinute(1200, 40); // the same tick again
    s.paint();
    s.SetAntialiasing(true);
    const auto track = s.DrawTrack();
    const QColor once = px(track->Image(), 50, 2);
    EXPECT_NEAR(once.red(), 100, 3);
    EXPECT_NEAR(once.green(), 228, 3);
    const QColor twice = px(track->Image(), 100, 2);
    EXPECT_NEAR(twice.red(), 50, 3);
    EXPECT_EQ(px(track->Image(), 51, 2), QColor(200, 200, 200));

    // Aliased, a half-pixel tick still covers its pixel centre.
    s.SetAntialiasing(false);
    EXPECT_EQ(px(s.DrawTrack()->Image(), 50, 2), QColor(0, 255, 255));
}

TEST(SliderPaint, ThePaintEventDrawsTheComposedPicture)
{
    ksTimelineSlider s;
    s.resize(246, 22);
    s.SetUseDefaultColors(true);
    auto moments = std::make_shared<TestMoments>();
    s.Images = moments;
    const QImage shot = s.grab().toImage();
    EXPECT_EQ(s.GraphicsWidth, qint64(246 * s.devicePixelRatioF()));
    const QColor body = QColor::fromRgba(shot.pixel(120, 10));
    EXPECT_NEAR(body.red(), 200, 2);
    EXPECT_NEAR(body.blue(), 200, 2);
}

TEST(SliderPaint, EveryMomentOfAMinuteFillsItsTickOnceMore)
{
    // One colour channel after `times` fills covering cover/255 of the pixel.
    const auto filled = [](int start, int colour, int cover, int times) {
        int v = start;
        for (int i = 0; i < times; ++i)
            v = cover >= 255 ? colour : (colour * cover + v * (255 - cover) + 127) / 255;
        return v;
    };
    // Moments in minute 1100 and then in minute 1101; with less than a pixel
    // per minute both ticks fall on the column given.
    struct Case {
        qint64 range;
        int inFirst, inSecond;
        qint64 value;
        bool antialias;
        int column, cover;
    };
    const Case cases[] = {
        {492, 1, 0, 1000, true, 50, 128},    // half a pixel per minute, one moment
        {492, 12, 0, 1000, true, 50, 128},   // a minute of 5-second captures
        {492, 60, 0, 1000, true, 50, 128},   // every second
        {492, 7, 5, 1101, true, 50, 128},    // the next minute's white tick over the same pixel
        {492, 5, 7, 1100, true, 50, 128},    // and the other way round
        {1968, 3, 30, 1000, true, 12, 32},   // an eighth of a pixel per minute
        {160, 20, 0, 1000, true, 154, 137},  // more than a pixel: the partly covered column
        {492, 12, 3, 1000, false, 50, 255},  // aliased: the pixel is the tick's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", " << c.inFirst << " + " << c.inSecond);
        TestSlider s;
        s.resize(246, 22);
        s.SetUseDefaultColors(true);
        s.SetAntialiasing(c.antialias);
        auto moments = s.moments();
        s.SetMaximum(1000 + c.range);
        s.SetMinimum(1000);
        s.SetValue(c.value);
        s.paint();
        const QImage before = s.DrawTrack()->Image();
        for (int i = 0; i < c.inFirst; ++i)
            moments->addMinute(1100, i * 60 / c.inFirst);
        for (int i = 0; i < c.inSecond; ++i)
            moments->addMinute(1101, i * 60 / c.inSecond);
        s.paint();
        const QImage after = s.DrawTrack()->Image();
        ASSERT_EQ(after.size(), before.size());
        const QRgb first = c.value == 1100 ? qRgb(255, 255, 255) : qRgb(0, 255, 255);
        const QRgb second = c.value == 1101 ? qRgb(255, 255, 255) : qRgb(0, 255, 255);
        const bool secondHere = c.range != 160; // a wide tick of 1101 starts further right
        for (int y = 1; y < after.height() - 1; ++y) {
            const QRgb b = before.pixel(c.column, y);
            int rgb[3] = {qRed(b), qGreen(b), qBlue(b)};
            const int firstC[3] = {qRed(first), qGreen(first), qBlue(first)};
            const int secondC[3] = {qRed(second), qGreen(second), qBlue(second)};
            for (int k = 0; k < 3; ++k) {
                rgb[k] = filled(rgb[k], firstC[k], c.cover, c.inFirst);
                if (secondHere)
                    rgb[k] = filled(rgb[k], secondC[k], c.cover, c.inSecond);
            }
            EXPECT_EQ(px(after, c.column, y), QColor(rgb[0], rgb[1], rgb[2])) << "row " << y;
        }
        // Beyond the ticks the track is as it was.
        EXPECT_EQ(px(after, 200, 2), px(before, 200, 2));
    }
}
