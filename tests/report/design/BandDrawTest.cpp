#include "BandTestSupport.h"

#include "TestSupport.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/design/PrintText.h"

using namespace OXB_PrintKit;
using bandtest::band;
using bandtest::item;
using bandtest::rgb;

namespace {

constexpr QRgb kGrey = 0x808080;
constexpr QRgb kStrip = 0xD2B48C;

// Paints one band through both passes on a grey page, as the canvas does.
QImage paint(PrintBand& b, bool offset = false, int w = 612, int h = 160)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgb(kGrey));
    {
        platform::Graphics g(image);
        b.DrawPass1(g, 1.0, offset);
        b.DrawPass2(g, 1.0, offset);
    }
    return image;
}

bool isBlack(QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; }

int blackPixels(const QImage& image, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += isBlack(rgb(image, x, y)) ? 1 : 0;
    return n;
}

} // namespace

TEST(BandDraw, PassOneStretchesBetweenTheMarginsAndFills)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    bandtest::BandCanvas canvas;
    struct Case {
        const char* what;
        quint32 fill;
        bool selected;
        bool visible;
        QRgb inside;
    };
    const Case cases[] = {
        {"opaque white: no fill", 0x00FFFFFFu, false, true, kGrey},
        {"invisible white: no fill", 0xFFFFFFFFu, false, true, kGrey},
        {"red", 0x00FF0000u, false, true, 0xFF0000},
        {"selected, whatever the fill", 0x00FF0000u, true, true, 0xEFEDFF},
        {"hidden: hatch only, no fill", 0x00FF0000u, true, false, kGrey},
    };
    for (const Case& c : cases) {
        auto b = band(QStringLiteral("Body"), QString(), &canvas);
        b->setTop(20);
        b->setHeight(40);
        b->setFillColor(platform::colorFromValue(c.fill));
        b->setSelected(c.selected);
        b->setVisible(c.visible);
        const QImage image = paint(*b);
        EXPECT_EQ(b->Left(), 36) << c.what;
        EXPECT_EQ(b->Width(), 540) << c.what;
        // (47, 30) lies between two hatch lines.
        EXPECT_EQ(rgb(image, 47, 30), c.inside) << c.what;
        EXPECT_EQ(rgb(image, 20, 30), kGrey) << c.what << ": left of the margin";
        EXPECT_EQ(rgb(image, 590, 30), kGrey) << c.what << ": right of the margin";
        EXPECT_EQ(rgb(image, 300, 65), kStrip) << c.what << ": the label strip keeps its colour";
        EXPECT_EQ(rgb(image, 300, 75), kGrey) << c.what << ": below the strip";
    }
    // White with another transparency byte is a fill like any other.
    auto half = band(QStringLiteral("Body"), QString(), &canvas);
    half->setHeight(40);
    half->setFillColor(platform::colorFromValue(0x80FFFFFFu));
    const QRgb c = rgb(paint(*half), 100, 10);
    EXPECT_NE(c, kGrey);
    EXPECT_GT(qRed(c), 0x90);
}

TEST(BandDraw, HatchOfAHiddenBand)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    bandtest::BandCanvas canvas;
    canvas.left = 0;
    canvas.right = 0;
    canvas.width = 70;
    auto b = band(QStringLiteral("Body"), QString(), &canvas);
    b->setHeight(20);
    b->setVisible(false);
    const QImage image = paint(*b, false, 120, 40);
    auto hatched = [&](int x, int y) {
        const QRgb p = rgb(image, x, y);
        return p != kGrey && qBlue(p) > qRed(p);
    };
    // First family from x = 0, 20, 40, 60 going right, second from 20 ... 80
    // going left; both run from the top to the band's bottom.
    EXPECT_TRUE(hatched(10, 10));
    EXPECT_TRUE(hatched(65, 5)) << "first family at 60";
    EXPECT_TRUE(hatched(65, 15)) << "second family at 80";
    EXPECT_FALSE(hatched(10, 2));
    EXPECT_FALSE(hatched(80, 10)) << "nothing beyond the band";
    EXPECT_EQ(rgb(image, 30, 25), kStrip);
}

TEST(BandDraw, AHugeHiddenBandPaintsOnlyWhatShows)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    // A band claiming a width of 10^12 pixels still paints in one pass over
    // the visible page.
    bandtest::BandCanvas canvas;
    canvas.width = 1e12;
    auto b = band(QStringLiteral("Body"), QString(), &canvas);
    b->setHeight(1e9);
    b->setVisible(false);
    const QImage image = paint(*b, false, 200, 60);
    int hatched = 0;
    for (int x = 36; x < 200; ++x)
        hatched += rgb(image, x, 30) != kGrey ? 1 : 0;
    EXPECT_GT(hatched, 0);
}

TEST(BandDraw, OffsetFlagPlacesTheBandByIndex)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    bandtest::BandCanvas canvas;
    auto b = band(QStringLiteral("Body"), QString(), &canvas);
    b->setTop(10);
    b->setHeight(20);
    b->Index = 3;
    const QImage flat = paint(*b, false);
    EXPECT_EQ(rgb(flat, 300, 35), kStrip);
    const QImage shifted = paint(*b, true);
    EXPECT_EQ(rgb(shifted, 300, 35), kGrey);
    EXPECT_EQ(rgb(shifted, 300, 65), kStrip) << "30 pixels lower";
}

TEST(BandDraw, BordersLabelAndScriptMarker)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    bandtest::BandCanvas canvas;
    auto b = band(QStringLiteral("Break"), QStringLiteral("orders.customer"), &canvas);
    b->setTop(20);
    b->setHeight(40);
    QImage image = paint(*b);
    EXPECT_FALSE(isBlack(rgb(image, 300, 20)));
    EXPECT_FALSE(isBlack(rgb(image, 300, 59)));
    EXPECT_GT(blackPixels(image, 36, 60, 200, 70), 20) << "the label";
    EXPECT_EQ(blackPixels(image, 500, 60, 576, 70), 0) << "no script marker";

    b->BorderTop = true;
    b->BorderBottom = true;
    b->setScript(QStringLiteral("x = 1"));
    image = paint(*b);
    EXPECT_TRUE(isBlack(rgb(image, 300, 20)));
    EXPECT_TRUE(isBlack(rgb(image, 300, 59)));
    EXPECT_FALSE(isBlack(rgb(image, 300, 58)));
    EXPECT_GT(blackPixels(image, 500, 60, 576, 70), 20) << "the marker at the right end";
    EXPECT_EQ(blackPixels(image, 577, 60, 612, 70), 0);

    // Without a canvas the first pass fails before drawing anything.
    auto loose = band(QStringLiteral("Body"));
    QImage page = bandtest::whiteImage(100, 100);
    platform::Graphics g(page);
    EXPECT_THROW(loose->DrawPass1(g, 1.0, false), platform::NilObjectException);
}

TEST(BandDraw, HiddenItemsShowOnlyWhenTheCanvasShowsThem)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    bandtest::BandCanvas canvas;
    auto b = band(QStringLiteral("Body"), QString(), &canvas);
    b->setHeight(60);
    auto t = item(QStringLiteral("text"), 50, 10, 100, 30, QString(), &canvas);
    t->setVisible(false);
    b->AppendItem(t);
    auto drawnAround = [&](const QImage& image) {
        int changed = 0;
        for (int x = 80; x < 200; ++x)
            changed += rgb(image, x, 10) != kGrey ? 1 : 0;
        return changed;
    };
    canvas.showInvisible = true;
    EXPECT_GT(drawnAround(paint(*b)), 0);
    canvas.showInvisible = false;
    EXPECT_EQ(drawnAround(paint(*b)), 0);
}

TEST(BandSizing, MinimumHeightIsTheLowestItemBottom)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    const struct {
        QVector<std::pair<double, double>> items; // top, height
        double expected;
    } cases[] = {
        {{}, 10},
        {{{20, 14.6}}, 34},
        {{{2, 5}}, 10},
        {{{2, 5}, {40, 3.9}, {10, 10}}, 43},
    };
    for (const auto& c : cases) {
        auto b = band(QStringLiteral("Body"));
        for (const auto& [top, height] : c.items) {
            auto i = item(QStringLiteral("constant"), 0, top, 10, height);
            i->setVisible(false); // hidden items count too
            b->AppendItem(i);
        }
        b->MinimumHeight = 99;
        b->UpdateMinimumHeight();
        EXPECT_EQ(b->MinimumHeight, c.expected);
    }
}

TEST(BandSizing, CalcWidthFitsTheItems)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto b = band(QStringLiteral("Body"));
    b->setLeft(36);
    b->setWidth(540);
    b->CalcWidth();
    EXPECT_EQ(b->Left(), 36) << "an empty band is left as it is";
    EXPECT_EQ(b->Width(), 540);

    b->AppendItem(item(QStringLiteral("constant"), 30, 0, 100, 10));
    auto hidden = item(QStringLiteral("constant"), 50, 0, 200.7, 10);
    hidden->setVisible(false);
    b->AppendItem(hidden);
    b->CalcWidth();
    EXPECT_EQ(b->Left(), 30);
    EXPECT_EQ(b->Width(), 220);
}

TEST(BandSizing, CalcHeightLetsTextItemsTakeTheirHeight)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    QImage page = bandtest::whiteImage(100, 100);
    platform::Graphics g(page);

    auto empty = band(QStringLiteral("Body"));
    empty->setTop(50);
    empty->setLeft(36);
    empty->setHeight(40);
    empty->CalcHeight(g);
    EXPECT_EQ(empty->Top(), 50) << "an empty band is left as it is";
    EXPECT_EQ(empty->Left(), 36);
    EXPECT_EQ(empty->Height(), 40);

    auto b = band(QStringLiteral("Body"));
    b->setLeft(20);
    b->setTop(300);
    auto wrapped = item(QStringLiteral("text"), 40, 12, 60, 14);
    wrapped->SetPropertyValue(QStringLiteral("Data"),
                              QStringLiteral("a long line of words that needs several lines at sixty pixels"));
    wrapped->SetPropertyValue(QStringLiteral("CanGrow"), true);
    auto oneLine = item(QStringLiteral("text"), 30, 8.5, 300, 99);
    oneLine->SetPropertyValue(QStringLiteral("Data"), QStringLiteral("short"));
    b->AppendItem(wrapped);
    b->AppendItem(oneLine);
    const bool shapes = ItemFactory::IsKnown(QStringLiteral("rect"));
    if (shapes)
        b->AppendItem(item(QStringLiteral("rect"), 10, 20, 10, 33.7));

    const qint64 wrappedHeight = static_cast<const PrintText&>(*wrapped).CalcHeight(g);
    const qint64 lineHeight = static_cast<const PrintText&>(*oneLine).CalcHeight(g);
    ASSERT_GT(wrappedHeight, 2 * lineHeight) << "the long text wraps";
    b->CalcHeight(g);
    EXPECT_EQ(wrapped->Height(), wrappedHeight);
    EXPECT_EQ(oneLine->Height(), lineHeight) << "99 is replaced";
    EXPECT_EQ(b->Top(), 8.5);
    EXPECT_EQ(b->Left(), shapes ? 10 : 20) << "Left only ever moves left";
    const double bottom = std::max<double>({double(12 + wrappedHeight), 8.5 + double(lineHeight), shapes ? 53.7 : 0.0});
    EXPECT_EQ(b->Height(), double(qint64(bottom)) - 8.5);
    if (shapes) {
        EXPECT_EQ(b->ItemAtIndex(2)->Height(), 33.7) << "other kinds keep their height";
    }
}
