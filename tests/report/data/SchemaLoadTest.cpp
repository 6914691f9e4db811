#include "DataTestSupport.h"

#include "platform/DebugLog.h"
#include "report/common/PreferencesModule.h"
#include "report/data/DBInfo.h"

#include <thread>

using namespace OXB_DatabaseKit;
using namespace testdata;

namespace {

QStringList richSchema()
{
    return {
        QStringLiteral("CREATE TABLE parent (a INTEGER, b TEXT, label VARCHAR(20), PRIMARY KEY (a, b))"),
        QStringLiteral("CREATE TABLE child (id INTEGER PRIMARY KEY, pa INTEGER, pb TEXT, Beta REAL, alpha BOOLEAN, Gamma DATE, "
                       "FOREIGN KEY (pa, pb) REFERENCES parent (a, b))"),
        QStringLiteral("CREATE TABLE node (id INTEGER PRIMARY KEY, up INTEGER REFERENCES node(id), stamp TIMESTAMP)"),
        QStringLiteral("CREATE TABLE \"odd \"\"name\"\" here\" (\"col one\" TEXT, \"it's\" INTEGER)"),
        QStringLiteral("CREATE TABLE \"it's\" (id INTEGER PRIMARY KEY, ref INTEGER REFERENCES node(id))"),
        QStringLiteral("CREATE TABLE SSD_hidden (x)"),
        QStringLiteral("CREATE TABLE seq (id INTEGER PRIMARY KEY AUTOINCREMENT, v)"),
        QStringLiteral("INSERT INTO seq (v) VALUES (1)"),
        QStringLiteral("CREATE VIEW child_view AS SELECT id, Beta FROM child"),
    };
}

} // namespace

TEST(SchemaLoad, ReadsTablesViewsFieldsAndForeignKeys)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("rich.db"), richSchema());
    DBWrapper w(QStringLiteral("sqlite"));
    w.setSQLiteDatabaseFile(path);
    QStringList messages;
    w.oDBInfo->Message = [&messages](DBInfo&, const QString& m) { messages << m; };
    w.LoadSchema(nullptr, false);

    QStringList names;
    for (const auto& tv : w.ListTablesAndViews())
        names << tv->Name + QLatin1Char('/') + QString::number(tv->Type);
    EXPECT_EQ(names, (QStringList{QStringLiteral("parent/0"), QStringLiteral("child/0"), QStringLiteral("node/0"),
                                  QStringLiteral("odd \"name\" here/0"), QStringLiteral("it's/0"), QStringLiteral("seq/0"),
                                  QStringLiteral("child_view/1")}));
    EXPECT_TRUE(messages.contains(QStringLiteral("Processing SSD_hidden"))); // announced, left out
    EXPECT_EQ(messages.first(), QStringLiteral("Processing Tables..."));
    EXPECT_EQ(messages.mid(messages.size() - 2),
              (QStringList{QStringLiteral("Calculating Relationship Paths..."), QString()}));

    const TableViewInfoPtr child = w.oDBInfo->LookupTableView(QStringLiteral("CHILD"));
    ASSERT_TRUE(child);
    QStringList fields;
    for (const auto& f : child->ListFields())
        fields << f->FieldName + QLatin1Char(':') + f->XojoType + QLatin1Char(':') + f->DBMSType;
    EXPECT_EQ(fields, (QStringList{QStringLiteral("alpha:Boolean:BOOLEAN"), QStringLiteral("Beta:Double:REAL"),
                                   QStringLiteral("Gamma:Date:DATE"), QStringLiteral("id:Integer:INTEGER"),
                                   QStringLiteral("pa:Integer:INTEGER"), QStringLiteral("pb:String:TEXT")}));
    const TableViewInfoPtr odd = w.oDBInfo->LookupTableView(QStringLiteral("odd \"name\" here"));
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->ListFields().size(), 2);
    EXPECT_EQ(odd->LookupField(QStringLiteral("it's"))->DBMSType, QStringLiteral("INTEGER"));
    EXPECT_EQ(w.oDBInfo->LookupTableView(QStringLiteral("node"))->LookupField(QStringLiteral("stamp"))->XojoType,
              QStringLiteral("Timestamp"));

    QStringList keys;
    for (const auto& k : *w.ForeignKeys())
        keys << k->Name;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("child.pa = parent.a"), QStringLiteral("child.pb = parent.b"),
                                 QStringLiteral("node.up = node.id"), QStringLiteral("it's.ref = node.id")}));
    EXPECT_EQ(w.oDBInfo->DatabaseType(), 3);
    EXPECT_EQ(w.BindType(QStringLiteral("child.alpha")), 100);
    EXPECT_EQ(w.BindType(QStringLiteral("Child.BETA")), 2);
    EXPECT_EQ(w.BindType(QStringLiteral("node.stamp")), 3);
    EXPECT_EQ(w.BindType(QStringLiteral("node.id")), 101);
    EXPECT_EQ(w.BindType(QStringLiteral("node.nothing")), -1);
    EXPECT_EQ(w.BindType(QStringLiteral("nothing.id")), -1);
    EXPECT_EQ(w.BindType(QStringLiteral("node")), -1);
    EXPECT_EQ(w.GetDBMSDataType(QStringLiteral("parent.label")), QStringLiteral("VARCHAR(20)"));
    EXPECT_EQ(w.GetDBMSDataType(QStringLiteral("parent.none")), QString());
}

TEST(SchemaLoad, DesignerAndHandlersDecideWhatEnters)
{
    PrompterScope prompts;
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("rich.db"), richSchema());

    // Without any handler nothing enters.
    {
        DBInfo bare;
        auto db = platform::db::Database::create();
        db->ReadOnly = true;
        db->DatabaseFile = path;
        bare.SchemaLoad(db, false);
        EXPECT_FALSE(bare.IsSchemaLoaded());
        EXPECT_FALSE(bare.IsFieldOkay(QStringLiteral("a"), QStringLiteral("b")));
    }

    struct Designer : ISchemaDesigner {
        bool TableViewAddIsOkay(const QString& name) override { return name == QLatin1String("node"); }
        bool FieldAddIsOkay(const QString&, const QString& field) override { return field == QLatin1String("label"); }
        void UpdateLoadStatus(const QString& text) override { status << text; }
        QStringList status;
    } designer;
    DBWrapper w(QStringLiteral("SQLite"));
    w.setSQLiteDatabaseFile(path);
    w.LoadSchema(&designer, false);
    EXPECT_FALSE(w.oDBInfo->LookupTableView(QStringLiteral("node")));
    ASSERT_TRUE(w.oDBInfo->LookupTableView(QStringLiteral("parent")));
    EXPECT_FALSE(w.oDBInfo->LookupTableView(QStringLiteral("parent"))->LookupField(QStringLiteral("label")));
    EXPECT_TRUE(designer.status.contains(QStringLiteral("Processing Views...")));
    // Keys to the table kept out are reported once per rebuild, from their present end.
    EXPECT_EQ(prompts.prompter.boxes,
              (QStringList{QStringLiteral("This report uses a table named node\nwhich is not present in the database schema.")}));
}

TEST(SchemaLoad, KeepsManualKeysOnlyWhenAskedAndSurvivesAFailedConnect)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("orders.db"), ordersSchema());
    auto w = openWrapper(path);
    auto manual = std::make_shared<ForeignKey>();
    manual->Table = QStringLiteral("Orders");
    manual->Column = QStringLiteral("CustomerId");
    manual->ForeignTable = QStringLiteral("Customers");
    manual->ForeignColumn = QStringLiteral("Id");
    manual->ManualEntry = true;
    manual->CreateName();
    w->ForeignKeysAppend(manual);
    EXPECT_TRUE(w->HasForeignKeys);
    EXPECT_TRUE(w->oDBInfo->HasManualForeignKeys());

    w->LoadSchema(nullptr, true);
    ASSERT_EQ(w->ForeignKeys()->size(), 2); // the database's key, then the manual copy
    EXPECT_FALSE(w->ForeignKeys()->at(0)->ManualEntry);
    EXPECT_TRUE(w->ForeignKeys()->at(1)->ManualEntry);
    w->LoadSchema(nullptr, false);
    EXPECT_EQ(w->ForeignKeys()->size(), 1);
    EXPECT_FALSE(w->oDBInfo->HasManualForeignKeys());

    // A database that does not connect leaves the model as it was.
    DBWrapper broken(QStringLiteral("sqlite"));
    broken.oDBInfo->FromJSON(w->oDBInfo->ToJSON(platform::Dictionary(), true));
    QStringList messages;
    broken.oDBInfo->Message = [&messages](DBInfo&, const QString& m) { messages << m; };
    broken.setSQLiteDatabaseFile(dir.filePath(QStringLiteral("missing.db")));
    broken.LoadSchema(nullptr, false);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Couldnt not connect to the database.")});
    EXPECT_EQ(broken.ListTables().size(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.db")))); // never created
}

TEST(SchemaLoad, FieldOrderFollowsTheSetting)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("o.db"), {QStringLiteral("CREATE TABLE t (Beta, alpha, Gamma)")});
    const auto order = [&path] {
        auto w = openWrapper(path);
        QStringList names;
        for (const auto& f : w->ListTables().first()->ListFields())
            names << f->FieldName;
        return names;
    };
    EXPECT_EQ(order(), (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    PreferencesModule::SetPref(QStringLiteral("DontSortFieldnames"), QStringLiteral("Boolean"), true);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral("Gamma")}));
    PreferencesModule::SetPref(QStringLiteral("DontSortFieldnames"), QStringLiteral("Boolean"), false);
    EXPECT_EQ(order().first(), QStringLiteral("alpha"));
}

TEST(SchemaLoad, AFailedFieldListingIsShownOnTheMainThreadAndLoggedOnAWorker)
{
    PrompterScope prompts;
    auto db = platform::db::Database::create();
    db->ReadOnly = true;
    QTemporaryDir dir;
    db->DatabaseFile = makeDatabase(dir, QStringLiteral("x.db"), {QStringLiteral("CREATE TABLE t (a)")});
    ASSERT_TRUE(db->Connect());
    DBInfo schema;
    TableViewInfo missing;
    missing.Name = QStringLiteral("nope");
    missing.GetFieldSchema(db, schema);
    ASSERT_EQ(prompts.prompter.dialogs.size(), 1);
    EXPECT_TRUE(prompts.prompter.dialogs[0].startsWith(QStringLiteral("Error Reading Schema | nope: ")));

    platform::DebugLogCapture log;
    std::thread worker([&] {
        TableViewInfo other;
        other.Name = QStringLiteral("gone");
        other.GetFieldSchema(db, schema);
    });
    worker.join();
    EXPECT_EQ(prompts.prompter.dialogs.size(), 1); // no box from the worker
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().startsWith(QStringLiteral("Error Reading Schema.  gone: ")));
}

TEST(SchemaQueries, LookupsAndConditionQuestions)
{
    DBInfo s;
    for (const char* n : {"Alpha", "beta", "ALPHA"}) {
        auto tv = std::make_shared<TableViewInfo>();
        tv->Name = QString::fromLatin1(n);
        s.AppendTableView(tv);
    }
    EXPECT_EQ(s.LookupTableView(QStringLiteral("alpha"))->Name, QStringLiteral("Alpha"));
    EXPECT_FALSE(s.LookupTableView(QStringLiteral("alpha.x")));
    auto fallback = std::make_shared<TableViewInfo>();
    EXPECT_EQ(s.LookupTableView(QStringLiteral("none"), fallback), fallback);
    // A renamed entry is still found in its place.
    s.ListTablesAndViews()[1]->Name = QStringLiteral("alpha");
    EXPECT_EQ(s.LookupTableView(QStringLiteral("ALPHA"))->Name, QStringLiteral("Alpha"));
    s.ListTablesAndViews()[0]->Name = QStringLiteral("gamma");
    EXPECT_EQ(s.LookupTableView(QStringLiteral("Alpha"))->Name, QStringLiteral("alpha"));

    const auto cond = [](bool runtime, bool optional) {
        auto c = std::make_shared<QueryCondition>();
        c->bIsRuntime = runtime;
        c->bOptionalSelect = optional;
        return c;
    };
    EXPECT_FALSE(s.HasDynamicVariables());
    s.aroQueryConditions = {cond(true, true), cond(true, false), cond(false, true)};
    EXPECT_TRUE(s.HasDynamicVariables());
    QVector<QueryConditionPtr> list;
    EXPECT_TRUE(s.HaveDynamicOptionalPopup(list));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], s.aroQueryConditions[0]);
    s.aroQueryConditions = {cond(false, true)};
    QVector<QueryConditionPtr> empty;
    EXPECT_FALSE(s.HaveDynamicOptionalPopup(empty));
    EXPECT_TRUE(s.HaveDynamicOptionalPopup(list)); // what the list held counts
}
