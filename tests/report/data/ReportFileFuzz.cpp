// Fuzz entry point: a report file's data-source sections and filter
// conditions, read and turned into the report's statement, which then runs on
// a small database opened read-only. Nothing may crash, and beyond that:
// - the schema section and every condition write out as JSON that reads back
//   to the same thing;
// - the run's copy of the schema, and the schema read back, build the very
//   statement the original builds;
// - a statement that SQLite accepts is exactly one read-only statement whose
//   placeholders match the values bound to it.
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "report/data/DBWrapper.h"
#include "report/data/JsonUtil.h"
#include "report/data/ReportCursor.h"
#include "BandRecord.h"

#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace OXB_DatabaseKit;

namespace {
using Json = nlohmann::ordered_json;

// Schema warnings (a key to a missing table) must not wait for a user.
class SilentPrompter : public platform::Prompter {
public:
    void MessageBox(const QString&) override {}
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec&) override { return platform::DialogButton::Action; }
};

platform::db::DatabasePtr fuzzDatabase()
{
    static QTemporaryDir dir;
    static platform::db::DatabasePtr db = [] {
        auto d = platform::db::Database::create();
        d->DatabaseFile = dir.filePath(QStringLiteral("fuzz.db"));
        d->CreateDatabaseFile();
        d->SQLExecute(QStringLiteral("CREATE TABLE IF NOT EXISTS t (id INTEGER, a TEXT)"));
        d->SQLExecute(QStringLiteral("INSERT INTO t VALUES (1, 'x')"));
        d->Close();
        d->ReadOnly = true;
        d->Connect();
        return d;
    }();
    return db;
}

QString text(const Json& j)
{
    return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace)).left(300);
}

QString sameQuery(const ReportQuery& want, const ReportQuery& got, const QString& whose)
{
    if (got.statement.sql != want.statement.sql)
        return whose + QStringLiteral(" builds another statement: ") + got.statement.sql + QStringLiteral(" instead of ")
               + want.statement.sql;
    if (got.statement.values != want.statement.values)
        return whose + QStringLiteral(" binds other values to ") + want.statement.sql;
    if (got.displaySQL != want.displaySQL)
        return whose + QStringLiteral(" shows another SQL text: ") + got.displaySQL + QStringLiteral(" instead of ")
               + want.displaySQL;
    if (got.error != want.error)
        return whose + QStringLiteral(" reports another error: ") + got.error + QStringLiteral(" instead of ") + want.error;
    return QString();
}

// SQLite's own view of the statement, where it accepts it.
QString statementShape(sqlite3* handle, const SQLGeneratorZRP::BoundSQL& statement)
{
    const QByteArray sql = statement.sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return QString(); // names the small database lacks: nothing to say
    }
    QString fault;
    if (!QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";")
        fault = QStringLiteral("text after the statement: ") + QString::fromUtf8(tail);
    else if (!sqlite3_stmt_readonly(stmt))
        fault = QStringLiteral("the statement writes: ") + statement.sql;
    else if (sqlite3_bind_parameter_count(stmt) != statement.values.size())
        fault = QStringLiteral("%1 placeholders for %2 values in ").arg(sqlite3_bind_parameter_count(stmt)).arg(statement.values.size())
                + statement.sql;
    sqlite3_finalize(stmt);
    return fault;
}

} // namespace

// What goes wrong with this report file, or an empty text when nothing does.
QString reportDataFuzzCheck(const QByteArray& bytes)
{
    const auto report = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (report.is_discarded() || !report.is_object())
        return QString();
    static SilentPrompter silent;
    platform::Prompter* previous = platform::setPrompter(&silent);
    struct Restore {
        platform::Prompter* p;
        ~Restore() { platform::setPrompter(p); }
    } restore{previous};
    DBWrapper w(QStringLiteral("sqlite"));
    try {
        w.LoadFromJSON(report);
        const auto it = report.find("WhereConditions");
        if (it != report.end() && it->is_array())
            for (const auto& c : *it)
                w.oDBInfo->aroQueryConditions << std::make_shared<QueryCondition>(c);
    } catch (const platform::RuntimeException&) {
        return QString(); // a format error of the file, reported to the caller
    }
    const DBInfoPtr runCopy = w.oDBInfo->Clone();

    // What the designer would save, read back into a new data source.
    const Json section = w.oDBInfo->ToJSON(platform::Dictionary::nil(), true);
    DBWrapper back(QStringLiteral("sqlite"));
    try {
        back.oDBInfo->FromJSON(section);
    } catch (const platform::RuntimeException& e) {
        return QStringLiteral("the schema as written does not read back (") + e.Message() + QStringLiteral("): ") + text(section);
    }
    // No constants at all (null) and an empty list of them read the same.
    const auto sameSchema = [](Json a, Json b) {
        for (Json* j : {&a, &b})
            if (j->is_object() && j->contains("Constants") && ((*j)["Constants"].is_null() || (*j)["Constants"].empty()))
                (*j)["Constants"] = nullptr;
        return a == b;
    };
    if (const Json again = back.oDBInfo->ToJSON(platform::Dictionary::nil(), true); !sameSchema(again, section))
        return QStringLiteral("the schema read back writes otherwise: ") + text(Json::diff(section, again));
    for (const QueryConditionPtr& c : w.oDBInfo->aroQueryConditions) {
        const Json saved = c->SerializeJSON();
        auto reread = std::make_shared<QueryCondition>(saved);
        if (const Json again = reread->SerializeJSON(); again != saved)
            return QStringLiteral("a condition read back writes otherwise: ") + text(Json::diff(saved, again));
        back.oDBInfo->aroQueryConditions << reread;
    }

    // One band per table, showing every field the schema holds.
    OXB_PrintKit::PrintBandList bands;
    for (const auto& tv : w.ListTablesAndViews()) {
        auto b = std::make_shared<datatest::BandRecord>();
        b->bandType = QStringLiteral("Break");
        b->groupBy = tv->Name + QStringLiteral(".id");
        b->orderBy = tv->Name + QStringLiteral(".id DESC,");
        for (const auto& f : tv->ListFields())
            b->fields << f->GetFullName();
        bands << b;
    }
    ReportQuery q;
    ReportQuery reread;
    try {
        q = w.oDBInfo->BuildReportQuery(bands);
    } catch (const SQLGeneratorZRP::cInvalidValueException&) {
        return QString();
    }
    try {
        if (QString diff = sameQuery(q, runCopy->BuildReportQuery(bands), QStringLiteral("the run's copy")); !diff.isEmpty())
            return diff;
        // The first file layout is converted without rebuilding the table
        // graph (a live load follows it), so its joins only appear once read
        // back; every other file builds the same statement again.
        const bool converted = json::memberInt(report, "FileVersion", 0) == 0;
        reread = back.oDBInfo->BuildReportQuery(bands);
        if (QString diff = sameQuery(q, reread, QStringLiteral("the schema read back")); !diff.isEmpty() && !converted)
            return diff;
    } catch (const SQLGeneratorZRP::cInvalidValueException&) {
        return QStringLiteral("a copy of the schema refuses a value that the original takes");
    }
    const platform::db::DatabasePtr db = fuzzDatabase();
    for (const ReportQuery* built : {&q, &reread})
        if (QString fault = statementShape(db->handle(), built->statement); !fault.isEmpty())
            return fault;
    QString error;
    ReportCursor::SelectAll(db, q.statement, &error);
    return QString();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fault = reportDataFuzzCheck(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", fault.toUtf8().constData());
        std::abort();
    }
    return 0;
}
