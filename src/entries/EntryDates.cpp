#include "entries/EntryDates.h"

#include <QRegularExpression>
#include <QtNumeric>
#include <cmath>

namespace entries {

namespace {
const qint64 kEpochDay = QDate(1904, 1, 1).toJulianDay();
}

double TotalSeconds(const QDate& date)
{
    return double((date.toJulianDay() - kEpochDay) * 86400);
}

double TotalSeconds(const QDateTime& dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    return TotalSeconds(local.date()) + double(local.time().msecsSinceStartOfDay() / 1000);
}

QDate DateFromTotalSeconds(double totalSeconds)
{
    const qint64 days = qint64(std::floor(totalSeconds / 86400.0));
    return QDate::fromJulianDay(kEpochDay + days);
}

QString SqlDate(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString SqlDateTime(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<WallClock> ReadSqlWallClock(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0, 0);
    if (m.capturedLength(4) > 0) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return WallClock{date, time};
}

std::optional<qint64> LocalMoment(const WallClock& wallClock)
{
    if (!wallClock.date.isValid() || !wallClock.time.isValid())
        return std::nullopt;
    // The wall-clock time counted as if it were UTC, less the offset in force
    // at the moment it names. Around it there are at most two offsets (clock
    // changes lie months apart): those a day before and a day after.
    const qint64 wall = QDateTime(wallClock.date, wallClock.time, Qt::UTC).toMSecsSinceEpoch();
    const auto offsetAt = [](qint64 utcMsecs) {
        return qint64(QDateTime::fromMSecsSinceEpoch(utcMsecs, Qt::LocalTime).offsetFromUtc()) * 1000;
    };
    const qint64 before = offsetAt(wall - 86400000);
    const qint64 after = offsetAt(wall + 86400000);
    std::optional<qint64> first;
    for (const qint64 offset : {before, after}) {
        const qint64 moment = wall - offset;
        if (offsetAt(moment) == offset && (!first || moment < *first))
            first = moment;
    }
    // Neither offset gives that wall-clock time: it lies in a skipped hour.
    return first ? *first : wall - before;
}

std::optional<qint64> ElapsedMsecs(const WallClock& start, const WallClock& end)
{
    const std::optional<qint64> from = LocalMoment(start);
    const std::optional<qint64> to = LocalMoment(end);
    if (!from || !to)
        return std::nullopt;
    return *to - *from;
}

std::optional<QDateTime> ParseSqlDateTime(const QString& text)
{
    const std::optional<WallClock> read = ReadSqlWallClock(text);
    if (!read)
        return std::nullopt;
    const QDateTime dt(read->date, read->time, Qt::LocalTime);
    // A local time skipped by a clock change comes back moved: not a time of that day.
    if (!dt.isValid() || dt.date() != read->date || dt.time() != read->time)
        return std::nullopt;
    return dt;
}

int WeekdayNumber(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7
}

QDate WeekStartFor(const QDate& date, qint64 weekStart)
{
    const int start = (weekStart >= 1 && weekStart <= 7) ? int(weekStart) : 1;
    const int back = (WeekdayNumber(date) - start + 7) % 7;
    return date.addDays(-back);
}

} // namespace entries
