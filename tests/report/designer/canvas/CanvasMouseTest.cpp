// Mouse and key events on the canvas: clicks, drags, handles, band edges,
// the rubber band, nudging and the undo step of each gesture.
#include "CanvasTestSupport.h"

using namespace canvastest;
using namespace OXB_PrintKit;

using CanvasMouse = CanvasFixture;

TEST_F(CanvasMouse, ClickSelectsShiftClickTogglesAndReleaseReports)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 30, 30, QStringLiteral("R1"));
    PrintItemPtr b = add(body, QStringLiteral("rect"), 100, 10, 30, 30, QStringLiteral("R2"));
    QSignalSpy changed(canvas, &DesignCanvas::SelectionChanged);
    gesture(at(body, 20, 20), {});
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(changed.count(), 1);
    gesture(at(body, 110, 20), {}, Qt::ShiftModifier);
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
    gesture(at(body, 20, 20), {}, Qt::ShiftModifier);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    // A click and release without movement records nothing and leaves no
    // snapshot waiting for a later gesture.
    EXPECT_TRUE(canvas->aroUndo.isEmpty());
    EXPECT_FALSE(canvas->dragUndoPending());
}

TEST_F(CanvasMouse, DraggingMovesTheWholeSelectionAsOneUndoStep)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 30, 30, QStringLiteral("R1"));
    PrintItemPtr b = add(body, QStringLiteral("rect"), 100, 10, 30, 30, QStringLiteral("R2"));
    PrintItemPtr locked = add(body, QStringLiteral("rect"), 200, 10, 30, 30, QStringLiteral("R3"));
    locked->setLocked(true);
    canvas->SelectItems({a, b, locked});
    QSignalSpy undo(canvas, &DesignCanvas::UndoChanged);
    const QPoint from = at(body, 20, 20);
    gesture(from, {from + QPoint(3, 2), from + QPoint(7, 5), from + QPoint(7, 5)});
    EXPECT_EQ(a->Left(), 17);
    EXPECT_EQ(a->Top(), 15);
    EXPECT_EQ(b->Left(), 107);
    EXPECT_EQ(locked->Left(), 200);
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Move Item(s)")});
    EXPECT_EQ(undo.count(), 1);
    canvas->Undo();
    ASSERT_EQ(canvas->aroBands[1]->Items().size(), 3);
    EXPECT_EQ(canvas->aroBands[1]->Items()[0]->Left(), 10);

    // A click without movement, then a rubber band elsewhere: the rubber
    // band's release finds no stale snapshot to push.
    canvas->aroUndo.clear();
    paint();
    PrintItemPtr c = canvas->aroBands[1]->Items()[0];
    gesture(at(canvas->aroBands[1], 20, 20), {});
    gesture(at(canvas->aroBands[1], 300, 60), {at(canvas->aroBands[1], 320, 80)});
    EXPECT_TRUE(canvas->aroUndo.isEmpty());
}

TEST_F(CanvasMouse, ShiftLocksTheAxisOfTheFirstStep)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 30, 30, QStringLiteral("R1"));
    canvas->SelectItem(a);
    const QPoint from = at(body, 20, 20);
    hover(from);
    press(from);
    dragTo(from + QPoint(1, 20), Qt::ShiftModifier);
    dragTo(from + QPoint(6, 40));
    release(from + QPoint(6, 40));
    EXPECT_EQ(a->Left(), 16);
    EXPECT_EQ(a->Top(), 10);
}

TEST_F(CanvasMouse, ItemsMoveIntoTheNeighbouringBandPastTheEdge)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 80, 10, 10, QStringLiteral("R1"));
    PrintItemPtr line = add(body, QStringLiteral("line"), 50, 80, 0, 0, QStringLiteral("L1"));
    static_cast<PrintLine&>(*line).X2 = 90;
    static_cast<PrintLine&>(*line).setY2(100);
    canvas->SelectItems({a, line});
    const QPoint from = at(body, 15, 85);
    // 20 down: Top 100 stays (equal to the height); 5 more moves it on.
    gesture(from, {from + QPoint(0, 20)});
    EXPECT_EQ(a->Band(), body);
    EXPECT_EQ(a->Top(), 100);
    paint();
    hover(at(body, 15, 105));
    press(at(body, 15, 105));
    dragTo(at(body, 15, 110));
    release(at(body, 15, 110));
    EXPECT_EQ(a->Band(), footer);
    EXPECT_EQ(a->Top(), -10);
    EXPECT_EQ(footer->Items().last(), line);
    EXPECT_EQ(line->Top(), -10);
    EXPECT_EQ(static_cast<PrintLine&>(*line).Y2(), 10);
    EXPECT_FALSE(body->Items().contains(a));
    // Up again: past -10 it lands at the body's truncated height.
    body->setHeight(80.6);
    paint();
    CanvasTestAccess(*canvas).dragItems(0, -1);
    EXPECT_EQ(a->Band(), body);
    EXPECT_EQ(a->Top(), 80);
    // In the last band an item dragged past its bottom stays.
    PrintItemPtr last = add(footer, QStringLiteral("rect"), 1, 30, 5, 5, QStringLiteral("R9"));
    canvas->SelectItem(last);
    CanvasTestAccess(*canvas).dragItems(0, 50);
    EXPECT_EQ(last->Band(), footer);
    EXPECT_EQ(last->Top(), 80);
}

TEST_F(CanvasMouse, HandleDragResizesWithinTheBandAndRecordsOneStep)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 480, 10, 40, 20, QStringLiteral("R1"));
    canvas->SelectItem(a);
    paint();
    const QPoint corner = at(body, 520, 30); // LowerRight
    hover(corner);
    EXPECT_EQ(canvas->cursor().shape(), Qt::SizeFDiagCursor);
    gesture(corner, {corner + QPoint(50, 200)});
    EXPECT_EQ(a->Width(), 60);  // band 540 wide
    EXPECT_EQ(a->Height(), 90); // band 100 high
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Resize Item(s)")});
}

TEST_F(CanvasMouse, ResizeRulesTable)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 0, 0, 10, 10, QStringLiteral("R1"));
    canvas->SelectItem(a);
    CanvasTestAccess access(*canvas);
    struct Row {
        const char* handle;
        QRectF before;
        qint64 dx, dy;
        QRectF after;
    };
    const std::vector<Row> rows{
        {"UpperLeft", {20.5, 50, 30, 20}, -4, 0, {16.5, 50, 33.5, 20}},
        {"UpperLeft", {3, 50, 30, 20}, -5, 0, {0, 50, 33, 20}},
        {"UpperLeft", {-2, 50, 30, 20}, -5, 0, {-2, 50, 30, 20}},
        {"UpperLeft", {20, 50, 15, 20}, 8, 0, {25, 50, 10, 20}},
        {"UpperLeft", {20, 50, 8, 20}, 8, 0, {20, 50, 10, 20}},
        {"UpperLeft", {20, 3, 30, 20}, 0, -5, {20, 0, 30, 23}},
        {"UpperLeft", {20, 50, 30, 8}, 0, 3, {20, 50, 30, 10}},
        {"UpperRight", {20, 50, 30, 8}, 0, 3, {20, 48, 30, 8}},
        {"UpperRight", {20, 50, 12, 20}, -5, 0, {20, 50, 10, 20}},
        {"UpperRight", {20, 50, 9, 20}, -1, 0, {20, 50, 10, 20}},
        {"LowerRight", {480, 10, 15, 20}, 10, 0, {480, 10, 25, 20}},
        {"LowerRight", {480, 10, 80, 20}, 1, 0, {480, 10, 60, 20}},
        {"LowerRight", {20, 50, 30, 30}, 0, -25, {20, 50, 30, 10}},
        {"LowerRight", {20, 50, 30, 8}, 0, -2, {20, 50, 30, 8}},
        {"LowerLeft", {20, 50, 30, 8}, 0, -2, {20, 50, 30, 10}},
        {"LowerLeft", {20, 90, 30, 5}, 0, 20, {20, 90, 30, 10}},
        {"LowerLeft", {10, 50, 40.5, 20}, 0, 5, {10, 50, 40, 25}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.handle) + " " + std::to_string(r.dx) + "," + std::to_string(r.dy));
        a->setLeft(r.before.x());
        a->setTop(r.before.y());
        a->setWidth(r.before.width());
        a->setHeight(r.before.height());
        const QString h = QString::fromLatin1(r.handle);
        if (h.contains(QLatin1String("Left")))
            access.resizeLeft(h, r.dx, r.dy);
        else
            access.resizeRight(h, r.dx, r.dy);
        EXPECT_EQ(QRectF(a->Left(), a->Top(), a->Width(), a->Height()), r.after);
    }
}

TEST_F(CanvasMouse, TextItemsCannotGetLowerThanTheirLineHeight)
{
    auto t = std::static_pointer_cast<PrintText>(add(body, QStringLiteral("text"), 10, 10, 50, 40, QStringLiteral("T1")));
    canvas->SelectItem(t);
    CanvasTestAccess(*canvas).resizeRight(QStringLiteral("LowerRight"), 0, -100);
    EXPECT_EQ(t->Height(), double(canvas->GetTextHeight(*t)));
    EXPECT_GT(t->Height(), 10);
    CanvasTestAccess(*canvas).resizeRight(QStringLiteral("LowerRight"), -100, 0);
    EXPECT_EQ(t->Width(), 10);
}

TEST_F(CanvasMouse, BandEdgeDragGrowsWithinThePageAndRecordsAtThePress)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 0, 0, 10, 45, QStringLiteral("R1"));
    // The body's edge as drawn: page y 96 + 100 + 10 -> strip 205..216.
    const QPoint edge(94 + 200, 20 + 96 + 100 + 10 + 2);
    hover(edge);
    EXPECT_EQ(canvas->draggingBand(), 1);
    EXPECT_EQ(canvas->cursor().shape(), Qt::SizeVerCursor);
    gesture(edge, {});
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Resize Band")});
    EXPECT_EQ(body->MinimumHeight, 45);
    EXPECT_FALSE(body->Selected()); // a band-edge release never picks a band

    paint();
    gesture(edge, {edge + QPoint(0, 30)});
    EXPECT_EQ(body->Height(), 130);
    EXPECT_EQ(footer->Top(), 226);
    paint();
    const QPoint edge2(94 + 200, 20 + 96 + 130 + 10 + 2);
    gesture(edge2, {edge2 + QPoint(0, -100)}); // would go below the minimum
    EXPECT_EQ(body->Height(), 130);
    gesture(edge2, {edge2 + QPoint(0, -80)});
    EXPECT_EQ(body->Height(), 50);
    // The stack never grows past the page's bottom margin (792 - 36).
    paint();
    const QPoint edge3(94 + 200, 20 + 96 + 50 + 10 + 2);
    gesture(edge3, {edge3 + QPoint(0, 600)});
    EXPECT_EQ(canvas->aroBands.last()->Bottom(), 756);
}

TEST_F(CanvasMouse, RubberBandSelectsWhatItCoversAndClickOnEmptySelectsTheBand)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 20, 20, QStringLiteral("R1"));
    PrintItemPtr b = add(body, QStringLiteral("rect"), 60, 10, 20, 20, QStringLiteral("R2"));
    PrintItemPtr c = add(body, QStringLiteral("rect"), 200, 10, 20, 20, QStringLiteral("R3"));
    QSignalSpy changed(canvas, &DesignCanvas::SelectionChanged);
    const QPoint from = at(body, 5, 60);
    hover(from);
    press(from);
    ASSERT_TRUE(canvas->selectionRect());
    dragTo(at(body, 70, 40));
    dragTo(at(body, 65, 15));
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(c->Selected());
    const QImage img = paint();
    EXPECT_EQ(img.pixel(at(body, 45, 15)) | 0xFF000000u, qRgb(0, 0, 0)); // the rubber band's top edge
    release(at(body, 65, 15));
    EXPECT_FALSE(canvas->selectionRect());
    EXPECT_FALSE(body->Selected());
    EXPECT_EQ(changed.count(), 1);

    gesture(at(body, 300, 80), {});
    EXPECT_TRUE(body->Selected());
    EXPECT_FALSE(a->Selected());
}

TEST_F(CanvasMouse, ArrowKeysNudgeOneUnitWithOneStepPerPress)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 0.5, 20, 20, QStringLiteral("R1"));
    PrintItemPtr edge = add(body, QStringLiteral("rect"), 520, 10, 20, 20, QStringLiteral("R2"));
    canvas->SelectItems({a, edge});
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Up);
    EXPECT_EQ(a->Top(), 0);
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(a->Left(), 11);
    EXPECT_EQ(edge->Left(), 520); // already at the band's right edge
    EXPECT_EQ(undoNames(), (QStringList{QStringLiteral("Nudge Up"), QStringLiteral("Nudge Right")}));

    // The live key state decides: with Down held, a letter nudges down.
    QTest::keyPress(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_A);
    EXPECT_EQ(a->Top(), 2);
    // Losing the focus forgets the held key; its release goes elsewhere.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(canvas, &out);
    QTest::keyClick(canvas, Qt::Key_A);
    EXPECT_EQ(a->Top(), 2);
    EXPECT_EQ(canvas->aroUndo.size(), 4);
}

TEST_F(CanvasMouse, DeleteKeyDeletesTheSelectionAndABandAloneIsRefused)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 20, 20, QStringLiteral("R1"));
    canvas->SelectItem(a);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_TRUE(body->Items().isEmpty());
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Delete Items")});
    canvas->SelectBand(header);
    QTest::keyClick(canvas, Qt::Key_Backspace);
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().value(0).startsWith(QStringLiteral("You cannot delete these types of groups.")));
    EXPECT_EQ(prompter.messageIcons().value(0), platform::MessageDialogSpec::Icon::Caution);
    EXPECT_EQ(canvas->aroUndo.size(), 1);
    EXPECT_EQ(canvas->aroBands.size(), 3);
}

TEST_F(CanvasMouse, MovingOffTheLayoutClearsTheHoverState)
{
    PrintItemPtr a = add(body, QStringLiteral("rect"), 10, 10, 20, 20, QStringLiteral("R1"));
    QSignalSpy coords(canvas, &DesignCanvas::MouseCoordinates);
    hover(at(body, 15, 15));
    EXPECT_EQ(canvas->hoverItem(), a);
    EXPECT_EQ(canvas->mouseBand(), body);
    hover(QPoint(10, 10));
    EXPECT_EQ(canvas->hoverItem(), nullptr);
    EXPECT_EQ(canvas->mouseBand(), nullptr);
    EXPECT_EQ(canvas->draggingBand(), -1);
    ASSERT_EQ(coords.count(), 2);
    EXPECT_EQ(coords.last().at(0).toLongLong(), 10 - 94);
    EXPECT_EQ(coords.last().at(1).toLongLong(), 10 - 20);
}

TEST_F(CanvasMouse, RubberBandScrollsWhileItSticksOutTowardsTheMouse)
{
    canvas->setGeometry(0, 0, 800, 200);
    paint();
    EXPECT_EQ(canvas->VisibleBounds(), QRectF(0, 0, 800, 200));
    // From page y 150 (in the body) 60 down: the band's bottom, 210, is below
    // the visible 200 but inside the limit (top margin + stack, 272).
    const QPoint from(94 + 36 + 100, 20 + 150);
    hover(from);
    press(from);
    dragTo(from + QPoint(0, 60));
    EXPECT_EQ(canvas->yOrigin, -60);
    EXPECT_EQ(canvas->VisibleBounds(), QRectF(0, 60, 800, 200));
    // Past the stack's bottom it stops following.
    dragTo(from + QPoint(0, 200));
    EXPECT_EQ(canvas->yOrigin, -60);
    release(from + QPoint(0, 200));
}
