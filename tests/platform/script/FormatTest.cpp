#include "platform/script/Format.h"

#include <gtest/gtest.h>

namespace {

struct FmtCase {
    double value;
    const char* pattern;
    const char* expected;
};

class ScriptFormatPatterns : public ::testing::TestWithParam<FmtCase> {};

TEST_P(ScriptFormatPatterns, Formats)
{
    const FmtCase& c = GetParam();
    EXPECT_EQ(platform::Format(c.value, QString::fromUtf8(c.pattern)).toStdString(), std::string(c.expected))
        << c.value << " with " << c.pattern;
}

const FmtCase kCases[] = {
    {1234.567, "#,##0.00", "1,234.57"},
    {1234567.0, "#,###", "1,234,567"},
    {0.5, "#.##", ".5"},
    {0.5, "0.00", "0.50"},
    {5, "#.##", "5."},
    {7, "000", "007"},
    {-3, "#", "-3"},
    {-3, "#;(#)", "(3)"},
    {0, "#;(#);zero", "zero"},
    {3, "+#", "+3"},
    {-3, "+#", "-3"},
    {3, "-#", "3"},
    {0.256, "0.0%", "25.6%"},
    {12345, "0.00e+00", "1.23e+04"},
    {0.00123, "0.0e+0", "1.2e-3"},
    {5, "\\#0", "#5"},
    {-0.001, "0.00", "0.00"},
    {2.5, "$#,##0.00", "$2.50"},
    {999.999, "#,##0.00", "1,000.00"},
};

INSTANTIATE_TEST_SUITE_P(Script, ScriptFormatPatterns, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FmtCase>& i) { return "case" + std::to_string(i.index); });

// Scientific patterns: one integer digit in the mantissa unless "0"s ask for
// more, and an exponent sign with no digit placeholder after it still writes
// every digit the exponent needs.
const FmtCase kScientificCases[] = {
    {3560.3, "#,###.##e+", "3.56e+3"},
    {0.000045, "#,##.##e+", "4.5e-5"},
    {3560.3, "0.00e+", "3.56e+3"},
    {3560.3, "0.00E+", "3.56E+3"},
    {3560.3, "0.00e-", "3.56e3"},
    {3560.3, "0.00e+00", "3.56e+03"},
    {3560.3, "0.00e+ km", "3.56e+3 km"},
    {0.000045, "0.00e-", "4.50e-5"},
    {0.000045, "0.00e+00", "4.50e-05"},
    {123456, "###.#e+", "1.2e+5"},
    {12345, "00.0e+0", "12.3e+3"},
    {1e100, "0.0e+", "1.0e+100"},
    {2.5e-300, "#.#e+", "2.5e-300"},
    {9.999, "0.00e+", "1.00e+1"},
    {0.09999, "#.##e+", "1.e-1"},
    {7, "0.00e+", "7.00e+0"},
    {-3560.3, "#,###.##e+", "-3.56e+3"},
    {-0.000045, "0.0e+0", "-4.5e-5"},
    {-3560.3, "0.0e+;(0.0e+)", "(3.6e+3)"},
    {0, "0.00e+", "0.00e+0"},
    {0, "0.0e+00", "0.0e+00"},
};

INSTANTIATE_TEST_SUITE_P(ScriptScientific, ScriptFormatPatterns, ::testing::ValuesIn(kScientificCases),
                         [](const ::testing::TestParamInfo<FmtCase>& i) { return "case" + std::to_string(i.index); });

TEST(ScriptFormat, NonFinite)
{
    EXPECT_EQ(platform::Format(std::numeric_limits<double>::infinity(), QStringLiteral("#")), QStringLiteral("INF"));
    EXPECT_EQ(platform::Format(std::nan(""), QStringLiteral("#")), QStringLiteral("NaN"));
    EXPECT_EQ(platform::Format(1e308, QStringLiteral("#%")), QStringLiteral("INF"));
    EXPECT_EQ(platform::Format(4.9e-324, QStringLiteral("0.0e+0")), QStringLiteral("4.9e-324"));
}

} // namespace
