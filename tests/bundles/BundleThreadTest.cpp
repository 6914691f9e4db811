#include "BundleTestSupport.h"
#include "bundles/ksBundleThread.h"
#include "platform/Exceptions.h"


namespace {

using ThreadTest = BundleFixture;
const QString kJobs = QStringLiteral("entry:listJobs");

TEST_F(ThreadTest, FinishesWithTheResultAndEveryStatusLine)
{
    auto b = scriptBundle(QStringLiteral("T"), kJobs, QStringLiteral("Status(\"fetching\")\nPrint \"Job A\"\nPrint \"Job B\"\n"));
    ksBundleThread t(b, kJobs, true, QString());
    EXPECT_FALSE(t.Complete());
    t.start();
    ASSERT_TRUE(t.wait(30000));
    EXPECT_TRUE(t.Complete());
    EXPECT_FALSE(t.Failed());
    EXPECT_EQ(t.Result(), QStringLiteral("Job A\nJob B\n"));
    EXPECT_EQ(b->StatusLines(), (QStringList{QStringLiteral("[Script] fetching"), QStringLiteral("entry:listJobs done")}));
    EXPECT_EQ(b->GetHookCache(kJobs, true, QString()), QStringLiteral("Job A\nJob B\n"));
}

TEST_F(ThreadTest, ScriptErrorStillCompletes)
{
    auto b = scriptBundle(QStringLiteral("T"), kJobs, QStringLiteral("Print \"Job A\"\nDim z As Integer\nPrint Str(1 \\ z)\n"));
    ksBundleThread t(b, kJobs, false, QString());
    t.start();
    ASSERT_TRUE(t.wait(30000));
    EXPECT_TRUE(t.Complete());
    EXPECT_FALSE(t.Failed());
    EXPECT_EQ(t.Result(), QStringLiteral("Job A\n"));
    EXPECT_EQ(b->GetHookCache(kJobs, true, QString()), QString()); // cache switch off
    EXPECT_EQ(b->StatusLines().last(), QStringLiteral("entry:listJobs done"));
}

class ThrowingHookBundle : public ksBundle {
public:
    using ksBundle::ksBundle;
    QString RunHook(const QString& hook, bool, const QString&) override
    {
        Status2(hook + QStringLiteral(" started"), QVariant());
        throw platform::IOException(QStringLiteral("network gone"));
    }
};

TEST_F(ThreadTest, AnExceptionEndsWithCompleteAndFailed)
{
    const QString folder = makeBundle(path(QStringLiteral("X.ksbundle")), QStringLiteral("X"), {{kJobs, QStringLiteral("j.xs")}});
    auto b = std::make_shared<ThrowingHookBundle>(QDir(folder).filePath(QStringLiteral("info.plist")));
    ksBundleThread t(b, kJobs, true, QStringLiteral("in"));
    t.start();
    ASSERT_TRUE(t.wait(30000));
    EXPECT_TRUE(t.Complete());
    EXPECT_TRUE(t.Failed());
    EXPECT_EQ(t.Result(), QString());
    EXPECT_EQ(b->StatusLines(), QStringList{QStringLiteral("entry:listJobs started")});
    EXPECT_TRUE(log().contains(QStringLiteral("Bundle thread for hook entry:listJobs failed: IOException network gone")));
}

TEST_F(ThreadTest, CreatorAnswersFromTheCacheWithoutStarting)
{
    auto b = scriptBundle(QStringLiteral("T"), kJobs, QStringLiteral("Print \"Job A\"\n"));
    b->RunHook(kJobs, true, QString());
    ksBundleThread t(b, kJobs, true, QString());
    t.setResult(b->GetHookCache(kJobs, true, QString()));
    if (!t.Result().isEmpty())
        t.setComplete(true);
    EXPECT_TRUE(t.Complete());
    EXPECT_FALSE(t.isRunning());
    EXPECT_EQ(t.Result(), QStringLiteral("Job A\n"));
}

TEST_F(ThreadTest, ASecondRunOfTheSameBundleIsRefusedWhileOneRuns)
{
    GatePrompter gate;
    auto b = scriptBundle(QStringLiteral("Busy"), kJobs, QStringLiteral("Print Input(\"name?\")\n"));
    ksBundleThread t(b, kJobs, false, QString());
    t.start();
    ASSERT_TRUE(gate.entered.tryAcquire(1, 30000));
    EXPECT_TRUE(b->IsRunning());
    EXPECT_EQ(b->RunHook(kJobs, false, QStringLiteral("x")), QString());
    const QString refusal = QStringLiteral("Error: Script is already running for bundle 'Busy', cannot run another one until complete.");
    {
        QMutexLocker lock(&gate.m);
        EXPECT_EQ(gate.messages, QStringList{refusal});
    }
    EXPECT_TRUE(log().contains(refusal));
    gate.gate.release();
    ASSERT_TRUE(t.wait(30000));
    EXPECT_TRUE(t.Complete());
    EXPECT_EQ(t.Result(), QStringLiteral("typed\n"));
    EXPECT_FALSE(b->IsRunning());
    EXPECT_EQ(b->StatusLines(), QStringList{QStringLiteral("entry:listJobs done")}); // no line for the refusal
}

// A run keeps what it came to, taken on its own thread as its script ended:
// a run refused meanwhile reads nothing of the running one, and a later run
// of the bundle changes nothing of it.
TEST_F(ThreadTest, EachRunKeepsItsOwnOutcome)
{
    GatePrompter gate;
    const QString kPublish = QStringLiteral("entry:publish");
    const QString folder = makeBundle(path(QStringLiteral("Own.ksbundle")), QStringLiteral("Own"),
                                      {{kPublish, QStringLiteral("publish.xs")}, {kJobs, QStringLiteral("jobs.xs")}},
                                      {{QStringLiteral("publish.xs"),
                                        QStringLiteral("MsgBox(\"sent\")\nScriptComplete(kNoError)\nDim s As String = Input(\"hold\")\n")},
                                       {QStringLiteral("jobs.xs"), QStringLiteral("Dim z As Integer\nPrint Str(1 \\ z)\n")}});
    auto b = std::make_shared<ksBundle>(QDir(folder).filePath(QStringLiteral("info.plist")));
    ASSERT_TRUE(b->Loaded);
    ksBundleThread t(b, kPublish, false, QString());
    t.RunSettings = platform::Dictionary();
    t.start();
    ASSERT_TRUE(gate.entered.tryAcquire(1, 30000));
    // The running script has reported success and shown a box by now.
    ASSERT_EQ(b->ExitCode, 0);
    ASSERT_TRUE(b->MsgBoxShown);

    ksBundle::RunOutcome refused;
    refused.scriptRan = true; // whatever the caller held is replaced
    b->RunHookWith(platform::Dictionary(), kPublish, false, QString(), &refused);
    EXPECT_TRUE(refused.refused);
    EXPECT_FALSE(refused.scriptRan);
    EXPECT_FALSE(refused.scriptError);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.msgBoxShown);

    gate.gate.release();
    ASSERT_TRUE(t.wait(30000));
    ASSERT_TRUE(t.Complete());

    // Another hook of the bundle fails after the publication has ended.
    ksBundle::RunOutcome jobs;
    b->RunHookWith(platform::Dictionary(), kJobs, false, QString(), &jobs);
    EXPECT_FALSE(jobs.refused);
    EXPECT_TRUE(jobs.scriptRan);
    EXPECT_TRUE(jobs.scriptError);
    EXPECT_EQ(jobs.exitCode, 1);
    EXPECT_FALSE(jobs.msgBoxShown); // the box of the run before is not this run's
    EXPECT_TRUE(b->MsgBoxShown);    // the bundle's own mark is reset by callers only

    const ksBundle::RunOutcome published = t.Outcome();
    EXPECT_FALSE(published.refused);
    EXPECT_TRUE(published.scriptRan);
    EXPECT_FALSE(published.scriptError);
    EXPECT_EQ(published.exitCode, 0);
    EXPECT_TRUE(published.msgBoxShown);
}

} // namespace
