// How long the report window stops answering while the shown report is saved
// as PDF: a document of 1,354 pages (40 body rows of four texts each) in the
// preview panel, "Save as PDF" posted to its event loop, and as
// "longest_block_ms" the longest time between two turns of the loop until
// the file is written and the panel is done with it (goal: under 100 ms).
// Also for 30 and 273 pages. Run with nothing else on the machine:
//   bench_pdf_save_block --benchmark_repetitions=3
#include "common/LongestBlock.h"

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

ItemPtr bodyRow(qint64 row, double top)
{
    auto band = std::make_shared<GroupItem>(0, top);
    band->Append(std::make_shared<TextItem>(QString::number(row), 36, 0, 60, 14));
    band->Append(std::make_shared<TextItem>(QStringLiteral("Customer %1").arg(row % 977), 100, 0, 180, 14));
    band->Append(std::make_shared<TextItem>(QStringLiteral("2026-%1-%2").arg(row % 12 + 1).arg(row % 28 + 1), 290, 0, 90, 14));
    band->Append(std::make_shared<TextItem>(QString::number(row * 3.25, 'f', 2), 390, 0, 80, 14));
    return band;
}

PagePtr reportPage(qint64 firstRow)
{
    auto page = std::make_shared<Page>(612, 792);
    auto header = std::make_shared<GroupItem>(0, 20);
    header->Append(std::make_shared<TextItem>(QStringLiteral("Sales by customer"), 36, 0, 300, 20));
    page->Append(header);
    for (qint64 r = 0; r < kRowsPerPage; ++r)
        page->Append(bodyRow(firstRow + r, 60 + 17 * double(r)));
    return page;
}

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
        doc->AppendPage(reportPage(qint64(p) * kRowsPerPage));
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
