#include "InspectorTestSupport.h"

#include "report/design/RectItem.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace inspectortest;
using namespace OXB_PrintKit;

namespace {

RowList checkRows(int n)
{
    RowList rows;
    for (int i = 0; i < n; ++i)
        rows << std::make_shared<CheckboxProperty>(QStringLiteral("Locked"), false);
    return rows;
}

class GridTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        grid.ParentContainer = &host;
        grid.resize(220, 400);
        rect = makeItem("rect", &canvas);
        rect->setUID("Box");
        band = makeBand("Body", &canvas);
        band->setWidth(540);
        band->setHeight(100);
        band->AppendItem(rect);
    }
    // The rows of the rectangle, rebuilt after every change as the designer does.
    void select()
    {
        grid.Update(GetTemplate({rect}, nullptr));
        if (!m_wired) {
            m_wired = true;
            QObject::connect(&grid, &OXB_PropertyListCC::PropertyChanged, &grid,
                             [this] { QTimer::singleShot(10, &grid, [this] { select(); }); });
        }
    }
    int rowIndex(const QString& caption) const
    {
        for (int i = 0; i < grid.Items().size(); ++i)
            if (grid.Items().at(i)->Caption == caption && grid.Items().at(i)->kind() != ListItem::Kind::Section)
                return i;
        return -1;
    }
    // A real click into the value cell of a row.
    void clickValue(const QString& caption)
    {
        const int i = rowIndex(caption);
        ASSERT_GE(i, 0) << caption.toStdString();
        QTest::mouseClick(grid.PropList(), Qt::LeftButton, {}, QPoint(grid.width() / 2 + 10, 17 * (i + 1) + 8));
    }
    Canvas canvas;
    Host host;
    Grid grid;
    PrintItemPtr rect;
    BandPtr band;
    bool m_wired = false;
};

TEST_F(GridTest, TheScrollBarShowsOnlyWhenTheRowsDoNotFit)
{
    grid.resize(200, 200);
    grid.Update(checkRows(10)); // 187 pixels
    EXPECT_FALSE(grid.sbVert()->isEnabled());
    EXPECT_EQ(grid.sbVert()->x(), 212);
    EXPECT_EQ(grid.PropList()->width(), 200);
    EXPECT_EQ(grid.ListHeight(), 187);

    grid.Update(checkRows(11)); // 204 pixels
    EXPECT_TRUE(grid.sbVert()->isEnabled());
    EXPECT_EQ(grid.sbVert()->minimum(), 200);
    EXPECT_EQ(grid.sbVert()->maximum(), 204);
    EXPECT_EQ(grid.sbVert()->x(), 185);
    EXPECT_EQ(grid.PropList()->width(), 185);
    EXPECT_EQ(grid.PropList()->height(), 204);

    grid.sbVert()->setValue(204);
    EXPECT_EQ(grid.Offset(), 4);
    EXPECT_EQ(grid.PropList()->y(), -4);
    // Same number of rows: the position stays; another number: back to the top.
    grid.Update(checkRows(11));
    EXPECT_EQ(grid.Offset(), 4);
    grid.Update(checkRows(12));
    EXPECT_EQ(grid.Offset(), 0);

    // Exactly as tall as the control: shown, with nothing to scroll.
    grid.resize(200, 204);
    grid.Update(checkRows(11));
    EXPECT_TRUE(grid.sbVert()->isEnabled());
    EXPECT_EQ(grid.sbVert()->minimum(), 204);
    EXPECT_EQ(grid.sbVert()->maximum(), 204);

    // The wheel over a list that fits changes nothing and is not consumed.
    grid.resize(200, 400);
    grid.Update(checkRows(3));
    EXPECT_FALSE(grid.PropList_MouseWheel(50));
    EXPECT_EQ(grid.Offset(), 0);
}

TEST_F(GridTest, ClicksCountOnlyInTheValueCellsOfRows)
{
    grid.resize(300, 400);
    auto box = std::make_shared<CheckboxProperty>(QStringLiteral("Locked"), false);
    box->PropertyObjects << rect;
    grid.Update(RowList{box});
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    const struct {
        int x, y;
        bool hits;
    } clicks[] = {{146, 16, false}, {145, 20, false}, {146, 34, false}, {146, 17, true}, {299, 33, true}};
    bool expected = false;
    for (const auto& c : clicks) {
        grid.PropList_MouseDown(c.x, c.y);
        if (c.hits)
            expected = !expected;
        EXPECT_EQ(rect->Locked(), expected) << c.x << "," << c.y;
    }
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(GridTest, MenusChoicesDatesAndColoursPassTheirValues)
{
    auto menu = std::make_shared<MenuItem>();
    MenuItem named(QStringLiteral("Shown"), QStringLiteral("Orders.Total"));
    named.Tag = QStringLiteral("tag");
    menu->children.push_back(named);
    MenuItem tagged(QStringLiteral("Price"));
    tagged.Tag = QStringLiteral("Orders.Price");
    menu->children.push_back(tagged);
    auto field = makeItem("field", &canvas);
    band->AppendItem(field);
    grid.Update(GetTemplate({field}, nullptr));
    auto fieldRow = std::static_pointer_cast<MenuProperty>(row(grid.Items(), "FieldName"));
    fieldRow->oMenu = menu;
    const int fieldIndex = rowIndex("FieldName");
    const int y = 17 * (fieldIndex + 1) + 5;
    grid.choices = {QStringLiteral("Shown")};
    grid.PropList_MouseDown(150, y);
    EXPECT_EQ(field->PropertyValue("FieldName").toString(), "Orders.Total");
    grid.choices = {QStringLiteral("Price")};
    grid.PropList_MouseDown(150, y);
    EXPECT_EQ(field->PropertyValue("FieldName").toString(), "Orders.Price");
    grid.choices = {};
    grid.PropList_MouseDown(150, y); // dismissed
    EXPECT_EQ(field->PropertyValue("FieldName").toString(), "Orders.Price");

    // The choice row shows the texts and stores the key.
    grid.choices = {QStringLiteral("Barcode")};
    grid.PropList_MouseDown(150, 17 * (rowIndex("Type") + 1) + 5);
    EXPECT_EQ(field->PropertyValue("Type").toLongLong(), 3);
    EXPECT_EQ(grid.menusShown.last(), (QStringList{"Text", "Number", "Image", "Barcode", "Checkbox"}));

    // Colours: a cancelled picker changes nothing.
    grid.Update(GetTemplate({rect}, nullptr));
    const int fill = 17 * (rowIndex("FillColor") + 1) + 5;
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    grid.PropList_MouseDown(150, fill);
    EXPECT_EQ(changed.count(), 0);
    grid.colors = {QColor(1, 2, 3)};
    grid.PropList_MouseDown(150, fill);
    EXPECT_EQ(rect->FillColor(), QColor(1, 2, 3));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(GridTest, DateRowsStoreTheFormatNameOnly)
{
    auto text = makeItem("text", &canvas);
    text->SetPropertyValue("Data", "Printed //");
    auto footer = makeBand("Footer", &canvas);
    footer->AppendItem(text);
    grid.Update(GetTemplate({text}, nullptr));
    const int y = 17 * (rowIndex("Format") + 1) + 5;
    const MenuPtr formats = grid.DateFormatsMenu();
    grid.choices = {formats->children.at(9).Text, QStringLiteral("-")};
    grid.PropList_MouseDown(150, y);
    EXPECT_EQ(text->PropertyValue("Format").toString(), "D_LongNone");
    grid.PropList_MouseDown(150, y); // the separator is ignored
    EXPECT_EQ(text->PropertyValue("Format").toString(), "D_LongNone");
}

TEST_F(GridTest, ReturnCommitsAndKeepsTheEditorOpen)
{
    grid.show();
    select();
    clickValue("Left");
    QLineEdit* entry = grid.TextEntry();
    ASSERT_TRUE(entry->isVisible());
    EXPECT_EQ(entry->text(), "0");
    EXPECT_EQ(entry->selectedText(), "0");
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    QTest::keyClick(entry, Qt::Key_Return); // unchanged
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(entry->isVisible());
    QTest::keyClicks(entry, "25");
    QTest::keyClick(entry, Qt::Key_Escape); // no special meaning
    EXPECT_TRUE(entry->isVisible());
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(rect->Left(), 25);
    // The re-selection replaces the rows and closes the editor.
    QTRY_VERIFY(!entry->isVisible());
}

TEST_F(GridTest, APositionNoBandCanHoldIsRefusedWithANote)
{
    rect->setWidth(80);
    rect->setHeight(20);
    grid.show();
    select();
    clickValue("Left");
    QLineEdit* entry = grid.TextEntry();
    ASSERT_TRUE(entry->isVisible());
    QTest::keyClicks(entry, "-99999");
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(rect->Left(), 0);
    EXPECT_TRUE(host.undoSteps.isEmpty());
    ASSERT_EQ(ask.dialogs.size(), 1);
    EXPECT_EQ(ask.dialogs.at(0).message, "Validation Error");
    EXPECT_EQ(ask.dialogs.at(0).explanation, "The item does not fit in its band at that position or size.");
    // The row still shows the stored value; a value that fits goes in.
    EXPECT_EQ(grid.Items().at(grid.CurrentRow())->Value.toString(), "0");
    entry->selectAll();
    QTest::keyClicks(entry, "460");
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(rect->Left(), 460);
    EXPECT_EQ(host.undoSteps, QStringList{"Left"});
    EXPECT_EQ(ask.dialogs.size(), 1);
}

TEST_F(GridTest, TabVisitsOnlyInlineTextRows)
{
    grid.show();
    select();
    clickValue("UID");
    QLineEdit* entry = grid.TextEntry();
    ASSERT_TRUE(entry->isVisible());
    QStringList visited{grid.Items().at(grid.CurrentRow())->Caption};
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(entry, Qt::Key_Tab);
        if (!QTest::qWaitFor([&] { return entry->isVisible(); }, 300))
            break;
        visited << grid.Items().at(grid.CurrentRow())->Caption;
    }
    EXPECT_EQ(visited, (QStringList{"UID", "Left", "Top", "Width", "Height", "LineWidth", "CornerWidth", "CornerHeight"}));
    // Past the last one the editor closes; back-tab walks back.
    QTest::keyClick(entry, Qt::Key_Tab);
    QTest::qWait(100);
    EXPECT_FALSE(entry->isVisible());
    clickValue("Top");
    QTest::keyClick(entry, Qt::Key_Backtab);
    QTRY_VERIFY(entry->isVisible());
    EXPECT_EQ(grid.Items().at(grid.CurrentRow())->Caption, "Left");
    grid.shift = true;
    QTest::keyClick(entry, Qt::Key_Tab);
    QTRY_VERIFY(entry->isVisible());
    EXPECT_EQ(grid.Items().at(grid.CurrentRow())->Caption, "UID");
}

TEST_F(GridTest, TypedTextLandsInTheEditedRowNotTheClickedOne)
{
    grid.show();
    select();
    clickValue("Left");
    QTest::keyClicks(grid.TextEntry(), "7");
    grid.TextEntry()->setText("33");
    clickValue("Locked");
    EXPECT_DOUBLE_EQ(rect->Left(), 33);
    EXPECT_TRUE(rect->Locked());
    EXPECT_DOUBLE_EQ(rect->Top(), 0);
}

TEST_F(GridTest, ScrollingCommitsAndNewRowsDropTheEdit)
{
    grid.resize(220, 120);
    grid.show();
    select();
    ASSERT_TRUE(grid.sbVert()->isEnabled());
    clickValue("UID");
    grid.TextEntry()->setText("Frame");
    grid.sbVert()->setValue(grid.sbVert()->value() + 17);
    EXPECT_FALSE(grid.TextEntry()->isVisible());
    EXPECT_EQ(rect->UID(), "Frame");

    QTRY_COMPARE(grid.Items().size(), GetTemplate({rect}, nullptr)->size());
    clickValue("Height");
    ASSERT_TRUE(grid.TextEntry()->isVisible());
    grid.TextEntry()->setText("99");
    grid.Update(GetTemplate({rect}, nullptr));
    EXPECT_FALSE(grid.TextEntry()->isVisible());
    EXPECT_NE(rect->Height(), 99);
}

TEST_F(GridTest, LongTextsAndShiftClicksOpenTheEditorWindow)
{
    grid.show();
    grid.Update(GetTemplate({rect}, nullptr));
    grid.longTexts = {QStringLiteral("Frame")};
    grid.shift = true;
    clickValue("UID");
    EXPECT_FALSE(grid.TextEntry()->isVisible());
    EXPECT_EQ(grid.longTextNames, QStringList{"UID"});
    EXPECT_EQ(rect->UID(), "Frame");
    grid.shift = false;
    // Read-only rows offer nothing.
    clickValue("Band");
    EXPECT_EQ(grid.longTextNames.size(), 1);
    EXPECT_FALSE(grid.TextEntry()->isVisible());

    grid.Update(GetTemplate({band}, nullptr));
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    clickValue("Script"); // Cancel: the text comes back unchanged
    EXPECT_EQ(grid.longTextNames.last(), "Script");
    EXPECT_EQ(changed.count(), 0);
    grid.longTexts = {QStringLiteral("  x = 1  ")};
    clickValue("Script");
    EXPECT_EQ(band->Script(), "x = 1");
}

TEST(DateFormats, TheMenuWritesTheMomentInEachFormat)
{
    const QDateTime moment(QDate(2019, 3, 4), QTime(5, 6, 7));
    const MenuPtr menu = OXB_PropertyListCC::BuildDateFormatsMenu(moment, moment, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(menu->children.size(), 18u);
    EXPECT_EQ(menu->children[0].Text, "SQL_Date   {2019-03-04}");
    EXPECT_EQ(menu->children[1].Text, "SQL_Time   {05:06:07}");
    EXPECT_EQ(menu->children[2].Text, "SQL_Timestamp   {2019-03-04 05:06:07}");
    EXPECT_EQ(TagText(menu->children[0]), "SQL_Date");
    EXPECT_EQ(menu->children[3].Text, "-");
    EXPECT_TRUE(TagText(menu->children[3]).isEmpty());
    const QStringList names{"TS_FullMedium", "TS_FullShort", "D_FullNone", "TS_LongMedium", "TS_LongShort",
                            "D_LongNone", "TS_MediumMedium", "TS_MediumShort", "D_MediumNone", "TS_ShortMedium",
                            "TS_ShortShort", "D_ShortNone", "T_NoneMedium", "T_NoneShort"};
    for (int i = 0; i < names.size(); ++i) {
        const MenuItem& e = menu->children[4 + i];
        EXPECT_EQ(TagText(e), names[i]);
        EXPECT_TRUE(e.Text.startsWith(names[i] + "   {")) << e.Text.toStdString();
        const bool date = !names[i].startsWith("T_"), time = !names[i].startsWith("D_");
        EXPECT_EQ(e.Text.contains("19"), date) << e.Text.toStdString();
        EXPECT_EQ(e.Text.contains("5:06"), time) << e.Text.toStdString();
    }
}

} // namespace
