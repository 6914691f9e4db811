// Hot paths of the bundle script calls: walking a large JSON reply through
// element handles, and mapping a week of entries to jobs with TranslateJob.
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundle.h"
#include "platform/DebugLog.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString arrayText(int n)
{
    QString text = QStringLiteral("[");
    for (int i = 0; i < n; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QStringLiteral(R"({"id":%1,"name":"Job %1","rate":12.5,"active":true})").arg(i);
    }
    return text + QLatin1Char(']');
}

QString objectText(int n)
{
    QString text = QStringLiteral("{");
    for (int i = 0; i < n; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QStringLiteral(R"("job%1":{"id":%1,"name":"Job %1"})").arg(i);
    }
    return text + QLatin1Char('}');
}

// Every element of a 10,000-element array: a handle, two reads, a close.
void BM_JsonWalkArray(benchmark::State& state)
{
    const int n = int(state.range(0));
    ksBundle b(QStringLiteral("/nonexistent/info.plist"));
    const qint64 arr = b.JsonParse(-1, arrayText(n));
    for (auto _ : state) {
        qint64 sum = 0;
        for (qint64 i = 0; i < b.JsonCount(arr); ++i) {
            const qint64 h = b.JsonGetElementAt(arr, i);
            sum += b.JsonGetNumber(h, QStringLiteral("id"));
            benchmark::DoNotOptimize(b.JsonGetString(h, QStringLiteral("name")));
            b.JsonClose(h);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_JsonWalkArray)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every member of a 10,000-member object through an iterator and by name.
void BM_JsonWalkObject(benchmark::State& state)
{
    const int n = int(state.range(0));
    ksBundle b(QStringLiteral("/nonexistent/info.plist"));
    const qint64 obj = b.JsonParse(-1, objectText(n));
    for (auto _ : state) {
        const qint64 it = b.IterCreateOverJson(-1, obj);
        qint64 sum = 0;
        while (b.IterNext(it) >= 0) {
            const qint64 h = b.JsonGetElement(obj, b.IterGetKey(it));
            sum += b.JsonGetNumber(h, QStringLiteral("id"));
            b.JsonClose(h);
        }
        b.IterClose(it);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_JsonWalkObject)->Arg(10000)->Unit(benchmark::kMillisecond);

// Parsing the 10,000-element reply itself.
void BM_JsonParse(benchmark::State& state)
{
    ksBundle b(QStringLiteral("/nonexistent/info.plist"));
    const QString text = arrayText(int(state.range(0)));
    for (auto _ : state) {
        const qint64 h = b.JsonParse(-1, text);
        b.JsonClose(h);
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_JsonParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// A publication's job look-ups: 500 entries against 200 activities, in a
// fresh bundle each time (so the activities text is parsed once per week).
void BM_TranslateJob(benchmark::State& state)
{
    const int entries = int(state.range(0));
    const int activities = int(state.range(1));
    QString text = QStringLiteral("[");
    for (int i = 0; i < activities; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QStringLiteral(R"({"id":%1,"name":"Activity %1","publish":%2,"mappings":{"Other:Bench":"O-%1","Work:Bench":"JOB-%1"}})")
                    .arg(1000 + i)
                    .arg(i % 10 ? QStringLiteral("true") : QStringLiteral("false"));
    }
    text += QLatin1Char(']');
    App()->Engine->SetActivities(text);
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<ksBundle>(QStringLiteral("/nonexistent/info.plist"));
        b->Name = QStringLiteral("Bench");
        b->Settings.setValue(QStringLiteral("publishTargetName"), QStringLiteral("Work"));
        state.ResumeTiming();
        qsizetype found = 0;
        for (int e = 0; e < entries; ++e)
            found += b->TranslateJob(1000 + (e * 7) % activities).size();
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_TranslateJob)->Args({500, 200})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication qapp(argc, argv);
    platform::setDebugLogSink([](const QString&) {});
    Kestrome app;
    app.Engine = std::make_unique<Engine>();
    app.Engine->InitSettings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
