#include "ParamTestSupport.h"

#include "platform/db/SQLiteDatabase.h"
#include "report/data/DBWrapper.h"
#include "report/preview/ccDynamicQueryList.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace paramtest;

namespace {

class QueryListRowTest : public ParamTest {
protected:
    void SetUp() override
    {
        ParamTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("report.db"));
        auto db = platform::db::Database::create();
        db->DatabaseFile = path;
        ASSERT_TRUE(db->CreateDatabaseFile());
        for (const char* sql : {"CREATE TABLE customers (name TEXT, id INTEGER, region TEXT)",
                                "INSERT INTO customers VALUES ('Acme', 1, 'North')",
                                "INSERT INTO customers VALUES ('Bolt', 2, 'South')",
                                "INSERT INTO customers VALUES ('Crane', 3, 'North')"}) {
            db->SQLExecute(QString::fromUtf8(sql));
            ASSERT_FALSE(db->Error()) << sql;
        }
        db->Close();
        wrapper = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
        wrapper->setSQLiteDatabaseFile(path);
        ASSERT_TRUE(wrapper->Connect());
    }

    QByteArray checksum() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
    QStringList shown(const ccDynamicQueryList& row) const
    {
        QStringList out;
        for (int i = 0; i < row.pmList()->count(); ++i)
            out << row.pmList()->itemText(i);
        return out;
    }
    OXB_DatabaseKit::QueryConditionPtr queryCondition(const QString& sql, bool optional, const QString& value = {})
    {
        auto c = condition("Query", "sqlite|Integer", value, QStringLiteral("Customer"));
        c->sQuery = sql;
        c->bOptionalSelect = optional;
        return c;
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> wrapper;
};

} // namespace

TEST_F(QueryListRowTest, RecordsFillThePopup)
{
    ccDynamicQueryList row;
    row.show();
    auto cond = queryCondition(QStringLiteral("SELECT name, id, region FROM customers ORDER BY name"), false, "2");
    row.Load(cond, wrapper);
    EXPECT_EQ(row.lblPrompt()->text(), QStringLiteral("Customer"));
    EXPECT_EQ(shown(row), (QStringList{"Acme", "Bolt", "Crane"}));
    EXPECT_TRUE(row.lblOptional()->isHidden());
    // The stored value "2" selects the record whose id is 2.
    EXPECT_EQ(row.pmList()->currentIndex(), 1);
    EXPECT_EQ(row.pmList()->itemData(2), QVariant::fromValue<qint64>(3));

    row.pmList()->setFocus();
    QTest::keyClick(row.pmList(), Qt::Key_Down);
    EXPECT_TRUE(row.Validate());
    row.Save();
    EXPECT_EQ(cond->Tag, QVariant::fromValue<qint64>(3));
    EXPECT_EQ(cond->TagHumanReadable, QVariant(QStringLiteral("Crane")));
}

TEST_F(QueryListRowTest, AllComesFirstAndNeedsNoChoice)
{
    ccDynamicQueryList row;
    row.show();
    auto cond = queryCondition(QStringLiteral("SELECT name, id FROM customers ORDER BY id"), true, "9");
    row.Load(cond, wrapper);
    EXPECT_EQ(shown(row), (QStringList{"ALL", "Acme", "Bolt", "Crane"}));
    EXPECT_FALSE(row.lblOptional()->isHidden());
    EXPECT_EQ(row.lblOptional()->text(), QStringLiteral("Optional"));
    EXPECT_EQ(row.pmList()->currentIndex(), -1);
    EXPECT_TRUE(row.Validate());
    row.Save();
    EXPECT_FALSE(cond->Tag.isValid());
    EXPECT_EQ(cond->TagHumanReadable, QVariant(QStringLiteral("ALL")));

    // Choosing the ALL row saves the same.
    cond->Tag = QVariant(QStringLiteral("1"));
    row.pmList()->setCurrentIndex(0);
    row.Save();
    EXPECT_FALSE(cond->Tag.isValid());
    EXPECT_EQ(cond->TagHumanReadable, QVariant(QStringLiteral("ALL")));
}

TEST_F(QueryListRowTest, QueriesThatDoNotGiveTwoColumnsLeaveThePopupEmpty)
{
    struct Case { const char* sql; bool optional; QStringList rows; bool valid; };
    const Case cases[] = {
        {"SELECT name, id FROM customers WHERE id > 10", true, {"ALL"}, true},
        {"SELECT name, id FROM customers WHERE id > 10", false, {}, false},
        {"SELECT name, id FROM no_such_table", true, {}, true},
        {"SELECT name, id FROM no_such_table", false, {}, false},
        {"SELEC name", false, {}, false},
        {"", false, {}, false},
        {"SELECT name FROM customers", false, {}, false},
        {"SELECT name FROM customers", true, {}, true},
    };
    for (const Case& c : cases) {
        prompter.boxes.clear();
        ccDynamicQueryList row;
        auto cond = queryCondition(QString::fromUtf8(c.sql), c.optional, "1");
        row.Load(cond, wrapper);
        EXPECT_EQ(shown(row), c.rows) << c.sql;
        EXPECT_EQ(row.lblOptional()->isHidden(), !c.optional);
        EXPECT_EQ(row.Validate(), c.valid) << c.sql;
        EXPECT_EQ(row.bError(), !c.valid);
        EXPECT_EQ(prompter.boxes.size(), c.valid ? 0 : 1) << c.sql;
    }
    // Without a data source the query cannot run either.
    ccDynamicQueryList row;
    row.Load(queryCondition(QStringLiteral("SELECT name, id FROM customers"), false), nullptr);
    EXPECT_EQ(row.pmList()->count(), 0);
}

TEST_F(QueryListRowTest, StatementsThatChangeTheFileAreRefused)
{
    const QByteArray before = checksum();
    for (const char* sql : {"DELETE FROM customers",
                            "DELETE FROM customers RETURNING name, id",
                            "SELECT name, id FROM customers; DELETE FROM customers",
                            "UPDATE customers SET name = 'x' RETURNING name, id",
                            "INSERT INTO customers VALUES ('Dock', 4, 'East') RETURNING name, id",
                            "DROP TABLE customers",
                            "ATTACH DATABASE 'other.db' AS other",
                            "PRAGMA table_info(customers)"}) {
        prompter.boxes.clear();
        ccDynamicQueryList row;
        row.Load(queryCondition(QString::fromUtf8(sql), false), wrapper);
        EXPECT_EQ(row.pmList()->count(), 0) << sql;
        EXPECT_FALSE(row.Validate());
    }
    wrapper->Close();
    EXPECT_EQ(checksum(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.db"))));

    auto db = platform::db::Database::create();
    db->DatabaseFile = path;
    ASSERT_TRUE(db->Connect());
    auto rs = db->SQLSelect(QStringLiteral("SELECT count(*) FROM customers"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 3);
}
