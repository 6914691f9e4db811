// How long the report window stops answering while the shown report is saved
// as PDF: a document of 1,354 pages (40 body rows of four texts each) in the
// preview panel, "Save as PDF" posted to its event loop, and as
// "longest_block_ms" the longest time between two turns of the loop until
// the file is written and the panel is done with it (goal: under 100 ms).
// Also for 30 and 273 pages. Run with nothing else on the machine:
//   bench_pdf_save_block --benchmark_repetitions=3
#include "common/LongestBlock.h"
#include "common/ReportPages.h"

#include "platform/Prompter.h"
#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/TextItem.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ZRP_Vorlen;

namespace {

constexpr int kRowsPerPage = 40;

// Answers the save dialog with the bench's file; nothing else is asked.
class SaveAnswer : public platform::Prompter {
public:
    explicit SaveAnswer(QString path) : m_path(std::move(path)) { m_previous = platform::setPrompter(this); }
    ~SaveAnswer() override { platform::setPrompter(m_previous); }
    void MessageBox(const QString& text) override { messages << text; }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec&) override { return platform::DialogButton::None; }
    QString SaveFileDialog(const platform::SaveFileRequest&) override { return m_path; }
    QStringList messages;

private:
    QString m_path;
    platform::Prompter* m_previous = nullptr;
};

void BM_SavePdfLongestBlock(benchmark::State& state)
{
    const int pages = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    SaveAnswer answer(path);
    PreviewCC preview;
    preview.resize(852, 792);
    bool launched = false;
    preview.setLauncher([&](const QString&) { launched = true; });
    auto doc = std::make_shared<Document>();
    for (int p = 0; p < pages; ++p)
        doc->AppendPage(benchreport::reportPage(qint64(p) * kRowsPerPage, kRowsPerPage));
    preview.ctlViewer()->setDocument(doc);
    preview.pmSize()->setCurrentIndex(3);
    preview.show();
    benchblock::measure([] {}, [] { return true; }, 100);

    double longest = 0, worst = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        launched = false;
        state.ResumeTiming();
        // Done once the file is there and the panel has handed it on.
        const benchblock::Block b = benchblock::measure([&] { preview.SaveAsPDF(); }, [&] { return launched; });
        if (!b.finished || !QFileInfo::exists(path)) {
            state.SkipWithError("the PDF was not saved");
            return;
        }
        longest += b.longestMs;
        worst = std::max(worst, b.longestMs);
        total += b.totalMs;
    }
    state.counters["longest_block_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgIterations);
    state.counters["worst_block_ms"] = worst;
    state.counters["save_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["pages"] = pages;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_SavePdfLongestBlock)->Arg(30)->Arg(273)->Arg(1354)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
