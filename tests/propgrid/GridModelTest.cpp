// The grid's defaults, its style setters and lock, the rows Reload builds,
// and the lookups.
#include "GridTestSupport.h"

#include <QScrollBar>

namespace {

constexpr int kMarker = Qt::UserRole + 50;

void mark(MarloxPropertyList& grid)
{
    for (int i = 0; i < grid.topLevelItemCount(); ++i)
        grid.topLevelItem(i)->setData(0, kMarker, true);
}

bool rebuilt(MarloxPropertyList& grid)
{
    return grid.topLevelItemCount() == 0 || !grid.topLevelItem(0)->data(0, kMarker).isValid();
}

TEST_F(GridTest, NewGridDefaults)
{
    EXPECT_TRUE(grid->Headers.isEmpty());
    EXPECT_TRUE(grid->AutoEdit());
    EXPECT_EQ(grid->RowHeight(), 32);
    EXPECT_FALSE(grid->CustomStyle());
    EXPECT_FALSE(grid->IsLocked());
    EXPECT_EQ(grid->HeaderBGColor(), QColor(Qt::black));
    EXPECT_EQ(grid->ValueBGHighlight(), QColor(Qt::black));
    EXPECT_TRUE(grid->NameTextFont().isEmpty());
    EXPECT_EQ(grid->ValueTextSize(), 0);
    EXPECT_FALSE(grid->ResizeColumns());
    // Filled but not reloaded: nothing shows.
    header(QStringLiteral("General"));
    EXPECT_EQ(grid->ListCount(), 0);
}

TEST_F(GridTest, OpenComesAfterTheButtonPictures)
{
    bool picturesReady = false;
    int opens = 0;
    QObject::connect(grid.get(), &MarloxPropertyList::Open, grid.get(), [&] {
        ++opens;
        picturesReady = !grid->Button_Checked().isNull() && !grid->Button_Popup().isNull();
    });
    show();
    grid->hide();
    grid->show();
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(picturesReady);
}

TEST_F(GridTest, ReloadBuildsHeaderAndPropertyRows)
{
    QStringList expanded;
    QObject::connect(grid.get(), &MarloxPropertyList::ExpandHeader, grid.get(),
                     [&](PropertyListHeader* h) { expanded << h->Text; });
    auto a = header(QStringLiteral("First"));
    row(a, QStringLiteral("Title"), QStringLiteral("Hello"), PropertyType::Text);
    row(a, QStringLiteral("Hidden"), QStringLiteral("x"), PropertyType::Text, {}, false);
    row(a, QStringLiteral("Count"), QStringLiteral("3"), PropertyType::Integer);
    row(a, QStringLiteral("Pick"), QStringLiteral("Red"), PropertyType::List);
    auto b = header(QStringLiteral("Skipped"), false);
    row(b, QStringLiteral("Never"), QStringLiteral("shown"), PropertyType::Text);
    auto c = header(QStringLiteral("Third"));
    auto empty = header(QStringLiteral("Empty"));
    row(empty, QStringLiteral("Gone"), QString(), PropertyType::Text, {}, false);
    row(c, QStringLiteral("Colour"), QStringLiteral("#FF0000"), PropertyType::Color);
    grid->Reload();

    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_FALSE(grid->isHeaderHidden());
    EXPECT_EQ(grid->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(grid->headerItem()->text(1), QStringLiteral("Value"));
    EXPECT_EQ(grid->headerItem()->text(2), QStringLiteral(" "));
    EXPECT_EQ(grid->header()->sectionSize(2), 20);
    // Headers are expanded from the last to the first.
    EXPECT_EQ(expanded, (QStringList{"Empty", "Third", "First"}));
    ASSERT_EQ(grid->ListCount(), 7);
    QStringList names;
    for (int r = 0; r < grid->ListCount(); ++r)
        names << grid->RowItem(r)->text(0);
    EXPECT_EQ(names, (QStringList{"First", "Title", "Count", "Pick", "Third", "Colour", "Empty"}));

    QTreeWidgetItem* h = grid->RowItem(0);
    EXPECT_EQ(h->data(0, MarloxPropertyList::CellTagRole).toString(), QStringLiteral("HDR"));
    EXPECT_TRUE(h->isExpanded());
    QTreeWidgetItem* list = grid->RowItem(3);
    EXPECT_EQ(list->data(0, MarloxPropertyList::CellTagRole).toString(), QStringLiteral("10"));
    EXPECT_EQ(list->text(1), QStringLiteral("Red"));
    EXPECT_EQ(list->data(1, MarloxPropertyList::CellTagRole).toString(), QStringLiteral("Red"));
    EXPECT_EQ(grid->RecordOf(list), a->Children.at(3).get());
    EXPECT_EQ(grid->RowItem(1)->data(1, MarloxPropertyList::CellTypeRole).toInt(), MarloxPropertyList::TypeEditable);
    EXPECT_EQ(grid->RowItem(2)->data(1, MarloxPropertyList::CellTypeRole).toInt(), MarloxPropertyList::TypeEditable);
    EXPECT_NE(grid->RowItem(5)->data(1, MarloxPropertyList::CellTypeRole).toInt(), MarloxPropertyList::TypeEditable);
}

TEST_F(GridTest, PictureRowsShowTheirPictureInsteadOfThePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(path));
    auto h = header(QStringLiteral("Pictures"));
    row(h, QStringLiteral("Logo"), path, PropertyType::Picture);
    row(h, QStringLiteral("Missing"), dir.filePath(QStringLiteral("none.png")), PropertyType::Picture);
    grid->Reload();
    QTreeWidgetItem* found = grid->RowItem(1);
    EXPECT_TRUE(found->text(1).isEmpty());
    EXPECT_EQ(found->data(1, MarloxPropertyList::CellTagRole).value<QImage>().size(), QSize(4, 4));
    QTreeWidgetItem* missing = grid->RowItem(2);
    EXPECT_EQ(missing->text(1), dir.filePath(QStringLiteral("none.png")));
    EXPECT_EQ(missing->data(1, MarloxPropertyList::CellTagRole).toString(), missing->text(1));
}

TEST_F(GridTest, StyleSettersReloadUnlessLocked)
{
    auto h = header(QStringLiteral("General"));
    row(h, QStringLiteral("Title"), QStringLiteral("x"), PropertyType::Text);
    grid->Reload();

    mark(*grid);
    grid->setNameBGColor(Qt::gray);
    EXPECT_TRUE(rebuilt(*grid));

    mark(*grid);
    grid->LockUpdate();
    grid->LockUpdate();
    grid->setHeaderBold(true);
    grid->setValueTextFont(QStringLiteral("Serif"));
    grid->setCustomStyle(true);
    EXPECT_FALSE(rebuilt(*grid));
    EXPECT_TRUE(grid->HeaderBold());
    grid->UnlockUpdate();
    EXPECT_FALSE(grid->IsLocked());
    EXPECT_TRUE(rebuilt(*grid));

    // These never rebuild.
    mark(*grid);
    grid->setRowHeight(40);
    EXPECT_EQ(grid->RowHeight(), 40);
    EXPECT_EQ(grid->DefaultRowHeight(), 40);
    grid->setResizeColumns(true);
    EXPECT_TRUE(grid->ColumnsResizable());
    EXPECT_EQ(grid->header()->sectionResizeMode(0), QHeaderView::Interactive);
    grid->setExpanderColor(Qt::red);
    grid->setIconColor(Qt::red);
    grid->setAutoEdit(false);
    grid->UpdateProperty(QVariant(5), QStringLiteral("title"));
    EXPECT_FALSE(rebuilt(*grid));

    // Reload sets the list's row height from RowHeight again.
    grid->setDefaultRowHeight(12);
    grid->Reload();
    EXPECT_EQ(grid->DefaultRowHeight(), 40);
    EXPECT_EQ(grid->visualItemRect(grid->RowItem(0)).height(), 40);
}

TEST_F(GridTest, ReloadKeepsTheScrollPosition)
{
    auto h = header(QStringLiteral("Many"));
    for (int i = 0; i < 100; ++i)
        row(h, QStringLiteral("Row %1").arg(i), QString::number(i), PropertyType::Text);
    show();
    grid->Reload();
    grid->verticalScrollBar()->setValue(37);
    grid->setValueBGColor(Qt::white);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 37);
}

TEST_F(GridTest, CollapsingAndExpandingByHandReadsTheHeaderAgain)
{
    QList<PropertyListHeader*> collapsed;
    QObject::connect(grid.get(), &MarloxPropertyList::CollapseHeader, grid.get(),
                     [&](PropertyListHeader* h) { collapsed << h; });
    auto h = header(QStringLiteral("General"));
    row(h, QStringLiteral("One"), QStringLiteral("1"), PropertyType::Text);
    grid->Reload();
    grid->RowItem(0)->setExpanded(false);
    ASSERT_EQ(collapsed.size(), 1);
    EXPECT_EQ(collapsed.first(), h.get());
    EXPECT_EQ(grid->ListCount(), 1);
    row(h, QStringLiteral("Two"), QStringLiteral("2"), PropertyType::Text);
    grid->RowItem(0)->setExpanded(true);
    EXPECT_EQ(grid->ListCount(), 3);

    // A removed header's rows stay until the next reload and cannot be
    // expanded again.
    EXPECT_TRUE(grid->RemoveHeader(QStringLiteral("GENERAL")));
    EXPECT_FALSE(grid->RemoveHeader(QStringLiteral("General")));
    EXPECT_EQ(grid->ListCount(), 3);
    grid->RowItem(0)->setExpanded(false);
    EXPECT_EQ(collapsed.last(), nullptr);
    grid->RowItem(0)->setExpanded(true);
    EXPECT_EQ(grid->ListCount(), 1);
    grid->Reload();
    EXPECT_EQ(grid->ListCount(), 0);
}

TEST_F(GridTest, HeadersOfOneTextEachListTheirOwnRows)
{
    auto a = header(QStringLiteral("Same"));
    row(a, QStringLiteral("A"), QStringLiteral("1"), PropertyType::Text);
    auto b = header(QStringLiteral("same"));
    row(b, QStringLiteral("B"), QStringLiteral("2"), PropertyType::Text);
    QList<PropertyListHeader*> expanded;
    QObject::connect(grid.get(), &MarloxPropertyList::ExpandHeader, grid.get(),
                     [&](PropertyListHeader* h) { expanded << h; });
    grid->Reload();
    ASSERT_EQ(grid->ListCount(), 4);
    EXPECT_EQ(grid->RowItem(1)->text(0), QStringLiteral("A"));
    EXPECT_EQ(grid->RowItem(3)->text(0), QStringLiteral("B"));
    EXPECT_EQ(expanded, (QList<PropertyListHeader*>{b.get(), a.get()}));
    // RemoveHeader takes the first of the two.
    EXPECT_TRUE(grid->RemoveHeader(QStringLiteral("SAME")));
    ASSERT_EQ(grid->Headers.size(), 1);
    EXPECT_EQ(grid->Headers.first(), b);
}

TEST_F(GridTest, LookupsWithDuplicateNames)
{
    EXPECT_EQ(grid->FindChild(QStringLiteral("x"), QStringLiteral("y")), nullptr);
    EXPECT_EQ(grid->FindHeader(QStringLiteral("x")), nullptr);
    EXPECT_EQ(grid->FindChildInHeader(QStringLiteral("x"), QStringLiteral("y")), nullptr);
    EXPECT_EQ(grid->FindHeaderByChild(nullptr), nullptr);

    auto general = header(QStringLiteral("General"));
    auto t1 = row(general, QStringLiteral("Title"), QStringLiteral("Alpha"), PropertyType::Text);
    auto other = row(general, QStringLiteral("Other"), QStringLiteral("Gamma"), PropertyType::Text);
    auto more = header(QStringLiteral("More"));
    auto t2 = row(more, QStringLiteral("Title"), QStringLiteral("Beta"), PropertyType::Text, {}, false);
    auto again = header(QStringLiteral("general"));
    auto t3 = row(again, QStringLiteral("Deep"), QStringLiteral("v"), PropertyType::Text);

    EXPECT_EQ(grid->FindHeader(QStringLiteral("GENERAL")), general.get());
    EXPECT_EQ(grid->FindHeader(QStringLiteral(" General")), nullptr);
    // Name and value, else the last of that name.
    EXPECT_EQ(grid->FindChild(QStringLiteral("title"), QStringLiteral("beta")), t2.get());
    EXPECT_EQ(grid->FindChild(QStringLiteral("Title"), QStringLiteral("Alpha")), t1.get());
    EXPECT_EQ(grid->FindChild(QStringLiteral("Title"), QStringLiteral("None")), t2.get());
    EXPECT_EQ(grid->FindChild(QStringLiteral("Nobody"), QStringLiteral("Gamma")), nullptr);
    // Later headers of the same text are searched too.
    EXPECT_EQ(grid->FindChildInHeader(QStringLiteral("General"), QStringLiteral("deep")), t3.get());
    EXPECT_EQ(grid->FindChildInHeader(QStringLiteral("General"), QStringLiteral("Other")), other.get());
    EXPECT_EQ(grid->FindChildInHeader(QStringLiteral("More"), QStringLiteral("Other")), nullptr);
    // By identity, not by equal fields.
    EXPECT_EQ(grid->FindHeaderByChild(t2.get()), more.get());
    PropertyListChild copy = *t1;
    EXPECT_EQ(grid->FindHeaderByChild(&copy), nullptr);
    general->Children.removeOne(t1);
    EXPECT_EQ(grid->FindHeaderByChild(t1.get()), nullptr);
}

TEST_F(GridTest, HoverReportsTheRowUnderThePointerOnce)
{
    struct Hover { PropertyListHeader* h; PropertyListChild* c; };
    QList<Hover> hovers;
    QObject::connect(grid.get(), &MarloxPropertyList::MouseOver, grid.get(),
                     [&](PropertyListHeader* h, PropertyListChild* c) { hovers << Hover{h, c}; });
    auto a = header(QStringLiteral("A"));
    auto first = row(a, QStringLiteral("Same"), QStringLiteral("v"), PropertyType::Text);
    auto b = header(QStringLiteral("B"));
    row(b, QStringLiteral("Same"), QStringLiteral("v"), PropertyType::Text);
    grid->Reload();
    show();
    QTest::mouseMove(grid->viewport(), cellCentre(0, 0));  // row 0 at start: nothing
    EXPECT_TRUE(hovers.isEmpty());
    QTest::mouseMove(grid->viewport(), cellCentre(1, 0));
    QTest::mouseMove(grid->viewport(), cellCentre(1, 1));  // same row
    ASSERT_EQ(hovers.size(), 1);
    EXPECT_EQ(hovers[0].h, a.get());
    EXPECT_EQ(hovers[0].c, first.get());
    QTest::mouseMove(grid->viewport(), cellCentre(2, 0));  // header B: no row named B
    ASSERT_EQ(hovers.size(), 2);
    EXPECT_EQ(hovers[1].c, nullptr);
    EXPECT_EQ(hovers[1].h, nullptr);
    grid->setToolTip(QStringLiteral("tip"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid.get(), &leave);
    EXPECT_TRUE(grid->toolTip().isEmpty());
}

}  // namespace
