// One full paint of the browser's timeline slider (246 x 22 points,
// IndieDark) over a day of capture moments.
#include "browser/ksTimelineSlider.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct Moment {
    QDateTime Time;
};

class BenchSlider : public ksTimelineSlider {
public:
    explicit BenchSlider(double sf) : m_sf(sf) {}
    double ScaleFactor() const override { return m_sf; }
    using ksTimelineSlider::Paint;

private:
    double m_sf;
};

// A day from 00:00 with `count` moments spread evenly over its 24 hours.
std::vector<Moment> makeDay(int count)
{
    std::vector<Moment> day(1);
    const QDateTime start(QDate(2026, 3, 2), QTime(0, 0));
    const qint64 step = 86400 / count;
    for (int i = 0; i < count; ++i)
        day.push_back({start.addSecs(i * step)});
    return day;
}

void BM_SliderPaint(benchmark::State& state)
{
    const int count = int(state.range(0));
    const double sf = double(state.range(1)) / 100.0;
    const std::vector<Moment> day = makeDay(count);
    const auto timeOf = [](const Moment& m) { return m.Time; };

    BenchSlider slider(sf);
    slider.resize(246, 22);
    slider.SetUseDefaultColors(true);
    slider.Images = std::make_shared<ksTimelineMomentsView<std::vector<Moment>, decltype(timeOf)>>(day, timeOf);
    const qint64 first = ksSlider::MinuteNumber(ksSlider::TotalSeconds(day[1].Time));
    const qint64 last = ksSlider::MinuteNumber(ksSlider::TotalSeconds(day.back().Time));
    slider.SetMaximum(last);
    slider.SetMinimum(first);
    slider.SetValue(first + (last - first) / 3);

    QImage target(int(246 * sf), int(22 * sf), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(sf);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter p(&target);
        slider.Paint(p, 246, 22);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(QStringLiteral("%1 moments, scale %2").arg(count).arg(sf).toStdString());
}

} // namespace

BENCHMARK(BM_SliderPaint)
    ->Args({1440, 100})
    ->Args({1440, 200})
    ->Args({17280, 100})
    ->Args({17280, 200})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
