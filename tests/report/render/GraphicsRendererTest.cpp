#include "report/render/GraphicsRenderer.h"

#include "platform/graphics/Graphics.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

#include <QImage>
#include <gtest/gtest.h>
#include <thread>

using namespace ZRP_Vorlen;

namespace {

QImage draw(const Page& page, double scale = 1, qint64 left = 0, qint64 top = 0, QSize size = QSize(200, 200))
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0x7F, 0x7F, 0x7F));
    platform::Graphics g(img);
    GraphicsRenderer renderer(g);
    View view;
    view.Scale = scale;
    view.ViewLeft = left;
    view.ViewTop = top;
    Render(&page, &renderer, view);
    return img;
}

QRgb at(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y).rgb();
}

int darkPixels(const QImage& img, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 80)
                ++n;
    return n;
}

} // namespace

TEST(GraphicsRenderer, PageIsAWhiteRectangleUnderTheView)
{
    Page page(50.4, 30);
    const QImage img = draw(page, 2, 10, 5);
    EXPECT_EQ(at(img, 10, 5), QColor(Qt::white).rgb());
    EXPECT_EQ(at(img, 110, 64), QColor(Qt::white).rgb());   // ceil(10 + 100.8) - 1
    EXPECT_EQ(at(img, 111, 20), QColor(0x7F, 0x7F, 0x7F).rgb());
    EXPECT_EQ(at(img, 9, 20), QColor(0x7F, 0x7F, 0x7F).rgb());
    EXPECT_EQ(at(img, 50, 65), QColor(0x7F, 0x7F, 0x7F).rgb());
}

TEST(GraphicsRenderer, StylesInheritFromPageAndGroupsAndGroupsMoveTheirChildren)
{
    Page page(200, 200);
    page.Style()->setFillColor(Qt::red);
    page.Style()->setLineWidth(0);
    auto plain = std::make_shared<RectItem>(0, 0, 20, 20);
    auto group = std::make_shared<GroupItem>(50, 60);
    group->Style()->setFillColor(Qt::blue);
    group->Append(std::make_shared<RectItem>(10, 10, 20, 20));
    auto own = std::make_shared<OvalItem>(100, 100, 40, 40);
    own->Style()->setFillColor(Qt::green);
    page.Append(plain);
    page.Append(group);
    page.Append(own);
    page.Append(std::make_shared<RectItem>(150, 0, 20, 20));   // after the group: red again
    const QImage img = draw(page);
    EXPECT_EQ(at(img, 10, 10), QColor(Qt::red).rgb());
    EXPECT_EQ(at(img, 70, 80), QColor(Qt::blue).rgb());
    EXPECT_EQ(at(img, 55, 65), QColor(Qt::white).rgb());
    EXPECT_EQ(at(img, 120, 120), QColor(Qt::green).rgb());
    EXPECT_EQ(at(img, 160, 10), QColor(Qt::red).rgb());
}

TEST(GraphicsRenderer, OutlinesAndLinesUseLineColorAndScaledWidth)
{
    Page page(100, 100);
    auto rect = std::make_shared<RectItem>(10, 10, 30, 30);
    rect->Style()->setLineColor(Qt::black);
    rect->Style()->setLineWidth(2);
    auto line = std::make_shared<LineItem>(0, 80, 100, 80);
    line->Style()->setLineColor(Qt::blue);
    page.Append(rect);
    page.Append(line);
    const QImage img = draw(page, 2);
    EXPECT_EQ(at(img, 20, 40), QColor(Qt::black).rgb());   // left edge, 4 pixels thick at zoom 2
    EXPECT_EQ(at(img, 23, 40), QColor(Qt::black).rgb());
    EXPECT_EQ(at(img, 24, 40), QColor(Qt::white).rgb());
    EXPECT_EQ(at(img, 100, 160), QColor(Qt::blue).rgb());
}

TEST(GraphicsRenderer, TextStaysInsideItsMeasuredBox)
{
    Page page(200, 200);
    auto text = std::make_shared<TextItem>(
        QStringLiteral("Measured and drawn alike, over a few wrapped lines"), 10, 10, 80, 10);
    text->setWrapLines(true);
    text->setAutoAdjustHeight(true);
    text->Style()->setTextSize(12);
    page.Append(text);
    for (double scale : {1.0, 2.0}) {
        const QImage img = draw(page, scale, 0, 0, QSize(400, 400));
        const ZRP_Vorlen::Rect b = text->Bounds();
        const QRect box(int(b.Left() * scale), int(b.Top() * scale), int(b.Width() * scale), int(b.Height() * scale));
        EXPECT_GT(darkPixels(img, box), 50) << scale;
        EXPECT_EQ(darkPixels(img, QRect(0, box.bottom() + 1, 400, 400 - box.bottom() - 1)), 0) << scale;
        // The last line reaches into the bottom fifth of the box.
        EXPECT_GT(darkPixels(img, QRect(box.left(), box.bottom() - box.height() / 5, box.width(), box.height() / 5)), 0)
            << scale;
    }
}

TEST(GraphicsRenderer, ImagesKeepTheirAspectWhenAsked)
{
    auto pic = std::make_shared<QImage>(20, 10, QImage::Format_ARGB32_Premultiplied);
    pic->fill(Qt::red);
    Page page(100, 100);
    auto kept = std::make_shared<ImageItem>(pic, 0, 0, 40, 40);
    auto stretched = std::make_shared<ImageItem>(pic, 50, 0, 40, 40);
    stretched->setRetainAspectRatio(false);
    page.Append(kept);
    page.Append(stretched);
    page.Append(std::make_shared<ImageItem>(nullptr, 0, 60, 10, 10));   // nothing to draw
    const QImage img = draw(page);
    EXPECT_EQ(at(img, 20, 10), QColor(Qt::red).rgb());
    EXPECT_EQ(at(img, 20, 30), QColor(Qt::white).rgb());
    EXPECT_EQ(at(img, 70, 30), QColor(Qt::red).rgb());
}

TEST(GraphicsRenderer, BarcodesAreDrawnNotRefused)
{
    Page page(200, 100);
    auto code = std::make_shared<BarcodeItem>(10, 10, 180, 60);
    code->setText(QStringLiteral("REPORT-16"));
    page.Append(code);
    auto bad = std::make_shared<BarcodeItem>(10, 75, 60, 20);
    bad->setBarcodeFormat(13);
    bad->setText(QStringLiteral("letters"));
    page.Append(bad);
    const QImage img = draw(page);
    EXPECT_GT(darkPixels(img, QRect(10, 10, 180, 60)), 1000);
    EXPECT_EQ(at(img, 68, 93), QColor(0xC0, 0xC0, 0xC0).rgb());
}

TEST(GraphicsRenderer, UnwindClosesWhatAFailedItemLeftOpen)
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics g(img);
    GraphicsRenderer renderer(g);
    View view;
    view.Scale = 1;
    Page page(10, 10);
    renderer.BeginPage(page, view);
    const qsizetype depth = renderer.NestingDepth();
    GroupItem group(5, 5);
    renderer.BeginGroup(group, view);
    renderer.BeginGroup(group, view);
    EXPECT_EQ(renderer.NestingDepth(), depth + 2);
    renderer.UnwindTo(depth);
    EXPECT_EQ(renderer.NestingDepth(), depth);
}

TEST(GraphicsRenderer, PagesBuiltOnAWorkerThreadDrawOnTheMainThread)
{
    PagePtr built;
    double measuredThere = 0;
    std::thread worker([&] {
        auto page = std::make_shared<Page>(200, 200);
        auto text = std::make_shared<TextItem>(QStringLiteral("Built by the report run on its own thread"), 10, 10, 90, 5);
        text->setWrapLines(true);
        text->setAutoAdjustHeight(true);
        measuredThere = text->Bounds().Height();
        auto pic = std::make_shared<QImage>(8, 8, QImage::Format_RGB32);
        pic->fill(Qt::blue);
        page->Append(text);
        page->Append(std::make_shared<ImageItem>(pic, 120, 10, 40, 40));
        built = page;
    });
    worker.join();
    ASSERT_TRUE(built);
    const auto text = std::dynamic_pointer_cast<TextItem>(built->Item(0));
    EXPECT_EQ(text->Bounds().Height(), measuredThere);
    const QImage img = draw(*built);
    EXPECT_EQ(at(img, 140, 30), QColor(Qt::blue).rgb());
    EXPECT_GT(darkPixels(img, QRect(10, 10, 90, int(measuredThere))), 30);
}
