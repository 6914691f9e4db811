#include "DataTestSupport.h"

#include "report/data/ConnectionSection.h"
#include "report/data/DBInfo.h"

#include <QFile>
#include <QTemporaryDir>

using namespace OXB_DatabaseKit;
using namespace testdata;
using Json = nlohmann::ordered_json;

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

ForeignKeyPtr key(const char* t, const char* c, const char* ft, const char* fc, bool manual = false)
{
    auto k = std::make_shared<ForeignKey>();
    k->Table = QString::fromLatin1(t);
    k->Column = QString::fromLatin1(c);
    k->ForeignTable = QString::fromLatin1(ft);
    k->ForeignColumn = QString::fromLatin1(fc);
    k->ManualEntry = manual;
    k->CreateName();
    return k;
}

} // namespace

TEST(ForeignKeys, JsonTextAndCloneForms)
{
    const ForeignKeyPtr k = key("entries", "activityId", "activities", "id", true);
    EXPECT_EQ(k->ToJSON().dump(), R"({"ManualEntry":true,"Column":"activityId","ForeignColumn":"id","ForeignTable":"activities","name":"entries.activityId = activities.id","Table":"entries"})");
    const ForeignKey back(k->ToJSON());
    EXPECT_EQ(back.ToJSON(), k->ToJSON());

    Json stored = k->ToJSON();
    stored["name"] = "kept as stored";
    const ForeignKey named(stored);
    EXPECT_EQ(named.Name, QStringLiteral("kept as stored"));
    EXPECT_EQ(named.Clone()->Name, QStringLiteral("kept as stored"));
    const ForeignKey upper(parse(R"({"Name": "x", "ManualEntry": ""})"));
    EXPECT_EQ(upper.Name, QString()); // the member is "name"
    EXPECT_FALSE(upper.ManualEntry);

    const ForeignKey text(QStringLiteral("a.b.c -> d.e"), false);
    EXPECT_EQ(text.Table, QStringLiteral("a"));
    EXPECT_EQ(text.Column, QStringLiteral("b"));
    EXPECT_EQ(text.Name, QStringLiteral("a.b.c = d.e"));
    EXPECT_THROW(ForeignKey(QStringLiteral("no arrow"), false), platform::OutOfBoundsException);

    DBWrapper w(QStringLiteral("sqlite"));
    EXPECT_TRUE(w.ForeignKeys()->isEmpty());
    w.ForeignKeysAppend(k);
    w.ForeignKeysAppend(k);
    EXPECT_EQ(w.ForeignKeys()->size(), 2);
    w.ForeignKeysClear();
    EXPECT_FALSE(w.HasForeignKeys);
}

TEST(DBInfoSection, WritesWhatTheReportUsesAndReadsItBack)
{
    DBInfo s;
    s.FromJSON(parse(R"({
      "aroTablesViews": [
        {"Name": "entries", "Type": 0, "aroFields": [
          {"TableName": "entries", "FieldName": "activityId", "XojoType": "Integer", "DBMSType": "INTEGER"},
          {"TableName": "entries", "FieldName": "dateTime", "XojoType": "String", "DBMSType": "TEXT"},
          {"TableName": "entries", "FieldName": "secret", "XojoType": "String", "DBMSType": null}]},
        {"Name": "activities", "aroFields": [
          {"TableName": "activities", "FieldName": "id", "XojoType": "Integer", "DBMSType": "INTEGER"}]},
        {"Name": "unused", "Type": 1, "aroFields": {}}],
      "aroForeignKeys": [
        {"ManualEntry": true, "Column": "activityId", "ForeignColumn": "id", "ForeignTable": "activities", "name": "n1", "Table": "entries"},
        {"ManualEntry": false, "Column": "dateTime", "ForeignColumn": "id", "ForeignTable": "activities", "name": "n2", "Table": "entries"}],
      "aroRelations": [{"Name": "entries_activities", "aroJoins": [
          {"Column": "id", "ForeignColumn": "activityId", "ForeignTable": "entries", "Table": "activities", "Type": 1}]},
          {"Name": "empty", "aroJoins": {}}],
      "Constants": [{"key": " Title ", "value": " Week "}, {"key": "title", "value": 5}, {"key": "   ", "value": "x"}]
    })"));
    EXPECT_EQ(s.ListTables().size(), 2);
    EXPECT_EQ(s.ListViews().size(), 1);
    EXPECT_EQ(s.LookupTableView(QStringLiteral("activities"))->Type, 0);
    EXPECT_EQ(s.LookupTableView(QStringLiteral("entries"))->LookupField(QStringLiteral("secret"))->DBMSType, QString());
    ASSERT_EQ(s.dictConstants.Count(), 1);
    EXPECT_EQ(s.dictConstants.Value(QStringLiteral("TITLE")).toString(), QStringLiteral("5"));
    EXPECT_EQ(s.aroRelations.size(), 2);
    EXPECT_EQ(s.aroRelations[0]->GetJoins().size(), 1);
    EXPECT_EQ(s.TableGraph()->CellCount(), 3);

    platform::Dictionary schema;
    schema.setValue(QStringLiteral("ENTRIES"), QStringList{QStringLiteral("ACTIVITYID"), QStringLiteral("datetime")});
    schema.setValue(QStringLiteral("activities"), QStringList{QStringLiteral("id"), QStringLiteral("nothere")});
    const Json out = s.ToJSON(schema, false);
    EXPECT_EQ(out.dump(),
              R"({"aroTablesViews":[{"Name":"entries","Type":0,"aroFields":[)"
              R"({"TableName":"entries","FieldName":"activityId","XojoType":"Integer","DBMSType":"INTEGER"},)"
              R"({"TableName":"entries","FieldName":"dateTime","XojoType":"String","DBMSType":"TEXT"}]},)"
              R"({"Name":"activities","Type":0,"aroFields":[{"TableName":"activities","FieldName":"id","XojoType":"Integer","DBMSType":"INTEGER"}]}],)"
              R"("aroForeignKeys":[{"ManualEntry":true,"Column":"activityId","ForeignColumn":"id","ForeignTable":"activities","name":"n1","Table":"entries"},)"
              R"({"ManualEntry":false,"Column":"dateTime","ForeignColumn":"id","ForeignTable":"activities","name":"n2","Table":"entries"}],)"
              R"("aroRelations":[{"Name":"entries_activities","aroJoins":[{"Column":"id","ForeignColumn":"activityId","ForeignTable":"entries","Table":"activities","Type":1}]},)"
              R"({"Name":"empty","aroJoins":{}}],"Constants":[{"key":"Title","value":"5"}]})");

    // A key whose column the report does not use is dropped.
    schema.setValue(QStringLiteral("entries"), QStringList{QStringLiteral("activityId")});
    EXPECT_EQ(s.ToJSON(schema, false)["aroForeignKeys"].size(), 1u);

    // Writing everything and reading it back gives the same model.
    const Json all = s.ToJSON(platform::Dictionary(), true);
    DBInfo again;
    again.FromJSON(all);
    EXPECT_EQ(again.ToJSON(platform::Dictionary(), true), all);
}

TEST(DBInfoSection, EmptyListsNullConstantsAndFormatErrors)
{
    DBInfo fresh;
    const Json empty = fresh.ToJSON(platform::Dictionary::nil(), false);
    EXPECT_EQ(empty.dump(), R"({"aroTablesViews":{},"aroForeignKeys":{},"aroRelations":{},"Constants":null})");
    DBInfo read;
    read.FromJSON(empty);
    EXPECT_FALSE(read.dictConstants.isNil());
    EXPECT_EQ(read.dictConstants.Count(), 0);
    for (const char* lists : {R"({"aroRelations": []})", R"({"aroRelations": null})", "{}"}) {
        DBInfo s;
        s.FromJSON(parse(lists));
        EXPECT_TRUE(s.aroRelations.isEmpty());
    }

    DBInfo s;
    EXPECT_THROW(s.FromJSON(parse(R"({"aroTablesViews": [{"Name": "t", "aroFields": [
        {"TableName": "t", "FieldName": "f", "XojoType": "String"}]}]})")),
                 platform::KeyNotFoundException);
    try {
        FieldInfo(parse(R"({"TableName": "t", "FieldName": "f", "XojoType": "String"})"));
    } catch (const platform::KeyNotFoundException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Key: DBMSType"));
    }
    EXPECT_THROW(s.FromJSON(parse(R"({"aroForeignKeys": "text"})")), platform::TypeMismatchException);
    EXPECT_THROW(s.FromJSON(parse(R"([1])")), platform::TypeMismatchException);
}

TEST(DBInfoSection, LoadFromJsonAndVersionZeroConversion)
{
    DBWrapper w(QStringLiteral("sqlite"));
    const Json v0 = parse(R"({
      "Tables": {"orders": {"id": "Integer", "name": "String"}, "sqlite_odd": {}},
      "View": {"v": {"x": "Double"}},
      "Views": {"ignored": {"y": "String"}},
      "Relations": [{"ManualEntry": true, "Table": "orders", "Column": "id", "ForeignTable": "v", "ForeignColumn": "x"}]
    })");
    EXPECT_FALSE(w.LoadFromJSON(v0));
    ASSERT_EQ(w.ListTables().size(), 2);
    const auto orders = w.ListTables()[0];
    EXPECT_EQ(orders->Name, QStringLiteral("orders"));
    ASSERT_EQ(orders->ListFields().size(), 2);
    EXPECT_EQ(orders->ListFields()[0]->XojoType, QStringLiteral("Integer"));
    EXPECT_EQ(orders->ListFields()[0]->DBMSType, QStringLiteral("Integer"));
    EXPECT_EQ(orders->ListFields()[1]->TableName, QStringLiteral("orders"));
    EXPECT_EQ(w.ListViews().size(), 1);
    ASSERT_EQ(w.ForeignKeys()->size(), 1);
    EXPECT_EQ(w.ForeignKeys()->at(0)->Name, QString());
    EXPECT_TRUE(w.oDBInfo->HasManualForeignKeys());
    EXPECT_EQ(w.oDBInfo->TableGraph()->CellCount(), 0); // not rebuilt by the conversion

    Json v2 = v0;
    v2["FileVersion"] = 2;
    DBWrapper w2(QStringLiteral("sqlite"));
    EXPECT_FALSE(w2.LoadFromJSON(v2));
    EXPECT_TRUE(w2.ListTablesAndViews().isEmpty());
    v2["DBInfo"] = Json::object();
    EXPECT_TRUE(w2.LoadFromJSON(v2));

    DBWrapper w3(QStringLiteral("sqlite"));
    EXPECT_THROW(w3.LoadFromJSON(parse(R"({"Tables": {"a": {"f": "String"}, "b": null}})")), platform::NilObjectException);
    EXPECT_EQ(w3.ListTables().size(), 1); // what came before the failure stays
}

TEST(ConnectionSection, SqliteFileRoundTripAndOtherTypes)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("a b.db"), ordersSchema());
    DBWrapper w(QStringLiteral("SQLite"));
    EXPECT_TRUE(BuildConnectionJSON(w).empty());
    EXPECT_EQ(w.SQLiteDataSource(), QStringLiteral("SQLite,"));
    EXPECT_EQ(w.DatabaseName(), QStringLiteral("*** NO DATABASE FILE SELECTED ***"));
    w.setSQLiteDatabaseFile(path);
    w.setPassword(QStringLiteral("secret"));
    w.setHost(QStringLiteral("h"));
    w.setPort(99);
    EXPECT_EQ(w.Host(), QString());
    EXPECT_EQ(w.Password(), QString());
    EXPECT_EQ(w.Port(), 0);
    EXPECT_EQ(w.DatabaseName(), QStringLiteral("a b.db"));
    EXPECT_EQ(w.ConnectionString(), QStringLiteral("SQLite,") + path);

    Json report = Json::object();
    report["Connection"] = BuildConnectionJSON(w);
    EXPECT_EQ(report["Connection"]["db"], "SQLite");
    EXPECT_EQ(report.dump().find("secret"), std::string::npos);
    const auto info = ReadConnectionJSON(report);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dbFile, path);
    QString error;
    auto opened = OpenConnection(*info, &error);
    ASSERT_TRUE(opened) << error.toStdString();
    opened->LoadSchema(nullptr, false);
    EXPECT_EQ(opened->ListTables().size(), 2);

    EXPECT_EQ(Base64Lines(QByteArray(100, 'x')).count(QLatin1Char('\n')), 1);
    EXPECT_FALSE(ReadConnectionJSON(parse(R"({"Connection": 3})")));
    EXPECT_THROW(ReadConnectionJSON(parse(R"({"Connection": {"db": "MySQL", "host": "h"}})")), platform::KeyNotFoundException);
    const auto server = ReadConnectionJSON(parse(R"({"Connection": {"db": "MySQL", "host": "h", "port": 3306, "name": "n", "user": "u"}})"));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->form, QStringLiteral("MySQL,h,3306,n,u"));
    EXPECT_FALSE(OpenConnection(*server, &error));
    EXPECT_EQ(error, QStringLiteral("Database type not supported at this time"));
    const auto other = ReadConnectionJSON(parse(R"({"Connection": {}})"));
    ASSERT_TRUE(other);
    auto plain = OpenConnection(*other);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Type, QStringLiteral("SQLite"));
    EXPECT_EQ(plain->SQLiteDatabaseFile(), QString());
}

// A server section that lacks a member its form needs is refused for being
// no SQLite connection, not for the member's name; a complete one is left to
// the connection dialog, and SQLite sections and sections without a type pass.
TEST(ConnectionSection, IncompleteServerSectionsAreRefusedAsNotSQLite)
{
    struct Case {
        const char* report;
        const char* refusedType; // empty: not refused
    };
    const Case cases[] = {
        {R"({"Connection": {"db": "MySQL", "host": "h", "port": 3306, "name": "n"}})", "MySQL"},
        {R"({"Connection": {"db": "postgresql"}})", "postgresql"},
        {R"({"Connection": {"db": "ODBC", "dsn": "x"}})", "ODBC"},
        {R"({"Connection": {"db": "Informix", "user": "u"}})", "Informix"},
        {R"({"Connection": {"db": "MySQL", "host": "h", "port": 3306, "name": "n", "user": "u"}})", ""},
        {R"({"Connection": {"db": "odbc", "dsn": "x", "user": "u"}})", ""},
        {R"({"Connection": {"db": "SQLite", "dbFile": ""}})", ""},
        {R"({"Connection": {}})", ""},
        {R"({"Connection": 3})", ""},
        {R"({"Other": 1})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const QString refusal = RefusedConnection(parse(c.report));
        if (*c.refusedType == 0) {
            EXPECT_EQ(refusal, QString());
            continue;
        }
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Only SQLite data sources can be connected"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QString::fromLatin1(c.refusedType))) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(QStringLiteral("Key:")));
    }
}

// What connecting to a file that SQLite cannot read says: a file whose header
// names SQLite is taken for an encrypted one; any other is no database.
TEST(DataSourceWrapper, AFileThatIsNoDatabaseIsNotCalledEncrypted)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    QByteArray random(4096, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char& b : random) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 24);
    }
    ASSERT_FALSE(random.startsWith("SQLite format 3"));
    // A real database whose first page after the header is overwritten: the
    // header still names SQLite, the rest reads like a file encrypted with a key.
    const QString real = makeDatabase(dir, QStringLiteral("real.db"), {QStringLiteral("CREATE TABLE t (a)")});
    QByteArray locked;
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        locked = f.readAll();
    }
    ASSERT_TRUE(locked.startsWith(QByteArray("SQLite format 3", 16)));
    for (qsizetype i = 16; i < locked.size(); ++i)
        locked[i] = random[i % random.size()];

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
        const char* neverSays;
    };
    const Case cases[] = {
        {"random.db", random, "This file is not an SQLite database.", "encrypted"},
        {"text.db", QByteArray("name,value\n").repeated(400), "This file is not an SQLite database.", "encrypted"},
        {"locked.db", locked, "The database appears to be encrypted.", "not an SQLite database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBWrapper w(QStringLiteral("sqlite"));
        w.setSQLiteDatabaseFile(write(c.name, c.bytes));
        ASSERT_FALSE(w.Connect());
        const QString text = w.ConnectFailureText();
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.says))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(c.neverSays), Qt::CaseInsensitive)) << text.toStdString();
    }
    // Other failures keep SQLite's own words.
    DBWrapper missing(QStringLiteral("sqlite"));
    missing.setSQLiteDatabaseFile(dir.filePath(QStringLiteral("missing.db")));
    ASSERT_FALSE(missing.Connect());
    EXPECT_EQ(missing.ConnectFailureText(), missing.ErrorMessage());
}

TEST(DataSourceWrapper, TypesConstantsAndErrors)
{
    PrompterScope prompts;
    DBWrapper server(QStringLiteral("PostgreSQL"));
    EXPECT_EQ(prompts.prompter.boxes, QStringList{QStringLiteral("Database type not supported at this time")});
    EXPECT_FALSE(server.db());
    EXPECT_THROW(server.Connect(), platform::NilObjectException);
    EXPECT_THROW(server.Host(), platform::NilObjectException);
    EXPECT_THROW(BuildConnectionJSON(server), platform::NilObjectException);
    EXPECT_FALSE(server.Prepare(QStringLiteral("SELECT 1")));
    EXPECT_EQ(server.SQLiteDataSource(), QStringLiteral("SQLite,"));
    DBWrapper odbc(QStringLiteral("odbc"));
    EXPECT_EQ(BuildConnectionJSON(odbc).dump(), R"({"db":"odbc","dsn":"","user":""})");

    DBWrapper w(QStringLiteral("sQlItE"));
    ASSERT_TRUE(w.db());
    platform::Dictionary c1 = w.Constants();
    c1.setValue(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_TRUE(w.Constants().sameTable(c1));
    w.setConstants(platform::Dictionary::nil());
    EXPECT_EQ(w.Constants().Count(), 0);
    EXPECT_FALSE(w.Constants().sameTable(c1));

    const struct {
        qint64 code;
        const char* db;
        const char* expected;
    } types[] = {{7, "PostgreSQL", "real"}, {7, "SQLite", "double"}, {7, "MySQL", ""}, {14, "sqlite", "Other"},
                 {3, "x", "integer"},       {18, "x", "varchar"},     {10, "x", "TimeStamp"}, {12, "x", "Boolean"}};
    for (const auto& t : types)
        EXPECT_EQ(fieldTypeIntegerToDatabaseColumnType(t.code, QString::fromLatin1(t.db)), QString::fromLatin1(t.expected));

    // An encryption key: a clear answer, and the key goes nowhere.
    QTemporaryDir dir;
    DBWrapper enc(QStringLiteral("sqlite"));
    enc.setSQLiteDatabaseFile(makeDatabase(dir, QStringLiteral("e.db"), {QStringLiteral("CREATE TABLE t (a)")}));
    enc.setEncryptionKey(QStringLiteral("hunter2"));
    EXPECT_FALSE(enc.Connect());
    EXPECT_TRUE(enc.ErrorMessage().contains(QStringLiteral("not supported")));
    EXPECT_FALSE(enc.ErrorMessage().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(enc.CreateRunSource().error.isEmpty());
}
