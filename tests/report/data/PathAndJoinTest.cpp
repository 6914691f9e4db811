#include "DataTestSupport.h"

#include "report/data/DBInfo.h"

using namespace OXB_DatabaseKit;
using namespace testdata;

namespace {

// A schema model with the given tables and foreign keys "X.a>Y.b" (X.a refers to Y.b).
std::shared_ptr<DBInfo> model(const QStringList& tables, const QStringList& keys)
{
    auto s = std::make_shared<DBInfo>();
    for (const QString& t : tables) {
        auto tv = std::make_shared<TableViewInfo>();
        tv->Name = t;
        s->AppendTableView(tv);
    }
    for (const QString& k : keys) {
        const QStringList sides = k.split(QLatin1Char('>'));
        auto fk = std::make_shared<ForeignKey>();
        fk->Table = sides[0].section(QLatin1Char('.'), 0, 0);
        fk->Column = sides[0].section(QLatin1Char('.'), 1, 1);
        fk->ForeignTable = sides[1].section(QLatin1Char('.'), 0, 0);
        fk->ForeignColumn = sides[1].section(QLatin1Char('.'), 1, 1);
        fk->CreateName();
        s->ForeignKeys()->append(fk);
    }
    s->SetDatabaseType(3);
    s->BuildPathingCells();
    return s;
}

QStringList path(const DBInfo& s, const char* from, const char* to)
{
    const auto* g = s.TableGraph().get();
    return OXB_PathKit::DijkstraPathTo(g->Lookup(QString::fromLatin1(from)), g->Lookup(QString::fromLatin1(to)));
}

QStringList joinTexts(const SQLGeneratorZRP::JoinList& joins)
{
    QStringList out;
    for (const auto& j : joins)
        out << j->QuotedJoin(false);
    return out;
}

} // namespace

TEST(TableGraph, ShortestChainsAndTheirTieBreak)
{
    const auto s = model({"A", "B", "C", "D", "E"}, {"B.x>A.id", "C.x>A.id", "D.c>C.id", "D.b>B.id"});
    EXPECT_EQ(path(*s, "A", "B"), (QStringList{"A", "B"}));
    EXPECT_EQ(path(*s, "B", "A"), (QStringList{"B", "A"}));
    // Both chains through B and through C are two long; the walk back from D
    // takes D's first link, C.
    EXPECT_EQ(path(*s, "A", "D"), (QStringList{"A", "C", "D"}));
    EXPECT_EQ(path(*s, "a", "a"), (QStringList{"A"}));
    EXPECT_TRUE(path(*s, "A", "E").isEmpty());

    const auto chain = model({"A", "B", "C"}, {"B.a>A.id", "C.b>B.id", "B.a2>A.id", "A.p>A.id"});
    EXPECT_EQ(path(*chain, "A", "C"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(path(*chain, "c", "a"), (QStringList{"C", "B", "A"}));
}

TEST(TableGraph, EachModelHasItsOwnGraphAndMissingTablesAreReported)
{
    PrompterScope prompts;
    const auto first = model({"A", "B"}, {"B.x>A.id"});
    const auto second = model({"X", "Y"}, {});
    EXPECT_EQ(path(*first, "A", "B"), (QStringList{"A", "B"})); // not the graph of the model built last
    EXPECT_TRUE(prompts.prompter.boxes.isEmpty());

    model({"A"}, {"A.x>Gone.id", "Lost.a>Gone.b"});
    ASSERT_EQ(prompts.prompter.boxes.size(), 1);
    EXPECT_EQ(prompts.prompter.boxes[0],
              QStringLiteral("This report uses a table named Gone\nwhich is not present in the database schema."));
}

TEST(Relations, StepsFollowTheKeyDirection)
{
    const auto s = model({"Customers", "Orders"}, {"Orders.CustomerId>Customers.Id"});
    Relations r(s->ForeignKeys());
    ASSERT_TRUE(r.LazyLoadRelation(QStringLiteral("customers"), QStringLiteral("ORDERS"), s->TableGraph().get()));
    ASSERT_EQ(r.GetJoins().size(), 1);
    const Join& step = *r.GetJoins()[0];
    EXPECT_EQ(step.Type, 2);
    EXPECT_EQ(step.Table, QStringLiteral("Orders"));
    EXPECT_EQ(step.ForeignColumn, QStringLiteral("Id"));
    EXPECT_EQ(step.GetJoin(), QStringLiteral("Orders On Customers.Id = Orders.CustomerId"));
    step.GetJoinInfo(); // DatabaseType 0: bare names
    EXPECT_EQ(step.GetJoinInfo()->MakeJoin(true), QStringLiteral("Customers LEFT JOIN Orders ON Customers.Id = Orders.CustomerId"));

    Relations back(s->ForeignKeys());
    back.LazyLoadRelation(QStringLiteral("Orders"), QStringLiteral("Customers"), s->TableGraph().get());
    ASSERT_EQ(back.GetJoins().size(), 1);
    EXPECT_EQ(back.GetJoins()[0]->Type, 1);
    EXPECT_EQ(back.GetJoins()[0]->Table, QStringLiteral("Customers"));
    EXPECT_EQ(back.GetJoins()[0]->ForeignColumn, QStringLiteral("CustomerId"));
    back.LazyLoadRelation(QStringLiteral("Orders"), QStringLiteral("Customers"), s->TableGraph().get());
    EXPECT_EQ(back.GetJoins().size(), 2); // every call appends again

    Relations self(s->ForeignKeys());
    EXPECT_FALSE(self.LazyLoadRelation(QStringLiteral("Orders"), QStringLiteral("Orders"), s->TableGraph().get()));
    EXPECT_FALSE(self.LazyLoadRelation(QStringLiteral("Orders"), QStringLiteral("Nowhere"), s->TableGraph().get()));

    const nlohmann::ordered_json j = back.ToJSON();
    const Relations read(j, s->ForeignKeys());
    EXPECT_EQ(read.ToJSON(), j);
    EXPECT_EQ(Relations(nlohmann::ordered_json::object(), s->ForeignKeys()).ToJSON().dump(), R"({"Name":"","aroJoins":{}})");
    EXPECT_FALSE(Join(nlohmann::ordered_json::parse(R"({"Table": "t"})")).GetJoinInfo());
}

TEST(JoinBuilding, JoinsFromTheBaseTableWithoutRepeats)
{
    const auto s = model({"Customers", "Orders", "Products", "Suppliers"},
                         {"Orders.CustomerId>Customers.Id", "Orders.ProductId>Products.Id"});
    const QStringList expected{
        QStringLiteral("LEFT JOIN \"Orders\" ON \"Customers\".\"Id\" = \"Orders\".\"CustomerId\""),
        QStringLiteral("LEFT JOIN \"Products\" ON \"Orders\".\"ProductId\" = \"Products\".\"Id\"")};
    bool complete = false;
    auto joins = s->BuildJoinInfoArray(QStringLiteral("Customers"), {"Customers", "Orders", "Products"}, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(joinTexts(*joins), expected);
    ASSERT_EQ(s->aroRelations.size(), 2);
    EXPECT_EQ(s->aroRelations[0]->Name, QStringLiteral("Customers_Orders"));
    joins = s->BuildJoinInfoArray(QStringLiteral("Customers"), {"Customers", "Products", "Orders"}, &complete);
    EXPECT_EQ(joinTexts(*joins), expected);
    EXPECT_EQ(joins->at(0)->MakeJoin(true),
              QStringLiteral("Customers LEFT JOIN Orders ON 'Customers'.'Id' = 'Orders'.'CustomerId'"));

    EXPECT_TRUE(s->BuildJoinInfoArray(QStringLiteral("customers"), {"Customers"}, &complete)->isEmpty());
    EXPECT_TRUE(complete);
    EXPECT_TRUE(s->aroRelations.isEmpty());

    joins = s->BuildJoinInfoArray(QStringLiteral("Customers"), {"Customers", "Suppliers", "Orders"}, &complete);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(joins->isEmpty());
    EXPECT_TRUE(s->aroRelations.isEmpty());
    EXPECT_EQ(s->sErr, QStringLiteral("Could not find relation info for Customers and Suppliers"));
}
