// What opening and closing the entry browser leaves behind: each benchmark
// opens the window as the tray's "Show Entry Browser" does, lets it draw,
// closes it as its close button does and lets it go, 50 times, after a few
// rounds that fill what is made once (fonts, pictures, styles). Reported:
// "rss_kB_per_round", the growth of the resident set per round, and
// "heap_B_per_round", the growth of the bytes the heap has handed out (the
// finer figure: the resident set grows in pages). Run with nothing else on
// the machine, on a real display for the figures a user sees:
//   bench_entries_rounds
//   QT_QPA_PLATFORM=xcb tools/with-tray-display.sh build/release/bench/entries/bench_entries_rounds
#include "EntriesBenchProgram.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "entries/EntryDates.h"
#include "entries/ksEntryBrowser.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int kRounds = 50;
constexpr int kWarmUpRounds = 5;
const QString kWeek = QStringLiteral("2030-06-03 - 2030-06-09");

// A program with its settings and a time.db of a few weeks of entries, one
// week of them in June 2030 with 30 entries.
struct Program {
    QTemporaryDir dir;
    Kestrome app;
    Program()
    {
        Engine& e = startEntriesBenchProgram(dir, app);
        e.TimeDB->SQLExecute("BEGIN");
        auto ps = e.TimeDB->Prepare("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (?, ?, ?, ?)");
        QDateTime t(QDate(2030, 5, 1), QTime(8, 0));
        for (int i = 0; i < 300; ++i) {
            ps->Bind(0, entries::SqlDateTime(t), 3);
            ps->Bind(1, qint64(101 + i % 3), 1);
            ps->Bind(2, QStringLiteral("entry %1").arg(i), 3);
            ps->Bind(3, i % 2 ? 0.25 : 0.0, 2);
            ps->SQLExecute();
            t = t.addSecs(3 * 3600 + (i % 7) * 60);
        }
        e.TimeDB->SQLExecute("COMMIT");
    }
};

Program& program()
{
    static Program p;
    return p;
}

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One round: open from the tray, choose a week when asked, draw, close.
bool round(bool chooseWeek)
{
    QPointer<ksEntryBrowser> w = ksEntryBrowser::ShowEntryBrowser();
    settle();
    if (chooseWeek) {
        const int year = w->popYear()->findText(QStringLiteral("2030"));
        if (year < 0)
            return false;
        w->popYear()->setCurrentIndex(year);
        const int month = w->popMonth()->findText(QStringLiteral("6"));
        if (month >= 0)
            w->popMonth()->setCurrentIndex(month);
        if (w->popWeek()->count() == 0)
            return false;
        w->popWeek()->setCurrentIndex(0);
        w->FinishRows();
        settle();
    }
    w->repaint();
    w->close();
    settle();
    return w.isNull();
}

void openAndClose(benchmark::State& state, bool chooseWeek)
{
    program();
    for (int i = 0; i < kWarmUpRounds; ++i)
        if (!round(chooseWeek)) {
            state.SkipWithError("the window did not open, show its week or go");
            return;
        }
    qint64 rss = 0, heap = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 rssBefore = residentKiB();
        const qint64 heapBefore = heapInUse();
        for (int i = 0; i < kRounds; ++i)
            if (!round(chooseWeek)) {
                state.SkipWithError("the window did not open, show its week or go");
                return;
            }
        malloc_trim(0);
        rss += residentKiB() - rssBefore;
        heap += heapInUse() - heapBefore;
    }
    const double rounds = double(state.iterations()) * kRounds;
    state.counters["rss_kB_per_round"] = double(rss) / rounds;
    state.counters["heap_B_per_round"] = double(heap) / rounds;
}

void BM_OpenClose(benchmark::State& state)
{
    openAndClose(state, false);
}
BENCHMARK(BM_OpenClose)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenChooseWeekClose(benchmark::State& state)
{
    openAndClose(state, true);
}
BENCHMARK(BM_OpenChooseWeekClose)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
