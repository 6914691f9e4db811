#include "DataTestSupport.h"

#include "report/data/DBInfo.h"
#include "report/data/DatabaseError.h"
#include "report/data/SchemaMenus.h"

#include <QComboBox>

using namespace OXB_DatabaseKit;
using namespace testdata;
using Json = nlohmann::ordered_json;

TEST(QueryConditions, DisplayTextByOperatorAndValueType)
{
    const struct {
        const char* op;
        const char* type;
        const char* value;
        qint64 leading, trailing;
        const char* arg;
        const char* expected;
    } cases[] = {
        {"=", "sqlite|String", "x", 2, 1, "", "((entries.entry = 'x')"},
        {"=", "sqlite|Integer", "5", 2, 1, "", "((entries.entry = 5)"},
        {"Contains", "sqlite|String", "zz", 0, 0, "^1", "entries.entry Like '%^1%'"},
        {"Starts With", "sqlite|String", "a", 0, 0, "", "entries.entry Like 'a%'"},
        {"Ends With", "sqlite|String", "a", 0, 0, "", "entries.entry Like '%a'"},
        {"Is Null", "sqlite|String", "", 1, 1, "", "(entries.entry Is Null)"},
        {"=", "sqlite|Blob", "x", 0, 0, "", ""},
        {"=", "sqlite|Blob", "x", 1, 1, "", "()"},
        {"=", "sqlite", "x", 0, 0, "", ""},
        {"In", "sqlite|Integer", "(1, 2)", 0, 0, "", "entries.entry In (1, 2)"},
        {"=", "sqlite|String", "O'Brien", 0, 0, "", "entries.entry = 'O'Brien'"},
        {"=", "sqlite|String", "", 0, 0, "", "entries.entry = ''"},
        {"=", "ODBC|Date|FileMaker", "2020-01-01", 0, 0, "", "entries.entry ={D '2020-01-01'}"},
        {"=", "sqlite|timestamp", "t", 0, -3, "", "entries.entry = 't'"},
    };
    for (const auto& c : cases) {
        QueryCondition q;
        q.Field = QStringLiteral("entries.entry");
        q.Operator = QString::fromLatin1(c.op);
        q.Type = QString::fromLatin1(c.type);
        q.Value = QString::fromLatin1(c.value);
        q.Leading = c.leading;
        q.Trailing = c.trailing;
        EXPECT_EQ(q.ConditionString(QString::fromLatin1(c.arg)), QString::fromLatin1(c.expected)) << c.expected;
    }
    QueryCondition p;
    p.Field = QStringLiteral("t.f");
    p.Operator = QStringLiteral("Contains");
    p.Value = QStringLiteral("v");
    EXPECT_EQ(p.PreparedString(), QStringLiteral("t.f Like ?"));
    EXPECT_EQ(p.PreparedValue(), QStringLiteral("%v%"));
}

TEST(QueryConditions, JsonRoundTripAndClone)
{
    QueryCondition c;
    c.AndOr = QStringLiteral("OR");
    c.Field = QStringLiteral("entries.entry");
    c.Operator = QStringLiteral("=");
    c.Type = QStringLiteral("sqlite|String");
    c.Value = QStringLiteral("?");
    c.bIsRuntime = true;
    c.Trailing = 2;
    c.Tag = QStringLiteral("answer");
    const Json j = c.SerializeJSON();
    EXPECT_EQ(j.find("userlist"), j.end());
    const QueryCondition back(j);
    EXPECT_EQ(back.SerializeJSON(), j);
    EXPECT_EQ(back.Trailing, 2);
    EXPECT_FALSE(back.Tag.isValid());

    const QueryCondition defaults(Json::parse(R"({"leading": "3", "value": 42, "userlist": null})"));
    EXPECT_EQ(defaults.sInterfaceType, QStringLiteral("default"));
    EXPECT_EQ(defaults.Leading, 3);
    EXPECT_EQ(defaults.Value, QStringLiteral("42"));
    EXPECT_THROW(QueryCondition(Json::parse(R"({"userlist": "x"})")), platform::TypeMismatchException);

    QueryCondition withList(Json::parse(R"({"userlist": [{"UserText": "One", "UserTag": "1"}, {}], "optionalselect": true})"));
    ASSERT_EQ(withList.aroUserValues.size(), 2);
    EXPECT_EQ(withList.aroUserValues[1].first.toString(), QString());
    auto copy = withList.Clone();
    EXPECT_TRUE(copy->bOptionalSelect);
    copy->aroUserValues.append({QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(withList.aroUserValues.size(), 2);
}

TEST(SchemaMenus, TreesOfTablesViewsAndFields)
{
    DBInfo s;
    EXPECT_EQ(BuildSchemaMenu(s).children.size(), 1u);
    EXPECT_TRUE(BuildSchemaMenuCompact(s).children.empty());
    s.FromJSON(Json::parse(R"({"aroTablesViews": [
        {"Name": "Orders", "Type": 0, "aroFields": [
          {"TableName": "Orders", "FieldName": "Id", "XojoType": "Integer", "DBMSType": ""},
          {"TableName": "Orders", "FieldName": "Total", "XojoType": "Double", "DBMSType": ""}]},
        {"Name": "Empty", "Type": 0},
        {"Name": "V", "Type": 1, "aroFields": [{"TableName": "V", "FieldName": "x", "XojoType": "String", "DBMSType": ""}]}]})"));
    const MenuItem all = BuildSchemaMenu(s);
    ASSERT_EQ(all.children.size(), 4u);
    EXPECT_EQ(all.Text, QStringLiteral("Fields"));
    EXPECT_EQ(all.children[0].Text, QStringLiteral("-"));
    EXPECT_EQ(all.children[1].children[1].Name, QStringLiteral("Orders.Total"));
    EXPECT_TRUE(std::holds_alternative<FieldInfoPtr>(all.children[1].children[1].Tag));
    EXPECT_TRUE(std::holds_alternative<TableViewInfoPtr>(all.children[1].Tag));
    EXPECT_TRUE(all.children[2].children.empty());

    const MenuItem listed = BuildSchemaMenu(s, {QStringLiteral("orders.TOTAL"), QStringLiteral("v"), QStringLiteral("nope.x")}, false);
    ASSERT_EQ(listed.children.size(), 3u);
    EXPECT_EQ(listed.children[1].children.size(), 1u);
    EXPECT_EQ(listed.children[2].Text, QStringLiteral("V"));
    EXPECT_TRUE(listed.children[2].children.empty());
    EXPECT_EQ(BuildSchemaMenu(s, {QStringLiteral("v")}, true).children[1].children.size(), 1u);

    const MenuItem compact = BuildSchemaMenuCompact(s);
    ASSERT_EQ(compact.children.size(), 2u);
    EXPECT_EQ(compact.children[0].Text, QStringLiteral("Tables"));
    EXPECT_EQ(std::get<QString>(compact.children[0].children[0].children[1].Tag), QStringLiteral("Double"));

    const MenuItem agg = BuildAggregateMenu();
    QStringList words;
    for (const auto& i : agg.children)
        words << i.Text;
    EXPECT_EQ(words, (QStringList{"", "avg", "count", "max", "min", "sum"}));

    QComboBox box;
    EXPECT_EQ(IndexOf(&box, QStringLiteral("a")), -1);
    box.addItems({QStringLiteral("first"), QStringLiteral("Second")});
    EXPECT_EQ(IndexOf(&box, QStringLiteral("SECOND")), 1);
    EXPECT_EQ(IndexOf(&box, QStringLiteral("third")), -1);
    EXPECT_THROW(IndexOf(nullptr, QString()), platform::NilObjectException);
}

TEST(DesignerChecks, MissingTablesAndFields)
{
    DBWrapper w(QStringLiteral("sqlite"));
    w.oDBInfo->FromJSON(Json::parse(R"({"aroTablesViews": [
        {"Name": "Orders", "aroFields": [{"TableName": "Orders", "FieldName": "Id", "XojoType": "Integer", "DBMSType": ""}]},
        {"Name": "V", "Type": 1, "aroFields": [{"TableName": "V", "FieldName": "x", "XojoType": "String", "DBMSType": ""}]}]})"));
    EXPECT_TRUE(w.IsValidTableFieldName(QStringLiteral("orders.ID")));
    EXPECT_TRUE(w.IsValidTableFieldName(QStringLiteral("v.x")));
    EXPECT_FALSE(w.IsValidTableFieldName(QStringLiteral("Orders")));
    EXPECT_FALSE(w.IsValidTableFieldName(QStringLiteral("a.Orders.Id")));

    QString message = QStringLiteral("kept");
    EXPECT_FALSE(w.CheckForMissingFields({band(QStringLiteral("Body"), {QStringLiteral("ORDERS.id"), QStringLiteral("x.y.z"), QStringLiteral("nodot")})},
                                         message));
    EXPECT_EQ(message, QStringLiteral("kept"));
    EXPECT_TRUE(w.CheckForMissingFields({band(QStringLiteral("Body"), {QStringLiteral("Gone.a")}),
                                         band(QStringLiteral("Body"), {QStringLiteral("Orders.gone")})},
                                        message));
    EXPECT_EQ(message, QString::fromUtf8("The Table or View \u2018Gone.a\u2019 does not exist but is referenced in the report."));
    EXPECT_TRUE(w.CheckForMissingFields({band(QStringLiteral("Break"), {}, QString(), QStringLiteral("Orders.gone"))}, message));
    EXPECT_EQ(message, QString::fromUtf8("The field \u2018Orders.gone\u2019 does not exist but is referenced in the report"));

    DBInfo sender;
    EXPECT_TRUE(w.AskDesignerOkayToAddTable(sender, QStringLiteral("t")));
    EXPECT_TRUE(w.AskDesignerOkayToAddField(sender, QStringLiteral("t"), QStringLiteral("f")));
    w.MessagesForDesigner(sender, QStringLiteral("dropped"));
}

TEST(DatabaseErrors, MessagesFromADatabaseAndFromAText)
{
    auto db = platform::db::Database::create();
    const ZRP_Database::DatabaseException quiet(*db, QString());
    EXPECT_EQ(quiet.Message(), QString());
    EXPECT_EQ(quiet.ErrorCode, 0);
    EXPECT_EQ(quiet.ErrorMessage, QStringLiteral("Unknown error"));
    EXPECT_EQ(ZRP_Database::DatabaseException(*db, QStringLiteral("SELECT 1")).Message(), QStringLiteral("\n   SELECT 1"));
    EXPECT_EQ(ZRP_Database::DatabaseException(QString(), QStringLiteral("SELECT 1")).Message(), QStringLiteral("\n      SELECT 1"));
    db->restoreErrorState({true, 19, QStringLiteral("constraint failed"), QString()});
    EXPECT_EQ(ZRP_Database::DatabaseException(*db, QStringLiteral("X")).Message(), QStringLiteral("19: constraint failed\n   X"));
    db->restoreErrorState({true, -3, QStringLiteral("odd"), QString()});
    EXPECT_TRUE(ZRP_Database::DatabaseException(*db, QString()).Message().startsWith(QStringLiteral("-3: ")));

    EXPECT_THROW(ZRP_Database::SQLSelectRaiseOnError(nullptr, QStringLiteral("SELECT 1")), platform::NilObjectException);
    QTemporaryDir dir;
    db->DatabaseFile = makeDatabase(dir, QStringLiteral("e.db"), {QStringLiteral("CREATE TABLE t (a)")});
    ASSERT_TRUE(db->Connect());
    EXPECT_EQ(ZRP_Database::SQLSelectRaiseOnError(db, QStringLiteral("SELECT a FROM t"))->RecordCount(), 0);
    try {
        ZRP_Database::SQLSelectRaiseOnError(db, QStringLiteral("SELECT nope FROM t"));
        ADD_FAILURE();
    } catch (const ZRP_Database::DatabaseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("no such column: nope\n      SELECT nope FROM t"));
        EXPECT_EQ(e.ErrorCode, 0);
        EXPECT_EQ(e.ErrorMessage, QString());
    }
}

TEST(RunSource, ARunWorksOnItsOwnCopyAndConnection)
{
    QTemporaryDir dir;
    auto w = openWrapper(makeDatabase(dir, QStringLiteral("orders.db"), ordersSchema()));
    auto cond = std::make_shared<QueryCondition>();
    cond->Field = QStringLiteral("Orders.Status");
    cond->Operator = QStringLiteral("=");
    cond->Value = QStringLiteral("open");
    w->oDBInfo->aroQueryConditions << cond;
    RunSource run = w->CreateRunSource();
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    ASSERT_TRUE(run.db);
    EXPECT_NE(run.db, w->db());
    EXPECT_NE(run.schema, w->oDBInfo);
    run.schema->aroQueryConditions[0]->Value = QStringLiteral("closed");
    run.schema->ForeignKeys()->clear();
    EXPECT_EQ(cond->Value, QStringLiteral("open"));
    EXPECT_EQ(w->ForeignKeys()->size(), 1);
    EXPECT_EQ(run.schema->LookupTableView(QStringLiteral("orders"))->ListFields().size(), 5);
}
