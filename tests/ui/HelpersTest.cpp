#include "TestSupport.h"
#include "app/NamedStrings.h"
#include "platform/Dictionary.h"
#include "platform/Exceptions.h"
#include "ui/ControlHelpers.h"
#include "ui/FolderItemHelpers.h"
#include "ui/ParseParams.h"
#include "ui/StringHelpers.h"
#include "ui/VIRarivaHelpers.h"
#include "ui/modVisualBasic.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(StringHelpers, LineCountTable)
{
    const struct {
        const char* text;
        qint64 lines;
    } cases[] = {
        {"", 0},         {"word", 1},        {"a\r\nb", 2},     {"a\rb", 2},      {"a\nb", 2},
        {"a\nb\n", 3},   {"a\r\n", 2},       {"\r\n\r\n", 3},   {"a\r\rb", 3},    {"a\n\rb", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringHelpers::LineCount(QString::fromLatin1(c.text)), c.lines) << c.text;
}

TEST(StringHelpers, ReplaceLineEndingsReplacesEachEndingOnce)
{
    EXPECT_EQ(StringHelpers::ReplaceLineEndings(QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("<>")),
              QStringLiteral("a<>b<>c<>d"));
    // A CR LF pair never turns into two endings; LF CR is two.
    EXPECT_EQ(StringHelpers::ReplaceLineEndings(QStringLiteral("\r\n\n\r"), QStringLiteral("|")), QStringLiteral("|||"));
    EXPECT_EQ(StringHelpers::ReplaceLineEndings(QStringLiteral("x\r\ny\r")), QStringLiteral("x\ny\n"));
}

TEST(StringHelpers, StrAndCR)
{
    EXPECT_EQ(StringHelpers::Str(false), QStringLiteral("false"));
    EXPECT_EQ(StringHelpers::Str(true), QStringLiteral("true"));
    EXPECT_EQ(StringHelpers::Str(QString()), QString());
    EXPECT_EQ(StringHelpers::Str(QStringLiteral("Ab c")), QStringLiteral("Ab c"));
    ASSERT_EQ(MiscHelpers::CR().size(), 1);
    EXPECT_EQ(MiscHelpers::CR().at(0).unicode(), 13);
}

TEST(ParseParams, EscapesBackslashesBeforeQuotes)
{
    platform::Dictionary d;
    d.setValue(QStringLiteral("v"), 1);
    d.setValue(QStringLiteral("ea"), QStringLiteral("Save \"all\""));
    const QString s = ParseParams::ToParamsString(d);
    EXPECT_EQ(s, QStringLiteral("v=\"1\" ea=\"Save \\\"all\\\"\""));
    EXPECT_EQ(s.size(), 23);

    platform::Dictionary e;
    e.setValue(QStringLiteral("k"), QStringLiteral("\\\""));
    EXPECT_EQ(ParseParams::ToParamsString(e), QStringLiteral("k=\"\\\\\\\"\"")); // three backslashes, a quote

    platform::Dictionary f;
    f.setValue(QStringLiteral("  lead"), QString());
    f.setValue(QStringLiteral("n"), 2.5);
    EXPECT_EQ(ParseParams::ToParamsString(f), QStringLiteral("lead=\"\" n=\"2.5\""));
}

TEST(ParseParams, EmptyNilAndNumberKeys)
{
    EXPECT_EQ(ParseParams::ToParamsString(platform::Dictionary()), QString());
    EXPECT_THROW(ParseParams::ToParamsString(platform::Dictionary::nil()), platform::NilObjectException);
    platform::Dictionary d;
    d.setValue(7, QStringLiteral("seven"));
    EXPECT_EQ(ParseParams::ToParamsString(d), QStringLiteral("7=\"seven\""));
}

TEST(DatesHelper, LeapYearsAndMonthLengths)
{
    EXPECT_FALSE(DatesHelper::IsLeapYear(1900));
    EXPECT_TRUE(DatesHelper::IsLeapYear(2000));
    EXPECT_TRUE(DatesHelper::IsLeapYear(2024));
    EXPECT_FALSE(DatesHelper::IsLeapYear(2023));
    EXPECT_EQ(DatesHelper::DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DatesHelper::DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DatesHelper::DaysInMonth(2, 2024), 29);
    EXPECT_EQ(DatesHelper::DaysInMonth(2, 2023), 28);
    const qint64 expected[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DatesHelper::DaysInMonth(m, 2023), expected[m - 1]) << m;
    EXPECT_EQ(DatesHelper::DaysInMonth(13, 2023), 0);
    EXPECT_EQ(DatesHelper::DaysInMonth(0, 2023), 0);
    EXPECT_EQ(DatesHelper::DaysInMonth(-1, 2023), 0);
}

TEST(DatesHelper, YearZeroIsTheCurrentYear)
{
    {
        testsupport::FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        EXPECT_TRUE(DatesHelper::IsLeapYear(0));
        EXPECT_EQ(DatesHelper::DaysInMonth(2, 0), 29);
    }
    testsupport::FakeClock clock(QDateTime(QDate(2023, 5, 1), QTime(12, 0)));
    EXPECT_FALSE(DatesHelper::IsLeapYear(0));
    EXPECT_EQ(DatesHelper::DaysInMonth(2, 0), 28);
}

TEST(modVisualBasic, IntTruncatesAndRangeChecks)
{
    const struct {
        QVariant value;
        qint64 expected;
    } cases[] = {
        {7.99, 7},
        {-7.99, -7},
        {QStringLiteral(" 2.9 "), 2},
        {QStringLiteral("-2.9"), -2},
        {QStringLiteral("42"), 42},
        {qint64(3000000000LL), -2147483648LL},
        {-3000000000.0, -2147483648LL},
        {2147483647.9, 2147483647},
        {-2147483648.5, -2147483648LL},
        {1e300, -2147483648LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modVisualBasic::Int(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(modVisualBasic, IntRaisesTypeMismatch)
{
    const QVariant bad[] = {QString(), QStringLiteral("   "), QStringLiteral("abc"), QVariant(),
                            QStringLiteral("1.2.3"), std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (const QVariant& v : bad) {
        try {
            modVisualBasic::Int(v);
            ADD_FAILURE() << "no exception for " << v.toString().toStdString();
        } catch (const platform::RuntimeException& e) {
            EXPECT_EQ(e.TypeName(), QStringLiteral("RuntimeException"));
            EXPECT_EQ(e.ErrorNumber(), 13);
            EXPECT_EQ(e.Message(), QStringLiteral("Type Mismatch"));
        }
    }
}

TEST(modVisualBasic, TextHeightRules)
{
    testsupport::RecordingPrompter prompter;
    modVisualBasic::g_TempPic.reset();
    EXPECT_EQ(modVisualBasic::TextHeight(QStringLiteral("x"), 100, QStringLiteral("MS Sans Serif"), 12), -1);
    EXPECT_EQ(modVisualBasic::TextHeight(QString(), 100, QString(), 0), -1);
    EXPECT_EQ(prompter.messages().size(), 2);

    modVisualBasic::CreateScratchPicture();
    EXPECT_EQ(modVisualBasic::TextHeight(QStringLiteral("  "), 100, QString(), 0), 0);
    EXPECT_EQ(modVisualBasic::TextHeight(QStringLiteral("x"), 100, QStringLiteral("   "), 12), -1);
    EXPECT_EQ(modVisualBasic::TextHeight(QStringLiteral("x"), 100, QStringLiteral("MS Sans Serif"), 0), -1);
    EXPECT_EQ(modVisualBasic::TextHeight(QStringLiteral("x"), 100, QStringLiteral("MS Sans Serif"), 101), -1);
    const qint64 small = modVisualBasic::TextHeight(QStringLiteral("x"), 100, QStringLiteral("MS Sans Serif"), 1);
    const qint64 large = modVisualBasic::TextHeight(QStringLiteral("x"), 100, QStringLiteral("MS Sans Serif"), 100);
    EXPECT_GT(small, 0);
    EXPECT_GT(large, small);
    // Wrapping at a narrow width takes more lines.
    const QString text = QStringLiteral("several words that wrap onto more than one line here");
    EXPECT_GT(modVisualBasic::TextHeight(text, 60, QStringLiteral("MS Sans Serif"), 12),
              modVisualBasic::TextHeight(text, 1000, QStringLiteral("MS Sans Serif"), 12));
    EXPECT_EQ(prompter.messages().size(), 2);
}

TEST(modVisualBasic, DoesFontExistIsExact)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    const QString installed = families.first();
    EXPECT_TRUE(modVisualBasic::DoesFontExist(installed));
    EXPECT_FALSE(modVisualBasic::DoesFontExist(QString()));
    EXPECT_FALSE(modVisualBasic::DoesFontExist(QStringLiteral("   ")));
    EXPECT_FALSE(modVisualBasic::DoesFontExist(QLatin1Char(' ') + installed));
    const QString otherCase = installed.toUpper() == installed ? installed.toLower() : installed.toUpper();
    if (!families.contains(otherCase)) {
        EXPECT_FALSE(modVisualBasic::DoesFontExist(otherCase));
    }
    EXPECT_FALSE(modVisualBasic::DoesFontExist(QStringLiteral("MS Sans Serif")));
}

TEST(VIRariva, GetStrAndAddSpaces)
{
    NamedStrings store;
    store.Set(QStringLiteral("WindowA"), QStringLiteral("1"));
    store.Set(QStringLiteral("Empty"), QString());
    EXPECT_EQ(VIRariva::GetStr(&store, QStringLiteral("windowa")), QStringLiteral("1"));
    EXPECT_EQ(VIRariva::GetStr(&store, QStringLiteral("Empty")), QString());
    EXPECT_EQ(VIRariva::GetStr(&store, QStringLiteral("missing")), QString());
    EXPECT_THROW(VIRariva::GetStr(nullptr, QStringLiteral("x")), platform::NilObjectException);

    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"sendEmail", "send Email"}, {"Host", " Host"}, {"theURL", "the U R L"},
                 {"a1b", "a1b"}};
    for (const auto& c : cases)
        EXPECT_EQ(VIRariva::AddSpaces(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(VIRariva::AddSpaces(QStringLiteral("\u00C9t\u00C9")), QStringLiteral("\u00C9t\u00C9"));
}

TEST(FolderItemHelpers, TextReadsAndUnifiesLineEnds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hook.txt"));
    writeFile(file, "one\rtwo\nthree\r\nfour");
    EXPECT_EQ(FolderItemHelpers::Text(file), QStringLiteral("one\ntwo\nthree\nfour"));
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    writeFile(empty, "");
    EXPECT_EQ(FolderItemHelpers::Text(empty), QString());
    EXPECT_EQ(FolderItemHelpers::Text(dir.filePath(QStringLiteral("missing.txt"))), QString());
    EXPECT_EQ(FolderItemHelpers::Text(dir.path()), QString());
    EXPECT_THROW(FolderItemHelpers::Text(QString()), platform::NilObjectException);
    writeFile(dir.filePath(QStringLiteral("utf8.txt")), "gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(FolderItemHelpers::Text(dir.filePath(QStringLiteral("utf8.txt"))), QStringLiteral("gr\u00FC\u00DF"));
}

TEST(FolderItemHelpers, ChildFromPathWalksAndStaysInside)
{
    QTemporaryDir dir;
    EXPECT_EQ(FolderItemHelpers::ChildFromPath(dir.path(), QStringLiteral("main.xs")),
              QDir(dir.path()).filePath(QStringLiteral("main.xs")));
    const QString deep = FolderItemHelpers::ChildFromPath(dir.path(), QStringLiteral("scripts/hooks/run.xs"));
    EXPECT_EQ(deep, dir.path() + QStringLiteral("/scripts/hooks/run.xs"));
    EXPECT_FALSE(QFileInfo::exists(deep)); // a reference, not an existing file
    EXPECT_EQ(FolderItemHelpers::Text(deep), QString());
    EXPECT_EQ(FolderItemHelpers::ChildFromPath(QString(), QStringLiteral("a")), QString());
    EXPECT_EQ(FolderItemHelpers::ChildFromPath(dir.path(), QStringLiteral("../outside")), QString());
    EXPECT_EQ(FolderItemHelpers::ChildFromPath(dir.path(), QStringLiteral("a/../../b")), QString());
}

TEST(ControlHelpers, ListFindAndListFindTag)
{
    QComboBox menu;
    EXPECT_EQ(ControlHelpers::ListFind(&menu, QStringLiteral("x"), true), -1);
    EXPECT_EQ(ControlHelpers::ListFindTag(&menu, 1, true), -1);
    menu.addItem(QStringLiteral("Alpha"), qint64(101));
    menu.addItem(QStringLiteral("Beta"), qint64(102));
    menu.addItem(QStringLiteral("beta"), qint64(102));
    menu.addItem(QStringLiteral("Gamma"), QStringLiteral("Tag"));
    for (bool exact : {true, false}) {
        EXPECT_EQ(ControlHelpers::ListFind(&menu, QStringLiteral("BETA"), exact), 1);
        EXPECT_EQ(ControlHelpers::ListFind(&menu, QStringLiteral("alpha"), exact), 0);
        EXPECT_EQ(ControlHelpers::ListFind(&menu, QStringLiteral("Delta"), exact), -1);
    }
    EXPECT_EQ(ControlHelpers::ListFindTag(&menu, qint64(102), true), 1);
    EXPECT_EQ(ControlHelpers::ListFindTag(&menu, 102, true), 1); // Integer sizes compare by value
    EXPECT_EQ(ControlHelpers::ListFindTag(&menu, qint64(103), true), -1);
    EXPECT_EQ(ControlHelpers::ListFindTag(&menu, QStringLiteral("TAG"), false), 3);
    EXPECT_EQ(ControlHelpers::ListFindTag(&menu, QStringLiteral("102"), false), 1);
    EXPECT_THROW(ControlHelpers::ListFind(nullptr, QStringLiteral("x"), true), platform::NilObjectException);
    EXPECT_THROW(ControlHelpers::ListFindTag(nullptr, 1, true), platform::NilObjectException);
}
