// The design canvas's hot paths on a report of 10 bands with 100 items each:
// a full paint, one drag step with 200 items selected, and a snapshot with
// its restore (1,000 items).
#include "report/design/DictStyles.h"
#include "report/design/ItemFactory.h"
#include "report/design/LineItem.h"
#include "report/designer/canvas/DesignCanvas.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

using namespace OXB_PrintKit;

namespace {

std::unique_ptr<DesignCanvas> makeCanvas()
{
    EnsureDictStyles();
    auto canvas = std::make_unique<DesignCanvas>();
    canvas->resize(800, 1000);
    const QStringList kinds{"text", "rect", "oval", "line", "field"};
    for (int b = 0; b < 10; ++b) {
        BandPtr band = PrintBand::Create(canvas.get());
        band->setBandType(b == 0 ? QStringLiteral("Header") : QStringLiteral("Body"));
        band->setHeight(60);
        band->setUID(QStringLiteral("B%1").arg(b));
        for (int i = 0; i < 100; ++i) {
            PrintItemPtr item = ItemFactory::Create(kinds[i % kinds.size()], canvas.get());
            item->setLeft((i % 20) * 25);
            item->setTop((i / 20) * 10);
            item->setWidth(20);
            item->setHeight(8);
            if (item->isLine()) {
                auto& line = static_cast<PrintLine&>(*item);
                line.X2 = item->Left() + 20;
                line.setY2(item->Top() + 5);
            }
            item->setUID(QStringLiteral("I%1_%2").arg(b).arg(i));
            band->AppendItem(item);
        }
        canvas->aroBands.append(band);
    }
    canvas->Reset(612, 792, 36, 36, 36, 36);
    canvas->OpenCanvas();
    return canvas;
}

void BM_FullPaint(benchmark::State& state)
{
    auto canvas = makeCanvas();
    QImage target(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas->render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

void BM_DragStep200Selected(benchmark::State& state)
{
    auto canvas = makeCanvas();
    QImage target(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    canvas->render(&target); // lays out the bands
    PrintItemList selection;
    for (int b = 0; b < 2; ++b)
        for (const PrintItemPtr& item : canvas->aroBands[b]->Items())
            selection.append(item);
    canvas->SelectItems(selection);
    // Hover over the first item of the first band, press, then drag sideways.
    const BandPtr first = canvas->aroBands[0];
    const qint64 x = canvas->iPageXOffset + qint64(first->Left()) + 5;
    const qint64 y = canvas->iPageYOffset + qint64(first->Top()) + 4;
    canvas->MouseMove(x, y);
    canvas->MouseDown(x, y, false);
    qint64 step = 0;
    for (auto _ : state) {
        canvas->MouseDrag(x + (step++ % 2), y);
        if (state.range(0))
            canvas->render(&target);
    }
    canvas->MouseUp(x, y);
}
BENCHMARK(BM_DragStep200Selected)->Arg(0)->Arg(1)->ArgName("withPaint")->Unit(benchmark::kMillisecond);

void BM_SnapshotAndRestore1000(benchmark::State& state)
{
    auto canvas = makeCanvas();
    for (auto _ : state) {
        ReportUndoPtr snapshot = canvas->UndoSetup();
        canvas->RestoreSnapshot(snapshot);
        benchmark::DoNotOptimize(snapshot.get());
    }
}
BENCHMARK(BM_SnapshotAndRestore1000)->Unit(benchmark::kMillisecond);

} // namespace
