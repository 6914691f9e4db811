// A property grid of 5,000 rows (50 headers of 100 rows of every kind):
// filling it, painting it whole, and reading its JSON form back.
#include "propgrid/MarloxPropertyList.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kHeaders = 50;
constexpr int kRowsPerHeader = 100;

void fill(MarloxPropertyList& grid)
{
    grid.Headers.clear();
    for (int h = 0; h < kHeaders; ++h) {
        auto header = PropertyListHeader::Create(QStringLiteral("Group %1").arg(h), &grid, true);
        for (int r = 0; r < kRowsPerHeader; ++r) {
            const qint64 type = r % 11;
            QString value = QStringLiteral("value %1").arg(r);
            if (type == PropertyType::Color)
                value = QStringLiteral("#%1").arg(r * 2345 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
            else if (type == PropertyType::Boolean)
                value = r % 2 ? QStringLiteral("True") : QStringLiteral("False");
            else if (type == PropertyType::Integer)
                value = QString::number(r);
            auto row = std::make_shared<PropertyListChild>(QStringLiteral("Setting %1").arg(r), value, type, true);
            if (type == PropertyType::Popup || type == PropertyType::List)
                row->ListItems = {{QStringLiteral("One"), 1}, {QStringLiteral("Two"), 2}};
            header->Children.append(row);
        }
    }
}

void BM_Fill(benchmark::State& state)
{
    MarloxPropertyList grid;
    grid.resize(600, 800);
    fill(grid);
    for (auto _ : state)
        grid.Reload();
    state.counters["rows"] = grid.ListCount();
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);

void BM_FullPaint(benchmark::State& state)
{
    MarloxPropertyList grid;
    grid.resize(600, 800);
    fill(grid);
    grid.Reload();
    grid.show();
    QImage target(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid.viewport()->render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

void BM_FromJson(benchmark::State& state)
{
    MarloxPropertyList grid;
    grid.resize(600, 800);
    fill(grid);
    const QString json = grid.ToJson();
    for (auto _ : state)
        grid.FromJson(json);
    state.counters["rows"] = grid.ListCount();
}
BENCHMARK(BM_FromJson)->Unit(benchmark::kMillisecond);

}  // namespace
