// One full paint of the browser's timeline slider (246 x 22 points,
// IndieDark) over a day of capture moments, as the browser lists them.
#include "browser/ksBrowserModel.h"
#include "browser/ksTimelineSlider.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

class BenchSlider : public ksTimelineSlider {
public:
    explicit BenchSlider(double sf) : m_sf(sf) {}
    double ScaleFactor() const override { return m_sf; }
    using ksTimelineSlider::Paint;

private:
    double m_sf;
};

// A day with `count` moments of one display spread evenly over its 24 hours,
// grouped from their file names as the browser does.
QVector<ImageSet> makeDay(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QTime t = QTime(0, 0).addSecs(int(qint64(i) * 86400 / count));
        names << QStringLiteral("%1-%2-%3_disp-1_pos0x0.jpg").arg(t.hour()).arg(t.minute()).arg(t.second(), 2, 10, QLatin1Char('0'));
    }
    return ksBrowserModel::GroupMoments(names, QStringLiteral("2026"), QStringLiteral("3"), QStringLiteral("2"), {});
}

void BM_SliderPaint(benchmark::State& state)
{
    const int count = int(state.range(0));
    const double sf = double(state.range(1)) / 100.0;
    const QVector<ImageSet> day = makeDay(count);

    BenchSlider slider(sf);
    slider.resize(246, 22);
    slider.SetUseDefaultColors(true);
    slider.Images = ksBrowserModel::MomentsView(day);
    const qint64 first = ksSlider::MinuteNumber(*ksBrowserModel::MomentSeconds(day[1]));
    const qint64 last = ksSlider::MinuteNumber(*ksBrowserModel::MomentSeconds(day.back()));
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
    state.SetLabel(QStringLiteral("%1 moments, scale %2%3")
                       .arg(count)
                       .arg(sf)
                       .arg(QLatin1String(count > 17280 ? "; goal < 2 ms" : count == 17280 ? "; goal < 1 ms" : ""))
                       .toStdString());
}

} // namespace

BENCHMARK(BM_SliderPaint)
    ->Args({1440, 100})
    ->Args({1440, 200})
    ->Args({17280, 100})
    ->Args({17280, 200})
    ->Args({50000, 100})
    ->Args({50000, 200})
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
