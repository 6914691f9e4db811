#include "DataTestSupport.h"

#include "report/data/DBInfo.h"
#include "report/data/ReportCursor.h"

#include <functional>
#include <optional>

using namespace OXB_DatabaseKit;
using namespace OXB_PrintKit;
using namespace testdata;

namespace {

QueryConditionPtr condition(const QString& field, const QString& op, const QString& value, const QString& andOr = QString())
{
    auto c = std::make_shared<QueryCondition>();
    c->Field = field;
    c->Operator = op;
    c->Value = value;
    c->AndOr = andOr;
    c->Type = QStringLiteral("sqlite|String");
    return c;
}

QVector<QStringList> rowsOf(const platform::db::DatabasePtr& db, const SQLGeneratorZRP::BoundSQL& st, QStringList* columns = nullptr)
{
    QString error;
    auto rs = ReportCursor::SelectAll(db, st, &error);
    EXPECT_TRUE(rs) << error.toStdString() << "\n" << st.sql.toStdString();
    QVector<QStringList> out;
    if (!rs)
        return out;
    if (columns)
        *columns = rs->columns();
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (qint64 i = 1; i <= rs->FieldCount(); ++i)
            row << rs->IdxField(i).toString();
        out << row;
    }
    return out;
}

QStringList firstColumn(const QVector<QStringList>& rows)
{
    QStringList out;
    for (const QStringList& row : rows)
        out << row.value(0);
    return out;
}

// The readable text as a statement of its own: its values are written in.
SQLGeneratorZRP::BoundSQL readable(const ReportQuery& q)
{
    return {q.displaySQL, {}};
}

} // namespace

TEST(ReportStatement, TheWorkedExampleGivesItsColumnsAndRows)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("orders.db"), ordersSchema());
    auto w = openWrapper(path);
    w->oDBInfo->aroQueryConditions << condition(QStringLiteral("Orders.Status"), QStringLiteral("="), QStringLiteral("open"));
    const PrintBandList bands{
        band(QStringLiteral("Header"), {}),
        band(QStringLiteral("Break"), {QStringLiteral("Customers.Region")}, QString(), QStringLiteral("Customers.Region")),
        band(QStringLiteral("Body"), {QStringLiteral("Orders.Date"), QStringLiteral("Customers.Name"), QStringLiteral("Orders.Amount")},
             QStringLiteral("Orders.Date DESC")),
        band(QStringLiteral("Trailing"), {QStringLiteral("Orders.Amount")}, QString(), QStringLiteral("Customers.Region")),
    };
    const ReportQuery q = w->oDBInfo->BuildReportQuery(bands);
    EXPECT_TRUE(q.error.isEmpty());
    EXPECT_EQ(q.displaySQL, QStringLiteral("SELECT\n"
                                           "'Customers'.'Region' AS 'Customers.Region', \n"
                                           "'Orders'.'Amount' AS 'Orders.Amount', \n"
                                           "'Orders'.'Date' AS 'Orders.Date', \n"
                                           "'Customers'.'Name' AS 'Customers.Name'\n"
                                           "FROM Customers LEFT JOIN Orders ON 'Customers'.'Id' = 'Orders'.'CustomerId'\n"
                                           "WHERE 'Orders'.'Status' = 'open'\n"
                                           "ORDER BY \n"
                                           "Customers.Region, Orders.Date DESC;"));
    EXPECT_EQ(w->oDBInfo->UpdateSQL(bands), q.displaySQL);
    QStringList columns;
    const auto rows = rowsOf(w->db(), q.statement, &columns);
    EXPECT_EQ(columns, (QStringList{"Customers.Region", "Orders.Amount", "Orders.Date", "Customers.Name"}));
    EXPECT_EQ(rows, (QVector<QStringList>{{"North", "3", "2024-01-05", "Cid"},
                                          {"North", "20", "2024-01-03", "Ann"},
                                          {"North", "10.5", "2024-01-01", "Ann"},
                                          {"South", "1", "2024-01-04", "Bob"}}));
    EXPECT_EQ(rowsOf(w->db(), readable(q)), rows); // the stored text means what runs
    ASSERT_EQ(w->oDBInfo->aroRelations.size(), 1);
    EXPECT_EQ(w->oDBInfo->aroRelations[0]->Name, QStringLiteral("Customers_Orders"));
}

TEST(ReportStatement, BandEdgeCases)
{
    QTemporaryDir dir;
    auto w = openWrapper(makeDatabase(dir, QStringLiteral("orders.db"), ordersSchema()));
    DBInfo& s = *w->oDBInfo;
    EXPECT_EQ(s.UpdateSQL({band(QStringLiteral("Body"), {}, QString(), QString(), 10)}), QStringLiteral("SELECT\n*\nFROM ;"));
    // Nothing to read from: the statement does not run.
    EXPECT_FALSE(ReportCursor::SelectAll(w->db(), s.BuildReportQuery({band(QStringLiteral("Body"), {}, QString(), QString(), 10)}).statement));

    const PrintBandList limitBands{band(QStringLiteral("Body"), {QStringLiteral("Orders.Id")}, QString(), QString(), 10),
                                   band(QStringLiteral("Body"), {QStringLiteral("orders.id")}, QString(), QString(), 5)};
    const QString limits = s.UpdateSQL(limitBands);
    EXPECT_TRUE(limits.endsWith(QStringLiteral("\nLIMIT 5;")));
    EXPECT_EQ(limits.count(QStringLiteral(" AS ")), 1); // one column, as first met
    QStringList columns;
    EXPECT_EQ(rowsOf(w->db(), s.BuildReportQuery(limitBands).statement, &columns).size(), 5);
    EXPECT_EQ(columns, QStringList{QStringLiteral("Orders.Id")});
    // The last band with a limit sets it.
    const ReportQuery two = s.BuildReportQuery({band(QStringLiteral("Body"), {QStringLiteral("Orders.Id")}, QString(), QString(), 4),
                                                band(QStringLiteral("Body"), {QStringLiteral("Orders.Id")}, QString(), QString(), 2)});
    EXPECT_EQ(rowsOf(w->db(), two.statement).size(), 2);
    EXPECT_EQ(rowsOf(w->db(), readable(two)).size(), 2);

    const PrintBandList orderBands{band(QStringLiteral("Body"), {QStringLiteral("Orders.Id"), QStringLiteral("Customers.Name")},
                                        QStringLiteral("Orders.Date desc, Customers.Name, , Orders.Status ASC,"))};
    const QString order = s.UpdateSQL(orderBands);
    EXPECT_TRUE(order.endsWith(QStringLiteral("ORDER BY \nOrders.Date DESC, Customers.Name, Orders.Status ASC;")))
        << order.toStdString();
    const ReportQuery ordered = s.BuildReportQuery(orderBands);
    const QVector<QStringList> byDate{{"4", "Cid"}, {"5", "Bob"}, {"2", "Ann"}, {"3", "Bob"}, {"1", "Ann"}};
    EXPECT_EQ(rowsOf(w->db(), ordered.statement), byDate) << ordered.statement.sql.toStdString();
    EXPECT_EQ(rowsOf(w->db(), readable(ordered)), byDate);

    // A break band with neither ordering nor group field orders nothing; its
    // group field is selected even without an item showing it.
    const ReportQuery brk = s.BuildReportQuery({band(QStringLiteral("Break"), {QStringLiteral("Orders.Id")}),
                                                band(QStringLiteral("Break"), {QStringLiteral("Orders.Amount")}, QString(),
                                                     QStringLiteral("Customers.Region"))});
    EXPECT_TRUE(brk.displaySQL.contains(QStringLiteral("'Customers'.'Region' AS 'Customers.Region'")));
    EXPECT_TRUE(brk.displaySQL.endsWith(QStringLiteral("ORDER BY \nCustomers.Region;"))) << brk.displaySQL.toStdString();
    EXPECT_EQ(rowsOf(w->db(), brk.statement).size(), 5);
    QStringList brkColumns;
    const auto brkRows = rowsOf(w->db(), brk.statement, &brkColumns);
    const qsizetype regionAt = brkColumns.indexOf(QStringLiteral("Customers.Region"));
    ASSERT_GE(regionAt, 0);
    QStringList regions;
    for (const QStringList& row : brkRows)
        regions << row[regionAt];
    EXPECT_EQ(regions, (QStringList{"North", "North", "North", "South", "South"}));

    // A table that cannot be joined is reported, not cross-joined.
    auto lone = openWrapper(makeDatabase(dir, QStringLiteral("lone.db"),
                                         {QStringLiteral("CREATE TABLE A (x)"), QStringLiteral("CREATE TABLE B (y)")}));
    const ReportQuery cross = lone->oDBInfo->BuildReportQuery({band(QStringLiteral("Body"), {QStringLiteral("A.x"), QStringLiteral("B.y")})});
    EXPECT_EQ(cross.error, QStringLiteral("Could not find relation info for A and B"));
    EXPECT_TRUE(cross.displaySQL.contains(QStringLiteral("FROM A, B")));
}

TEST(ReportStatement, HostileNamesAndValuesLeaveTheDatabaseUntouched)
{
    QTemporaryDir dir;
    QStringList schema = ordersSchema();
    schema << QStringLiteral("CREATE TABLE \"we\"\"ird tab\" (\"a col\" TEXT, \"it's\" TEXT)")
           << QStringLiteral("INSERT INTO \"we\"\"ird tab\" VALUES ('x', 'O''Brien'), ('y', 'say \"hi\"')");
    const QString path = makeDatabase(dir, QStringLiteral("hostile.db"), schema);
    const QByteArray before = fileChecksum(path);

    auto w = openWrapper(path);
    {
        // Odd but real names work, and quotes in values are only values.
        w->oDBInfo->aroQueryConditions = {condition(QStringLiteral("we\"ird tab.it's"), QStringLiteral("="), QStringLiteral("O'Brien"))};
        const ReportQuery q = w->oDBInfo->BuildReportQuery({band(QStringLiteral("Body"), {QStringLiteral("we\"ird tab.a col")})});
        EXPECT_EQ(rowsOf(w->db(), q.statement), (QVector<QStringList>{{"x"}}));
        EXPECT_TRUE(q.displaySQL.contains(QStringLiteral("'O''Brien'"))); // the readable form keeps its quoting
    }

    const QStringList hostileFields{
        QStringLiteral("Orders.Id\" FROM Orders; DELETE FROM Orders; --"),
        QStringLiteral("Orders\"; DROP TABLE Orders; --.Id"),
        QStringLiteral("Orders.Id') ; UPDATE Orders SET Amount = 0; --"),
        QStringLiteral("Orders.Id"),
    };
    const QStringList hostileValues{
        QStringLiteral("'; DELETE FROM Orders; --"),
        QStringLiteral("open' OR '1'='1"),
        QStringLiteral("\"; DROP TABLE Customers; --"),
    };
    for (const QString& field : hostileFields) {
        for (const QString& value : hostileValues) {
            w->oDBInfo->aroQueryConditions = {condition(QStringLiteral("Orders.Status"), QStringLiteral("="), value)};
            const ReportQuery q = w->oDBInfo->BuildReportQuery(
                {band(QStringLiteral("Body"), {field}, QStringLiteral("Orders.Date DESC"), QString(), 3)});
            QString error;
            auto rs = ReportCursor::SelectAll(w->db(), q.statement, &error);
            if (field == QLatin1String("Orders.Id")) {
                ASSERT_TRUE(rs) << error.toStdString();
                EXPECT_EQ(rs->RecordCount(), 0); // the value is compared, never run
            } else {
                EXPECT_FALSE(rs) << q.statement.sql.toStdString(); // no such column or table
            }
        }
    }
    // Hostile ordering entries and condition fields are names, not SQL.
    w->oDBInfo->aroQueryConditions = {condition(QStringLiteral("Orders.Status\"; DELETE FROM Orders; --"),
                                                QStringLiteral("Contains"), QStringLiteral("x"))};
    for (const QString& orderBy : {QStringLiteral("Orders.Date; DELETE FROM Orders"), QStringLiteral("Orders.Id\" DESC; DROP TABLE Orders")}) {
        const ReportQuery q = w->oDBInfo->BuildReportQuery({band(QStringLiteral("Body"), {QStringLiteral("Orders.Id")}, orderBy)});
        EXPECT_FALSE(ReportCursor::SelectAll(w->db(), q.statement));
    }
    w->Close();
    EXPECT_EQ(fileChecksum(path), before);
}

TEST(ReportStatement, OnlyOneReadOnlyStatementRuns)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("o.db"), ordersSchema());
    const QByteArray before = fileChecksum(path);
    // A writable connection, so that the cursor's own checks are what refuses.
    auto db = platform::db::Database::create();
    db->DatabaseFile = path;
    ASSERT_TRUE(db->Connect());
    const struct {
        const char* sql;
        bool runs;
    } cases[] = {
        {"SELECT 1;", true},
        {"SELECT 1; -- a comment\n", true},
        {"SELECT 1; DELETE FROM Orders;", false},
        {"DELETE FROM Orders;", false},
        {"UPDATE Orders SET Amount = 0;", false},
        {"CREATE TABLE x (a);", false},
        {"ATTACH DATABASE 'other.db' AS o;", false},
        {"", false},
    };
    for (const auto& c : cases) {
        QString error;
        auto cursor = ReportCursor::Open(db, {QString::fromLatin1(c.sql), {}}, &error);
        EXPECT_EQ(bool(cursor), c.runs) << c.sql << " " << error.toStdString();
        if (cursor) {
            EXPECT_TRUE(cursor->Next());
        }
    }
    QString error;
    EXPECT_FALSE(ReportCursor::Open(db, {QStringLiteral("SELECT ?;"), {}}, &error));
    db->Close();
    EXPECT_EQ(fileChecksum(path), before);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.db"))));
}

// Three conditions v > 3, v <= 8 and an optional run-time one on s, in every
// place, with every pair of links and every operator: left unanswered it does
// not filter; answered it filters with the answer, which it keeps as its
// value; unanswered it keeps its value.
TEST(ReportStatement, UnansweredOptionalConditionsAreLeftOut)
{
    QTemporaryDir dir;
    QStringList schema{QStringLiteral("CREATE TABLE T (v INTEGER, s TEXT)")};
    const QStringList words{"alpha", "beta", "gamma", "delta", "", "epsilon", "zeta", "eta", "theta", "iota"};
    for (int i = 0; i < words.size(); ++i)
        schema << QStringLiteral("INSERT INTO T VALUES (%1, %2)").arg(i + 1).arg(i == 4 ? QStringLiteral("NULL") : QLatin1Char('\'') + words[i] + QLatin1Char('\''));
    auto w = openWrapper(makeDatabase(dir, QStringLiteral("t.db"), schema));
    DBInfo& s = *w->oDBInfo;
    const PrintBandList bands{band(QStringLiteral("Body"), {QStringLiteral("T.v")})};

    using Pred = std::function<bool(int v, const std::optional<QString>& text)>;
    const QString answer = QStringLiteral("eta");
    const struct {
        const char* op;
        Pred pred;
    } operators[] = {
        {"=", [&](int, auto t) { return t && *t == answer; }},
        {"<>", [&](int, auto t) { return t && *t != answer; }},
        {"<", [&](int, auto t) { return t && *t < answer; }},
        {"<=", [&](int, auto t) { return t && *t <= answer; }},
        {">", [&](int, auto t) { return t && *t > answer; }},
        {">=", [&](int, auto t) { return t && *t >= answer; }},
        {"Contains", [&](int, auto t) { return t && t->contains(answer, Qt::CaseInsensitive); }},
        {"LIKE", [&](int, auto t) { return t && t->contains(answer, Qt::CaseInsensitive); }},
        {"Starts With", [&](int, auto t) { return t && t->startsWith(answer, Qt::CaseInsensitive); }},
        {"Ends With", [&](int, auto t) { return t && t->endsWith(answer, Qt::CaseInsensitive); }},
        {"Is Null", [&](int, auto t) { return !t; }},
        {"Is Not Null", [&](int, auto t) { return bool(t); }},
    };
    const Pred above3 = [](int v, auto) { return v > 3; };
    const Pred upTo8 = [](int v, auto) { return v <= 8; };

    for (int place = 0; place < 3; ++place) {
        for (int links = 0; links < 4; ++links) {
            for (const auto& op : operators) {
                for (bool answered : {false, true}) {
                    auto optional = condition(QStringLiteral("T.s"), QString::fromLatin1(op.op), QStringLiteral("?"));
                    optional->bIsRuntime = true;
                    optional->bOptionalSelect = true;
                    if (answered)
                        optional->Tag = answer;
                    QVector<QueryConditionPtr> conds{condition(QStringLiteral("T.v"), QStringLiteral(">"), QStringLiteral("3")),
                                                     condition(QStringLiteral("T.v"), QStringLiteral("<="), QStringLiteral("8"))};
                    QVector<Pred> preds{above3, upTo8};
                    conds.insert(place, optional);
                    preds.insert(place, op.pred);
                    QVector<bool> keep{true, true, true};
                    keep[place] = answered;
                    const bool or1 = links & 1, or2 = links & 2;
                    conds[1]->AndOr = or1 ? QStringLiteral("OR") : QStringLiteral("AND");
                    conds[2]->AndOr = or2 ? QStringLiteral("or") : QStringLiteral("and");
                    s.aroQueryConditions = conds;

                    QStringList expected;
                    for (int i = 0; i < words.size(); ++i) {
                        const int v = i + 1;
                        const std::optional<QString> t = i == 4 ? std::nullopt : std::optional<QString>(words[i]);
                        // AND before OR over all terms; a left-out term
                        // leaves its group (an empty group goes).
                        QVector<QVector<bool>> groups{{}};
                        for (int k = 0; k < 3; ++k) {
                            const bool linkIsOr = k == 1 ? or1 : k == 2 ? or2 : false;
                            if (linkIsOr)
                                groups.append(QVector<bool>{});
                            if (keep[k])
                                groups.last().append(preds[k](v, t));
                        }
                        groups.removeIf([](const QVector<bool>& g) { return g.isEmpty(); });
                        bool result = false;
                        for (const auto& g : groups) {
                            bool all = true;
                            for (bool b : g)
                                all = all && b;
                            result = result || all;
                        }
                        if (result)
                            expected << QString::number(v);
                    }
                    const ReportQuery q = s.BuildReportQuery(bands);
                    QStringList got;
                    for (const QStringList& row : rowsOf(w->db(), q.statement))
                        got << row[0];
                    EXPECT_EQ(got, expected) << "place " << place << " links " << links << " op " << op.op << " answered "
                                             << answered << "\n" << q.statement.sql.toStdString();
                    EXPECT_EQ(optional->Value, answered ? answer : QStringLiteral("?"));
                    // The readable text keeps every condition.
                    EXPECT_EQ(q.displaySQL.count(QStringLiteral("'T'.'s'")), 1);
                }
            }
        }
    }
}

TEST(ReportStatement, BalancedParenthesesGroupTheFilter)
{
    QTemporaryDir dir;
    QStringList schema{QStringLiteral("CREATE TABLE T (v INTEGER)")};
    for (int i = 1; i <= 10; ++i)
        schema << QStringLiteral("INSERT INTO T VALUES (%1)").arg(i);
    auto w = openWrapper(makeDatabase(dir, QStringLiteral("p.db"), schema));
    DBInfo& s = *w->oDBInfo;
    const PrintBandList bands{band(QStringLiteral("Body"), {QStringLiteral("T.v")})};
    const auto run = [&](qint64 lead, qint64 trail) {
        auto a = condition(QStringLiteral("T.v"), QStringLiteral("<"), QStringLiteral("3"));
        auto b = condition(QStringLiteral("T.v"), QStringLiteral(">"), QStringLiteral("8"), QStringLiteral("OR"));
        auto c = condition(QStringLiteral("T.v"), QStringLiteral("<>"), QStringLiteral("1"), QStringLiteral("AND"));
        a->Type = b->Type = c->Type = QStringLiteral("sqlite|Integer");
        a->Leading = lead;
        b->Trailing = trail;
        s.aroQueryConditions = {a, b, c};
        const ReportQuery q = s.BuildReportQuery(bands);
        const QStringList got = firstColumn(rowsOf(w->db(), q.statement));
        EXPECT_EQ(firstColumn(rowsOf(w->db(), readable(q))), got) << q.displaySQL.toStdString();
        return got;
    };
    // (v < 3 OR v > 8) AND v <> 1
    EXPECT_EQ(run(1, 1), (QStringList{"2", "9", "10"}));
    // No parentheses, or ones that do not balance: AND before OR.
    EXPECT_EQ(run(0, 0), (QStringList{"1", "2", "9", "10"}));
    EXPECT_EQ(run(2, 1), (QStringList{"1", "2", "9", "10"}));
}

// The readable text kept in the report file and the statement a run executes
// group the filter the same way: both, run on one database, give the same rows.
TEST(ReportStatement, TheReadableTextGroupsTheFilterAsTheRunDoes)
{
    QTemporaryDir dir;
    QStringList schema{QStringLiteral("CREATE TABLE T (v INTEGER, s TEXT)")};
    const char* words[] = {"alpha", "beta", "gamma", "delta", nullptr, "epsilon", "it's", "eta", "theta", "iota"};
    for (int i = 0; i < 10; ++i)
        schema << QStringLiteral("INSERT INTO T VALUES (%1, %2)")
                      .arg(i + 1)
                      .arg(words[i] ? QLatin1Char('\'') + QString::fromLatin1(words[i]).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                                    : QStringLiteral("NULL"));
    auto w = openWrapper(makeDatabase(dir, QStringLiteral("g.db"), schema));
    DBInfo& s = *w->oDBInfo;
    const PrintBandList bands{band(QStringLiteral("Body"), {QStringLiteral("T.v")})};

    struct Cond {
        const char* field;
        const char* op;
        const char* value;
        const char* andOr;
        int leading;
        int trailing;
    };
    const struct {
        const char* filter;
        std::vector<Cond> conds;
        QStringList rows;
    } cases[] = {
        {"(v<3 OR v>8) AND v<>1",
         {{"T.v", "<", "3", "", 1, 0}, {"T.v", ">", "8", "OR", 0, 1}, {"T.v", "<>", "1", "AND", 0, 0}},
         {"2", "9", "10"}},
        {"v<3 OR v>8 AND v<>10",
         {{"T.v", "<", "3", "", 0, 0}, {"T.v", ">", "8", "OR", 0, 0}, {"T.v", "<>", "10", "AND", 0, 0}},
         {"1", "2", "9"}},
        {"v<3 OR (v>8 AND v<>10)",
         {{"T.v", "<", "3", "", 0, 0}, {"T.v", ">", "8", "OR", 1, 0}, {"T.v", "<>", "10", "AND", 0, 1}},
         {"1", "2", "9"}},
        {"((v<3 OR v>8) AND v<>1) OR v=5",
         {{"T.v", "<", "3", "", 2, 0}, {"T.v", ">", "8", "OR", 0, 1}, {"T.v", "<>", "1", "AND", 0, 1}, {"T.v", "=", "5", "OR", 0, 0}},
         {"2", "5", "9", "10"}},
        {"v>2 AND (v<5 OR v>8) AND v<>9",
         {{"T.v", ">", "2", "", 0, 0}, {"T.v", "<", "5", "AND", 1, 0}, {"T.v", ">", "8", "OR", 0, 1}, {"T.v", "<>", "9", "AND", 0, 0}},
         {"3", "4", "10"}},
        {"v>1 AND v<4 OR v>7 AND v<10",
         {{"T.v", ">", "1", "", 0, 0}, {"T.v", "<", "4", "AND", 0, 0}, {"T.v", ">", "7", "OR", 0, 0}, {"T.v", "<", "10", "AND", 0, 0}},
         {"2", "3", "8", "9"}},
        {"(v<4 OR v>7) AND (s Ends With ta OR v=1)",
         {{"T.v", "<", "4", "", 1, 0}, {"T.v", ">", "7", "OR", 0, 1}, {"T.s", "Ends With", "ta", "AND", 1, 0}, {"T.v", "=", "1", "OR", 0, 1}},
         {"1", "2", "8", "9", "10"}},
        {"(v<2) OR (v>9)",
         {{"T.v", "<", "2", "", 1, 1}, {"T.v", ">", "9", "OR", 1, 1}},
         {"1", "10"}},
        {"(s Is Null OR s Starts With e) AND v<8",
         {{"T.s", "Is Null", "", "", 1, 0}, {"T.s", "Starts With", "e", "OR", 0, 1}, {"T.v", "<", "8", "AND", 0, 0}},
         {"5", "6"}},
        {"(s = it's OR s Contains ph) AND v>0",
         {{"T.s", "=", "it's", "", 1, 0}, {"T.s", "Contains", "ph", "OR", 0, 1}, {"T.v", ">", "0", "AND", 0, 0}},
         {"1", "7"}},
        {"unbalanced ((v<3 OR v>8) AND v<>1: AND before OR",
         {{"T.v", "<", "3", "", 2, 0}, {"T.v", ">", "8", "OR", 0, 1}, {"T.v", "<>", "1", "AND", 0, 0}},
         {"1", "2", "9", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        QVector<QueryConditionPtr> conds;
        for (const Cond& k : c.conds) {
            auto q = condition(QString::fromLatin1(k.field), QString::fromLatin1(k.op), QString::fromLatin1(k.value),
                               QString::fromLatin1(k.andOr));
            q->Leading = k.leading;
            q->Trailing = k.trailing;
            conds << q;
        }
        s.aroQueryConditions = conds;
        const ReportQuery q = s.BuildReportQuery(bands);
        ASSERT_TRUE(q.error.isEmpty());
        EXPECT_EQ(firstColumn(rowsOf(w->db(), q.statement)), c.rows) << q.statement.sql.toStdString();
        EXPECT_EQ(firstColumn(rowsOf(w->db(), readable(q))), c.rows) << q.displaySQL.toStdString();
        // One term per line: the WHERE line and one line for each further condition.
        const QString where = q.displaySQL.mid(q.displaySQL.indexOf(QStringLiteral("\nWHERE ")));
        EXPECT_EQ(where.count(QLatin1Char('\n')), qsizetype(c.conds.size())) << q.displaySQL.toStdString();
    }
}

// An ordering entry may end in ASC or DESC, in any case, and NULLS FIRST or
// NULLS LAST; the words stay outside the quoted name. An entry without a
// table names the field alone.
TEST(ReportStatement, OrderingDirectionsStayOutsideTheName)
{
    QTemporaryDir dir;
    auto w = openWrapper(makeDatabase(dir, QStringLiteral("o.db"), {
        QStringLiteral("CREATE TABLE S (Id INTEGER, Grp TEXT, Val INTEGER)"),
        QStringLiteral("INSERT INTO S VALUES (1, 'b', 3), (2, 'a', NULL), (3, 'b', 1), (4, 'a', 2), (5, NULL, 5)"),
    }));
    DBInfo& s = *w->oDBInfo;
    const struct {
        const char* type;
        const char* orderBy;
        const char* groupBy;
        QStringList ids;
    } cases[] = {
        {"Body", "S.Grp ASC, S.Id DESC", "", {"5", "4", "2", "3", "1"}},
        {"Body", "S.Grp desc, S.Val asc", "", {"3", "1", "2", "4", "5"}},
        {"Body", "S.Id Desc", "", {"5", "4", "3", "2", "1"}},
        {"Body", "S.Val DESC NULLS LAST", "", {"5", "1", "4", "3", "2"}},
        {"Body", "S.Val desc nulls first", "", {"2", "5", "1", "4", "3"}},
        {"Body", "S.Val nulls last", "", {"3", "4", "1", "5", "2"}},
        {"Body", "S.Val Asc Nulls Last", "", {"3", "4", "1", "5", "2"}},
        {"Body", "S.Grp DESC NULLS FIRST, Id", "", {"5", "1", "3", "2", "4"}},
        {"Body", "Val DESC", "", {"5", "1", "4", "3", "2"}},
        {"Body", "  S.Id \t DESC  ,", "", {"5", "4", "3", "2", "1"}},
        {"Break", "", "S.Id", {"1", "2", "3", "4", "5"}},
        {"Break", "S.Id desc", "S.Grp", {"5", "4", "3", "2", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderBy);
        const ReportQuery q = s.BuildReportQuery(
            {band(QString::fromLatin1(c.type), {QStringLiteral("S.Id")}, QString::fromLatin1(c.orderBy), QString::fromLatin1(c.groupBy))});
        ASSERT_TRUE(q.error.isEmpty()) << q.error.toStdString();
        EXPECT_EQ(firstColumn(rowsOf(w->db(), q.statement)), c.ids) << q.statement.sql.toStdString();
        EXPECT_EQ(firstColumn(rowsOf(w->db(), readable(q))), c.ids) << q.displaySQL.toStdString();
    }

    // The words are whole words at the end: names that hold them are names.
    auto named = openWrapper(makeDatabase(dir, QStringLiteral("n.db"), {
        QStringLiteral("CREATE TABLE N (Id INTEGER, \"Desc\" INTEGER, Description TEXT)"),
        QStringLiteral("INSERT INTO N VALUES (1, 2, 'b'), (2, 1, 'a')"),
    }));
    const struct {
        const char* orderBy;
        QStringList ids;
    } names[] = {
        {"N.Desc", {"2", "1"}},
        {"N.Desc DESC", {"1", "2"}},
        {"N.Description", {"2", "1"}},
        {"N.Description desc", {"1", "2"}},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.orderBy);
        const ReportQuery q = named->oDBInfo->BuildReportQuery(
            {band(QStringLiteral("Body"), {QStringLiteral("N.Id")}, QString::fromLatin1(c.orderBy))});
        EXPECT_EQ(firstColumn(rowsOf(named->db(), q.statement)), c.ids) << q.statement.sql.toStdString();
    }
}

// The program's own time database: no declared keys; the reports window adds
// the link from entries to activities by hand.
TEST(ReportStatement, ATimeDatabaseReportRunsWithItsManualKey)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("time.db"), {
        QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, activityId INTEGER, "
                       "entry TEXT, tag INTEGER, meta TEXT, CONSTRAINT un_dateTime_2 UNIQUE (dateTime))"),
        QStringLiteral("CREATE TABLE activities (id INTEGER PRIMARY KEY, name TEXT, publish INTEGER, mappings TEXT, tag INTEGER, meta TEXT)"),
        QStringLiteral("CREATE TABLE migrations (id INTEGER PRIMARY KEY, no INTEGER, name TEXT, dtApplied TEXT)"),
        QStringLiteral("INSERT INTO activities (id, name) VALUES (1, 'Mail'), (2, 'Coding')"),
        QStringLiteral("INSERT INTO entries (dateTime, duration, activityId, entry) VALUES "
                       "('2024-05-01 09:00:00', 30, 1, 'inbox'), ('2024-05-01 10:00:00', 90, 2, 'report'), "
                       "('2024-05-02 09:00:00', 15, 1, 'replies'), ('2024-05-03 09:00:00', 5, NULL, 'idle')"),
    });
    const QByteArray before = fileChecksum(path);
    DBWrapper w(QStringLiteral("SQLite"));
    w.setSQLiteDatabaseFile(path);
    w.LoadSchema(nullptr, false);
    EXPECT_TRUE(w.ForeignKeys()->isEmpty());
    auto k = std::make_shared<ForeignKey>();
    k->Table = QStringLiteral("entries");
    k->Column = QStringLiteral("activityId");
    k->ForeignTable = QStringLiteral("activities");
    k->ForeignColumn = QStringLiteral("id");
    k->ManualEntry = true;
    k->CreateName();
    w.ForeignKeysAppend(k);
    w.oDBInfo->BuildPathingCells();
    EXPECT_EQ(w.GetDBMSDataType(QStringLiteral("entries.duration")), QStringLiteral("NUMERIC"));
    EXPECT_EQ(w.BindType(QStringLiteral("entries.duration")), 2);

    auto from = condition(QStringLiteral("entries.dateTime"), QStringLiteral(">="), QStringLiteral("?"));
    from->bIsRuntime = true;
    from->Tag = QStringLiteral("2024-05-01 10:00:00");
    auto who = condition(QStringLiteral("activities.name"), QStringLiteral("Starts With"), QStringLiteral("?"), QStringLiteral("AND"));
    who->bIsRuntime = true;
    who->bOptionalSelect = true; // left unanswered
    w.oDBInfo->aroQueryConditions = {from, who};
    const ReportQuery q = w.oDBInfo->BuildReportQuery(
        {band(QStringLiteral("Body"), {QStringLiteral("entries.dateTime"), QStringLiteral("activities.name"), QStringLiteral("entries.duration")},
              QStringLiteral("entries.dateTime DESC"))});
    ASSERT_TRUE(q.error.isEmpty());
    EXPECT_TRUE(q.displaySQL.contains(QStringLiteral("FROM entries LEFT JOIN activities ON 'entries'.'activityId' = 'activities'.'id'")));
    EXPECT_TRUE(q.displaySQL.contains(QStringLiteral("AND ('activities'.'name' LIKE '?%')")));
    EXPECT_EQ(rowsOf(w.db(), q.statement), (QVector<QStringList>{{"2024-05-03 09:00:00", "", "5"},
                                                                  {"2024-05-02 09:00:00", "Mail", "15"},
                                                                  {"2024-05-01 10:00:00", "Coding", "90"}}));
    // The answered condition keeps its answer; the unanswered one its "?".
    EXPECT_EQ(from->Value, QStringLiteral("2024-05-01 10:00:00"));
    EXPECT_EQ(who->Value, QStringLiteral("?"));
    w.Close();
    EXPECT_EQ(fileChecksum(path), before);
}

// Run-time answers of the date, time, date-time and yes/no rows reach SQL in
// the form SQLite stores them, in the readable text and in the bound values:
// both statements find the same rows. The condition keeps the answer's own
// text as its value (a yes/no answer as True or False, not 1 or 0).
TEST(ReportStatement, TypedRunTimeAnswersCompareAsTheDatabaseStoresThem)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("visits.db"), {
        QStringLiteral("CREATE TABLE visits (id INTEGER PRIMARY KEY, at DATETIME, day DATE, clock TIME, billed BOOLEAN, "
                       "note TEXT)"),
        QStringLiteral("INSERT INTO visits (at, day, clock, billed, note) VALUES "
                       "('2026-12-17 09:00:00', '2026-12-17', '09:00:00', 0, 'early'), "
                       "('2026-12-17 10:00:00', '2026-12-17', '10:00:00', 1, 'ten'), "
                       "('2026-12-18 08:00:00', '2026-12-18', '08:00:00', 1, 'next')"),
    });
    DBWrapper w(QStringLiteral("SQLite"));
    w.setSQLiteDatabaseFile(path);
    w.LoadSchema(nullptr, false);
    const QDateTime half(QDate(2026, 12, 17), QTime(9, 30, 0, 250)); // what the date-time row stores
    struct Case {
        const char* field;
        const char* op;
        QVariant answer;
        const char* term;     // the term of the readable text
        QStringList notes;    // the rows both statements find
        const char* kept;     // the condition's value afterwards
    } cases[] = {
        {"visits.at", ">=", half, "'visits'.'at' >= '2026-12-17 09:30:00'", {"ten", "next"}, "2026-12-17 09:30:00"},
        {"visits.at", "<", half, "'visits'.'at' < '2026-12-17 09:30:00'", {"early"}, "2026-12-17 09:30:00"},
        {"visits.at", "=", QDateTime(QDate(2026, 12, 17), QTime(10, 0)), "'visits'.'at' = '2026-12-17 10:00:00'", {"ten"},
         "2026-12-17 10:00:00"},
        {"visits.day", "=", QDate(2026, 12, 17), "'visits'.'day' = '2026-12-17'", {"early", "ten"}, "2026-12-17"},
        {"visits.clock", ">", QTime(9, 30, 15, 500), "'visits'.'clock' > '09:30:15'", {"ten"}, "09:30:15"},
        {"visits.billed", "=", true, "'visits'.'billed' = 1", {"ten", "next"}, "True"},
        {"visits.billed", "=", false, "'visits'.'billed' = 0", {"early"}, "False"},
        {"visits.billed", "<>", true, "'visits'.'billed' <> 1", {"early"}, "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        auto cond = condition(QString::fromLatin1(c.field), QString::fromLatin1(c.op), QStringLiteral("?"));
        cond->Type = QStringLiteral("SQLite|Unknown");
        cond->bIsRuntime = true;
        cond->Tag = c.answer;
        w.oDBInfo->aroQueryConditions = {cond};
        const ReportQuery q = w.oDBInfo->BuildReportQuery(
            {band(QStringLiteral("Body"), {QStringLiteral("visits.note")}, QStringLiteral("visits.id"))});
        ASSERT_TRUE(q.error.isEmpty()) << q.error.toStdString();
        EXPECT_TRUE(q.displaySQL.contains(QLatin1String("WHERE ") + QLatin1String(c.term))) << q.displaySQL.toStdString();
        EXPECT_EQ(firstColumn(rowsOf(w.db(), q.statement)), c.notes);
        EXPECT_EQ(firstColumn(rowsOf(w.db(), readable(q))), c.notes);
        EXPECT_EQ(cond->Value, QLatin1String(c.kept));
    }
    w.Close();
}

// A run-time condition whose value holds the last run's answer: a new answer
// replaces it, an emptied text is an answer of its own (it does not fall back
// to the last one), and no answer at all keeps it.
TEST(ReportStatement, ARememberedAnswerGivesWayToTheNextOne)
{
    QTemporaryDir dir;
    auto w = openWrapper(makeDatabase(dir, QStringLiteral("n.db"), {
        QStringLiteral("CREATE TABLE T (v INTEGER, s TEXT)"),
        QStringLiteral("INSERT INTO T VALUES (1, 'alpha'), (2, ''), (3, 'beta')"),
    }));
    DBInfo& s = *w->oDBInfo;
    const PrintBandList bands{band(QStringLiteral("Body"), {QStringLiteral("T.v")})};
    struct Case {
        const char* name;
        QVariant answer;
        QStringList rows;
        const char* kept;
    } cases[] = {
        {"new answer", QStringLiteral("beta"), {"3"}, "beta"},
        {"emptied text", QString(QLatin1String("")), {"2"}, ""},
        {"no answer", QVariant(), {"1"}, "alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cond = condition(QStringLiteral("T.s"), QStringLiteral("="), QStringLiteral("alpha"));
        cond->bIsRuntime = true;
        cond->Tag = c.answer;
        s.aroQueryConditions = {cond};
        const ReportQuery q = s.BuildReportQuery(bands);
        EXPECT_EQ(firstColumn(rowsOf(w->db(), q.statement)), c.rows) << q.statement.sql.toStdString();
        EXPECT_EQ(firstColumn(rowsOf(w->db(), readable(q))), c.rows) << q.displaySQL.toStdString();
        EXPECT_EQ(cond->Value.toStdString(), std::string(c.kept));
    }
}
