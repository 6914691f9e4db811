// The small pieces of a report run that sit on its hot paths: formatting a
// date field by its format code, walking an in-memory record set field by
// field, and handing UI updates from the worker to the main thread.
#include "report/run/DataArrayZRP.h"
#include "report/run/DateFormats.h"
#include "report/run/ZRP_Thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

namespace {

void BM_DateFormatLocale(benchmark::State& state, const char* code)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString c = QString::fromLatin1(code);
    QVector<QDateTime> dates;
    for (int i = 0; i < 1024; ++i)
        dates << QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)).addSecs(i * 3671);
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportRun::DateFormatLocale(c, dates[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_DateFormatLocale, sql_timestamp, "SQL_Timestamp");
BENCHMARK_CAPTURE(BM_DateFormatLocale, medium_short, "TS_MediumShort");
BENCHMARK_CAPTURE(BM_DateFormatLocale, full_none, "D_FullNone");

void BM_DataArrayWalk(benchmark::State& state)
{
    auto records = std::make_shared<ReportRun::RecordArray>();
    for (int i = 0; i < 100000; ++i) {
        platform::Dictionary d;
        d.setValue(QStringLiteral("Activity"), QStringLiteral("Activity %1").arg(i % 40));
        d.setValue(QStringLiteral("Seconds"), i * 7);
        d.setValue(QStringLiteral("Start"), QStringLiteral("2024-03-07 14:05:09"));
        records->append(d);
    }
    for (auto _ : state) {
        ReportRun::DataArrayZRP set(records);
        qint64 sum = 0;
        while (!set.EOF_()) {
            sum += set.Field(QStringLiteral("Seconds"))->Int64Value();
            benchmark::DoNotOptimize(set.Field(QStringLiteral("Activity"))->StringValue());
            benchmark::DoNotOptimize(set.Field(QStringLiteral("Start"))->Value());
            set.MoveNext();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * records->size());
    state.SetLabel("records");
}
BENCHMARK(BM_DataArrayWalk)->Unit(benchmark::kMillisecond);

void BM_ThreadUpdates(benchmark::State& state)
{
    const int count = int(state.range(0));
    ReportRun::ZRP_Thread thread;
    int received = 0;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&thread, &ReportRun::ZRP_Thread::UIUpdate, &thread, [&](const platform::Dictionary&) {
        if (++received == count && finished)
            loop.quit();
    });
    QObject::connect(&thread, &ReportRun::ZRP_Thread::HandleEvent, &thread, [&](const QString& name) {
        if (name == QLatin1String("Finished")) {
            finished = true;
            if (received == count)
                loop.quit();
        }
    });
    thread.setRunHandler([count](ReportRun::ZRP_Thread& t) {
        for (int i = 0; i < count; ++i) {
            platform::Dictionary d;
            d.setValue(QStringLiteral("msg"), QStringLiteral("Page %1").arg(i));
            t.UpdateUI(d);
        }
    });
    for (auto _ : state) {
        received = 0;
        finished = false;
        thread.StartRun();
        loop.exec();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ThreadUpdates)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
