// The log window's refresh over a long application log.
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "ui/ksLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 100000;

void fill(Engine& e, int n, int from)
{
    for (int i = 0; i < n; ++i)
        e.AppLog.append(QStringLiteral("[Dec 16, 2026 9:30:00 PM] Captured display %1 in 41 ms, wrote 183,204 bytes")
                            .arg(from + i));
}

struct LogSetup {
    Kestrome app;
    ksLog* window = nullptr;
    int next = 0;
    LogSetup()
    {
        app.Engine = std::make_unique<Engine>();
        fill(*app.Engine, kLines, 0);
        next = kLines;
        window = ksLog::Instance();
        window->chkAutoScroll()->setChecked(true);
        window->RenderLog();
    }
    ~LogSetup()
    {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A refresh after ten new lines, with "Auto scroll" on.
void BM_RefreshTenNewLines(benchmark::State& state)
{
    LogSetup s;
    for (auto _ : state) {
        state.PauseTiming();
        fill(*s.app.Engine, 10, s.next);
        s.next += 10;
        state.ResumeTiming();
        s.window->RenderLog();
    }
    state.counters["lines"] = static_cast<double>(s.app.Engine->AppLog.size());
}
BENCHMARK(BM_RefreshTenNewLines)->Unit(benchmark::kMicrosecond);

// A refresh of a quiet log (the ten-second tick with nothing new).
void BM_RefreshQuietLog(benchmark::State& state)
{
    LogSetup s;
    for (auto _ : state)
        s.window->RenderLog();
}
BENCHMARK(BM_RefreshQuietLog)->Unit(benchmark::kMicrosecond);

// For comparison: what a refresh would cost if it joined the whole log and
// compared it with the text shown.
void BM_FullRejoinAndCompare(benchmark::State& state)
{
    LogSetup s;
    for (auto _ : state) {
        state.PauseTiming();
        fill(*s.app.Engine, 10, s.next);
        s.next += 10;
        state.ResumeTiming();
        const QString all = s.app.Engine->AppLog.joinedFrom(0);
        benchmark::DoNotOptimize(all.compare(s.window->txtLog()->toPlainText(), Qt::CaseInsensitive));
    }
}
BENCHMARK(BM_FullRejoinAndCompare)->Unit(benchmark::kMillisecond);

// The first render of a new window over the whole log.
void BM_FirstRender(benchmark::State& state)
{
    Kestrome app;
    app.Engine = std::make_unique<Engine>();
    fill(*app.Engine, kLines, 0);
    for (auto _ : state) {
        ksLog* w = ksLog::Instance();
        w->RenderLog();
        state.PauseTiming();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRender)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
