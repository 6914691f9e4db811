#include "EntriesTestSupport.h"
#include "entries/WeekLists.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace entries;

namespace {

class WeekListsTest : public ::testing::Test, public EntriesFixture {
protected:
    QStringList labels(qint64 year, qint64 month, qint64 weekStart)
    {
        QStringList out;
        const auto weeks = EntryWeekLists(db()).Weeks(year, month, weekStart);
        EXPECT_TRUE(weeks.has_value());
        for (const WeekRow& w : weeks.value_or(QList<WeekRow>()))
            out << w.label;
        return out;
    }
};

} // namespace

TEST(WeekDates, WeekStartDayOnOrBeforeTheDate)
{
    // 2024-03-03 is a Sunday, 2024-03-09 a Saturday.
    EXPECT_EQ(WeekdayNumber(QDate(2024, 3, 3)), 1);
    EXPECT_EQ(WeekdayNumber(QDate(2024, 3, 9)), 7);
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 3), 2), QDate(2024, 2, 26));
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 4), 2), QDate(2024, 3, 4));
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 9), 1), QDate(2024, 3, 3));
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 3), 1), QDate(2024, 3, 3));
    // Week starts the settings never produce still give a week (and end).
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 6), 4), QDate(2024, 3, 6));
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 5), 4), QDate(2024, 2, 28));
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 9), 0), QDate(2024, 3, 3));
    EXPECT_EQ(WeekStartFor(QDate(2024, 3, 9), 9), QDate(2024, 3, 3));
}

TEST(WeekDates, TotalSecondsCountFrom1904)
{
    EXPECT_EQ(TotalSeconds(QDate(1904, 1, 1)), 0.0);
    EXPECT_EQ(TotalSeconds(QDate(1904, 1, 2)), 86400.0);
    const QDate d(2024, 3, 4);
    EXPECT_EQ(DateFromTotalSeconds(TotalSeconds(d)), d);
    EXPECT_EQ(DateFromTotalSeconds(TotalSeconds(d) + 86399), d);
    EXPECT_EQ(TotalSeconds(QDateTime(d, QTime(1, 2, 3))), TotalSeconds(d) + 3723);
}

TEST(WeekDates, SqlDateTimeReading)
{
    EXPECT_EQ(ParseSqlDateTime("2024-03-05 14:07:30"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)));
    EXPECT_EQ(ParseSqlDateTime("2024-3-5 9:07:30"), QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30)));
    EXPECT_EQ(ParseSqlDateTime("2024-03-05T14:07"), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    EXPECT_EQ(ParseSqlDateTime("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    for (const char* bad : {"", "2024-02-30 10:00:00", "2024-03-05 25:00:00", "2024-03-05  10:00:00", "2024-03-05 10:00:00 ",
                            "05.03.2024 10:00", "2024-03-05 1o:00:00", "2024-03-05 10:60:00"})
        EXPECT_FALSE(ParseSqlDateTime(bad).has_value()) << bad;
}

TEST_F(WeekListsTest, NoEntriesGiveEmptyLists)
{
    EntryWeekLists lists(db());
    EXPECT_EQ(lists.Years(), QStringList());
    EXPECT_EQ(lists.Months(2024), QStringList());
    EXPECT_TRUE(labels(2024, 3, 2).isEmpty());
}

TEST_F(WeekListsTest, MondayAndSundayWeeks)
{
    add("2024-03-06 10:00:00", 101, "wed");
    add("2024-03-08 10:00:00", 101, "fri");
    add("2024-03-10 23:00:00", 101, "sun");
    add("2024-03-16 08:00:00", 101, "sat");
    const auto weeks = EntryWeekLists(db()).Weeks(2024, 3, 2);
    ASSERT_TRUE(weeks);
    ASSERT_EQ(weeks->size(), 2);
    EXPECT_EQ((*weeks)[0].label, "2024-03-04 - 2024-03-10");
    EXPECT_EQ((*weeks)[0].tag, TotalSeconds(QDate(2024, 3, 4)));
    EXPECT_EQ((*weeks)[1].label, "2024-03-11 - 2024-03-17");
    // Sunday starts: Saturday the 16th belongs to the week of Sunday the 10th.
    EXPECT_EQ(labels(2024, 3, 1), (QStringList{"2024-03-03 - 2024-03-09", "2024-03-10 - 2024-03-16"}));
}

TEST_F(WeekListsTest, WeeksAcrossMonthsAndYears)
{
    add("2024-12-30 09:00:00", 101, "mon");
    add("2025-01-02 09:00:00", 101, "thu");
    add("2024-03-31 23:59:00", 101, "last minute of March");
    add("2024-04-01 00:00:00", 101, "April");
    EntryWeekLists lists(db());
    EXPECT_EQ(lists.Years(), (QStringList{"2024", "2025"}));
    QStringList months = lists.Months(2024).value_or(QStringList());
    months.sort(); // the database's order is kept, whatever it is
    EXPECT_EQ(months, (QStringList{"03", "04", "12"}));
    EXPECT_EQ(lists.Months(2025), QStringList{"01"});
    EXPECT_EQ(labels(2024, 12, 2), QStringList{"2024-12-30 - 2025-01-05"});
    EXPECT_EQ(labels(2025, 1, 2), QStringList{"2024-12-30 - 2025-01-05"});
    EXPECT_EQ(labels(2024, 3, 2), QStringList{"2024-03-25 - 2024-03-31"});
    EXPECT_EQ(labels(2024, 4, 2), QStringList{"2024-04-01 - 2024-04-07"});
    // A month below 1 stands for the whole year.
    EXPECT_EQ(labels(2024, 0, 2), (QStringList{"2024-03-25 - 2024-03-31", "2024-04-01 - 2024-04-07", "2024-12-30 - 2025-01-05"}));
}

TEST_F(WeekListsTest, MonthWithOnlyEmptyEntriesHasNoWeeks)
{
    add("2024-02-10 09:00:00", 101, "", 0);
    add("2024-02-11 09:00:00", 0, "", 0);
    add("2024-03-05 09:00:00", 0, "", 1.5); // a duration alone counts
    EXPECT_EQ(EntryWeekLists(db()).Months(2024), (QStringList{"02", "03"}));
    EXPECT_TRUE(labels(2024, 2, 2).isEmpty());
    EXPECT_EQ(labels(2024, 3, 2), QStringList{"2024-03-04 - 2024-03-10"});
}

TEST_F(WeekListsTest, DatabaseErrorGivesNothing)
{
    db()->SQLExecute("DROP TABLE entries");
    EntryWeekLists lists(db());
    EXPECT_FALSE(lists.Years().has_value());
    EXPECT_FALSE(lists.Months(2024).has_value());
    EXPECT_FALSE(lists.Weeks(2024, 3, 2).has_value());
    EXPECT_TRUE(db()->ErrorMessage().contains("entries"));
}

TEST(WeekDates, ElapsedTimeOfOrdinaryAndInvalidWallClockTimes)
{
    const WallClock nine{QDate(2024, 3, 5), QTime(9, 0)};
    ASSERT_TRUE(ElapsedMsecs(nine, nine).has_value());
    EXPECT_EQ(*ElapsedMsecs(nine, {QDate(2024, 3, 5), QTime(17, 42, 10, 250)}), 31330250);
    EXPECT_EQ(*ElapsedMsecs({QDate(2024, 3, 5), QTime(17, 0)}, nine), -8 * 3600000);
    // An entry whose date or time did not read has no elapsed time.
    for (const WallClock& none : {WallClock{}, WallClock{QDate(), QTime(9, 0)}, WallClock{QDate(2024, 3, 5), QTime()}}) {
        EXPECT_FALSE(ElapsedMsecs(none, nine).has_value());
        EXPECT_FALSE(ElapsedMsecs(nine, none).has_value());
    }
}

namespace {

// The statements the year and month lists were first read with: a full scan
// with strftime over every entry.
QStringList scanYears(const platform::db::DatabasePtr& db)
{
    QStringList out;
    auto rs = db->SQLSelect("SELECT DISTINCT strftime('%Y', dateTime) AS y FROM entries");
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        out << rs->Field("y").toString();
    return out;
}

QStringList scanMonths(const platform::db::DatabasePtr& db, qint64 year)
{
    QStringList out;
    auto rs = db->SQLSelect("SELECT DISTINCT strftime('%m', dateTime) AS m, strftime('%Y', dateTime) AS y FROM entries");
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        if (rs->Field("y").toLongLong() == year)
            out << rs->Field("m").toString();
    return out;
}

} // namespace

TEST_F(WeekListsTest, YearsAndMonthsFromTheIndexAreThoseOfTheFullScan)
{
    // Entries over three years with gaps, in shuffled order (the table's
    // order is not the time order), at the edges of days, months and years,
    // and in every form SQLite reads as a date-time.
    QStringList keys;
    for (int year : {2019, 2021, 2022})
        for (int month : {1, 2, 5, 11, 12}) {
            if (year == 2021 && month == 5)
                continue;
            const QDate first(year, month, 1);
            keys << SqlDate(first) + " 00:00:00" << SqlDate(first.addDays(first.daysInMonth() - 1)) + " 23:59:59"
                 << SqlDate(first.addDays(14)) + " 12:30:00";
        }
    keys << "2020-02-29 23:59:59.999" << "2020-06-15T08:30" << "2020-07-01" << "2020-08-01 00:00" << "2020-09-30 24:00:00"
         << "2024-02-30 10:00:00" << "2024-12-31 23:59:59Z";
    std::mt19937 shuffle(7);
    std::shuffle(keys.begin(), keys.end(), shuffle);
    for (const QString& k : keys)
        add(k, 101, "x");

    const auto compare = [this](const char* what) {
        SCOPED_TRACE(what);
        const EntryWeekLists lists(db());
        const QStringList years = scanYears(db());
        EXPECT_EQ(lists.Years(), years);
        for (const QString& y : years + QStringList{"1999", ""})
            EXPECT_EQ(lists.Months(y.toLongLong()), scanMonths(db(), y.toLongLong())) << y.toStdString();
    };
    compare("program's forms");
    const QStringList plain = scanYears(db());
    EXPECT_EQ(plain, (QStringList{"2019", "2020", "2021", "2022", "2024"}));
    EXPECT_EQ(scanMonths(db(), 2020), (QStringList{"02", "06", "07", "08", "09"}));

    // Times that strftime reads as another year or month than their text
    // says, or not at all, wherever they sort: the lists stay those of the scan.
    for (const char* odd : {"", "garbage", "2020", "2019-12-31 23:59:59-02:00", "2022-01-01 00:00:00+05:00", "2021-13-01 10:00:00",
                            "2021-3-5 10:00:00", "2022-00-10 10:00:00", "2019-11~", "2022-12-31 24:00:00", "~~"}) {
        db()->SQLExecute("DELETE FROM entries WHERE entry = 'odd'");
        add(odd, 101, "odd");
        compare(odd);
    }
    db()->SQLExecute("DELETE FROM entries WHERE entry = 'odd'");
    db()->SQLExecute("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (NULL, 101, 'odd', 0)");
    compare("null time");
    db()->SQLExecute("DELETE FROM entries WHERE entry = 'odd'");
    compare("odd ones gone");
}
