#include "capture/TimeEntries.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/modScreenshots.h"
#include "platform/Exceptions.h"

#include <QDateTime>
#include <cmath>

namespace modScreenshots {

namespace {

const QString kAPP = QStringLiteral("APP");

Engine& engine()
{
    return RequireEngine();
}

void logErrorIfAny(Engine& e)
{
    if (e.TimeDB && e.TimeDB->Error())
        e.Log(kAPP, QStringLiteral("Error: ") + QString::number(e.TimeDB->ErrorCode()) + QStringLiteral(" - ") + e.TimeDB->ErrorMessage(), true);
}

} // namespace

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

void TimeEntries::SetEntry(const QString& dateTime, qint64 activityId, const QString& entry, double duration)
{
    Engine& e = engine();
    const double hours = std::isfinite(duration) ? std::round(duration * 10000.0) / 10000.0 : 0.0;
    auto ps = CreateQueryKSW(e.TimeDB,
                             QStringLiteral("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (?, ?, ?, ?) "
                                            "ON CONFLICT (dateTime) DO UPDATE SET activityId = ?, entry = ?, duration = ?"),
                             {3, 1, 3, 2, 1, 3, 2}, {dateTime, activityId, entry, hours, activityId, entry, hours});
    ps->SQLExecute();
    logErrorIfAny(e);
}

void TimeEntries::DeleteEntry(const QString& dateTime)
{
    Engine& e = engine();
    auto ps = CreateQueryKSW(e.TimeDB, QStringLiteral("DELETE FROM entries WHERE dateTime = ?"), {3}, {dateTime});
    ps->SQLExecute();
    logErrorIfAny(e);
}

} // namespace modScreenshots
