#include "bundles/XojoScriptMessages.h"
#include "platform/Exceptions.h"
#include "report/texts/ReportTexts.h"

#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

using XojoScriptMessages::ErrorCodeToString;
using XojoScriptMessages::Substitute;

namespace {

platform::Dictionary dict(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    platform::Dictionary d;
    for (const auto& [k, v] : entries)
        d.setValue(k, v);
    return d;
}

TEST(Messages, CodesWithoutTextFallBack)
{
    EXPECT_EQ(XojoScriptMessages::MessageCount(), 201);
    for (qint64 code : {26, 119, 120, 174, 175, 176, 177, 193, 0, 210, -1})
        EXPECT_EQ(ErrorCodeToString(code, platform::Dictionary()), QStringLiteral("Error ") + QString::number(code))
            << code;
}

// The report scripting's text of a code, empty when its table has none.
QString reportText(qint64 code)
{
    const auto& table = reporttexts::TextTable::instance();
    return table.compilerMessageKey(code).isEmpty() ? QString() : table.compilerMessage(code);
}

TEST(Messages, EveryOtherCodeHasItsOwnText)
{
    // Apart from 45/46 and 105/106, a text repeats only where the report
    // scripting's table gives two codes the same text.
    QSet<QString> reportRepeats;
    {
        QSet<QString> once;
        for (qint64 code : reporttexts::TextTable::instance().compilerMessageCodes()) {
            const QString text = reportText(code);
            if (once.contains(text))
                reportRepeats.insert(text);
            once.insert(text);
        }
    }
    QSet<QString> seen;
    const QSet<qint64> missing{26, 119, 120, 174, 175, 176, 177, 193};
    const platform::Dictionary filled = dict({{QStringLiteral("Message"), QStringLiteral("m")}});
    for (qint64 code = 1; code <= 209; ++code) {
        if (missing.contains(code))
            continue;
        const QString text = ErrorCodeToString(code, filled);
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_FALSE(text.startsWith(QStringLiteral("Error "))) << code;
        if (code == 46 || code == 106) {
            EXPECT_EQ(text, ErrorCodeToString(code - 1, filled));
        } else if (!reportRepeats.contains(text)) {
            EXPECT_FALSE(seen.contains(text)) << code << " repeats " << text.toStdString();
        }
        seen.insert(text);
    }
}

TEST(Messages, TheReportTablesTextsWinOverOurOwnWording)
{
    const platform::Dictionary none;
    // A few codes by hand: the report table's text, our own where it has
    // none, the program's fixed texts, and the codes without any text.
    const std::pair<qint64, QString> cases[] = {
        {11, QStringLiteral("Undefined identifier.")},
        {12, QStringLiteral("Undefined operator.")},
        {1, QStringLiteral("Syntax error.")},
        {45, QStringLiteral("Only Boolean constants can be used with #if.")},
        {3, QStringLiteral("This method or property does not exist.")},
        {26, QStringLiteral("Error 26")},
        {119, QStringLiteral("Error 119")},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(ErrorCodeToString(code, none), text) << code;
    EXPECT_EQ(reportText(11), QStringLiteral("Undefined identifier."));

    // The whole overlap: every code both tables give reads the same, except
    // the program's fixed texts (the ones with placeholders among them).
    const QSet<qint64> fixed{1, 2, 5, 10, 22, 29, 36, 37, 47, 62, 74, 75, 91, 92, 104, 111, 150, 161, 162, 168};
    const QSet<qint64> noText{26, 119, 120};
    int same = 0;
    for (qint64 code : reporttexts::TextTable::instance().compilerMessageCodes()) {
        if (noText.contains(code) || fixed.contains(code))
            continue;
        EXPECT_EQ(ErrorCodeToString(code, none), reportText(code)) << code;
        ++same;
    }
    EXPECT_EQ(same, 167 - 3 - 20);
}

TEST(Messages, PlaceholdersAreFilled)
{
    struct Case {
        qint64 code;
        platform::Dictionary info;
        QString expected;
    };
    const Case cases[] = {
        {2, dict({{QStringLiteral("FirstType"), QStringLiteral("Integer")}, {QStringLiteral("SecondType"), QStringLiteral("String")}}),
         QStringLiteral("Type mismatch error.  Expected Integer, but got String.")},
        {194, dict({{QStringLiteral("ArgCount"), 3}, {QStringLiteral("ParamCount"), qint64(1)}}),
         QStringLiteral("Too many arguments: got 3, expected only 1.")},
        {92, dict({{QStringLiteral("1"), QStringLiteral("Get")}, {QStringLiteral("2"), QStringLiteral("Set")}}),
         QStringLiteral("This Get accessor must end with \"End Get\", not \"End Set\".")},
        {2, dict({{QStringLiteral("firsttype"), QStringLiteral("A")}, {QStringLiteral("SECONDTYPE"), QStringLiteral("B")}}),
         QStringLiteral("Type mismatch error.  Expected A, but got B.")},
        {22, platform::Dictionary(), QStringLiteral("Redefined identifier. This name is already defined by .")},
        {150, dict({{QStringLiteral("Message"), QStringLiteral("Exactly this")}}), QStringLiteral("Exactly this")},
        {150, platform::Dictionary(), QString()},
        {62, dict({{QStringLiteral("Identifier"), QStringLiteral("%Name")}}),
         QStringLiteral("%Name is reserved and can't be used as a variable or property name.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorCodeToString(c.code, c.info), c.expected) << c.code;
}

TEST(Messages, SubstitutionRules)
{
    const platform::Dictionary d = dict({{QStringLiteral("Name"), QStringLiteral("N")}, {QStringLiteral("Names"), QStringLiteral("NS")}});
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("100%% sure"), QStringLiteral("100% sure")},
        {QStringLiteral("%%Name"), QStringLiteral("%Name")},
        {QStringLiteral("a % b, %. and %"), QStringLiteral("a % b, %. and %")},
        {QStringLiteral("%Names/%Name"), QStringLiteral("NS/N")},
        {QStringLiteral("äö%Nameü"), QStringLiteral("äöNü")},
        {QStringLiteral("%Missing!"), QStringLiteral("!")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Substitute(text, d), expected) << text.toStdString();
    // Without a dictionary only a named placeholder fails.
    EXPECT_EQ(Substitute(QStringLiteral("50%%"), platform::Dictionary::nil()), QStringLiteral("50%"));
    EXPECT_THROW(Substitute(QStringLiteral("%Name"), platform::Dictionary::nil()), platform::NilObjectException);
}

TEST(Messages, ConcurrentCallsAgree)
{
    const platform::Dictionary d = dict({{QStringLiteral("TypeName"), QStringLiteral("T")}, {QStringLiteral("Name"), QStringLiteral("N")}});
    const QString expected = ErrorCodeToString(87, d);
    std::atomic<int> bad{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&] {
            platform::Dictionary mine = dict({{QStringLiteral("TypeName"), QStringLiteral("T")}, {QStringLiteral("Name"), QStringLiteral("N")}});
            for (int i = 0; i < 2000; ++i)
                if (ErrorCodeToString(87, mine) != expected)
                    ++bad;
        }));
        threads.back()->start();
    }
    for (auto& t : threads)
        t->wait();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
