// The report run on a time.db-shaped file of 100,000 entries: a grouped report
// (by activity, a sum per group, a page header with the page number) from the
// query to a finished PDF file, beside the same report built with ReportLab's
// canvas in interleaved rounds; and the rows-to-pages part alone.
#include "common/ReportBuilders.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/data/DBWrapper.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/pages/Page.h"
#include "report/pages/Render.h"
#include "report/render/PDFRenderer.h"
#include "report/run/ReportZRP.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <thread>
#include <vector>
#include <malloc.h>

namespace {

constexpr int kEntries = 100000;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString timeDatabase()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = workDir().filePath(QStringLiteral("time.db"));
    benchreport::makeTimeDatabase(path, kEntries);
    return path;
}

using benchreport::addField;
using benchreport::addText;
using benchreport::band;

platform::JSONItem groupedReport()
{
    OXB_PrintKit::EnsureDictStyles();
    auto header = band(QStringLiteral("Header"), 0, 0, 14);
    addText(header, QStringLiteral("Time report - Page ####"));
    auto group = band(QStringLiteral("Break"), 1, 20, 14, QStringLiteral("entries.activityId"));
    addField(group, QStringLiteral("entries.activityId"), 0, 300);
    auto body = band(QStringLiteral("Body"), 2, 40, 14);
    addField(body, QStringLiteral("entries.entry"), 0, 300);
    addField(body, QStringLiteral("entries.duration"), 300, 100);
    auto totals = band(QStringLiteral("Trailing"), 3, 60, 14, QStringLiteral("entries.activityId"));
    addText(totals, QStringLiteral("Sum"));
    addField(totals, QStringLiteral("entries.duration"), 300, 100, QStringLiteral("Sum"));
    return benchreport::letterReport({header, group, body, totals});
}

std::shared_ptr<OXB_DatabaseKit::DBWrapper> source()
{
    static std::shared_ptr<OXB_DatabaseKit::DBWrapper> w;
    if (!w) {
        w = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
        w->setSQLiteDatabaseFile(timeDatabase());
        w->Connect();
        w->LoadSchema(nullptr, false);
    }
    return w;
}

qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

double g_ourPagesPerSecond = 0;

// Query, rows and pages; no PDF.
void BM_RowsToPages(benchmark::State& state)
{
    const platform::JSONItem report = groupedReport();
    auto src = source();
    qint64 pages = 0;
    for (auto _ : state) {
        auto run = std::make_unique<ReportZRP>(src, report);
        ReportRun::PageList list = run->CreateReport(src, nullptr);
        pages = list.size();
        // Freeing the pages is the viewer's business, not the run's.
        state.PauseTiming();
        list.clear();
        run.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["peak_MiB"] = static_cast<double>(peakMemoryKiB()) / 1024.0;
}
BENCHMARK(BM_RowsToPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs the report and renders its pages into a PDF file; gives the page
// count and the time from the query to the closed file. The pages are freed
// after the clock stops, as the run bench leaves them out: a viewer keeps
// them, and an export has its file before they go.
qint64 runToPdf(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& src, const platform::JSONItem& report,
                const QString& pdf, qint64* nanoseconds)
{
    QElapsedTimer clock;
    clock.start();
    auto run = std::make_unique<ReportZRP>(src, report);
    auto list = std::make_unique<ReportRun::PageList>(run->CreateReport(src, nullptr));
    const qint64 rowsDone = clock.nsecsElapsed();
    auto doc = std::make_unique<ZRP_Vorlen::Document>();
    for (const auto& p : *list)
        doc->AppendPage(p);
    {
        ZRP_VorlenDynaPDF::Renderer renderer(pdf);
        ZRP_Vorlen::View view;
        view.Scale = 1;
        doc->Render(&renderer, view);
    }
    *nanoseconds = clock.nsecsElapsed();
    if (qEnvironmentVariableIsSet("KS_BENCH_SPLIT"))
        fprintf(stderr, "rows %.0f ms, pdf %.0f ms\n", rowsDone / 1e6, (*nanoseconds - rowsDone) / 1e6);
    const qint64 pages = list->size();
    doc.reset();
    list.reset();
    run.reset();
    return pages;
}

// Query to a finished PDF file.
void BM_QueryToPdf(benchmark::State& state)
{
    const platform::JSONItem report = groupedReport();
    auto src = source();
    const QString pdf = workDir().filePath(QStringLiteral("ours.pdf"));
    qint64 pages = 0;
    qint64 totalMs = 0;
    for (auto _ : state) {
        qint64 ns = 0;
        pages = runToPdf(src, report, pdf, &ns);
        totalMs += ns / 1000000;
    }
    g_ourPagesPerSecond = static_cast<double>(pages) * static_cast<double>(state.iterations()) * 1000.0
                        / static_cast<double>(std::max<qint64>(totalMs, 1));
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages_per_s"] = g_ourPagesPerSecond;
    state.counters["pdf_MiB"] = static_cast<double>(QFile(pdf).size()) / (1024.0 * 1024.0);
    // KS_BENCH_KEEP_PDF=<path> keeps the PDF for a look at what was made.
    if (const QString keep = qEnvironmentVariable("KS_BENCH_KEEP_PDF"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(pdf, keep);
    }
    state.counters["peak_MiB"] = static_cast<double>(peakMemoryKiB()) / 1024.0;
}
BENCHMARK(BM_QueryToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// How soon a run of 200,000 rows ends once it is asked to stop midway.
void BM_StopLatency(benchmark::State& state)
{
    static QString path;
    if (path.isEmpty()) {
        path = workDir().filePath(QStringLiteral("big.db"));
        QFile::copy(timeDatabase(), path);
        auto db = platform::db::Database::create();
        db->DatabaseFile = path;
        db->Connect();
        db->SQLExecute(QStringLiteral("INSERT INTO entries (dateTime, duration, activityId, entry) "
                                      "SELECT dateTime || 'b', duration, activityId, entry FROM entries"));
        db->Close();
    }
    auto src = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    src->setSQLiteDatabaseFile(path);
    src->Connect();
    src->LoadSchema(nullptr, false);
    const platform::JSONItem report = groupedReport();
    double worstMs = 0, rowsMade = 0;
    for (auto _ : state) {
        ReportZRP run(src, report);
        QElapsedTimer clock;
        std::atomic<qint64> endedAfter{-1};
        std::thread worker([&]() {
            run.CreateReport(src, nullptr);
            endedAfter = clock.isValid() ? clock.nsecsElapsed() : 0;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        clock.start();
        run.Stop();
        worker.join();
        worstMs = std::max(worstMs, static_cast<double>(endedAfter.load()) / 1e6);
        rowsMade = run.Rows().size();
        if (!run.WasStopped())
            state.SkipWithError("the run ended before it was stopped");
    }
    state.counters["stop_ms_worst"] = worstMs;
    state.counters["rows_made"] = rowsMade;
}
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->Iterations(5);

struct OurRound {
    double pagesPerSecond = 0;
    qint64 pages = 0;
    qint64 bytes = 0;
};

// Ours from the query to the closed PDF file.
OurRound ourQueryToPdf(const QString& pdf)
{
    const platform::JSONItem report = groupedReport();
    auto src = source();
    qint64 ns = 0;
    const qint64 pages = runToPdf(src, report, pdf, &ns);
    const double seconds = static_cast<double>(ns) / 1e9;
    OurRound r;
    r.pages = pages;
    r.pagesPerSecond = static_cast<double>(r.pages) / std::max(seconds, 1e-9);
    r.bytes = QFile(pdf).size();
    return r;
}

struct ReportLabRound {
    double pagesPerSecond = 0;
    qint64 pages = 0;
    qint64 rows = 0;
    qint64 bytes = 0;
    QByteArray error;
};

// The same report with ReportLab's canvas (drawString), timed by the script
// itself from its query to the closed file, as ours is.
ReportLabRound reportLabQueryToPdf(const QString& pdf)
{
    ReportLabRound r;
    QProcess python;
    // The engine's content limit for this report (a page header, no page
    // footer): the page height less the top margin.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KS_REPORTLAB_SCRIPT), timeDatabase(), pdf, QString::number(792 - 18)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        r.error = "ReportLab failed: " + python.readAllStandardError();
        return r;
    }
    const QList<QByteArray> out = python.readAllStandardOutput().trimmed().split(' ');
    r.pages = out.value(0).toLongLong();
    const double seconds = out.value(1).toDouble();
    r.rows = out.value(2).toLongLong();
    r.pagesPerSecond = static_cast<double>(r.pages) / std::max(seconds, 1e-9);
    r.bytes = QFile(pdf).size();
    return r;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ours and ReportLab's canvas version in interleaved rounds (ours, theirs,
// ours, theirs, ...), so that a loaded machine slows both alike; the ratio
// is that of the medians, and only when both made the same pages of the
// same rows.
void BM_VersusReportLabCanvas(benchmark::State& state)
{
    const int rounds = static_cast<int>(state.range(0));
    const QString ours = workDir().filePath(QStringLiteral("ours.pdf"));
    const QString theirs = workDir().filePath(QStringLiteral("reportlab.pdf"));
    std::vector<double> ourRates, theirRates;
    qint64 ourPages = 0, theirPages = 0, theirRows = 0, ourBytes = 0, theirBytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            const OurRound o = ourQueryToPdf(ours);
            const ReportLabRound t = reportLabQueryToPdf(theirs);
            if (!t.error.isEmpty()) {
                state.SkipWithError(t.error.constData());
                return;
            }
            ourRates.push_back(o.pagesPerSecond);
            theirRates.push_back(t.pagesPerSecond);
            ourPages = o.pages;
            ourBytes = o.bytes;
            theirPages = t.pages;
            theirRows = t.rows;
            theirBytes = t.bytes;
        }
    }
    state.counters["rounds"] = rounds;
    state.counters["ours_pages"] = static_cast<double>(ourPages);
    state.counters["reportlab_pages"] = static_cast<double>(theirPages);
    state.counters["ours_pages_per_s"] = median(ourRates);
    state.counters["reportlab_pages_per_s"] = median(theirRates);
    state.counters["ours_pdf_MiB"] = static_cast<double>(ourBytes) / (1024.0 * 1024.0);
    state.counters["reportlab_pdf_MiB"] = static_cast<double>(theirBytes) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = static_cast<double>(peakMemoryKiB()) / 1024.0;
    if (ourPages != theirPages || theirRows != kEntries) {
        state.SetLabel(QStringLiteral("no ratio: ours made %1 pages, ReportLab %2 pages of %3 rows (of %4)")
                           .arg(ourPages).arg(theirPages).arg(theirRows).arg(kEntries).toStdString());
        return;
    }
    state.counters["ours_vs_reportlab"] = median(ourRates) / std::max(median(theirRates), 1e-9);
}
BENCHMARK(BM_VersusReportLabCanvas)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
