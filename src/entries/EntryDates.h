#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Dates as the entry browser keeps them: entry keys are SQL date-time texts
// ("2024-03-05 14:07:30", local time) and weeks travel as "total seconds",
// local wall-clock seconds since 1 January 1904 00:00.
namespace entries {

// Local wall-clock seconds since 1904-01-01 00:00 of a date at 00:00:00, and
// of a date and time (milliseconds dropped).
double TotalSeconds(const QDate& date);
double TotalSeconds(const QDateTime& dateTime);
// The calendar date of a total-seconds value (the time of day is dropped).
QDate DateFromTotalSeconds(double totalSeconds);

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS".
QString SqlDate(const QDate& date);
QString SqlDateTime(const QDateTime& dateTime);

// The date and time of day an SQL date-time text shows, read as
// ParseSqlDateTime reads it but whether or not the local time zone has that
// time (a key written in another zone may name an hour skipped here).
struct WallClock {
    QDate date;
    QTime time;
};
std::optional<WallClock> ReadSqlWallClock(const QString& text);

// The moment a local wall-clock time names, in milliseconds since 1970 UTC,
// through the system time zone. A time that a clock change repeats is its
// first occurrence; a time that a clock change skips is read with the offset
// in force before the change (02:30 on a day the clocks go from 02:00 to
// 03:00 is 03:30). nullopt for an invalid date or time.
std::optional<qint64> LocalMoment(const WallClock& wallClock);

// The time that passed between two local wall-clock times, in milliseconds,
// clock changes included; nullopt when either does not read.
std::optional<qint64> ElapsedMsecs(const WallClock& start, const WallClock& end);

// Reads an SQL date-time text in local time: "YYYY-MM-DD HH:MM:SS" (month,
// day and hour may have one digit) or, as the database may hold them, with a
// "T" in place of the blank, without the seconds, or a date alone (00:00:00).
// Anything else, an impossible date or a local time that does not exist
// gives nullopt.
std::optional<QDateTime> ParseSqlDateTime(const QString& text);

// The weekday of a date as the "weekStart" setting numbers them: 1 Sunday to
// 7 Saturday.
int WeekdayNumber(const QDate& date);

// The first day of the week that holds the date, for a week start of 1
// (Sunday) to 7 (Saturday); any other week start counts as 1.
QDate WeekStartFor(const QDate& date, qint64 weekStart);

} // namespace entries
