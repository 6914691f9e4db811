// Hooks that would hold the program: a runaway loop on the main thread, a
// deep recursion, and a stop from quitting or a termination signal.
#include "BundleTestSupport.h"
#include "bundles/ksBundleManager.h"
#include "bundles/ksBundleScript.h"
#include "bundles/ksBundleThread.h"
#include "bundles/ksHookGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <thread>

namespace {

const QString kStartup = QStringLiteral("app:startup");

class HookGuardTest : public BundleFixture {
protected:
    QString appFile() const { return path(QStringLiteral("app/kestrome")); }
    QString data() const { return path(QStringLiteral("data")); }
    QString userBundle(const QString& name) const { return path(QStringLiteral("data/Bundles/") + name + QStringLiteral(".ksbundle")); }
    void SetUp() override
    {
        BundleFixture::SetUp();
        writeFile(appFile(), "#!/bin/sh\n");
        QDir().mkpath(data());
    }
    void TearDown() override
    {
        ksHookGuard::Resume();
        ksHookGuard::SetMainThreadStepBudget(ksHookGuard::kDefaultMainThreadSteps);
        ksHookGuard::SetMainThreadTimeBudget(ksHookGuard::kDefaultMainThreadMilliseconds);
        BundleFixture::TearDown();
    }
    // Three bundles with the start-up hook, loaded in name order: the
    // middle one never ends on its own.
    void makeStartupBundles(const QString& runaway)
    {
        makeBundle(userBundle(QStringLiteral("A")), QStringLiteral("A"), {{kStartup, QStringLiteral("s.xs")}},
                   {{QStringLiteral("s.xs"), QStringLiteral("Print \"a\"\n")}});
        makeBundle(userBundle(QStringLiteral("B")), QStringLiteral("B"), {{kStartup, QStringLiteral("s.xs")}},
                   {{QStringLiteral("s.xs"), runaway}});
        makeBundle(userBundle(QStringLiteral("C")), QStringLiteral("C"), {{kStartup, QStringLiteral("s.xs")}},
                   {{QStringLiteral("s.xs"), QStringLiteral("Print \"c after \" + Param(\"x\")\nLog(\"C ran\")\n")}});
    }
    // Lines since the mark that begin with start; the log's lines are read
    // without their time stamps.
    int logCount(const QString& start) const
    {
        static const QRegularExpression stamp(QStringLiteral("^\\[[^\\]]*\\] "));
        int n = 0;
        for (QString line : app->Engine->AppLog.linesFrom(m_mark))
            n += line.remove(stamp).startsWith(start) ? 1 : 0;
        return n;
    }
    qsizetype m_mark = 0;
};

TEST_F(HookGuardTest, ARunawayStartupHookEndsAsAnErrorAndTheLaterBundlesRun)
{
    // Loops that never end, with and without work in them, and one that
    // calls a method of the bundle in every turn.
    const QString loops[] = {
        QStringLiteral("While True\nWend\n"),
        QStringLiteral("Dim i As Integer\nWhile True\n  i = i + 1\nWend\n"),
        QStringLiteral("Do\n  Call Status2(\"k\", Nil)\nLoop\n"),
    };
    // A step budget far below what the time budget allows even in a slow
    // (sanitizer) build on a busy machine: the steps are what end each loop.
    ksHookGuard::SetMainThreadStepBudget(20000);
    ksHookGuard::SetMainThreadTimeBudget(120000);
    for (const QString& loop : loops) {
        m_mark = app->Engine->AppLog.size();
        QDir(path(QStringLiteral("data/Bundles"))).removeRecursively();
        makeStartupBundles(loop);
        ksBundleManager m(appFile(), data());
        ASSERT_EQ(m.Bundles.size(), 3);
        // The manager's run on the main thread, as the engine starts it.
        EXPECT_EQ(m.RunHook(kStartup, false), QStringLiteral("c after \n")) << loop.toStdString();
        EXPECT_EQ(logCount(QStringLiteral("Script runtime error The script of hook app:startup was stopped: it ran "
                                          "longer than its limit of 20000 steps on the main thread.")),
                  1)
            << loop.toStdString();
        EXPECT_EQ(logCount(QStringLiteral("[Script] C ran")), 1) << loop.toStdString();
        ksBundlePtr b = m.BundleNamed(QStringLiteral("B"));
        EXPECT_TRUE(b->ActiveScript->ScriptError());
        EXPECT_EQ(b->StatusLines().filter(QRegularExpression(QStringLiteral("^\\[Script\\] \\[ScriptError\\] "))).size(), 1);
        EXPECT_EQ(b->StatusLines().last(), QStringLiteral("app:startup done"));
        EXPECT_FALSE(b->IsRunning());
    }
}

TEST_F(HookGuardTest, TheDefaultBudgetStopsAnEndlessLoop)
{
    makeStartupBundles(QStringLiteral("While True\nWend\n"));
    ksBundleManager m(appFile(), data());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(m.RunHook(kStartup, false), QStringLiteral("c after \n"));
    std::printf("the default budget of %lld steps took %lld ms\n", qlonglong(ksHookGuard::kDefaultMainThreadSteps),
                qlonglong(t.elapsed()));
    EXPECT_EQ(logCount(QStringLiteral("Script runtime error The script of hook app:startup was stopped")), 1);
}

// A loop whose every turn is heavy takes few steps: the step budget would let
// it hold the program for minutes. The time budget ends it as the same logged
// error, and the later bundles run.
TEST_F(HookGuardTest, AHeavyLoopEndsOnTheTimeBudgetAndTheLaterBundlesRun)
{
    ksHookGuard::SetMainThreadTimeBudget(300);
    makeStartupBundles(QStringLiteral("Dim s As String = \"x\"\nFor i As Integer = 1 To 20\n  s = s + s\nNext\n"
                                      "Dim b As String\nWhile True\n  b = Base64(s)\nWend\n"));
    ksBundleManager m(appFile(), data());
    ASSERT_EQ(m.Bundles.size(), 3);
    EXPECT_EQ(m.RunHook(kStartup, false), QStringLiteral("c after \n"));
    EXPECT_EQ(logCount(QStringLiteral("Script runtime error The script of hook app:startup was stopped: it ran longer "
                                      "than its limit of 0.3 seconds on the main thread.")),
              1);
    EXPECT_EQ(logCount(QStringLiteral("[Script] C ran")), 1);
    ksBundlePtr b = m.BundleNamed(QStringLiteral("B"));
    EXPECT_TRUE(b->ActiveScript->ScriptError());
    EXPECT_EQ(b->StatusLines().last(), QStringLiteral("app:startup done"));
}

// The time the user takes to read a message box is not the hook's: three
// slow ones in a row, each longer than the whole budget.
TEST_F(HookGuardTest, MessageBoxesTheUserReadsDoNotCountAgainstTheTimeBudget)
{
    class SlowReader : public platform::Prompter {
    public:
        SlowReader() { m_previous = platform::setPrompter(this); }
        ~SlowReader() override { platform::setPrompter(m_previous); }
        void MessageBox(const QString&) override { std::this_thread::sleep_for(std::chrono::milliseconds(320)); }
        platform::DialogButton MessageDialog(const platform::MessageDialogSpec&) override { return platform::DialogButton::None; }
        QString InputBox(const platform::InputBoxRequest&) override { return QString(); }

    private:
        platform::Prompter* m_previous = nullptr;
    } reader;
    ksHookGuard::SetMainThreadTimeBudget(300);
    auto b = scriptBundle(QStringLiteral("Reads"), kStartup,
                          QStringLiteral("For i As Integer = 1 To 3\n  MsgBox(\"part \" + Str(i))\nNext\nPrint \"read\"\n"));
    EXPECT_EQ(b->RunHook(kStartup, false, QString()), QStringLiteral("read\n"));
    EXPECT_FALSE(b->ActiveScript->ScriptError());
}

// Every box, prompt and dialog the program shows for a hook is the user's
// time, not the hook's: the error box of a handle whose setting is no URL (the
// script then handles the failure itself), the script's own input box and a
// save dialog, each read longer than the whole budget. The same holds on a
// worker that keeps the main thread's budgets, as a publication does.
TEST_F(HookGuardTest, NoBoxPromptOrDialogOfAHookCountsAgainstTheTimeBudget)
{
    class SlowUser : public platform::Prompter {
    public:
        SlowUser() { m_previous = platform::setPrompter(this); }
        ~SlowUser() override { platform::setPrompter(m_previous); }
        void MessageBox(const QString& text) override { read(text); }
        void ErrorBox(const QString& text, platform::MessageDialogSpec::Icon) override { read(text); }
        platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
        {
            read(spec.message);
            return platform::DialogButton::Action;
        }
        QString InputBox(const platform::InputBoxRequest& request) override
        {
            read(request.prompt);
            return QStringLiteral("typed");
        }
        QString SaveFileDialog(const platform::SaveFileRequest& request) override
        {
            read(request.prompt);
            return QString(); // cancelled
        }
        QStringList shown() const
        {
            QMutexLocker lock(&m_mutex);
            return m_shown;
        }

    private:
        void read(const QString& text)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
            QMutexLocker lock(&m_mutex);
            m_shown << text;
        }
        mutable QMutex m_mutex;
        QStringList m_shown;
        platform::Prompter* m_previous = nullptr;
    };
    ksHookGuard::SetMainThreadTimeBudget(300);
    const QString script = QStringLiteral(
        "Dim h As Integer = HttpCreateFromSetting(-1, \"token\")\n"
        "If h < 0 Then\n  Status(\"no service\")\nEnd If\n"
        "Dim answer As String = Input(\"name?\")\n"
        "Dim f As Integer = Open(\"file\", \"saveas\")\n"
        "If f < 0 Then\n  Status(\"no file\")\nEnd If\n"
        "Print answer\nScriptComplete(kNoError)\n");
    for (const bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "worker with the main thread's budgets" : "main thread");
        SlowUser user;
        const QString name = worker ? QStringLiteral("Worker") : QStringLiteral("Main");
        const QString folder = path(name + QStringLiteral(".ksbundle"));
        makeBundle(folder, name, {{QStringLiteral("entry:publish"), QStringLiteral("p.xs")}},
                   {{QStringLiteral("p.xs"), script}}, {{QStringLiteral("token"), QStringLiteral("not a URL")}});
        auto b = std::make_shared<ksBundle>(QDir(folder).filePath(QStringLiteral("info.plist")));
        QString result;
        if (worker) {
            ksBundleThread thread(b, QStringLiteral("entry:publish"), false, QString());
            thread.KeepMainThreadBudgets = true;
            thread.start();
            ASSERT_TRUE(thread.wait(60000));
            QCoreApplication::sendPostedEvents(); // the log window it opened
            result = thread.Result();
        } else {
            result = b->RunHook(QStringLiteral("entry:publish"), false, QString());
        }
        EXPECT_EQ(result, QStringLiteral("typed\n"));
        EXPECT_FALSE(b->ActiveScript->ScriptError());
        EXPECT_EQ(b->ExitCode, 0);
        EXPECT_TRUE(b->StatusLines().contains(QStringLiteral("[Script] no service")));
        EXPECT_TRUE(b->StatusLines().contains(QStringLiteral("[Script] no file")));
        EXPECT_EQ(user.shown().size(), 3) << user.shown().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(user.shown().value(0).startsWith(QStringLiteral("Invalid resource provided to Http object:(setting 'token')")));
        for (const QString& line : log())
            EXPECT_FALSE(line.contains(QStringLiteral("ran longer than its limit"))) << line.toStdString();
    }
}

// A worker that keeps the main thread's budgets ends a runaway script as the
// main thread would; its message does not say it ran on the main thread.
TEST_F(HookGuardTest, AWorkerWithTheMainThreadsBudgetsStopsARunawayScript)
{
    ksHookGuard::SetMainThreadTimeBudget(300);
    ksHookGuard::SetMainThreadStepBudget(0);
    auto b = scriptBundle(QStringLiteral("Spin"), QStringLiteral("entry:publish"),
                          QStringLiteral("Dim n As Integer\nWhile True\n  n = n + 1\nWend\n"));
    ksBundleThread thread(b, QStringLiteral("entry:publish"), false, QString());
    thread.KeepMainThreadBudgets = true;
    thread.start();
    ASSERT_TRUE(thread.wait(60000));
    EXPECT_TRUE(b->ActiveScript->ScriptError());
    EXPECT_TRUE(log().contains(QStringLiteral("Script runtime error The script of hook entry:publish was stopped: it ran "
                                              "longer than its limit of 0.3 seconds.")));
    for (const QString& line : log())
        EXPECT_FALSE(line.contains(QStringLiteral("main thread"))) << line.toStdString();
}

TEST_F(HookGuardTest, AHookThreadHasNoBudget)
{
    // The same loop is cut short on the main thread and runs to its end on a
    // hook thread, where it blocks nothing.
    ksHookGuard::SetMainThreadStepBudget(1000);
    auto b = scriptBundle(QStringLiteral("T"), QStringLiteral("entry:listJobs"),
                          QStringLiteral("Dim n As Integer\nFor i As Integer = 1 To 5000\n  n = n + 1\nNext\nPrint Str(n)\n"));
    EXPECT_EQ(b->RunHook(QStringLiteral("entry:listJobs"), false, QString()), QString());
    EXPECT_TRUE(b->ActiveScript->ScriptError());

    ksBundleThread thread(b, QStringLiteral("entry:listJobs"), false, QString());
    thread.start();
    ASSERT_TRUE(thread.wait(30000));
    EXPECT_TRUE(thread.Complete());
    EXPECT_EQ(thread.Result(), QStringLiteral("5000\n"));
    EXPECT_FALSE(b->ActiveScript->ScriptError());
}

// What stops a running hook: quitting (from another thread here, as a hook
// waiting in a dialog sees it) and a real SIGTERM to the process.
TEST_F(HookGuardTest, QuitAndSigtermStopARunningHookAndNoLaterOneStarts)
{
    struct sigaction previous {};
    struct sigaction sa {};
    sa.sa_handler = [](int) { ksHookGuard::StopAll(); };
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &sa, &previous), 0);

    const std::function<void()> stops[] = {
        [] { ksHookGuard::StopAll(); },
        [] { ::kill(::getpid(), SIGTERM); },
    };
    ksHookGuard::SetMainThreadStepBudget(0); // nothing but the stop ends it
    for (const auto& stop : stops) {
        ksHookGuard::Resume();
        m_mark = app->Engine->AppLog.size();
        QDir(path(QStringLiteral("data/Bundles"))).removeRecursively();
        makeStartupBundles(QStringLiteral("Log(\"looping\")\nWhile True\nWend\n"));
        ksBundleManager m(appFile(), data());
        std::thread stopper([&] {
            // Once the loop runs.
            for (int i = 0; i < 1000 && logCount(QStringLiteral("[Script] looping")) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop();
        });
        const QString result = m.RunHook(kStartup, false);
        stopper.join();
        EXPECT_EQ(result, QString());
        EXPECT_EQ(logCount(QStringLiteral("Script runtime error The script of hook app:startup was stopped because the "
                                          "program is quitting.")),
                  1);
        EXPECT_EQ(logCount(QStringLiteral("[Script] C ran")), 0);
        EXPECT_EQ(logCount(QStringLiteral("[Script] C[app:startup] BEGIN")), 0);
        EXPECT_TRUE(m.BundleNamed(QStringLiteral("B"))->ActiveScript->ScriptError());

        // Once the program quits, a hook asked for directly stops at once.
        auto late = scriptBundle(QStringLiteral("Late"), kStartup, QStringLiteral("Print \"late\"\n"));
        EXPECT_EQ(late->RunHook(kStartup, false, QString()), QString());
    }
    sigaction(SIGTERM, &previous, nullptr);

    // And once stopping is over (tests only), hooks run again.
    ksHookGuard::Resume();
    auto again = scriptBundle(QStringLiteral("Again"), kStartup, QStringLiteral("Print \"again\"\n"));
    EXPECT_EQ(again->RunHook(kStartup, false, QString()), QStringLiteral("again\n"));
}

TEST_F(HookGuardTest, ADeepRecursionLogsTheEndsOfItsStack)
{
    auto b = scriptBundle(QStringLiteral("Deep"), kStartup,
                          QStringLiteral("Function Down(n As Integer) As Integer\n  Return Down(n + 1) + 1\nEnd Function\n"
                                         "Print Str(Down(0))\n"));
    b->RunHook(kStartup, false, QString());
    ASSERT_TRUE(b->ActiveScript->ScriptError());
    QString text;
    for (const QString& line : log())
        if (line.startsWith(QStringLiteral("Script runtime error ")))
            text = line;
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LT(text.size(), 4000) << text.size();
    const QStringList frames = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The message line with the innermost frame, nine more, the note, then
    // the ten outermost frames; the last one is the main script.
    ASSERT_EQ(frames.size(), 21) << text.toStdString();
    static const QRegularExpression note(QStringLiteral("^    \\.\\.\\. (\\d+) frames left out \\.\\.\\.$"));
    const QRegularExpressionMatch m = note.match(frames.at(10));
    ASSERT_TRUE(m.hasMatch()) << frames.at(10).toStdString();
    EXPECT_GT(m.captured(1).toInt(), 100);
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(frames.at(i).startsWith(QStringLiteral("    Down"))) << frames.at(i).toStdString();
    EXPECT_FALSE(frames.last().contains(QStringLiteral("Down"))) << frames.last().toStdString();
}

TEST(RuntimeErrorText, KeepsTheInnermostAndOutermostTenFrames)
{
    auto frames = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QStringLiteral("F%1").arg(i);
        return out;
    };
    auto body = [](const QStringList& kept) {
        QString text;
        for (const QString& f : kept)
            text += QStringLiteral("    ") + f + QLatin1Char('\n');
        return text;
    };
    const QString head = QStringLiteral("Script runtime error E at ");
    // Up to twenty frames are all written.
    for (int n : {0, 1, 20})
        EXPECT_EQ(ksBundleScript::RuntimeErrorText(QStringLiteral("E"), frames(n)), head + body(frames(n))) << n;
    const struct {
        int n;
        QString note;
    } cut[] = {{21, QStringLiteral("    ... 1 frame left out ...\n")}, {4000, QStringLiteral("    ... 3980 frames left out ...\n")}};
    for (const auto& c : cut) {
        const QStringList all = frames(c.n);
        EXPECT_EQ(ksBundleScript::RuntimeErrorText(QStringLiteral("E"), all),
                  head + body(all.mid(0, 10)) + c.note + body(all.mid(c.n - 10)))
            << c.n;
    }
}

} // namespace
