#include "report/texts/ReportTexts.h"
#include "report/texts/TextConstants.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace reporttexts;

TEST(ReportTexts, TableHoldsEveryModuleInFull)
{
    const TextTable& t = TextTable::instance();
    EXPECT_EQ(t.countOf(u"mDesignerStrings"), 12);
    // The texts of the report module.
    EXPECT_EQ(t.countOf(u"mStrings"), 434);
    EXPECT_EQ(t.countOf(u"ccOKCancel"), 2);
    EXPECT_EQ(t.countOf(u"ccDate"), 2);
    EXPECT_EQ(t.size(), 453);

    QSet<QString> keys;
    for (const TextEntry& e : t.entries()) {
        EXPECT_EQ(e.key, e.module + "." + e.name);
        EXPECT_FALSE(e.text.isEmpty()) << e.key.toStdString();
        keys.insert(e.key);
    }
    EXPECT_EQ(keys.size(), t.size());
}

TEST(ReportTexts, ExactTextsWithTheirOddCharacters)
{
    struct Case { const char* key; QString text; };
    const Case cases[] = {
        {"mDesignerStrings.Drill_Down_report_Not_Enough_Parameters",
         QStringLiteral("Drill down report did not get enough parameters.  Expected: %1 Got: %2")},
        {"mDesignerStrings.Report_menu", QStringLiteral("&Report")},
        {"mStrings.All_Report_Table_Fields", QStringLiteral("All Report Table Fields\nReport Fields\nAll Fields")},
        {"mStrings.Table_Key_Related_Table", QStringLiteral("Table\tKey\tRelated Table\tRelated Key")},
        {"mStrings.Type_Group", QStringLiteral("Type\tGroup")},
        {"mStrings.The_SQL_Query_Must_Bring_back",
         QStringLiteral("The SQL query must bring back exactly two fields:  Text, and Tag.\nText is the value displayed to the user.\n"
                        "Tag is the value placed in the filter.")},
        {"mStrings.Email_PDF", QString::fromUtf8("Email PDF\u2026")},
        {"mStrings.Bands_2", QStringLiteral("Bands...")},
        {"mStrings.Error_Missing_Schema", QStringLiteral("Error:  Missing Schema")},
        {"mStrings.An_image_with_that_name", QStringLiteral("An image with that name already exists.  Do you want to replace it?")},
        {"mStrings.kUseTheBandsEditor", QStringLiteral("Use the Bands Editor to delete these types of bands.  Alternatively, you can make this band invisible using the properties list.")},
        {"mStrings.The_Field_Does_Not_Exist", QString::fromUtf8("The field \u2018%1\u2019 does not exist but is referenced in the report")},
        {"mStrings.The_Table_or_VIew_Does_Not_Exist", QString::fromUtf8("The Table or View \u2018%1\u2019 does not exist but is referenced in the report.")},
        {"mStrings.The_keyword_Then_is_ex", QStringLiteral("The keyword \"Then\" is expected after this If statement's condition.")},
        {"mStrings.Declares_directly_into_t", QStringLiteral("Declares directly into the runtime via Lib \"\" are no longer allowed.")},
        {"mStrings.Dont_Save", QStringLiteral("Don't Save")},
        {"mStrings.UIDs_must_have_a_name", QStringLiteral("UID's must have a name.")},
        {"mStrings.UID_is_not_Unique", QStringLiteral("UID is not Unique")},
        {"mStrings.The_user_tax_Cannot_Be_Blank", QStringLiteral("The user tag cannot be blank.")},
        {"mStrings.The_IN_Clause_Cannot_be_used_Dynamically",
         QStringLiteral("The IN clause cannot currently be used dynamicly.  This will be enabled in a future version.")},
        {"mStrings.Are_you_sure_you_want_to_6", QStringLiteral("Are you sure you want to delete the")},
        {"mStrings.band_", QStringLiteral("band?")},
        {"mStrings.Stored_Images", QStringLiteral("Manage Stored Images")},
        {"mStrings.Username", QStringLiteral("Username")},
        {"mStrings.Username_2", QStringLiteral("Username:")},
        {"mStrings.Unknown_Script_Error", QStringLiteral("Unknown Script Error")},
        {"mStrings.Select_All", QStringLiteral("Select &All")},
        {"mStrings.Pair_creation_via_the", QStringLiteral("Pair creation via the \":\" operator is not allowed in XojoScript.")},
        {"ccOKCancel.kOK", QStringLiteral("OK")},
        {"ccOKCancel.kCancel", QStringLiteral("Cancel")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(QString::fromLatin1(c.key)), c.text) << c.key;

    EXPECT_EQ(mStrings::Table_Key_Related_Table().size(), 35);
    EXPECT_EQ(mStrings::Table_Key_Related_Table().split(u'\t'),
              (QStringList{"Table", "Key", "Related Table", "Related Key"}));
    EXPECT_EQ(mStrings::All_Report_Table_Fields().split(u'\n').size(), 3);
    // Plain apostrophes, and three full stops where the table says so.
    EXPECT_FALSE(mStrings::Dont_Save().contains(QChar(0x2019)));
    EXPECT_TRUE(mStrings::Generating_Report().endsWith(QLatin1String("...")));
}

TEST(ReportTexts, ConstantsAnswerTheirDefaultInAnyLanguage)
{
    EXPECT_EQ(mStrings::Type_mismatch(), QStringLiteral("Type mismatch."));
    EXPECT_EQ(mStrings::Type_mismatch(u"fr"), QStringLiteral("Type mismatch."));
    EXPECT_EQ(mDesignerStrings::Preferences(), QStringLiteral("Preferences"));
    EXPECT_EQ(mStrings::kText(), mStrings::Text());
    EXPECT_EQ(mStrings::Right(), mStrings::Right_2());
    EXPECT_EQ(mStrings::Report_Fields(), mStrings::Report_Fields_2());
    // One shared text: the same object every time, nothing copied.
    EXPECT_EQ(&mStrings::Add(), &mStrings::Add());
    EXPECT_EQ(&mStrings::Add(), TextTable::instance().find(QStringLiteral("mStrings.Add")));

    EXPECT_EQ(TextTable::instance().find(QStringLiteral("mStrings.No_Such_Text")), nullptr);
    EXPECT_EQ(TextTable::instance().find(QStringLiteral("mstrings.add")), nullptr);  // keys are spelled exactly
    EXPECT_TRUE(Text(QStringLiteral("mStrings.No_Such_Text")).isEmpty());

    const QString def = QStringLiteral("fallback");
    EXPECT_EQ(GetLocalizedString(QStringLiteral("mStrings.Add"), def, u""), def);
    EXPECT_EQ(GetLocalizedString(QStringLiteral("x.y"), def, u"de"), def);
}

TEST(ReportTexts, CompilerMessagesByErrorNumber)
{
    const TextTable& t = TextTable::instance();
    const std::vector<qint64> codes = t.compilerMessageCodes();
    ASSERT_EQ(codes.size(), 167u);
    for (qint64 c = 1; c <= 170; ++c) {
        const bool missing = c == 3 || c == 4 || c == 87;
        EXPECT_EQ(t.compilerMessageKey(c).isEmpty(), missing) << c;
    }

    struct Case { qint64 code; const char* key; };
    const Case cases[] = {
        {1, "mStrings.Syntax_does_not_make_sen"}, {2, "mStrings.Type_mismatch"},
        {41, "mStrings.Cant_use_Super_keywor"}, {42, "mStrings.Cant_use_Super_keywor"},
        {77, "mStrings.A_ParamArray_cannot_have"}, {85, "mStrings.A_ParamArray_cannot_have"},
        {50, "mStrings.External_functions_canno"}, {51, "mStrings.External_functions_canno"},
        {105, "mStrings.Shared_methods_cannot_ac"}, {106, "mStrings.Shared_methods_cannot_ac"},
        {104, "mStrings.There_is_no_1_block_t"}, {24, "mStrings.Ambiguous_call_to_overlo"},
        {136, "mStrings.Ambiguous_interface_meth"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompilerErrorText(c.code), Text(QString::fromLatin1(c.key))) << c.code;
    EXPECT_EQ(CompilerErrorText(105), QStringLiteral("Shared methods cannot access instance properties."));
    EXPECT_EQ(CompilerErrorText(104), QStringLiteral("There is no (%1) block to (%2) here."));
    for (qint64 unknown : {qint64(0), qint64(3), qint64(4), qint64(87), qint64(171), qint64(-5), qint64(1) << 40})
        EXPECT_EQ(CompilerErrorText(unknown), QStringLiteral("Unknown Script Error")) << unknown;
    EXPECT_EQ(CompilerErrorText(45), CompilerErrorText(46));
    EXPECT_EQ(CompilerErrorText(160), CompilerErrorText(161));
}

TEST(ReportTexts, PlaceholdersAndAccessKeys)
{
    EXPECT_EQ(Fill(mDesignerStrings::Drill_Down_report_Not_Enough_Parameters(), "3", "1"),
              QStringLiteral("Drill down report did not get enough parameters.  Expected: 3 Got: 1"));
    EXPECT_EQ(Fill(mStrings::The_SQL_Query_Must_Have_Two_Fields_In_the_Query(), "1"),
              QStringLiteral("The SQL query must have two fields in the query.  Has 1."));
    // Only the first occurrence is filled, and a value is not filled again.
    EXPECT_EQ(Fill("%1 %1", "a"), QStringLiteral("a %1"));
    EXPECT_EQ(Fill("%1-%2", "%2", "b"), QStringLiteral("%2-b"));
    EXPECT_EQ(Fill("%2-%1", "a", "%1"), QStringLiteral("%1-a"));
    EXPECT_EQ(Fill("none", "a", "b"), QStringLiteral("none"));

    EXPECT_EQ(WithoutAccessKey(mStrings::Edit()), QStringLiteral("Edit"));
    EXPECT_EQ(WithoutAccessKey(mStrings::Cut()), QStringLiteral("Cut"));
    EXPECT_EQ(WithoutAccessKey(QStringLiteral("Plain")), QStringLiteral("Plain"));
}
