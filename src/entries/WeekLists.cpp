#include "entries/WeekLists.h"
#include "entries/EntryDates.h"
#include "ui/StringHelpers.h"

#include <sqlite3.h>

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

std::optional<QStringList> EntryWeekLists::YearsByScan() const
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

std::optional<QStringList> EntryWeekLists::MonthsByScan(qint64 year) const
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

namespace {

// "2024-03" when the entry time begins with a four-digit year, a dash and a
// two-digit month, else the empty text.
QString yearMonthPrefix(const QString& t)
{
    if (t.size() < 7 || t[4] != QLatin1Char('-'))
        return QString();
    for (int i : {0, 1, 2, 3, 5, 6})
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return QString();
    return t.left(7);
}

} // namespace

std::optional<std::optional<QList<EntryWeekLists::YearMonth>>> EntryWeekLists::walkMonths() const
{
    // The full scans list strftime's year and month of every entry time (a
    // null one for a time it cannot read), in the order of the index on
    // dateTime. Here the index is walked instead: the first entry after the
    // previous month, the last entry of that month, and on to the next. The
    // texts of one month sort together, so this gives the same pairs in the
    // same order as long as every entry time's text begins with the year and
    // month strftime reads from it. The first and the last entry of every
    // month are checked for that, and any text that sorts between two months
    // (outside every "YYYY-MM-" range) is met as the first of the next step and
    // checked too; a null time is looked for on its own.
    using Walk = std::optional<QList<YearMonth>>;
    if (m_walk)
        return m_walk;
    auto nulls = m_db->SQLSelect(QStringLiteral("SELECT 1 FROM entries WHERE dateTime IS NULL LIMIT 1"));
    if (!nulls)
        return std::nullopt;
    if (nulls->RecordCount() > 0)
        return m_walk = Walk();

    auto first = m_db->Prepare(QStringLiteral(
        "SELECT dateTime, strftime('%Y-%m', dateTime) FROM entries WHERE dateTime > ? ORDER BY dateTime LIMIT 1"));
    auto last = m_db->Prepare(QStringLiteral(
        "SELECT dateTime, strftime('%Y-%m', dateTime) FROM entries WHERE dateTime < ? ORDER BY dateTime DESC LIMIT 1"));
    first->BindType(0, platform::db::SQLITE_TEXT_TYPE);
    last->BindType(0, platform::db::SQLITE_TEXT_TYPE);

    QList<YearMonth> pairs;
    // The last entry time of the month found last; the first step takes the
    // smallest time of all (an empty one included, which fails the check).
    QString after;
    bool firstStep = true;
    for (;;) {
        platform::db::RecordSetPtr rs;
        if (firstStep) {
            rs = m_db->SQLSelect(
                QStringLiteral("SELECT dateTime, strftime('%Y-%m', dateTime) FROM entries WHERE dateTime IS NOT NULL "
                               "ORDER BY dateTime LIMIT 1"));
            firstStep = false;
        } else {
            first->Bind(0, after);
            rs = first->SQLSelect();
        }
        if (!rs)
            return std::nullopt;
        if (rs->RecordCount() == 0)
            break;
        const QString text = rs->IdxField(1).toString();
        const QString prefix = yearMonthPrefix(text);
        if (prefix.isEmpty() || rs->IdxField(2).toString() != prefix)
            return m_walk = Walk();
        // Every text that begins with "2024-09" sorts below "2024-0:".
        QString end = prefix;
        end[6] = QChar(end[6].unicode() + 1);
        last->Bind(0, end);
        auto tail = last->SQLSelect();
        if (!tail)
            return std::nullopt;
        if (tail->RecordCount() == 0 || tail->IdxField(2).toString() != prefix)
            return m_walk = Walk();
        pairs << YearMonth{prefix.left(4), prefix.mid(5, 2)};
        after = tail->IdxField(1).toString();
    }
    return m_walk = Walk(pairs);
}

std::optional<QStringList> EntryWeekLists::Years() const
{
    const auto walk = walkMonths();
    if (!walk)
        return std::nullopt;
    if (!*walk)
        return YearsByScan();
    QStringList years;
    for (const YearMonth& ym : **walk)
        if (years.isEmpty() || years.last() != ym.year)
            years << ym.year;
    return years;
}

std::optional<QStringList> EntryWeekLists::Months(qint64 year) const
{
    const auto walk = walkMonths();
    if (!walk)
        return std::nullopt;
    if (!*walk)
        return MonthsByScan(year);
    QStringList months;
    for (const YearMonth& ym : **walk)
        if (ym.year.toLongLong() == year)
            months << ym.month;
    return months;
}

QString EntryWeekLists::DataStamp() const
{
    sqlite3* h = m_db ? m_db->handle() : nullptr;
    if (!h)
        return QString();
    // Rows changed through this connection, any change made through another
    // one (data_version, which reads the file's change counter when asked),
    // and changes of the tables themselves.
    const auto version = m_db->SQLSelect(QStringLiteral("PRAGMA data_version"));
    const auto schema = m_db->SQLSelect(QStringLiteral("PRAGMA schema_version"));
    if (!version || version->RecordCount() == 0 || !schema || schema->RecordCount() == 0)
        return QString();
    return QStringLiteral("%1/%2/%3/%4")
        .arg(m_db->DatabaseFile)
        .arg(sqlite3_total_changes64(h))
        .arg(version->IdxField(1).toLongLong())
        .arg(schema->IdxField(1).toLongLong());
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
