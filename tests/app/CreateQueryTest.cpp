#include "AppTestSupport.h"
#include "platform/Exceptions.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::db::Database;

namespace {

platform::db::DatabasePtr memoryDb()
{
    auto db = Database::create();
    db->DatabaseFile = QStringLiteral(":memory:");
    EXPECT_TRUE(db->CreateDatabaseFile());
    db->SQLExecute(QStringLiteral("CREATE TABLE t (a, b, c)"));
    return db;
}

TEST(CreateQueryKSW, LoggedStatementRendersEachValueByType)
{
    struct Case {
        const char* name;
        QString sql;
        QVector<qint64> types;
        QVector<QVariant> values;
        QString logged;
    };
    const Case cases[] = {
        {"no values", "SELECT ? , ?", {}, {}, "[SQL] SELECT ? , ?"},
        {"integer and text", "INSERT INTO t (a, b) VALUES (?, ?)", {1, 3}, {42, "x"},
         "[SQL] INSERT INTO t (a, b) VALUES (42, \"x\")"},
        {"quotes doubled", "SELECT ?", {3}, {"say \"hi\""}, "[SQL] SELECT \"say \"\"hi\"\"\""},
        {"double and int64", "SELECT ?, ?", {2, 101}, {2.5, qint64(9007199254740993)}, "[SQL] SELECT 2.5, 9007199254740993"},
        {"booleans", "SELECT ?, ?", {100, 100}, {true, false}, "[SQL] SELECT 1, 0"},
        {"null leaves nothing", "SELECT ?, ?", {5, 1}, {QVariant(), 7}, "[SQL] SELECT , 7"},
        {"question mark inside a value takes the next", "SELECT ?, ?", {3, 1}, {"a?b", 9}, "[SQL] SELECT \"a9b\", ?"},
        {"unknown code keeps its mark for the next value", "SELECT ?, ?", {77, 1}, {"zz", 5}, "[SQL] SELECT 5, ?"},
        {"extra values are ignored", "SELECT ?", {1}, {1, 2, 3}, "[SQL] SELECT 1"},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        modScreenshots::LogStatementsKSW = true;
        auto db = memoryDb();
        const qsizetype before = f.engine().AppLog.size();
        auto ps = modScreenshots::CreateQueryKSW(db, c.sql, c.types, c.values);
        ASSERT_TRUE(ps) << c.name;
        ASSERT_EQ(f.engine().AppLog.size(), before + 1) << c.name;
        EXPECT_EQ(f.messages().last(), c.logged) << c.name;
    }
}

TEST(CreateQueryKSW, DatabaseReceivesValuesUnchanged)
{
    EngineFixture f;
    modScreenshots::LogStatementsKSW = true;
    auto db = memoryDb();
    modScreenshots::CreateQueryKSW(db, QStringLiteral("INSERT INTO t (a, b, c) VALUES (?, ?, ?)"), {3, 1, 100},
                                   {QStringLiteral("He said \"?\""), 12, true})
        ->SQLExecute();
    ASSERT_FALSE(db->Error()) << db->ErrorMessage().toStdString();
    auto rs = db->SQLSelect(QStringLiteral("SELECT a, b, c, typeof(b) FROM t"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).toString(), QStringLiteral("He said \"?\""));
    EXPECT_EQ(rs->IdxField(2).toLongLong(), 12);
    EXPECT_EQ(rs->IdxField(3).toLongLong(), 1);
    EXPECT_EQ(rs->IdxField(4).toString(), QStringLiteral("integer"));
}

TEST(CreateQueryKSW, QuietWhenLoggingOffAndFailsOnMissingValues)
{
    EngineFixture f;
    auto db = memoryDb();
    modScreenshots::LogStatementsKSW = false;
    modScreenshots::CreateQueryKSW(db, QStringLiteral("SELECT ?"), {1}, {1});
    EXPECT_EQ(f.engine().AppLog.size(), 0);

    modScreenshots::LogStatementsKSW = true;
    EXPECT_THROW(modScreenshots::CreateQueryKSW(db, QStringLiteral("SELECT ?, ?"), {1, 1}, {1}), platform::OutOfBoundsException);
    EXPECT_EQ(f.engine().AppLog.size(), 0);
}

TEST(CreateQueryKSW, BadSqlShowsInErrorStateAfterTheLogLine)
{
    EngineFixture f;
    modScreenshots::LogStatementsKSW = true;
    auto db = memoryDb();
    auto ps = modScreenshots::CreateQueryKSW(db, QStringLiteral("SELEC nonsense ?"), {1}, {1});
    EXPECT_EQ(f.messages().size(), 1);
    EXPECT_EQ(ps->SQLSelect(), nullptr);
    EXPECT_TRUE(db->Error());
    EXPECT_FALSE(db->ErrorMessage().isEmpty());
}

TEST(MD5Hash, DigestOfWholeFileInPieces)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("abc.txt"));
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    EXPECT_EQ(modScreenshots::MD5Hash(small), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

    // Larger than several pieces, with a size that is no multiple of a piece.
    QByteArray data;
    for (int i = 0; i < 25037; ++i)
        data.append(static_cast<char>(i * 7));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    EXPECT_EQ(modScreenshots::MD5Hash(big), QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));

    const QString empty = dir.filePath(QStringLiteral("empty"));
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(modScreenshots::MD5Hash(empty), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));

    EXPECT_THROW(modScreenshots::MD5Hash(dir.filePath(QStringLiteral("missing"))), platform::IOException);
}

} // namespace
