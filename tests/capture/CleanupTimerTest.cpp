#include "CaptureTestSupport.h"
#include "capture/CaptureSetup.h"
#include "capture/CleanupTimer.h"
#include "capture/JpegFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <thread>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

bool exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

class CleanupTree : public ::testing::Test {
protected:
    QString root() const { return tmp.filePath(QStringLiteral("Zoruvudiror")); }
    QString at(const QString& rel) const { return root() + '/' + rel; }
    void day(const QString& rel, int files = 2)
    {
        QDir().mkpath(at(rel));
        for (int i = 0; i < files; ++i)
            touch(at(rel) + QStringLiteral("/9-%1-00_disp-1_pos0x0.jpg").arg(i));
    }
    capture::CleanupResult run(const QDateTime& cutoff, const capture::CleanupOptions& options = {})
    {
        lines.clear();
        return capture::cleanScreenshotTree(root(), cutoff, [this](const QString& l) { lines << l; }, options);
    }
    // 45 days back from 31 March 2024 10:00.
    const QDateTime cutoff = QDateTime(QDate(2024, 3, 31), QTime(10, 0)).addDays(-45);

    QTemporaryDir tmp;
    QStringList lines;
};

} // namespace

TEST_F(CleanupTree, ExpiredDaysGoWithEmptiedMonthsAndYears)
{
    EXPECT_EQ(cutoff, QDateTime(QDate(2024, 2, 15), QTime(10, 0)));
    day("2023/12/31");
    day("2024/1/10", 3);
    day("2024/2/15");
    day("2024/2/16");
    day("2024/3/31");
    QDir().mkpath(at("2024/3/1"));      // empty and kept
    QDir().mkpath(at("2024/4"));        // an empty month goes even though nothing expired
    day("2025/1/1");                    // in the future
    day("2024/2/30");                   // no calendar date
    day("2024/2/backup");
    touch(at("2024/stray.txt"));        // plain files on the year and month levels go
    touch(at("2024/2/notes.jpg"));
    touch(at("readme.txt"));            // ...but not at the top

    const auto result = run(cutoff);
    EXPECT_TRUE(result.expiredDayDeleted);
    EXPECT_EQ(result.failures, 0);

    for (const char* gone : {"2023", "2024/1", "2024/2/15", "2024/4", "2024/stray.txt", "2024/2/notes.jpg"})
        EXPECT_FALSE(exists(at(gone))) << gone;
    for (const char* kept : {"2024/2/16", "2024/3/31", "2024/3/1", "2025/1/1", "2024/2/30", "2024/2/backup", "readme.txt"})
        EXPECT_TRUE(exists(at(kept))) << kept;
    EXPECT_EQ(QDir(at("2024/2/16")).entryList(QDir::Files).size(), 2);

    EXPECT_TRUE(lines.contains("Cleanup: ** delete folder " + at("2024/2/15")));
    EXPECT_TRUE(lines.contains("Cleanup: ** delete folder " + at("2023/12/31")));
    EXPECT_TRUE(lines.contains("Do not delete folder " + at("2024/2/16")));
    EXPECT_TRUE(lines.contains("Do not delete folder " + at("2024/2/30")));
    EXPECT_TRUE(lines.contains("Do not delete folder " + at("2024/2/backup")));
    EXPECT_EQ(lines.filter("Do not delete folder ").size(), 6);

    // A second run finds nothing more to do.
    EXPECT_FALSE(run(cutoff).expiredDayDeleted);
    EXPECT_EQ(lines.filter("Cleanup: ** delete folder ").size(), 0);
}

TEST_F(CleanupTree, MidnightEqualToTheCutOffStays)
{
    day("2024/2/15");
    day("2024/2/14");
    run(QDateTime(QDate(2024, 2, 15), QTime(0, 0)));
    EXPECT_TRUE(exists(at("2024/2/15")));
    EXPECT_FALSE(exists(at("2024/2/14")));
}

TEST_F(CleanupTree, LinksAreRemovedNeverFollowed)
{
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    touch(outside + "/canary.jpg");
    touch(outside + "/month/1/canary.jpg");
    day("2024/1/9");
    // An expired day that is a link to a folder elsewhere.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(at("2024/1/10")).constData()), 0);
    // A link inside an expired day, and one standing for a month.
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/canary.jpg").constData(), QFile::encodeName(at("2024/1/9/link.jpg")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/month").constData(), QFile::encodeName(at("2024/6")).constData()), 0);
    // A link at the top is left alone.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(at("2020")).constData()), 0);

    run(cutoff);
    EXPECT_FALSE(exists(at("2024/1/10")));
    EXPECT_FALSE(exists(at("2024/1/9")));
    EXPECT_FALSE(exists(at("2024/6")));
    EXPECT_TRUE(QFileInfo(at("2020")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/canary.jpg"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/month/1/canary.jpg"));
}

TEST_F(CleanupTree, AFolderThatCannotBeDeletedIsLoggedAndTheRunGoesOn)
{
    day("2024/1/9");
    touch(at("2024/1/9/sub/keep.txt"));  // a folder with content inside a day is not emptied
    day("2024/1/10");
    const auto result = run(cutoff);
    EXPECT_EQ(result.failures, 2); // the sub-folder and the day holding it
    EXPECT_TRUE(lines.contains("Cleanup: ** delete folder " + at("2024/1/10")));
    EXPECT_FALSE(exists(at("2024/1/10")));
    EXPECT_TRUE(exists(at("2024/1/9/sub/keep.txt")));
    EXPECT_FALSE(exists(at("2024/1/9/9-0-00_disp-1_pos0x0.jpg")));
    EXPECT_EQ(lines.filter("Cleanup: could not delete ").size(), 2);
}

TEST_F(CleanupTree, AStopRequestEndsTheWalkAtTheNextEntry)
{
    day("2024/1/1", 5);
    day("2024/1/2", 5);
    day("2024/2/16");
    std::atomic<bool> stop{false};
    capture::CleanupOptions options;
    options.stop = &stop;
    options.sliceEntries = 2;

    // Requested before the walk: nothing is touched.
    stop = true;
    lines.clear();
    auto result = capture::cleanScreenshotTree(root(), cutoff, [this](const QString& l) { lines << l; }, options);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.entriesDeleted, 0);
    EXPECT_TRUE(lines.isEmpty());

    // Requested while the first expired day is announced: its files stay, and
    // so does everything after it.
    stop = false;
    lines.clear();
    result = capture::cleanScreenshotTree(root(), cutoff, [&](const QString& l) {
        lines << l;
        if (l.startsWith(QLatin1String("Cleanup: ** delete folder ")))
            stop = true;
    }, options);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.entriesDeleted, 0);
    EXPECT_EQ(lines.filter("Cleanup: ** delete folder ").size(), 1);
    EXPECT_TRUE(lines.last().startsWith("Cleanup: ** delete folder ")); // nothing after the stop
    for (const char* kept : {"2024/1/1", "2024/1/2", "2024/2/16"})
        EXPECT_TRUE(exists(at(kept))) << kept;

    // The next walk starts again from the top and finishes the job.
    stop = false;
    result = capture::cleanScreenshotTree(root(), cutoff, [](const QString&) {}, options);
    EXPECT_FALSE(result.stopped);
    EXPECT_FALSE(exists(at("2024/1")));
    EXPECT_TRUE(exists(at("2024/2/16")));
}

// The capture tick makes root/year/month/day one level at a time: the folders
// of the day it writes must survive a walk that finds them empty or due.
TEST_F(CleanupTree, TheFoldersOfTheDayBeingWrittenStay)
{
    struct Case {
        const char* name;
        QDate today;      // the day the walk started on
        QDate currentDay; // the day it is when a folder is judged
        QDateTime cutoff;
        QStringList make;  // empty folders; a name with files ends in "*"
        QStringList kept;
        QStringList gone;
    };
    const QDate d0331(2024, 3, 31), d0401(2024, 4, 1);
    const QList<Case> cases = {
        {"month made, day not yet", d0401, d0401, cutoff, {"2024/4", "2024/1/1*", "2023/5"}, {"2024/4"}, {"2024/1", "2023"}},
        {"year made, month not yet", QDate(2025, 1, 1), QDate(2025, 1, 1), cutoff, {"2025", "2024/1/1*"}, {"2025"}, {"2024"}},
        {"midnight during the walk", d0331, d0401, cutoff, {"2024/4", "2024/3/31*"}, {"2024/4", "2024/3/31"}, {}},
        {"a cut-off past today spares today", d0401, d0401, QDateTime(QDate(2024, 4, 3), QTime(10, 0)),
         {"2024/4/1*", "2024/4/2*", "2024/3/31*"}, {"2024/4/1", "2024/4/2"}, {"2024/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        for (QString rel : c.make) {
            if (rel.endsWith('*'))
                day(rel.chopped(1));
            else
                QDir().mkpath(at(rel));
        }
        capture::CleanupOptions options;
        options.today = c.today;
        options.currentDate = [&c] { return c.currentDay; };
        const auto result = run(c.cutoff, options);
        EXPECT_EQ(result.failures, 0);
        for (const QString& rel : c.kept)
            EXPECT_TRUE(exists(at(rel))) << rel.toStdString();
        for (const QString& rel : c.gone)
            EXPECT_FALSE(exists(at(rel))) << rel.toStdString();
    }
}

// A write cut off by the end of its process leaves its temporary file in the
// day folder. The walk deletes such files from the day folders that stay (the
// retention run and the start-up one alike), and nothing else: not a file of
// another name or kind, not what is outside a day folder, not a link's target,
// and not the temporary file of a write of this process that is going on.
TEST_F(CleanupTree, UnfinishedScreenshotFilesGoFromTheDaysThatStay)
{
    const QString outside = tmp.filePath(QStringLiteral("elsewhere.kstmp"));
    const QStringList gone = {"2024/3/31/9-30-00_disp-1_pos0x0.kstmp", "2024/3/31/9-30-4_disp-2_pos1920x0 (2).kstmp",
                              "2024/2/16/23-59-58_disp-1_pos0x0.kstmp"};
    const QStringList kept = {"2024/3/31/9-30-00_disp-1_pos0x0.jpg",  "2024/3/31/notes.kstmp",
                              "2024/3/31/9-30-00_disp-1_pos0x0.kstmp.jpg", "2024/3/31/9-31-00_disp-1_pos0x0.kstmp",
                              "2024/3/31/9-32-00_disp-1_pos0x0.kstmp",   "2024/2/backup/9-30-00_disp-1_pos0x0.kstmp"};
    for (const bool leftoversOnly : {false, true}) {
        SCOPED_TRACE(leftoversOnly ? "start-up walk" : "retention walk");
        QDir(root()).removeRecursively();
        for (const QString& rel : gone + kept)
            touch(at(rel));
        touch(outside);
        // A link of a temporary name, and a folder of one.
        QFile::remove(at("2024/3/31/9-31-00_disp-1_pos0x0.kstmp"));
        ASSERT_TRUE(QFile::link(outside, at("2024/3/31/9-31-00_disp-1_pos0x0.kstmp")));
        QFile::remove(at("2024/3/31/9-32-00_disp-1_pos0x0.kstmp"));
        ASSERT_TRUE(QDir().mkpath(at("2024/3/31/9-32-00_disp-1_pos0x0.kstmp")));

        // A write of this process has its temporary file for 9-33-00 there,
        // and is held while it looks for a free name.
        const QString busy = at("2024/3/31/9-33-00_disp-1_pos0x0");
        QFile::remove(busy + ".kstmp");
        touch(busy + ".jpg"); // the name is taken: the write asks for the next one
        QSemaphore asking, answer;
        QString written;
        std::thread writer([&] {
            written = capture::writePrivateFileAs(
                [&](int k) {
                    if (k == 0)
                        return busy + ".jpg";
                    asking.release();
                    answer.acquire();
                    return k == 1 ? busy + " (2).jpg" : QString();
                },
                "data", 4);
        });
        ASSERT_TRUE(asking.tryAcquire(1, 10000));

        capture::CleanupOptions options;
        options.leftoversOnly = leftoversOnly;
        const auto result = run(cutoff, options);
        EXPECT_TRUE(exists(busy + ".kstmp")); // before the write goes on
        answer.release();
        writer.join();
        EXPECT_EQ(written, busy + " (2).jpg");

        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(result.leftoversRemoved, 3);
        for (const QString& rel : gone)
            EXPECT_FALSE(exists(at(rel))) << rel.toStdString();
        for (const QString& rel : kept)
            EXPECT_TRUE(exists(at(rel))) << rel.toStdString();
        EXPECT_TRUE(exists(outside));
        EXPECT_TRUE(lines.contains("Cleanup: deleted 2 unfinished screenshot files of writes that were cut off in " + at("2024/3/31")))
            << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("Cleanup: deleted 1 unfinished screenshot file of writes that were cut off in " + at("2024/2/16")));
        // The start-up walk deletes nothing else and says nothing else.
        EXPECT_EQ(lines.filter("Do not delete folder").isEmpty(), leftoversOnly);
        QFile::remove(busy + " (2).jpg");
    }
}

namespace {
class CleanupTimerRun : public ::testing::Test, public CaptureFixture {
protected:
    CleanupTimerRun()
    {
        clock.advance(24 * 86400.0 + 1800); // 31 March 2024 10:00
        CleanupTimer::setRefreshDateListsHook([this] { ++refreshed; });
    }
    ~CleanupTimerRun() override { CleanupTimer::setRefreshDateListsHook(nullptr); }
    void mkday(const QString& rel)
    {
        QDir().mkpath(root() + '/' + rel);
        touch(root() + '/' + rel + "/9-0-00_disp-1_pos0x0.jpg");
    }
    // One run as the timer's tick starts it, waited for to its end on the
    // main thread (where the browser refresh arrives).
    void runPass()
    {
        QObject::connect(&timer, &CleanupTimer::passFinished, &timer, [this](const capture::CleanupResult& r) {
            ++finished;
            last = r;
        });
        timer.Event_Action();
        ASSERT_TRUE(timer.waitForPass(60000));
        QCoreApplication::processEvents();
        QObject::disconnect(&timer, &CleanupTimer::passFinished, &timer, nullptr);
    }
    CleanupTimer timer;
    int refreshed = 0;
    int finished = 0;
    capture::CleanupResult last;
};
} // namespace

TEST_F(CleanupTimerRun, NoStoreYetOnlyLogsTheRun)
{
    runPass();
    EXPECT_EQ(messages(), QStringList{"CleanupTimer Action"});
}

TEST_F(CleanupTimerRun, RetentionSettingAndBrowserRefresh)
{
    ASSERT_EQ(engine().GetCleanupDays(), 45);
    mkday("2024/2/15");
    mkday("2024/2/16");
    runPass();
    EXPECT_FALSE(exists(root() + "/2024/2/15"));
    EXPECT_TRUE(exists(root() + "/2024/2/16"));
    EXPECT_EQ(refreshed, 0); // the browser was not open

    engine().MakeForeground(true, QStringLiteral("ksBrowser"));
    mkday("2024/2/1");
    runPass();
    EXPECT_EQ(refreshed, 1);
    runPass(); // nothing expired: no refresh
    EXPECT_EQ(refreshed, 1);

    engine().SetCleanupDays(10);
    runPass();
    EXPECT_FALSE(exists(root() + "/2024/2/16"));
    EXPECT_FALSE(exists(root() + "/2024/2"));
    EXPECT_EQ(refreshed, 2);
}

// At start-up, what a write cut off by the end of the last run left goes at
// once, not at the first retention run four hours later; nothing else is
// deleted then.
TEST_F(CleanupTimerRun, StartUpRemovesTheFilesOfCutOffWrites)
{
    mkday("2024/3/31");
    mkday("2024/1/1"); // expired, but the retention run is not due
    touch(root() + "/2024/3/31/9-59-58_disp-1_pos0x0.kstmp");
    touch(root() + "/2024/1/1/9-0-00_disp-1_pos0x0.kstmp");
    capture::CreateTimers(engine());
    auto* cleanup = dynamic_cast<CleanupTimer*>(engine().CleanupTimer.get());
    ASSERT_NE(cleanup, nullptr);
    engine().ServiceTimer->stop();
    ASSERT_TRUE(cleanup->waitForPass(60000));
    EXPECT_FALSE(exists(root() + "/2024/3/31/9-59-58_disp-1_pos0x0.kstmp"));
    EXPECT_FALSE(exists(root() + "/2024/1/1/9-0-00_disp-1_pos0x0.kstmp"));
    EXPECT_TRUE(exists(root() + "/2024/3/31/9-0-00_disp-1_pos0x0.jpg"));
    EXPECT_TRUE(exists(root() + "/2024/1/1/9-0-00_disp-1_pos0x0.jpg"));
    EXPECT_EQ(messages().filter("unfinished screenshot file").size(), 2) << messages().join('\n').toStdString();
    EXPECT_TRUE(messages().filter("delete folder").isEmpty());
}

TEST_F(CleanupTimerRun, TheWalkRunsOnAWorkerAndStopsWhenAskedOnQuit)
{
    // Enough files that the walk is certainly still going when the tick returns.
    engine().MakeForeground(true, QStringLiteral("ksBrowser"));
    for (int d = 1; d <= 20; ++d) {
        const QString folder = root() + QStringLiteral("/2024/1/%1").arg(d);
        QDir().mkpath(folder);
        for (int i = 0; i < 1000; ++i)
            touch(folder + QStringLiteral("/%1.jpg").arg(i));
    }
    mkday("2024/3/31");
    QThread* refreshThread = nullptr;
    CleanupTimer::setRefreshDateListsHook([&] {
        ++refreshed;
        refreshThread = QThread::currentThread();
    });

    timer.Event_Action();
    EXPECT_TRUE(timer.passRunning()); // the tick has handed the walk over
    timer.stopPass();                  // what quitting does
    EXPECT_FALSE(timer.passRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed, 0); // a stopped walk leaves the browser alone
    int left = 0;
    for (int d = 1; d <= 20; ++d)
        left += exists(root() + QStringLiteral("/2024/1/%1").arg(d)) ? 1 : 0;
    EXPECT_GT(left, 0);

    // The next run walks the tree afresh, finishes, and refreshes the browser
    // once, on the main thread.
    const qsizetype before = messages().size();
    runPass();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(last.stopped);
    EXPECT_FALSE(exists(root() + "/2024/1"));
    EXPECT_TRUE(exists(root() + "/2024/3/31"));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(refreshThread, QThread::currentThread());
    EXPECT_EQ(messages().mid(before).filter("Cleanup: ** delete folder ").size(), left);
}
