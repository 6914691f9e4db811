#include "PanelSupport.h"

#include "platform/PrinterSetup.h"
#include "report/data/ForeignKey.h"
#include "report/data/QueryCondition.h"
#include "report/design/PrintField.h"

using namespace paneltest;
using OXB_DatabaseKit::QueryCondition;

// ---------------------------------------------------------------- new report

TEST_F(PanelTest, NewReportHasTheFiveBandsAndNoItemsWithoutASource)
{
    EXPECT_EQ(bandTypes(surface.bands),
              (QStringList{"ReportHeader", "Header", "Body", "Footer", "ReportFooter"}));
    const double tops[] = {18, 48, 128, 158, 188}, heights[] = {60, 60, 50, 27, 27};
    for (int i = 0; i < 5; ++i) {
        const auto& b = surface.bands.at(i);
        EXPECT_EQ(b->Top(), tops[i]);
        EXPECT_EQ(b->Height(), heights[i]);
        EXPECT_EQ(b->Width(), 540);
        EXPECT_EQ(b->Left(), 0);
        EXPECT_TRUE(b->Items().isEmpty());
    }
    EXPECT_FALSE(surface.bands.at(0)->Visible());
    EXPECT_FALSE(surface.bands.at(4)->Visible());
    EXPECT_TRUE(surface.bands.at(1)->BorderBottom);
    EXPECT_TRUE(surface.bands.at(3)->BorderTop);
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(panel->RedoCount(), -1);
    EXPECT_EQ(panel->UndoText(0), "Initial State");
}

TEST_F(PanelTest, NewReportWithASourceCarriesTitleDateAndPageNumber)
{
    connect();
    const auto header = bandOf(surface.bands, "Header");
    const auto footer = bandOf(surface.bands, "Footer");
    ASSERT_EQ(header->Items().size(), 1);
    ASSERT_EQ(footer->Items().size(), 2);
    auto* title = static_cast<PrintText*>(header->Items().at(0).get());
    EXPECT_EQ(title->UID(), "Text1");
    EXPECT_EQ(title->Data, "Report Title");
    EXPECT_EQ(title->TextSize, 16);
    EXPECT_TRUE(title->Bold);
    EXPECT_EQ(title->Alignment, 2);
    EXPECT_EQ(title->Width(), 540);
    EXPECT_EQ(title->Height(), 18);
    auto* date = static_cast<PrintText*>(footer->Items().at(0).get());
    auto* page = static_cast<PrintText*>(footer->Items().at(1).get());
    EXPECT_EQ(date->UID(), "Text2");
    EXPECT_EQ(date->Format, "TS_ShortShort");
    EXPECT_EQ(page->UID(), "Text3");
    EXPECT_EQ(page->Left() + page->Width(), 539);
    EXPECT_GT(date->Width(), 200);
    EXPECT_GT(page->Height(), 0);

    // A second new report names its items the same way and has a fresh history.
    surface.changeMargins(10);
    panel->Init();
    EXPECT_EQ(bandOf(surface.bands, "Header")->Items().at(0)->UID(), "Text1");
    EXPECT_EQ(bandOf(surface.bands, "Footer")->Items().at(1)->UID(), "Text3");
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(panel->RedoCount(), -1);
    EXPECT_EQ(surface.left, 36);
}

TEST_F(PanelTest, PrinterSetupSizesThePageAndNoneRestoresTheDefault)
{
    auto setup = std::make_shared<platform::PrinterSetup>();
    setup->setResolution(600);
    setup->MaxHorizontalResolution = 300;
    setup->MaxVerticalResolution = 300;
    EXPECT_EQ(setup->PageWidth(), 2550);
    EXPECT_EQ(setup->PageHeight(), 3300);
    panel->setPrinterSetup(setup);
    EXPECT_DOUBLE_EQ(surface.width, 612);
    EXPECT_DOUBLE_EQ(surface.height, 792);
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_EQ(panel->UndoText(1), "Page Size");

    setup->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    panel->setPrinterSetup(setup);
    EXPECT_NEAR(surface.width, 841.89, 0.5);
    EXPECT_NEAR(surface.height, 595.28, 0.5);

    EXPECT_TRUE(panel->IsChanged());
    surface.changeMargins(5);
    const qint64 before = panel->UndoCount();
    panel->setPrinterSetup(nullptr);
    EXPECT_EQ(surface.width, 612);
    EXPECT_EQ(surface.left, 36);
    EXPECT_EQ(surface.top, 72);
    EXPECT_EQ(panel->UndoCount(), before);
}

// ---------------------------------------------------------------- frame

TEST_F(PanelTest, TitleNamesTheSourceAndTheReport)
{
    titles.clear();
    panel->UpdateWindowTitle(QString());
    panel->UpdateWindowTitle(QStringLiteral("  a.vorlen_report "));
    connect();
    titles.clear();
    panel->UpdateWindowTitle(QStringLiteral("   "));
    panel->UpdateWindowTitle(QStringLiteral("x"));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.at(0).startsWith("Vorlen Designer (SQLite: "));
    EXPECT_TRUE(titles.at(0).endsWith(")"));
    EXPECT_TRUE(titles.at(1).endsWith(") - x"));
}

TEST_F(PanelTest, WithoutHandlersTheSchemaKeepsEverythingAndNothingIsSaved)
{
    DesignerCC bare(&surface);
    bare.NewConnection(designertest::openSource(dbPath));
    EXPECT_EQ(bare.oDBWrapper->ListTablesAndViews().size(), 3);
    EXPECT_FALSE(bare.SaveReport());
    EXPECT_FALSE(bare.SaveReportAs());
    EXPECT_EQ(bare.UndoCount(), 0);

    // A host that keeps a table out.
    panel->TableViewAddCheck = [](const QString& n) { return n == "Products"; };
    connect();
    EXPECT_EQ(panel->oDBWrapper->ListTablesAndViews().size(), 2);
}

// ---------------------------------------------------------------- undo and redo

TEST_F(PanelTest, UndoAndRedoWalkTheMarginChange)
{
    surface.changeMargins(10);
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_EQ(panel->RedoCount(), -1);
    panel->Undo();
    EXPECT_EQ(surface.left, 36);
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(panel->RedoCount(), 0);
    EXPECT_EQ(panel->RedoText(0), "Margins");
    panel->Redo();
    EXPECT_EQ(surface.left, 10);
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_EQ(panel->RedoCount(), -1);
    EXPECT_EQ(panel->UndoText(1), "Margins");
    EXPECT_THROW(panel->UndoText(2), platform::OutOfBoundsException);
    EXPECT_THROW(panel->RedoText(0), platform::OutOfBoundsException);
}

TEST_F(PanelTest, EmptyStacksChangeNothing)
{
    // The fresh report's base is no step to undo: it stays, Save with it,
    // and the next command can still be undone.
    const int events = undoEvents;
    panel->Undo();
    panel->Redo();
    EXPECT_EQ(undoEvents, events);
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(panel->UndoText(0), "Initial State");
    EXPECT_EQ(panel->RedoCount(), -1);
    EXPECT_EQ(surface.bands.size(), 5);
    surface.changeMargins(10);
    panel->Undo();
    EXPECT_EQ(surface.left, 36);
    EXPECT_EQ(panel->UndoCount(), 0);

    // Nor do lists that Reset emptied.
    panel->Reset();
    const int later = undoEvents;
    panel->Undo();
    panel->Redo();
    EXPECT_EQ(undoEvents, later);
    EXPECT_EQ(panel->UndoCount(), -1);
    EXPECT_EQ(panel->RedoCount(), -1);
}

TEST_F(PanelTest, StacksHoldTwentySixSnapshots)
{
    for (int i = 1; i <= 30; ++i)
        surface.changeMargins(i);
    EXPECT_EQ(panel->UndoCount(), 25);
    // The oldest left is the snapshot of command 5 (margins before it: 4).
    EXPECT_EQ(surface.undo.first()->LeftMargin, 4);
    // Twenty-five steps back; the snapshot of command 5 stays as the base.
    for (int i = 0; i < 30; ++i)
        panel->Undo();
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(panel->RedoCount(), 24);
    EXPECT_EQ(surface.left, 5);
    EXPECT_EQ(surface.undo.first()->LeftMargin, 4);
}

TEST_F(PanelTest, ANewCommandEmptiesTheRedoList)
{
    connect();
    surface.changeMargins(10);         // A
    surface.changeMargins(15);
    panel->Undo();
    panel->Undo();
    EXPECT_EQ(panel->RedoCount(), 1);
    surface.changeMargins(20);         // B: what was undone is no longer offered
    EXPECT_EQ(panel->RedoCount(), -1);
    panel->Redo();
    EXPECT_EQ(surface.left, 20);
    EXPECT_EQ(panel->UndoCount(), 1);
    panel->Undo();
    EXPECT_EQ(surface.left, 36);

    // Undo and Redo themselves keep the other list: two steps back and forth.
    surface.changeMargins(30);
    surface.changeMargins(40);
    panel->Undo();
    panel->Undo();
    EXPECT_EQ(surface.left, 36);
    EXPECT_EQ(panel->RedoCount(), 1);
    panel->Redo();
    panel->Redo();
    EXPECT_EQ(surface.left, 40);
    EXPECT_EQ(panel->UndoCount(), 2);
}

// The unsaved mark follows the design back and forth through the history,
// however far it reaches, and is set for good once the saved design has
// dropped out of the bounded list.
TEST_F(PanelTest, ChangedMarkKnowsWhereTheSavedDesignIs)
{
    const struct {
        int commands;
        bool changedAtTheBase; // after undoing as far as possible
        double leftAtTheBase;
    } cases[] = {{1, false, 36}, {25, false, 36}, {26, true, 1}, {30, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        panel->Init();
        EXPECT_FALSE(panel->IsChanged());
        for (int i = 1; i <= c.commands; ++i)
            surface.changeMargins(i);
        EXPECT_TRUE(panel->IsChanged());
        for (int i = 0; i < c.commands + 5; ++i)
            panel->Undo();
        EXPECT_EQ(surface.left, c.leftAtTheBase);
        EXPECT_EQ(panel->IsChanged(), c.changedAtTheBase);
        panel->Redo();
        EXPECT_TRUE(panel->IsChanged());
        panel->Undo();
        EXPECT_EQ(panel->IsChanged(), c.changedAtTheBase);
        // All the way forward again is the last command's design, never saved.
        while (panel->RedoCount() >= 0)
            panel->Redo();
        EXPECT_EQ(surface.left, c.commands);
        EXPECT_TRUE(panel->IsChanged());
    }
}

TEST_F(PanelTest, ASaveIsTheNewUnchangedState)
{
    connect();
    surface.changeMargins(10);
    surface.changeMargins(20);
    panel->Undo();
    panel->SaveReportText(); // the design at 10 is the saved one
    EXPECT_FALSE(panel->IsChanged());
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(panel->RedoCount(), -1);
    surface.changeMargins(30);
    EXPECT_TRUE(panel->IsChanged());
    panel->Undo();
    EXPECT_EQ(surface.left, 10);
    EXPECT_FALSE(panel->IsChanged());
    panel->Undo(); // the saved design is the base: nothing below it
    EXPECT_EQ(surface.left, 10);
    EXPECT_FALSE(panel->IsChanged());
    panel->Redo();
    EXPECT_TRUE(panel->IsChanged());
    // A change outside the history keeps the mark whatever the list says.
    panel->Undo();
    panel->MarkChanged();
    EXPECT_TRUE(panel->IsChanged());
}

TEST_F(PanelTest, RestoreCopiesBandsAndConditions)
{
    connect();
    auto& conditions = panel->oDBWrapper->oDBInfo->aroQueryConditions;
    surface.UndoAdd(QStringLiteral("Add condition"));
    auto c = std::make_shared<QueryCondition>();
    c->Field = "Customers.City";
    c->Operator = "=";
    c->Value = "Paris";
    conditions.append(c);
    surface.bands.removeLast();
    panel->Undo();
    EXPECT_TRUE(conditions.isEmpty());
    EXPECT_EQ(surface.bands.size(), 5);
    panel->Redo();
    ASSERT_EQ(conditions.size(), 1);
    EXPECT_NE(conditions.at(0).get(), c.get());
    EXPECT_EQ(conditions.at(0)->Value, "Paris");
    EXPECT_EQ(surface.bands.size(), 4);
    // The snapshots never share bands with the report.
    for (const auto& s : surface.undo)
        for (const auto& b : s->Bands)
            EXPECT_FALSE(surface.bands.contains(b));
}

// ---------------------------------------------------------------- edit dialogs

TEST_F(PanelTest, EditorsNeedASource)
{
    int filters = 0, constants = 0, relations = 0;
    panel->FilterEditor = [&](auto&&...) { ++filters; return std::nullopt; };
    panel->ConstantsEditor = [&](auto&&) { ++constants; return std::nullopt; };
    panel->RelationsEditor = [&](auto&&...) { ++relations; return false; };
    panel->EditConstants();
    panel->EditDataFilter();
    panel->EditRelations();
    panel->EditBands();
    EXPECT_EQ(ask.boxes, QStringList(3, QStringLiteral("You are not connected to a database.")));
    EXPECT_EQ(filters + constants + relations, 0);
    EXPECT_EQ(surface.bandEditors, 1);
}

TEST_F(PanelTest, FilterEditorRecordsOneSnapshotOnOkOnly)
{
    connect();
    auto* listBefore = &panel->oDBWrapper->oDBInfo->aroQueryConditions;
    panel->FilterEditor = [](auto&&...) { return std::nullopt; };
    panel->EditDataFilter();
    EXPECT_EQ(panel->UndoCount(), 0);

    panel->FilterEditor = [](const auto&, DesignerCC::Conditions& current, const QStringList&) {
        return std::optional<DesignerCC::Conditions>(current);
    };
    panel->EditDataFilter();
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_EQ(panel->UndoText(1), "Change Data Filter");
    EXPECT_EQ(&panel->oDBWrapper->oDBInfo->aroQueryConditions, listBefore);
}

TEST_F(PanelTest, ConstantsAndRelationsMarkTheReportChanged)
{
    connect();
    EXPECT_FALSE(panel->IsChanged());
    panel->ConstantsEditor = [](auto&&) { return std::nullopt; };
    panel->EditConstants();
    EXPECT_FALSE(panel->IsChanged());
    panel->ConstantsEditor = [](const platform::Dictionary&) {
        platform::Dictionary d;
        d.setValue(QStringLiteral("Company"), QStringLiteral("Acme"));
        return std::optional<platform::Dictionary>(d);
    };
    panel->EditConstants();
    EXPECT_TRUE(panel->IsChanged());
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(panel->oDBWrapper->Constants().Value(QStringLiteral("company")).toString(), "Acme");

    panel->Init();
    EXPECT_FALSE(panel->IsChanged());
    panel->RelationsEditor = [](auto&&...) { return true; };
    panel->EditRelations();
    EXPECT_TRUE(panel->IsChanged());
}

TEST_F(PanelTest, RuntimeCacheRoundTrip)
{
    connect();
    auto& conditions = panel->oDBWrapper->oDBInfo->aroQueryConditions;
    platform::Dictionary empty = panel->RuntimeCache();
    EXPECT_TRUE(empty.Value(QStringLiteral("RuntimeCache")).toBool());
    EXPECT_EQ(platform::jsonValueText(empty.Value(QStringLiteral("WhereConditions"))), "{}");

    for (const char* city : {"Paris", "Rome"}) {
        auto c = std::make_shared<QueryCondition>();
        c->Field = "Customers.City";
        c->Operator = "=";
        c->Value = QString::fromLatin1(city);
        conditions.append(c);
    }
    const auto first = conditions.at(0);
    const platform::Dictionary cache = panel->RuntimeCache();
    panel->setRuntimeCache(cache);
    ASSERT_EQ(conditions.size(), 2);
    EXPECT_NE(conditions.at(0).get(), first.get());
    EXPECT_EQ(conditions.at(1)->Value, "Rome");
    EXPECT_EQ(conditions.at(0)->SerializeJSON(), first->SerializeJSON());

    // Without the marker, or with it False, nothing changes.
    platform::Dictionary unmarked;
    unmarked.setValue(QStringLiteral("WhereConditions"), empty.Value(QStringLiteral("WhereConditions")));
    panel->setRuntimeCache(unmarked);
    unmarked.setValue(QStringLiteral("RuntimeCache"), false);
    panel->setRuntimeCache(unmarked);
    EXPECT_EQ(conditions.size(), 2);
    panel->setRuntimeCache(empty);
    EXPECT_TRUE(conditions.isEmpty());
    EXPECT_EQ(panel->UndoCount(), 0);
}

// ---------------------------------------------------------------- schema dictionary

TEST(AddTableField, SplitsReferencesAndStopsAtABadOne)
{
    struct Case {
        const char* text;
        const char* expected; // table:fields;...
    } cases[] = {
        {"a.x, b.y", "a:x;b:y"},
        {"a.x,a.X,a.z", "a:x,z"},
        {"a.x,bad,b.y", "a:x"},
        {"a.b.c,b.y", ""},
        {" a.x ", "a:x"},
    };
    for (const auto& c : cases) {
        platform::Dictionary d;
        DesignerCC::AddTableField(d, QString::fromLatin1(c.text));
        QStringList parts;
        for (qint64 i = 0; i < d.Count(); ++i)
            parts << d.Key(i).toString() + ":" + d.ValueAt(i).toStringList().join(",");
        EXPECT_EQ(parts.join(";"), QString::fromLatin1(c.expected)) << c.text;
    }
}

TEST_F(PanelTest, SchemaDictionaryTakesGroupingFieldsConditionsAndRelations)
{
    connect();
    const auto body = bandOf(surface.bands, "Body");
    body->setGroupBy("Customers.City, Customers.Born");
    auto field = std::make_shared<PrintField>(&surface);
    field->FieldName = "Orders.Total";
    body->AppendItem(field);
    auto c = std::make_shared<QueryCondition>();
    c->Field = "Products.Code";
    panel->oDBWrapper->oDBInfo->aroQueryConditions.append(c);
    const platform::Dictionary d = panel->BuildSchemaDict();
    EXPECT_EQ(d.Lookup("Customers", QStringList()).toStringList(), (QStringList{"City", "Born", "Id"}));
    EXPECT_EQ(d.Lookup("Orders", QStringList()).toStringList(), (QStringList{"Total", "CustomerId"}));
    EXPECT_EQ(d.Lookup("Products", QStringList()).toStringList(), QStringList{"Code"});
}

TEST_F(PanelTest, RescanAsksOnlyForManualRelations)
{
    connect();
    const qsizetype declared = panel->oDBWrapper->ForeignKeys()->size();
    panel->RescanSchema(false);
    EXPECT_TRUE(ask.dialogs.isEmpty());

    auto manual = std::make_shared<OXB_DatabaseKit::ForeignKey>();
    manual->Table = "Products";
    manual->Column = "OrderRef";
    manual->ForeignTable = "Orders";
    manual->ForeignColumn = "Id";
    manual->ManualEntry = true;
    panel->oDBWrapper->ForeignKeysAppend(manual);
    const int lists = surface.objectLists;

    ask.answers.push_back(platform::DialogButton::Alternate); // Cancel
    panel->RescanSchema(false);
    EXPECT_EQ(ask.dialogs.last().message, "Save Manual Relationship?");
    EXPECT_EQ(panel->oDBWrapper->ForeignKeys()->size(), declared + 1);
    EXPECT_EQ(surface.objectLists, lists);

    ask.answers.push_back(platform::DialogButton::Action); // keep them
    panel->RescanSchema(false);
    EXPECT_EQ(panel->oDBWrapper->ForeignKeys()->size(), declared + 1);

    const int asked = ask.dialogs.size();
    panel->RescanSchema(true);
    EXPECT_EQ(ask.dialogs.size(), asked);
    EXPECT_EQ(panel->oDBWrapper->ForeignKeys()->size(), declared + 1);

    ask.answers.push_back(platform::DialogButton::Cancel); // Discard
    panel->RescanSchema(false);
    EXPECT_EQ(panel->oDBWrapper->ForeignKeys()->size(), declared);
}

TEST_F(PanelTest, ConnectionDialogCancelLeavesEverythingAndOkInstallsTheSource)
{
    connect();
    const auto before = panel->oDBWrapper;
    surface.changeMargins(10);
    titles.clear();
    QString asked;
    panel->ConnectionDialog = [&](const QString& form) {
        asked = form;
        return DesignerCC::DBWrapperPtr();
    };
    panel->NewConnection(QString());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(panel->oDBWrapper, before);
    EXPECT_EQ(panel->UndoCount(), 1);
    EXPECT_TRUE(titles.isEmpty());

    panel->ConnectionDialog = [&](const QString&) { return designertest::openSource(dbPath); };
    panel->NewConnection(QStringLiteral("sqlite"));
    EXPECT_NE(panel->oDBWrapper, before);
    EXPECT_EQ(surface.source, panel->oDBWrapper.get());
    EXPECT_EQ(panel->UndoCount(), 0);
    EXPECT_EQ(bandOf(surface.bands, "Header")->Items().size(), 1);
    EXPECT_FALSE(titles.isEmpty());

    panel->NewConnection(DesignerCC::DBWrapperPtr());
    EXPECT_TRUE(panel->oDBWrapper);
}

// The items of a renamed style follow it to its new name, rename after
// rename in the order they were saved: a chain ends on the last name, and
// two styles that swapped names (through a third) keep their own items.
TEST_F(PanelTest, ItemsFollowTheirStyleThroughRenamesInTheOrderSaved)
{
    using Rename = QPair<QString, QString>;
    struct Case {
        const char* name;
        QVector<Rename> renames;
        QStringList expected; // the styles of the texts that named A, B, C
    };
    const Case cases[] = {
        {"one rename", {{"A", "A2"}}, {"A2", "B", "C"}},
        {"a chain", {{"A", "B2"}, {"b2", "D"}}, {"D", "B", "C"}},
        {"a swap through a third", {{"A", "T"}, {"B", "A"}, {"T", "B"}}, {"B", "A", "C"}},
        {"letter case only", {{"c", "c"}}, {"A", "B", "c"}},
    };
    connect();
    const auto body = bandOf(surface.bands, "Body");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& item : body->Items())
            body->RemoveItem(item);
        QVector<std::shared_ptr<PrintText>> texts;
        for (const char* style : {"A", "B", "C"}) {
            auto t = std::make_shared<PrintText>(&surface);
            t->VorlenStyle = QString::fromLatin1(style);
            body->AppendItem(t);
            texts << t;
        }
        const qsizetype steps = panel->UndoCount();
        const OXB_PrintKit::StyleSnapshot before = OXB_PrintKit::EnsureDictStyles().Snapshot();
        panel->StylesEdited({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, *before, c.renames);
        EXPECT_EQ(panel->UndoCount(), steps + 1);
        QStringList styles;
        for (const auto& t : texts)
            styles << t->VorlenStyle;
        EXPECT_EQ(styles, c.expected);
    }
}
