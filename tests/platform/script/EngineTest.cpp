// The engine's interface: context binding, overloads across the context and
// the built-ins, the running-state guard, the interrupt and threads.
#include "ScriptTestSupport.h"

#include "platform/Exceptions.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::XojoScript;

namespace {

class Host {
public:
    QStringList log;
    qint64 counter = 0;
    XojoScript* engine = nullptr;  // for the re-entrancy tests
    QStringList nestedOut;
    QList<XojoScript::States> seenStates;

    void Log(QString s) { log << s; }
    qint64 Add(qint64 a, qint64 b) { return a + b; }
    QString Input(qint64 handle, const QString& prompt) { return QStringLiteral("file%1:%2").arg(handle).arg(prompt); }
    double Half(double d) { return d / 2; }
    bool IsOn() const { return true; }
    qint64 Counter() { return ++counter; }
    void Fail(QString key) { throw platform::KeyNotFoundException(QStringLiteral("missing ") + key); }
    void FailStd() { throw std::runtime_error("plain failure"); }
    QVariant Echo(QVariant v) { return v; }
    QByteArray Bytes() { return QByteArray("\xff\xfe" "a", 3); }
    QString PickInt(qint64) { return QStringLiteral("int"); }
    QString PickStr(QString) { return QStringLiteral("str"); }
    QString PickTwo(qint64, qint64) { return QStringLiteral("two"); }
    qint64 ByteCount(QByteArray b) { return b.size(); }
    void Poke()
    {
        seenStates << engine->State();
        engine->Run();        // ignored while running
        engine->Reset();      // ignored while running
        seenStates << engine->State();
    }
    QString RunOther(QString src)
    {
        RecordingScript other;
        other.runText(src);
        return other.printed.join(QLatin1Char(','));
    }

    static const platform::ScriptBinding& scriptBinding()
    {
        static const platform::ScriptBinding b = platform::ScriptClass<Host>(QStringLiteral("Host"))
                                                     .method("Log", &Host::Log)
                                                     .method("Add", &Host::Add)
                                                     .method("Input", &Host::Input)
                                                     .method("Half", &Host::Half)
                                                     .method("IsOn", &Host::IsOn)
                                                     .method("Counter", &Host::Counter)
                                                     .method("Fail", &Host::Fail)
                                                     .method("FailStd", &Host::FailStd)
                                                     .method("Echo", &Host::Echo)
                                                     .method("Bytes", &Host::Bytes)
                                                     .method("Pick", &Host::PickInt)
                                                     .method("Pick", &Host::PickStr)
                                                     .method("Pick", &Host::PickTwo)
                                                     .method("ByteCount", &Host::ByteCount)
                                                     .method("Poke", &Host::Poke)
                                                     .method("RunOther", &Host::RunOther)
                                                     .build();
        return b;
    }
};

class OtherHost {
public:
    QString Name() { return QStringLiteral("other"); }
    static const platform::ScriptBinding& scriptBinding()
    {
        static const platform::ScriptBinding b =
            platform::ScriptClass<OtherHost>(QStringLiteral("OtherHost")).method("Name", &OtherHost::Name).build();
        return b;
    }
};

TEST(ScriptContext, CallFormsWithAndWithoutParentheses)
{
    Host h;
    RecordingScript s;
    s.setContext(&h);
    const QString out = s.runText(QStringLiteral("log \"a\"\n"
                                                 "Log(\"b\")\n"
                                                 "Call Add(1, 2)\n"
                                                 "Dim x As Integer = Add(2, 3)\n"
                                                 "Dim c As Integer = Counter\n"
                                                 "Counter\n"
                                                 "c = COUNTER()\n"
                                                 "If IsOn Then Print Str(x) + Str(c) + Str(Half(3))\n"));
    EXPECT_TRUE(s.compileErrors.empty());
    EXPECT_EQ(out, QStringLiteral("531.5"));
    EXPECT_EQ(h.log, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(h.counter, 3);
}

TEST(ScriptContext, OverloadsMergeWithBuiltins)
{
    Host h;
    RecordingScript s;
    s.setContext(&h);
    s.answers << QStringLiteral("typed");
    const QString out = s.runText(QStringLiteral("Print Input(3, \"p\")\n"
                                                 "Print Input(\"q\")\n"
                                                 "Log(\"text\")\n"
                                                 "Print Str(Log(1))\n"
                                                 "Print Str(Round(Log(100) / Log(10)))\n"));
    EXPECT_TRUE(s.compileErrors.empty());
    EXPECT_EQ(out, QStringLiteral("file3:p|typed|0|2"));
    EXPECT_EQ(s.prompts, QStringList{QStringLiteral("q")});
    EXPECT_EQ(h.log, QStringList{QStringLiteral("text")});
}

TEST(ScriptContext, OverloadsWithinTheContext)
{
    Host h;
    RecordingScript s;
    s.setContext(&h);
    EXPECT_EQ(s.runText(QStringLiteral("Print Pick(1) + Pick(\"a\") + Pick(1, 2) + Pick(1.5)")),
              QStringLiteral("intstrtwoint"));
    s.runText(QStringLiteral("Print Pick(True)"));
    ASSERT_EQ(s.compileErrors.size(), 1u);
    EXPECT_EQ(s.compileErrors[0].code, 9);
}

TEST(ScriptContext, ArgumentCountErrorsNameTheCounts)
{
    Host h;
    RecordingScript s;
    s.setContext(&h);
    s.runText(QStringLiteral("Call Add(1)"));
    ASSERT_EQ(s.compileErrors.size(), 1u);
    EXPECT_EQ(s.compileErrors[0].code, 7);
    EXPECT_EQ(s.compileErrors[0].info.Value(QStringLiteral("ArgCount")).toLongLong(), 1);
    EXPECT_EQ(s.compileErrors[0].info.Value(QStringLiteral("ParamCount")).toLongLong(), 2);
}

TEST(ScriptContext, RaisingMethodBecomesCatchableException)
{
    Host h;
    RecordingScript s;
    s.setContext(&h);
    EXPECT_EQ(s.runText(QStringLiteral("Try\n  Fail(\"k\")\nCatch e As KeyNotFoundException\n  Print e.Message\nEnd Try")),
              QStringLiteral("missing k"));
    EXPECT_EQ(s.runText(QStringLiteral("Sub Go()\n  Fail \"z\"\nEnd Sub\nGo")), QStringLiteral("!KeyNotFoundException"));
    EXPECT_EQ(s.errorMessage, QStringLiteral("missing z"));
    EXPECT_EQ(s.errorStack, (QStringList{QStringLiteral("Go (line 2)"), QStringLiteral("Main (line 4)")}));
    EXPECT_EQ(s.runText(QStringLiteral("FailStd")), QStringLiteral("!RuntimeException"));
    EXPECT_EQ(s.errorMessage, QStringLiteral("plain failure"));
}

TEST(ScriptContext, VariantsAndRawBytesCrossTheBoundary)
{
    Host h;
    RecordingScript s;
    s.setContext(&h);
    EXPECT_EQ(s.runText(QStringLiteral("Dim v As Variant = Echo(41)\n"
                                       "Print Str(v + 1) + Echo(\"s\")\n"
                                       "Dim b As String = Bytes\n"
                                       "Print Str(ByteCount(b)) + Str(ByteCount(b + b))\n")),
              QStringLiteral("42s|36"));
}

TEST(ScriptContext, ChangingSourceOrContextClassRecompiles)
{
    Host h;
    OtherHost o;
    RecordingScript s;
    s.setContext(&h);
    EXPECT_EQ(s.runText(QStringLiteral("Print Str(Add(1, 1))")), QStringLiteral("2"));
    s.setContext(&o);
    s.Run();
    ASSERT_EQ(s.compileErrors.size(), 1u) << "Add does not exist on the other class";
    EXPECT_EQ(s.compileErrors[0].code, 11);
    EXPECT_EQ(s.runText(QStringLiteral("Print Name")), QStringLiteral("other"));
}

TEST(ScriptContext, SameClassNewObjectKeepsCompiledCode)
{
    Host a, b;
    RecordingScript s;
    s.setContext(&a);
    s.setSource(QStringLiteral("Counter"));
    ASSERT_TRUE(s.Precompile());
    s.setContext(&b);
    s.Run();
    s.Run();
    EXPECT_EQ(a.counter, 0);
    EXPECT_EQ(b.counter, 2);
}

TEST(ScriptContext, OwnedContextStaysAliveForTheRun)
{
    auto h = std::make_shared<Host>();
    std::weak_ptr<Host> weak = h;
    RecordingScript s;
    s.setContext(std::move(h));
    EXPECT_EQ(s.runText(QStringLiteral("Print Str(Add(2, 2))")), QStringLiteral("4"));
    EXPECT_FALSE(weak.expired());
    s.clearContext();
    EXPECT_TRUE(weak.expired());
}

class FailingPrint : public RecordingScript {
protected:
    void Print(const QString& s) override
    {
        if (s == QLatin1String("bad"))
            throw platform::IOException(QStringLiteral("cannot print"));
        RecordingScript::Print(s);
    }
};

TEST(ScriptState, FailingEventBecomesScriptException)
{
    FailingPrint s;
    EXPECT_EQ(s.runText(QStringLiteral("Try\n  Print \"bad\"\nCatch e As IOException\n  Print e.Message\nEnd Try\nPrint \"bad\"")),
              QStringLiteral("cannot print!IOException"));
    EXPECT_EQ(s.State(), XojoScript::States::Complete);
}

TEST(ScriptState, GuardIgnoresNestedRunAndReset)
{
    Host h;
    RecordingScript s;
    h.engine = &s;
    s.setContext(&h);
    EXPECT_EQ(s.State(), XojoScript::States::Ready);
    EXPECT_EQ(s.runText(QStringLiteral("Print \"a\"\nPoke\nPrint \"b\"")), QStringLiteral("a|b"));
    EXPECT_EQ(h.seenStates, (QList<XojoScript::States>{XojoScript::States::Running, XojoScript::States::Running}));
    EXPECT_EQ(s.State(), XojoScript::States::Complete);
}

TEST(ScriptState, ContextMayRunAnotherEngineOnTheSameThread)
{
    Host h;
    RecordingScript s;
    s.setContext(&h);
    EXPECT_EQ(s.runText(QStringLiteral("Print RunOther(\"Print \"\"x\"\"\" + EndOfLine + \"Print \"\"y\"\"\")")),
              QStringLiteral("x,y"));
}

TEST(ScriptState, PrecompileReportsAndRunDoesNotRecompile)
{
    RecordingScript s;
    s.setSource(QStringLiteral("Print \"ok\""));
    EXPECT_TRUE(s.Precompile());
    s.Run();
    s.Run();
    EXPECT_EQ(s.printed, (QStringList{QStringLiteral("ok"), QStringLiteral("ok")}));
    s.setSource(QStringLiteral("Print 1"));
    EXPECT_FALSE(s.Precompile());
    EXPECT_EQ(s.compileErrors.size(), 1u);
    EXPECT_EQ(s.State(), XojoScript::States::Complete) << "a failed compile leaves the last state";
}

TEST(ScriptState, EachRunStartsWithFreshVariables)
{
    RecordingScript s;
    s.setSource(QStringLiteral("Dim n As Integer\nn = n + 1\nPrint Str(n)"));
    s.Run();
    s.Run();
    EXPECT_EQ(s.printed, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
}

TEST(ScriptInterrupt, StopsEndlessLoopFromAnotherThreadQuickly)
{
    RecordingScript s;
    s.setSource(QStringLiteral("Try\n  While True\n  Wend\nCatch e\n  Print \"caught\"\nEnd Try"));
    ASSERT_TRUE(s.Precompile());
    std::atomic<bool> started{false};
    std::thread runner([&] {
        started = true;
        s.Run();
    });
    while (!started || s.State() != XojoScript::States::Running)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QElapsedTimer t;
    t.start();
    s.Interrupt();
    runner.join();
    EXPECT_LT(t.elapsed(), 50);
    EXPECT_EQ(s.State(), XojoScript::States::Aborted);
    EXPECT_FALSE(s.hadRuntimeError);
    EXPECT_TRUE(s.printed.isEmpty()) << "Try does not catch the interrupt";
    // the flag stays until cleared
    s.Run();
    EXPECT_EQ(s.State(), XojoScript::States::Aborted);
    s.ClearInterrupt();
    s.setSource(QStringLiteral("Print \"again\""));
    s.Run();
    EXPECT_EQ(s.State(), XojoScript::States::Complete);
    EXPECT_EQ(s.printed, QStringList{QStringLiteral("again")});
}

TEST(ScriptInterrupt, StepBudgetAborts)
{
    RecordingScript s;
    XojoScript::Limits l;
    l.maxSteps = 10000;
    s.setLimits(l);
    s.runText(QStringLiteral("Sub F()\n  F\nEnd Sub\nDo\nLoop"));
    EXPECT_EQ(s.State(), XojoScript::States::Aborted);
    EXPECT_FALSE(s.hadRuntimeError);
}

// A time budget ends every runaway run, also one whose each turn is one heavy
// built-in call (few steps, each long), and tells why the run stopped.
TEST(ScriptInterrupt, TimeBudgetEndsHeavyAndLightLoopsAndSaysWhy)
{
    const QString mebibyte = QStringLiteral("Dim s As String = \"x\"\nFor i As Integer = 1 To 20\n  s = s + s\nNext\n");
    struct Case {
        const char* what;
        QString source;
        qint64 steps;
        qint64 milliseconds;
        XojoScript::StopReasons reason;
    };
    const Case cases[] = {
        {"a heavy turn", mebibyte + QStringLiteral("Dim t As String\nWhile True\n  t = ReplaceAll(s, \"x\", \"yy\")\nWend\n"), 0,
         150, XojoScript::StopReasons::TimeBudget},
        {"a heavy turn, both budgets", mebibyte + QStringLiteral("Dim t As String\nDo\n  t = Uppercase(s)\nLoop\n"),
         20'000'000, 150, XojoScript::StopReasons::TimeBudget},
        {"an empty loop", QStringLiteral("While True\nWend\n"), 0, 100, XojoScript::StopReasons::TimeBudget},
        {"calls", QStringLiteral("Sub F()\nEnd Sub\nDo\n  F\nLoop\n"), 0, 100, XojoScript::StopReasons::TimeBudget},
        {"steps first", QStringLiteral("While True\nWend\n"), 10'000, 60'000, XojoScript::StopReasons::StepBudget},
        {"ends in time", QStringLiteral("Dim n As Integer\nFor i As Integer = 1 To 1000\n  n = n + i\nNext\nPrint Str(n)\n"), 0,
         60'000, XojoScript::StopReasons::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingScript s;
        XojoScript::Limits l;
        l.maxSteps = c.steps;
        l.maxMilliseconds = c.milliseconds;
        s.setLimits(l);
        s.runText(c.source);
        EXPECT_EQ(s.State(), c.reason == XojoScript::StopReasons::None ? XojoScript::States::Complete : XojoScript::States::Aborted);
        EXPECT_EQ(s.StopReason(), c.reason);
        EXPECT_FALSE(s.hadRuntimeError);
    }
    // Interrupted: said so, and the next run starts with no reason.
    RecordingScript s;
    s.Interrupt();
    s.runText(QStringLiteral("Print \"x\""));
    EXPECT_EQ(s.StopReason(), XojoScript::StopReasons::Interrupted);
    s.ClearInterrupt();
    s.runText(QStringLiteral("Print \"x\""));
    EXPECT_EQ(s.StopReason(), XojoScript::StopReasons::None);
}

// Time the script waits for an answer is not its own: three slow answers in a
// row, each longer than the whole budget, and the run completes.
TEST(ScriptInterrupt, WaitingForInputDoesNotCountAgainstTheTimeBudget)
{
    class SlowInput : public RecordingScript {
    protected:
        QString Input(const QString&) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(320));
            return QStringLiteral("a");
        }
    };
    SlowInput s;
    XojoScript::Limits l;
    l.maxMilliseconds = 300;
    s.setLimits(l);
    EXPECT_EQ(s.runText(QStringLiteral("For i As Integer = 1 To 3\n  Print Input(\"?\")\nNext\n")), QStringLiteral("a|a|a"));
    EXPECT_EQ(s.State(), XojoScript::States::Complete);
}

TEST(ScriptThreads, ManyEnginesAtOnce)
{
    const QString src = QStringLiteral(
        "Function Fib(n As Integer) As Integer\n"
        "  If n < 2 Then Return n\n"
        "  Return Fib(n - 1) + Fib(n - 2)\n"
        "End Function\n"
        "Dim s As String\n"
        "For i As Integer = 1 To 200\n"
        "  s = s + Chr(65 + i Mod 26)\n"
        "Next\n"
        "Dim parts() As String = Split(\"a,b,c\", \",\")\n"
        "Print Str(Fib(18)) + \" \" + Str(Len(s)) + \" \" + Join(parts, \"\") + \" \" + Format(1234.5, \"#,##0.0\")\n");
    constexpr int kThreads = 8;
    std::vector<QString> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                RecordingScript s;
                results[size_t(t)] = s.runText(src);
            }
        });
    for (auto& th : threads)
        th.join();
    for (const QString& r : results)
        EXPECT_EQ(r, QStringLiteral("2584 200 abc 1,234.5"));
}

TEST(ScriptThreads, DeepRecursionOnASmallStackIsAnException)
{
    // A worker thread with a small stack: the native-stack check refuses the
    // call before the process would crash.
    QString type;
    QThread* th = QThread::create([&] {
        RecordingScript s;
        XojoScript::Limits l;
        l.maxCallDepth = 1000000;
        s.setLimits(l);
        s.runText(QStringLiteral("Function R(n As Integer) As Integer\n  Return R(n + 1) + 1\nEnd Function\nPrint Str(R(0))"));
        type = s.errorType;
    });
    th->setStackSize(512 * 1024);
    th->start();
    th->wait();
    delete th;
    EXPECT_EQ(type, QStringLiteral("StackOverflowException"));
}

} // namespace
