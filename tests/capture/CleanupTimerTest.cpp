#include "CaptureTestSupport.h"
#include "capture/CleanupTimer.h"

#include <QFile>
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
    capture::CleanupResult run(const QDateTime& cutoff)
    {
        lines.clear();
        return capture::cleanScreenshotTree(root(), cutoff, [this](const QString& l) { lines << l; });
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
    CleanupTimer timer;
    int refreshed = 0;
};
} // namespace

TEST_F(CleanupTimerRun, NoStoreYetOnlyLogsTheRun)
{
    timer.Event_Action();
    EXPECT_EQ(messages(), QStringList{"CleanupTimer Action"});
}

TEST_F(CleanupTimerRun, RetentionSettingAndBrowserRefresh)
{
    ASSERT_EQ(engine().GetCleanupDays(), 45);
    mkday("2024/2/15");
    mkday("2024/2/16");
    timer.Event_Action();
    EXPECT_FALSE(exists(root() + "/2024/2/15"));
    EXPECT_TRUE(exists(root() + "/2024/2/16"));
    EXPECT_EQ(refreshed, 0); // the browser was not open

    engine().MakeForeground(true, QStringLiteral("ksBrowser"));
    mkday("2024/2/1");
    timer.Event_Action();
    EXPECT_EQ(refreshed, 1);
    timer.Event_Action(); // nothing expired: no refresh
    EXPECT_EQ(refreshed, 1);

    engine().SetCleanupDays(10);
    timer.Event_Action();
    EXPECT_FALSE(exists(root() + "/2024/2/16"));
    EXPECT_FALSE(exists(root() + "/2024/2"));
    EXPECT_EQ(refreshed, 2);
}
