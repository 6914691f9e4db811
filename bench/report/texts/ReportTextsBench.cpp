#include "report/texts/ReportTexts.h"
#include "report/texts/TextConstants.h"

#include <benchmark/benchmark.h>

// A text constant: an index into the table built once.
static void BM_TextConstant(benchmark::State& state)
{
    (void)mStrings::Add();  // builds the table
    for (auto _ : state) {
        const QString& t = mStrings::Validation_Error();
        benchmark::DoNotOptimize(t.constData());
    }
}
BENCHMARK(BM_TextConstant);

// A lookup by key: one hash probe.
static void BM_TextByKey(benchmark::State& state)
{
    const QString key = QStringLiteral("mStrings.The_SQL_Query_Must_Have_Two_Fields_In_the_Query");
    (void)reporttexts::Text(key);
    for (auto _ : state) {
        const QString& t = reporttexts::Text(key);
        benchmark::DoNotOptimize(t.constData());
    }
}
BENCHMARK(BM_TextByKey);

// The compiler message for an error number: an array index.
static void BM_CompilerMessage(benchmark::State& state)
{
    qint64 code = 0;
    for (auto _ : state) {
        const QString& t = reporttexts::CompilerErrorText(code);
        benchmark::DoNotOptimize(t.constData());
        code = (code + 7) % 180;
    }
}
BENCHMARK(BM_CompilerMessage);

BENCHMARK_MAIN();
