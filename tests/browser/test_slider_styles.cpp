#include "SliderTestSupport.h"

#include <gtest/gtest.h>

using Styles = ksTimelineSlider::Styles;

namespace {

struct SizeCase {
    Styles style;
    double sf;
    QSize knob;
    QSize track;
};

// The browser-sized control (246 x 22 points) with default colours, the
// value at the minimum, painted once so that the buffer exists.
struct Styled {
    TestSlider s;
    explicit Styled(Styles style, double sf = 1.0, QSize size = QSize(246, 22)) : s(sf)
    {
        s.resize(size);
        s.moments();
        s.SetUseDefaultColors(true);
        s.SetStyle(style);
        s.paint();
    }
    std::unique_ptr<ksMaskedPicture> knob() { return s.DrawSlider(); }
    std::unique_ptr<ksMaskedPicture> track()
    {
        // The track styles read the knob bounds in buffer pixels, as during a composition.
        s.SliderX = 0;
        s.SliderW = s.DrawSlider()->Width();
        s.SliderH = s.DrawSlider()->Height();
        return s.DrawTrack();
    }
};

} // namespace

TEST(SliderStyles, PictureSizesPerStyleAndScaleFactor)
{
    const std::vector<SizeCase> cases = {
        {Styles::IndieDark, 1, {8, 10}, {246, 6}},       {Styles::IndieDark, 1.25, {10, 12}, {307, 7}},
        {Styles::IndieDark, 2, {16, 20}, {492, 12}},     {Styles::Soft, 1, {32, 21}, {246, 22}},
        {Styles::Soft, 1.25, {40, 26}, {307, 27}},       {Styles::Soft, 2, {64, 43}, {492, 44}},
        {Styles::AquaRound, 1, {16, 16}, {246, 6}},      {Styles::AquaRound, 2, {38, 38}, {492, 12}},
        {Styles::GraphiteRound, 1, {16, 16}, {246, 6}},  {Styles::GraphiteRound, 1.25, {21, 21}, {307, 7}},
        {Styles::AquaPoint, 1, {16, 18}, {246, 6}},      {Styles::AquaPoint, 2, {32, 36}, {492, 12}},
        {Styles::GraphitePoint, 1.25, {20, 22}, {307, 7}}, {Styles::GraphitePoint, 1.5, {24, 27}, {369, 9}},
        {Styles::LightHandles, 1, {18, 18}, {246, 6}},   {Styles::LightHandles, 1.25, {22, 22}, {307, 7}},
        {Styles::LightHandles, 2, {36, 36}, {492, 12}},  {Styles::ModernDark, 1, {16, 16}, {246, 10}},
        {Styles::ModernDark, 1.25, {21, 21}, {307, 12}}, {Styles::ModernDark, 2, {38, 38}, {492, 20}},
        {Styles::BlueSky, 1, {16, 16}, {246, 10}},       {Styles::BlueSky, 1.25, {19, 19}, {307, 12}},
        {Styles::BlueSky, 2, {32, 32}, {492, 20}},
    };
    for (const SizeCase& c : cases) {
        Styled st(c.style, c.sf);
        const QString what = st.s.StyleName(qint64(c.style)) + QStringLiteral(" at ") + QString::number(c.sf);
        auto k = st.knob();
        auto t = st.track();
        ASSERT_TRUE(k && t) << what.toStdString();
        EXPECT_EQ(QSize(k->Width(), k->Height()), c.knob) << what.toStdString();
        EXPECT_EQ(QSize(t->Width(), t->Height()), c.track) << what.toStdString();
    }
}

TEST(SliderStyles, VerticalControlsTurnKnobsAndTracks)
{
    const std::vector<SizeCase> cases = {
        {Styles::IndieDark, 1, {10, 8}, {6, 200}},   {Styles::Soft, 1, {21, 32}, {22, 200}},
        {Styles::AquaRound, 1, {16, 16}, {6, 200}},  {Styles::AquaPoint, 1, {18, 16}, {6, 200}},
        {Styles::LightHandles, 1, {18, 18}, {6, 200}}, {Styles::ModernDark, 1, {16, 16}, {10, 200}},
        {Styles::BlueSky, 1, {16, 16}, {10, 200}},
    };
    for (const SizeCase& c : cases) {
        Styled st(c.style, c.sf, QSize(22, 200));
        auto k = st.knob();
        st.s.SliderY = 100;
        auto t = st.s.DrawTrack();
        EXPECT_EQ(QSize(k->Width(), k->Height()), c.knob) << st.s.StyleName(qint64(c.style)).toStdString();
        EXPECT_EQ(QSize(t->Width(), t->Height()), c.track) << st.s.StyleName(qint64(c.style)).toStdString();
    }
}

TEST(SliderStyles, IndieDarkPixels)
{
    Styled st(Styles::IndieDark);
    auto k = st.knob();
    EXPECT_EQ(px(k->Image(), 4, 5), QColor(50, 50, 50));
    EXPECT_EQ(px(k->Image(), 4, 0), QColor(0, 0, 0)); // outline
    EXPECT_EQ(grey(k->Mask(), 4, 5), 0);
    EXPECT_EQ(grey(k->Mask(), 0, 0), 255); // rounded corner
    auto t = st.track();
    EXPECT_EQ(px(t->Image(), 100, 3), QColor(200, 200, 200));
    EXPECT_EQ(grey(t->Mask(), 100, 3), 0);
    EXPECT_EQ(grey(t->Mask(), 0, 0), 255);

    // Own colours: the ramp from SliderBGColor, the body from TrackBGColor;
    // an outline ramp of a light border asks for channels above 255.
    st.s.SetUseDefaultColors(false);
    st.s.SetSliderBGColor(QColor(50, 50, 50));
    st.s.SetTrackBGColor(QColor(10, 20, 30));
    st.s.SetTrackBorderColor(QColor(240, 240, 240));
    k = st.knob();
    EXPECT_EQ(px(k->Image(), 4, 5), QColor(50, 50, 50));
    t = st.track();
    EXPECT_EQ(px(t->Image(), 100, 3), QColor(10, 20, 30));
    EXPECT_EQ(px(t->Image(), 100, 0), QColor(215, 215, 215));
}

TEST(SliderStyles, SoftPixels)
{
    Styled st(Styles::Soft);
    auto k = st.knob();
    EXPECT_EQ(px(k->Image(), 16, 10), QColor(152, 152, 162));
    EXPECT_EQ(grey(k->Mask(), 16, 10), 0);
    EXPECT_EQ(grey(k->Mask(), 0, 0), 255);
    auto t = st.track(); // value part 16 wide from the left
    EXPECT_EQ(px(t->Image(), 200, 11), QColor(212, 212, 212));
    EXPECT_EQ(px(t->Image(), 8, 11), QColor(225, 225, 225));
}

TEST(SliderStyles, RoundKnobsAndFlatTracks)
{
    struct Case {
        Styles style;
        QColor upper, lower, value;
    };
    for (const Case& c : std::vector<Case>{
             {Styles::AquaRound, QColor(184, 213, 245), QColor(170, 216, 245), QColor(138, 187, 238)},
             {Styles::GraphiteRound, QColor(175, 175, 175), QColor(112, 112, 112), QColor(150, 150, 150)}}) {
        Styled st(c.style);
        auto k = st.knob();
        const std::string name = st.s.StyleName(qint64(c.style)).toStdString();
        EXPECT_EQ(px(k->Image(), 8, 4), c.upper) << name;
        EXPECT_EQ(px(k->Image(), 8, 12), c.lower) << name;
        EXPECT_EQ(grey(k->Mask(), 8, 8), 0) << name;
        EXPECT_EQ(grey(k->Mask(), 0, 0), 255) << name;
        EXPECT_EQ(grey(k->Mask(), 0, 8), 128) << name; // half-transparent rim
        auto t = st.track();
        EXPECT_EQ(px(t->Image(), 3, 3), c.value) << name;
        EXPECT_EQ(px(t->Image(), 100, 3), QColor(200, 200, 200)) << name;
    }

    // Own colours of the Aqua round knob.
    Styled own(Styles::AquaRound);
    own.s.SetUseDefaultColors(false);
    own.s.SetSliderBGColor(QColor(100, 150, 200));
    auto k = own.knob();
    EXPECT_EQ(px(k->Image(), 8, 2), QColor(108, 158, 208)); // upper ramp from the colour to +35
    EXPECT_EQ(px(k->Image(), 8, 8), QColor(125, 175, 225));             // lower ramp starts lightened by 25
}

TEST(SliderStyles, PointedKnobOutlineMaskAndBody)
{
    Styled st(Styles::AquaPoint);
    auto mask = st.s.DrawSlider_AquaPoint_Mask();
    EXPECT_EQ(QSize(mask->Width(), mask->Height()), QSize(16, 18));
    EXPECT_EQ(grey(mask->Image(), 8, 2), 0);   // rounded top half
    EXPECT_EQ(grey(mask->Image(), 8, 16), 0);  // towards the point
    EXPECT_EQ(grey(mask->Image(), 1, 16), 255);
    EXPECT_EQ(grey(mask->Image(), 14, 16), 255);

    auto border = st.s.DrawSlider_AquaPoint_Border();
    EXPECT_EQ(px(border->Image(), 8, 8), QColor(0, 0, 0));
    EXPECT_EQ(grey(border->Mask(), 8, 0), 100);  // outer edge
    EXPECT_EQ(grey(border->Mask(), 8, 1), 200);  // faint inner edge
    EXPECT_EQ(grey(border->Mask(), 8, 5), 255);
    EXPECT_EQ(grey(border->Mask(), 0, 9), 100);  // the side of the point starts at the middle line
    EXPECT_EQ(grey(border->Mask(), 0, 12), 255); // rounded outline erased below it

    auto k = st.knob();
    EXPECT_EQ(px(k->Image(), 8, 9), QColor(170, 180, 192));
    EXPECT_EQ(px(k->Image(), 8, 4), QColor(176, 198, 220));
    EXPECT_EQ(k->Mask(), mask->Image());

    // The Graphite knob has the same shape and greys; colour properties do not touch it.
    Styled gr(Styles::GraphitePoint);
    auto gk = gr.knob();
    EXPECT_EQ(px(gk->Image(), 8, 9), QColor(90, 90, 90));
    gr.s.SetUseDefaultColors(false);
    gr.s.SetSliderBGColor(QColor(1, 2, 3));
    EXPECT_EQ(gr.knob()->Image(), gk->Image());

    // A square control points the knob to the right.
    Styled sq(Styles::AquaPoint, 1, QSize(40, 40));
    auto vm = sq.s.DrawSlider_AquaPoint_Mask();
    EXPECT_EQ(QSize(vm->Width(), vm->Height()), QSize(18, 16));
    EXPECT_EQ(grey(vm->Image(), 16, 8), 0);
    EXPECT_EQ(grey(vm->Image(), 16, 1), 255);
}

TEST(SliderStyles, LightHandlesGripAndTransparency)
{
    Styled st(Styles::LightHandles);
    auto k = st.knob();
    EXPECT_FALSE(k->HasMask());
    const QImage img = k->Image();
    EXPECT_EQ(px(img, 4, 9), QColor(225, 225, 225));
    EXPECT_EQ(px(img, 7, 9), QColor(150, 150, 150));
    EXPECT_EQ(px(img, 8, 9), QColor(250, 250, 250));
    EXPECT_EQ(px(img, 11, 9), QColor(150, 150, 150));
    EXPECT_EQ(px(img, 12, 9), QColor(250, 250, 250));
    EXPECT_EQ(px(img, 7, 2), QColor(225, 225, 225)); // lines stop 3 short of the edge

    // In the buffer the knob is opaque and nothing around it is.
    const QImage buf = st.s.picBuffer->Flattened();
    EXPECT_EQ(qAlpha(buf.pixel(9, 3)), 255);
    EXPECT_EQ(qAlpha(buf.pixel(40, 3)), 0);

    Styled vertical(Styles::LightHandles, 1, QSize(22, 22));
    const QImage v = vertical.knob()->Image();
    EXPECT_EQ(px(v, 9, 7), QColor(150, 150, 150));
    EXPECT_EQ(px(v, 9, 8), QColor(250, 250, 250));
}

TEST(SliderStyles, ModernDarkPixels)
{
    Styled st(Styles::ModernDark);
    auto k = st.knob();
    EXPECT_EQ(px(k->Image(), 8, 8), QColor(154, 154, 154)); // inner dot
    EXPECT_EQ(px(k->Image(), 8, 3), QColor(101, 101, 101)); // shading row 3
    const int rim = grey(k->Mask(), 0, 8);
    EXPECT_TRUE(rim == 0 || rim == 255) << rim; // a hard edge
    auto t = st.track();
    EXPECT_EQ(px(t->Image(), 3, 5), QColor(58, 144, 217));
    EXPECT_EQ(px(t->Image(), 100, 5), QColor(200, 200, 200));
}

TEST(SliderStyles, BlueSkyPixels)
{
    Styled st(Styles::BlueSky);
    auto k = st.knob();
    EXPECT_EQ(px(k->Image(), 8, 12), QColor(170, 216, 245));
    EXPECT_EQ(px(k->Image(), 0, 8), QColor(38, 87, 138));
    EXPECT_EQ(grey(k->Mask(), 8, 8), 0);
    EXPECT_EQ(grey(k->Mask(), 0, 8), 128);
    EXPECT_EQ(grey(k->Mask(), 1, 8), 128);
    auto t = st.track();
    EXPECT_EQ(px(t->Image(), 100, 7), QColor(138, 187, 238));
    EXPECT_EQ(px(t->Image(), 3, 5), QColor(58, 144, 217));
    const QColor highlight = px(t->Image(), 100, 1);
    EXPECT_GT(highlight.red(), 138);
    EXPECT_LT(highlight.red(), 255);
}
