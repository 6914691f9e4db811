#include "platform/Dictionary.h"
#include "platform/json/JSONItem.h"

#include <gtest/gtest.h>

using platform::Dictionary;
using platform::JSONItem;

namespace {

TEST(JSONItemTest, ParsedKindsGiveTheVariantTypeCodes)
{
    const JSONItem a = JSONItem::parse(QStringLiteral(R"([1,"t",null,2.5,true,{},4294967296,-2147483648,1e3,[]])"));
    ASSERT_TRUE(a.IsArray());
    const int expected[] = {2, 8, 0, 5, 11, 9, 3, 2, 5, 9};
    ASSERT_EQ(a.Count(), qint64(std::size(expected)));
    for (qint64 i = 0; i < a.Count(); ++i)
        EXPECT_EQ(JSONItem::variantTypeCode(a.ValueAt(i)), expected[i]) << i;
    EXPECT_EQ(JSONItem::variantTypeCode(QVariant(qint64(1))), 3); // stored numbers are 64-bit
    EXPECT_EQ(JSONItem::variantTypeCode(QVariant::fromValue(Dictionary())), 9);
    EXPECT_THROW(a.ValueAt(10), platform::OutOfBoundsException);
    EXPECT_THROW(a.Value(QStringLiteral("x")), platform::TypeMismatchException);
}

TEST(JSONItemTest, MembersKeepInsertionOrderAndMatchExactly)
{
    JSONItem o = JSONItem::parse(QStringLiteral(R"({"z":1,"a":2,"m":3,"a":9})"));
    EXPECT_EQ(o.Names(), (QStringList{"z", "a", "m"})); // a later duplicate replaces in place
    EXPECT_EQ(o.Value("a").toInt(), 9);
    EXPECT_FALSE(o.HasName("A"));
    EXPECT_THROW(o.Value("A"), platform::KeyNotFoundException);
    o.setValue("b", QStringLiteral("x"));
    o.setValue("z", qint64(7));
    EXPECT_EQ(o.ToString(), QStringLiteral(R"({"z":7,"a":9,"m":3,"b":"x"})"));
    EXPECT_THROW(o.ValueAt(0), platform::TypeMismatchException);

    // Large objects switch to an index; order and replacement stay the same.
    JSONItem big;
    for (int i = 0; i < 100; ++i)
        big.setValue(QStringLiteral("k%1").arg(i), i);
    big.setValue("k5", QStringLiteral("five"));
    big.setValue("new", true);
    EXPECT_EQ(big.Count(), 101);
    EXPECT_EQ(big.NameAt(5), QStringLiteral("k5"));
    EXPECT_EQ(big.Value("k5").toString(), QStringLiteral("five"));
    EXPECT_EQ(big.NameAt(100), QStringLiteral("new"));
}

TEST(JSONItemTest, NestedValuesWriteThroughToTheirParent)
{
    JSONItem root = JSONItem::parse(QStringLiteral(R"({"user":{"id":1},"list":[{"n":1},{"n":2}]})"));
    JSONItem user = JSONItem::fromVariant(root.Value("user"));
    user.setValue("name", QStringLiteral("Ann"));
    JSONItem second = JSONItem::fromVariant(JSONItem::fromVariant(root.Value("list")).ValueAt(1));
    second.setValue("n", qint64(20));
    EXPECT_EQ(root.ToString(), QStringLiteral(R"({"user":{"id":1,"name":"Ann"},"list":[{"n":1},{"n":20}]})"));
    EXPECT_TRUE(JSONItem::fromVariant(root.Value("user")).sameNode(user));

    // Load refills the same node, so every holder sees the new contents.
    JSONItem alias = root;
    root.Load(QStringLiteral("[1]"));
    EXPECT_TRUE(alias.IsArray());
    EXPECT_THROW(root.Load(QStringLiteral("[1")), platform::JSONException);
    EXPECT_EQ(alias.ToString(), QStringLiteral("[1]"));
}

TEST(JSONItemTest, WriterIsCompactWithEscapedSlashesAndDecimalDoubles)
{
    JSONItem o;
    EXPECT_EQ(o.ToString(), QStringLiteral("{}"));
    o.setValue("url", QStringLiteral("https://x/y \"q\"\n\x01"));
    o.setValue("half", 2.5);
    o.setValue("whole", 3.0);
    o.setValue("third", 1.0 / 3.0);
    o.setValue("null", QVariant());
    o.setValue("uni", QStringLiteral("\u00e9"));
    EXPECT_EQ(o.ToString(), QStringLiteral("{\"url\":\"https:\\/\\/x\\/y \\\"q\\\"\\n\\u0001\",\"half\":2.5,\"whole\":3.0,"
                                           "\"third\":0.333333333333333,\"null\":null,\"uni\":\"\u00e9\"}"));
    EXPECT_EQ(JSONItem::parse(QStringLiteral("[0.1,-12.50,1e-3,-1e-300,-0.0,1e20]")).ToString(),
              QStringLiteral("[0.1,-12.5,0.001,0.0,0.0,100000000000000000000.0]"));
}

TEST(JSONItemTest, DictionariesAreWrittenAsObjectsAndCyclesAreBounded)
{
    Dictionary d;
    d.setValue(QStringLiteral("k"), QStringLiteral("v"));
    JSONItem o;
    o.setValue("d", QVariant::fromValue(d));
    EXPECT_EQ(o.ToString(), QStringLiteral(R"({"d":{"k":"v"}})"));
    d.setValue(QStringLiteral("self"), QVariant::fromValue(d));
    EXPECT_THROW(o.ToString(), platform::OutOfBoundsException);
    d.Remove(QStringLiteral("self")); // break the cycle so the table is freed

    JSONItem loop;
    loop.setValue("me", loop.toVariant());
    EXPECT_THROW(loop.ToString(), platform::OutOfBoundsException);
    loop.setValue("me", QVariant());
}

TEST(JSONItemTest, ParseErrorsAndNestingLimit)
{
    for (const char* bad : {"", "{", "{\"a\":}", "5", "\"text\"", "[1,]", "{\"a\":1} x", "nul"})
        EXPECT_THROW(JSONItem::parse(QByteArray(bad)), platform::JSONException) << bad;
    try {
        JSONItem::parse(QByteArray("{\"a\":"));
        FAIL();
    } catch (const platform::JSONException& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    const int ok = JSONItem::maxDepth();
    EXPECT_NO_THROW(JSONItem::parse(QByteArray(ok, '[') + QByteArray(ok, ']')));
    EXPECT_THROW(JSONItem::parse(QByteArray(ok + 1, '[') + QByteArray(ok + 1, ']')), platform::JSONException);
    EXPECT_THROW(JSONItem::parse(QByteArray(200000, '[')), platform::JSONException);
}

} // namespace

TEST(JSONItemTest, IndentedFormPutsOneMemberOrElementPerLine)
{
    const platform::JSONItem o =
        platform::JSONItem::parse(QByteArray(R"({"a":1,"b":[true,{"c":"x/y"}],"e":{},"f":[],"g":0.5})"));
    EXPECT_EQ(o.toUtf8(false), QByteArray("{\n"
                                          "  \"a\":1,\n"
                                          "  \"b\":[\n"
                                          "    true,\n"
                                          "    {\n"
                                          "      \"c\":\"x\\/y\"\n"
                                          "    }\n"
                                          "  ],\n"
                                          "  \"e\":{},\n"
                                          "  \"f\":[],\n"
                                          "  \"g\":0.5\n"
                                          "}"));
    EXPECT_EQ(o.toUtf8(true), o.toUtf8());
    // The compact form is not affected by an indented write before it.
    EXPECT_EQ(o.ToString(), QStringLiteral(R"({"a":1,"b":[true,{"c":"x\/y"}],"e":{},"f":[],"g":0.5})"));
    EXPECT_EQ(platform::JSONItem::parse(o.toUtf8(false)).ToString(), o.ToString());
}
