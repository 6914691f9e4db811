#include "entries/WeekLists.h"
#include "entries/EntryDates.h"
#include "ui/StringHelpers.h"

namespace entries {

QList<WeekRow> WeeksOfDates(const QList<QDate>& dates, qint64 weekStart)
{
    QList<WeekRow> weeks;
    QString lastLabel;
    for (const QDate& d : dates) {
        if (!d.isValid())
            continue;
        WeekRow w;
        w.first = WeekStartFor(d, weekStart);
        w.last = w.first.addDays(6);
        w.label = SqlDate(w.first) + QStringLiteral(" - ") + SqlDate(w.last);
        if (w.label == lastLabel)
            continue;
        lastLabel = w.label;
        w.tag = TotalSeconds(w.first);
        weeks << w;
    }
    return weeks;
}

std::optional<QStringList> EntryWeekLists::Years() const
{
    auto rs = m_db->SQLSelect(QStringLiteral("SELECT DISTINCT strftime('%Y', dateTime) AS y FROM entries"));
    if (!rs)
        return std::nullopt;
    QStringList years;
    years.reserve(rs->RecordCount());
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        years << rs->Field(QStringLiteral("y")).toString();
    return years;
}

std::optional<QStringList> EntryWeekLists::Months(qint64 year) const
{
    auto rs = m_db->SQLSelect(
        QStringLiteral("SELECT DISTINCT strftime('%m', dateTime) AS m, strftime('%Y', dateTime) AS y FROM entries"));
    if (!rs)
        return std::nullopt;
    QStringList months;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        if (rs->Field(QStringLiteral("y")).toLongLong() == year)
            months << rs->Field(QStringLiteral("m")).toString();
    return months;
}

std::optional<QList<QDate>> EntryWeekLists::CountingDays(qint64 year, qint64 month) const
{
    const int firstMonth = month < 1 ? 1 : int(month);
    const int lastMonth = month < 1 ? 12 : int(month);
    const QDate first(int(year), firstMonth, 1);
    const QDate last(int(year), lastMonth, int(DatesHelper::DaysInMonth(lastMonth, year)));

    auto ps = m_db->Prepare(QStringLiteral("SELECT DISTINCT(date(dateTime)) FROM entries WHERE (entry != '' OR duration != 0) "
                                           "AND dateTime >= ? AND dateTime <= ? ORDER BY dateTime"));
    ps->BindType(0, platform::db::SQLITE_TEXT_TYPE);
    ps->BindType(1, platform::db::SQLITE_TEXT_TYPE);
    ps->Bind(0, SqlDate(first));
    // "~" sorts after every character a date-time text holds after its date
    // (a blank, a "T", digits), and before the next day's text.
    ps->Bind(1, SqlDate(last) + QStringLiteral("~"));
    auto rs = ps->SQLSelect();
    if (!rs)
        return std::nullopt;
    QList<QDate> days;
    days.reserve(rs->RecordCount());
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        const QDate d = QDate::fromString(rs->IdxField(1).toString(), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            days << d;
    }
    return days;
}

std::optional<QList<WeekRow>> EntryWeekLists::Weeks(qint64 year, qint64 month, qint64 weekStart) const
{
    const auto days = CountingDays(year, month);
    if (!days)
        return std::nullopt;
    return WeeksOfDates(*days, weekStart);
}

} // namespace entries
