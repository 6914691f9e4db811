#include "capture/TimeEntries.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/modScreenshots.h"
#include "platform/Exceptions.h"

#include <QDateTime>
#include <sqlite3.h>
#include <cmath>

namespace modScreenshots {

namespace {

const QString kAPP = QStringLiteral("APP");

Engine& engine()
{
    return RequireEngine();
}

} // namespace

QString TimeEntries::FailureInUserWords(int sqliteCode, const QString& databaseMessage)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("the disk is full");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("another program is using the time database");
    case SQLITE_READONLY:
        return QStringLiteral("the time database cannot be written (its folder or file is read-only)");
    case SQLITE_CANTOPEN:
        return QStringLiteral("the time database cannot be opened (its folder may be read-only or missing)");
    case SQLITE_IOERR:
        return QStringLiteral("the disk could not be written");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("the time database is damaged");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("the time database may not be written");
    default:
        return databaseMessage.isEmpty() ? QStringLiteral("the time database refused the change")
                                         : QStringLiteral("the time database refused the change (") + databaseMessage +
                                               QStringLiteral(")");
    }
}

bool TimeEntries::noteResult()
{
    Engine& e = engine();
    if (!e.TimeDB) {
        m_lastFailure = QStringLiteral("the time database is not open");
        return false;
    }
    if (!e.TimeDB->Error()) {
        m_lastFailure.clear();
        return true;
    }
    const int code = e.TimeDB->ErrorCode();
    const QString message = e.TimeDB->ErrorMessage();
    e.Log(kAPP, QStringLiteral("Error: ") + QString::number(code) + QStringLiteral(" - ") + message, false);
    m_lastFailure = FailureInUserWords(code, message);
    return false;
}

platform::db::RecordSetPtr TimeEntries::GetEntries(qint64 start)
{
    // Local wall-clock seconds since 1 January 1904, as the windows keep
    // their moments; only the calendar date counts.
    const qint64 days = start >= 0 ? start / 86400 : -((-start + 86399) / 86400);
    return GetEntries(QDate(1904, 1, 1).addDays(days));
}

platform::db::RecordSetPtr TimeEntries::GetEntries(const QDate& firstDay)
{
    Engine& e = engine();
    const QString first = firstDay.toString(QStringLiteral("yyyy-MM-dd"));
    const QString last = firstDay.addDays(7).toString(QStringLiteral("yyyy-MM-dd"));
    // Entries without an activity (0, or one that was removed) are listed
    // too, so that the user can see them and pick one; publishing leaves
    // them out (entries::PublishableEntries).
    auto ps = CreateQueryKSW(e.TimeDB,
                             QStringLiteral("SELECT *, activities.publish as publish FROM entries LEFT JOIN activities ON "
                                            "activities.id = entries.activityId  WHERE (entry != '' OR duration != 0 OR "
                                            "activityId != 0)     AND dateTime >= ? AND dateTime <= ?   ORDER BY dateTime"),
                             {3, 3}, {first, last});
    platform::db::RecordSetPtr rs = ps->SQLSelect();
    if (!rs)
        e.Log(kAPP, e.TimeDB->ErrorMessage(), true);
    return rs;
}

bool TimeEntries::Commit()
{
    Engine& e = engine();
    if (e.TimeDB)
        e.TimeDB->SQLExecute(QStringLiteral("COMMIT"));
    if (noteResult())
        return true;
    if (e.TimeDB && e.TimeDB->inTransaction())
        e.TimeDB->RollbackWork(QString(), true);
    return false;
}

bool TimeEntries::SetEntry(const QString& dateTime, qint64 activityId, const QString& entry, double duration)
{
    Engine& e = engine();
    const double hours = std::isfinite(duration) ? std::round(duration * 10000.0) / 10000.0 : 0.0;
    auto ps = CreateQueryKSW(e.TimeDB,
                             QStringLiteral("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (?, ?, ?, ?) "
                                            "ON CONFLICT (dateTime) DO UPDATE SET activityId = ?, entry = ?, duration = ?"),
                             {3, 1, 3, 2, 1, 3, 2}, {dateTime, activityId, entry, hours, activityId, entry, hours});
    ps->SQLExecute();
    return noteResult();
}

bool TimeEntries::DeleteEntry(const QString& dateTime)
{
    Engine& e = engine();
    auto ps = CreateQueryKSW(e.TimeDB, QStringLiteral("DELETE FROM entries WHERE dateTime = ?"), {3}, {dateTime});
    ps->SQLExecute();
    return noteResult();
}

} // namespace modScreenshots
