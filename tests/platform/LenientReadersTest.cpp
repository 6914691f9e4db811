#include "platform/LenientReaders.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>
#include <limits>

using namespace platform;

TEST(LenientReaders, NumericTestAcceptsWholeDecimalNumbersOnly)
{
    struct Case { const char* text; bool numeric; };
    const Case cases[] = {
        {"0", true}, {"-7.9", true}, {"+3", true}, {" 12 ", true}, {"\t5\t", true}, {".5", true}, {"5.", true},
        {"1e5", true}, {"2.5E-3", true}, {"0.50", true},
        {"", false}, {"   ", false}, {"abc", false}, {"12abc", false}, {"1 2", false}, {"-", false}, {".", false},
        {"1e", false}, {"1,5", false}, {"?", false}, {"&hFF", false}, {"--1", false}, {"1e5.5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNumericText(QString::fromUtf8(c.text)), c.numeric) << c.text;
}

TEST(LenientReaders, LeadingNumberTellsWhetherThereIsOne)
{
    EXPECT_EQ(leadingNumber(u"2.9"), 2.9);
    EXPECT_EQ(leadingNumber(u"  12abc"), 12.0);
    EXPECT_EQ(leadingNumber(u"-3 apples"), -3.0);
    EXPECT_EQ(leadingNumber(u"&hFF"), 255.0);
    EXPECT_EQ(leadingNumber(u"1e999"), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(leadingNumber(u"abc"));
    EXPECT_FALSE(leadingNumber(u""));
    EXPECT_FALSE(leadingNumber(u"-"));
    EXPECT_FALSE(leadingNumber(u"&hZZ"));
}

TEST(LenientReaders, IntegerEntriesOutsideTheRangeAreNotNumbers)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    EXPECT_EQ(numericTextToInt64(u"9223372036854775807"), max);
    EXPECT_EQ(numericTextToInt64(u"-9223372036854775808"), min);
    EXPECT_FALSE(numericTextToInt64(u"9223372036854775808"));
    EXPECT_FALSE(numericTextToInt64(u"-9223372036854775809"));
    EXPECT_FALSE(numericTextToInt64(u"1e19"));
    EXPECT_FALSE(numericTextToInt64(u"1e400"));
    EXPECT_EQ(numericTextToInt64(u"-7.9"), -7);
    EXPECT_EQ(numericTextToInt64(u"7.9"), 7);
    EXPECT_EQ(numericTextToInt64(u"1e3"), 1000);
    EXPECT_EQ(numericTextToInt64(u" 42 "), 42);
    EXPECT_FALSE(numericTextToInt64(u"4 2"));
    EXPECT_FALSE(numericTextToInt64(u""));

    EXPECT_EQ(numericTextToDouble(u"0.50"), 0.5);
    EXPECT_FALSE(numericTextToDouble(u"1e400"));
    EXPECT_FALSE(numericTextToDouble(u"x"));

    EXPECT_EQ(clampToInt64(1e30), max);
    EXPECT_EQ(clampToInt64(-1e30), min);
    EXPECT_EQ(clampToInt64(-2.9), -2);
    EXPECT_EQ(clampToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(clampToInt64(std::numeric_limits<double>::infinity()), max);
}

TEST(LenientReaders, SqlDatesAndDateTimes)
{
    EXPECT_EQ(readSqlDate(u"2020-03-01"), QDate(2020, 3, 1));
    EXPECT_EQ(readSqlDate(u"2020-3-1"), QDate(2020, 3, 1));
    EXPECT_EQ(readSqlDate(u"2020-03-01 17:00:00"), QDate(2020, 3, 1));
    EXPECT_EQ(readSqlDate(u"2024-02-29"), QDate(2024, 2, 29));
    for (const char16_t* bad : {u"", u"?", u"2023-02-29", u"2020-13-01", u"20-03-01", u"2020/03/01", u"2020-03-01x",
                                u"2020-03-01 25:00:00", u"020200-01-01"})
        EXPECT_FALSE(readSqlDate(bad)) << QString::fromUtf16(bad).toStdString();

    EXPECT_EQ(readSqlDateTime(u"2020-03-01 08:30:15"), QDateTime(QDate(2020, 3, 1), QTime(8, 30, 15)));
    EXPECT_EQ(readSqlDateTime(u"2020-03-01T08:30:15"), QDateTime(QDate(2020, 3, 1), QTime(8, 30, 15)));
    EXPECT_EQ(readSqlDateTime(u"2020-03-01 8:30"), QDateTime(QDate(2020, 3, 1), QTime(8, 30, 0)));
    EXPECT_EQ(readSqlDateTime(u"2020-03-01 08:30:15.250"), QDateTime(QDate(2020, 3, 1), QTime(8, 30, 15)));
    EXPECT_EQ(readSqlDateTime(u"2020-03-01"), QDateTime(QDate(2020, 3, 1), QTime(0, 0, 0)));
    for (const char16_t* bad : {u"", u"?", u"2020-03-01 08", u"2020-03-01 08:3", u"2020-03-01 08:30:60",
                                u"2020-03-01 08:30 PM", u"2020-02-30 00:00:00"})
        EXPECT_FALSE(readSqlDateTime(bad)) << QString::fromUtf16(bad).toStdString();
}

TEST(LenientReaders, VariantsAsDatesAndBooleans)
{
    const QDateTime moment(QDate(2021, 5, 6), QTime(7, 8, 9));
    EXPECT_EQ(variantToDateTime(QVariant(moment)), moment);
    EXPECT_EQ(variantToDateTime(QVariant(QDate(2021, 5, 6))), QDateTime(QDate(2021, 5, 6), QTime(0, 0)));
    EXPECT_EQ(variantToDateTime(QVariant(QStringLiteral("2021-05-06 07:08:09"))), moment);
    EXPECT_FALSE(variantToDateTime(QVariant(QStringLiteral("?"))));
    EXPECT_FALSE(variantToDateTime(QVariant(qint64(5))));
    EXPECT_FALSE(variantToDateTime(QVariant()));

    struct Case { QVariant value; bool expected; };
    const Case cases[] = {
        {QVariant(true), true}, {QVariant(false), false}, {QVariant(qint64(1)), true}, {QVariant(0.0), false},
        {QVariant(QStringLiteral("True")), true}, {QVariant(QStringLiteral(" TRUE ")), true},
        {QVariant(QStringLiteral("1")), true}, {QVariant(QStringLiteral("0")), false},
        {QVariant(QStringLiteral("false")), false}, {QVariant(QStringLiteral("")), false},
        {QVariant(QStringLiteral("yes")), false}, {QVariant(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(variantToBoolean(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(LenientReaders, ADecimalCommaBecomesThePointWhenItIsTheOnlySeparator)
{
    struct Case { const char* text; const char* out; }; // out nullptr: refused
    const Case cases[] = {
        {"0,5", "0.5"}, {"1,25", "1.25"}, {",5", ".5"}, {"1,5h", "1.5h"}, {" 2,5 ", " 2.5 "},
        {"1.5", "1.5"}, {"1:30", "1:30"}, {"", ""}, {"abc", "abc"},
        {"1,2,5", nullptr}, {"1,5.5", nullptr}, {"1.5,5", nullptr}, {"1,5:30", nullptr}, {",,", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> out = decimalCommaAsPoint(QString::fromLatin1(c.text));
        if (c.out)
            EXPECT_EQ(out, std::optional<QString>(QString::fromLatin1(c.out))) << c.text;
        else
            EXPECT_FALSE(out) << c.text;
    }
}

// The one reader of typed decimals: a whole text, a comma as the point, no
// grouping, nothing that overflows a real.
TEST(LenientReaders, TypedDecimalsReadTheWholeTextWithACommaAsThePoint)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1,5", 1.5},       {" 0,250 ", 0.25}, {"-2,5", -2.5},  {"+3", 3},       {"1,5e2", 150},
        {"7.25", 7.25},     {"", {}},          {"  ", {}},      {"1,000,5", {}}, {"1.000,5", {}},
        {"1,5 cm", {}},     {"1e999", {}},     {"nan", {}},     {"inf", {}},     {",", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readTypedDecimal(QString::fromLatin1(c.text)), c.value) << c.text;
}
