#include "AppTestSupport.h"
#include "FullDisk.h"
#include "app/NamedStrings.h"
#include "app/VIRariva.h"

#include <gtest/gtest.h>

namespace {

bool anyStartsWith(const QStringList& lines, const QString& start)
{
    for (const QString& l : lines)
        if (l.startsWith(start))
            return true;
    return false;
}

TEST(EngineSettings, FirstStartWritesDefaultsAndQueuesStartupEvents)
{
    EngineFixture f;
    f.engine().InitSettings();

    EXPECT_EQ(f.readPrefs(), QByteArray("interval\t60\ncleanupDays\t45\nquality\t70\nweekStart\t1\nlastActivityID\t100\n"
                                        "EntryRoundTo\t15\ncheckForUpdates\t1\nfirstRun\t1\nappAnalyticsEnabled\t1\n"));
    EXPECT_EQ(QFileInfo(f.prefsPath()).permissions() & 0x0077, 0); // private to the user (no group/other bits)
    EXPECT_EQ(QFileInfo(f.folder()).permissions() & 0x0077, 0);
    EXPECT_EQ(f.analytics->hits, (QStringList{QStringLiteral("event|Startup:First Start|App|1|Startup"),
                                              QStringLiteral("event|Startup:MacOS|App|0|Startup"),
                                              QStringLiteral("event|Startup|App|1|Startup")}));
    EXPECT_FALSE(anyStartsWith(f.messages(), QStringLiteral("Set ")));

    Engine& e = f.engine();
    EXPECT_EQ(e.GetInterval(), 60);
    EXPECT_EQ(e.GetCleanupDays(), 45);
    EXPECT_EQ(e.GetQuality(), 70);
    EXPECT_EQ(e.WeekStart, 1);
    EXPECT_EQ(e.GetLastActivityId(), 100);
    EXPECT_EQ(e.GetEntryRoundTo(), 15);
    EXPECT_TRUE(e.GetCheckForUpdates());
    EXPECT_TRUE(e.GetAppAnalyticsEnabled());
}

TEST(EngineSettings, ExistingFileIsReadAndFixedUp)
{
    struct Case {
        const char* name;
        QByteArray file;
        qint64 roundTo;
        bool fileUnchanged;
        QStringList expectedLogStarts;
    };
    const QByteArray complete = "interval\t60\ncleanupDays\t45\nquality\t70\nweekStart\t2\nlastActivityID\t120\n"
                                "checkForUpdates\t-1\nappAnalyticsEnabled\t-1\nfirstRun\t0\n";
    const Case cases[] = {
        {"older rounding key only", complete + "timsheetRoundTo\t30\n", 30, true, {}},
        {"current rounding key", complete + "entryroundto\t60\n", 60, true, {}},
        {"no rounding key", complete, 15, false, {QStringLiteral("Set entry rounding to 15 minute increments")}},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.writePrefs(c.file);
        f.engine().InitSettings();
        EXPECT_EQ(f.engine().GetEntryRoundTo(), c.roundTo) << c.name;
        EXPECT_EQ(f.readPrefs() == c.file, c.fileUnchanged) << c.name;
        EXPECT_EQ(f.engine().WeekStart, 2) << c.name;
        EXPECT_EQ(f.engine().GetLastActivityId(), 120) << c.name;
        EXPECT_FALSE(f.engine().GetCheckForUpdates()) << c.name;
        EXPECT_FALSE(f.engine().GetAppAnalyticsEnabled()) << c.name;
        for (const QString& s : c.expectedLogStarts)
            EXPECT_TRUE(f.messages().contains(s)) << c.name;
        // An existing file is not a first start.
        EXPECT_EQ(f.analytics->hits, QStringList{QStringLiteral("event|Startup|App|1|Startup")}) << c.name;
    }
}

TEST(EngineSettings, MissingSwitchesAndZeroAnalytics)
{
    EngineFixture f;
    f.writePrefs("interval\t30\nappAnalyticsEnabled\t0\nLastActivityId\t150\nweekStart\t1\nEntryRoundTo\t15\n");
    f.engine().InitSettings();
    EXPECT_TRUE(f.engine().GetAppAnalyticsEnabled());
    EXPECT_TRUE(f.engine().GetCheckForUpdates());
    EXPECT_EQ(f.engine().GetLastActivityId(), 150); // read under another letter case
    EXPECT_TRUE(f.messages().contains(QStringLiteral("Set new CheckForUpdates true")));
    NamedStrings reread(f.prefsPath());
    EXPECT_EQ(reread.Get(QStringLiteral("appAnalyticsEnabled"), QString()), QStringLiteral("0"));
    EXPECT_EQ(reread.Get(QStringLiteral("checkForUpdates"), QString()), QStringLiteral("1"));
}

TEST(EngineSettings, OutOfRangeValuesFallBackToNearestAllowed)
{
    struct Case {
        QByteArray file;
        qint64 interval, cleanupDays, quality, roundTo;
    };
    const Case cases[] = {
        {"interval\t0\ncleanupDays\t0\nquality\t5\nEntryRoundTo\t20\n", 2, 2, 25, 15},
        {"interval\t100000\ncleanupDays\t5000\nquality\t500\nEntryRoundTo\t1000\n", 999, 999, 100, 120},
        {"interval\tabc\ncleanupDays\t-3\nquality\t70\nEntryRoundTo\t11\n", 2, 2, 70, 10},
        {"interval\t90\ncleanupDays\t30\nquality\t80\nEntryRoundTo\t60\n", 90, 30, 80, 60},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.writePrefs(c.file + "weekStart\t1\ncheckForUpdates\t1\n");
        f.engine().InitSettings();
        EXPECT_EQ(f.engine().GetInterval(), c.interval) << c.file.constData();
        EXPECT_EQ(f.engine().GetCleanupDays(), c.cleanupDays) << c.file.constData();
        EXPECT_EQ(f.engine().GetQuality(), c.quality) << c.file.constData();
        EXPECT_EQ(f.engine().GetEntryRoundTo(), c.roundTo) << c.file.constData();
    }
}

TEST(EngineSettings, UnreadableFileIsNeverOverwritten)
{
    EngineFixture f;
    // A folder where the file should be: it exists but cannot be read as a file.
    QDir().mkpath(f.prefsPath());
    QFile keep(QDir(f.prefsPath()).filePath(QStringLiteral("keep")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    f.engine().InitSettings();
    EXPECT_FALSE(f.engine().prefsWritable());
    EXPECT_EQ(f.engine().GetInterval(), 60);
    EXPECT_TRUE(QFileInfo(f.prefsPath()).isDir());
    EXPECT_TRUE(keep.exists());
    // The fix-ups ran in memory but nothing tried to write over the file.
    EXPECT_TRUE(f.prompter.messages().isEmpty());
    EXPECT_TRUE(anyStartsWith(f.messages(), QStringLiteral("Could not read the settings file ")));
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray out(size, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return out;
}

TEST(EngineSettings, DamagedFileIsSetAsideAndDefaultsAreWritten)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray huge;
    huge.reserve(NamedStrings::kMaxFileSize + 16);
    while (huge.size() <= NamedStrings::kMaxFileSize)
        huge += "interval\t30\n";
    const Case cases[] = {
        {"64 KB of random bytes", randomBytes(64 * 1024, 7)},
        {"settings with a NUL byte", QByteArray("interval\t30\n\0quality\t80\n", 25)},
        {"not UTF-8", QByteArray("interval\t30\nname\t\xff\xfe\xfd\n")},
        {"larger than any settings file", huge},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.writePrefs(c.content);
        f.engine().InitSettings();

        const QStringList aside = QDir(f.folder()).entryList({QStringLiteral("Kestrome.preferences.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << c.name;
        QFile kept(QDir(f.folder()).filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(kept.readAll() == c.content) << c.name;
        EXPECT_TRUE(anyStartsWith(f.messages(), QStringLiteral("The settings file ") + QDir::toNativeSeparators(f.prefsPath())
                                                    + QStringLiteral(" is damaged and was kept as ")))
            << c.name;
        // Defaults in use and on disk; not a first start.
        EXPECT_EQ(f.engine().GetInterval(), 60) << c.name;
        EXPECT_EQ(f.engine().GetQuality(), 70) << c.name;
        EXPECT_TRUE(f.engine().prefsWritable()) << c.name;
        EXPECT_EQ(f.readPrefs(), QByteArray("interval\t60\ncleanupDays\t45\nquality\t70\nweekStart\t1\nlastActivityID\t100\n"
                                            "EntryRoundTo\t15\ncheckForUpdates\t1\nfirstRun\t0\nappAnalyticsEnabled\t1\n"))
            << c.name;
        EXPECT_EQ(f.analytics->hits, QStringList{QStringLiteral("event|Startup|App|1|Startup")}) << c.name;
    }
}

// A setting changed while the disk is full: the settings file keeps every
// setting it held, no temporary file is left, and the failure is shown.
TEST(EngineSettings, AFullDiskKeepsTheSettingsFileAndSaysSo)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    EngineFixture f;
    QStringList shown;
    VIRariva::setShowHook([&shown](const QString& m) { shown << m; });
    testsupport::FullDisk disk(256 * 1024, f.folder());
    ASSERT_TRUE(disk.mounted());
    const QByteArray old = "interval\t2\ncleanupDays\t30\nquality\t55\nweekStart\t2\nlastActivityID\t120\n"
                           "EntryRoundTo\t15\ncheckForUpdates\t1\nfirstRun\t0\nappAnalyticsEnabled\t1\n";
    f.writePrefs(old);
    disk.fill();
    f.engine().InitSettings();
    ASSERT_EQ(f.readPrefs(), old);
    ASSERT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();

    f.engine().SetCheckForUpdates(false);
    f.engine().SetInterval(5);
    VIRariva::setShowHook({});

    EXPECT_EQ(f.readPrefs(), old);
    EXPECT_EQ(disk.entries(), (QStringList{QStringLiteral("Kestrome.preferences"), testsupport::FullDisk::fillerName()}));
    // Told once, in the user's words, without the log window's heading; the
    // log keeps the file and the system's reason for each try.
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(f.logWindowShown, 0);
    ASSERT_EQ(f.prompter.messages().size(), 1) << f.prompter.messages().join(u'\n').toStdString();
    EXPECT_TRUE(f.prompter.messages().first().startsWith(QStringLiteral("The settings could not be saved: the disk is full.")))
        << f.prompter.messages().first().toStdString();
    const QString message = QStringLiteral("Can't create the text file \"") + f.prefsPath() + QStringLiteral("\": ");
    EXPECT_EQ(f.messages().filter(message).size(), 2);
    NamedStrings next(f.prefsPath());
    EXPECT_EQ(next.Get(QStringLiteral("interval"), QString()), QStringLiteral("2"));
    EXPECT_EQ(next.Get(QStringLiteral("cleanupDays"), QString()), QStringLiteral("30"));
}

// A setting the full disk refused is not lost: the settings file stays
// behind, is written by the next try once there is room again (the same
// value typed again, another setting, closing the preferences, exit), and the
// user hears of the fault once while it lasts.
TEST(EngineSettings, ASettingRefusedByAFullDiskIsWrittenOnceThereIsRoom)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    struct Way {
        const char* name;
        std::function<void(EngineFixture&)> retry;
    };
    const Way ways[] = {
        {"the same value again", [](EngineFixture& f) { f.engine().SetInterval(5); }},
        {"another setting", [](EngineFixture& f) { f.engine().SetWeekStart(3); }},
        {"closing the preferences", [](EngineFixture& f) { f.engine().SaveSettingsIfBehind(); }},
        {"exit", [](EngineFixture& f) { f.engine().SaveSettingsAtQuit(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EngineFixture f;
        testsupport::FullDisk disk(256 * 1024, f.folder());
        ASSERT_TRUE(disk.mounted());
        f.writePrefs("interval\t60\ncleanupDays\t30\nquality\t55\nweekStart\t2\nlastActivityID\t120\n"
                     "EntryRoundTo\t15\ncheckForUpdates\t1\nfirstRun\t0\nappAnalyticsEnabled\t1\n");
        disk.fill();
        f.engine().InitSettings();

        f.engine().SetInterval(5);
        EXPECT_TRUE(f.engine().prefsBehind());
        f.engine().SetInterval(5);
        f.engine().SetQuality(55);
        f.engine().SaveSettingsIfBehind();
        EXPECT_EQ(f.prompter.messages().size(), 1) << f.prompter.messages().join(u'\n').toStdString();
        EXPECT_EQ(NamedStrings(f.prefsPath()).Get(QStringLiteral("interval"), QString()), QStringLiteral("60"));

        ASSERT_TRUE(QFile::remove(disk.filePath(testsupport::FullDisk::fillerName())));
        way.retry(f);
        EXPECT_FALSE(f.engine().prefsBehind());
        NamedStrings next(f.prefsPath());
        EXPECT_EQ(next.Get(QStringLiteral("interval"), QString()), QStringLiteral("5"));
        EXPECT_EQ(next.Get(QStringLiteral("quality"), QString()), QStringLiteral("55"));
        EXPECT_TRUE(f.messages().contains(QStringLiteral("The settings file is written again")));
    }
}

// Exit while the disk is still full: the last try fails, and the user and
// the log are told that the changes of this run are lost; at a shutdown only
// the log.
TEST(EngineSettings, ExitWhileTheDiskIsStillFullSaysTheSettingsAreLost)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "shutdown" : "exit");
        EngineFixture f;
        testsupport::FullDisk disk(256 * 1024, f.folder());
        ASSERT_TRUE(disk.mounted());
        f.writePrefs("interval\t60\nweekStart\t2\nEntryRoundTo\t15\ncheckForUpdates\t1\nfirstRun\t0\n");
        disk.fill();
        f.engine().InitSettings();
        f.engine().SetInterval(5);
        ASSERT_EQ(f.prompter.messages().size(), 1);
        f.engine().SystemShuttingDown = shutdown;
        f.engine().SaveSettingsAtQuit();
        EXPECT_EQ(f.prompter.messages().size(), shutdown ? 1 : 2);
        if (!shutdown)
            EXPECT_TRUE(f.prompter.messages().last().startsWith(
                QStringLiteral("The settings changed since the program started could not be saved: the disk is full.")));
        EXPECT_EQ(f.messages().filter(QStringLiteral("could not be saved at exit (the disk is full)")).size(), 1);
        EXPECT_EQ(NamedStrings(f.prefsPath()).Get(QStringLiteral("interval"), QString()), QStringLiteral("60"));
    }
}

TEST(EngineSettings, LinesWithoutATabAreLogged)
{
    struct Case {
        QByteArray file;
        qint64 dropped;
    };
    const Case cases[] = {
        {"interval\t30\nnot a setting\nweekStart\t1\nalso none\r\n", 2},
        {"interval\t30\n#\ta comment\n\nweekStart\t1\n", 0},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.writePrefs(c.file + "checkForUpdates\t1\nEntryRoundTo\t15\n");
        f.engine().InitSettings();
        EXPECT_EQ(f.engine().GetInterval(), 30);
        const QString line = QStringLiteral("The settings file has %1 line(s) without a tab; they hold no setting and are dropped when the settings are saved").arg(c.dropped);
        EXPECT_EQ(f.messages().contains(line), c.dropped > 0) << c.file.constData() << f.messages().join('\n').toStdString();
        EXPECT_EQ(QDir(f.folder()).entryList({QStringLiteral("*.unreadable-*")}).size(), 0);
    }
}

TEST(EngineSettings, WeekStartAndActivityCounterAreRangeChecked)
{
    struct Case {
        QByteArray file;
        qint64 weekStart, lastActivityId;
        QStringList logged;
    };
    const Case cases[] = {
        {"weekStart\t9\nlastActivityID\t-1\n", 7, 100,
         {QStringLiteral("Setting weekStart is out of range (9), using 7"), QStringLiteral("Setting lastActivityID is out of range (-1), using 100")}},
        {"weekStart\t-2\nlastActivityID\t-50\n", 1, 100,
         {QStringLiteral("Setting weekStart is out of range (-2), using 1"), QStringLiteral("Setting lastActivityID is out of range (-50), using 100")}},
        {"weekStart\t7\nlastActivityID\t1\n", 7, 1, {}},
        {"weekStart\t1\nlastActivityID\t150\n", 1, 150, {}},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.writePrefs(c.file + "checkForUpdates\t1\nEntryRoundTo\t15\n");
        f.engine().InitSettings();
        EXPECT_EQ(f.engine().WeekStart, c.weekStart) << c.file.constData();
        EXPECT_EQ(f.engine().GetLastActivityId(), c.lastActivityId) << c.file.constData();
        QStringList outOfRange;
        for (const QString& m : f.messages())
            if (m.startsWith(QStringLiteral("Setting ")))
                outOfRange << m;
        EXPECT_EQ(outOfRange, c.logged) << c.file.constData();
    }
}

TEST(EngineSettings, FolderAndFileAreMadePrivateAtEveryStart)
{
    EngineFixture f;
    f.writePrefs("interval\t60\nweekStart\t1\ncheckForUpdates\t1\nEntryRoundTo\t15\n");
    ASSERT_TRUE(QFile::setPermissions(f.folder(), QFileDevice::Permissions(0x7755)));
    ASSERT_TRUE(QFile::setPermissions(f.prefsPath(), QFileDevice::Permissions(0x6644)));
    f.engine().InitSettings();
    EXPECT_EQ(QFileInfo(f.folder()).permissions(), QFileDevice::Permissions(0x7700));
    EXPECT_EQ(QFileInfo(f.prefsPath()).permissions(), QFileDevice::Permissions(0x6600));
}

TEST(EngineSettings, ActivityIdCounterFollowsStoredActivities)
{
    EngineFixture f;
    f.writePrefs("weekStart\t1\nEntryRoundTo\t15\ncheckForUpdates\t1\nlastActivityID\t100\n"
                 "activities\t[{\"id\":101,\"name\":\"a\"},{\"id\":250,\"name\":\"b\"},{\"id\":180,\"name\":\"c\"}]\n");
    f.engine().InitSettings();
    EXPECT_EQ(f.engine().GetLastActivityId(), 250);
    QStringList warnings;
    for (const QString& m : f.messages())
        if (m.startsWith(QStringLiteral("Warning: LastActivityID")))
            warnings << m;
    EXPECT_EQ(warnings, (QStringList{
                            QStringLiteral("Warning: LastActivityID currently set to 100 but found an activity with ID 101, value will be increased to this number"),
                            QStringLiteral("Warning: LastActivityID currently set to 101 but found an activity with ID 250, value will be increased to this number")}));
    EXPECT_TRUE(f.readPrefs().toLower().contains("lastactivityid\t250\n"));
}

TEST(EngineSettings, InvalidActivitiesAreReportedAndCounterKept)
{
    for (const char* bad : {"not json", "[{\"id\":\"x\"}]", "[5]", "[{\"name\":\"no id\"}]"}) {
        EngineFixture f;
        f.writePrefs(QByteArray("weekStart\t1\nEntryRoundTo\t15\ncheckForUpdates\t1\nlastActivityID\t100\nactivities\t") + bad + "\n");
        f.engine().InitSettings();
        EXPECT_EQ(f.engine().GetLastActivityId(), 100) << bad;
        EXPECT_EQ(f.prompter.messages(),
                  QStringList{QStringLiteral("Error trying to validate LastActivityID -- the stored activities value doesn't appear to be valid JSON")})
            << bad;
        EXPECT_EQ(f.logWindowShown, 1) << bad;
    }
}

TEST(EngineSettings, SettersLogSaveAndSkipEqualValues)
{
    EngineFixture f;
    f.engine().InitSettings();
    Engine& e = f.engine();
    e.ServiceTimer = std::make_unique<QTimer>();
    e.ServiceTimer->setInterval(5000);

    const qsizetype before = e.AppLog.size();
    e.SetInterval(60);
    EXPECT_EQ(e.AppLog.size(), before);
    EXPECT_EQ(e.ServiceTimer->interval(), 5000);
    e.SetInterval(120);
    EXPECT_EQ(f.messages().last(), QStringLiteral("Set new interval 120 seconds"));
    EXPECT_EQ(e.ServiceTimer->interval(), 120000);
    EXPECT_TRUE(f.readPrefs().contains("interval\t120\n"));

    e.SetAppAnalyticsEnabled(true);
    e.SetAppAnalyticsEnabled(true);
    EXPECT_EQ(f.messages().count(QStringLiteral("Set new AppAnalyticsEnabled true")), 2);

    e.SetQuality(85);
    e.SetCleanupDays(10);
    e.SetWeekStart(2);
    e.SetEntryRoundTo(30);
    EXPECT_EQ(f.messages().mid(f.messages().size() - 4),
              (QStringList{QStringLiteral("Set new quality 85%"), QStringLiteral("Set new cleanup setting 10 days"),
                           QStringLiteral("Set new week start 2"), QStringLiteral("Set entry rounding to 30 minute increments")}));
    NamedStrings reread(f.prefsPath());
    EXPECT_EQ(reread.Get(QStringLiteral("quality"), QString()), QStringLiteral("85"));
    EXPECT_EQ(reread.Get(QStringLiteral("EntryRoundTo"), QString()), QStringLiteral("30"));
}

TEST(EngineSettings, ActivityCounterOnlyRises)
{
    EngineFixture f;
    f.engine().InitSettings();
    Engine& e = f.engine();
    e.SetLastActivityId(140);
    EXPECT_EQ(e.GetLastActivityId(), 140);
    const QByteArray saved = f.readPrefs();
    e.SetLastActivityId(120);
    EXPECT_EQ(e.GetLastActivityId(), 140);
    EXPECT_EQ(f.readPrefs(), saved);
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_EQ(f.prompter.messages().first(),
              QStringLiteral("An error occured\n\nTried to rollback LastActivityID to 120 from 140, but this counter is only allowed to increment."));
}

TEST(EngineSettings, ActivitiesTextIsStoredWithoutLineEndsAndCaseChangesSaved)
{
    EngineFixture f;
    f.engine().InitSettings();
    Engine& e = f.engine();
    int refreshed = 0;
    e.hooks.refreshActivityLists = [&] { ++refreshed; };

    e.SetActivities(QStringLiteral("[{\"id\":101,\r\n\"name\":\"Design\"}]"));
    EXPECT_EQ(e.GetActivities(), QStringLiteral("[{\"id\":101,\"name\":\"Design\"}]"));
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(f.messages().contains(QStringLiteral("Set new activities settings: 28 chars")));

    // The same text again changes nothing; a change of letter case is a change
    // (a renamed activity, a case-sensitive token) and is saved.
    e.SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"Design\"}]"));
    EXPECT_EQ(refreshed, 1);
    e.SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"DESIGN\"}]"));
    EXPECT_EQ(e.GetActivities(), QStringLiteral("[{\"id\":101,\"name\":\"DESIGN\"}]"));
    EXPECT_EQ(refreshed, 2);
    EXPECT_TRUE(f.readPrefs().contains("\"name\":\"DESIGN\""));

    e.SetActivities(QString());
    EXPECT_TRUE(e.GetActivities().isEmpty());
    EXPECT_FALSE(f.readPrefs().contains("activities"));

    e.SetPublishTargets(QStringLiteral("[{\"name\":\"T\",\"tag\":\"b\",\"settings\":{}}]"));
    EXPECT_TRUE(f.readPrefs().contains("publishTargets\t[{\"name\":\"T\",\"tag\":\"b\",\"settings\":{}}]\n"));
}

TEST(EngineSettings, SetActivityNameUpsertsAndKeepsReservedColumns)
{
    EngineFixture f;
    f.engine().InitSettings();
    f.engine().InitTimeDatabase();
    Engine& e = f.engine();
    ASSERT_TRUE(e.SetActivityName(101, QStringLiteral("Design"), true, QStringLiteral("{}"), 0, QString()));
    e.TimeDB->SQLExecute(QStringLiteral("UPDATE activities SET tag = 7, meta = 'm' WHERE id = 101"));
    ASSERT_TRUE(e.SetActivityName(101, QStringLiteral("Review"), false, QStringLiteral("{\"x\":1}"), 3, QStringLiteral("ignored")));
    auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT name, publish, mappings, tag, meta FROM activities WHERE id = 101"));
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->IdxField(1).toString(), QStringLiteral("Review"));
    EXPECT_EQ(rs->IdxField(2).toLongLong(), 0);
    EXPECT_EQ(rs->IdxField(3).toString(), QStringLiteral("{\"x\":1}"));
    EXPECT_EQ(rs->IdxField(4).toLongLong(), 7);
    EXPECT_EQ(rs->IdxField(5).toString(), QStringLiteral("m"));

    e.TimeDB->SQLExecute(QStringLiteral("DROP TABLE activities"));
    EXPECT_FALSE(e.SetActivityName(102, QStringLiteral("X"), true, QString(), 0, QString()));
    EXPECT_TRUE(anyStartsWith(f.messages(), QStringLiteral("Activity Set Error: 1 - no such table: activities")));
    EXPECT_EQ(f.messages().last(), QStringLiteral("Reporting may be incorrect or fail to work"));
}

TEST(EngineSettings, ScreenCastTokenIsKeptForTheNextStartAndNeverLogged)
{
    const QString token = QStringLiteral("c0ffee-portal-token");
    EngineFixture f;
    f.engine().InitSettings();
    EXPECT_TRUE(f.engine().GetScreenCastToken().isEmpty());
    f.engine().SetScreenCastToken(token + QStringLiteral("\n"));
    f.engine().SetScreenCastToken(token);
    EXPECT_EQ(f.messages().count(QStringLiteral("Screen recording permission kept for the next start")), 1);
    for (const QString& line : f.messages())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
    EXPECT_TRUE(f.readPrefs().contains("screenCastRestoreToken\tc0ffee-portal-token\n"));
    EXPECT_EQ(QFileInfo(f.prefsPath()).permissions() & 0x0077, 0);

    // The next start reads it back.
    f.app.Engine = std::make_unique<Engine>();
    f.engine().InitSettings();
    EXPECT_EQ(f.engine().GetScreenCastToken(), token);
}

} // namespace
