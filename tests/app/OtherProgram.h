#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>
#include <sqlite3.h>

namespace testsupport {

// Another program's own connection to a database file, as a backup, an
// sqlite3 shell or a report tool has it. It never waits for a lock: a
// statement the program's connection blocks fails at once.
class OtherProgram {
public:
    explicit OtherProgram(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherProgram()
    {
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Runs SQL text to its end; the result code of the first failing statement.
    int run(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // Holds a read transaction open, as "BEGIN; SELECT * FROM <table>" kept open does.
    int holdRead(const char* table = "entries")
    {
        const QByteArray sql = QByteArray("BEGIN; SELECT * FROM ") + table + ';';
        return run(sql.constData());
    }
    // Holds the write lock, as a program in the middle of its own change does.
    int holdWrite() { return run("BEGIN IMMEDIATE"); }
    int release() { return run(sqlite3_get_autocommit(m_db) ? "" : "COMMIT"); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3* m_db = nullptr;
};

// Counts the busy waits of a connection: each wait for a lock starts SQLite's
// busy handler from 0. Each wait gives up after about `waitMs`, as the
// connection's busy timeout would after its own time; the connection's
// timeout is set back when the counter goes.
class BusyWaits {
public:
    BusyWaits(sqlite3* db, int restoreTimeoutMs, int waitMs = 100)
        : m_db(db), m_restore(restoreTimeoutMs), m_waitMs(waitMs)
    {
        sqlite3_busy_handler(m_db, &BusyWaits::handler, this);
    }
    ~BusyWaits() { sqlite3_busy_timeout(m_db, m_restore); }
    BusyWaits(const BusyWaits&) = delete;
    BusyWaits& operator=(const BusyWaits&) = delete;

    int count() const { return m_count; }

private:
    static int handler(void* self, int tries)
    {
        auto* waits = static_cast<BusyWaits*>(self);
        if (tries == 0)
            ++waits->m_count;
        if (tries >= waits->m_waitMs)
            return 0;
        QThread::msleep(1);
        return 1;
    }

    sqlite3* m_db;
    int m_restore;
    int m_waitMs;
    int m_count = 0;
};

} // namespace testsupport
