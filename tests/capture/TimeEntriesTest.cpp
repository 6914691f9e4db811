#include "CaptureTestSupport.h"
#include "capture/TimeEntries.h"

#include <gtest/gtest.h>

namespace {

class TimeEntriesTest : public ::testing::Test, public CaptureFixture {
protected:
    TimeEntriesTest()
    {
        engine().InitTimeDatabase();
        db()->SQLExecute("INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES (101, 'Coding', 1, '{}', 0, ''), (102, 'Mail', 0, '', 0, '')");
    }
    platform::db::DatabasePtr db() { return engine().TimeDB; }
    QStringList keys(const platform::db::RecordSetPtr& rs)
    {
        QStringList out;
        if (!rs)
            return out;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << rs->Field("dateTime").toString();
        return out;
    }
    // The windows' total seconds: local wall-clock seconds since 1904.
    static qint64 secs(const QDate& d, const QTime& t = QTime(0, 0))
    {
        return (d.toJulianDay() - QDate(1904, 1, 1).toJulianDay()) * 86400 + t.msecsSinceStartOfDay() / 1000;
    }

    modScreenshots::TimeEntries store;
};

} // namespace

TEST_F(TimeEntriesTest, WeekBoundsAreTheSevenDaysFromTheStartDate)
{
    for (const char* k : {"2024-03-04 23:59:59", "2024-03-05 00:00:00", "2024-03-08 12:00:00", "2024-03-11 23:59:59",
                          "2024-03-12 00:00:00", "2024-03-12 08:00:00"})
        store.SetEntry(k, 101, "work", 0.25);
    const QStringList week = {"2024-03-05 00:00:00", "2024-03-08 12:00:00", "2024-03-11 23:59:59"};
    EXPECT_EQ(keys(store.GetEntries(secs(QDate(2024, 3, 5)))), week);
    // The time of day within the start does not matter.
    EXPECT_EQ(keys(store.GetEntries(secs(QDate(2024, 3, 5), QTime(23, 59, 59)))), week);
    EXPECT_EQ(keys(store.GetEntries(QDate(2024, 3, 5))), week);
}

TEST_F(TimeEntriesTest, WeeksAcrossMonthAndYearEnds)
{
    for (const char* k : {"2023-02-28 09:00:00", "2023-03-06 09:00:00", "2023-03-07 09:00:00", "2024-12-30 10:00:00",
                          "2025-01-05 18:00:00", "2025-01-06 09:00:00"})
        store.SetEntry(k, 102, "x", 0);
    modScreenshots::LogStatementsKSW = true;
    EXPECT_EQ(keys(store.GetEntries(QDate(2023, 2, 28))), (QStringList{"2023-02-28 09:00:00", "2023-03-06 09:00:00"}));
    EXPECT_TRUE(messages().last().endsWith("AND dateTime >= \"2023-02-28\" AND dateTime <= \"2023-03-07\"   ORDER BY dateTime"));
    EXPECT_EQ(keys(store.GetEntries(QDate(2024, 12, 30))), (QStringList{"2024-12-30 10:00:00", "2025-01-05 18:00:00"}));
    EXPECT_TRUE(messages().last().contains("dateTime <= \"2025-01-06\""));
}

TEST_F(TimeEntriesTest, UpsertKeepsIdTagAndMeta)
{
    store.SetEntry("2024-03-05 14:07:30", 101, "first", 1.5);
    const qint64 id = db()->SQLSelect("SELECT id FROM entries")->IdxField(1).toLongLong();
    db()->SQLExecute("UPDATE entries SET tag = 7, meta = 'm'");
    store.SetEntry("2024-03-05 14:07:30", 102, "second \"quoted\"", 2.12345);
    auto rs = db()->SQLSelect("SELECT id, activityId, entry, duration, tag, meta FROM entries");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->IdxField(1).toLongLong(), id);
    EXPECT_EQ(rs->IdxField(2).toLongLong(), 102);
    EXPECT_EQ(rs->IdxField(3).toString(), "second \"quoted\"");
    EXPECT_DOUBLE_EQ(rs->IdxField(4).toDouble(), 2.1235);
    EXPECT_EQ(rs->IdxField(5).toLongLong(), 7);
    EXPECT_EQ(rs->IdxField(6).toString(), "m");
}

TEST_F(TimeEntriesTest, EmptyEntriesAreNotListedEntriesWithoutAnActivityAre)
{
    store.SetEntry("2024-03-05 09:00:00", 0, "", 0);
    store.SetEntry("2024-03-05 10:00:00", 999, "no such activity", 1);
    store.SetEntry("2024-03-05 11:00:00", 101, "", 0);
    store.SetEntry("2024-03-05 12:00:00", 0, "no activity chosen", 0);
    store.SetEntry("2024-03-05 13:00:00", 0, "", 0.5);
    EXPECT_EQ(db()->SQLSelect("SELECT COUNT(*) FROM entries")->IdxField(1).toLongLong(), 5);
    auto rs = store.GetEntries(QDate(2024, 3, 5));
    // Only the entry with nothing in it stays out.
    EXPECT_EQ(keys(rs), (QStringList{"2024-03-05 10:00:00", "2024-03-05 11:00:00", "2024-03-05 12:00:00", "2024-03-05 13:00:00"}));
    const struct {
        const char* entry;
        qint64 activityId;
        const char* name;
        qint64 publish;
    } rows[] = {{"no such activity", 999, "", 0}, {"", 101, "Coding", 1}, {"no activity chosen", 0, "", 0}, {"", 0, "", 0}};
    rs->MoveFirst();
    for (const auto& r : rows) {
        ASSERT_FALSE(rs->EOF_());
        SCOPED_TRACE(rs->Field("dateTime").toString().toStdString());
        EXPECT_EQ(rs->Field("entry").toString(), r.entry);
        EXPECT_EQ(rs->Field("activityId").toLongLong(), r.activityId);
        EXPECT_EQ(rs->Field("name").toString(), r.name);
        EXPECT_EQ(rs->Field("publish").toLongLong(), r.publish);
        rs->MoveNext();
    }
}

TEST_F(TimeEntriesTest, DeleteAndDatabaseErrors)
{
    EXPECT_TRUE(store.SetEntry("2024-03-05 09:00:00", 101, "a", 1));
    EXPECT_TRUE(store.DeleteEntry("2024-03-06 09:00:00")); // no such row: no error
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(store.DeleteEntry("2024-03-05 09:00:00"));
    EXPECT_EQ(db()->SQLSelect("SELECT COUNT(*) FROM entries")->IdxField(1).toLongLong(), 0);
    EXPECT_TRUE(store.LastFailure().isEmpty());

    // A refused write is the caller's to tell: the store logs the database's
    // words, shows no box of its own and says why in the user's words.
    modScreenshots::LogStatementsKSW = true;
    db()->SQLExecute("DROP TABLE entries");
    EXPECT_FALSE(store.SetEntry("2024-03-05 09:00:00", 101, "a", 1));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_FALSE(store.LastFailure().isEmpty());
    EXPECT_FALSE(store.LastFailure().contains("Error: 1")) << store.LastFailure().toStdString();
    const QStringList log = messages();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].startsWith("[SQL] INSERT INTO entries"));
    EXPECT_TRUE(log.last().startsWith("Error: 1 - no such table: entries")) << log.last().toStdString();
    EXPECT_FALSE(store.DeleteEntry("2024-03-05 09:00:00"));

    EXPECT_EQ(store.GetEntries(QDate(2024, 3, 5)), nullptr);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith("no such table: entries"));
}

// A COMMIT that another program's reader holds up (the writes before it in
// a transaction of their own) is a refused save: said in the user's words,
// and rolled back, so that no lock stays and the other program can write
// as soon as its reader is done.
TEST_F(TimeEntriesTest, ACommitThatIsRefusedLeavesNoTransactionBehind)
{
    db()->setBusyTimeout(50);
    auto other = platform::db::Database::create();
    other->DatabaseFile = db()->DatabaseFile;
    ASSERT_TRUE(other->Connect());
    other->setBusyTimeout(50);

    db()->SQLExecute("BEGIN");
    ASSERT_TRUE(store.SetEntry("2024-03-05 09:00:00", 101, "held", 1));
    other->SQLExecute("BEGIN");
    ASSERT_TRUE(other->SQLSelect("SELECT COUNT(*) FROM entries")) << other->ErrorMessage().toStdString();

    EXPECT_FALSE(store.Commit());
    EXPECT_EQ(store.LastFailure(), "another program is using the time database");
    EXPECT_FALSE(db()->inTransaction());
    EXPECT_TRUE(prompter.messages().isEmpty());

    other->SQLExecute("COMMIT");
    other->SQLExecute("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES ('2024-03-06 09:00:00', 0, 'other', 0)");
    EXPECT_FALSE(other->Error()) << other->ErrorMessage().toStdString();
    EXPECT_EQ(db()->SQLSelect("SELECT COUNT(*) FROM entries")->IdxField(1).toLongLong(), 1);

    // Once nothing holds it, the same save goes through.
    ASSERT_TRUE(store.SetEntry("2024-03-05 09:00:00", 101, "held", 1));
    EXPECT_TRUE(store.Commit());
    EXPECT_TRUE(store.LastFailure().isEmpty());
    EXPECT_EQ(db()->SQLSelect("SELECT COUNT(*) FROM entries")->IdxField(1).toLongLong(), 2);
}
