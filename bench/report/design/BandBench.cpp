#include "platform/graphics/Graphics.h"
#include "report/design/DictStyles.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintBand.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

using namespace OXB_PrintKit;

namespace {

// A band with n items of every kind the factory knows, in turn.
BandPtr makeBand(int n, const QString& type = QStringLiteral("Body"))
{
    auto b = PrintBand::Create();
    b->setBandType(type);
    b->setHeight(60);
    // The report item kinds the factory has.
    QStringList kinds;
    for (const QString& t : ItemFactory::Types())
        if (QStringList{"field", "text", "image", "rect", "oval", "line", "constant", "barcode"}.contains(t))
            kinds << t;
    for (int i = 0; i < n; ++i) {
        PrintItemPtr item = ItemFactory::Create(kinds[i % kinds.size()], nullptr);
        item->setLeft(5.0 * (i % 100));
        item->setTop(2.0 * (i % 20));
        item->setWidth(120);
        item->setHeight(14);
        item->setUID(QStringLiteral("item%1").arg(i));
        b->AppendItem(item);
    }
    return b;
}

// A band holding n text items with a few words each.
BandPtr textBand(int n)
{
    auto b = PrintBand::Create();
    b->setBandType(QStringLiteral("Body"));
    for (int i = 0; i < n; ++i) {
        PrintItemPtr item = ItemFactory::Create(QStringLiteral("text"), nullptr);
        item->SetPropertyValue(QStringLiteral("Data"), QStringLiteral("Order %1 for the northern region, shipped").arg(i));
        item->setLeft(10.0 + 100 * i);
        item->setTop(4);
        item->setWidth(90);
        b->AppendItem(item);
    }
    return b;
}

} // namespace

// Goal: 10,000 calls in under 200 ms.
static void BM_CalcHeight10k(benchmark::State& state)
{
    const BandPtr b = textBand(int(state.range(0)));
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics g(image);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            b->CalcHeight(g);
        benchmark::DoNotOptimize(b->Height());
    }
    state.counters["text_items"] = double(state.range(0));
    state.SetLabel("goal: < 200 ms per 10,000 calls");
}
BENCHMARK(BM_CalcHeight10k)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Goal: at most 10 us per copy.
static void BM_CloneBand20(benchmark::State& state)
{
    const BandPtr b = makeBand(20);
    for (auto _ : state) {
        BandPtr copy = b->Clone();
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetLabel("goal: <= 10 us per band of 20 items");
}
BENCHMARK(BM_CloneBand20)->Unit(benchmark::kMicrosecond);

// Goal: under 50 ms for the text of a report of 2,000 items.
static void BM_LoadReport2000(benchmark::State& state)
{
    platform::JSONItem bandsArray = platform::JSONItem::newArray();
    for (int i = 0; i < 10; ++i)
        bandsArray.Append(QVariant::fromValue(makeBand(200)->SerializeJSON()));
    platform::JSONItem report;
    report.setValue(QStringLiteral("Bands"), QVariant::fromValue(bandsArray));
    const QByteArray text = report.toUtf8();
    for (auto _ : state) {
        const platform::JSONItem doc = platform::JSONItem::parse(text);
        const platform::JSONItem list = platform::JSONItem::fromVariant(doc.Value(QStringLiteral("Bands")));
        BandList bands;
        for (qint64 i = 0; i < list.Count(); ++i)
            bands << PrintBand::FromJSON(platform::JSONItem::fromVariant(list.ValueAt(i)));
        benchmark::DoNotOptimize(bands.data());
    }
    state.counters["items"] = 2000;
    state.counters["bytes"] = double(text.size());
    state.SetLabel("goal: < 50 ms for 2,000 items");
}
BENCHMARK(BM_LoadReport2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    OXB_PrintKit::EnsureDictStyles(); // text kinds take their style from the sheet
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
