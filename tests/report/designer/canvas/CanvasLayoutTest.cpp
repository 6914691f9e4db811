// Painting, the coordinate model, band stacking, hit tests and selection.
#include "CanvasTestSupport.h"

using namespace canvastest;
using namespace OXB_PrintKit;

namespace {
QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }
QRgb pixel(const QImage& img, QPoint p) { return img.pixel(p) | 0xFF000000u; }
} // namespace

using CanvasLayout = CanvasFixture;

TEST_F(CanvasLayout, NewCanvasStartsEmptyAndOpeningRaisesOpenBeforeInitialized)
{
    DesignCanvas fresh;
    EXPECT_TRUE(fresh.aroBands.isEmpty());
    EXPECT_TRUE(fresh.aroUndo.isEmpty());
    EXPECT_TRUE(fresh.aroRedo.isEmpty());
    EXPECT_EQ(fresh.GetWidth(), 0.0);
    EXPECT_EQ(fresh.GetHeight(), 0.0);
    EXPECT_TRUE(fresh.ShowBoundaries());
    EXPECT_TRUE(fresh.ShowInvisibleItems());
    EXPECT_FALSE(fresh.Initialized);
    bool initializedDuringOpen = true;
    QObject::connect(&fresh, &DesignCanvas::Open, [&] { initializedDuringOpen = fresh.Initialized; });
    fresh.OpenCanvas();
    EXPECT_FALSE(initializedDuringOpen);
    EXPECT_TRUE(fresh.Initialized);
    EXPECT_NE(ScratchGraphics(), nullptr);
}

TEST_F(CanvasLayout, PageIsCentredWhenItFitsAndFlushLeftWhenNot)
{
    EXPECT_EQ(canvas->iPageXOffset, 94);
    EXPECT_EQ(canvas->iPageYOffset, 20);
    const QImage img = paint();
    EXPECT_EQ(pixel(img, {5, 5}), rgb(0xA0, 0xAD, 0xCD));     // surround
    EXPECT_EQ(pixel(img, {93, 400}), rgb(0xA0, 0xAD, 0xCD));  // left of the page
    EXPECT_EQ(pixel(img, {94, 400}), rgb(0, 0, 0));           // page frame
    EXPECT_EQ(pixel(img, {94 + 36, 700}), rgb(0x66, 0xCC, 0xFF)); // margin guide
    EXPECT_EQ(pixel(img, {94 + 20, 700}), rgb(255, 255, 255));    // page

    canvas->setGeometry(0, 0, 500, 900);
    paint();
    EXPECT_EQ(canvas->iPageXOffset, 0);
}

TEST_F(CanvasLayout, BandsAreStackedAndDrawnTenPixelsLowerPerIndex)
{
    EXPECT_EQ(header->Top(), 36);
    EXPECT_EQ(body->Top(), 96);
    EXPECT_EQ(footer->Top(), 196);
    EXPECT_EQ(footer->Index, 2);
    const QImage img = paint();
    // The label strip of each band lies under its area, shifted by 10 x Index.
    const QRgb strip = rgb(0xD2, 0xB4, 0x8C);
    EXPECT_EQ(pixel(img, {94 + 300, 20 + 36 + 60 + 5}), strip);
    EXPECT_EQ(pixel(img, {94 + 300, 20 + 96 + 10 + 100 + 5}), strip);
    EXPECT_EQ(pixel(img, {94 + 300, 20 + 196 + 20 + 40 + 5}), strip);

    // A selected band is tinted; an unselected rectangle in it keeps its place.
    body->setSelected(true);
    const QImage tinted = paint();
    EXPECT_EQ(pixel(tinted, at(body, 200, 50)), rgb(0xEF, 0xED, 0xFF));
}

TEST_F(CanvasLayout, HiddenBandsStackOnlyWhileInvisibleItemsShow)
{
    body->setVisible(false);
    canvas->setShowInvisibleItems(false);
    paint();
    EXPECT_EQ(footer->Top(), 96);
    EXPECT_EQ(footer->Index, 1);
    EXPECT_EQ(body->Top(), 96); // kept
    canvas->setShowInvisibleItems(true);
    paint();
    EXPECT_EQ(footer->Top(), 196);
    EXPECT_EQ(footer->Index, 2);
}

TEST_F(CanvasLayout, AdjustBandsReordersByTopAndTruncatesRunningY)
{
    header->setHeight(50.5);
    canvas->aroBands = {footer, body, header};
    footer->setTop(500);
    canvas->AdjustBands();
    ASSERT_EQ(canvas->aroBands.size(), 3);
    EXPECT_EQ(canvas->aroBands[0], header);
    EXPECT_EQ(header->Top(), 36);
    EXPECT_EQ(body->Top(), 86);
    EXPECT_EQ(footer->Top(), 186);
}

TEST_F(CanvasLayout, SelectedItemsShowHandlesAndLockedOnesOnlyTheirOutline)
{
    PrintItemPtr text = add(body, QStringLiteral("text"), 100, 20, 60, 20, QStringLiteral("T1"));
    PrintItemPtr locked = add(body, QStringLiteral("text"), 300, 20, 60, 20, QStringLiteral("T2"));
    text->setSelected(true);
    locked->setSelected(true);
    locked->setLocked(true);
    const QImage img = paint();
    const QRgb handle = rgb(0x2F, 0x26, 0xFA);
    EXPECT_EQ(pixel(img, at(body, 100, 20)), handle);
    EXPECT_EQ(pixel(img, at(body, 160, 40)), handle);
    EXPECT_NE(pixel(img, at(body, 300, 20)), handle);
}

TEST_F(CanvasLayout, HitTestTable)
{
    // Two stacked bands: 36..100 and 100..150.
    canvas->aroBands = {header, body};
    header->setTop(36);
    header->setHeight(64);
    header->Index = 0;
    body->setTop(100);
    body->setHeight(50);
    body->Index = 1;
    struct Row {
        qint64 y;
        qint64 inBandIndex;
        PrintBand* inBand;
        qint64 onHandle;
    };
    const std::vector<Row> rows{
        {35, -1, nullptr, -1},          {36, 0, header.get(), -1},   {98, 0, header.get(), -1},
        {99, 0, header.get(), 0},       {100, 0, header.get(), 0},   {101, -1, header.get(), 0},
        {109, -1, header.get(), 0},     {110, 1, header.get(), 0},   {111, 1, body.get(), -1},
        {159, 1, body.get(), 1},        {160, 1, body.get(), 1},     {161, -1, body.get(), 1},
        {170, -1, body.get(), 1},       {171, -1, nullptr, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(canvas->InBandIndex(r.y), r.inBandIndex);
        EXPECT_EQ(canvas->InBand(r.y).get(), r.inBand);
        EXPECT_EQ(canvas->OnHandle(r.y), r.onHandle);
    }
    header->setVisible(false);
    canvas->setShowInvisibleItems(false);
    EXPECT_EQ(canvas->InBand(50), nullptr);
    EXPECT_EQ(canvas->InBandIndex(50), 0);

    DesignCanvas empty;
    EXPECT_EQ(empty.InBandIndex(10), -1);
    EXPECT_EQ(empty.OnHandle(10), -1);
    EXPECT_EQ(empty.InBand(10), nullptr);
}

TEST_F(CanvasLayout, InItemUsesTheSelectionMarginAndTheLaterItem)
{
    PrintItemPtr rect = add(body, QStringLiteral("rect"), 10, 10, 20, 20, QStringLiteral("R1"));
    QSignalSpy coords(canvas, &DesignCanvas::BandCoordinates);
    // body: Left 36, Top 96, Index 1 -> page (36 + bx, 106 + by)
    const auto hit = [&](qint64 bx, qint64 by) {
        canvas->MouseMove(94 + 36 + bx, 20 + 106 + by);
        return canvas->hoverItem();
    };
    EXPECT_EQ(hit(10, 10), rect);
    EXPECT_EQ(hit(30, 30), rect);
    EXPECT_EQ(hit(31, 30), nullptr);
    rect->setSelected(true);
    EXPECT_EQ(hit(7, 7), rect);
    EXPECT_EQ(hit(33, 33), rect);
    EXPECT_EQ(hit(34, 20), nullptr);
    EXPECT_EQ(coords.count(), 6);
    EXPECT_EQ(coords.last().at(0).toString(), QStringLiteral("Body"));

    PrintItemPtr over = add(body, QStringLiteral("oval"), 15, 15, 20, 20, QStringLiteral("O1"));
    EXPECT_EQ(hit(20, 20), over);
    over->setVisible(false);
    canvas->setShowInvisibleItems(false);
    EXPECT_EQ(hit(20, 20), rect);
}

TEST_F(CanvasLayout, SelectionBoundsAndTheSelectedOrder)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 20, 20, QStringLiteral("R1"));
    PrintItemPtr b = add(body, QStringLiteral("rect"), 50, 5, 10, 10, QStringLiteral("R2"));
    PrintItemPtr c = add(footer, QStringLiteral("rect"), 1, 1, 1, 1, QStringLiteral("R3"));
    EXPECT_EQ(canvas->SelectionBounds(), QRectF(100000, 100000, -100000, -100000));
    body->setSelected(true);
    b->setSelected(true);
    c->setSelected(true);
    EXPECT_EQ(canvas->SelectedItems(), (PrintItemList{body, b, c}));
    c->setSelected(false);
    a->setSelected(true);
    EXPECT_EQ(canvas->SelectionBounds(), QRectF(10, 5, 50, 25));
    EXPECT_FALSE(canvas->SelectionIsOnlyBand());

    // SelectBand keeps items; SelectItem clears everything else.
    canvas->SelectBand(footer);
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(body->Selected());
    canvas->SelectItem(c);
    EXPECT_EQ(canvas->SelectedItems(), (PrintItemList{c}));
    canvas->ToggleItemSelection(header);
    EXPECT_TRUE(header->Locked());
}

TEST_F(CanvasLayout, SelectionTimerCoalescesAndStopsAfterClose)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 20, 20, QStringLiteral("R1"));
    QSignalSpy spy(canvas, &DesignCanvas::SelectionChanged);
    canvas->PListChanged();
    canvas->PListChanged();
    canvas->PListChanged();
    QTest::qWait(60);
    EXPECT_EQ(spy.count(), 0); // nothing selected
    a->setSelected(true);
    canvas->PListChanged();
    canvas->PListChanged();
    QTest::qWait(60);
    EXPECT_EQ(spy.count(), 1);
    canvas->PListChanged();
    canvas->Close();
    canvas->Close();
    QTest::qWait(60);
    EXPECT_EQ(spy.count(), 1);
}
