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

std::optional<qint64> WallClockMsecs(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return std::nullopt;
    const QDateTime local = dateTime.toLocalTime();
    if (!local.date().isValid() || !local.time().isValid())
        return std::nullopt;
    qint64 days = 0;
    qint64 msecs = 0;
    if (qSubOverflow(local.date().toJulianDay(), kEpochDay, &days) || qMulOverflow(days, qint64(86400000), &msecs)
        || qAddOverflow(msecs, qint64(local.time().msecsSinceStartOfDay()), &msecs))
        return std::nullopt;
    return msecs;
}

QString SqlDate(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString SqlDateTime(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> ParseSqlDateTime(const QString& text)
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
    const QDateTime dt(date, time, Qt::LocalTime);
    // A local time skipped by a clock change comes back moved: not a time of that day.
    if (!dt.isValid() || dt.date() != date || dt.time() != time)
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
