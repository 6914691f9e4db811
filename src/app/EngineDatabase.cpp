#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/SQLiteHelpers.h"
#include "app/modScreenshots.h"
#include "platform/AppData.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {
const QString kAPP = QStringLiteral("APP");

const QString kCreateEntries = QStringLiteral(
    "CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, activityId INTEGER, entry TEXT, tag INTEGER, meta TEXT, CONSTRAINT un_dateTime_2 UNIQUE (dateTime))");
const QString kCreateActivities = QStringLiteral(
    "CREATE TABLE activities (id INTEGER PRIMARY KEY, name TEXT, publish INTEGER, mappings TEXT, tag INTEGER, meta TEXT)");
const QString kCreateMigrations = QStringLiteral(
    "CREATE TABLE migrations (id INTEGER PRIMARY KEY, no INTEGER, name TEXT, dtApplied TEXT, CONSTRAINT un_migration_dtApplied_1 UNIQUE (dtApplied), CONSTRAINT un_migration_name_1 UNIQUE (name))");

const QString kMigration1000 = QStringLiteral("create migrations table");
const QString kMigration1001 = QStringLiteral("create activities table");
const QString kMigration1002 = QStringLiteral("rename jobId to activityId and remove fk_job");

const QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QStringList tableNames(const platform::db::DatabasePtr& db, bool* ok)
{
    QStringList names;
    platform::db::RecordSetPtr rs = db->TableSchema();
    *ok = rs != nullptr;
    if (!rs)
        return names;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        names << rs->IdxField(1).toString();
    rs->Close();
    return names;
}

bool hasTable(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// A table that is already there means its migration's work is done.
void forgiveAlreadyExists(const platform::db::DatabasePtr& db)
{
    if (db->Error() && db->ErrorMessage().contains(QLatin1String("already exists"), Qt::CaseInsensitive))
        db->restoreErrorState({});
}
} // namespace

void Engine::InitTimeDatabase()
{
    if (m_appDataFolder.isEmpty())
        m_appDataFolder = platform::applicationDataFolder();
    TimeDB = platform::db::Database::create();
    TimeDB->DatabaseFile = QDir(m_appDataFolder).filePath(QStringLiteral("time.db"));

    bool created = false;
    if (!QFileInfo::exists(TimeDB->DatabaseFile)) {
        // The file is made private before SQLite opens it, so a kill at any
        // moment never leaves it readable by others.
        QFile empty(TimeDB->DatabaseFile);
        if (empty.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivate))
            empty.close();
        if (!TimeDB->CreateDatabaseFile()) {
            showLogWindow();
            const QString msg = QStringLiteral("Could not create time.db: ") + TimeDB->ErrorMessage();
            Log(kAPP, msg, false);
            platform::prompter().ErrorBox(msg, platform::MessageDialogSpec::Icon::Stop);
        } else {
            created = true;
        }
    }

    if (QFileInfo::exists(TimeDB->DatabaseFile)) {
        QFile::setPermissions(TimeDB->DatabaseFile, kPrivate);
        if (!TimeDB->Connect()) {
            showLogWindow();
            const QString msg = QStringLiteral("Could not open time.db: ") + TimeDB->ErrorMessage();
            Log(kAPP, msg, false);
            platform::prompter().ErrorBox(msg, platform::MessageDialogSpec::Icon::Stop);
        } else {
            ensureTables(created);
            if (!SQLiteHelpers::TableExists(TimeDB, QStringLiteral("migrations"))) {
                Log(kAPP, QStringLiteral("DB Update 1000: create migrations table"), false);
                TimeDB->SQLExecute(kCreateMigrations);
                forgiveAlreadyExists(TimeDB);
                MigrationCheckErrorsAndLog(1000, kMigration1000);
            }
            if (!MigrationApplied(1001, kMigration1001)) {
                TimeDB->SQLExecute(kCreateActivities);
                forgiveAlreadyExists(TimeDB);
                MigrationCheckErrorsAndLog(1001, kMigration1001);
            }

            bool hasActivityId = false;
            if (auto columns = TimeDB->FieldSchema(QStringLiteral("entries"))) {
                for (columns->MoveFirst(); !columns->EOF_(); columns->MoveNext()) {
                    if (columns->IdxField(1).toString().compare(QLatin1String("activityId"), Qt::CaseInsensitive) == 0) {
                        hasActivityId = true;
                        break;
                    }
                }
                columns->Close();
            } else {
                Log(kAPP, QStringLiteral("entriesSchema nil"), false);
            }
            if (!hasActivityId && !MigrationApplied(1002, kMigration1002))
                backupAndRebuildEntries();
        }
    }

    TimeDB->SQLExecute(QStringLiteral("PRAGMA foreign_keys=off;"));
    TimeDB->SQLExecute(QStringLiteral("DROP TABLE IF EXISTS jobs"));
}

void Engine::ensureTables(bool created)
{
    // Whatever an earlier run left behind when it was killed (an empty file,
    // a file without tables, a missing table), the tables are completed here
    // before the migrations look at them.
    bool ok = false;
    const QStringList present = tableNames(TimeDB, &ok);
    if (!ok)
        return; // the migrations report what is wrong with the file
    const bool noEntries = !hasTable(present, QStringLiteral("entries"));
    const bool noMigrations = !hasTable(present, QStringLiteral("migrations"));

    // A file without entries is new or was left incomplete: entries and
    // migrations are made in one transaction, so that a kill leaves both or
    // neither. (Entries without migrations is the older layout: migration
    // 1000 makes that table.)
    if (noEntries) {
        if (!created)
            Log(kAPP, QStringLiteral("time.db has no entries table; creating ")
                          + (noMigrations ? QStringLiteral("the entries and migrations tables") : QStringLiteral("the entries table")),
                false);
        QStringList steps = {QStringLiteral("BEGIN TRANSACTION;"), kCreateEntries};
        if (noMigrations)
            steps << kCreateMigrations;
        steps << QStringLiteral("COMMIT;");
        for (const QString& sql : steps) {
            TimeDB->SQLExecute(sql);
            if (TimeDB->Error())
                break;
        }
        if (TimeDB->Error()) {
            const platform::db::ErrorState kept = TimeDB->errorState();
            if (TimeDB->inTransaction())
                TimeDB->SQLExecute(QStringLiteral("ROLLBACK"));
            TimeDB->restoreErrorState(kept);
            Log(kAPP, QStringLiteral("Could not create the tables of time.db: ") + QString::number(TimeDB->ErrorCode())
                          + QLatin1Char(' ') + TimeDB->ErrorMessage(),
                false);
            return;
        }
    }

    // Migration 1001 recorded but its table gone: make the table again.
    // (Not recorded, migration 1001 itself makes it.)
    if (!noMigrations && !hasTable(present, QStringLiteral("activities"))) {
        auto rs = TimeDB->SQLSelect(QStringLiteral("SELECT count(*) FROM migrations WHERE no = 1001"));
        const bool recorded = rs && rs->IdxField(1).toLongLong() > 0;
        if (rs)
            rs->Close();
        if (recorded) {
            Log(kAPP, QStringLiteral("time.db has no activities table; creating it"), false);
            TimeDB->SQLExecute(kCreateActivities);
            if (TimeDB->Error())
                Log(kAPP, QStringLiteral("Could not create the activities table: ") + QString::number(TimeDB->ErrorCode())
                              + QLatin1Char(' ') + TimeDB->ErrorMessage(),
                    false);
        }
    }
    TimeDB->restoreErrorState({});
}

void Engine::backupAndRebuildEntries()
{
    Log(kAPP, QStringLiteral("Backup time.db file..."), false);
    TimeDB->Close();

    const QString dbPath = TimeDB->DatabaseFile;
    const QString stamp = QString::number(platform::clock().microseconds(), 'f', 10).remove(QLatin1Char('.'));
    const QString backupPath = QFileInfo(dbPath).dir().filePath(QStringLiteral("time_1002_rename_jobId_") + stamp + QStringLiteral(".bkp"));
    QFile::copy(dbPath, backupPath);
    // Every copy stays where it was made, also those of earlier attempts: a
    // backup is the user's file and nothing here replaces or removes it
    // (QFile::copy never overwrites).
    QFile::setPermissions(backupPath, kPrivate);

    QString dbHash, copyHash;
    try {
        dbHash = modScreenshots::MD5Hash(dbPath);
        copyHash = modScreenshots::MD5Hash(backupPath);
    } catch (const platform::RuntimeException& e) {
        Log(kAPP, QStringLiteral("Could not hash the backup of time.db: ") + e.Message(), false);
        copyHash.clear();
    }
    const bool verified = dbHash.size() > 5 && dbHash.compare(copyHash, Qt::CaseInsensitive) == 0;
    if (!verified) {
        Log(kAPP, QStringLiteral("Could not backup time.db"), false);
        showLogWindow();
        platform::prompter().ErrorBox(QStringLiteral("Could not backup time.db"), platform::MessageDialogSpec::Icon::Caution);
        // Go on with the database as it is; the migration waits for a later start.
        if (!TimeDB->Connect())
            Log(kAPP, QStringLiteral("Could not reopen time.db after backup: ") + TimeDB->ErrorMessage(), false);
        return;
    }

    Log(kAPP, QStringLiteral("DB backed up to ") + QDir::toNativeSeparators(backupPath) + QStringLiteral(" with hash ") + copyHash, false);
    if (!TimeDB->Connect()) {
        Log(kAPP, QStringLiteral("Could not reopen time.db after backup: ") + TimeDB->ErrorMessage(), false);
        showLogWindow();
        platform::prompter().ErrorBox(QStringLiteral("Could not reopen time.db  after backup: ") + TimeDB->ErrorMessage(), platform::MessageDialogSpec::Icon::Stop);
        return;
    }

    const QStringList steps = {
        QStringLiteral("PRAGMA foreign_keys=off;"),
        QStringLiteral("BEGIN TRANSACTION;"),
        QStringLiteral("ALTER TABLE entries RENAME TO _entries_old_1"),
        kCreateEntries,
        QStringLiteral("INSERT INTO entries (id, dateTime, duration, activityId, entry, tag, meta)SELECT id, dateTime, duration, jobId, entry, tag, meta FROM _entries_old_1"),
        QStringLiteral("DROP TABLE _entries_old_1"),
        QStringLiteral("COMMIT;"),
    };
    for (const QString& sql : steps) {
        TimeDB->SQLExecute(sql);
        if (TimeDB->Error())
            break;
    }
    if (TimeDB->Error() && TimeDB->inTransaction()) {
        // Nothing of a half-done rebuild stays; the failure is still reported.
        const platform::db::ErrorState kept = TimeDB->errorState();
        TimeDB->SQLExecute(QStringLiteral("ROLLBACK"));
        TimeDB->restoreErrorState(kept);
    }
    MigrationCheckErrorsAndLog(1002, kMigration1002);
}

bool Engine::MigrationApplied(qint64 no, const QString& name)
{
    auto ps = modScreenshots::CreateQueryKSW(TimeDB, QStringLiteral("SELECT * FROM migrations   WHERE no = ? AND name = ? "), {1, 3}, {no, name});
    platform::db::RecordSetPtr rs = ps->SQLSelect();
    if (!rs) {
        Log(kAPP, TimeDB->ErrorMessage(), true);
    } else if (rs->RecordCount() > 0) {
        rs->Close();
        return true;
    }
    Log(kAPP, QStringLiteral("DB Update ") + QString::number(no) + QStringLiteral(": ") + name, false);
    if (rs)
        rs->Close();
    return false;
}

void Engine::MigrationCheckErrorsAndLog(qint64 no, const QString& name)
{
    if (!TimeDB->Error() && MigrationCreateRecord(no, name)) {
        Log(kAPP, QStringLiteral("DB Update ") + QString::number(no) + QStringLiteral(" '") + name + QStringLiteral("': OK"), false);
        return;
    }
    Log(kAPP, QStringLiteral("DB Error"), false);
    Log(kAPP, QStringLiteral("DB Update ") + QString::number(no) + QStringLiteral(" '") + name + QStringLiteral("': ERROR: ")
                  + QString::number(TimeDB->ErrorCode()) + QLatin1Char(' ') + TimeDB->ErrorMessage(),
        false);
    showLogWindow();
    if (!m_migrationBoxShown) {
        m_migrationBoxShown = true;
        platform::prompter().ErrorBox(QStringLiteral("There was an error updating your time entries database. Please contact ")
                                        + AppInfo::kSupportEmail + QStringLiteral(" with the contents of the Log window."), platform::MessageDialogSpec::Icon::Stop);
    }
}

bool Engine::MigrationCreateRecord(qint64 no, const QString& name)
{
    const QDateTime now = platform::clock().now();
    if (!m_migrationStartSet) {
        m_migrationStartSet = true;
        m_migrationStart = std::floor(platform::clock().microseconds());
    }
    platform::clock().sleep(0.1);
    const double elapsed = platform::clock().microseconds() - m_migrationStart;
    const QString dtApplied = platform::sqlDateTime(now) + QLatin1Char(':') + platform::numberToText(elapsed);
    auto ps = modScreenshots::CreateQueryKSW(
        TimeDB, QStringLiteral("INSERT INTO migrations (dtApplied, no, name) VALUES (?, ?, ?) ON CONFLICT (name) DO UPDATE SET dtApplied = ?"),
        {3, 1, 3, 3}, {dtApplied, no, name, dtApplied});
    ps->SQLExecute();
    if (!TimeDB->Error())
        return true;
    Log(kAPP, QStringLiteral("Migration Create Record Error: ") + QString::number(TimeDB->ErrorCode()) + QStringLiteral(" - ") + TimeDB->ErrorMessage(), false);
    return false;
}
