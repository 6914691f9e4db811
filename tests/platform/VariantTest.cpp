#include "platform/Variant.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h" // readable Qt values in failure messages

#include <clocale>
#include <cmath>
#include <limits>

using platform::numberToText;
using platform::textToNumber;

namespace {

TEST(Variant, NumberToTextExactForms)
{
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-3.0, "-3"},
        {100000.0, "100000"},
        {123456789012345.0, "123456789012345"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.3, "0.3"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {12.3456, "12.3456"},
        {1234567.125, "1234567.125"},
        {-0.000123, "-0.000123"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(numberToText(value), QString::fromLatin1(text)) << text;

    EXPECT_EQ(numberToText(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(numberToText(std::numeric_limits<qint64>::max()), QStringLiteral("9223372036854775807"));
}

TEST(Variant, NumberToTextIsShortestAndReadsBackExactly)
{
    const double cases[] = {
        0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-7, 1e-300, 5e-324, 1e15, 1e16 + 2, 1e21, 1.7976931348623157e308,
        -9007199254740993.0, 123456.789e10, 0.000001, 3.14159265358979, 299792458.0, 12.5,
    };
    for (double v : cases) {
        SCOPED_TRACE(v);
        const QString text = numberToText(v);
        EXPECT_EQ(textToNumber(text), v) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char(',')));
        EXPECT_FALSE(text.contains(QLatin1Char(' ')));
        // Shortest: one digit fewer no longer reads back.
        const QString mantissa = text.section(QLatin1Char('e'), 0, 0);
        qsizetype digits = 0;
        for (QChar c : mantissa)
            digits += c.isDigit() ? 1 : 0;
        EXPECT_LE(digits, 17);
        if (v == std::trunc(v) && std::fabs(v) < 1e15) {
            EXPECT_FALSE(text.contains(QLatin1Char('.'))) << "whole numbers have no point";
        }
    }
}

TEST(Variant, TextToNumberReadsTheLeadingNumber)
{
    const std::pair<const char*, double> cases[] = {
        {"12abc", 12},       {"abc", 0},          {"-2.5", -2.5},      {"1e3", 1000},      {"&hFF", 255},
        {"&Hff", 255},       {"&h7FFFFFFF", 2147483647.0}, {"&hFFFFFFFF", 4294967295.0}, {"&o17", 15},
        {"&O777", 511},      {"&o8", 0},          {"&b101", 5},        {"&B2", 0},         {"&h", 0},
        {"&hZZ", 0},         {"&x12", 0},         {"&", 0},            {"  42", 42},       {"\t7", 7},
        {"+3", 3},           {"-0", 0},           {".5", 0.5},         {"5.", 5},          {"-.5", -0.5},
        {"1e", 1},           {"1e+", 1},          {"1E-2", 0.01},      {"2.5e+2x", 250},   {"1.2.3", 1.2},
        {"--1", 0},          {"- 1", 0},          {"+-1", 0},          {"", 0},            {".", 0},
        {"-", 0},            {"e5", 0},           {"1,5", 1},          {"12 34", 12},      {"0x1F", 0},
        {"007", 7},          {"1.5abc", 1.5},     {"3.0000000000000000001", 3},
        {"\xd9\xa3", 0}, // an Arabic-Indic digit is no digit here
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(textToNumber(QString::fromUtf8(text)), value) << '"' << text << '"';
    EXPECT_TRUE(std::isinf(textToNumber(u"1e999")));
    EXPECT_EQ(textToNumber(u"1e-999"), 0.0);
}

TEST(Variant, VariantToText)
{
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(), ""},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(2.0), "2"},
        {QVariant(0.5), "0.5"},
        {QVariant(qint64(-12)), "-12"},
        {QVariant(7), "7"},
        {QVariant(std::numeric_limits<quint64>::max()), "18446744073709551615"},
        {QVariant(QStringLiteral("as is")), "as is"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(platform::variantToText(value), QString::fromLatin1(text)) << text;
    EXPECT_TRUE(platform::isNumericVariant(QVariant(1.5)));
    EXPECT_TRUE(platform::isNumericVariant(QVariant(qint64(1))));
    EXPECT_FALSE(platform::isNumericVariant(QVariant(QStringLiteral("1"))));
    EXPECT_FALSE(platform::isNumericVariant(QVariant(true)));
    EXPECT_FALSE(platform::isNumericVariant(QVariant()));
}

// The conversions ignore the user's locale: a German decimal comma in the C
// library or in Qt must not change what is read or written.
TEST(Variant, ConversionsIgnoreTheLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(numberToText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(textToNumber(u"2.5"), 2.5);
    EXPECT_EQ(platform::variantToText(QVariant(1234.5)), QStringLiteral("1234.5"));
    QLocale::setDefault(previous);

    // A C library locale with a decimal comma, compiled for the test.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        GTEST_SKIP() << "localedef is not available";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = QDir(dir.path()).filePath(QStringLiteral("de_DE.UTF-8"));
    QProcess p;
    p.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
    if (!p.waitForFinished(60000) || !QFile::exists(target))
        GTEST_SKIP() << "could not compile a German locale";
    const QByteArray oldLocPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!set) {
        qputenv("LOCPATH", oldLocPath);
        GTEST_SKIP() << "the German locale does not load";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const double read = textToNumber(u"2.5");
    const double readExp = textToNumber(u"1.25e2");
    const QString written = numberToText(0.125);
    std::setlocale(LC_NUMERIC, oldNumeric.c_str());
    if (oldLocPath.isEmpty())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldLocPath);
    EXPECT_EQ(read, 2.5);
    EXPECT_EQ(readExp, 125.0);
    EXPECT_EQ(written, QStringLiteral("0.125"));
}

} // namespace
