#include "HostTestSupport.h"

#include "platform/graphics/Graphics.h"

using namespace hosttest;

TEST_F(HostFixture, TheTopLevelDependsOnTheDataSource)
{
    struct Case {
        bool hasSource, tables, views;
        QStringList folders;
    };
    const Case cases[] = {
        {false, false, false, {}},
        {true, true, false, {"Objects", "Constants", "Tables", "Report"}},
        {true, false, false, {"Objects", "Constants", "Report"}},
        {true, false, true, {"Objects", "Constants", "Views", "Report"}},
        {true, true, true, {"Objects", "Constants", "Tables", "Views", "Report"}},
    };
    for (const Case& c : cases) {
        canvas->oDBWrapper = c.hasSource ? makeSource(c.tables, c.views) : nullptr;
        if (find(mStrings::Objects()) >= 0)
            tree->setExpanded(find(mStrings::Objects()), true);  // a rebuild drops expansions too
        host->LoadObjectList();
        EXPECT_EQ(texts(), c.folders);
        for (const SchemaRow* row : tree->Rows()) {
            EXPECT_TRUE(row->IsFolder());
            EXPECT_EQ(row->CellTag, row->text(0));
            EXPECT_TRUE(row->RowTag.isNone());
            EXPECT_FALSE(row->isExpanded());
        }
        EXPECT_TRUE(selectedRows().isEmpty());
    }
}

TEST_F(HostFixture, TheObjectsFolderListsTheSixKindsWithPicturesAndTags)
{
    const int objects = expand(mStrings::Objects());
    const QStringList rowTexts{"Text", "Image", "Line", "Rect", "Oval", "Barcode"};
    const QStringList tags{"New Text", "New Image", "New Line", "New Rect", "New Oval", "New Barcode"};
    const PicturePtr pictures[] = {picText(), picImage(), picLine(), picRect(), picOval(), picBarcode()};
    for (int i = 0; i < 6; ++i) {
        const SchemaRow* row = tree->Row(objects + 1 + i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(0), rowTexts[i]);
        EXPECT_EQ(row->RowTag.text(), tags[i]);
        EXPECT_EQ(row->CellTag, QStringLiteral("NewItem"));
        EXPECT_FALSE(row->IsFolder());
        ASSERT_TRUE(pictures[i]);
        EXPECT_FALSE(row->icon(0).isNull()) << i;
    }
    EXPECT_EQ(tree->Row(objects + 7)->text(0), mStrings::Constants());

    tree->setExpanded(objects, false);
    EXPECT_EQ(texts(), (QStringList{"Objects", "Constants", "Tables", "Report"}));
}

TEST_F(HostFixture, ConstantsAreListedInTheirOwnOrderAsKeyColonValue)
{
    platform::Dictionary constants = source->Constants();
    constants.setValue(QStringLiteral("Title"), QStringLiteral("Weekly"));
    constants.setValue(QStringLiteral("Note"), QStringLiteral("a: b"));
    constants.setValue(QStringLiteral("Year"), 2024);
    const int folder = expand(mStrings::Constants());
    const QStringList want{"Title: Weekly", "Note: a: b", "Year: 2024"};
    for (int i = 0; i < want.size(); ++i) {
        const SchemaRow* row = tree->Row(folder + 1 + i);
        EXPECT_EQ(row->text(0), want[i]);
        EXPECT_EQ(row->RowTag.text(), want[i]);
        EXPECT_TRUE(row->CellTag.isEmpty());
    }

    // An open folder shows what was there when it opened; reopening shows now.
    constants.Remove(QStringLiteral("Note"));
    EXPECT_EQ(tree->Row(folder + 2)->text(0), QStringLiteral("Note: a: b"));
    tree->setExpanded(folder, false);
    tree->setExpanded(folder, true);
    EXPECT_EQ(tree->Row(folder + 2)->text(0), QStringLiteral("Year: 2024"));

    // An empty dictionary gives an open folder without rows.
    source->setConstants(platform::Dictionary());
    tree->setExpanded(folder, false);
    tree->setExpanded(folder, true);
    EXPECT_TRUE(tree->Expanded(folder));
    EXPECT_EQ(tree->Row(folder + 1)->text(0), mStrings::Tables());
}

TEST_F(HostFixture, TablesViewsAndFieldsAreListedWhenTheirFoldersOpen)
{
    canvas->oDBWrapper = source = makeSource(true, true);
    source->oDBInfo->AppendTableView(makeTable(QStringLiteral("empty"), {}));
    host->LoadObjectList();
    const int tables = expand(mStrings::Tables());
    EXPECT_EQ(tree->Row(tables + 1)->text(0), QStringLiteral("orders"));
    EXPECT_EQ(tree->Row(tables + 2)->text(0), QStringLiteral("customers"));
    EXPECT_EQ(tree->Row(tables + 3)->text(0), QStringLiteral("empty"));
    const SchemaRow* orders = tree->Row(tables + 1);
    EXPECT_TRUE(orders->IsFolder());
    EXPECT_TRUE(orders->CellTag.isEmpty());
    EXPECT_EQ(orders->RowTag.table(), source->ListTables()[0]);

    tree->setExpanded(tables + 1, true);
    const SchemaRow* id = tree->Row(tables + 2);
    const SchemaRow* total = tree->Row(tables + 3);
    EXPECT_EQ(id->text(0), QStringLiteral("id"));
    EXPECT_EQ(total->text(0), QStringLiteral("total"));
    EXPECT_EQ(total->CellTag, QStringLiteral("Field"));
    EXPECT_EQ(total->RowTag.field(), source->ListTables()[0]->ListFields()[1]);
    EXPECT_FALSE(total->IsFolder());

    const int empty = find(QStringLiteral("empty"));
    tree->setExpanded(empty, true);
    EXPECT_TRUE(tree->Expanded(empty));
    EXPECT_EQ(tree->Row(empty + 1)->text(0), mStrings::Views());

    const int views = expand(mStrings::Views());
    EXPECT_EQ(tree->Row(views + 1)->text(0), QStringLiteral("big_orders"));
    tree->setExpanded(views + 1, true);
    EXPECT_EQ(tree->Row(views + 2)->RowTag.field()->GetFullName(), QStringLiteral("big_orders.total"));
}

TEST_F(HostFixture, BandsAndTheirItemsAreListedWithTheTextOfEachKind)
{
    BandPtr breakA = makeBand(QStringLiteral("Break"), 20);
    BandPtr breakB = makeBand(QStringLiteral("Break"), 20);
    breakA->setUID(QStringLiteral("BreakA"));
    breakB->setUID(QStringLiteral("BreakB"));
    breakA->setTop(200);
    breakB->setTop(300);
    canvas->aroBands = {header, body, breakA, breakB, footer};
    PrintItemPtr field = add(body, QStringLiteral("field"), QStringLiteral("Total1"), QStringLiteral("orders.total"));
    add(body, QStringLiteral("text"), QStringLiteral("Text1"), QString());
    add(body, QStringLiteral("constant"), QStringLiteral("ConstantsTitle1"), QStringLiteral("Weekly"));
    add(body, QStringLiteral("image"), QStringLiteral("Image1"));
    add(body, QStringLiteral("oval"), QStringLiteral("Oval1"));
    add(body, QStringLiteral("rect"), QStringLiteral("Rect1"));
    add(body, QStringLiteral("line"), QStringLiteral("Line1"));
    add(body, QStringLiteral("barcode"), QStringLiteral("Barcode1"));
    PrintItemPtr hidden = add(footer, QStringLiteral("text"), QStringLiteral("Hidden1"), QStringLiteral("x"));
    hidden->setVisible(false);
    footer->setVisible(false);

    const int report = expand(mStrings::Report());
    const QStringList bandRows{"Header {Band}", "Body {Band}", "Break {Band}", "Break {Band}", "Footer {Band}"};
    for (int i = 0; i < bandRows.size(); ++i) {
        const SchemaRow* row = tree->Row(report + 1 + i);
        EXPECT_EQ(row->text(0), bandRows[i]);
        EXPECT_EQ(row->CellTag, mStrings::Bands());
        EXPECT_TRUE(row->IsFolder());
        EXPECT_EQ(row->RowTag.band(), canvas->aroBands[i]);
    }

    const int bodyRow = report + 2;
    tree->setExpanded(bodyRow, true);
    const QStringList itemRows{"Total1 {Field: orders.total}", "Text1 {}",          "ConstantsTitle1 {Weekly}",
                               "Image1 {Image}",               "Oval1 {Oval}",      "Rect1 {Rectangle}",
                               "Line1 {Line}",                 "Barcode1"};
    for (int i = 0; i < itemRows.size(); ++i) {
        const SchemaRow* row = tree->Row(bodyRow + 1 + i);
        EXPECT_EQ(row->text(0), itemRows[i]);
        EXPECT_EQ(row->CellTag, QStringLiteral("Item"));
        EXPECT_EQ(row->RowTag.item(), body->Items()[i]);
    }
    EXPECT_EQ(tree->Row(bodyRow + 1)->RowTag.item(), field);

    // An invisible band and item are listed like the others; an empty band
    // opens to nothing.
    const int footerRow = find(QStringLiteral("Footer {Band}"));
    tree->setExpanded(footerRow, true);
    EXPECT_EQ(tree->Row(footerRow + 1)->text(0), QStringLiteral("Hidden1 {x}"));
    const int headerRow = find(QStringLiteral("Header {Band}"));
    tree->setExpanded(headerRow, true);
    EXPECT_TRUE(tree->Expanded(headerRow));
    EXPECT_EQ(tree->Row(headerRow + 1)->text(0), QStringLiteral("Body {Band}"));
}

TEST_F(HostFixture, TheReportFolderShowsNewBandsButTablesWaitForTheNextRebuild)
{
    host->LoadObjectList();
    const int report = find(mStrings::Report());
    BandPtr trailing = makeBand(QStringLiteral("Trailing"), 20);
    trailing->setTop(500);
    canvas->aroBands.append(trailing);
    source->oDBInfo->AppendTableView(makeTable(QStringLiteral("v"), {QStringLiteral("a")}, OXB_DatabaseKit::eType::View));
    tree->setExpanded(report, true);
    EXPECT_EQ(tree->Row(report + 4)->text(0), QStringLiteral("Trailing {Band}"));
    EXPECT_EQ(find(mStrings::Views()), -1);
    host->LoadObjectList();
    EXPECT_GE(find(mStrings::Views()), 0);
}

// ---- bold captions

TEST_F(HostFixture, OnlyUnselectedTopLevelFoldersGetBoldCaptions)
{
    source->oDBInfo->AppendTableView(makeTable(QStringLiteral("Report"), {QStringLiteral("Objects")}));
    host->LoadObjectList();
    const int tables = expand(mStrings::Tables());
    const int reportTable = find(QStringLiteral("Report"));  // the table comes first
    ASSERT_GT(reportTable, tables);
    tree->setExpanded(reportTable, true);
    const int reportFolder = tree->RowCount() - 1;
    ASSERT_EQ(tree->Row(reportFolder)->CellTag, mStrings::Report());

    QImage surface(200, 20, QImage::Format_ARGB32_Premultiplied);
    auto paints = [&](int row) {
        surface.fill(Qt::white);
        platform::Graphics g(surface);
        return host->lbSchema_CellTextPaint(g, row, 0, 3, 9);
    };
    EXPECT_TRUE(paints(0));                 // Objects
    EXPECT_TRUE(paints(reportFolder));      // Report
    EXPECT_FALSE(paints(reportTable));      // the table named Report
    EXPECT_FALSE(paints(reportTable + 1));  // its field named Objects
    EXPECT_FALSE(paints(tables + 1));       // orders

    // Drawn bold at x 0 on the baseline the list suggests (its own rows'
    // baseline), so that the descenders stay inside the row.
    QImage bold(200, 20, QImage::Format_ARGB32_Premultiplied);
    bold.fill(Qt::white);
    {
        platform::Graphics g(bold);
        g.setBold(true);
        g.DrawString(mStrings::Objects(), 0, 9);
    }
    paints(0);
    EXPECT_EQ(surface, bold);

    tree->setSelected(0, true);
    EXPECT_FALSE(paints(0));
    tree->setSelected(0, false);
    EXPECT_TRUE(paints(0));

    // The list paints through the handler without trouble, selected or not.
    tree->setSelected(reportFolder, true);
    EXPECT_FALSE(tree->grab().toImage().isNull());
}
