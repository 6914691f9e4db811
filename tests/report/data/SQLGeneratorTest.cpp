#include "report/data/SQLGenerator.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace SQLGeneratorZRP;

namespace {

QString where(const QString& table, const QString& field, qint64 clause, const QVariant& value)
{
    FieldInfo f(table, field, QString(), QString());
    f.Clause = clause;
    f.Value = value;
    return f.MakeWhere(false);
}

std::shared_ptr<platform::db::Database> someDb()
{
    return platform::db::Database::create(); // only its kind matters to the generator
}

} // namespace

TEST(SQLGeneratorRecords, RendersTheTermsOfTheWorkedExamples)
{
    FieldInfo total(QStringLiteral("Orders"), QStringLiteral("Total"), QString(), QString());
    EXPECT_EQ(total.SQLFields(), QStringLiteral("'Orders'.'Total'"));
    EXPECT_EQ(total.FullName(), QStringLiteral("'Orders'.'Total'"));
    FieldInfo sum(QStringLiteral("Orders"), QStringLiteral("Total"), QStringLiteral("Sum"), QStringLiteral("SUM"));
    EXPECT_EQ(sum.SQLFields(), QStringLiteral("SUM('Orders'.'Total') AS 'Sum'"));
    sum.TableAlias = QStringLiteral("Orders1");
    EXPECT_EQ(sum.SQLFields(), QStringLiteral("SUM('Orders1'.'Total') AS 'Sum'"));
    FieldInfo status(QString(), QStringLiteral("Status"), QString(), QString());
    EXPECT_EQ(status.FullName(), QStringLiteral("''.'Status'"));
    status.EngineFieldEncasement.clear();
    EXPECT_EQ(status.FullName(), QStringLiteral("Status"));
    EXPECT_EQ(status.SQLFields(), QStringLiteral(".Status"));

    const struct {
        const char* field;
        qint64 clause;
        QVariant value;
        const char* expected;
    } cases[] = {
        {"Status", Contains, QStringLiteral("ab'c"), "'Orders'.'Status' LIKE '%ab''c%'"},
        {"Qty", StartsWith, QVariant::fromValue<qint64>(42), "'Orders'.'Qty' LIKE '42%'"},
        {"Qty", Equal, QVariant::fromValue<qint64>(42), "'Orders'.'Qty' = 42"},
        {"Qty", Equal, QStringLiteral("42"), "'Orders'.'Qty' = '42'"},
        {"Qty", Contains, QVariant::fromValue<qint64>(42), "'Orders'.'Qty' = 42"},
        {"Shipped", IsNull, QString(""), "'Orders'.'Shipped' IS NULL"},
        {"Price", GreaterThan, 2.5, "'Orders'.'Price' > 2.5"},
        {"Price", GreaterThan, 3.0, "'Orders'.'Price' > 3"},
        {"Paid", Equal, true, "'Orders'.'Paid' = 1"},
        {"Date", Equal, QDateTime(QDate(2018, 3, 2), QTime(14, 5, 9)), "'Orders'.'Date' = '2018-03-02 14:05:09'"},
        {"Note", Equal, QStringLiteral("say \"hi\""), "'Orders'.'Note' = 'say \"\"hi\"\"'"},
        {"F", 42, QVariant::fromValue<qint64>(5), "'Orders'.'F'  5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(where(QStringLiteral("Orders"), QString::fromLatin1(c.field), c.clause, c.value), QString::fromUtf8(c.expected))
            << c.expected;

    FieldInfo qty(QStringLiteral("Orders"), QStringLiteral("Qty"), QString(), QString());
    qty.Clause = GreaterOrEqual;
    qty.Value = QVariant::fromValue<qint64>(3);
    EXPECT_EQ(qty.MakeWhere(true), QStringLiteral("( 'Orders'.'Qty' >= 3 )"));

    // Rendering is not free of side effects: a Contains pattern wraps again.
    FieldInfo twice(QStringLiteral("T"), QStringLiteral("F"), QString(), QString());
    twice.Clause = Contains;
    twice.Value = QStringLiteral("abc");
    twice.MakeWhere(false);
    EXPECT_EQ(twice.MakeWhere(false), QStringLiteral("'T'.'F' LIKE '%%abc%%'"));

    FieldInfo nullValue(QStringLiteral("T"), QStringLiteral("F"), QString(), QString());
    nullValue.Clause = IsNull;
    EXPECT_THROW(nullValue.MakeWhere(false), cInvalidValueException);

    EXPECT_EQ(SQLEscape(QStringLiteral("O'Brien"), 0), QStringLiteral("O''Brien"));
    EXPECT_EQ(SQLEscape(QStringLiteral("O'Brien"), 2), QStringLiteral("O\\'Brien"));
    EXPECT_EQ(SQLEscape(QStringLiteral("a\\b\"c"), 2), QStringLiteral("a\\\\b\\\"c"));
}

TEST(SQLGeneratorRecords, JoinsOrderEntriesTablesAndComparisons)
{
    auto j = std::make_shared<JoinInfo>(std::make_shared<FieldInfo>(QStringLiteral("Customers"), QStringLiteral("ID"), QString(), QString()),
                                        std::make_shared<FieldInfo>(QStringLiteral("Orders"), QStringLiteral("CustomerID"), QString(), QString()),
                                        LeftJoin);
    EXPECT_EQ(j->MakeJoin(true), QStringLiteral("Customers LEFT JOIN Orders ON Customers.ID = Orders.CustomerID"));
    // Kind 0 cleared the encasement for good.
    EXPECT_EQ(j->Field1->FullName(), QStringLiteral("Customers.ID"));

    auto j3 = std::make_shared<JoinInfo>(std::make_shared<FieldInfo>(QStringLiteral("Customers"), QStringLiteral("ID"), QString(), QString()),
                                         std::make_shared<FieldInfo>(QStringLiteral("Orders"), QStringLiteral("CustomerID"), QString(), QString()),
                                         LeftJoin);
    j3->DatabaseType = SQLite;
    EXPECT_EQ(j3->MakeJoin(false), QStringLiteral("LEFT JOIN Orders ON 'Customers'.'ID' = 'Orders'.'CustomerID'"));
    j3->Field2->TableAlias = QStringLiteral("Orders1");
    EXPECT_EQ(j3->MakeJoin(false), QStringLiteral("LEFT JOIN Orders AS Orders1 ON 'Customers'.'ID' = 'Orders1'.'CustomerID'"));
    EXPECT_EQ(j3->QuotedJoin(false),
              QStringLiteral("LEFT JOIN \"Orders\" AS \"Orders1\" ON \"Customers\".\"ID\" = \"Orders1\".\"CustomerID\""));

    OrderBy o(std::make_shared<FieldInfo>(QStringLiteral("Orders"), QStringLiteral("Date"), QString(), QString()), true);
    EXPECT_EQ(o.GetOrderBy(), QStringLiteral("Orders.Date DESC"));
    TableInfo t(QStringLiteral("Orders"));
    EXPECT_EQ(t.GetTableName(), QStringLiteral("Orders"));
    t.DatabaseType = SQLite;
    EXPECT_EQ(t.GetTableName(), QStringLiteral("'Orders'"));

    FieldInfo a(QStringLiteral("orders"), QStringLiteral("X"), QStringLiteral("al"), QString());
    FieldInfo b(QStringLiteral("Orders"), QStringLiteral("x"), QStringLiteral("AL"), QString());
    b.TableAlias = QStringLiteral("o1");
    b.Value = 3;
    EXPECT_EQ(a.Operator_Compare(&b), 0);
    EXPECT_EQ(a.Operator_Compare(nullptr), -1);
    b.SQLFunction = QStringLiteral("SUM");
    EXPECT_EQ(a.Operator_Compare(&b), -1);

    LimitOffset lo(-1, -1);
    EXPECT_EQ(lo.Limit, 0);
    EXPECT_EQ(lo.Offset, 0);
}

TEST(SQLGenerator, AssemblesTheStatementOfExampleOne)
{
    Generator g(someDb());
    g.AddSimpleWhere(QStringLiteral("entries"), QStringLiteral("activity"), QStringLiteral("Meeting"), Equal, And);
    g.AddOrderBy(QStringLiteral("entries"), QStringLiteral("start"), true);
    g.AddLimit(10);
    g.AddField(QStringLiteral("entries"), QStringLiteral("start"), QStringLiteral("entries.start"), QString());
    g.AddField(QStringLiteral("entries"), QStringLiteral("duration"), QStringLiteral("entries.duration"), QString());
    g.SetJoinArray(std::make_shared<JoinList>());
    EXPECT_EQ(g.SQL(), QStringLiteral("SELECT\n'entries'.'start' AS 'entries.start', \n'entries'.'duration' AS 'entries.duration'\n"
                                      "FROM entries\nWHERE 'entries'.'activity' = 'Meeting'\nORDER BY \nentries.start DESC\nLIMIT 10;"));
    const BoundSQL b = g.BoundStatement();
    EXPECT_EQ(b.sql, QStringLiteral("SELECT\n\"entries\".\"start\" AS \"entries.start\", \n\"entries\".\"duration\" AS \"entries.duration\"\n"
                                    "FROM \"entries\"\nWHERE \"entries\".\"activity\" = ?\nORDER BY \n\"entries\".\"start\" DESC\nLIMIT 10;"));
    ASSERT_EQ(b.values.size(), 1);
    EXPECT_EQ(b.values[0].toString(), QStringLiteral("Meeting"));
}

TEST(SQLGenerator, AssemblesTheStatementOfExampleTwo)
{
    Generator g(someDb());
    g.AddTable(QStringLiteral("entries"));
    g.AddTable(QStringLiteral("activities"));
    g.AddSimpleWhere(QStringLiteral("entries"), QStringLiteral("activity"), QStringLiteral("Meeting"), Equal, And);
    g.AddSimpleWhere(QStringLiteral("entries"), QStringLiteral("note"), QStringLiteral("x"), Contains, Or);
    g.AddGroupBy(QStringLiteral("entries"), QStringLiteral("activity"));
    EXPECT_EQ(g.SQL(), QStringLiteral("SELECT\n*\nFROM entries, activities\nWHERE 'entries'.'activity' = 'Meeting'\n"
                                      "OR ('entries'.'note' LIKE '%x%')\nGROUP BY \n'entries'.'activity';"));
    // The executable form binds the pattern once, although the readable
    // rendering above changed its own record.
    const BoundSQL b = g.BoundStatement();
    ASSERT_EQ(b.values.size(), 2);
    EXPECT_EQ(b.values[1].toString(), QStringLiteral("%x%"));
    EXPECT_TRUE(b.sql.contains(QStringLiteral("OR (\"entries\".\"note\" LIKE ?)")));
}

TEST(SQLGenerator, EdgeCasesOfAssembly)
{
    Generator none(nullptr);
    EXPECT_EQ(none.SQL(), QStringLiteral("SELECT\n*\nFROM ;"));
    none.AddLimit(5);
    EXPECT_EQ(none.SQL(), QStringLiteral("SELECT\n*\nFROM ;")); // no database, no LIMIT

    Generator g(someDb());
    g.AddTable(QStringLiteral("entries"));
    g.AddField(QStringLiteral("Entries"), QStringLiteral("A"), QStringLiteral("x"), QString());
    g.AddField(QStringLiteral("ENTRIES"), QStringLiteral("a"), QStringLiteral("X"), QString());
    g.AddField(QStringLiteral("entries"), QStringLiteral("a"), QStringLiteral("y"), QString());
    g.AddField(QStringLiteral("Other"), QStringLiteral("b"), QStringLiteral("z"), QString());
    EXPECT_EQ(g.FieldCount(), 2 + 1);
    EXPECT_EQ(g.GetTables(), (QStringList{QStringLiteral("Entries"), QStringLiteral("Other")}));
    g.AddLimit(0);
    EXPECT_FALSE(g.SQL().contains(QStringLiteral("LIMIT")));
    EXPECT_TRUE(g.SQL().contains(QStringLiteral("FROM entries, Other;")));

    auto joins = std::make_shared<JoinList>();
    joins->append(std::make_shared<JoinInfo>(nullptr, nullptr, LeftJoin));
    g.SetJoinArray(joins);
    g.ClearJoins();
    EXPECT_TRUE(joins->isEmpty()); // the caller's own list
    g.StatementType = 7;
    EXPECT_EQ(g.SQL(), QString());
}

TEST(SQLGenerator, GivesFurtherUsesOfAJoinedTableAnAlias)
{
    Generator g(someDb());
    g.AddField(QStringLiteral("activities"), QStringLiteral("name"), QStringLiteral("activities.name"), QString());
    g.AddField(QStringLiteral("activities"), QStringLiteral("id"), QStringLiteral("activities.id"), QString());
    g.AddField(QStringLiteral("entries"), QStringLiteral("start"), QStringLiteral("entries.start"), QString());
    const auto field = [](const char* t, const char* f) {
        return std::make_shared<FieldInfo>(QString::fromLatin1(t), QString::fromLatin1(f), QString(), QString());
    };
    auto joins = std::make_shared<JoinList>();
    for (auto [a, b] : {std::pair{"activity", "activities"}, std::pair{"parent", "activities"}, std::pair{"project", "projects"}}) {
        auto j = std::make_shared<JoinInfo>(field("entries", a), field(b, "id"), LeftJoin);
        j->DatabaseType = SQLite;
        joins->append(j);
    }
    g.SetJoinArray(joins);
    const QString sql = g.SQL();
    EXPECT_TRUE(sql.contains(QStringLiteral("'activities'.'name' AS 'activities.name', \n'activities1'.'id' AS 'activities.id', \n"
                                            "'entries'.'start' AS 'entries.start'")))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("LEFT JOIN activities AS activities1 ON 'entries'.'parent' = 'activities1'.'id'")));
    EXPECT_EQ(g.SQL(), sql); // a second assembly gives the same aliases

    // Equal aliases get "1" appended, case ignored; empty ones take part too.
    Generator d(someDb());
    d.AddField(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("Name"), QString());
    d.AddField(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("name"), QString());
    d.AddField(QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("Name"), QString());
    d.AddField(QStringLiteral("u"), QStringLiteral("a"), QString(), QString());
    d.AddField(QStringLiteral("u"), QStringLiteral("b"), QString(), QString());
    d.SQL();
    QStringList aliases;
    for (const auto& f : d.fields())
        aliases << f->FieldAlias;
    EXPECT_EQ(aliases, (QStringList{QStringLiteral("Name"), QStringLiteral("name1"), QStringLiteral("Name11"), QString(),
                                    QStringLiteral("1")}));
}
