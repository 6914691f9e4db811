#include "RunTestSupport.h"

#include "report/design/ScriptMaster.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Render.h"
#include "report/render/CSVRenderer.h"
#include "report/render/PDFRenderer.h"
#include "report/run/ZRP_Thread.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <iostream>
#include <QProcess>
#include <thread>

using namespace runtest;

namespace {

// Three activities: 1 with 2, NULL, 7; 2 with 5; 3 with 1 and 3.
QString groupedDatabase(const QTemporaryDir& dir)
{
    QStringList statements = timeSchema();
    const QList<QPair<int, QString>> rows{{1, "2"}, {1, "NULL"}, {1, "7"}, {2, "5"}, {3, "1"}, {3, "3"}};
    int n = 0;
    for (const auto& r : rows) {
        ++n;
        statements << QStringLiteral("INSERT INTO entries (dateTime, duration, activityId, entry) "
                                     "VALUES ('2024-03-%1 10:00:00', %2, %3, 'entry %1')")
                          .arg(n, 2, 10, QLatin1Char('0'))
                          .arg(r.second)
                          .arg(r.first);
    }
    return makeDatabase(dir, QStringLiteral("time.db"), statements);
}

// Grouped by activity, one line per entry, a trailer with the five totals of
// the group, a report header and footer with the grand total, and a page footer.
platform::JSONItem groupedReport(double pageHeight = 792)
{
    ReportBuilder b;
    BandPtr title = b.band(QStringLiteral("ReportHeader"), 0, 0, 20);
    ReportBuilder::text(title, QStringLiteral("Time report"), 0, 0);
    ReportBuilder::field(title, QStringLiteral("entries.duration"), 300, 0, QStringLiteral("Sum"));
    BandPtr group = b.band(QStringLiteral("Break"), 1, 30, 20, QStringLiteral("entries.activityId"));
    ReportBuilder::field(group, QStringLiteral("entries.activityId"), 0, 0);
    BandPtr body = b.band(QStringLiteral("Body"), 2, 60, 16);
    ReportBuilder::field(body, QStringLiteral("entries.entry"), 20, 0);
    ReportBuilder::field(body, QStringLiteral("entries.duration"), 300, 0);
    BandPtr totals = b.band(QStringLiteral("Trailing"), 3, 90, 20, QStringLiteral("entries.activityId"));
    int x = 0;
    for (const char* kind : {"Sum", "Count", "Avg", "Min", "Max"})
        ReportBuilder::field(totals, QStringLiteral("entries.duration"), (x++) * 100, 0, QString::fromLatin1(kind));
    BandPtr end = b.band(QStringLiteral("Grand Summary Trailing"), 4, 120, 20);
    ReportBuilder::text(end, QStringLiteral("Total"), 0, 0);
    ReportBuilder::field(end, QStringLiteral("entries.duration"), 300, 0, QStringLiteral("sum"));
    BandPtr footer = b.band(QStringLiteral("Footer"), 5, 150, 20);
    ReportBuilder::text(footer, QStringLiteral("Page #### of %%%%"), 0, 0);
    return b.build(612, pageHeight, 36);
}

TEST(RunEndToEndTest, GroupedReportOnSQLiteHasTrailersWithTotals)
{
    QTemporaryDir dir;
    auto source = openWrapper(groupedDatabase(dir));
    ReportZRP run(source, groupedReport());
    ASSERT_TRUE(run.ReportCanRun());
    Host host;
    const ReportRun::PageList pages = run.CreateReport(source, &host);
    EXPECT_TRUE(host.of(QStringLiteral("error")).isEmpty()) << host.of(QStringLiteral("error")).join('|').toStdString();
    ASSERT_EQ(pages.size(), 1);
    QStringList lines;
    for (const auto& r : instancesOn(pages[0]))
        lines << r->GroupType + QStringLiteral(": ") + textsOf(*r).join(QLatin1Char(' '));
    EXPECT_EQ(lines, QStringList({
                         "ReportHeader: Time report 18",
                         "Break: 1",
                         "Body: entry 01 2",
                         "Body: entry 02 ",
                         "Body: entry 03 7",
                         "Trailing: 9 3 3 0 7",
                         "Break: 2",
                         "Body: entry 04 5",
                         "Trailing: 5 1 5 5 5",
                         "Break: 3",
                         "Body: entry 05 1",
                         "Body: entry 06 3",
                         "Trailing: 4 2 2 1 3",
                         "Grand Summary Trailing: Total 18",
                         "Footer: Page 1 of 1",
                     }));
}

TEST(RunEndToEndTest, RejectedStatementGivesOneErrorAndNoPages)
{
    QTemporaryDir dir;
    auto source = openWrapper(groupedDatabase(dir));
    ReportBuilder b;
    BandPtr body = b.band(QStringLiteral("Body"), 0, 0, 16);
    ReportBuilder::field(body, QStringLiteral("entries.nothere"), 0, 0);
    platform::JSONItem report = b.build();
    ReportZRP run(source, report);
    Host host;
    EXPECT_TRUE(run.CreateReport(source, &host).isEmpty());
    const QStringList errors = host.of(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("nothere"))) << errors[0].toStdString();
    EXPECT_TRUE(host.of(QStringLiteral("msg")).isEmpty());
}

TEST(RunEndToEndTest, PicturesFromABlobColumnBecomeImageItems)
{
    QTemporaryDir dir;
    QStringList statements{QStringLiteral("CREATE TABLE shots (id INTEGER PRIMARY KEY, pic BLOB)")};
    // A 2 x 1 PNG, then a NULL.
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    statements << QStringLiteral("INSERT INTO shots (pic) VALUES (X'%1')").arg(QString::fromLatin1(png.toHex()))
               << QStringLiteral("INSERT INTO shots (pic) VALUES (NULL)");
    auto source = openWrapper(makeDatabase(dir, QStringLiteral("shots.db"), statements));
    ReportBuilder b;
    BandPtr body = b.band(QStringLiteral("Body"), 0, 0, 30);
    auto pic = ReportBuilder::field(body, QStringLiteral("shots.pic"), 0, 0);
    pic->Type = PrintField::FieldType::Image;
    ReportBuilder::field(body, QStringLiteral("shots.id"), 200, 0);
    ReportZRP run(source, b.build());
    Host host;
    const ReportRun::PageList pages = run.CreateReport(source, &host);
    ASSERT_EQ(pages.size(), 1) << host.of(QStringLiteral("error")).join('|').toStdString();
    const auto rowsOnPage = instancesOn(pages[0]);
    ASSERT_EQ(rowsOnPage.size(), 2);
    QList<QSize> sizes;
    for (const auto& r : rowsOnPage)
        for (const auto& item : r->Items())
            if (auto* image = dynamic_cast<ZRP_Vorlen::ImageItem*>(item.get()))
                sizes << image->Image()->size();
    EXPECT_EQ(sizes, QList<QSize>({QSize(2, 1)}));
}

TEST(RunEndToEndTest, RunsWhileAnotherConnectionWrites)
{
    QTemporaryDir dir;
    QStringList statements = timeSchema();
    statements << QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                 "INSERT INTO entries (dateTime, duration, activityId, entry) "
                                 "SELECT printf('2024-01-01 %06d', i), 1, i % 7, 'e' || i FROM n");
    const QString path = makeDatabase(dir, QStringLiteral("time.db"), statements);
    auto source = openWrapper(path);
    std::atomic_bool done{false};
    std::atomic_int written{0};
    std::thread writer([&]() {
        auto db = platform::db::Database::create();
        db->DatabaseFile = path;
        if (!db->Connect())
            return;
        int i = 0;
        while (!done.load()) {
            db->SQLExecute(QStringLiteral("INSERT INTO entries (dateTime, duration, activityId, entry) "
                                          "VALUES ('2025-%1', 1, 1, 'new')").arg(++i));
            if (!db->Error())
                ++written;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ReportBuilder b;
    BandPtr group = b.band(QStringLiteral("Break"), 0, 0, 16, QStringLiteral("entries.activityId"));
    ReportBuilder::field(group, QStringLiteral("entries.activityId"), 0, 0);
    BandPtr body = b.band(QStringLiteral("Body"), 1, 20, 16);
    ReportBuilder::field(body, QStringLiteral("entries.entry"), 0, 0);
    BandPtr totals = b.band(QStringLiteral("Trailing"), 2, 40, 16, QStringLiteral("entries.activityId"));
    ReportBuilder::field(totals, QStringLiteral("entries.duration"), 0, 0, QStringLiteral("Count"));
    int counted = 0;
    for (int round = 0; round < 3; ++round) {
        ReportZRP run(source, b.build());
        Host host;
        const ReportRun::PageList pages = run.CreateReport(source, &host);
        EXPECT_TRUE(host.of(QStringLiteral("error")).isEmpty()) << host.of(QStringLiteral("error")).join('|').toStdString();
        EXPECT_FALSE(pages.isEmpty());
        int bodies = 0, total = 0;
        for (const auto& r : run.Rows()) {
            if (r->GroupType == QLatin1String("Body"))
                ++bodies;
            else if (r->GroupType == QLatin1String("Trailing"))
                total += textsOf(*r).first().toInt();
        }
        EXPECT_GE(bodies, 3000);
        EXPECT_EQ(total, bodies); // the counts of the groups add up to the rows read
        counted = bodies;
    }
    done = true;
    writer.join();
    EXPECT_GT(written.load(), 0);
    Q_UNUSED(counted);
}

TEST(RunEndToEndTest, RunTimeParametersFilterThroughTheBoundStatement)
{
    QTemporaryDir dir;
    auto source = openWrapper(groupedDatabase(dir));
    ReportBuilder b;
    BandPtr header = b.band(QStringLiteral("Header"), 0, 0, 16);
    ReportBuilder::text(header, QStringLiteral("Filter: ??"), 0, 0, 400);
    BandPtr body = b.band(QStringLiteral("Body"), 1, 20, 16);
    ReportBuilder::field(body, QStringLiteral("entries.entry"), 0, 0);
    platform::JSONItem report = b.build();
    platform::JSONItem condition;
    condition.setValue(QStringLiteral("field"), QStringLiteral("entries.activityId"));
    condition.setValue(QStringLiteral("operator"), QStringLiteral("="));
    condition.setValue(QStringLiteral("value"), QStringLiteral("?"));
    condition.setValue(QStringLiteral("type"), QStringLiteral("Integer"));
    condition.setValue(QStringLiteral("isruntime"), true);
    condition.setValue(QStringLiteral("optionalselect"), true);
    condition.setValue(QStringLiteral("userlabel"), QStringLiteral("Activity"));
    platform::JSONItem conditions = platform::JSONItem::newArray();
    conditions.Append(condition.toVariant());
    report.setValue(QStringLiteral("WhereConditions"), conditions.toVariant());

    auto bodies = [](const ReportZRP& run) {
        QStringList out;
        for (const auto& r : run.Rows())
            out << textsOf(*r).join(QLatin1Char(' '));
        return out;
    };
    {
        ReportZRP run(source, report);
        ASSERT_TRUE(run.HasDynamicVariables());
        Host host;
        const ReportRun::PageList pages = run.CreateReport(source, &host); // left open: every row
        EXPECT_TRUE(host.of(QStringLiteral("error")).isEmpty()) << host.of(QStringLiteral("error")).join('|').toStdString();
        EXPECT_EQ(run.Rows().size(), 6);
    }
    ReportZRP run(source, report);
    const auto& stored = source->oDBInfo->aroQueryConditions;
    ASSERT_EQ(stored.size(), 1);
    stored[0]->Tag = QStringLiteral("3");
    stored[0]->TagHumanReadable = QStringLiteral("Reading");
    Host host;
    const ReportRun::PageList pages = run.CreateReport(source, &host);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(bodies(run), QStringList({QStringLiteral("entry 05"), QStringLiteral("entry 06")}));
    EXPECT_EQ(textsOf(*instancesOn(pages[0]).first()).first(), QStringLiteral("Filter: Activity: Reading"));
    // The run keeps the answer in its own copy; the caller's conditions are
    // left to the caller (the preview keeps the answer on the main thread).
    EXPECT_EQ(stored[0]->Value, QStringLiteral("?"));
}

// A date-time and a yes/no question answered as the prompt's rows store their
// answers (a QDateTime, a bool) filter a real run over a real file.
TEST(RunEndToEndTest, DateTimeAndYesNoAnswersFilterTheRun)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("visits.db"), {
        QStringLiteral("CREATE TABLE visits (id INTEGER PRIMARY KEY, at DATETIME, billed BOOLEAN, note TEXT)"),
        QStringLiteral("INSERT INTO visits (at, billed, note) VALUES ('2026-12-17 09:00:00', 1, 'early'), "
                       "('2026-12-17 10:00:00', 1, 'ten'), ('2026-12-17 11:00:00', 0, 'eleven'), "
                       "('2026-12-18 08:00:00', 1, 'next')"),
    });
    auto source = openWrapper(path);
    ReportBuilder b;
    BandPtr body = b.band(QStringLiteral("Body"), 0, 0, 16);
    ReportBuilder::field(body, QStringLiteral("visits.note"), 0, 0);
    platform::JSONItem report = b.build();
    const auto ask = [](const char* field, const char* op, const char* type, const char* label) {
        platform::JSONItem c;
        c.setValue(QStringLiteral("field"), QString::fromLatin1(field));
        c.setValue(QStringLiteral("operator"), QString::fromLatin1(op));
        c.setValue(QStringLiteral("value"), QStringLiteral("?"));
        c.setValue(QStringLiteral("type"), QString::fromLatin1(type));
        c.setValue(QStringLiteral("andOr"), QStringLiteral("AND"));
        c.setValue(QStringLiteral("isruntime"), true);
        c.setValue(QStringLiteral("userlabel"), QString::fromLatin1(label));
        return c.toVariant();
    };
    platform::JSONItem conditions = platform::JSONItem::newArray();
    conditions.Append(ask("visits.at", ">=", "SQLite|DateTime", "From"));
    conditions.Append(ask("visits.at", "<", "SQLite|DateTime", "Until"));
    conditions.Append(ask("visits.billed", "=", "SQLite|Boolean", "Billed"));
    report.setValue(QStringLiteral("WhereConditions"), conditions.toVariant());

    struct Case {
        QTime from, until;
        bool billed;
        QStringList notes;
    } cases[] = {
        {QTime(9, 30), QTime(23, 0), true, {"ten"}},
        {QTime(9, 30), QTime(23, 0), false, {"eleven"}},
        {QTime(8, 0), QTime(9, 30), true, {"early"}},
        {QTime(10, 0), QTime(10, 0), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString().toStdString() + " " + c.until.toString().toStdString());
        ReportZRP run(source, report);
        const auto& stored = source->oDBInfo->aroQueryConditions;
        ASSERT_EQ(stored.size(), 3);
        stored[0]->Tag = QDateTime(QDate(2026, 12, 17), c.from);
        stored[1]->Tag = QDateTime(QDate(2026, 12, 17), c.until);
        stored[2]->Tag = c.billed;
        Host host;
        run.CreateReport(source, &host);
        EXPECT_TRUE(host.of(QStringLiteral("error")).isEmpty()) << host.of(QStringLiteral("error")).join('|').toStdString();
        QStringList notes;
        for (const auto& r : run.Rows())
            notes << textsOf(*r).join(QLatin1Char(' '));
        EXPECT_EQ(notes, c.notes);
    }
}

QString largeDatabase(const QTemporaryDir& dir, int rows)
{
    QStringList statements = timeSchema();
    statements << QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
                      + QString::number(rows)
                      + QStringLiteral(") INSERT INTO entries (dateTime, duration, activityId, entry) "
                                       "SELECT printf('2024-01-01 %08d', i), i % 100, i % 20, 'entry ' || i FROM n");
    return makeDatabase(dir, QStringLiteral("big.db"), statements);
}

platform::JSONItem largeReport()
{
    ReportBuilder b;
    BandPtr group = b.band(QStringLiteral("Break"), 0, 0, 16, QStringLiteral("entries.activityId"));
    ReportBuilder::field(group, QStringLiteral("entries.activityId"), 0, 0);
    BandPtr body = b.band(QStringLiteral("Body"), 1, 20, 16);
    ReportBuilder::field(body, QStringLiteral("entries.entry"), 0, 0);
    ReportBuilder::field(body, QStringLiteral("entries.duration"), 200, 0);
    BandPtr totals = b.band(QStringLiteral("Trailing"), 2, 40, 16, QStringLiteral("entries.activityId"));
    ReportBuilder::field(totals, QStringLiteral("entries.duration"), 200, 0, QStringLiteral("Sum"));
    return b.build();
}

// Stops after a given number of stop checks (one per row read, at least).
class CountingHost : public Host {
public:
    explicit CountingHost(int after) : m_after(after) {}
    bool StopRequested() const override { return ++m_checks > m_after; }
    mutable std::atomic_int m_checks{0};

private:
    int m_after;
};

TEST(RunEndToEndTest, StoppedRunEndsAtOnceWithNoPages)
{
    QTemporaryDir dir;
    auto source = openWrapper(largeDatabase(dir, 200000));
    {
        ReportZRP run(source, largeReport());
        CountingHost host(500);
        EXPECT_TRUE(run.CreateReport(source, &host).isEmpty());
        EXPECT_TRUE(run.WasStopped());
        EXPECT_LE(run.Rows().size(), 500);
        EXPECT_TRUE(host.all().isEmpty()); // a stopped run reports nothing
    }
    // Stopped from another thread while it runs.
    ReportZRP run(source, largeReport());
    Host host;
    QElapsedTimer clock;
    qint64 stoppedAfter = -1;
    std::thread worker([&]() {
        run.CreateReport(source, &host);
        stoppedAfter = clock.elapsed();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.start();
    run.Stop();
    worker.join();
    EXPECT_TRUE(run.WasStopped());
    EXPECT_LT(run.Rows().size(), 200000);
    EXPECT_LT(stoppedAfter, 2000); // generous bound; the figure is reported by the benchmark
    std::cout << "[ stop ] run ended " << stoppedAfter << " ms after Stop, " << run.Rows().size()
              << " rows made" << std::endl;
}

TEST(RunEndToEndTest, HostStopAloneEndsTheRun)
{
    QTemporaryDir dir;
    auto source = openWrapper(largeDatabase(dir, 200000));
    {
        // Asked before the statement runs: no rows at all.
        CountingHost host(2);
        ReportZRP run(source, largeReport());
        EXPECT_TRUE(run.CreateReport(source, &host).isEmpty());
        EXPECT_TRUE(run.WasStopped());
        EXPECT_TRUE(run.Rows().isEmpty());
    }
    // Asked while it runs, through the host's flag only (SQLite asks it too
    // while it sorts the rows).
    ReportZRP run(source, largeReport());
    Host host;
    std::thread stopper([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host.stop = true;
    });
    EXPECT_TRUE(run.CreateReport(source, &host).isEmpty());
    stopper.join();
    EXPECT_TRUE(run.WasStopped());
    EXPECT_LT(run.Rows().size(), 200000);
}

// A body band whose script never ends, on a real file: the step budget stops
// it once in the run, the user hears of it before the pages are laid out, and
// the later rows are laid out as designed without running it again. A script
// that fails while it runs (endless recursion) is told the same way, once.
TEST(RunEndToEndTest, RunawayAndFailingBandScriptsAreToldAtOnceAndOncePerRun)
{
    QTemporaryDir dir;
    auto source = openWrapper(largeDatabase(dir, 60));
    struct Case {
        const char* script;
        QString reason;
        bool runsAgain;
    };
    const Case cases[] = {
        {"SC_SetTextItemValue(\"%1\", \"looped\")\nWhile True\nWend\n",
         OXB_PrintKit::ScriptMaster::BudgetStopText(OXB_PrintKit::ScriptMaster::kDefaultStepBudget), false},
        {"SC_SetTextItemValue(\"%1\", \"recursed\")\nSub R()\n  R\nEnd Sub\nR\n",
         QStringLiteral("Stack overflow: the calls nest too deeply."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ReportBuilder b;
        BandPtr body = b.band(QStringLiteral("Body"), 0, 0, 16);
        ReportBuilder::field(body, QStringLiteral("entries.entry"), 0, 0);
        const auto label = ReportBuilder::text(body, QStringLiteral("designed"), 200, 0);
        body->setScript(QString::fromLatin1(c.script).arg(label->UID()));
        ReportZRP run(source, b.build());
        Host host;
        const ReportRun::PageList pages = run.CreateReport(source, &host);
        EXPECT_FALSE(pages.isEmpty());
        ASSERT_EQ(run.Rows().size(), 60);
        const auto updates = host.all();
        QStringList errors;
        int firstError = -1, firstMsg = -1;
        for (int i = 0; i < updates.size(); ++i) {
            if (updates[i].first == QLatin1String("error")) {
                errors << updates[i].second;
                if (firstError < 0)
                    firstError = i;
            } else if (updates[i].first == QLatin1String("msg") && firstMsg < 0) {
                firstMsg = i;
            }
        }
        EXPECT_EQ(errors, QStringList{QStringLiteral("Script Error: Body\n") + c.reason});
        EXPECT_LT(firstError, firstMsg); // told while the rows were made, not at the end
        // The row whose script was stopped keeps what the script changed first.
        EXPECT_NE(textsOf(*run.Rows().first()).at(1), QStringLiteral("designed"));
        // The budget stop is not paid again on the next rows; a failing script
        // runs again (and fails again) without another message.
        EXPECT_EQ(textsOf(*run.Rows().last()).at(1), c.runsAgain ? QStringLiteral("recursed") : QStringLiteral("designed"));
    }
}

// A run object that was stopped runs again: the stop flag and the script
// interrupt belong to the run they were asked for.
TEST(RunEndToEndTest, AStoppedRunObjectRunsAgainFromAClearStart)
{
    QTemporaryDir dir;
    auto source = openWrapper(largeDatabase(dir, 200000));
    ReportBuilder b;
    BandPtr body = b.band(QStringLiteral("Body"), 0, 0, 16);
    ReportBuilder::field(body, QStringLiteral("entries.entry"), 0, 0);
    const auto label = ReportBuilder::text(body, QStringLiteral("designed"), 200, 0);
    body->setScript(QStringLiteral("SC_SetTextItemValue(\"%1\", \"scripted\")").arg(label->UID()));
    ReportZRP run(source, b.build());
    {
        Host host;
        std::thread worker([&]() { run.CreateReport(source, &host); });
        // Stopped while its rows and scripts run.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run.Stop();
        worker.join();
        ASSERT_TRUE(run.WasStopped());
    }
    QTemporaryDir small;
    auto smallSource = openWrapper(largeDatabase(small, 40));
    Host host;
    const ReportRun::PageList pages = run.CreateReport(smallSource, &host);
    EXPECT_FALSE(run.WasStopped());
    ASSERT_FALSE(pages.isEmpty());
    ASSERT_EQ(run.Rows().size(), 40);
    for (const auto& r : run.Rows())
        EXPECT_EQ(textsOf(*r).at(1), QStringLiteral("scripted"));
    EXPECT_TRUE(host.of(QStringLiteral("error")).isEmpty()) << host.of(QStringLiteral("error")).join(QLatin1Char('|')).toStdString();
}

// A report file whose page cannot be printed runs into no pages: the run says
// why at once and reads no row.
TEST(RunEndToEndTest, AnUnprintablePageIsAnInvalidFile)
{
    QTemporaryDir dir;
    auto source = openWrapper(groupedDatabase(dir));
    struct Case {
        double width, height, margin;
        const char* reasonHas;
    };
    const Case cases[] = {
        {0, 792, 36, "page size of 0 by 792"},
        {612, -792, 36, "page size"},
        {1e308, 1e308, 36, "page size"},
        {612, 792, 400, "leave no room"},
        {612, 792, -36, "negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasonHas);
        const platform::JSONItem report = groupedReport();
        platform::JSONItem layout = platform::JSONItem::fromVariant(report.Value(QStringLiteral("PageLayout")));
        layout.setValue(QStringLiteral("PageWidth"), c.width);
        layout.setValue(QStringLiteral("PageHeight"), c.height);
        for (const char* side : {"PageLeftMargin", "PageRightMargin", "PageTopMargin", "PageBottomMargin"})
            layout.setValue(QString::fromLatin1(side), c.margin);
        ReportZRP run(source, report);
        Host host;
        EXPECT_TRUE(run.CreateReport(source, &host).isEmpty());
        EXPECT_TRUE(run.Rows().isEmpty());
        const QStringList errors = host.of(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Invalid File: "))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.reasonHas))) << errors[0].toStdString();
        EXPECT_TRUE(host.of(QStringLiteral("msg")).isEmpty());
    }
    // The same report with a printable page runs.
    ReportZRP run(source, groupedReport());
    Host host;
    EXPECT_FALSE(run.CreateReport(source, &host).isEmpty());
    EXPECT_TRUE(host.of(QStringLiteral("error")).isEmpty());
}

TEST(RunEndToEndTest, PdfOfARunReadsBackWithPoppler)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    auto source = openWrapper(groupedDatabase(dir));
    ReportZRP run(source, groupedReport(200)); // a short page: the report runs over several pages
    Host host;
    const ReportRun::PageList pages = run.CreateReport(source, &host);
    ASSERT_GT(pages.size(), 1);
    ZRP_Vorlen::Document doc;
    for (const auto& p : pages)
        doc.AppendPage(p);
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    {
        ZRP_VorlenDynaPDF::Renderer renderer(pdf);
        ZRP_Vorlen::View view;
        view.Scale = 1;
        doc.Render(&renderer, view);
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QLatin1String("Time report"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("entry 06")));
    EXPECT_TRUE(out.contains(QStringLiteral("Page 1 of %1").arg(pages.size())));
    EXPECT_TRUE(out.contains(QStringLiteral("Page %1 of %1").arg(pages.size())));
    EXPECT_FALSE(out.contains(QLatin1String("####")));
    EXPECT_EQ(out.count(QLatin1Char('\f')), pages.size());
}

// A CSV export of a run holds the rows only: the page header and footer bands
// of the run's pages are told apart by their kind.
TEST(RunEndToEndTest, CsvOfARunLeavesOutPageHeadersAndFooters)
{
    QTemporaryDir dir;
    auto source = openWrapper(groupedDatabase(dir));
    ReportZRP run(source, groupedReport(200));
    Host host;
    const ReportRun::PageList pages = run.CreateReport(source, &host);
    ASSERT_GT(pages.size(), 1);
    ZRP_Vorlen::Document doc;
    for (const auto& p : pages)
        doc.AppendPage(p);
    const QString csv = dir.filePath(QStringLiteral("report.csv"));
    {
        CSVRenderer renderer(csv);
        ZRP_Vorlen::View view;
        view.Scale = 1;
        doc.Render(&renderer, view);
    }
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString out = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(out.contains(QLatin1String("entry 06"))) << out.left(400).toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("Page 1 of"))) << out.left(400).toStdString();
}

// On the worker thread: a new run started while a long one reads its rows
// stops that one (its statement and loop) and only the new run's result
// reaches the main thread.
TEST(RunEndToEndTest, OnTheWorkerARestartDeliversOnlyTheNewRun)
{
    QTemporaryDir dir;
    auto big = openWrapper(largeDatabase(dir, 200000));
    auto small = openWrapper(groupedDatabase(dir));
    ReportRun::ZRP_Thread thread;
    std::atomic<bool> bigRun{true};
    std::atomic<bool> bigStarted{false};
    thread.setRunHandler([&](ReportRun::ZRP_Thread& t) {
        const bool isBig = bigRun.load();
        const auto& source = isBig ? big : small;
        ReportZRP run(source, isBig ? largeReport() : groupedReport());
        t.setStopHook([&run] { run.Stop(); });
        bigStarted = isBig;
        const ReportRun::PageList pages = run.CreateReport(source, &t);
        t.setStopHook({});
        platform::Dictionary done;
        done.setValue(QStringLiteral("done"), QString::fromLatin1(isBig ? "big:" : "small:") + QString::number(pages.size()));
        t.UpdateUI(done);
    });
    QStringList delivered;
    QObject::connect(&thread, &ReportRun::ZRP_Thread::UIUpdate, &thread, [&](const platform::Dictionary& d) {
        if (d.HasKey(QStringLiteral("done")))
            delivered << d.Value(QStringLiteral("done")).toString();
    });
    thread.StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bigStarted.load(); }, 10000));
    QThread::msleep(30); // well into its rows
    bigRun = false;
    QElapsedTimer restart;
    restart.start();
    thread.StartRun(); // stops the big run and waits for it first
    const qint64 stopMs = restart.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10000));
    QTest::qWait(50);
    ASSERT_EQ(delivered.size(), 1) << delivered.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(delivered[0].startsWith(QLatin1String("small:"))) << delivered[0].toStdString();
    EXPECT_NE(delivered[0], QStringLiteral("small:0"));
    std::cout << "stop and restart took " << stopMs << " ms" << std::endl;
    EXPECT_LT(stopMs, 1000); // generous; the stop itself takes a few milliseconds
}

} // namespace
