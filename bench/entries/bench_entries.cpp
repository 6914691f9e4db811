// Run with nothing else on the machine:
//   bench_entries --benchmark_min_time=2
#include "EntriesBenchProgram.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/modScreenshots.h"
#include "capture/CaptureSetup.h"
#include "entries/EntryDates.h"
#include "entries/WeekLists.h"
#include "entries/ksEntryBrowser.h"
#include "entries/ksEntryBrowserRow.h"
#include "platform/DebugLog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A program with its settings and a time.db of 100,000 entries from 2020 on
// (one every 15 to 21 minutes, about three and a half years), plus one week
// of 300 entries in June 2030.
struct Program {
    QTemporaryDir dir;
    Kestrome app;
    Program()
    {
        Engine& e = startEntriesBenchProgram(dir, app);
        e.TimeDB->SQLExecute("BEGIN");
        auto ps = e.TimeDB->Prepare("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (?, ?, ?, ?)");
        QDateTime t(QDate(2020, 1, 1), QTime(8, 0));
        for (int i = 0; i < 100000; ++i) {
            ps->Bind(0, entries::SqlDateTime(t), 3);
            ps->Bind(1, qint64(101 + i % 3), 1);
            ps->Bind(2, i % 5 ? QStringLiteral("entry %1").arg(i) : QString(), 3);
            ps->Bind(3, i % 2 ? 0.25 : 0.0, 2);
            ps->SQLExecute();
            t = t.addSecs(900 + (i % 7) * 60);
        }
        QDateTime w(QDate(2030, 6, 3), QTime(0, 0));
        for (int i = 0; i < 300; ++i) {
            ps->Bind(0, entries::SqlDateTime(w.addSecs(i * 2000)), 3);
            ps->Bind(1, qint64(101 + i % 3), 1);
            ps->Bind(2, QStringLiteral("grid entry %1").arg(i), 3);
            ps->Bind(3, i % 4 ? 0.5 : 0.0, 2);
            ps->SQLExecute();
        }
        e.TimeDB->SQLExecute("COMMIT");
    }
};

Program& program()
{
    static Program p;
    return p;
}

void BM_WeekListQueries(benchmark::State& state)
{
    Engine& e = *program().app.Engine;
    qint64 weeks = 0;
    for (auto _ : state) {
        const entries::EntryWeekLists lists(e.TimeDB); // as each refresh makes one
        const auto years = lists.Years();
        const auto months = lists.Months(2021);
        const auto w = lists.Weeks(2021, 6, e.WeekStart);
        weeks = w ? w->size() : 0;
        benchmark::DoNotOptimize(years);
        benchmark::DoNotOptimize(months);
    }
    state.counters["weeks"] = double(weeks);
}
BENCHMARK(BM_WeekListQueries)->Unit(benchmark::kMillisecond);

// The three queries one by one: 0 years, 1 months of a year, 2 weeks of a month.
void BM_WeekListQuery(benchmark::State& state)
{
    Engine& e = *program().app.Engine;
    for (auto _ : state) {
        const entries::EntryWeekLists lists(e.TimeDB);
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(lists.Years()); break;
        case 1: benchmark::DoNotOptimize(lists.Months(2021)); break;
        default: benchmark::DoNotOptimize(lists.Weeks(2021, 6, e.WeekStart)); break;
        }
    }
}
BENCHMARK(BM_WeekListQuery)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A time.db of 1,000,000 entries with the program's schema: one every 95
// seconds from 2023 on (about three years, 37 months), as a year or more of
// capture leaves them.
struct MillionEntries {
    platform::db::DatabasePtr db = platform::db::Database::create();
    MillionEntries()
    {
        Engine& e = *program().app.Engine;
        db->DatabaseFile = program().dir.filePath(QStringLiteral("million.db"));
        if (!db->CreateDatabaseFile())
            return;
        auto schema = e.TimeDB->SQLSelect(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'entries'"));
        db->SQLExecute(schema->IdxField(1).toString());
        db->SQLExecute(QStringLiteral("BEGIN"));
        auto ps = db->Prepare(QStringLiteral("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (?, ?, ?, ?)"));
        QDateTime t(QDate(2023, 1, 1), QTime(0, 0, 7));
        for (int i = 0; i < 1000000; ++i) {
            ps->Bind(0, entries::SqlDateTime(t), 3);
            ps->Bind(1, qint64(101 + i % 3), 1);
            ps->Bind(2, i % 5 ? QStringLiteral("entry %1").arg(i) : QString(), 3);
            ps->Bind(3, i % 2 ? 0.25 : 0.0, 2);
            ps->SQLExecute();
            t = t.addSecs(95);
        }
        db->SQLExecute(QStringLiteral("COMMIT"));
    }
};

MillionEntries& million()
{
    static MillionEntries m;
    return m;
}

// The year list (0) and the month list of a year (1) at 1M entries, from the
// index walk and, for comparison, from the full strftime scans (2, 3).
void BM_YearsMonthsAt1M(benchmark::State& state)
{
    million();
    qint64 rows = 0;
    for (auto _ : state) {
        const entries::EntryWeekLists lists(million().db);
        std::optional<QStringList> out;
        switch (state.range(0)) {
        case 0: out = lists.Years(); break;
        case 1: out = lists.Months(2024); break;
        case 2: out = lists.YearsByScan(); break;
        default: out = lists.MonthsByScan(2024); break;
        }
        rows = out ? out->size() : -1;
        benchmark::DoNotOptimize(out);
    }
    static const char* names[] = {"years from the index", "months from the index", "years by full scan",
                                  "months by full scan"};
    state.SetLabel(std::string(names[state.range(0)]) + (state.range(0) < 2 ? ", goal < 20 ms" : ", the statement replaced"));
    state.counters["rows"] = double(rows);
    if (state.range(0) < 2)
        state.counters["goal_ms"] = 20.0;
}
BENCHMARK(BM_YearsMonthsAt1M)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// What the user waits for at 1M entries: the window's refresh when another
// year is picked (the months and weeks are read again, the years are kept).
void BM_YearChangeAt1M(benchmark::State& state)
{
    Engine& e = *program().app.Engine;
    const platform::db::DatabasePtr engineDb = e.TimeDB;
    e.TimeDB = million().db;
    ksEntryBrowser* w = ksEntryBrowser::Instance();
    w->RefreshDateLists();
    const int years = w->popYear()->count();
    int i = 0;
    for (auto _ : state) {
        w->popYear()->setCurrentIndex(++i % years);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["years"] = double(years);
    state.counters["goal_ms"] = 20.0;
    state.SetLabel("goal < 20 ms");
    delete w;
    e.TimeDB = engineDb;
}
BENCHMARK(BM_YearChangeAt1M)->Unit(benchmark::kMillisecond);

void BM_RefreshDateLists(benchmark::State& state)
{
    program();
    ksEntryBrowser* w = ksEntryBrowser::Instance();
    for (auto _ : state) {
        w->RefreshDateLists();
        QCoreApplication::sendPostedEvents();
    }
    state.counters["years"] = double(w->popYear()->count());
    state.counters["weeks"] = double(w->popWeek()->count());
}
BENCHMARK(BM_RefreshDateLists)->Unit(benchmark::kMillisecond);

void BM_DisplayWeek300Rows(benchmark::State& state)
{
    program();
    ksEntryBrowser* w = ksEntryBrowser::Instance();
    w->popYear()->setCurrentIndex(w->popYear()->findText("2030"));
    const int week = w->popWeek()->findText("2030-06-03 - 2030-06-09");
    if (week < 0) {
        state.SkipWithError("week not listed");
        return;
    }
    w->popWeek()->setCurrentIndex(week);
    for (auto _ : state) {
        w->QueryWeek();
        w->DisplayWeek();
        // What the event loop then delivers: layouts, polish, deleted rows.
        QCoreApplication::sendPostedEvents();
    }
    state.counters["rows"] = double(w->Rows.size());
}
BENCHMARK(BM_DisplayWeek300Rows)->Unit(benchmark::kMillisecond);

} // namespace
