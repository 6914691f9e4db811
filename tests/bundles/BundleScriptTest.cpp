#include "BundleTestSupport.h"
#include "bundles/ksBundleScript.h"

namespace {

using ScriptTest = BundleFixture;
const QString kHook = QStringLiteral("entry:publish");

TEST_F(ScriptTest, PrintedLinesBecomeTheResult)
{
    auto b = scriptBundle(QStringLiteral("Export"), kHook, QStringLiteral("Print \"a\"\nPrintLn(\"b\")\n"));
    EXPECT_EQ(b->RunHook(kHook, false, QString()), QStringLiteral("a\nb\n"));
    EXPECT_FALSE(b->ActiveScript->ScriptError());
    EXPECT_EQ(b->StatusLines(), QStringList{QStringLiteral("entry:publish done")});

    auto quiet = scriptBundle(QStringLiteral("Quiet"), kHook, QStringLiteral("Dim i As Integer = 1\n"));
    EXPECT_EQ(quiet->RunHook(kHook, false, QString()), QString());
}

TEST_F(ScriptTest, DescriptionSettingsAndStatusCalls)
{
    const QString folder = path(QStringLiteral("S.ksbundle"));
    makeBundle(folder, QStringLiteral("S"), {{kHook, QStringLiteral("a/b.xs")}},
               {{QStringLiteral("a/b.xs"),
                 QStringLiteral("Print Setting(\"HOST\") + \"|\" + Setting2(\"port\", \"80\") + \"|\" + Setting(\"none\")\n"
                                "Status(\"working\")\nStatus2(\"count\", 3)\n")}},
               {{QStringLiteral("host"), QStringLiteral("example.test")}});
    ksBundle b(QDir(folder).filePath(QStringLiteral("info.plist")));
    EXPECT_EQ(b.UUID, QStringLiteral("1234-S"));
    EXPECT_EQ(b.BundleItem, QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(b.RunHook(kHook, false, QString()), QStringLiteral("example.test|80|\n"));
    EXPECT_EQ(b.StatusLines(), (QStringList{QStringLiteral("[Script] working"), QStringLiteral("count = 3"),
                                            QStringLiteral("entry:publish done")}));
    EXPECT_TRUE(log().contains(QStringLiteral("[Script] working")));
}

TEST_F(ScriptTest, CompilerErrorLines)
{
    platform::XojoScriptLocation at;
    at.Line = 3;
    at.Column = 5;
    EXPECT_EQ(ksBundleScript::CompilerErrorLine(at, 1, platform::Dictionary()),
              QStringLiteral("Script compiler error 1 at line 3 column 5: Syntax error."));
    EXPECT_EQ(ksBundleScript::CompilerErrorLine(at, 999, platform::Dictionary()),
              QStringLiteral("Script compiler error 999 at line 3 column 5: Error 999"));

    auto b = scriptBundle(QStringLiteral("Broken"), kHook, QStringLiteral("Print \"x\"\nDim a As Integer\nPrint )\n"));
    EXPECT_EQ(b->RunHook(kHook, false, QString()), QString());
    EXPECT_TRUE(b->ActiveScript->ScriptError());
    bool found = false;
    for (const QString& line : log())
        found = found || (line.startsWith(QStringLiteral("Script compiler error ")) && line.contains(QStringLiteral(" at line 3 column ")));
    EXPECT_TRUE(found) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(b->StatusLines(),
              (QStringList{QStringLiteral("[Script] [ScriptError] There were one or more errors running a script from bundle "
                                          "Broken for hook entry:publish.\n\nSee application log for details on the error."),
                           QStringLiteral("entry:publish done")}));

    // The runner's reset before the next run clears the error.
    QFile f(b->HookScriptFile(kHook));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Print \"ok\"\n");
    f.close();
    EXPECT_EQ(b->RunHook(kHook, false, QString()), QStringLiteral("ok\n"));
    EXPECT_FALSE(b->ActiveScript->ScriptError());
}

TEST_F(ScriptTest, RuntimeErrorText)
{
    EXPECT_EQ(ksBundleScript::RuntimeErrorText(QStringLiteral("Boom"), {}), QStringLiteral("Script runtime error Boom at "));
    EXPECT_EQ(ksBundleScript::RuntimeErrorText(QStringLiteral("Boom"), {QStringLiteral("F (line 2)"), QStringLiteral("Main (line 5)")}),
              QStringLiteral("Script runtime error Boom at     F (line 2)\n    Main (line 5)\n"));

    auto b = scriptBundle(QStringLiteral("R"), kHook, QStringLiteral("Print \"one\"\nDim z As Integer\nPrint Str(5 \\ z)\nPrint \"two\"\n"));
    EXPECT_EQ(b->RunHook(kHook, false, QString()), QStringLiteral("one\n"));
    EXPECT_TRUE(b->ActiveScript->ScriptError());
    bool found = false;
    for (const QString& line : log())
        found = found || line.startsWith(QStringLiteral("Script runtime error "));
    EXPECT_TRUE(found);
}

TEST_F(ScriptTest, InputAsksWithTheBundleNameInTheTitle)
{
    auto b = scriptBundle(QStringLiteral("Export"), kHook, QStringLiteral("Dim s As String = Input(\"Who?\")\nPrint \"[\" + s + \"]\"\n"));
    prompter.queueInputAnswer(QStringLiteral("Ann"));
    EXPECT_EQ(b->RunHook(kHook, false, QString()), QStringLiteral("[Ann]\n"));
    EXPECT_EQ(b->RunHook(kHook, false, QString()), QStringLiteral("[]\n")); // cancelled
    const auto asked = prompter.inputBoxes();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].prompt, QStringLiteral("Who?"));
    EXPECT_TRUE(asked[0].title.endsWith(QStringLiteral("Bundle named 'Export'"))) << asked[0].title.toStdString();
    EXPECT_EQ(asked[0].okCaption, QStringLiteral("OK"));
    EXPECT_EQ(asked[0].defaultValue, QString());
}

TEST_F(ScriptTest, HooksPassTextOnCacheAndStayInsideTheBundle)
{
    auto b = scriptBundle(QStringLiteral("C"), kHook, QStringLiteral("Status(\"ran\")\nPrint \"job\"\n"));
    EXPECT_EQ(b->RunHook(QStringLiteral("entry:listJobs"), true, QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(b->GetHookCache(QStringLiteral("entry:listJobs"), true, QString()), QString());

    EXPECT_EQ(b->RunHook(kHook, true, QStringLiteral("p")), QStringLiteral("job\n"));
    const qint64 lines = b->StatusLineCount();
    EXPECT_EQ(b->RunHook(kHook, true, QStringLiteral("p")), QStringLiteral("job\n"));
    EXPECT_EQ(b->StatusLineCount(), lines); // answered from the cache
    EXPECT_EQ(b->GetHookCache(kHook, true, QStringLiteral("p")), QStringLiteral("job\n"));
    EXPECT_EQ(b->GetHookCache(kHook, false, QStringLiteral("p")), QString());
    b->RunHook(kHook, true, QStringLiteral("q"));
    EXPECT_GT(b->StatusLineCount(), lines);
    b->RunHook(kHook, false, QStringLiteral("r"));
    EXPECT_EQ(b->GetHookCache(kHook, true, QStringLiteral("r")), QString());

    // Paths that lead out of the bundle give no script.
    writeFile(path(QStringLiteral("secret.xs")), "Print \"outside\"\n");
    const QString folder = path(QStringLiteral("Esc.ksbundle"));
    makeBundle(folder, QStringLiteral("Esc"),
               {{QStringLiteral("up"), QStringLiteral("../secret.xs")}, {QStringLiteral("link"), QStringLiteral("l.xs")},
                {QStringLiteral("gone"), QStringLiteral("no/such.xs")}});
    ASSERT_TRUE(QFile::link(path(QStringLiteral("secret.xs")), QDir(folder).filePath(QStringLiteral("l.xs"))));
    ksBundle esc(QDir(folder).filePath(QStringLiteral("info.plist")));
    for (const QString& hook : {QStringLiteral("up"), QStringLiteral("link"), QStringLiteral("gone")}) {
        EXPECT_EQ(esc.RunHook(hook, false, QString()), QString()) << hook.toStdString();
        EXPECT_EQ(esc.StatusLines().last(), hook + QStringLiteral(" done"));
    }
    EXPECT_EQ(esc.HookScriptFile(QStringLiteral("up")), QString());
    EXPECT_EQ(esc.HookScriptFile(QStringLiteral("link")), QString());
}

} // namespace
