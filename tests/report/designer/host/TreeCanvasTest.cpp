#include "HostTestSupport.h"

#include "platform/graphics/Graphics.h"

#include <cmath>

using namespace hosttest;

namespace {

QStringList uids(const PrintItemList& items)
{
    QStringList out;
    for (const PrintItemPtr& i : items)
        out << i->UID();
    return out;
}

} // namespace

// ---- adding by double-click

TEST_F(HostFixture, DoubleClickingAnObjectRowOrAFieldRowAddsToTheBody)
{
    const int objects = expand(mStrings::Objects());
    doubleClick(objects + 1);  // Text
    ASSERT_EQ(body->Items().size(), 1);
    const PrintItemPtr text = body->Items()[0];
    EXPECT_EQ(text->Class(), ItemClass::Text);
    EXPECT_EQ(text->Left(), 5);
    EXPECT_EQ(text->Top(), 5);
    EXPECT_EQ(canvas->aroUndo.last()->Action, mStrings::Add_Text());

    doubleClick(find(QStringLiteral("Barcode")));
    ASSERT_EQ(body->Items().size(), 2);
    EXPECT_EQ(body->Items()[1]->Class(), ItemClass::Barcode);

    tree->setExpanded(objects, false);
    const int tables = expand(mStrings::Tables());
    tree->setExpanded(tables + 1, true);  // orders
    doubleClick(find(QStringLiteral("total")));
    ASSERT_EQ(body->Items().size(), 3);
    auto* field = dynamic_cast<PrintField*>(body->Items()[2].get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->FieldName, QStringLiteral("orders.total"));
}

TEST_F(HostFixture, DoubleClickingConstantsItemsAndFoldersAddsNothing)
{
    source->Constants().setValue(QStringLiteral("Title"), QStringLiteral("Weekly"));
    PrintItemPtr a = add(body, QStringLiteral("text"), QStringLiteral("Text1"), QStringLiteral("A"));
    expand(mStrings::Constants());
    expand(mStrings::Report());
    expand(QStringLiteral("Body {Band}"));
    const int undoSteps = canvas->aroUndo.size();
    for (const QString& row : {QStringLiteral("Title: Weekly"), QStringLiteral("Text1 {A}"), mStrings::Tables(),
                               QStringLiteral("Body {Band}")}) {
        doubleClick(find(row));
        EXPECT_EQ(body->Items().size(), 1) << row.toStdString();
    }
    EXPECT_EQ(canvas->aroUndo.size(), undoSteps);
    // With nothing selected a double-click has no row to work on.
    tree->clearSelection();
    host->lbSchema_DoubleClick();
    EXPECT_EQ(body->Items().size(), 1);
}

TEST_F(HostFixture, AnAddedItemIsListedUnderItsOpenBandRow)
{
    auto inspector = attachInspector();
    const int objects = expand(mStrings::Objects());
    expand(mStrings::Report());
    expand(QStringLiteral("Body {Band}"));
    doubleClick(objects + 4);  // Rect
    EXPECT_GE(find(QStringLiteral("Rect1 {Rectangle}")), 0);
    EXPECT_EQ(uids(canvas->SelectedItems()), QStringList{"Rect1"});
    ASSERT_FALSE(inspector->shown.empty());
    EXPECT_EQ(uids(inspector->shown.back()), QStringList{"Rect1"});
}

// ---- drag payloads

TEST_F(HostFixture, AFieldRowCarriesItsFullNameAndAPictureOfIt)
{
    const int tables = expand(mStrings::Tables());
    tree->setExpanded(tables + 1, true);
    const int total = find(QStringLiteral("total"));
    const CapturedDrag drag = dragRow(total, 30);
    ASSERT_TRUE(drag.started);
    EXPECT_EQ(drag.text, QStringLiteral("orders.total"));

    QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics g(measure);
    g.setTextFont(QStringLiteral("Arial"));
    g.setTextSize(12);
    EXPECT_EQ(drag.picture.width(), int(std::trunc(g.StringWidth(QStringLiteral("orders.total")) + 12)));
    EXPECT_EQ(drag.picture.height(), int(std::trunc(g.TextHeight())));
    // The scratch surface keeps the drag's font for the next user.
    ASSERT_NE(ScratchGraphics(), nullptr);
    EXPECT_EQ(ScratchGraphics()->TextFont(), QStringLiteral("Arial"));
    EXPECT_EQ(ScratchGraphics()->TextSize(), 12);

    // The picture hangs from the pointer where the row was grabbed.
    const QRect r = tree->visualItemRect(tree->Row(total));
    EXPECT_EQ(drag.hotSpot, QPoint(r.left() + 30, r.center().y() - r.top()));
    EXPECT_EQ(drag.offset, QByteArray::number(drag.hotSpot.x()) + ',' + QByteArray::number(drag.hotSpot.y()));
}

TEST_F(HostFixture, AnObjectRowCarriesItsKindTextAndPictureWithTheDropEdgeAtThePointer)
{
    const int objects = expand(mStrings::Objects());
    const int image = objects + 2;
    ASSERT_EQ(tree->Row(image)->text(0), QStringLiteral("Image"));
    const CapturedDrag drag = dragRow(image, 25);
    ASSERT_TRUE(drag.started);
    EXPECT_EQ(drag.text, mStrings::New_Image());
    EXPECT_EQ(drag.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              picImage()->image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(drag.hotSpot.x(), 0);

    // The drop rectangle's left edge moved by the press position and the
    // tree's own left.
    host->lbSchema_MouseDown(25, 3);
    SchemaDragItem item;
    item.DropLeft = 7;
    EXPECT_TRUE(host->lbSchema_DragRow(item, image));
    EXPECT_EQ(item.DropLeft, 7 + 25 + tree->x());
}

TEST_F(HostFixture, RowsThatStandForWhatIsOnTheReportAreNotDragged)
{
    for (const QString& type : {QStringLiteral("text"), QStringLiteral("field"), QStringLiteral("constant"),
                                QStringLiteral("image"), QStringLiteral("line"), QStringLiteral("barcode")})
        add(body, type, type + QStringLiteral("1"), QStringLiteral("d"));
    expand(mStrings::Report());
    const int bodyRow = expand(QStringLiteral("Body {Band}"));
    const int tables = find(mStrings::Tables());
    tree->setExpanded(tables, true);
    QList<int> refused{0, tables, tables + 1, bodyRow};
    for (int i = 1; i <= body->Items().size(); ++i)
        refused << bodyRow + i;
    for (int row : refused) {
        const QString text = tree->Row(row)->text(0);
        EXPECT_FALSE(dragRow(row, 20).started) << text.toStdString();
        SchemaDragItem item;
        EXPECT_FALSE(host->lbSchema_DragRow(item, row)) << text.toStdString();
        EXPECT_TRUE(item.Text.isEmpty());
    }
}

TEST_F(HostFixture, TheCanvasTakesWhatTheTreeDrops)
{
    source->Constants().setValue(QStringLiteral("Title"), QStringLiteral("Weekly"));
    source->Constants().setValue(QStringLiteral("Note"), QStringLiteral("a: b"));
    source->oDBInfo->AppendTableView(makeTable(QStringLiteral("t"), {QStringLiteral("a: b")}));
    host->LoadObjectList();
    expand(mStrings::Objects());
    expand(mStrings::Constants());
    const int tables = expand(mStrings::Tables());
    tree->setExpanded(tables + 1, true);                   // orders
    tree->setExpanded(find(QStringLiteral("t")), true);    // t

    struct Case {
        QString row;
        bool adds;
        ItemClass kind;
        QString name;  // the field name or constant key of what is added
    };
    const Case cases[] = {
        {QStringLiteral("Title: Weekly"), true, ItemClass::Constant, QStringLiteral("Title")},
        {QStringLiteral("Note: a: b"), false, ItemClass::Item, QString()},
        {QStringLiteral("total"), true, ItemClass::Field, QStringLiteral("orders.total")},
        {QStringLiteral("a: b"), true, ItemClass::Constant, QStringLiteral("t.a")},
        {QStringLiteral("Rect"), true, ItemClass::Rect, QString()},
        {QStringLiteral("Line"), true, ItemClass::Line, QString()},
    };
    const QPoint dropAt(canvas->iPageXOffset + 150, 20 + int(body->Top()) + 10 * int(body->Index) + 40);
    for (const Case& c : cases) {
        const int before = body->Items().size();
        const int row = find(c.row);
        ASSERT_GE(row, 0) << c.row.toStdString();
        const CapturedDrag drag = dragRow(row, 20, dropAt);
        ASSERT_TRUE(drag.started) << c.row.toStdString();
        if (!c.adds) {
            EXPECT_EQ(body->Items().size(), before) << c.row.toStdString();
            continue;
        }
        ASSERT_EQ(body->Items().size(), before + 1) << c.row.toStdString();
        const PrintItemPtr added = body->Items().last();
        EXPECT_EQ(added->Class(), c.kind) << c.row.toStdString();
        if (auto* f = dynamic_cast<PrintField*>(added.get())) {
            EXPECT_EQ(f->FieldName, c.name);
        }
        if (auto* k = dynamic_cast<PrintConstant*>(added.get())) {
            EXPECT_EQ(k->ConstantKey, c.name);
        }
        EXPECT_EQ(canvas->SelectedItems(), PrintItemList{added});

        // It lands where the drag picture's corner was: as a plain drop there.
        QMimeData plain;
        plain.setText(QStringLiteral("Other: 1"));
        ASSERT_TRUE(drop(plain, dropAt - drag.hotSpot));
        const PrintItemPtr reference = body->Items().last();
        EXPECT_EQ(added->Left(), reference->Left()) << c.row.toStdString();
        EXPECT_EQ(added->Top(), reference->Top()) << c.row.toStdString();
        body->Items().removeLast();
    }
}

// A right-to-left desktop lays the tree's rows out from its right edge while
// the page stays left to right. A field grabbed at the start of its row text
// lands as far from the pointer in both layouts, and a drop near the band's
// left edge stays inside the band.
TEST_F(HostFixture, ADroppedFieldLandsAtThePointerInBothLayoutDirections)
{
    // The application's direction is put back however the test ends.
    const struct Restore {
        Qt::LayoutDirection was = QGuiApplication::layoutDirection();
        ~Restore() { QGuiApplication::setLayoutDirection(was); }
    } restore;
    struct Landing {
        double left = 0;
        double top = 0;
    };
    QList<Landing> landings;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QGuiApplication::setLayoutDirection(direction);
        QCoreApplication::processEvents();
        ASSERT_EQ(tree->isRightToLeft(), direction == Qt::RightToLeft);
        host->LoadObjectList();
        const int tables = expand(mStrings::Tables());
        tree->setExpanded(tables + 1, true);  // orders
        const int total = find(QStringLiteral("total"));
        ASSERT_GE(total, 0);

        // Grab the row 10 pixels into its text from the edge the text starts at.
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = tree->visualItemRect(tree->Row(total));
        option.text = tree->Row(total)->text(0);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.direction = direction;
        const QRect text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
        const QRect row = option.rect;
        const int grabX = direction == Qt::LeftToRight ? text.left() + 10 : text.right() - 10;
        // From the edge the rows start at: the same in both directions.
        const int fromStart = direction == Qt::LeftToRight ? grabX : tree->viewport()->width() - 1 - grabX;

        const int bodyY = 20 + int(body->Top()) + 10 * int(body->Index) + 40;
        const int bandLeft = int(body->Left());
        for (const int pageX : {bandLeft + 200, bandLeft + fromStart + 4}) {
            SCOPED_TRACE(pageX);
            const int before = body->Items().size();
            const int messages = prompter.messages().size();
            const QPoint pointer(canvas->iPageXOffset + pageX, bodyY);
            const CapturedDrag drag = dragRow(total, grabX - row.left(), pointer);
            ASSERT_TRUE(drag.started);
            ASSERT_EQ(body->Items().size(), before + 1);
            const PrintItemPtr added = body->Items().last();
            EXPECT_EQ(prompter.messages().size(), messages) << prompter.messages().join('|').toStdString();

            // It lands as a plain drop at the pointer less the grab's distance
            // from the start of the row.
            QMimeData plain;
            plain.setText(QStringLiteral("Other: 1"));
            ASSERT_TRUE(drop(plain, pointer - QPoint(fromStart, drag.hotSpot.y())));
            const PrintItemPtr reference = body->Items().last();
            EXPECT_EQ(added->Left(), reference->Left());
            EXPECT_EQ(added->Top(), reference->Top());
            EXPECT_EQ(added->Left(), pageX == bandLeft + 200 ? 200 - fromStart : 4);
            if (pageX == bandLeft + 200)
                landings.append({added->Left(), added->Top()});
            body->Items().removeLast();
            body->Items().removeLast();
        }
    }
    ASSERT_EQ(landings.size(), 2);
    EXPECT_EQ(landings[0].left, landings[1].left);
    EXPECT_EQ(landings[0].top, landings[1].top);
}

// ---- selection, tree to canvas

class SelectionFixture : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        inspector = attachInspector();
        a = add(body, QStringLiteral("text"), QStringLiteral("Text1"), QStringLiteral("A"));
        b = add(body, QStringLiteral("rect"), QStringLiteral("Rect1"));
        c = add(footer, QStringLiteral("oval"), QStringLiteral("Oval1"));
        expand(mStrings::Objects());
        expand(mStrings::Report());
        expand(QStringLiteral("Body {Band}"));
        expand(QStringLiteral("Footer {Band}"));
    }
    int rowA() const { return find(QStringLiteral("Text1 {A}")); }
    int rowB() const { return find(QStringLiteral("Rect1 {Rectangle}")); }
    int rowC() const { return find(QStringLiteral("Oval1 {Oval}")); }
    int rowBody() const { return find(QStringLiteral("Body {Band}")); }
    int rowFooter() const { return find(QStringLiteral("Footer {Band}")); }

    std::shared_ptr<FakeInspector> inspector;
    PrintItemPtr a, b, c;
};

TEST_F(SelectionFixture, BandRowsAndItemRowsBelowThemReachTheCanvas)
{
    click(rowBody());
    click(rowA(), Qt::ControlModifier);
    click(rowB(), Qt::ControlModifier);
    EXPECT_EQ(canvas->SelectedItems(), (PrintItemList{body, a, b}));

    // Items of one band, then a band row further down: that band and the
    // item rows below it.
    click(rowA());
    click(rowB(), Qt::ControlModifier);
    EXPECT_EQ(canvas->SelectedItems(), (PrintItemList{a, b}));
    click(rowFooter(), Qt::ControlModifier);
    EXPECT_EQ(canvas->SelectedItems(), PrintItemList{footer});
    click(rowC(), Qt::ControlModifier);
    EXPECT_EQ(canvas->SelectedItems(), (PrintItemList{footer, c}));
}

TEST_F(SelectionFixture, RowsThatAreNeitherBandsNorItemsSelectNothingAndAnEmptyTreeKeepsTheCanvas)
{
    const int tables = find(mStrings::Tables());
    tree->setExpanded(tables, true);
    tree->setExpanded(tables + 1, true);
    for (int row : {0, 1, find(QStringLiteral("total"))}) {  // Objects, Text, a field
        click(rowA());
        ASSERT_EQ(canvas->SelectedItems(), PrintItemList{a});
        click(row);
        EXPECT_TRUE(canvas->SelectedItems().isEmpty()) << tree->Row(row)->text(0).toStdString();
    }
    click(rowA());
    click(rowA(), Qt::ControlModifier);  // the tree now has nothing selected
    ASSERT_EQ(tree->ListIndex(), -1);
    EXPECT_EQ(canvas->SelectedItems(), PrintItemList{a});
}

TEST_F(SelectionFixture, SelectionsTravelOnceEachWayWithoutComingBack)
{
    QSignalSpy canvasChanges(canvas, &DesignCanvas::SelectionChanged);
    click(rowB());
    EXPECT_EQ(canvasChanges.count(), 1);
    EXPECT_EQ(selectedRows(), QList<int>{rowB()});
    ASSERT_FALSE(inspector->shown.empty());
    EXPECT_EQ(inspector->shown.back(), PrintItemList{b});

    canvasChanges.clear();
    canvas->SelectItems({a, c});
    EXPECT_EQ(canvasChanges.count(), 1);
    EXPECT_EQ(selectedRows(), (QList<int>{rowA(), rowC()}));
    EXPECT_EQ(canvas->SelectedItems(), (PrintItemList{a, c}));
    EXPECT_FALSE(host->updatingSelection());

    canvasChanges.clear();
    canvas->SelectBand(footer);
    EXPECT_EQ(canvasChanges.count(), 1);
    EXPECT_TRUE(tree->Row(rowFooter())->isSelected());
    EXPECT_FALSE(tree->Row(rowBody())->isSelected());
}

TEST_F(SelectionFixture, CanvasSelectionReachesOnlyExistingRowsAndLeavesOtherKindsAlone)
{
    tree->setExpanded(rowFooter(), false);
    const int tables = find(mStrings::Tables());
    tree->setExpanded(tables, true);
    tree->setExpanded(tables + 1, true);
    const int objectRow = 1;
    const int fieldRow = find(QStringLiteral("total"));
    for (int row : {objectRow, fieldRow, rowA(), rowBody()})
        tree->Row(row)->setSelected(true);
    const int rowsBefore = tree->RowCount();

    canvas->SelectItems({c});  // its band row is closed
    EXPECT_EQ(tree->RowCount(), rowsBefore);
    EXPECT_EQ(selectedRows(), (QList<int>{objectRow, fieldRow}));
}

TEST_F(SelectionFixture, ItemRowsAreMatchedByNameIgnoringCase)
{
    // The canvas's objects after an undo are copies; the rows still show the
    // old ones until they are listed again.
    PrintItemPtr copy = ItemFactory::Create(QStringLiteral("text"), canvas);
    copy->setUID(QStringLiteral("TEXT1"));
    body->Items()[0] = copy;
    copy->setBand(body);
    host->SelectObjectsInSchema({copy});
    EXPECT_EQ(selectedRows(), QList<int>{rowA()});
    host->SelectObjectsInSchema({});
    EXPECT_TRUE(selectedRows().isEmpty());
}

// ---- deleting

TEST_F(SelectionFixture, DeleteOrBackspaceOnAnItemRowDeletesThatItemAsOneStep)
{
    for (int qtKey : {Qt::Key_Delete, Qt::Key_Backspace}) {
        PrintItemPtr victim = body->Items().first();
        const QString rowText = tree->Row(find(QStringLiteral("Body {Band}")) + 1)->text(0);
        const int steps = canvas->aroUndo.size();
        click(find(rowText));
        click(rowC(), Qt::ControlModifier);  // only the current row's item goes
        key(qtKey);
        EXPECT_FALSE(body->Items().contains(victim));
        EXPECT_TRUE(footer->Items().contains(c));
        ASSERT_EQ(canvas->aroUndo.size(), steps + 1);
        EXPECT_EQ(canvas->aroUndo.last()->Action, mStrings::Delete_Items());
        EXPECT_EQ(find(rowText), -1);  // the band row was listed again
    }
    EXPECT_TRUE(body->Items().isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(SelectionFixture, TheDeleteKeyLeavesBandRowsAndOtherKeysDoNothing)
{
    click(rowBody());
    const int steps = canvas->aroUndo.size();
    EXPECT_FALSE(host->lbSchema_KeyDown(Qt::Key_Delete, QString()));
    key(Qt::Key_Delete);
    EXPECT_EQ(body->Items().size(), 2);
    EXPECT_EQ(canvas->aroUndo.size(), steps);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Other keys are taken and do nothing: the arrows do not move the row.
    click(rowA());
    EXPECT_TRUE(host->lbSchema_KeyDown(Qt::Key_Down, QString()));
    key(Qt::Key_Down);
    EXPECT_EQ(selectedRows(), QList<int>{rowA()});
    EXPECT_EQ(body->Items().size(), 2);

    tree->clearSelection();
    EXPECT_TRUE(host->lbSchema_KeyDown(Qt::Key_Delete, QString()));
    EXPECT_EQ(body->Items().size(), 2);
}

// ---- band rows in step

TEST_F(SelectionFixture, ABandsRowsFollowItsItemsOnlyWhileTheyAreOnShow)
{
    // Closed band row: nothing changes.
    tree->setExpanded(rowFooter(), false);
    const QStringList closed = texts();
    canvas->AddOval(100, int(footer->Top() + 10 * footer->Index) + 5);
    ASSERT_EQ(footer->Items().size(), 2);
    EXPECT_EQ(texts(), closed);

    // Open band row: the new item is listed, last under its band.
    canvas->AddText();
    const int bodyRow = find(QStringLiteral("Body {Band}"));
    EXPECT_TRUE(tree->Row(bodyRow + 3)->text(0).startsWith(QStringLiteral("Text2 {")));
    EXPECT_EQ(bodyRow + 4, find(QStringLiteral("Footer {Band}")));

    // Closed Report folder: nothing changes.
    tree->setExpanded(find(mStrings::Report()), false);
    const QStringList folded = texts();
    canvas->AddRect();
    EXPECT_EQ(texts(), folded);
}

TEST_F(SelectionFixture, ARefreshListsTheBandsAgainAndKeepsSelectedRowNumbers)
{
    // 0 Objects, 1-6 the kinds, 7 Constants ... keep it simple: close Objects.
    tree->setExpanded(0, false);
    // 0 Objects, 1 Constants, 2 Tables, 3 Report, 4 Header, 5 Body, 6 Text1, 7 Rect1
    ASSERT_EQ(rowB(), 7);
    click(7);
    b->setUID(QStringLiteral("Box1"));
    host->RefreshDesignerObjects();
    EXPECT_EQ(tree->Row(7)->text(0), QStringLiteral("Box1 {Rectangle}"));
    EXPECT_EQ(selectedRows(), QList<int>{7});
    EXPECT_EQ(canvas->SelectedItems(), PrintItemList{b});
}

namespace {
// The box of the dark pixels inside an area of a widget's picture, in the
// picture's own (device) pixels, with the area in the same pixels.
std::pair<QRect, QRect> inkIn(QWidget* w, const QRect& area)
{
    const QPixmap shot = w->grab();
    const QImage picture = shot.toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QRect device(std::lround(area.left() * dpr), std::lround(area.top() * dpr), std::lround(area.width() * dpr),
                       std::lround(area.height() * dpr));
    QRect box;
    for (int y = device.top(); y <= device.bottom() && y < picture.height(); ++y)
        for (int x = device.left(); x <= device.right() && x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return {box, device};
}
} // namespace

TEST_F(HostFixture, FolderCaptionsAreDrawnWholeWithTheirDescenders)
{
    tree->clearSelection();
    for (const QString& caption : {mStrings::Objects(), mStrings::Report()}) {
        const int row = find(caption);
        ASSERT_GE(row, 0);
        const QRect rowRect = tree->visualItemRect(tree->Row(row));
        const auto [ink, area] = inkIn(tree->viewport(), rowRect);
        ASSERT_FALSE(ink.isEmpty()) << caption.toStdString();
        // "Objects" and "Report" have descenders: the ink stays inside the row.
        EXPECT_GT(ink.top(), area.top()) << caption.toStdString();
        EXPECT_LT(ink.bottom(), area.bottom()) << caption.toStdString();
        // And reaches below the baseline of the row's own font.
        const QFontMetrics fm(tree->font());
        const qreal dpr = tree->viewport()->grab().devicePixelRatio();
        const int baseline = rowRect.top() + (rowRect.height() - fm.height()) / 2 + fm.ascent();
        EXPECT_GT(ink.bottom(), std::lround(baseline * dpr)) << caption.toStdString();
    }
}
