#include "BandTestSupport.h"

#include "TestSupport.h"

using namespace OXB_PrintKit;
using bandtest::band;
using bandtest::field;
using bandtest::item;

namespace {

QString prop(const PrintItemPtr& i, const char* name) { return i->PropertyValue(QLatin1String(name)).toString(); }

QStringList fieldNames(const PrintItemList& items)
{
    QStringList out;
    for (const auto& i : items)
        out << prop(i, "FieldName") + QLatin1Char('|') + prop(i, "Alias");
    return out;
}

} // namespace

TEST(BandFields, ColumnTextsByDatabaseKind)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto image = field(QStringLiteral("docs.scan"), QStringLiteral("Scan"));
    image->SetPropertyValue(QStringLiteral("IsImage"), true);
    auto imageSum = field(QStringLiteral("docs.size"), QStringLiteral("Size"), QStringLiteral("sum"));
    imageSum->SetPropertyValue(QStringLiteral("IsImage"), true);
    const struct {
        PrintItemPtr item;
        const char* kind;
        const char* expected;
    } cases[] = {
        {field("orders.amount", "Total", "sum"), "sqlite", R"(sum(orders.amount) "Total")"},
        {field("orders.amount", "Total", "sum"), "Informix", R"(sum(orders.amount) "Total")"},
        {field("orders.amount", "Total"), "sqlite", R"(orders.amount "Total")"},
        {field("orders.amount", "Total"), "informix", R"(orders.amount Total)"},
        {field("orders.amount", ""), "sqlite", R"(orders.amount "")"},
        {field("orders.amount", ""), "Informix", R"(orders.amount )"},
        {image, "odbc", R"(GetAs(docs.scan, 'FILE') "Scan")"},
        {image, "sqlite", R"(docs.scan "Scan")"},
        {imageSum, "ODBC", R"(sum(docs.size) "Size")"},
        {field("orders.amount", "Total"), "ODBC", R"(orders.amount "Total")"},
    };
    for (const auto& c : cases) {
        auto b = band(QStringLiteral("Body"));
        b->AppendItem(c.item);
        EXPECT_EQ(b->ExtractFieldNamesFromBand(QString::fromLatin1(c.kind)), QStringList{QString::fromUtf8(c.expected)})
            << c.kind << " " << c.expected;
    }
    // Both flags with the picture flag clear: the Informix form.
    auto b = band(QStringLiteral("Body"));
    b->AppendItem(field(QStringLiteral("a.b"), QStringLiteral("B")));
    EXPECT_EQ(b->ExtractFieldNamesFromBand(true, true), QStringList{QStringLiteral("a.b B")});
}

TEST(BandFields, OneColumnListForAWholeReport)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto body = band(QStringLiteral("Body"));
    body->AppendItem(field(QStringLiteral("orders.amount"), QStringLiteral("Amount")));
    body->AppendItem(item(QStringLiteral("text"), 0, 0, 1, 1));
    body->AppendItem(field(QStringLiteral("ORDERS.AMOUNT"), QStringLiteral("amount")));
    auto brk = band(QStringLiteral("Break"), QStringLiteral("orders.customer"));
    auto trl = band(QStringLiteral("trailing"), QStringLiteral("orders.region"));
    auto empty = band(QStringLiteral("Body"));

    QStringList list{QStringLiteral("x.y \"y\"")};
    EXPECT_EQ(empty->ExtractFieldNamesFromBand(false, false, &list), QStringList{QStringLiteral("x.y \"y\"")});
    body->ExtractFieldNamesFromBand(QStringLiteral("sqlite"), &list);
    brk->ExtractFieldNamesFromBand(QStringLiteral("sqlite"), &list);
    trl->ExtractFieldNamesFromBand(QStringLiteral("sqlite"), &list);
    brk->ExtractFieldNamesFromBand(QStringLiteral("sqlite"), &list); // already there
    EXPECT_EQ(list, (QStringList{"orders.region", "orders.customer", "x.y \"y\"", "orders.amount \"Amount\""}));
}

TEST(BandFields, PrintFieldsOfAGroupHeader)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto brk = band(QStringLiteral("Break"), QStringLiteral("orders.customer"));
    auto trl = band(QStringLiteral("Trailing"), QStringLiteral("Orders.Customer"));
    trl->AppendItem(field(QStringLiteral("orders.amount"), QStringLiteral("Total"), QStringLiteral("sum")));
    const BandList bands{brk, trl};

    // No item shows the group column: a new one is made for it.
    PrintItemList list = brk->ExtractPrintFields(bands);
    EXPECT_EQ(fieldNames(list), (QStringList{"orders.customer|customer", "orders.amount|Total"}));
    EXPECT_EQ(list[0]->Class(), ItemClass::Field);
    EXPECT_EQ(list[0]->Band(), nullptr);
    EXPECT_EQ(list[1], trl->ItemAtIndex(0)) << "the trailing band's own item";

    brk->AppendItem(field(QStringLiteral("ORDERS.Customer"), QStringLiteral("c")));
    EXPECT_EQ(fieldNames(brk->ExtractPrintFields(bands)), (QStringList{"ORDERS.Customer|c", "orders.amount|Total"}));

    const struct {
        const char* group;
        const char* alias;
    } aliases[] = {{"customers.name", "name"}, {"name", ""}, {"a.b.c", "b"}};
    for (const auto& a : aliases) {
        auto b = band(QStringLiteral("Break"), QString::fromLatin1(a.group));
        EXPECT_EQ(fieldNames(b->ExtractPrintFields({b})),
                  QStringList{QString::fromLatin1(a.group) + QLatin1Char('|') + QString::fromLatin1(a.alias)});
    }
    // Other kinds give their own field items only.
    EXPECT_EQ(fieldNames(trl->ExtractPrintFields(bands)), QStringList{"orders.amount|Total"});
    EXPECT_TRUE(band(QStringLiteral("Body"))->ExtractPrintFields(bands).isEmpty());
}

TEST(BandFields, AggregatesAndGroupByText)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto b = band(QStringLiteral("Break"), QStringLiteral("orders.customer"));
    EXPECT_FALSE(b->HasAggregates());
    EXPECT_TRUE(b->GetAggregateFields().isEmpty());
    EXPECT_EQ(b->CheckGroupByFields(), QStringLiteral("orders.customer"));

    b->AppendItem(field(QStringLiteral("orders.customer")));
    b->AppendItem(field(QStringLiteral("orders.amount"), QStringLiteral("Total"), QStringLiteral("sum")));
    b->AppendItem(item(QStringLiteral("constant"), 0, 0, 1, 1));
    b->AppendItem(field(QStringLiteral("orders.date")));
    b->AppendItem(field(QStringLiteral("ORDERS.DATE")));
    EXPECT_TRUE(b->HasAggregates());
    ASSERT_EQ(b->GetAggregateFields().size(), 1);
    EXPECT_EQ(b->GetAggregateFields().first(), b->ItemAtIndex(1));
    EXPECT_EQ(b->CheckGroupByFields(), QStringLiteral("orders.customer,orders.date"));
}

TEST(BandFields, TablesOfTheReport)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto a = band(QStringLiteral("Body"));
    a->AppendItem(field(QStringLiteral("orders.amount")));
    a->AppendItem(item(QStringLiteral("text"), 0, 0, 1, 1));
    a->AppendItem(field(QStringLiteral("Orders.date")));
    auto b = band(QStringLiteral("Footer"));
    b->AppendItem(field(QStringLiteral("customers.name")));
    b->AppendItem(field(QStringLiteral("total")));
    b->AppendItem(field(QString()));
    EXPECT_EQ(ExtractReportTables(BandList{a, b}), (QStringList{"orders", "customers", "total", ""}));
    EXPECT_TRUE(ExtractReportTables(nullptr).isEmpty());

    EXPECT_EQ(PrintBand::ExtractTablesFromBand({QStringLiteral("sum(orders.amount) \"Total\""),
                                                QStringLiteral("customers.name \"name\"")},
                                               QStringLiteral("ORDERS"), QStringLiteral("items.qty > 1.5")),
              (QStringList{"customers", "items", "1"}));
}
