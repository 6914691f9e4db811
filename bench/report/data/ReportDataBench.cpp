#include "platform/db/SQLiteDatabase.h"
#include "report/data/DBWrapper.h"
#include "report/data/ReportBand.h"
#include "report/data/BandRecord.h" // the tests' plain band

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace OXB_DatabaseKit;
using namespace OXB_PrintKit;

namespace {

using datatest::BandRecord;

// 300 tables of 40 columns; tables 1.. hold 400 keys to earlier tables.
QString bigSchemaFile()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.filePath(QStringLiteral("big.db"));
    auto db = platform::db::Database::create();
    db->DatabaseFile = path;
    db->CreateDatabaseFile();
    db->SQLExecute(QStringLiteral("BEGIN"));
    int keys = 0;
    for (int t = 0; t < 300; ++t) {
        QStringList cols{QStringLiteral("id INTEGER PRIMARY KEY")};
        for (int c = 1; c < 40; ++c) {
            if (t > 0 && c <= 2 && keys < 400) {
                cols << QStringLiteral("ref%1 INTEGER REFERENCES t%2(id)").arg(c).arg((t * 7 + c) % t);
                ++keys;
            } else {
                cols << QStringLiteral("c%1 %2").arg(c).arg(c % 3 == 0 ? "TEXT" : c % 3 == 1 ? "INTEGER" : "REAL");
            }
        }
        db->SQLExecute(QStringLiteral("CREATE TABLE t%1 (%2)").arg(t).arg(cols.join(QStringLiteral(", "))));
    }
    db->SQLExecute(QStringLiteral("COMMIT"));
    db->Close();
    return path;
}

std::unique_ptr<DBWrapper> loaded(const QString& path)
{
    auto w = std::make_unique<DBWrapper>(QStringLiteral("sqlite"));
    w->setSQLiteDatabaseFile(path);
    w->Connect();
    w->LoadSchema(nullptr, false);
    return w;
}

void BM_SchemaLoad300x40(benchmark::State& state)
{
    const QString path = bigSchemaFile();
    for (auto _ : state) {
        auto w = loaded(path);
        benchmark::DoNotOptimize(w->ListTables().size());
        if (w->ListTables().size() != 300 || w->ForeignKeys()->size() != 400)
            state.SkipWithError("unexpected schema");
    }
}
BENCHMARK(BM_SchemaLoad300x40)->Unit(benchmark::kMillisecond);

void BM_BindType(benchmark::State& state)
{
    auto w = loaded(bigSchemaFile());
    int i = 0;
    const QStringList names{QStringLiteral("t250.c39"), QStringLiteral("T17.id"), QStringLiteral("t299.c20"),
                            QStringLiteral("t3.ref1")};
    for (auto _ : state)
        benchmark::DoNotOptimize(w->BindType(names[i++ & 3]));
}
BENCHMARK(BM_BindType);

// A time.db-shaped schema and a typical report over it.
DBInfoPtr timeSchema()
{
    auto s = std::make_shared<DBInfo>();
    s->FromJSON(nlohmann::ordered_json::parse(R"({
      "aroTablesViews": [
        {"Name": "entries", "Type": 0, "aroFields": [
          {"TableName": "entries", "FieldName": "activityId", "XojoType": "Integer", "DBMSType": "INTEGER"},
          {"TableName": "entries", "FieldName": "dateTime", "XojoType": "String", "DBMSType": "TEXT"},
          {"TableName": "entries", "FieldName": "duration", "XojoType": "Double", "DBMSType": "NUMERIC"},
          {"TableName": "entries", "FieldName": "entry", "XojoType": "String", "DBMSType": "TEXT"}]},
        {"Name": "activities", "Type": 0, "aroFields": [
          {"TableName": "activities", "FieldName": "id", "XojoType": "Integer", "DBMSType": "INTEGER"},
          {"TableName": "activities", "FieldName": "name", "XojoType": "String", "DBMSType": "TEXT"}]}],
      "aroForeignKeys": [{"ManualEntry": true, "Column": "activityId", "ForeignColumn": "id", "ForeignTable": "activities",
                          "name": "entries.activityId = activities.id", "Table": "entries"}]})"));
    s->SetDatabaseType(3);
    for (const char* op : {">=", "Contains"}) {
        auto c = std::make_shared<QueryCondition>();
        c->Field = QStringLiteral("entries.dateTime");
        c->Operator = QString::fromLatin1(op);
        c->Value = QStringLiteral("2024-01-01");
        c->AndOr = QStringLiteral("AND");
        s->aroQueryConditions << c;
    }
    return s;
}

std::shared_ptr<BandRecord> band(const QString& type, const QStringList& fields, const QString& order = QString(),
                                 const QString& group = QString())
{
    auto b = std::make_shared<BandRecord>();
    b->bandType = type;
    b->fields = fields;
    b->orderBy = order;
    b->groupBy = group;
    return b;
}

void BM_UpdateSQLTypical(benchmark::State& state)
{
    const DBInfoPtr s = timeSchema();
    const PrintBandList bands{
        band(QStringLiteral("Header"), {}),
        band(QStringLiteral("Break"), {QStringLiteral("activities.name")}, QString(), QStringLiteral("activities.name")),
        band(QStringLiteral("Body"), {QStringLiteral("entries.dateTime"), QStringLiteral("entries.duration"), QStringLiteral("entries.entry")},
             QStringLiteral("entries.dateTime")),
        band(QStringLiteral("Trailing"), {QStringLiteral("entries.duration")}, QString(), QStringLiteral("activities.name")),
        band(QStringLiteral("Footer"), {}),
    };
    for (auto _ : state) {
        const ReportQuery q = s->BuildReportQuery(bands);
        benchmark::DoNotOptimize(q.statement.sql.size());
    }
}
BENCHMARK(BM_UpdateSQLTypical)->Unit(benchmark::kMicrosecond);

// 50 bands of 500 field items over 15 tables of 40 columns, every table
// linked to the base table through a chain of keys.
void BM_UpdateSQLLarge(benchmark::State& state)
{
    auto s = std::make_shared<DBInfo>();
    nlohmann::ordered_json tables = nlohmann::ordered_json::array();
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (int t = 0; t < 15; ++t) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::array();
        for (int c = 0; c < 40; ++c)
            fields.push_back({{"TableName", "t" + std::to_string(t)}, {"FieldName", "c" + std::to_string(c)},
                              {"XojoType", "String"}, {"DBMSType", "TEXT"}});
        tables.push_back({{"Name", "t" + std::to_string(t)}, {"Type", 0}, {"aroFields", fields}});
        if (t > 0)
            keys.push_back({{"ManualEntry", false}, {"Column", "c1"}, {"ForeignColumn", "c0"},
                            {"ForeignTable", "t" + std::to_string(t / 2)}, {"name", ""}, {"Table", "t" + std::to_string(t)}});
    }
    s->FromJSON({{"aroTablesViews", tables}, {"aroForeignKeys", keys}});
    s->SetDatabaseType(3);
    PrintBandList bands;
    for (int b = 0; b < 50; ++b) {
        QStringList fields;
        for (int i = 0; i < 500; ++i)
            fields << QStringLiteral("t%1.c%2").arg((i + b) % 15).arg((i * 7 + b) % 40);
        bands << band(b % 5 == 0 ? QStringLiteral("Break") : QStringLiteral("Body"), fields,
                      b % 2 ? QStringLiteral("t%1.c3 DESC, t0.c2").arg(b % 15) : QString(), QStringLiteral("t0.c%1").arg(b % 40));
    }
    for (auto _ : state) {
        const ReportQuery q = s->BuildReportQuery(bands);
        benchmark::DoNotOptimize(q.statement.sql.size());
        if (!q.error.isEmpty())
            state.SkipWithError("a table was not joined");
    }
}
BENCHMARK(BM_UpdateSQLLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The schema load reads report settings: from a private data folder.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
