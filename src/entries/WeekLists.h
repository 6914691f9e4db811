#pragma once
#include "platform/db/SQLiteDatabase.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the entry browser's year, month and week pop-ups list, read from the
// entries table of the time database.
namespace entries {

// One row of the week pop-up.
struct WeekRow {
    QString label; // "2024-03-04 - 2024-03-10"
    double tag = 0; // the first day at 00:00:00 as total seconds
    QDate first;
    QDate last;
};

// The weeks that hold the dates (ascending), each listed once: a week begins
// on its week-start day (1 Sunday, 2 Monday; see WeekStartFor) and ends six
// days later.
QList<WeekRow> WeeksOfDates(const QList<QDate>& dates, qint64 weekStart);

// The three queries of the pop-ups. Each gives nullopt when the database
// gives no result; the connection then holds the error message. An object
// reads the years and months once: make a new one to see later changes.
class EntryWeekLists {
public:
    explicit EntryWeekLists(platform::db::DatabasePtr db) : m_db(std::move(db)) {}

    // The distinct years of the entries, four-digit texts, in database order
    // (ascending: the full scan reads the index on the entry time).
    std::optional<QStringList> Years() const;
    // The distinct months (two-digit texts) of the year, in database order.
    std::optional<QStringList> Months(qint64 year) const;
    // The same two lists from full scans with strftime over every entry: what
    // Years and Months fall back to when the entry times are not all of the
    // date-time form the index walk relies on.
    std::optional<QStringList> YearsByScan() const;
    std::optional<QStringList> MonthsByScan(qint64 year) const;
    // Changes whenever the entries may have changed, through this connection
    // or another one: the lists read before stay valid while it is the same.
    QString DataStamp() const;
    // The weeks holding a day of the month (a month below 1: the whole year)
    // with an entry that has a text or a duration.
    std::optional<QList<WeekRow>> Weeks(qint64 year, qint64 month, qint64 weekStart) const;
    // The days of that range with such an entry, ascending.
    std::optional<QList<QDate>> CountingDays(qint64 year, qint64 month) const;

private:
    struct YearMonth {
        QString year;
        QString month;
    };
    // The distinct (year, month) pairs in index order, found by stepping
    // through the index on the entry time a month at a time; nullopt after a
    // database error, and an empty optional inside when the walk met an entry
    // time that strftime reads as another month than its text says (the full
    // scans then give the lists).
    std::optional<std::optional<QList<YearMonth>>> walkMonths() const;

    platform::db::DatabasePtr m_db;
    // The last successful walk: Years and Months of one refresh walk once.
    mutable std::optional<std::optional<QList<YearMonth>>> m_walk;
};

} // namespace entries
