// Engine.Log throughput and memory over a long log, and the rebuild of an
// old-layout time database of 100,000 entries.
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/modScreenshots.h"
#include "platform/DebugLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>

namespace {

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

void BM_EngineLog(benchmark::State& state)
{
    platform::setDebugLogSink([](const QString&) {}); // measure the log, not the terminal
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        const long before = residentKiB();
        state.ResumeTiming();
        for (qint64 i = 0; i < lines; ++i)
            engine->Log(QStringLiteral("APP"), QStringLiteral("[SQL] SELECT * FROM entries WHERE dateTime >= \"2024-03-07 09:30:00\" -- %1").arg(i), false);
        state.PauseTiming();
        state.counters["rss_MiB"] = (residentKiB() - before) / 1024.0;
        state.counters["bytes_per_line"] = (residentKiB() - before) * 1024.0 / static_cast<double>(lines);
        // The log keeps its newest 100,000 lines or 32 MB.
        state.counters["kept_lines_bound_100000"] = static_cast<double>(engine->AppLog.size());
        benchmark::DoNotOptimize(engine->AppLog.size());
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    platform::setDebugLogSink({});
}
BENCHMARK(BM_EngineLog)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Migration1002(benchmark::State& state)
{
    platform::setDebugLogSink([](const QString&) {});
    const int entries = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        const QString folder = QDir(home.path()).filePath(QStringLiteral("Kestrome"));
        QDir().mkpath(folder);
        {
            auto db = platform::db::Database::create();
            db->DatabaseFile = QDir(folder).filePath(QStringLiteral("time.db"));
            db->CreateDatabaseFile();
            db->SQLExecute(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, jobId INTEGER, entry TEXT, tag INTEGER, meta TEXT)"));
            db->SQLExecute(QStringLiteral("BEGIN"));
            auto ins = db->Prepare(QStringLiteral("INSERT INTO entries (dateTime, duration, jobId, entry) VALUES (?, ?, ?, ?)"));
            for (int i = 0; i < entries; ++i) {
                ins->Bind(0, QStringLiteral("2024-01-01 00:00:%1").arg(i), 3);
                ins->Bind(1, 0.25, 2);
                ins->Bind(2, 100 + i % 20, 1);
                ins->Bind(3, QStringLiteral("Worked on item %1").arg(i), 3);
                ins->SQLExecute();
            }
            db->SQLExecute(QStringLiteral("COMMIT"));
        }
        Kestrome app;
        app.Engine = std::make_unique<Engine>();
        state.ResumeTiming();
        app.Engine->InitTimeDatabase();
        state.PauseTiming();
        auto rs = app.Engine->TimeDB->SQLSelect(QStringLiteral("SELECT count(*) FROM entries WHERE activityId IS NOT NULL"));
        if (!rs || rs->IdxField(1).toLongLong() != entries)
            state.SkipWithError("migration lost entries");
        state.ResumeTiming();
    }
    platform::setDebugLogSink({});
}
BENCHMARK(BM_Migration1002)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
