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
    // four decimal places. False when the database refused the write (a full
    // disk, a lock held by another program, a read-only folder): the
    // database's own words go to the log, not to a box, and LastFailure()
    // says in the user's words why; the caller keeps what the user typed.
    bool SetEntry(const QString& dateTime, qint64 activityId, const QString& entry, double duration);
    // Deletes the row with that key; a key without a row is no error. False
    // as SetEntry.
    bool DeleteEntry(const QString& dateTime);
    // Sends "COMMIT" for the writes before it. False when the database
    // refused it: its words go to the log, LastFailure() says why, and a
    // transaction the refusal left open is rolled back, so that no lock or
    // journal stays behind.
    bool Commit();
    // Why the last SetEntry, DeleteEntry or Commit failed, in the user's words
    // ("the disk is full"); empty after one that worked.
    QString LastFailure() const { return m_lastFailure; }
    // The user's words for an SQLite result code (primary or extended).
    static QString FailureInUserWords(int sqliteCode, const QString& databaseMessage);

private:
    bool noteResult();
    QString m_lastFailure;
};

} // namespace modScreenshots
