#include "BandTestSupport.h"
#include "TestSupport.h"
#include "platform/DebugLog.h"
#include "report/design/BandScriptStep.h"
#include "report/design/ImageItem.h"
#include "report/design/OutlinedShape.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/design/ScriptArea.h"
#include "report/design/ScriptContext.h"
#include "report/design/ScriptMaster.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace OXB_PrintKit;
using bandtest::band;
using bandtest::item;

namespace {

PrintTextPtr asText(const PrintItemPtr& i) { return std::dynamic_pointer_cast<PrintText>(i); }

QStringList linesStartingWith(const platform::DebugLogCapture& log, const QString& prefix)
{
    QStringList out;
    for (const QString& l : log.lines())
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// A Body band of the kinds a script meets: a field on "orders.qty", a plain
// text, a rectangle, an oval, a line, an image and a barcode.
class ScriptBand : public ::testing::Test {
protected:
    void SetUp() override
    {
        design = band(QStringLiteral("Body"));
        PrintItemPtr f = bandtest::field(QStringLiteral("orders.qty"), QStringLiteral("qty"));
        f->setUID(QStringLiteral("Qty"));
        design->AppendItem(f);
        design->AppendItem(item(QStringLiteral("text"), 0, 0, 100, 20, QStringLiteral("Label")));
        design->AppendItem(item(QStringLiteral("rect"), 0, 0, 10, 10, QStringLiteral("Box")));
        design->AppendItem(item(QStringLiteral("oval"), 0, 0, 10, 10, QStringLiteral("Ring")));
        design->AppendItem(item(QStringLiteral("line"), 0, 0, 10, 10, QStringLiteral("Rule")));
        design->AppendItem(item(QStringLiteral("image"), 0, 0, 10, 10, QStringLiteral("Logo")));
        design->AppendItem(item(QStringLiteral("barcode"), 0, 0, 10, 10, QStringLiteral("Code")));
        asText(design->Items()[1])->Data = QStringLiteral("designed");
        asText(design->Items()[1])->VorlenStyle = QStringLiteral("DefaultStyle");
    }

    PrintItemPtr byUID(const BandPtr& b, const QString& uid) const
    {
        for (const PrintItemPtr& i : b->Items())
            if (i->UID() == uid)
                return i;
        return nullptr;
    }
    QString styleOf(const BandPtr& b, const QString& uid) const
    {
        PrintItemPtr i = byUID(b, uid);
        if (auto t = asText(i))
            return t->VorlenStyle;
        if (auto s = std::dynamic_pointer_cast<PrintOutlinedShape>(i))
            return s->VorlenStyle;
        return QStringLiteral("<none>");
    }

    // One row: a fresh copy of the design band with the script, run.
    BandPtr row(BandScriptStep& step, const QString& script, const QVariant& qty, qint64 counter,
                QString* error = nullptr)
    {
        BandPtr copy = design->Clone();
        copy->setScript(script);
        const QString e = step(copy, {QStringLiteral("orders.qty")}, {qty}, counter);
        if (error)
            *error = e;
        return copy;
    }

    BandPtr design;
};

// ---------------------------------------------------------------- context

TEST_F(ScriptBand, GettersReadTheFieldItemsColumnByUIDInAnyCase)
{
    struct Case {
        QVariant value;
        qint64 integer;
        double dbl;
        const char* text;
    };
    const Case cases[] = {
        {QVariant(qint64(12)), 12, 12.0, "12"},
        {QVariant(), 0, 0.0, ""},                                   // missing / NULL
        {QVariant(QMetaType(QMetaType::LongLong)), 0, 0.0, ""},    // typed NULL
        {QVariant(2.5), 2, 2.5, "2.5"},
        {QVariant(QStringLiteral("42 apples")), 42, 42.0, "42 apples"},
        {QVariant(true), 1, 1.0, "True"},
    };
    for (const Case& c : cases) {
        platform::Dictionary fields;
        fields.setValue(QStringLiteral("ORDERS.QTY"), c.value);  // row keys ignore case too
        ScriptContext ctx(design->Clone(), fields, 7);
        const std::string what = c.value.toString().toStdString();
        EXPECT_EQ(ctx.SC_GetFieldIntegerValue(QStringLiteral("qTY")), c.integer) << what;
        EXPECT_DOUBLE_EQ(ctx.SC_GetFieldDoubleValue(QStringLiteral("QTY")), c.dbl) << what;
        EXPECT_EQ(ctx.SC_GetFieldStringValue(QStringLiteral("qty")), QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(ctx.SC_GetFieldRecordsetName(QStringLiteral("qty")), QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(ctx.SC_GetCounter(), 7);
    }
}

TEST_F(ScriptBand, GettersAnswerEmptyForOtherKindsUnknownUIDsAndAliases)
{
    platform::Dictionary fields;
    fields.setValue(QStringLiteral("orders.qty"), qint64(5));
    fields.setValue(QStringLiteral("qty"), qint64(9));  // the alias is not the key
    ScriptContext ctx(design->Clone(), fields, 1);
    for (const char* uid : {"Label", "Box", "nobody", ""}) {
        const QString u = QString::fromLatin1(uid);
        EXPECT_EQ(ctx.SC_GetFieldIntegerValue(u), 0) << uid;
        EXPECT_EQ(ctx.SC_GetFieldDoubleValue(u), 0.0) << uid;
        EXPECT_EQ(ctx.SC_GetFieldStringValue(u), QString()) << uid;
    }
    EXPECT_EQ(ctx.SC_GetFieldIntegerValue(QStringLiteral("Qty")), 5);
}

TEST_F(ScriptBand, SettersChangeOnlyTheKindsTheyHandle)
{
    BandPtr copy = design->Clone();
    ScriptContext ctx(copy, platform::Dictionary(), 1);
    for (const char* uid : {"qty", "LABEL", "box", "Ring", "Rule", "Logo", "Code", "nobody"})
        ctx.SC_SetStyle(QString::fromLatin1(uid), QStringLiteral("Red"));
    EXPECT_EQ(styleOf(copy, QStringLiteral("Qty")), QStringLiteral("Red"));
    EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("Red"));
    EXPECT_EQ(styleOf(copy, QStringLiteral("Box")), QStringLiteral("Red"));
    EXPECT_EQ(styleOf(copy, QStringLiteral("Ring")), QStringLiteral("Red"));
    // Lines, images and barcodes have no style to set; their records are unchanged.
    for (const char* uid : {"Rule", "Logo", "Code"}) {
        const PrintItemPtr before = byUID(design, QString::fromLatin1(uid));
        const PrintItemPtr after = byUID(copy, QString::fromLatin1(uid));
        EXPECT_EQ(after->SerializeJSON().ToString(), before->SerializeJSON().ToString()) << uid;
    }

    ctx.SC_SetTextItemValue(QStringLiteral("label"), QStringLiteral("new text"));
    ctx.SC_SetTextItemValue(QStringLiteral("Box"), QStringLiteral("ignored"));
    EXPECT_EQ(asText(byUID(copy, QStringLiteral("Label")))->Data, QStringLiteral("new text"));

    auto logo = std::dynamic_pointer_cast<PrintImage>(byUID(copy, QStringLiteral("Logo")));
    ctx.SC_SetPicture(QStringLiteral("LOGO"), QStringLiteral("Stamp"));
    EXPECT_EQ(logo->Name, QStringLiteral("Stamp"));
    ctx.SC_SetPicture(QStringLiteral("Label"), QStringLiteral("Other"));
    EXPECT_EQ(asText(byUID(copy, QStringLiteral("Label")))->Data, QStringLiteral("new text"));
}

TEST_F(ScriptBand, PictureNamesThatLeaveTheImagesFolderAreRefused)
{
    BandPtr copy = design->Clone();
    ScriptContext ctx(copy, platform::Dictionary(), 1);
    auto logo = std::dynamic_pointer_cast<PrintImage>(byUID(copy, QStringLiteral("Logo")));
    ctx.SC_SetPicture(QStringLiteral("Logo"), QStringLiteral("Stamp"));
    platform::DebugLogCapture log;
    for (const char* bad : {"../secret", "a/b", "a\\b", "..", "/etc/passwd"}) {
        ctx.SC_SetPicture(QStringLiteral("Logo"), QString::fromLatin1(bad));
        EXPECT_EQ(logo->Name, QStringLiteral("Stamp")) << bad;
    }
    ctx.SC_SetPicture(QStringLiteral("Logo"), QStringLiteral("bad") + QChar(0) + QStringLiteral("name"));
    EXPECT_EQ(logo->Name, QStringLiteral("Stamp"));
    EXPECT_EQ(log.lines().size(), 6);
    ctx.SC_SetPicture(QStringLiteral("Logo"), QString());  // no picture for this row
    EXPECT_EQ(logo->Name, QString());
}

TEST_F(ScriptBand, OfTwoUIDsThatDifferInCaseTheLaterItemWins)
{
    design->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("LABEL")));
    design->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10));  // no UID: unreachable
    testsupport::RecordingPrompter prompter;
    const BandPtr copy = design->Clone();  // the item without a UID is copied without a question
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
    EXPECT_TRUE(copy->Items()[8]->UID().isEmpty());
    ScriptContext ctx(copy, platform::Dictionary(), 1);
    ctx.SC_SetTextItemValue(QStringLiteral("label"), QStringLiteral("x"));
    ctx.SC_SetTextItemValue(QString(), QStringLiteral("y"));
    EXPECT_EQ(asText(copy->Items()[1])->Data, QStringLiteral("designed"));
    EXPECT_EQ(asText(copy->Items()[7])->Data, QStringLiteral("x"));
    EXPECT_NE(asText(copy->Items()[8])->Data, QStringLiteral("y"));
}

// ---------------------------------------------------------------- runner

TEST(ScriptMasterErrors, CompileErrorsAreLoggedAndKeptWithTheirLine)
{
    ScriptMaster m;
    EXPECT_EQ(m.LastError, QString());
    platform::DebugLogCapture log;
    m.setSource(QStringLiteral("Dim a As Integer\na = 1\nb = 2\n"));
    EXPECT_FALSE(m.Precompile(platform::XojoScript::OptimizationLevels::None));
    EXPECT_EQ(m.LastError, QStringLiteral("Undefined identifier. Line (3)"));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Error: Undefined identifier. Line (3)")});

    // A later runtime error replaces it; the log gets "Error: " and the reason.
    log.clear();
    m.setSource(QStringLiteral("Dim a() As Integer\na(3) = 1\n"));
    ASSERT_TRUE(m.Precompile(platform::XojoScript::OptimizationLevels::None));
    EXPECT_FALSE(m.Execute());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().front(), QStringLiteral("Error: ") + m.LastError);
    EXPECT_FALSE(m.LastError.isEmpty());
    EXPECT_FALSE(m.LastError.contains(QLatin1String("Line (")));
}

TEST(ScriptMasterErrors, BandScriptsReachOnlyTheLanguageAndTheContext)
{
    // Nothing of the hosts' own calls (bundles' Print target, shell, files).
    ScriptMaster m;
    ScriptContext ctx(nullptr, platform::Dictionary(), 1);
    m.setContext(&ctx);
    for (const char* src : {"Shell(\"ls\")", "Dim f As FolderItem", "SC_Unknown(1)", "Log(\"x\")"}) {
        m.setSource(QString::fromLatin1(src));
        EXPECT_FALSE(m.Precompile()) << src;
    }
    m.setSource(QStringLiteral("SC_SetStyle(\"a\", \"b\")\nDim n As Integer = SC_GetCounter\n"));
    EXPECT_TRUE(m.Precompile());
}

// ---------------------------------------------------------------- the step

TEST_F(ScriptBand, CompileErrorGivesOneEntryAndOneCompileOverFiftyRows)
{
    BandScriptStep step;
    platform::DebugLogCapture log;
    const QString script = QStringLiteral("Dim s As String\ns = \"red\"\nSC_SetStyle(\"Label\", undefinedName)\n");
    QStringList entries;
    for (int r = 1; r <= 50; ++r) {
        QString error;
        BandPtr copy = row(step, script, qint64(r), r, &error);
        EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("DefaultStyle"));
        if (!entries.contains(error, Qt::CaseInsensitive))
            entries << error;
    }
    EXPECT_EQ(entries, QStringList{QStringLiteral("Body\nUndefined identifier. Line (3)")});
    EXPECT_EQ(step.CompileCount(), 1);
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Error: ")).size(), 1);
    EXPECT_EQ(QStringLiteral("Script Error: ") + entries.join(QStringLiteral(", ")),
              QStringLiteral("Script Error: Body\nUndefined identifier. Line (3)"));
}

TEST_F(ScriptBand, GroupBandsAreLabelledWithTheirGroupField)
{
    BandScriptStep step;
    const QString script = QStringLiteral("x = 1");
    struct Case {
        const char* type;
        const char* group;
        const char* label;
    };
    for (const Case c : {Case{"Break", "orders.region", "Break_orders.region"},
                         Case{"trailing", "orders.region", "trailing_orders.region"},
                         Case{"Header", "orders.region", "Header"}, Case{"ReportFooter", "", "ReportFooter"}}) {
        design->setBandType(QString::fromLatin1(c.type));
        design->setGroupBy(QString::fromLatin1(c.group));
        QString error;
        row(step, script, QVariant(), 1, &error);
        EXPECT_EQ(error, QString::fromLatin1(c.label) + QStringLiteral("\nUndefined identifier. Line (1)")) << c.type;
    }
}

TEST_F(ScriptBand, RuntimeErrorIsToldOnceAndKeepsEarlierChanges)
{
    BandScriptStep step;
    platform::DebugLogCapture log;
    const QString script = QStringLiteral("SC_SetStyle(\"Label\", \"Red\")\n"
                                          "Dim a() As Integer\n"
                                          "a(2) = 1\n"
                                          "SC_SetTextItemValue(\"Label\", \"not reached\")\n");
    QString error;
    BandPtr copy = row(step, script, qint64(1), 1, &error);
    const QStringList errors = linesStartingWith(log, QStringLiteral("Error: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.front().contains(QLatin1String("Line (")));
    // The user hears of it as the run goes on, with the band's label.
    EXPECT_EQ(error, QStringLiteral("Body\n") + errors.front().mid(7));
    EXPECT_TRUE(step.LastErrorAtRunTime());
    EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("Red"));
    EXPECT_EQ(asText(byUID(copy, QStringLiteral("Label")))->Data, QStringLiteral("designed"));
    // Later rows run it again; their failures reach the debug log only.
    copy = row(step, script, qint64(2), 2, &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("Red"));
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Error: ")).size(), 2);
    // A compile error is no run-time error.
    row(step, QStringLiteral("x = 1"), QVariant(), 3, &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(step.LastErrorAtRunTime());
}

TEST_F(ScriptBand, RowsAreIsolatedAndTheScriptSeesTheRowsValuesAndCounter)
{
    BandScriptStep step;
    const QString script = QStringLiteral(
        "If SC_GetCounter = 1 Then\n"
        "  SC_SetStyle(\"label\", \"Red\")\n"
        "End If\n"
        "SC_SetTextItemValue(\"Label\", Str(SC_GetCounter) + \":\" + SC_GetFieldStringValue(\"QTY\") + \":\" "
        "+ Str(SC_GetFieldIntegerValue(\"qty\") * 2) + \":\" + SC_GetFieldRecordsetName(\"nobody\"))\n"
        "SC_SetPicture(\"Logo\", \"Stamp\" + Str(SC_GetCounter))\n");
    BandPtr first = row(step, script, qint64(21), 1);
    BandPtr second = row(step, script, QStringLiteral("5"), 2);
    EXPECT_EQ(styleOf(first, QStringLiteral("Label")), QStringLiteral("Red"));
    EXPECT_EQ(styleOf(second, QStringLiteral("Label")), QStringLiteral("DefaultStyle"));
    EXPECT_EQ(asText(byUID(first, QStringLiteral("Label")))->Data, QStringLiteral("1:21:42:"));
    EXPECT_EQ(asText(byUID(second, QStringLiteral("Label")))->Data, QStringLiteral("2:5:10:"));
    EXPECT_EQ(std::dynamic_pointer_cast<PrintImage>(byUID(second, QStringLiteral("Logo")))->Name,
              QStringLiteral("Stamp2"));
    // The design band never sees a row's changes.
    EXPECT_EQ(asText(byUID(design, QStringLiteral("Label")))->Data, QStringLiteral("designed"));
    EXPECT_EQ(std::dynamic_pointer_cast<PrintImage>(byUID(design, QStringLiteral("Logo")))->Name, QString());
    EXPECT_EQ(step.CompileCount(), 1);
}

TEST_F(ScriptBand, EachScriptTextCompilesOncePerRunWhateverTheRowOrder)
{
    BandScriptStep step;
    BandPtr header = band(QStringLiteral("Break"), QStringLiteral("orders.region"));
    header->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("Head")));
    header->setScript(QStringLiteral("SC_SetTextItemValue(\"Head\", Str(SC_GetCounter))"));
    const QString body = QStringLiteral("SC_SetStyle(\"Label\", \"Red\")");
    for (int g = 1; g <= 20; ++g) {
        BandPtr h = header->Clone();
        EXPECT_EQ(step(h, {}, {}, g), QString());
        EXPECT_EQ(asText(h->Items()[0])->Data, QString::number(g));
        for (int r = 1; r <= 5; ++r)
            EXPECT_EQ(styleOf(row(step, body, QVariant(), r), QStringLiteral("Label")), QStringLiteral("Red"));
    }
    EXPECT_EQ(step.CompileCount(), 2);

    // An empty script is no step at all.
    BandPtr plain = design->Clone();
    EXPECT_EQ(step(plain, {}, {}, 1), QString());
    EXPECT_EQ(step(nullptr, {}, {}, 1), QString());
    EXPECT_EQ(step.CompileCount(), 2);
}

TEST_F(ScriptBand, RunawayScriptEndsOnTheStepBudgetAsAnError)
{
    BandScriptStep step(100000);
    platform::DebugLogCapture log;
    QString error;
    BandPtr copy = row(step, QStringLiteral("SC_SetStyle(\"Label\", \"Red\")\nWhile True\nWend\n"), QVariant(), 1,
                       &error);
    EXPECT_EQ(error, QStringLiteral("Body\n") + ScriptMaster::BudgetStopText(100000));
    EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("Red"));
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Error: ")),
              QStringList{QStringLiteral("Error: ") + ScriptMaster::BudgetStopText(100000)});
    EXPECT_TRUE(step.LastErrorAtRunTime());
    // The next row of the same script is laid out as designed: the script is
    // not run again in this run, so its budget is paid once.
    copy = row(step, QStringLiteral("SC_SetStyle(\"Label\", \"Red\")\nWhile True\nWend\n"), QVariant(), 2,
               &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("DefaultStyle"));
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Error: ")).size(), 1);
    // Another script runs with a budget of its own.
    EXPECT_EQ(styleOf(row(step, QStringLiteral("SC_SetStyle(\"Label\", \"Blue\")"), QVariant(), 2),
                      QStringLiteral("Label")),
              QStringLiteral("Blue"));
    // A new run gives the stopped script its budget again.
    step.Reset();
    copy = row(step, QStringLiteral("SC_SetStyle(\"Label\", \"Red\")\nWhile True\nWend\n"), QVariant(), 1,
               &error);
    EXPECT_EQ(error, QStringLiteral("Body\n") + ScriptMaster::BudgetStopText(100000));
    EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("Red"));
}

TEST_F(ScriptBand, InterruptFromAnotherThreadStopsTheRunningScript)
{
    BandScriptStep step(0);  // no budget: only the interrupt ends it
    platform::DebugLogCapture log;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        step.Interrupt();
    });
    QElapsedTimer t;
    t.start();
    QString error;
    BandPtr copy = row(step, QStringLiteral("SC_SetStyle(\"Label\", \"Red\")\nWhile True\nWend\n"), QVariant(), 1,
                       &error);
    stopper.join();
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(error, QString());  // the run is stopping; nothing to list
    EXPECT_EQ(styleOf(copy, QStringLiteral("Label")), QStringLiteral("Red"));
    EXPECT_TRUE(step.isInterrupted());
    EXPECT_TRUE(linesStartingWith(log, QStringLiteral("Error: ")).contains(
        QStringLiteral("Error: ") + ScriptMaster::InterruptStopText()));
    // Later rows of the stopped run end at once, new script texts included.
    BandPtr later = row(step, QStringLiteral("SC_SetStyle(\"Label\", \"Blue\")"), QVariant(), 2);
    EXPECT_EQ(styleOf(later, QStringLiteral("Label")), QStringLiteral("DefaultStyle"));
    // The next run starts clear.
    step.Reset();
    EXPECT_FALSE(step.isInterrupted());
    later = row(step, QStringLiteral("SC_SetStyle(\"Label\", \"Blue\")"), QVariant(), 1);
    EXPECT_EQ(styleOf(later, QStringLiteral("Label")), QStringLiteral("Blue"));
}

TEST_F(ScriptBand, TheScriptEditorReadsARealBandsItems)
{
    const IScriptBand& asEditorBand = *design;
    EXPECT_EQ(asEditorBand.ScriptItems(), design->Items());
    ScriptArea area;
    area.aroBand = {design};
    EXPECT_EQ(area.aroBand.front()->ScriptItems().size(), 7);
}

} // namespace
