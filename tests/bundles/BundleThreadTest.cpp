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

} // namespace
