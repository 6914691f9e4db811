#pragma once
#include "OtherProgram.h"
#include "platform/db/SQLiteDatabase.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

namespace testsupport {

// Why time.db refuses the program's writes for a while, as users meet it: a
// full disk (the database may not grow by a page, so SQLite answers "database
// or disk is full"), or another program holding it locked (an sqlite3 shell
// in BEGIN EXCLUSIVE: reads and writes of the program wait and fail). While a
// lock is held the program's connection waits only briefly, so that tests
// stay fast; the usual wait is set back when the fault goes.
class RefusingTimeDb {
public:
    enum class Cause { FullDisk, Lock };

    RefusingTimeDb(platform::db::DatabasePtr db, Cause cause) : m_db(std::move(db)), m_cause(cause) {}
    ~RefusingTimeDb()
    {
        end();
        sqlite3_busy_timeout(m_db->handle(), 5000);
    }
    RefusingTimeDb(const RefusingTimeDb&) = delete;
    RefusingTimeDb& operator=(const RefusingTimeDb&) = delete;

    static const char* name(Cause cause) { return cause == Cause::FullDisk ? "a full disk" : "a lock"; }
    // The reason the program gives, in the user's words.
    QString reason() const
    {
        return m_cause == Cause::FullDisk ? QStringLiteral("the disk is full")
                                          : QStringLiteral("another program is using the time database");
    }

    void begin()
    {
        if (m_cause == Cause::FullDisk) {
            // No free page left inside the file either.
            m_db->SQLExecute(QStringLiteral("VACUUM"));
            ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
            const auto rs = m_db->SQLSelect(QStringLiteral("PRAGMA page_count"));
            ASSERT_TRUE(rs);
            m_db->SQLExecute(QStringLiteral("PRAGMA max_page_count = ") + QString::number(rs->IdxField(1).toLongLong()));
            ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
        } else {
            sqlite3_busy_timeout(m_db->handle(), 20);
            m_other.emplace(m_db->DatabaseFile);
            ASSERT_EQ(m_other->run("BEGIN EXCLUSIVE"), SQLITE_OK) << m_other->error().toStdString();
        }
        m_active = true;
    }
    void end()
    {
        if (!m_active)
            return;
        m_active = false;
        if (m_cause == Cause::FullDisk)
            m_db->SQLExecute(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        else
            m_other.reset();
    }

private:
    platform::db::DatabasePtr m_db;
    Cause m_cause;
    std::optional<OtherProgram> m_other;
    bool m_active = false;
};

// A text too long for the page a full database has left, as typed.
inline QString longTypedText(const QString& start)
{
    return start + QLatin1Char(' ') + QString(6000, QLatin1Char('x'));
}

} // namespace testsupport
