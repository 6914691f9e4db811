// The main of the entry browser's benchmarks: an offscreen QApplication (unless
// a platform is asked for), then Google Benchmark; the window a benchmark left
// open is deleted before the application goes.
#include "entries/ksEntryBrowser.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ksEntryBrowser* w = ksEntryBrowser::Existing())
        delete w;
    return 0;
}
