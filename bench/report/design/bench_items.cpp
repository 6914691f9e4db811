#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "report/design/TextWrap.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// About 10 KB of prose in paragraphs of a few sentences.
QString tenKilobytes()
{
    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog near the riverbank. ");
    QString text;
    int n = 0;
    while (text.size() < 10 * 1024) {
        text += sentence;
        if (++n % 5 == 0)
            text += QLatin1Char('\n');
    }
    return text;
}

// Wrapping 10 KB of text at two widths, as a text item measures and draws
// it. Goal: under 2 ms. "cold" lays every measured piece out afresh (the
// text-layout cache is emptied before each round); "warm" repeats a wrap the
// designer has just done, as a repaint does.
void wrapTwoWidths(benchmark::State& state, bool cold)
{
    const QString text = tenKilobytes();
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics g(image);
    g.setTextFont(QStringLiteral("Arial"));
    g.setTextSize(10);
    qint64 lines = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            platform::TextLayout::ClearCache();
            state.ResumeTiming();
        }
        lines = OXB_PrintKit::GetWrapLines(g, text, 200, -1).size() + OXB_PrintKit::GetWrapLines(g, text, 450, -1).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.counters["goal_ms"] = 2.0;
    state.SetLabel("goal < 2 ms per round");
}

void BM_Wrap10KBTwoWidthsCold(benchmark::State& state) { wrapTwoWidths(state, true); }
void BM_Wrap10KBTwoWidthsWarm(benchmark::State& state) { wrapTwoWidths(state, false); }
BENCHMARK(BM_Wrap10KBTwoWidthsCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrap10KBTwoWidthsWarm)->Unit(benchmark::kMillisecond);

} // namespace
