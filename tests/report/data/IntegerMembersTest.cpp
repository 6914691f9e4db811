// Integer members of a report file's data source: whatever number or text
// stands there, the reader either gives the integer it means or reports the
// file as damaged; a number beyond the 64-bit range is never cast.
#include "report/data/DBWrapper.h"
#include "report/data/JsonUtil.h"
#include "report/data/QueryCondition.h"
#include "report/data/Relations.h"
#include "report/data/TableViewInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;
using OXB_DatabaseKit::DBWrapper;
using OXB_DatabaseKit::QueryCondition;
namespace json = OXB_DatabaseKit::json;

// The value read from {"n": <value>}, or nothing when the reader refuses it
// as a format error.
std::optional<qint64> readInt(const Json& value)
{
    Json obj = Json::object();
    obj["n"] = value;
    try {
        return json::memberInt(obj, "n", -7);
    } catch (const platform::TypeMismatchException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"n\""))) << e.Message().toStdString();
        return std::nullopt;
    }
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

TEST(IntegerMembers, NumbersAndTextsInsideTheRangeReadOthersAreFormatErrors)
{
    struct Case {
        const char* json;
        std::optional<qint64> want;
    };
    const Case cases[] = {
        // Numbers as a file writes them.
        {"12", 12},
        {"-3", -3},
        {"2.9", 2},
        {"-2.9", -2},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt}, // the first unsigned above the range
        {"18446744073709551615", std::nullopt},
        {"9.2233720368547748e18", 9223372036854774784}, // the largest double below 2^63
        {"9.223372036854775808e18", std::nullopt},       // 2^63 itself
        {"-9.223372036854775808e18", kMin},
        {"-9.3e18", std::nullopt},
        {"9.3e18", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"1e-300", 0},
        // Texts: an integer as it stands, else the number the text begins with.
        {"\" 42 \"", 42},
        {"\"9223372036854775807\"", kMax},
        {"\"9223372036854775808\"", std::nullopt},
        {"\"-9223372036854775808\"", kMin},
        {"\"1e300\"", std::nullopt},
        {"\"-1e300\"", std::nullopt},
        {"\"9.3e18\"", std::nullopt},
        {"\"1e999\"", std::nullopt}, // beyond any double
        {"\"12abc\"", 12},
        {"\"&hFF\"", 255},
        {"\"nan\"", 0}, // no number at all reads as 0, as text always has
        {"\"NaN\"", 0},
        {"\"inf\"", 0},
        {"\"-Infinity\"", 0},
        {"\"\"", 0},
        // Neither.
        {"true", 1},
        {"null", -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readInt(Json::parse(c.json)), c.want);
    }
    // A file never holds these, but a tree built in code can.
    for (double d : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(readInt(Json(d)), std::nullopt) << d;
}

TEST(IntegerMembers, EveryReaderOfTheFileRefusesAHugeNumber)
{
    // Each place an integer is read, with 1e300 as a number and as text.
    for (const Json& huge : {Json::parse("1e300"), Json("1e300"), Json::parse("-9.3e18")}) {
        SCOPED_TRACE(huge.dump());
        DBWrapper version(QStringLiteral("sqlite"));
        EXPECT_THROW(version.LoadFromJSON(Json{{"FileVersion", huge}, {"DBInfo", Json::object()}}),
                     platform::TypeMismatchException);

        const Json table{{"FileVersion", 2},
                         {"DBInfo", {{"aroTablesViews", Json::array({{{"Name", "t"}, {"Type", huge}}})}}}};
        DBWrapper tables(QStringLiteral("sqlite"));
        EXPECT_THROW(tables.LoadFromJSON(table), platform::TypeMismatchException);

        const Json relation{
            {"FileVersion", 2},
            {"DBInfo",
             {{"aroRelations",
               Json::array({{{"Name", "r"},
                             {"aroJoins", Json::array({{{"Table", "a"}, {"ForeignTable", "b"}, {"Type", huge}}})}}})}}}};
        DBWrapper relations(QStringLiteral("sqlite"));
        EXPECT_THROW(relations.LoadFromJSON(relation), platform::TypeMismatchException);

        EXPECT_THROW(QueryCondition(Json{{"field", "t.a"}, {"leading", huge}}), platform::TypeMismatchException);
        EXPECT_THROW(QueryCondition(Json{{"field", "t.a"}, {"trailing", huge}}), platform::TypeMismatchException);
    }

    // The same places with numbers at the edge of the range read them.
    DBWrapper w(QStringLiteral("sqlite"));
    const Json edge{{"FileVersion", Json::parse("2.0")},
                    {"DBInfo",
                     {{"aroTablesViews", Json::array({{{"Name", "t"}, {"Type", "1"}}})},
                      {"aroRelations",
                       Json::array({{{"Name", "r"},
                                     {"aroJoins", Json::array({{{"Table", "a"}, {"ForeignTable", "b"}, {"Type", kMin}}})}}})}}}};
    ASSERT_TRUE(w.LoadFromJSON(edge));
    ASSERT_EQ(w.ListTablesAndViews().size(), 1);
    EXPECT_EQ(w.ListTablesAndViews()[0]->Type, 1);
    const QueryCondition c(Json{{"field", "t.a"}, {"leading", "1000"}, {"trailing", -1}});
    EXPECT_EQ(c.Leading, QueryCondition::kMaxBrackets);
    EXPECT_EQ(c.Trailing, -1);
}

TEST(IntegerMembers, AConditionWithMoreBracketsThanAStatementNestsIsADamagedFile)
{
    // Inside the integer range, but its text or terms would take all memory.
    for (const Json& many : {Json(1001), Json::parse("1e18"), Json("9223372036854775807")}) {
        SCOPED_TRACE(many.dump());
        EXPECT_THROW(QueryCondition(Json{{"field", "t.a"}, {"leading", many}}), platform::TypeMismatchException);
        EXPECT_THROW(QueryCondition(Json{{"field", "t.a"}, {"trailing", many}}), platform::TypeMismatchException);
    }
}

TEST(IntegerMembers, LargeNumbersReadAsTextKeepTheirDigits)
{
    // A condition's value or a field type written as a number: its text is
    // the number, whatever its size.
    const std::pair<const char*, const char*> cases[] = {
        {"18446744073709551615", "18446744073709551615"},
        {"9223372036854775808", "9223372036854775808"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(json::text(Json::parse(in)), QString::fromLatin1(want)) << in;
    const QueryCondition c(Json::parse(R"({"field": "t.id", "value": 18446744073709551615})"));
    EXPECT_EQ(c.Value, QStringLiteral("18446744073709551615"));
}
