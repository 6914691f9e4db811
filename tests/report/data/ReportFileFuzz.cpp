// Fuzz entry point: a report file's data-source sections and filter
// conditions, read and turned into the report's statement, which then runs on
// a small in-memory database. Nothing may crash, and only reading happens.
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "report/data/DBWrapper.h"
#include "report/data/ReportCursor.h"

#include <QTemporaryDir>
#include <cstdint>
#include <nlohmann/json.hpp>

using namespace OXB_DatabaseKit;

namespace {
// Schema warnings (a key to a missing table) must not wait for a user.
class SilentPrompter : public platform::Prompter {
public:
    void MessageBox(const QString&) override {}
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec&) override { return platform::DialogButton::Action; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto report = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (report.is_discarded() || !report.is_object())
        return 0;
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
        return 0; // a format error of the file, reported to the caller
    }
    // One band per table, showing every field the schema holds.
    OXB_PrintKit::PrintBandList bands;
    for (const auto& tv : w.ListTablesAndViews()) {
        auto b = std::make_shared<OXB_PrintKit::BandRecord>();
        b->bandType = QStringLiteral("Break");
        b->groupBy = tv->Name + QStringLiteral(".id");
        b->orderBy = tv->Name + QStringLiteral(".id DESC,");
        for (const auto& f : tv->ListFields())
            b->fields << f->GetFullName();
        bands << b;
    }
    try {
        const ReportQuery q = w.oDBInfo->BuildReportQuery(bands);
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
        QString error;
        ReportCursor::SelectAll(db, q.statement, &error);
    } catch (const SQLGeneratorZRP::cInvalidValueException&) {
    }
    return 0;
}
