// How long the entry browser's window stops answering on a large time.db:
// 50,000 entries, one week of them holding 335. Each benchmark posts the
// user's action to the event loop of the shown window and reports as
// "longest_block_ms" the longest time between two turns of the loop while it
// runs (goal: under 100 ms). Run with nothing else on the machine:
//   bench_entries_block --benchmark_repetitions=5
#include "common/LongestBlock.h"

#include "EntriesBenchProgram.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/CaptureSetup.h"
#include "capture/ScreenshotStore.h"
#include "entries/EntryDates.h"
#include "entries/ksEntryBrowser.h"
#include "entries/ksEntryBrowserPublish.h"
#include "entries/ksEntryBrowserRow.h"
#include "platform/DebugLog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kWeek = QStringLiteral("2030-06-03 - 2030-06-09");
constexpr int kWeekEntries = 335;

// A program with its settings and a time.db of 50,000 entries: 49,665 from
// 2020 on, one every 15 to 21 minutes, and 335 in the week of 3 June 2030,
// 48 a day from 08:00 (the last day fewer), without durations, and a
// screenshot in each of the week's day folders for the last entry of a day.
struct Program {
    QTemporaryDir dir;
    Kestrome app;
    Program()
    {
        Engine& e = startEntriesBenchProgram(dir, app);
        e.SetEntryRoundTo(15);
        e.TimeDB->SQLExecute("BEGIN");
        auto ps = e.TimeDB->Prepare("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (?, ?, ?, ?)");
        QDateTime t(QDate(2020, 1, 1), QTime(8, 0));
        for (int i = 0; i < 50000 - kWeekEntries; ++i) {
            ps->Bind(0, entries::SqlDateTime(t), 3);
            ps->Bind(1, qint64(101 + i % 3), 1);
            ps->Bind(2, QStringLiteral("entry %1").arg(i), 3);
            ps->Bind(3, i % 2 ? 0.25 : 0.0, 2);
            ps->SQLExecute();
            t = t.addSecs(900 + (i % 7) * 60);
        }
        for (int i = 0; i < kWeekEntries; ++i) {
            const QDateTime at(QDate(2030, 6, 3).addDays(i / 48), QTime(8, 0).addSecs((i % 48) * 900));
            ps->Bind(0, entries::SqlDateTime(at), 3);
            ps->Bind(1, qint64(101 + i % 3), 1);
            ps->Bind(2, QStringLiteral("grid entry %1").arg(i), 3);
            ps->Bind(3, 0.0, 2);
            ps->SQLExecute();
        }
        e.TimeDB->SQLExecute("COMMIT");
        for (int d = 0; d < 7; ++d) {
            const QDate day = QDate(2030, 6, 3).addDays(d);
            const QString folder = capture::screenshotRootFolder() + QStringLiteral("/%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/20-0-00_disp-1_pos0x0.jpg"));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
    }
};

Program& program()
{
    static Program p;
    return p;
}

ksEntryBrowser* shownBrowser()
{
    program();
    ksEntryBrowser* w = ksEntryBrowser::Instance();
    w->resize(900, 600);
    w->show();
    w->popYear()->setCurrentIndex(w->popYear()->findText(QStringLiteral("2030")));
    w->popMonth()->setCurrentIndex(w->popMonth()->findText(QStringLiteral("6")));
    return w;
}

// The mean over the iterations of the longest block, and the worst of them.
void report(benchmark::State& state, double longest, double worst, double total, qint64 rows)
{
    state.counters["longest_block_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgIterations);
    state.counters["worst_block_ms"] = worst;
    state.counters["action_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = double(rows);
    state.counters["goal_ms"] = 100.0;
}

// Choosing the week of 335 entries in the week pop-up (another week shown
// before), until its rows are laid out and painted.
void BM_ChooseWeekLongestBlock(benchmark::State& state)
{
    ksEntryBrowser* w = shownBrowser();
    const int week = w->popWeek()->findText(kWeek);
    if (week < 0) {
        state.SkipWithError("week not listed");
        return;
    }
    const int other = week > 0 ? week - 1 : week + 1;
    double longest = 0, worst = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->popWeek()->setCurrentIndex(other);
        benchblock::measure([] {}, [] { return true; }, 50);
        state.ResumeTiming();
        const benchblock::Block b = benchblock::measure([&] { w->popWeek()->setCurrentIndex(week); },
                                                        [&] { return !w->RowsPending() && w->Rows.size() == kWeekEntries; });
        longest += b.longestMs;
        worst = std::max(worst, b.longestMs);
        total += b.totalMs;
    }
    report(state, longest, worst, total, w->Rows.size());
}
BENCHMARK(BM_ChooseWeekLongestBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

// "Calculate Durations" on that week: every one of the 335 entries gets a
// duration and is saved.
void BM_CalculateDurationsLongestBlock(benchmark::State& state)
{
    ksEntryBrowser* w = shownBrowser();
    Engine& e = *program().app.Engine;
    const int week = w->popWeek()->findText(kWeek);
    if (week < 0) {
        state.SkipWithError("week not listed");
        return;
    }
    double longest = 0, worst = 0, total = 0;
    qint64 saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.TimeDB->SQLExecute(QStringLiteral("UPDATE entries SET duration = 0 WHERE dateTime >= '2030-06-03'"));
        w->popWeek()->setCurrentIndex(-1);
        w->popWeek()->setCurrentIndex(week);
        benchblock::measure([] {}, [&] { return !w->RowsPending(); }, 50);
        QPushButton* button = w->Publish->btnCalculate();
        button->setEnabled(true);
        state.ResumeTiming();
        const benchblock::Block b = benchblock::measure([&] { button->click(); }, [&] { return !button->isEnabled(); });
        longest += b.longestMs;
        worst = std::max(worst, b.longestMs);
        total += b.totalMs;
        state.PauseTiming();
        auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM entries WHERE dateTime >= '2030-06-03' AND duration > 0"));
        saved = rs ? rs->IdxField(1).toLongLong() : -1;
        state.ResumeTiming();
    }
    if (saved != kWeekEntries)
        state.SkipWithError("not every entry of the week was saved with a duration");
    report(state, longest, worst, total, saved);
}
BENCHMARK(BM_CalculateDurationsLongestBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same on a heavy user's week: the shortest interval with two displays
// fills five of its days with 28,800 captures each (144,000 files), and the
// end of each day's last entry is that day's last capture. The files are
// made for this benchmark and taken away after it.
void BM_CalculateDurationsHeavyCapturesLongestBlock(benchmark::State& state)
{
    ksEntryBrowser* w = shownBrowser();
    Engine& e = *program().app.Engine;
    const int week = w->popWeek()->findText(kWeek);
    if (week < 0) {
        state.SkipWithError("week not listed");
        return;
    }
    constexpr int kDays = 5;
    constexpr int kMoments = 14400; // every 3 seconds from 08:00 to 20:00
    QStringList folders;
    for (int d = 0; d < kDays; ++d) {
        const QDate day = QDate(2030, 6, 3).addDays(d);
        const QString folder = capture::screenshotRootFolder() + QStringLiteral("/%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
        folders << folder;
        for (int i = 0; i < kMoments; ++i) {
            const QTime t = QTime(8, 0).addSecs(i * 3);
            for (int display = 1; display <= 2; ++display) {
                QFile f(folder + QStringLiteral("/%1-%2-%3_disp-%4_pos%5x0.jpg")
                                     .arg(t.hour())
                                     .arg(t.minute())
                                     .arg(t.second(), 2, 10, QLatin1Char('0'))
                                     .arg(display)
                                     .arg((display - 1) * 1920));
                f.open(QIODevice::WriteOnly);
            }
        }
    }
    double longest = 0, worst = 0, total = 0;
    qint64 saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.TimeDB->SQLExecute(QStringLiteral("UPDATE entries SET duration = 0 WHERE dateTime >= '2030-06-03'"));
        w->popWeek()->setCurrentIndex(-1);
        w->popWeek()->setCurrentIndex(week);
        benchblock::measure([] {}, [&] { return !w->RowsPending(); }, 50);
        QPushButton* button = w->Publish->btnCalculate();
        QPushButton* publish = w->Publish->btnPublish();
        button->setEnabled(true);
        publish->setEnabled(false);
        state.ResumeTiming();
        const benchblock::Block b = benchblock::measure([&] { button->click(); }, [&] { return publish->isEnabled(); });
        longest += b.longestMs;
        worst = std::max(worst, b.longestMs);
        total += b.totalMs;
        state.PauseTiming();
        auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM entries WHERE dateTime >= '2030-06-03' AND duration > 0"));
        saved = rs ? rs->IdxField(1).toLongLong() : -1;
        state.ResumeTiming();
    }
    // The folders as the other benchmarks know them: the one capture at 20:00.
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            if (name != QStringLiteral("20-0-00_disp-1_pos0x0.jpg"))
                QFile::remove(folder + QLatin1Char('/') + name);
        }
    }
    if (saved != kWeekEntries)
        state.SkipWithError("not every entry of the week was saved with a duration");
    report(state, longest, worst, total, saved);
    state.counters["captures"] = double(kDays * kMoments * 2);
}
BENCHMARK(BM_CalculateDurationsHeavyCapturesLongestBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
