// Saving the activities list: the JSON text of every activity plus the write
// of every activity's row of the time database, as each change on the
// activities page does it; against the same rows written one statement (and
// one commit) at a time.
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/DebugLog.h"
#include "prefs/ksPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Setup {
    explicit Setup(int activities)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        app.Engine = std::make_unique<Engine>();
        app.Engine->InitSettings();
        app.Engine->InitTimeDatabase();
        QStringList parts;
        for (int i = 0; i < activities; ++i)
            parts << QStringLiteral("{\"id\":%1,\"name\":\"Activity %1\",\"publish\":true,\"mappings\":{\"Office:Tracker\":\"J%1\"}}").arg(101 + i);
        app.Engine->SetActivities(QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    ~Setup()
    {
        if (ksPreferences* w = ksPreferences::Existing())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTemporaryDir home;
    Kestrome app;
};

void BM_SaveActivities(benchmark::State& state)
{
    platform::setDebugLogSink([](const QString&) {});
    const int n = static_cast<int>(state.range(0));
    Setup s(n);
    ksPreferences* w = ksPreferences::Instance();
    for (auto _ : state)
        w->SaveActivities();
    state.SetItemsProcessed(state.iterations() * n);
    platform::setDebugLogSink({});
}
BENCHMARK(BM_SaveActivities)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SetActivityNameOneCommitEach(benchmark::State& state)
{
    platform::setDebugLogSink([](const QString&) {});
    const int n = static_cast<int>(state.range(0));
    Setup s(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            s.app.Engine->SetActivityName(101 + i, QStringLiteral("Activity %1").arg(101 + i), true,
                                          QStringLiteral("{\"Office:Tracker\":\"J%1\"}").arg(101 + i), 0, QString());
    }
    state.SetItemsProcessed(state.iterations() * n);
    platform::setDebugLogSink({});
}
BENCHMARK(BM_SetActivityNameOneCommitEach)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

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
