// The preview panel's hot paths: how soon the first page of a 10,000-row
// report is on the screen once its run starts, and painting page after page
// at the page-down key rate.
#include "report/data/DBWrapper.h"
#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/TextItem.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"
#include "report/run/DataArrayZRP.h"
#include "report/run/ZRP_Thread.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace ZRP_Vorlen;

namespace {

constexpr int kRowsPerPage = 40;

// One body row as the run places it: a band with four fields.
ItemPtr bodyRow(qint64 row, double top)
{
    auto band = std::make_shared<GroupItem>(0, top);
    band->Append(std::make_shared<TextItem>(QString::number(row), 36, 0, 60, 14));
    band->Append(std::make_shared<TextItem>(QStringLiteral("Customer %1").arg(row % 977), 100, 0, 180, 14));
    band->Append(std::make_shared<TextItem>(QStringLiteral("2026-%1-%2").arg(row % 12 + 1).arg(row % 28 + 1), 290, 0,
        90, 14));
    band->Append(std::make_shared<TextItem>(QString::number(row * 3.25, 'f', 2), 390, 0, 80, 14));
    return band;
}

PagePtr reportPage(qint64 firstRow, qint64 rows)
{
    auto page = std::make_shared<Page>(612, 792);
    auto header = std::make_shared<GroupItem>(0, 20);
    header->Append(std::make_shared<TextItem>(QStringLiteral("Sales by customer"), 36, 0, 300, 20));
    page->Append(header);
    for (qint64 r = 0; r < rows; ++r)
        page->Append(bodyRow(firstRow + r, 60 + 17 * double(r)));
    return page;
}

// A run that lays out its rows into pages on the worker, without a database.
class LayoutRun : public IReportRun {
public:
    explicit LayoutRun(qint64 rows) : m_rows(rows) {}
    bool ReportCanRun() override { return true; }
    bool HasDynamicVariables() override { return false; }
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper() const override { return m_db; }
    QList<PagePtr> CreateReport(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&, ReportRun::ZRP_Thread& t) override
    {
        return layout(t);
    }
    QList<PagePtr> CreateReport(const std::shared_ptr<ReportRun::DataArrayZRP>&, ReportRun::ZRP_Thread& t) override
    {
        return layout(t);
    }
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> m_db;

private:
    QList<PagePtr> layout(ReportRun::ZRP_Thread& thread)
    {
        QList<PagePtr> pages;
        for (qint64 first = 0; first < m_rows && !thread.StopRequested(); first += kRowsPerPage) {
            pages.append(reportPage(first, std::min<qint64>(kRowsPerPage, m_rows - first)));
            if (pages.size() % 25 == 0) {
                platform::Dictionary msg;
                msg.setValue(QStringLiteral("msg"), QStringLiteral("Page %1").arg(pages.size()));
                thread.UpdateUI(msg);
            }
        }
        return pages;
    }
    qint64 m_rows;
};

// From the start of the run (the start timer firing) to the first page
// painted in the viewer. The panel's deliberate one-second hold after the
// document arrives is left out: the end is taken as soon as the document is in.
void BM_FirstPageOf10000Rows(benchmark::State& state)
{
    PreviewCC preview;
    auto db = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    preview.setRunFactory([](const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source, const platform::JSONItem&) {
        auto run = std::make_shared<LayoutRun>(10000);
        run->m_db = source;
        return run;
    });
    preview.show();
    for (auto _ : state) {
        preview.LoadReportJSON(db, platform::JSONItem());
        preview.tmrStartReport()->stop();
        QEventLoop loop;
        const auto c = QObject::connect(preview.rptThread(), &ReportRun::ZRP_Thread::UIUpdate, &loop,
            [&](const platform::Dictionary& d) {
                if (d.HasKey(QStringLiteral("Document")))
                    loop.quit();
            });
        QElapsedTimer t;
        t.start();
        preview.tmrStartReport_Action();
        loop.exec();
        preview.tmrReportDone_Action();
        QImage screen(preview.ctlViewer()->size(), QImage::Format_ARGB32_Premultiplied);
        preview.ctlViewer()->render(&screen);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        QObject::disconnect(c);
        preview.rptThread()->wait();
    }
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
