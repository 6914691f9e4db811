#include "platform/db/SQLiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h" // readable Qt values in failure messages

#include <sys/stat.h>
#include <functional>
#include <limits>

using namespace platform::db;

namespace {

class SQLiteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("time.db"));
        m_db = open(m_path);
        ASSERT_TRUE(m_db);
        m_db->SQLExecute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"));
        ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
    }

    static DatabasePtr open(const QString& file, bool readOnly = false, bool create = true)
    {
        auto db = Database::create();
        db->DatabaseFile = file;
        db->ReadOnly = readOnly;
        const bool ok = create ? db->CreateDatabaseFile() : db->Connect();
        return ok ? db : nullptr;
    }

    // A second connection to the same file: what it sees is what is on disk.
    DatabasePtr peer() const { return open(m_path, false, false); }

    static qint64 scalar(const DatabasePtr& db, const QString& sql)
    {
        const RecordSetPtr rs = db->SQLSelect(sql);
        if (!rs || rs->EOF_())
            return std::numeric_limits<qint64>::min();
        return rs->IdxField(1).toLongLong();
    }

    qint64 rowsOnDisk(const QString& table = QStringLiteral("t")) const
    {
        return scalar(peer(), QStringLiteral("SELECT count(*) FROM ") + table);
    }

    static QStringList names(const RecordSetPtr& rs, qint64 column = 1)
    {
        QStringList out;
        if (!rs)
            return out;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << rs->IdxField(column).toString();
        return out;
    }

    static int modeOf(const QString& file)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return -1;
        return static_cast<int>(st.st_mode & 0777);
    }

    QTemporaryDir m_dir;
    QString m_path;
    DatabasePtr m_db;
};

// ------------------------------------------------------------ opening

TEST_F(SQLiteDatabaseTest, CreatedFileIsPrivateEvenWithAPermissiveUmask)
{
    const mode_t old = ::umask(0);
    const QString file = m_dir.filePath(QStringLiteral("new.db"));
    auto db = open(file);
    ::umask(old);
    ASSERT_TRUE(db);
    EXPECT_EQ(modeOf(file), 0600);
    // Writing makes a journal next to it; it must not be readable by others either.
    db->SQLExecute(QStringLiteral("CREATE TABLE x (a); INSERT INTO x VALUES (1)"));
    EXPECT_FALSE(db->Error());
    EXPECT_EQ(modeOf(file), 0600);
}

TEST_F(SQLiteDatabaseTest, CreatingKeepsTheModeOfAnExistingDatabase)
{
    m_db->Close();
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    auto db = open(m_path);
    ASSERT_TRUE(db);
    EXPECT_EQ(modeOf(m_path), 0640);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM t")), 0);
}

TEST_F(SQLiteDatabaseTest, OpeningFailuresAreReportedNotThrown)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.db"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    struct Case {
        const char* what;
        QString file;
        bool readOnly;
        bool create;
        qint64 code;
    };
    const Case cases[] = {
        {"connect to a missing file", missing, false, false, 14},
        {"read-only connect to a missing file", missing, true, false, 14},
        {"connect to a file that is no database", garbage, false, false, 26},
        {"create over a file that is no database", garbage, false, true, 26},
        {"read-only connect to a file that is no database", garbage, true, false, 26},
        {"no file name", QString(), false, false, 14},
        {"no file name on create", QString(), false, true, 14},
        {"a folder", m_dir.path(), false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = Database::create();
        db->DatabaseFile = c.file;
        db->ReadOnly = c.readOnly;
        bool ok = true;
        EXPECT_NO_THROW(ok = c.create ? db->CreateDatabaseFile() : db->Connect());
        EXPECT_FALSE(ok);
        EXPECT_FALSE(db->isConnected());
        EXPECT_TRUE(db->Error());
        if (c.code) {
            EXPECT_EQ(db->ErrorCode(), c.code);
        } else {
            EXPECT_NE(db->ErrorCode(), 0);
        }
        EXPECT_FALSE(db->ErrorMessage().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missing)) << "connecting must never create the file";
}

TEST_F(SQLiteDatabaseTest, ANeverOpenedConnectionReportsErrorsForEveryOperation)
{
    auto db = Database::create();
    db->SQLExecute(QStringLiteral("CREATE TABLE a (x)"));
    EXPECT_TRUE(db->Error());
    EXPECT_EQ(db->SQLSelect(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_TRUE(db->Error());
    auto stmt = db->Prepare(QStringLiteral("SELECT ?"));
    ASSERT_TRUE(stmt);
    stmt->Bind(0, 1);
    EXPECT_EQ(stmt->SQLSelect(), nullptr);
    EXPECT_TRUE(db->Error());
    EXPECT_EQ(db->TableSchema(), nullptr);
    EXPECT_EQ(db->FieldSchema(QStringLiteral("a")), nullptr);
    EXPECT_TRUE(db->Error());
    EXPECT_EQ(db->LastRowID(), 0);
    EXPECT_FALSE(db->inTransaction());
}

// ------------------------------------------------------------ commit model

TEST_F(SQLiteDatabaseTest, SingleStatementsAreDurableWithoutACommit)
{
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('plain')"));
    ASSERT_FALSE(m_db->Error());
    auto stmt = m_db->Prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)"));
    stmt->Bind(0, QStringLiteral("prepared"), SQLITE_TEXT_TYPE);
    stmt->SQLExecute();
    ASSERT_FALSE(m_db->Error());
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(rowsOnDisk(), 2);
}

TEST_F(SQLiteDatabaseTest, AStrayCommitIsAHarmlessNoOp)
{
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('a')"));
    for (const char* commit : {"COMMIT", "COMMIT;", "commit", "  Commit Transaction ; ", "END", "END TRANSACTION;", "COMMIT;;"}) {
        SCOPED_TRACE(commit);
        m_db->SQLExecute(QString::fromLatin1(commit));
        EXPECT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
        auto stmt = m_db->Prepare(QString::fromLatin1(commit));
        stmt->SQLExecute();
        EXPECT_FALSE(m_db->Error()) << "prepared: " << m_db->ErrorMessage().toStdString();
    }
    EXPECT_EQ(rowsOnDisk(), 1);
}

TEST_F(SQLiteDatabaseTest, ACommitEndsACallerTransaction)
{
    m_db->SQLExecute(QStringLiteral("BEGIN"));
    ASSERT_TRUE(m_db->inTransaction());
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('a')"));
    auto stmt = m_db->Prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)"));
    stmt->Bind(0, QStringLiteral("b"));
    stmt->SQLExecute();
    ASSERT_FALSE(m_db->Error());
    EXPECT_EQ(rowsOnDisk(), 0) << "nothing is visible before the commit";
    m_db->SQLExecute(QStringLiteral("COMMIT"));
    EXPECT_FALSE(m_db->Error());
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(rowsOnDisk(), 2);

    // The same through a prepared COMMIT.
    m_db->SQLExecute(QStringLiteral("BEGIN; INSERT INTO t (name) VALUES ('c')"));
    ASSERT_TRUE(m_db->inTransaction());
    m_db->Prepare(QStringLiteral("COMMIT"))->SQLExecute();
    EXPECT_FALSE(m_db->Error());
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(rowsOnDisk(), 3);
}

TEST_F(SQLiteDatabaseTest, SeveralStatementsCommitOrRollBackAsAWhole)
{
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('taken')"));
    struct Case {
        const char* what;
        const char* sql;
        bool fails;
        qint64 code;      // when it fails
        qint64 rowsAfter; // rows of t afterwards, 1 = just "taken"
        bool extraTable;  // table u exists afterwards
    };
    const Case cases[] = {
        {"all succeed", "INSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('b');", false, 0, 3, false},
        {"the last one breaks a constraint",
         "INSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('taken')", true, 19, 1, false},
        {"a null in a NOT NULL column", "INSERT INTO t (name) VALUES ('a');INSERT INTO t (name) VALUES (NULL)", true, 19, 1, false},
        {"a later statement does not parse", "INSERT INTO t (name) VALUES ('a'); INSERT INTO t name VALUES", true, 1, 1, false},
        {"a later statement names a missing table",
         "CREATE TABLE u (x); INSERT INTO u VALUES (1); INSERT INTO t (name) VALUES ('a'); INSERT INTO nope VALUES (1)", true, 1,
         1, false},
        {"the first statement fails", "INSERT INTO nope VALUES (1); INSERT INTO t (name) VALUES ('a')", true, 1, 1, false},
        {"a literal that looks like a transaction statement",
         "INSERT INTO t (name) VALUES ('x; begin'); INSERT INTO t (name) VALUES ('taken')", true, 19, 1, false},
        {"a literal with a doubled quote and a semicolon",
         "INSERT INTO t (name) VALUES ('it''s; commit'); INSERT INTO t (name) VALUES ('taken')", true, 19, 1, false},
        {"comments holding semicolons and keywords",
         "INSERT INTO t (name) VALUES ('a'); /* ; begin; */ -- ; rollback;\nINSERT INTO t (name) VALUES ('taken')", true, 19, 1,
         false},
        {"quoted names holding semicolons",
         "INSERT INTO t (\"name\") VALUES ('a'); INSERT INTO [t] ([name]) VALUES (';end;'); INSERT INTO `t` (name) VALUES ('taken')",
         true, 19, 1, false},
        {"a comment before a failing script", "-- import\nINSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('taken')",
         true, 19, 1, false},
        {"a trigger body with its own semicolons",
         "CREATE TABLE u (x); CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (new.id); END; "
         "INSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('taken')",
         true, 19, 1, false},
        {"a trigger script that succeeds",
         "CREATE TABLE u (x); CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (new.id); END; "
         "INSERT INTO t (name) VALUES ('a')",
         false, 0, 2, true},
        {"a trailing stray commit", "INSERT INTO t (name) VALUES ('a'); COMMIT;", false, 0, 2, false},
        {"its own BEGIN and COMMIT", "BEGIN; INSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('b'); COMMIT", false,
         0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_db->SQLExecute(QString::fromUtf8(c.sql));
        EXPECT_EQ(m_db->Error(), c.fails) << m_db->ErrorMessage().toStdString();
        if (c.fails) {
            EXPECT_EQ(m_db->ErrorCode(), c.code);
            EXPECT_FALSE(m_db->ErrorMessage().isEmpty());
            EXPECT_EQ(m_db->errorState().sql, QString::fromUtf8(c.sql));
        }
        EXPECT_FALSE(m_db->inTransaction()) << "no transaction may be left open";
        EXPECT_EQ(rowsOnDisk(), c.rowsAfter);
        EXPECT_EQ(scalar(peer(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'u'")), c.extraTable ? 1 : 0);
        // Back to the starting point.
        m_db->SQLExecute(QStringLiteral("DROP TRIGGER IF EXISTS tr; DROP TABLE IF EXISTS u; DELETE FROM t WHERE name != 'taken'"));
        ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
    }
}

TEST_F(SQLiteDatabaseTest, StatementsThatCannotRunInATransactionStillWorkInAScript)
{
    m_db->SQLExecute(QStringLiteral("PRAGMA foreign_keys=ON; INSERT INTO t (name) VALUES ('a')"));
    EXPECT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
    EXPECT_EQ(scalar(m_db, QStringLiteral("PRAGMA foreign_keys")), 1) << "a PRAGMA inside a transaction does nothing";

    m_db->SQLExecute(QStringLiteral("DELETE FROM t; VACUUM;"));
    EXPECT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();

    const QString other = m_dir.filePath(QStringLiteral("other.db"));
    m_db->SQLExecute(QStringLiteral("ATTACH DATABASE '%1' AS o; CREATE TABLE o.z (a); DETACH DATABASE o").arg(other));
    EXPECT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(rowsOnDisk(), 0);
}

TEST_F(SQLiteDatabaseTest, AFailingScriptInsideACallerTransactionKeepsTheEarlierWork)
{
    m_db->SQLExecute(QStringLiteral("BEGIN"));
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('before')"));
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('before')"));
    EXPECT_TRUE(m_db->Error());
    EXPECT_EQ(m_db->ErrorCode(), 19);
    ASSERT_TRUE(m_db->inTransaction()) << "the caller's transaction stays open";
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('c'); INSERT INTO t (name) VALUES ('d')"));
    EXPECT_FALSE(m_db->Error());
    ASSERT_TRUE(m_db->inTransaction());
    EXPECT_EQ(rowsOnDisk(), 0);
    m_db->SQLExecute(QStringLiteral("COMMIT"));
    ASSERT_FALSE(m_db->Error());
    EXPECT_EQ(names(peer()->SQLSelect(QStringLiteral("SELECT name FROM t ORDER BY id"))),
              (QStringList{QStringLiteral("before"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST_F(SQLiteDatabaseTest, EmptyAndCommentOnlyTextsDoNothing)
{
    for (const char* sql : {"", "   ", ";", "-- nothing\n", "/* nothing */ ;"}) {
        SCOPED_TRACE(sql);
        m_db->SQLExecute(QString::fromLatin1(sql));
        EXPECT_FALSE(m_db->Error());
        EXPECT_FALSE(m_db->inTransaction());
    }
}

// ------------------------------------------------------------ error state

TEST_F(SQLiteDatabaseTest, ErrorStateBelongsToTheLastOperation)
{
    struct Failing {
        const char* what;
        std::function<void(Database&)> run;
        qint64 code;
        const char* messagePart;
    };
    const Failing failures[] = {
        {"execute with a syntax error", [](Database& db) { db.SQLExecute(QStringLiteral("INSRT INTO t VALUES (1)")); }, 1,
         "syntax error"},
        {"select from a missing table", [](Database& db) { EXPECT_EQ(db.SQLSelect(QStringLiteral("SELECT * FROM nope")), nullptr); },
         1, "no such table"},
        {"execute breaking a constraint",
         [](Database& db) { db.SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES (NULL)")); }, 19, "NOT NULL"},
        {"prepare of a missing column", [](Database& db) { db.Prepare(QStringLiteral("SELECT nope FROM t")); }, 1, "no such column"},
        {"a select of no statement", [](Database& db) { EXPECT_EQ(db.SQLSelect(QStringLiteral("  ")), nullptr); }, 0, ""},
        {"field schema of a missing table", [](Database& db) { EXPECT_EQ(db.FieldSchema(QStringLiteral("nope")), nullptr); }, 1,
         "nope"},
    };
    for (const Failing& f : failures) {
        SCOPED_TRACE(f.what);
        EXPECT_NO_THROW(f.run(*m_db));
        EXPECT_TRUE(m_db->Error());
        if (f.code) {
            EXPECT_EQ(m_db->ErrorCode(), f.code);
        }
        EXPECT_NE(m_db->ErrorCode(), 0);
        EXPECT_TRUE(m_db->ErrorMessage().contains(QString::fromLatin1(f.messagePart), Qt::CaseInsensitive))
            << m_db->ErrorMessage().toStdString();

        // Any later operation that succeeds clears it.
        const RecordSetPtr ok = m_db->SQLSelect(QStringLiteral("SELECT 1"));
        ASSERT_TRUE(ok);
        EXPECT_FALSE(m_db->Error());
        EXPECT_EQ(m_db->ErrorCode(), 0);
        EXPECT_TRUE(m_db->ErrorMessage().isEmpty());

        f.run(*m_db);
        m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('ok')"));
        EXPECT_FALSE(m_db->Error());
        m_db->SQLExecute(QStringLiteral("DELETE FROM t"));
    }
}

// ------------------------------------------------------------ prepared statements

TEST_F(SQLiteDatabaseTest, BindTypeCodesStoreTheRightSQLiteTypes)
{
    m_db->SQLExecute(QStringLiteral("CREATE TABLE v (x)")); // no affinity: the stored type is the bound type
    const QByteArray blob("\x00\x01\xff\x00z", 5);
    const qint64 big = (qint64(1) << 53) + 1; // not representable as a double
    struct Case {
        const char* what;
        qint64 type; // -1: no BindType, the type follows the value
        QVariant value;
        const char* storedType;
        QVariant expected;
    };
    const Case cases[] = {
        {"integer", SQLITE_INTEGER_TYPE, 42, "integer", qint64(42)},
        {"integer from text", SQLITE_INTEGER_TYPE, QStringLiteral("17"), "integer", qint64(17)},
        {"integer keeps 64 bits", SQLITE_INTEGER_TYPE, big, "integer", big},
        {"double", SQLITE_DOUBLE_TYPE, 2.5, "real", 2.5},
        {"double from an integer", SQLITE_DOUBLE_TYPE, 3, "real", 3.0},
        {"double from text", SQLITE_DOUBLE_TYPE, QStringLiteral("0.25"), "real", 0.25},
        {"text", SQLITE_TEXT_TYPE, QStringLiteral("Größe \"quoted\" 'single'"), "text", QStringLiteral("Größe \"quoted\" 'single'")},
        {"text from an integer", SQLITE_TEXT_TYPE, 42, "text", QStringLiteral("42")},
        {"text that looks like SQL", SQLITE_TEXT_TYPE, QStringLiteral("x'); DROP TABLE v; --"), "text",
         QStringLiteral("x'); DROP TABLE v; --")},
        {"blob with zero bytes", SQLITE_BLOB_TYPE, blob, "blob", blob},
        {"null whatever the value", SQLITE_NULL_TYPE, QStringLiteral("ignored"), "null", QVariant()},
        {"boolean true", SQLITE_BOOLEAN_TYPE, true, "integer", qint64(1)},
        {"boolean false", SQLITE_BOOLEAN_TYPE, false, "integer", qint64(0)},
        {"int64", SQLITE_INT64_TYPE, std::numeric_limits<qint64>::max(), "integer", std::numeric_limits<qint64>::max()},
        {"int64 minimum", SQLITE_INT64_TYPE, std::numeric_limits<qint64>::min(), "integer", std::numeric_limits<qint64>::min()},
        {"untyped integer", -1, qint64(-7), "integer", qint64(-7)},
        {"untyped double", -1, 0.1, "real", 0.1},
        {"untyped text", -1, QStringLiteral("hi"), "text", QStringLiteral("hi")},
        {"untyped blob", -1, blob, "blob", blob},
        {"untyped boolean", -1, true, "integer", qint64(1)},
        {"untyped null", -1, QVariant(), "null", QVariant()},
    };
    auto insert = m_db->Prepare(QStringLiteral("INSERT INTO v (x) VALUES (?)"));
    auto read = m_db->Prepare(QStringLiteral("SELECT typeof(x), x FROM v WHERE rowid = ?"));
    ASSERT_TRUE(insert->isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.type >= 0)
            insert->BindType(0, c.type);
        else
            insert = m_db->Prepare(QStringLiteral("INSERT INTO v (x) VALUES (?)")); // forget the earlier type
        insert->Bind(0, c.value);
        insert->SQLExecute();
        ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
        read->Bind(0, m_db->LastRowID(), SQLITE_INT64_TYPE);
        const RecordSetPtr rs = read->SQLSelect();
        ASSERT_TRUE(rs);
        ASSERT_EQ(rs->RecordCount(), 1);
        EXPECT_EQ(rs->IdxField(1).toString(), QString::fromLatin1(c.storedType));
        const QVariant got = rs->IdxField(2);
        EXPECT_EQ(got.typeId(), c.expected.typeId());
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(scalar(m_db, QStringLiteral("SELECT count(*) FROM v")), static_cast<qint64>(std::size(cases)));
}

TEST_F(SQLiteDatabaseTest, PlaceholdersAreNumberedFromZeroAndRebindingReusesTheStatement)
{
    m_db->SQLExecute(QStringLiteral("CREATE TABLE p (a, b, c)"));
    auto stmt = m_db->Prepare(QStringLiteral("INSERT INTO p (a, b, c) VALUES (?, ?, ?)"));
    // Types and values set out of order still land on their own placeholder.
    stmt->BindType(2, SQLITE_TEXT_TYPE);
    stmt->BindType(0, SQLITE_INTEGER_TYPE);
    stmt->BindType(1, SQLITE_DOUBLE_TYPE);
    stmt->Bind(1, 1.5);
    stmt->Bind(2, QStringLiteral("first"));
    stmt->Bind(0, 1);
    stmt->SQLExecute();
    ASSERT_FALSE(m_db->Error());
    stmt->Bind(0, 2);
    stmt->Bind(2, QStringLiteral("second"));
    stmt->SQLExecute();
    ASSERT_FALSE(m_db->Error());

    auto select = m_db->Prepare(QStringLiteral("SELECT a, b, c FROM p WHERE a >= ? ORDER BY a"));
    select->Bind(0, 1, SQLITE_INTEGER_TYPE);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const RecordSetPtr rs = select->SQLSelect();
        ASSERT_TRUE(rs);
        ASSERT_EQ(rs->RecordCount(), 2);
        EXPECT_EQ(rs->IdxField(1).toLongLong(), 1);
        EXPECT_EQ(rs->IdxField(2).toDouble(), 1.5);
        EXPECT_EQ(rs->IdxField(3).toString(), QStringLiteral("first"));
        rs->MoveNext();
        EXPECT_EQ(rs->IdxField(1).toLongLong(), 2);
        EXPECT_EQ(rs->IdxField(2).toDouble(), 1.5) << "an unchanged binding is kept";
        EXPECT_EQ(rs->IdxField(3).toString(), QStringLiteral("second"));
    }
    select->Bind(0, 2);
    EXPECT_EQ(select->SQLSelect()->RecordCount(), 1);
}

TEST_F(SQLiteDatabaseTest, BindingAPlaceholderThatDoesNotExistIsAnError)
{
    auto stmt = m_db->Prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)"));
    stmt->Bind(0, QStringLiteral("a"), SQLITE_TEXT_TYPE);
    stmt->Bind(1, QStringLiteral("b"), SQLITE_TEXT_TYPE);
    stmt->SQLExecute();
    EXPECT_TRUE(m_db->Error());
    EXPECT_EQ(m_db->ErrorCode(), 25); // SQLITE_RANGE
    EXPECT_EQ(rowsOnDisk(), 0);
}

TEST_F(SQLiteDatabaseTest, AFailedPrepareShowsWhenTheStatementRuns)
{
    for (const char* sql : {"SELEC name FROM t WHERE id = ?", "SELECT name FROM nope WHERE id = ?", ""}) {
        SCOPED_TRACE(sql);
        auto stmt = m_db->Prepare(QString::fromLatin1(sql));
        ASSERT_TRUE(stmt) << "a statement object comes back even when the text does not prepare";
        EXPECT_FALSE(stmt->isValid());
        EXPECT_TRUE(m_db->Error());
        const qint64 code = m_db->ErrorCode();
        const QString message = m_db->ErrorMessage();

        // An operation in between clears the error; running the statement brings it back.
        m_db->SQLSelect(QStringLiteral("SELECT 1"));
        ASSERT_FALSE(m_db->Error());
        stmt->Bind(0, 1, SQLITE_INTEGER_TYPE);
        EXPECT_EQ(stmt->SQLSelect(), nullptr);
        EXPECT_TRUE(m_db->Error());
        EXPECT_EQ(m_db->ErrorCode(), code);
        EXPECT_EQ(m_db->ErrorMessage(), message);

        m_db->SQLSelect(QStringLiteral("SELECT 1"));
        EXPECT_NO_THROW(stmt->SQLExecute());
        EXPECT_TRUE(m_db->Error());
        EXPECT_EQ(m_db->ErrorCode(), code);
    }
}

TEST_F(SQLiteDatabaseTest, AStatementOutlivingItsConnection)
{
    auto insert = m_db->Prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)"));
    insert->Bind(0, QStringLiteral("a"), SQLITE_TEXT_TYPE);
    m_db->Close();
    EXPECT_FALSE(m_db->isConnected());
    EXPECT_NO_THROW(insert->SQLExecute());
    EXPECT_TRUE(m_db->Error());
    EXPECT_EQ(insert->SQLSelect(), nullptr);
    EXPECT_TRUE(m_db->Error());

    // Reconnecting gives a new connection; the old statement belongs to the
    // closed one and must not run on it.
    ASSERT_TRUE(m_db->Connect());
    insert->SQLExecute();
    EXPECT_TRUE(m_db->Error());
    EXPECT_EQ(rowsOnDisk(), 0);
    auto fresh = m_db->Prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)"));
    fresh->Bind(0, QStringLiteral("b"), SQLITE_TEXT_TYPE);
    fresh->SQLExecute();
    EXPECT_FALSE(m_db->Error());
    EXPECT_EQ(rowsOnDisk(), 1);

    // The database object itself going away first.
    auto select = m_db->Prepare(QStringLiteral("SELECT name FROM t"));
    m_db.reset();
    EXPECT_EQ(select->SQLSelect(), nullptr);
    EXPECT_NO_THROW(select->SQLExecute());
    select.reset();
    insert.reset();
    EXPECT_EQ(rowsOnDisk(), 1);
}

// ------------------------------------------------------------ record sets

TEST_F(SQLiteDatabaseTest, RecordSetNavigationAndFields)
{
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    const RecordSetPtr rs = m_db->SQLSelect(QStringLiteral("SELECT id AS Number, name, NULL AS empty FROM t ORDER BY id"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->FieldCount(), 3);
    EXPECT_EQ(rs->columns(), (QStringList{QStringLiteral("Number"), QStringLiteral("name"), QStringLiteral("empty")}));
    EXPECT_EQ(rs->ColumnName(1), QStringLiteral("Number"));
    EXPECT_EQ(rs->ColumnName(3), QStringLiteral("empty"));
    EXPECT_TRUE(rs->ColumnName(0).isEmpty());
    EXPECT_TRUE(rs->ColumnName(4).isEmpty());

    EXPECT_EQ(names(rs, 2), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_TRUE(rs->EOF_());
    EXPECT_TRUE(rs->AfterLastRow());
    EXPECT_FALSE(rs->IdxField(1).isValid()) << "past the last row there is no value";
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());

    rs->MoveLast();
    EXPECT_EQ(rs->Field(QStringLiteral("NAME")).toString(), QStringLiteral("three"));
    rs->MovePrevious();
    EXPECT_EQ(rs->Field(QStringLiteral("number")).toLongLong(), 2);
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 1) << "moving before the first row stays on it";
    EXPECT_FALSE(rs->IdxField(3).isValid()) << "NULL";
    EXPECT_FALSE(rs->IdxField(0).isValid());
    EXPECT_FALSE(rs->IdxField(4).isValid());
    EXPECT_FALSE(rs->Field(QStringLiteral("missing")).isValid());
    EXPECT_TRUE(rs->hasField(QStringLiteral("EMPTY")));
    EXPECT_FALSE(rs->hasField(QStringLiteral("missing")));

    rs->Close();
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->RecordCount(), 0);

    const RecordSetPtr none = m_db->SQLSelect(QStringLiteral("SELECT id, name FROM t WHERE id > 99"));
    ASSERT_TRUE(none) << "an empty result is a record set, not a failure";
    EXPECT_FALSE(m_db->Error());
    EXPECT_TRUE(none->EOF_());
    EXPECT_EQ(none->FieldCount(), 2);
    none->MoveLast();
    EXPECT_TRUE(none->EOF_());
}

// ------------------------------------------------------------ schema

TEST_F(SQLiteDatabaseTest, TableSchemaListsTablesOnly)
{
    m_db->SQLExecute(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, x);"
                                    "CREATE TABLE \"Odd \"\"name\" (a);"
                                    "CREATE VIEW vw AS SELECT * FROM t;"
                                    "CREATE INDEX ix ON t (name);"
                                    "INSERT INTO entries (x) VALUES (1)"));
    ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
    const RecordSetPtr rs = m_db->TableSchema();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->ColumnName(1), QStringLiteral("TableName"));
    QStringList tables = names(rs);
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("Odd \"name"), QStringLiteral("entries"), QStringLiteral("t")}));
}

TEST_F(SQLiteDatabaseTest, FieldSchemaDescribesEachColumn)
{
    m_db->SQLExecute(QStringLiteral("CREATE TABLE \"my \"\"entries\" (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "dateTime TEXT NOT NULL UNIQUE, label VARCHAR(40), amount NUMERIC(10,4) NOT NULL, "
                                    "activityId INTEGER DEFAULT 0, free)"));
    ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
    const RecordSetPtr rs = m_db->FieldSchema(QStringLiteral("MY \"ENTRIES"));
    ASSERT_TRUE(rs) << m_db->ErrorMessage().toStdString();
    EXPECT_EQ(rs->columns(), (QStringList{QStringLiteral("ColumnName"), QStringLiteral("FieldType"), QStringLiteral("IsPrimary"),
                                          QStringLiteral("NotNull"), QStringLiteral("Length")}));
    struct Column {
        const char* name;
        const char* type;
        bool primary;
        bool notNull;
        qint64 length;
    };
    const Column expected[] = {
        {"id", "INTEGER", true, false, 0},      {"dateTime", "TEXT", false, true, 0},
        {"label", "VARCHAR(40)", false, false, 40}, {"amount", "NUMERIC(10,4)", false, true, 10},
        {"activityId", "INTEGER", false, false, 0}, {"free", "", false, false, 0},
    };
    ASSERT_EQ(rs->RecordCount(), static_cast<qint64>(std::size(expected)));
    rs->MoveFirst();
    for (const Column& c : expected) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rs->IdxField(1).toString(), QString::fromLatin1(c.name));
        EXPECT_EQ(rs->Field(QStringLiteral("FieldType")).toString(), QString::fromLatin1(c.type));
        EXPECT_EQ(rs->Field(QStringLiteral("IsPrimary")).toBool(), c.primary);
        EXPECT_EQ(rs->Field(QStringLiteral("NotNull")).toBool(), c.notNull);
        EXPECT_EQ(rs->Field(QStringLiteral("Length")).toLongLong(), c.length);
        rs->MoveNext();
    }
}

TEST_F(SQLiteDatabaseTest, FieldSchemaTreatsTheTableNameAsAName)
{
    const RecordSetPtr rs = m_db->FieldSchema(QStringLiteral("t); DROP TABLE t; --"));
    EXPECT_EQ(rs, nullptr);
    EXPECT_TRUE(m_db->Error());
    EXPECT_EQ(scalar(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 't'")), 1);
}

// ------------------------------------------------------------ read-only connections

TEST_F(SQLiteDatabaseTest, ReadOnlyConnectionsCannotChangeAnything)
{
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('kept')"));
    m_db->Close();
    const QByteArray before = [&] {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    auto ro = open(m_path, true, false);
    ASSERT_TRUE(ro);
    EXPECT_EQ(names(ro->SQLSelect(QStringLiteral("SELECT name FROM t"))), QStringList{QStringLiteral("kept")});

    const QString attached = m_dir.filePath(QStringLiteral("attached.db"));
    const QString attachedUri = m_dir.filePath(QStringLiteral("attached-uri.db"));
    const QString changes[] = {
        QStringLiteral("INSERT INTO t (name) VALUES ('new')"),
        QStringLiteral("DELETE FROM t"),
        QStringLiteral("CREATE TABLE x (a)"),
        QStringLiteral("PRAGMA user_version = 7"),
        QStringLiteral("ATTACH DATABASE '%1' AS other").arg(attached),
        QStringLiteral("ATTACH DATABASE 'file:%1?mode=rwc' AS other").arg(attachedUri),
    };
    for (const QString& sql : changes) {
        SCOPED_TRACE(sql.toStdString());
        ro->SQLExecute(sql);
        EXPECT_TRUE(ro->Error());
        auto stmt = ro->Prepare(sql);
        stmt->SQLExecute();
        EXPECT_TRUE(ro->Error());
    }
    EXPECT_FALSE(QFile::exists(attached));
    EXPECT_FALSE(QFile::exists(attachedUri));
    ro->Close();

    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(SQLiteDatabaseTest, ReadOnlyConnectionsAreLockedDown)
{
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES ('a')"));
    auto ro = open(m_path, true, false);
    ASSERT_TRUE(ro);
    EXPECT_EQ(scalar(ro, QStringLiteral("PRAGMA trusted_schema")), 0);

    // Double-quoted text is an identifier only: a misspelt column is an error,
    // not a string literal.
    EXPECT_EQ(ro->SQLSelect(QStringLiteral("SELECT \"nosuch\" FROM t")), nullptr);
    EXPECT_TRUE(ro->Error());
    EXPECT_TRUE(ro->ErrorMessage().contains(QStringLiteral("nosuch")));
    EXPECT_TRUE(ro->SQLSelect(QStringLiteral("SELECT \"name\" FROM t")));

    EXPECT_EQ(ro->SQLSelect(QStringLiteral("SELECT load_extension('libm.so.6')")), nullptr);
    EXPECT_TRUE(ro->Error());
    EXPECT_TRUE(ro->ErrorMessage().contains(QStringLiteral("not authorized"))) << ro->ErrorMessage().toStdString();
}

TEST_F(SQLiteDatabaseTest, ExtensionsStayOffOnWritableConnectionsToo)
{
    EXPECT_EQ(m_db->SQLSelect(QStringLiteral("SELECT load_extension('libm.so.6')")), nullptr);
    EXPECT_TRUE(m_db->Error());
}

TEST_F(SQLiteDatabaseTest, QuoteIdentifier)
{
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "\"plain\""},
        {"with space", "\"with space\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"", "\"\"\"\""},
        {"", "\"\""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Database::quoteIdentifier(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    // And SQLite reads the quoted form back as the same name.
    m_db->SQLExecute(QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(Database::quoteIdentifier(QStringLiteral("x\"; DROP TABLE t; --")),
                              Database::quoteIdentifier(QStringLiteral("c\"c"))));
    ASSERT_FALSE(m_db->Error()) << m_db->ErrorMessage().toStdString();
    const RecordSetPtr rs = m_db->FieldSchema(QStringLiteral("x\"; DROP TABLE t; --"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).toString(), QStringLiteral("c\"c"));
    EXPECT_EQ(scalar(m_db, QStringLiteral("SELECT count(*) FROM t")), 0);
}

TEST_F(SQLiteDatabaseTest, LastRowID)
{
    m_db->SQLExecute(QStringLiteral("INSERT INTO t (id, name) VALUES (41, 'a')"));
    EXPECT_EQ(m_db->LastRowID(), 41);
    auto stmt = m_db->Prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)"));
    stmt->Bind(0, QStringLiteral("b"));
    stmt->SQLExecute();
    EXPECT_EQ(m_db->LastRowID(), 42);
}

} // namespace
