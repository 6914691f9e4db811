// The preview panel's hot paths: how soon the first page of a 10,000-row
// report is on the screen once its run starts (the real run of a real report
// on a time.db-shaped file), and painting page after page at the page-down
// key rate.
#include "common/ReportBuilders.h"
#include "common/ReportPages.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/data/DBWrapper.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/TextItem.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"
#include "report/run/ZRP_Thread.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace ZRP_Vorlen;

namespace {

constexpr int kRowsPerPage = 40;

using benchreport::reportPage;

// A time.db-shaped file of 10,000 entries.
QString timeDatabase(const QString& folder)
{
    const QString path = folder + QStringLiteral("/time.db");
    benchreport::makeTimeDatabase(path, 10000);
    return path;
}

using benchreport::addField;
using benchreport::addText;
using benchreport::band;

// The grouped time report: by activity, the entries with their date and
// duration, a sum per group, a page header with the page number.
platform::JSONItem timeReport()
{
    OXB_PrintKit::EnsureDictStyles();
    auto header = band(QStringLiteral("Header"), 0, 0, 14);
    addText(header, QStringLiteral("Time report - Page ####"));
    auto group = band(QStringLiteral("Break"), 1, 20, 14, QStringLiteral("entries.activityId"));
    addField(group, QStringLiteral("entries.activityId"), 0, 300);
    auto body = band(QStringLiteral("Body"), 2, 40, 14);
    addField(body, QStringLiteral("entries.dateTime"), 0, 110);
    addField(body, QStringLiteral("entries.entry"), 120, 200);
    addField(body, QStringLiteral("entries.duration"), 330, 100);
    auto totals = band(QStringLiteral("Trailing"), 3, 60, 14, QStringLiteral("entries.activityId"));
    addText(totals, QStringLiteral("Sum"));
    addField(totals, QStringLiteral("entries.duration"), 330, 100, QStringLiteral("Sum"));
    return benchreport::letterReport({header, group, body, totals});
}

// From the start of the run (the start timer firing) to the first page
// painted in the viewer, with the preview's own run (the query, the rows and
// the pages of the report engine) of a real report over 10,000 entries. The
// panel's deliberate one-second hold after the document arrives is left out:
// the end is taken as soon as the document is in.
void BM_FirstPageOf10000Rows(benchmark::State& state)
{
    QTemporaryDir dir;
    // The run reads the report preferences from the application-data folder.
    static QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    auto db = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    db->setSQLiteDatabaseFile(timeDatabase(dir.path()));
    db->Connect();
    db->LoadSchema(nullptr, false);
    const platform::JSONItem report = timeReport();
    PreviewCC preview;
    QString failure;
    QObject::connect(&preview, &PreviewCC::ReportError, &preview, [&](const QString& m) { failure = m; });
    preview.show();
    for (auto _ : state) {
        preview.LoadReportJSON(db, report);
        if (!failure.isEmpty()) {
            state.SkipWithError(("the report does not run: " + failure).toStdString().c_str());
            return;
        }
        preview.tmrStartReport()->stop();
        QEventLoop loop;
        const auto c = QObject::connect(preview.rptThread(), &ReportRun::ZRP_Thread::UIUpdate, &loop,
            [&](const platform::Dictionary& d) {
                if (d.HasKey(QStringLiteral("Document")))
                    loop.quit();
            });
        const auto e = QObject::connect(&preview, &PreviewCC::ReportError, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        preview.tmrStartReport_Action();
        loop.exec();
        preview.tmrReportDone_Action();
        QImage screen(preview.ctlViewer()->size(), QImage::Format_ARGB32_Premultiplied);
        preview.ctlViewer()->render(&screen);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        QObject::disconnect(c);
        QObject::disconnect(e);
        preview.rptThread()->wait();
        if (!failure.isEmpty()) {
            state.SkipWithError(("the report does not run: " + failure).toStdString().c_str());
            return;
        }
        if (!preview.ctlViewer()->Document() || preview.ctlViewer()->Document()->PageCount() == 0) {
            state.SkipWithError("the run gave no pages");
            return;
        }
    }
    // 10,000 entries, 40 group headers and 40 sums, 51 bands a page.
    state.counters["pages"] = double(preview.ctlViewer()->Document()->PageCount());
}
BENCHMARK(BM_FirstPageOf10000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One page-down: the next page becomes current, the page bar is rewritten and
// the viewer paints the new page.
void BM_PageDownThrough500Pages(benchmark::State& state)
{
    PreviewCC preview;
    preview.resize(852, 792);
    preview.show();
    auto doc = std::make_shared<Document>();
    for (int p = 0; p < 500; ++p)
        doc->AppendPage(reportPage(qint64(p) * kRowsPerPage, kRowsPerPage));
    preview.ctlViewer()->setDocument(doc);
    preview.pmSize()->setCurrentIndex(3);
    double worst = 0;
    QImage screen(preview.ctlViewer()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (preview.ctlViewer()->CurrentPage() >= 499)
            preview.ctlViewer()->GotoPage(0);
        QElapsedTimer t;
        t.start();
        preview.pbNext_Action();
        preview.ctlViewer()->render(&screen);
        const double s = double(t.nsecsElapsed()) / 1e9;
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_PageDownThrough500Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace
