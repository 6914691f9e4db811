// Loading and saving a property list of 10,000 entries.
#include "plist/plist.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 10000;

// Root entries: kEntries string entries, or kEntries child dicts (each with
// two entries), so that the child look-ups of the reader and the writer count.
QString makeFile(QTemporaryDir& dir, bool containers)
{
    const QString path = dir.filePath(containers ? QStringLiteral("dicts.plist") : QStringLiteral("strings.plist"));
    plist file(path);
    plistDict& root = *file.root;
    for (int i = 0; i < kEntries; ++i) {
        const QString key = QStringLiteral("entry%1").arg(i);
        if (containers) {
            root.AddChild(key);
            plistDict* c = root.child(key);
            c->SetString(QStringLiteral("name"), QStringLiteral("Name <%1> & more").arg(i));
            c->SetInteger(QStringLiteral("n"), i);
        } else {
            root.SetString(key, QStringLiteral("Value <%1> & more").arg(i));
        }
    }
    file.Save();
    return path;
}

void BM_Load(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, state.range(0) != 0);
    for (auto _ : state) {
        plist file(path);
        benchmark::DoNotOptimize(file.root->count());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_Save(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, state.range(0) != 0);
    plist file(path);
    for (auto _ : state)
        file.Save();
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_ChildLookup(benchmark::State& state)
{
    QTemporaryDir dir;
    plist file(makeFile(dir, true));
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i)
            benchmark::DoNotOptimize(file.root->child(QStringLiteral("entry%1").arg(i)));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

BENCHMARK(BM_Load)->Arg(0)->Arg(1)->ArgName("dicts")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->ArgName("dicts")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChildLookup)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
