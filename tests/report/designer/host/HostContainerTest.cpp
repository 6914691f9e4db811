#include "HostTestSupport.h"

#include <QCursor>
#include <QResizeEvent>

using namespace hosttest;

TEST(HostLayoutTest, ControlsTakeTheirPlacesAndFollowTheContainer)
{
    EnsureDictStyles();
    ccOXB_Scroller host;
    EXPECT_EQ(host.size(), QSize(568, 300));
    struct Place {
        QWidget* control;
        const char* name;
        QRect rect;
    };
    const Place places[] = {
        {host.Designer(), "Designer", QRect(241, 0, 312, 285)},
        {host.VScroll(), "VScroll", QRect(552, 0, 16, 284)},
        {host.HScroll(), "HScroll", QRect(241, 284, 311, 16)},
        {host.lbSchema(), "lbSchema", QRect(0, 0, 230, 300)},
        {host.imSplitter1(), "imSplitter1", QRect(230, 0, 10, 300)},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.control->objectName(), QString::fromLatin1(p.name));
        EXPECT_EQ(p.control->geometry(), p.rect) << p.name;
    }
    EXPECT_EQ(host.Designer()->HScrollBarName, QStringLiteral("HScroll"));
    EXPECT_EQ(host.Designer()->VScrollBarName, QStringLiteral("VScroll"));
    EXPECT_TRUE(host.Designer()->ShowBoundaries());
    EXPECT_TRUE(host.Designer()->ShowInvisibleItems());
    EXPECT_EQ(host.VScroll()->pageStep(), 20);
    EXPECT_EQ(host.HScroll()->maximum(), 100);

    host.resize(868, 500);
    host.show();
    // 300 wider and 200 higher: the canvas stretches, the vertical bar keeps
    // to the right edge, the horizontal bar to the bottom, the tree only grows
    // downwards.
    EXPECT_EQ(host.Designer()->geometry(), QRect(241, 0, 612, 485));
    EXPECT_EQ(host.VScroll()->geometry(), QRect(852, 0, 16, 484));
    EXPECT_EQ(host.HScroll()->geometry(), QRect(241, 484, 611, 16));
    EXPECT_EQ(host.lbSchema()->geometry(), QRect(0, 0, 230, 500));
    EXPECT_EQ(host.imSplitter1()->geometry(), QRect(230, 0, 10, 500));

    // Opening bound the canvas to its two bars and set the splitter's limits.
    EXPECT_TRUE(host.Designer()->Initialized);
    EXPECT_EQ(host.Designer()->horizontalBar(), host.HScroll());
    EXPECT_EQ(host.Designer()->verticalBar(), host.VScroll());
    EXPECT_FALSE(host.imSplitter1()->IsHorizontalSplitter());
    EXPECT_EQ(host.imSplitter1()->MinBeforeArea, 40);
    EXPECT_EQ(host.imSplitter1()->MinAfterArea, 400);
}

TEST_F(HostFixture, TheSplitterCarriesTreeCanvasAndHorizontalBarButNotTheVerticalBar)
{
    imSplitter* split = host->imSplitter1();
    const QRect vBefore = host->VScroll()->geometry();
    const QRect canvasBefore = canvas->geometry();
    const QRect hBefore = host->HScroll()->geometry();
    split->MoveSplitter(60, 0);
    EXPECT_EQ(split->x(), 290);
    EXPECT_EQ(tree->width(), 290);
    EXPECT_EQ(canvas->geometry(), canvasBefore.adjusted(60, 0, 0, 0));
    EXPECT_EQ(host->HScroll()->geometry(), hBefore.adjusted(60, 0, 0, 0));
    EXPECT_EQ(host->VScroll()->geometry(), vBefore);

    // Limits: not nearer than 40 to the left edge, not nearer than 400 to the right.
    split->MoveSplitter(-260, 0);
    EXPECT_EQ(split->x(), 290);
    split->MoveSplitter(-250, 0);
    EXPECT_EQ(split->x(), 40);
    split->MoveSplitter(561, 0);
    EXPECT_EQ(split->x(), 40);
    split->MoveSplitter(560, 0);
    EXPECT_EQ(split->x(), 600);
}

TEST_F(HostFixture, AResizeAfterADragOfTheSplitterKeepsTheSplit)
{
    imSplitter* split = host->imSplitter1();
    // A real drag of the splitter bar by 50 pixels.
    const QPoint start = split->mapToGlobal(QPoint(5, 5));
    QCursor::setPos(start);
    sendMouse(split, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    QCursor::setPos(start + QPoint(50, 0));
    sendMouse(split, QEvent::MouseMove, QPoint(55, 5), Qt::NoButton, Qt::LeftButton);
    sendMouse(split, QEvent::MouseButtonRelease, QPoint(55, 5), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(split->x(), 280);
    host->resize(1100, 700);
    EXPECT_EQ(split->x(), 280);
    EXPECT_EQ(tree->width(), 280);
    EXPECT_EQ(canvas->x(), 291);
    EXPECT_EQ(canvas->width(), 1100 - 291 - 15);
    EXPECT_EQ(host->VScroll()->x(), 1100 - 16);
}

TEST(HostResizeTest, ResizingBeforeTheCanvasOpensDoesNothingAfterwardsItRedrawsAndRescrolls)
{
    EnsureDictStyles();
    QWidget window;
    window.resize(1000, 700);
    auto* hostp = new ccOXB_Scroller(&window);
    ccOXB_Scroller& host = *hostp;
    auto inspector = std::make_shared<FakeInspector>();
    host.setPropertyList(inspector);
    QResizeEvent early(QSize(900, 600), host.size());
    QApplication::sendEvent(&host, &early);
    EXPECT_FALSE(host.Designer()->Initialized);
    EXPECT_EQ(inspector->redraws, 0);

    host.resize(900, 600);
    window.show();
    ASSERT_TRUE(host.Designer()->Initialized);
    host.Designer()->SetExtent(2000, 3000);
    const int before = inspector->redraws;
    // The bar moves without telling the canvas; the next resize step scrolls
    // the canvas to the bar's value.
    host.VScroll()->noReportChange = true;
    host.VScroll()->setValue(120);
    host.VScroll()->noReportChange = false;
    EXPECT_EQ(host.Designer()->yOrigin, 0);
    host.resize(910, 610);
    EXPECT_EQ(inspector->redraws, before + 1);
    EXPECT_EQ(host.Designer()->yOrigin, -120);
}

// ---- the selection relay

TEST_F(HostFixture, WithoutAnInspectorASelectionChangesNothingInTheHost)
{
    PrintItemPtr text = add(body, QStringLiteral("text"), QStringLiteral("Text1"), QStringLiteral("Hi"));
    expand(mStrings::Report());
    expand(QStringLiteral("Body {Band}"));
    QSignalSpy toolbar(host, &ccOXB_Scroller::PerformUpdateToolbar);
    canvas->SelectItems({text});
    EXPECT_EQ(toolbar.count(), 0);
    EXPECT_TRUE(selectedRows().isEmpty());
}

TEST_F(HostFixture, TheRelayFillsTheInspectorMirrorsTheTreeAndRaisesTheToolbarOnce)
{
    auto inspector = attachInspector();
    PrintItemPtr a = add(body, QStringLiteral("text"), QStringLiteral("Text1"), QStringLiteral("A"));
    PrintItemPtr b = add(body, QStringLiteral("rect"), QStringLiteral("Rect1"));
    expand(mStrings::Report());
    expand(QStringLiteral("Body {Band}"));
    QSignalSpy toolbar(host, &ccOXB_Scroller::PerformUpdateToolbar);

    canvas->SelectItems({a, b});
    ASSERT_EQ(inspector->shown.size(), 1u);
    EXPECT_EQ(inspector->shown[0], (PrintItemList{a, b}));
    EXPECT_EQ(inspector->lastSource, source);
    EXPECT_EQ(selectedRows(), (QList<int>{find(QStringLiteral("Text1 {A}")), find(QStringLiteral("Rect1 {Rectangle}"))}));
    EXPECT_EQ(toolbar.count(), 1);

    // An empty selection clears the inspector and leaves the tree as it was.
    const QList<int> rowsBefore = selectedRows();
    canvas->SelectItems({});
    EXPECT_EQ(inspector->clears, 1);
    EXPECT_EQ(inspector->shown.size(), 1u);
    EXPECT_EQ(selectedRows(), rowsBefore);
    EXPECT_EQ(toolbar.count(), 2);
}

TEST_F(HostFixture, AFailureWhileTheRowsAreBuiltStillRedrawsAndRaisesTheToolbar)
{
    auto inspector = attachInspector();
    inspector->fail = true;
    PrintItemPtr a = add(body, QStringLiteral("text"), QStringLiteral("Text1"), QStringLiteral("A"));
    expand(mStrings::Report());
    expand(QStringLiteral("Body {Band}"));
    QSignalSpy toolbar(host, &ccOXB_Scroller::PerformUpdateToolbar);
    platform::DebugLogCapture log;
    canvas->SelectItems({a});
    EXPECT_EQ(toolbar.count(), 1);
    // The tree was not reached: the failure came first.
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_FALSE(host->updatingSelection());
}

TEST_F(HostFixture, BuildPropertyListTemplateLeavesTheInspectorForNoItemsAndNeedsOneForItems)
{
    PrintItemPtr a = add(body, QStringLiteral("oval"), QStringLiteral("Oval1"));
    host->BuildPropertyListTemplate({});  // no inspector, nothing to do
    EXPECT_THROW(host->BuildPropertyListTemplate({a}), platform::NilObjectException);
    auto inspector = attachInspector();
    host->BuildPropertyListTemplate({});
    EXPECT_TRUE(inspector->shown.empty());
    EXPECT_EQ(inspector->clears, 0);
    host->BuildPropertyListTemplate({a});
    ASSERT_EQ(inspector->shown.size(), 1u);
    EXPECT_EQ(inspector->shown[0], PrintItemList{a});
}

TEST_F(HostFixture, UndoAndPointerNoticesArePassedOnUnchanged)
{
    QSignalSpy undo(host, &ccOXB_Scroller::UndoChanged);
    QSignalSpy mouse(host, &ccOXB_Scroller::MouseCoordinates);
    QSignalSpy bandPos(host, &ccOXB_Scroller::BandCoordinates);
    QSignalSpy canvasMouse(canvas, &DesignCanvas::MouseCoordinates);
    QSignalSpy canvasBand(canvas, &DesignCanvas::BandCoordinates);

    canvas->AddText();
    EXPECT_EQ(undo.count(), 1);

    // A real pointer move over the body band.
    const QPoint p(canvas->iPageXOffset + 100, 20 + int(body->Top()) + 10 * int(body->Index) + 30);
    sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    ASSERT_GE(canvasMouse.count(), 1);
    ASSERT_EQ(mouse.count(), canvasMouse.count());
    EXPECT_EQ(mouse.last(), canvasMouse.last());
    ASSERT_GE(canvasBand.count(), 1);
    ASSERT_EQ(bandPos.count(), canvasBand.count());
    EXPECT_EQ(bandPos.last(), canvasBand.last());
    EXPECT_EQ(bandPos.last().at(0).toString(), QStringLiteral("Body"));
}

TEST_F(HostFixture, APressInTheTreeIsRememberedAndTheTreeStillSelects)
{
    const int row = find(mStrings::Constants());
    const QRect r = tree->visualItemRect(tree->Row(row));
    const QPoint p(r.left() + 33, r.top() + 4);
    sendMouse(tree->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(tree->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(host->dragXOffset(), p.x());
    EXPECT_EQ(host->dragYOffset(), p.y());
    EXPECT_EQ(selectedRows(), QList<int>{row});
}
