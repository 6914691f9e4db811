#pragma once
#include "platform/db/SQLiteDatabase.h"

#include <QDate>
#include <QString>

namespace modScreenshots {

// The time entries of the entries table, keyed by the moment's date-time text
// ("2024-03-05 14:07:30"). Every statement goes through CreateQueryKSW and so
// into the application log; nothing here commits: callers send "COMMIT".
class TimeEntries {
public:
    // The entries of the seven days from the date of start (local wall-clock
    // seconds since 1 January 1904 00:00, the windows' total seconds) that
    // have a text, a duration or an activity, in time order, each with the
    // columns of its activity (null for an entry whose activity is 0 or no
    // longer exists); nullptr after a database error, which is logged and
    // shown.
    platform::db::RecordSetPtr GetEntries(qint64 start);
    platform::db::RecordSetPtr GetEntries(const QDate& firstDay);
    // Inserts the moment's row or updates activity, text and duration of the
    // row with that key (id, tag and meta stay). Durations are hours, kept to
    // four decimal places.
    void SetEntry(const QString& dateTime, qint64 activityId, const QString& entry, double duration);
    // Deletes the row with that key; a key without a row is no error.
    void DeleteEntry(const QString& dateTime);
};

} // namespace modScreenshots
