#include "AppTestSupport.h"
#include "app/SQLiteHelpers.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

using platform::db::Database;

namespace {

QStringList withoutSql(const QStringList& messages)
{
    QStringList out;
    for (const QString& m : messages)
        if (!m.startsWith(QStringLiteral("[SQL] ")))
            out << m;
    return out;
}

QStringList tables(const platform::db::DatabasePtr& db)
{
    QStringList out;
    auto rs = db->SQLSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        out << rs->IdxField(1).toString();
    return out;
}

QStringList backups(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("time_1002_rename_jobId_*.bkp")}, QDir::Files);
}

// A time database of the older layout: entries with jobId, a jobs table, no migrations.
void makeOldLayout(const QString& path, bool withMeta = true)
{
    auto db = Database::create();
    db->DatabaseFile = path;
    ASSERT_TRUE(db->CreateDatabaseFile());
    db->SQLExecute(QStringLiteral("CREATE TABLE jobs (id INTEGER PRIMARY KEY, name TEXT)"));
    db->SQLExecute(withMeta
                       ? QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, jobId INTEGER REFERENCES jobs(id), entry TEXT, tag INTEGER, meta TEXT, CONSTRAINT fk_job FOREIGN KEY (jobId) REFERENCES jobs(id))")
                       : QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, jobId INTEGER, entry TEXT, tag INTEGER)"));
    db->SQLExecute(QStringLiteral("INSERT INTO jobs VALUES (7, 'Seven'), (9, 'Nine')"));
    const QString cols = withMeta ? QStringLiteral("(id, dateTime, duration, jobId, entry, tag, meta)") : QStringLiteral("(id, dateTime, duration, jobId, entry, tag)");
    for (int i = 1; i <= 50; ++i)
        db->SQLExecute(QStringLiteral("INSERT INTO entries %1 VALUES (%2, '2024-03-%3 09:%4:00', %5, %6, 'entry %2', NULL%7)")
                           .arg(cols)
                           .arg(i * 3)
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                           .arg(i * 0.25)
                           .arg(i % 2 ? 7 : 9)
                           .arg(withMeta ? QStringLiteral(", 'm%1'").arg(i) : QString()));
    ASSERT_FALSE(db->Error()) << db->ErrorMessage().toStdString();
    db->Close();
}

TEST(TimeDatabase, FirstStartCreatesCurrentLayoutAndRecordsOnlyActivities)
{
    EngineFixture f;
    modScreenshots::LogStatementsKSW = true;
    f.engine().InitSettings();
    f.engine().InitTimeDatabase();
    Engine& e = f.engine();
    ASSERT_TRUE(e.TimeDB->isConnected());
    EXPECT_EQ(tables(e.TimeDB), (QStringList{QStringLiteral("activities"), QStringLiteral("entries"), QStringLiteral("migrations")}));
    auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT no, name FROM migrations"));
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 1001);
    EXPECT_EQ(rs->IdxField(2).toString(), QStringLiteral("create activities table"));
    const QStringList log = withoutSql(f.messages());
    EXPECT_TRUE(log.contains(QStringLiteral("DB Update 1001: create activities table")));
    EXPECT_TRUE(log.contains(QStringLiteral("DB Update 1001 'create activities table': OK")));
    EXPECT_TRUE(f.messages().contains(QStringLiteral("[SQL] SELECT * FROM migrations   WHERE no = 1001 AND name = \"create activities table\" ")));
    EXPECT_TRUE(backups(f.folder()).isEmpty());
    EXPECT_EQ(QFileInfo(f.dbPath()).permissions() & 0x0077, 0);

    // The next start on that database changes nothing and logs no update.
    auto second = std::make_unique<Engine>();
    second->GA = f.analytics;
    f.app.Engine = std::move(second);
    f.app.Engine->InitSettings();
    f.app.Engine->InitTimeDatabase();
    for (const QString& m : withoutSql(f.messages()))
        EXPECT_FALSE(m.startsWith(QStringLiteral("DB Update "))) << m.toStdString();
}

TEST(TimeDatabase, OldLayoutIsBackedUpAndRebuiltWithoutLosingEntries)
{
    EngineFixture f;
    f.clock.setMicroseconds(12.5);
    QDir().mkpath(f.folder());
    makeOldLayout(f.dbPath());
    const QString hashBefore = modScreenshots::MD5Hash(f.dbPath());

    f.engine().InitSettings();
    f.engine().InitTimeDatabase();
    Engine& e = f.engine();

    const QStringList expected = {
        QStringLiteral("DB Update 1000: create migrations table"),
        QStringLiteral("DB Update 1000 'create migrations table': OK"),
        QStringLiteral("DB Update 1001: create activities table"),
        QStringLiteral("DB Update 1001 'create activities table': OK"),
        QStringLiteral("DB Update 1002: rename jobId to activityId and remove fk_job"),
        QStringLiteral("Backup time.db file..."),
    };
    QStringList log = withoutSql(f.messages());
    const qsizetype start = log.indexOf(expected.first());
    ASSERT_GE(start, 0);
    EXPECT_EQ(log.mid(start, expected.size()), expected);
    // The clock read 12.5 us at start; recording 1000 and 1001 paused 0.1 s each.
    const QString backupName = QStringLiteral("time_1002_rename_jobId_2000125000000000.bkp");
    EXPECT_EQ(backups(f.folder()), QStringList{backupName});
    const QString backupPath = QDir(f.folder()).filePath(backupName);
    EXPECT_NE(modScreenshots::MD5Hash(backupPath), hashBefore); // 1000 and 1001 ran before the copy
    EXPECT_EQ(log.value(start + expected.size()), QStringLiteral("DB backed up to ") + QDir::toNativeSeparators(backupPath)
                                                      + QStringLiteral(" with hash ") + modScreenshots::MD5Hash(backupPath));
    {
        // The copy holds the old layout with every entry.
        auto copy = Database::create();
        copy->DatabaseFile = backupPath;
        ASSERT_TRUE(copy->Connect());
        auto old = copy->SQLSelect(QStringLiteral("SELECT count(*), sum(jobId) FROM entries"));
        ASSERT_TRUE(old);
        EXPECT_EQ(old->IdxField(1).toLongLong(), 50);
        EXPECT_EQ(old->IdxField(2).toLongLong(), 25 * 7 + 25 * 9);
    }
    EXPECT_EQ(log.value(start + expected.size() + 1), QStringLiteral("DB Update 1002 'rename jobId to activityId and remove fk_job': OK"));

    EXPECT_EQ(tables(e.TimeDB), (QStringList{QStringLiteral("activities"), QStringLiteral("entries"), QStringLiteral("migrations")}));
    auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT count(*), sum(activityId), sum(id), count(DISTINCT meta) FROM entries"));
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 50);
    EXPECT_EQ(rs->IdxField(2).toLongLong(), 25 * 7 + 25 * 9);
    EXPECT_EQ(rs->IdxField(3).toLongLong(), 3 * (50 * 51 / 2));
    EXPECT_EQ(rs->IdxField(4).toLongLong(), 50);
    auto row = e.TimeDB->SQLSelect(QStringLiteral("SELECT activityId, entry, duration FROM entries WHERE id = 9"));
    EXPECT_EQ(row->IdxField(1).toLongLong(), 7);
    EXPECT_EQ(row->IdxField(2).toString(), QStringLiteral("entry 9"));
    EXPECT_DOUBLE_EQ(row->IdxField(3).toDouble(), 0.75);
    // The new table has the unique moment constraint and no foreign key.
    EXPECT_EQ(e.TimeDB->SQLSelect(QStringLiteral("PRAGMA foreign_key_list(entries)"))->RecordCount(), 0);
    e.TimeDB->SQLExecute(QStringLiteral("INSERT INTO entries (dateTime) SELECT dateTime FROM entries WHERE id = 3"));
    EXPECT_TRUE(e.TimeDB->Error());

    auto migrations = e.TimeDB->SQLSelect(QStringLiteral("SELECT no, count(DISTINCT dtApplied) FROM migrations GROUP BY no ORDER BY no"));
    EXPECT_EQ(migrations->RecordCount(), 3);
    EXPECT_EQ(e.TimeDB->SQLSelect(QStringLiteral("SELECT count(DISTINCT dtApplied) FROM migrations"))->IdxField(1).toLongLong(), 3);
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

TEST(TimeDatabase, FailedRebuildRollsBackAndIsReportedOnce)
{
    EngineFixture f;
    QDir().mkpath(f.folder());
    // No meta column: the copy statement fails inside the transaction.
    makeOldLayout(f.dbPath(), /*withMeta=*/false);
    {
        // A migrations table that cannot take records: recording 1001 fails too.
        auto db = Database::create();
        db->DatabaseFile = f.dbPath();
        ASSERT_TRUE(db->Connect());
        db->SQLExecute(QStringLiteral("CREATE TABLE migrations (id INTEGER PRIMARY KEY, no INTEGER, name TEXT)"));
    }
    f.engine().InitSettings();
    f.engine().InitTimeDatabase();
    Engine& e = f.engine();

    const QStringList log = withoutSql(f.messages());
    EXPECT_EQ(log.count(QStringLiteral("DB Error")), 2);
    bool copyFailure = false;
    for (const QString& m : log)
        if (m.startsWith(QStringLiteral("DB Update 1002 'rename jobId to activityId and remove fk_job': ERROR: 1 ")) && m.contains(QLatin1String("meta")))
            copyFailure = true;
    EXPECT_TRUE(copyFailure) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("Migration Create Record Error: 1 - ")).size() >= 1);
    EXPECT_EQ(f.prompter.messages(),
              QStringList{QStringLiteral("There was an error updating your time entries database. Please contact support@wexmoor.example with the contents of the Log window.")});
    EXPECT_EQ(f.logWindowShown, 2);

    // Nothing was lost: the old table is back in place with every row.
    EXPECT_FALSE(e.TimeDB->inTransaction());
    EXPECT_FALSE(tables(e.TimeDB).contains(QStringLiteral("_entries_old_1")));
    auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT count(*), sum(jobId) FROM entries"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 50);
    EXPECT_EQ(backups(f.folder()).size(), 1);
}

TEST(TimeDatabase, FailingRebuildKeepsEveryBackup)
{
    EngineFixture f;
    QDir().mkpath(f.folder());
    makeOldLayout(f.dbPath(), /*withMeta=*/false);
    // A backup left by an older run, older than anything made below.
    const QString earlier = QDir(f.folder()).filePath(QStringLiteral("time_1002_rename_jobId_0500000000000.bkp"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier backup");
    }
    QStringList made{QFileInfo(earlier).fileName()};
    for (int start = 1; start <= 5; ++start) {
        f.clock.setMicroseconds(start * 1000.0);
        f.app.Engine = std::make_unique<Engine>();
        f.app.Engine->hooks.showLogWindow = [] {};
        f.app.Engine->InitSettings();
        f.app.Engine->InitTimeDatabase();
        for (const QString& b : backups(f.folder()))
            if (!made.contains(b))
                made << b;
        // Each failed attempt adds its copy; none goes.
        EXPECT_EQ(backups(f.folder()).size(), start + 1) << start;
        EXPECT_TRUE(withoutSql(f.messages()).filter(QStringLiteral("Removed")).isEmpty()) << start;
    }
    EXPECT_EQ(made.size(), 6);
    QStringList all = made;
    all.sort();
    EXPECT_EQ(backups(f.folder()), all);
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("an earlier backup"));
}

TEST(TimeDatabase, IncompleteDatabaseIsCompletedBeforeTheMigrations)
{
    struct Case {
        const char* name;
        QStringList statements; // run on a new database; empty: a 0-byte file
        QString logged;         // the repair line, if any
    };
    const QString entries = QStringLiteral(
        "CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, activityId INTEGER, entry TEXT, tag INTEGER, meta TEXT, CONSTRAINT un_dateTime_2 UNIQUE (dateTime))");
    const QString migrations = QStringLiteral(
        "CREATE TABLE migrations (id INTEGER PRIMARY KEY, no INTEGER, name TEXT, dtApplied TEXT, CONSTRAINT un_migration_dtApplied_1 UNIQUE (dtApplied), CONSTRAINT un_migration_name_1 UNIQUE (name))");
    const QString record1001 = QStringLiteral("INSERT INTO migrations (no, name, dtApplied) VALUES (1001, 'create activities table', 'x')");
    const Case cases[] = {
        {"0-byte file", {}, QStringLiteral("time.db has no entries table; creating the entries and migrations tables")},
        {"file without tables", {QStringLiteral("PRAGMA user_version = 3")},
         QStringLiteral("time.db has no entries table; creating the entries and migrations tables")},
        {"migrations without entries", {migrations}, QStringLiteral("time.db has no entries table; creating the entries table")},
        {"activities not made yet", {entries, migrations}, QString()},
        {"activities recorded but gone", {entries, migrations, record1001}, QStringLiteral("time.db has no activities table; creating it")},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        QDir().mkpath(f.folder());
        {
            QFile file(f.dbPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        if (!c.statements.isEmpty()) {
            auto db = Database::create();
            db->DatabaseFile = f.dbPath();
            ASSERT_TRUE(db->Connect());
            for (const QString& sql : c.statements)
                db->SQLExecute(sql);
            ASSERT_FALSE(db->Error()) << c.name;
            db->Close();
        }
        ASSERT_TRUE(QFile::setPermissions(f.dbPath(), QFileDevice::Permissions(0x6644)));

        f.engine().InitSettings();
        f.engine().InitTimeDatabase();
        Engine& e = f.engine();
        ASSERT_TRUE(e.TimeDB->isConnected()) << c.name;
        EXPECT_EQ(tables(e.TimeDB), (QStringList{QStringLiteral("activities"), QStringLiteral("entries"), QStringLiteral("migrations")})) << c.name;
        const QStringList log = withoutSql(f.messages());
        for (const QString& m : log) {
            EXPECT_FALSE(m.contains(QLatin1String("ERROR")) || m.contains(QLatin1String("Error"))) << c.name << ": " << m.toStdString();
            EXPECT_FALSE(m.startsWith(QStringLiteral("DB Update 1002"))) << c.name << ": " << m.toStdString();
        }
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.join('\n').toStdString();
        }
        EXPECT_TRUE(f.prompter.messages().isEmpty()) << c.name;
        EXPECT_TRUE(backups(f.folder()).isEmpty()) << c.name;
        EXPECT_EQ(QFileInfo(f.dbPath()).permissions(), QFileDevice::Permissions(0x6600)) << c.name;
        // Entries can be saved, and the next start finds nothing to do.
        e.TimeDB->SQLExecute(QStringLiteral("INSERT INTO entries (dateTime, duration, activityId, entry) VALUES ('2024-03-07 09:30:00', 1, 101, 'x')"));
        EXPECT_FALSE(e.TimeDB->Error()) << c.name;
        f.app.Engine = std::make_unique<Engine>();
        f.app.Engine->InitSettings();
        f.app.Engine->InitTimeDatabase();
        for (const QString& m : withoutSql(f.messages()))
            EXPECT_FALSE(m.startsWith(QStringLiteral("DB Update ")) || m.startsWith(QStringLiteral("time.db has no"))) << c.name << ": " << m.toStdString();
    }
}

TEST(TimeDatabase, MigrationAppliedMatchesNumberAndName)
{
    EngineFixture f;
    f.engine().InitSettings();
    f.engine().InitTimeDatabase();
    Engine& e = f.engine();
    e.TimeDB->SQLExecute(QStringLiteral("INSERT INTO migrations (no, name, dtApplied) VALUES (5, 'some step', 'x')"));
    EXPECT_FALSE(e.MigrationApplied(6, QStringLiteral("some step")));
    EXPECT_FALSE(e.MigrationApplied(5, QStringLiteral("SOME STEP")));
    EXPECT_TRUE(e.MigrationApplied(5, QStringLiteral("some step")));
    ASSERT_TRUE(e.MigrationCreateRecord(6, QStringLiteral("some step")));
    auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT no, dtApplied FROM migrations WHERE name = 'some step'"));
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 5);
    EXPECT_NE(rs->IdxField(2).toString(), QStringLiteral("x"));
}

TEST(TimeDatabase, ActivityIdColumnInAnyCaseNeedsNoRebuild)
{
    EngineFixture f;
    QDir().mkpath(f.folder());
    {
        auto db = Database::create();
        db->DatabaseFile = f.dbPath();
        ASSERT_TRUE(db->CreateDatabaseFile());
        db->SQLExecute(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, ACTIVITYID INTEGER, entry TEXT, tag INTEGER, meta TEXT)"));
    }
    f.engine().InitSettings();
    f.engine().InitTimeDatabase();
    for (const QString& m : f.messages())
        EXPECT_FALSE(m.startsWith(QStringLiteral("DB Update 1002"))) << m.toStdString();
    EXPECT_TRUE(backups(f.folder()).isEmpty());
}

TEST(TimeDatabase, UnopenableFileIsReportedAndStartupGoesOn)
{
    EngineFixture f;
    QDir().mkpath(f.folder());
    {
        QFile junk(f.dbPath());
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    f.engine().InitSettings();
    EXPECT_NO_THROW(f.engine().InitTimeDatabase());
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_TRUE(f.prompter.messages().first().startsWith(QStringLiteral("Could not open time.db: ")));
    EXPECT_EQ(f.logWindowShown, 1);
    EXPECT_FALSE(f.engine().TimeDB->isConnected());
}

TEST(SQLiteHelpersTest, TableListIsFetchedOncePerDatabase)
{
    auto db = Database::create();
    db->DatabaseFile = QStringLiteral(":memory:");
    ASSERT_TRUE(db->CreateDatabaseFile());
    db->SQLExecute(QStringLiteral("CREATE TABLE alpha (x)"));
    EXPECT_TRUE(SQLiteHelpers::TableExists(db, QStringLiteral("ALPHA")));
    db->SQLExecute(QStringLiteral("CREATE TABLE beta (x)"));
    EXPECT_FALSE(SQLiteHelpers::TableExists(db, QStringLiteral("beta")));

    auto other = Database::create();
    other->DatabaseFile = QStringLiteral(":memory:");
    ASSERT_TRUE(other->CreateDatabaseFile());
    other->SQLExecute(QStringLiteral("CREATE TABLE beta (x)"));
    EXPECT_TRUE(SQLiteHelpers::TableExists(other, QStringLiteral("beta")));
}

} // namespace
