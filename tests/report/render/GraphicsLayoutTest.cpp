#include "report/render/GraphicsRenderer.h"

#include "ToolRun.h"
#include "platform/DebugLog.h"
#include "platform/graphics/Graphics.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {

const QColor grey(0x7F, 0x7F, 0x7F);
const QColor none(0, 0, 0, 0);

QImage draw(const Page& page, double scale = 1, QSize size = QSize(400, 200))
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(grey);
    platform::Graphics g(img);
    GraphicsRenderer renderer(g);
    View view;
    view.Scale = scale;
    Render(&page, &renderer, view);
    return img;
}

bool isWhite(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y).rgb() == QColor(Qt::white).rgb();
}

// Columns and rows that hold a pixel that is not white, inside an area.
QRect inkBounds(const QImage& img, QRect area)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 160)
                found = found.united(QRect(x, y, 1, 1));
    return found;
}

std::shared_ptr<RectItem> outlined(double l, double t, double w, double h, double lineWidth)
{
    auto r = std::make_shared<RectItem>(l, t, w, h);
    r->Style()->setLineWidth(lineWidth);
    r->Style()->setLineColor(Qt::black);
    return r;
}

int edgeThickness(const QImage& img, int x0, int y)
{
    int n = 0;
    while (x0 + n < img.width() && img.pixelColor(x0 + n, y) == QColor(Qt::black))
        ++n;
    return n;
}

std::shared_ptr<TextItem> text(const QString& s, double l, double t, double w, double h, double size = 20)
{
    auto item = std::make_shared<TextItem>(s, l, t, w, h);
    item->Style()->setTextSize(size);
    return item;
}

} // namespace

TEST(GraphicsShapes, BoxesRoundOutwardsAndPensRoundUp)
{
    Page page(400, 200);
    auto filled = std::make_shared<RectItem>(10.2, 10, 5.5, 20);   // covers 10..15
    filled->Style()->setFillColor(Qt::red);
    filled->Style()->setLineColor(none);
    page.Append(filled);
    page.Append(outlined(50, 10, 40, 40, 0));      // a width of 0 still draws 1
    page.Append(outlined(100, 10, 40, 40, 0.3));
    const QImage img = draw(page);
    EXPECT_EQ(img.pixelColor(10, 20), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(15, 20), QColor(Qt::red));
    EXPECT_TRUE(isWhite(img, 16, 20));
    EXPECT_TRUE(isWhite(img, 9, 20));
    EXPECT_EQ(edgeThickness(img, 50, 30), 1);
    EXPECT_EQ(edgeThickness(img, 100, 30), 1);

    // A 612-point page on a 2550-dot printer page: a 1-point pen is 5 dots.
    Page wide(612, 100);
    wide.Append(outlined(10, 10, 50, 50, 1));
    const QImage big = draw(wide, 2550.0 / 612.0, QSize(400, 300));
    EXPECT_EQ(edgeThickness(big, int(std::floor(10 * 2550.0 / 612.0)), 150), 5);
}

TEST(GraphicsShapes, FillOnlyUnlessFullyTransparent)
{
    Page page(400, 200);
    const struct { double x; QColor fill; bool filled; } cases[] = {
        {10, QColor(255, 0, 0, 1), true},   // nearly transparent still fills
        {60, QColor(255, 0, 0, 0), false},
        {110, QColor(), false},             // no FillColor anywhere: outline only
    };
    for (const auto& c : cases) {
        auto r = outlined(c.x, 10, 40, 40, 1);
        if (c.fill.isValid())
            r->Style()->setFillColor(c.fill);
        page.Append(r);
    }
    const QImage img = draw(page);
    for (const auto& c : cases) {
        EXPECT_EQ(img.pixelColor(int(c.x), 30), QColor(Qt::black)) << c.x;   // always outlined
        EXPECT_EQ(isWhite(img, int(c.x) + 20, 30), !c.filled) << c.x;
    }
}

TEST(GraphicsShapes, LinesEndOnWholeUnitsAndGroupsMoveEverything)
{
    Page page(400, 200);
    auto line = std::make_shared<LineItem>(0, 5, 10.7, 5);
    page.Append(line);
    auto group = std::make_shared<GroupItem>(100, 50);
    auto inner = std::make_shared<GroupItem>(5, 0);
    auto moved = std::make_shared<RectItem>(2, 0, 10, 10);
    moved->Style()->setFillColor(Qt::blue);
    inner->Append(moved);
    group->Append(inner);
    page.Append(group);
    page.Append(std::make_shared<LineItem>(300, 100, 300, 100));   // zero length is still drawn
    const QImage img = draw(page);
    EXPECT_EQ(img.pixelColor(10, 5), QColor(Qt::black));
    EXPECT_TRUE(isWhite(img, 11, 5));
    EXPECT_EQ(img.pixelColor(112, 55), QColor(Qt::blue));   // 100 + 5 + 2
    EXPECT_TRUE(isWhite(img, 106, 55));
    EXPECT_LT(qGray(img.pixel(300, 100)), 128);
}

TEST(GraphicsShapes, PicturesFitAtTheTopLeftCorner)
{
    auto wide = std::make_shared<QImage>(200, 100, QImage::Format_ARGB32_Premultiplied);
    wide->fill(Qt::red);
    auto small = std::make_shared<QImage>(10, 10, QImage::Format_ARGB32_Premultiplied);
    small->fill(Qt::blue);
    Page page(400, 200);
    page.Append(std::make_shared<ImageItem>(wide, 0, 0, 50, 50));    // 50 x 25
    page.Append(std::make_shared<ImageItem>(small, 100, 0, 100, 50)); // enlarged to 50 x 50
    const QImage img = draw(page);
    EXPECT_EQ(img.pixelColor(49, 24), QColor(Qt::red));
    EXPECT_TRUE(isWhite(img, 25, 26));
    EXPECT_EQ(img.pixelColor(149, 49), QColor(Qt::blue));
    EXPECT_TRUE(isWhite(img, 151, 25));
}

TEST(GraphicsText, FirstBaselineIsTheBoxTopPlusTheAscent)
{
    Page page(400, 200);
    page.Append(text(QStringLiteral("Hxg"), 20, 30, 200, 40));
    const QImage viaRenderer = draw(page);

    QImage manual(400, 200, QImage::Format_ARGB32_Premultiplied);
    manual.fill(grey);
    {
        platform::Graphics g(manual);
        g.setForeColor(Qt::white);
        g.FillRect(0, 0, 400, 200);
        g.setTextSize(20);
        g.setTextFont(QStringLiteral("Arial"));
        auto clip = g.Clip(20, 30, 200, 40);
        clip->setForeColor(Qt::black);
        clip->DrawString(QStringLiteral("Hxg"), 0, g.TextAscent(), 200);
    }
    EXPECT_EQ(viaRenderer, manual);
}

TEST(GraphicsText, TinyScaledSizesDrawNothing)
{
    for (const auto& [scale, drawn] : {std::pair{0.07, false}, std::pair{0.3, true}}) {
        Page page(4000, 2000);
        page.Append(text(QStringLiteral("MMMMMMMMMMMMMMMMMMMM"), 0, 0, 3000, 400, 13));
        const QImage img = draw(page, scale);
        EXPECT_EQ(inkBounds(img, QRect(0, 0, 200, 30)).isValid(), drawn) << scale;
    }
}

TEST(GraphicsText, AlignmentPlacesEachLine)
{
    const struct { const char* align; int expectLeft; int expectRight; } cases[] = {
        {"left", 100, -1}, {"default", 100, -1}, {"bogus", 100, -1}, {"RIGHT", -1, 299}, {"center", -2, -2},
    };
    for (const auto& c : cases) {
        Page page(400, 200);
        auto t = text(QStringLiteral("IIIII"), 100, 10, 200, 40);
        t->Style()->setValue(QStringLiteral("TextAlign"), QString::fromLatin1(c.align));
        page.Append(t);
        const QRect ink = inkBounds(draw(page), QRect(90, 0, 220, 60));
        ASSERT_TRUE(ink.isValid()) << c.align;
        if (c.expectLeft >= 0) {
            EXPECT_NEAR(ink.left(), c.expectLeft, 3) << c.align;
        }
        if (c.expectRight >= 0) {
            EXPECT_NEAR(ink.right(), c.expectRight, 3) << c.align;
        }
        if (c.expectLeft == -2) {
            EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 200, 3) << c.align;
        }
    }
}

TEST(GraphicsText, AWideRightAlignedLineStartsAtTheLeftEdge)
{
    Page page(400, 200);
    auto t = text(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), 100, 10, 50, 40);
    t->Style()->setValue(QStringLiteral("TextAlign"), QStringLiteral("right"));
    t->setWrapLines(true);   // one word: wider than the box, alone on its line
    page.Append(t);
    const QRect ink = inkBounds(draw(page), QRect(0, 0, 400, 60));
    ASSERT_TRUE(ink.isValid());
    EXPECT_NEAR(ink.left(), 100, 3);
    EXPECT_LE(ink.right(), 149);   // clipped to the box
}

TEST(GraphicsText, SecondLineMovesDownByTheFirstLinesHeight)
{
    Page page(400, 200);
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics m(probe);
    m.setTextSize(20);
    m.setTextFont(QStringLiteral("Arial"));
    const double twoWords = m.StringWidth(QStringLiteral("HH HH"));
    auto t = text(QStringLiteral("HH HH HH"), 10, 10, twoWords + 1, 100);
    t->setWrapLines(true);
    page.Append(t);
    const QImage img = draw(page);
    const QRect first = inkBounds(img, QRect(10, 10, 300, int(m.TextHeight())));
    const QRect all = inkBounds(img, QRect(10, 10, 300, 150));
    ASSERT_TRUE(first.isValid());
    // The second line is the same glyphs one (truncated) line height lower.
    EXPECT_NEAR(all.bottom() - first.bottom(), int(m.TextHeight()), 1);
}

TEST(GraphicsText, UnwrappedTextIsCutAtTheLastBreakThatFits)
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics g(probe);
    g.setTextSize(13);
    g.setTextFont(QStringLiteral("Arial"));
    const double w = g.StringWidth(QStringLiteral("alpha beta-ga"));
    EXPECT_EQ(GraphicsRenderer::FitTextToWidth(g, QStringLiteral("alpha beta-gamma"), w),
        QStringLiteral("alpha beta-"));
    // Cut at a space, the line ends with its last word: nothing invisible
    // is left to push a right-aligned line off the edge.
    EXPECT_EQ(GraphicsRenderer::FitTextToWidth(g, QStringLiteral("alpha beta gamma"),
        g.StringWidth(QStringLiteral("alpha beta ga"))), QStringLiteral("alpha beta"));
    EXPECT_EQ(GraphicsRenderer::FitTextToWidth(g, QStringLiteral("alpha  gamma"),
        g.StringWidth(QStringLiteral("alpha  ga"))), QStringLiteral("alpha"));
    const double w2 = g.StringWidth(QStringLiteral("abcdef"));
    EXPECT_EQ(GraphicsRenderer::FitTextToWidth(g, QStringLiteral("abcdefghij"), w2 + 0.01), QStringLiteral("abcdef"));
    EXPECT_EQ(GraphicsRenderer::FitTextToWidth(g, QStringLiteral("ab\r\ncd"), 500), QStringLiteral("ab\ncd"));
    EXPECT_EQ(GraphicsRenderer::FitTextToWidth(g, QStringLiteral("abc"), 0), QString());
}

TEST(GraphicsText, UnwrappedLinesStartAtTheSameX)
{
    Page page(400, 200);
    page.Append(text(QStringLiteral("III\nIII"), 10, 10, 200, 100));
    const QImage img = draw(page);
    const QRect top = inkBounds(img, QRect(0, 10, 400, 22));
    const QRect below = inkBounds(img, QRect(0, 34, 400, 30));
    ASSERT_TRUE(top.isValid());
    ASSERT_TRUE(below.isValid());
    EXPECT_EQ(top.left(), below.left());
}

TEST(GraphicsText, JustifiedLinesReachTheRightEdge)
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics m(probe);
    m.setTextSize(20);
    m.setTextFont(QStringLiteral("Arial"));
    const double width = m.StringWidth(QStringLiteral("HI HI HI")) + 40;
    Page page(400, 200);
    auto t = text(QStringLiteral("HI HI HI HI HI HI HI"), 10, 10, width, 150);
    t->setWrapLines(true);
    t->Style()->setValue(QStringLiteral("TextAlign"), QStringLiteral("justify"));
    page.Append(t);
    auto single = text(QStringLiteral("H H"), 10, 150, 200, 40);   // unwrapped: spread over the box
    single->Style()->setValue(QStringLiteral("TextAlign"), QStringLiteral("Justify"));
    page.Append(single);
    const QImage img = draw(page);
    const qint64 right = qint64(std::ceil(10 + width));
    const QRect firstLine = inkBounds(img, QRect(0, 10, 400, 20));
    EXPECT_NEAR(firstLine.right(), right - 1, 2);
    const QRect spread = inkBounds(img, QRect(0, 150, 400, 30));
    EXPECT_NEAR(spread.left(), 10, 2);
    EXPECT_NEAR(spread.right(), 209, 2);
}

TEST(GraphicsText, AJustifiedLineWithoutRoomIsLoggedAndDrawnPlainly)
{
    QImage img(200, 50, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    platform::Graphics g(img);
    g.setTextSize(20);
    platform::DebugLogCapture log;
    GraphicsRenderer::TextJustify(g, QStringLiteral("much too long"), 0, 20, 10);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().at(0).startsWith(QStringLiteral("Not enough space to draw the string \"much too long\" in -")));
    EXPECT_TRUE(log.lines().at(0).endsWith(QStringLiteral(" points.")));
    EXPECT_TRUE(inkBounds(img, img.rect()).isValid());
    log.clear();
    GraphicsRenderer::TextJustify(g, QStringLiteral("one"), 5, 20, 100);   // one word: at x, no log
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(GraphicsText, ZeroSizedBoxesDrawNothing)
{
    Page page(400, 200);
    page.Append(text(QStringLiteral("Hidden"), 10, 10, 0, 40));
    page.Append(text(QStringLiteral("Hidden"), 10, 60, 100, 0));
    page.Append(std::make_shared<RectItem>(200, 10, 0, 50));
    const QImage img = draw(page);
    EXPECT_FALSE(inkBounds(img, QRect(0, 0, 400, 200)).isValid());
}

TEST(GraphicsPrinting, PagesPrintedAt300DpiKeepPensAndText)
{
    REQUIRE_TOOL("pdftoppm");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    Page page(612, 792);
    page.Append(outlined(72, 72, 144, 72, 1));
    page.Append(text(QStringLiteral("HHHH"), 72, 200, 300, 40));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        platform::Graphics g(&painter, 2550, 3300);
        GraphicsRenderer renderer(g);
        View view;
        view.Scale = 2550.0 / 612.0;
        Render(&page, &renderer, view);
    }
    const auto r = testtools::run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
            QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"), pdf,
            dir.filePath(QStringLiteral("print"))});
    ASSERT_EQ(r.exitCode, 0);
    const QImage img(dir.filePath(QStringLiteral("print.png")));
    ASSERT_EQ(img.size(), QSize(2550, 3300));
    // The rectangle's left edge: 300 dots from the page edge, 5 dots thick.
    int thick = 0;
    for (int x = 295; x < 310; ++x)
        thick += qGray(img.pixel(x, 450)) < 128 ? 1 : 0;
    EXPECT_NEAR(thick, 5, 1);
    const QRect ink = inkBounds(img, QRect(280, 820, 1300, 200));
    ASSERT_TRUE(ink.isValid());
    EXPECT_NEAR(ink.left(), 300, 8);
    EXPECT_GT(ink.top(), 833);   // below the box top (200 points = 833 dots)
}

TEST(GraphicsBarcode, ABarcodeReadsBack)
{
    REQUIRE_TOOL("zbarimg");
    QTemporaryDir dir;
    Page page(400, 200);
    auto code = std::make_shared<BarcodeItem>(20, 20, 360, 120);
    code->setBarcodeFormat(20);   // Code 128
    code->setText(QStringLiteral("KS-17-OK"));
    page.Append(code);
    const QImage img = draw(page, 2, QSize(800, 400));
    const QString file = dir.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(img.save(file));
    const auto r = testtools::run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("KS-17-OK"));
}
