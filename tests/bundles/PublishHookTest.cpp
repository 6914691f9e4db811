// Publish runs of real bundles through the program's adapter: a script that
// never ends, and scripts that wait on a loopback HTTPS server that accepts
// and never answers while the program goes on.
#include "../app/AppTestSupport.h"
#include "BundleTestSupport.h"
#include "../capture/CaptureTestSupport.h"
#include "../common/HttpsTestServer.h"
#include "app/NamedStrings.h"
#include "app/PublishAdapter.h"
#include "app/TrayItem.h"
#include "bundles/ksBundleManager.h"
#include "bundles/ksBundleThread.h"
#include "bundles/ksHookGuard.h"
#include "capture/CaptureSetup.h"
#include "capture/Servicetimer.h"
#include "entries/PublishBundle.h"
#include "platform/Clock.h"
#include "platform/net/HttpClient.h"
#include "ui/ksLog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <algorithm>
#include <optional>
#include <gtest/gtest.h>

namespace {

TEST(PublishHook, ARunawayPublishScriptFailsThePublicationAndLeavesTheBundleUsable)
{
    EngineFixture f;
    f.engine().InitSettings();
    const QString bundleFolder = QDir(f.folder()).filePath(QStringLiteral("Bundles/Sheet.ksbundle"));
    bundletest::makeBundle(bundleFolder, QStringLiteral("Sheet"),
                           {{QStringLiteral("entry:publish"), QStringLiteral("publish.xs")}});
    const QString script = QDir(bundleFolder).filePath(QStringLiteral("publish.xs"));
    bundletest::writeFile(script, "Dim sent As Integer\nWhile True\n  sent = sent + 1\nWend\nScriptComplete(kNoError)\n");
    f.engine().BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
    f.engine().SetPublishTargets(QStringLiteral(R"([{"name":"Work","tag":"Sheet","settings":{}}])"));
    InstallPublishBundles();
    ksHookGuard::SetMainThreadStepBudget(300000);

    entries::PublishBundlePtr bundle = entries::GetPublishBundleProvider()(QStringLiteral("Work"));
    ASSERT_TRUE(bundle);
    bundle->SetParams(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10"));
    bundle->SetExitCode(entries::kError);
    bundle->SetMsgBoxShown(false);
    const auto run = bundle->RunHook(QStringLiteral("entry:publish"));
    EXPECT_EQ(run, entries::PublishBundle::HookRun::Ran);
    EXPECT_TRUE(bundle->ScriptError());
    const entries::PublishOutcome outcome =
        entries::EvaluatePublishRun(run, bundle->ScriptError(), bundle->ExitCode(), bundle->MsgBoxShown());
    EXPECT_EQ(outcome.kind, entries::PublishOutcome::Kind::Failed);
    EXPECT_TRUE(outcome.showLogWindow);
    bool logged = false;
    for (const QString& line : f.engine().AppLog.snapshot())
        logged = logged
                 || line.contains(QStringLiteral("Script runtime error The script of hook entry:publish was stopped: it "
                                                 "ran longer than its limit of 300000 steps on the main thread."));
    EXPECT_TRUE(logged);

    // Started as the publish pane starts it, on a worker with the same
    // budget: the same stop, and the message does not claim the main thread.
    const qsizetype mark = f.engine().AppLog.size();
    std::optional<entries::PublishBundle::RunResult> started;
    bundle->SetExitCode(entries::kError);
    bundle->StartHook(QStringLiteral("entry:publish"), [&](const entries::PublishBundle::RunResult& r) { started = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 60000));
    EXPECT_EQ(started->run, entries::PublishBundle::HookRun::Ran);
    EXPECT_TRUE(started->scriptError);
    const QStringList workerLog = f.engine().AppLog.snapshot().mid(mark);
    EXPECT_EQ(workerLog.filter(QStringLiteral("Script runtime error The script of hook entry:publish was stopped: it "
                                              "ran longer than its limit of 300000 steps."))
                  .size(),
              1)
        << workerLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(workerLog.filter(QStringLiteral("main thread")).isEmpty()) << workerLog.join(QLatin1Char('\n')).toStdString();

    // The bundle is not left busy: a mended script publishes.
    bundletest::writeFile(script, "ScriptComplete(kNoError)\n");
    bundle->SetExitCode(entries::kError);
    const auto again = bundle->RunHook(QStringLiteral("entry:publish"));
    EXPECT_EQ(again, entries::PublishBundle::HookRun::Ran);
    EXPECT_FALSE(bundle->ScriptError());
    EXPECT_EQ(entries::EvaluatePublishRun(again, bundle->ScriptError(), bundle->ExitCode(), bundle->MsgBoxShown()).kind,
              entries::PublishOutcome::Kind::Published);

    ksHookGuard::SetMainThreadStepBudget(ksHookGuard::kDefaultMainThreadSteps);
    entries::SetPublishBundleProvider({});
}

// The pane judges a publication by what its own run came to, taken on the
// worker as the script ended. Here the bundle's job-list hook runs on the
// main thread after the publish script has ended and before its end reaches
// the main thread, and leaves the opposite outcome on the bundle.
TEST(PublishHook, TheOutcomeIsThePublicationsOwnWhenAnotherHookRanInBetween)
{
    struct Case {
        const char* name;
        QByteArray publish, jobs;
        entries::PublishOutcome::Kind kind;
        QString messageBox;
    };
    const Case cases[] = {
        {"published, then a failing job list", "ScriptComplete(kNoError)\n", "Dim z As Integer\nPrint Str(1 \\ z)\n",
         entries::PublishOutcome::Kind::Published, QStringLiteral("Publishing complete.")},
        {"failed without a box, then a job list with a box that succeeds", "ScriptComplete(kError)\n",
         "MsgBox(\"jobs\")\nScriptComplete(kNoError)\n", entries::PublishOutcome::Kind::Failed,
         QStringLiteral("One or more errors occurred. Please see the application log for more details.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.engine().InitSettings();
        const QString folder = QDir(f.folder()).filePath(QStringLiteral("Bundles/Sheet.ksbundle"));
        bundletest::makeBundle(folder, QStringLiteral("Sheet"),
                               {{QStringLiteral("entry:publish"), QStringLiteral("publish.xs")},
                                {QStringLiteral("entry:listJobs"), QStringLiteral("jobs.xs")}});
        bundletest::writeFile(QDir(folder).filePath(QStringLiteral("publish.xs")), c.publish);
        bundletest::writeFile(QDir(folder).filePath(QStringLiteral("jobs.xs")), c.jobs);
        f.engine().BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
        f.engine().SetPublishTargets(QStringLiteral(R"([{"name":"Work","tag":"Sheet","settings":{}}])"));
        InstallPublishBundles();
        const std::shared_ptr<ksBundle> sheet = f.engine().BundleManager->BundleNamed(QStringLiteral("Sheet"));
        ASSERT_TRUE(sheet);

        entries::PublishBundlePtr bundle = entries::GetPublishBundleProvider()(QStringLiteral("Work"));
        ASSERT_TRUE(bundle);
        bundle->SetExitCode(entries::kError);
        bundle->SetMsgBoxShown(false);
        std::optional<entries::PublishBundle::RunResult> ran;
        bundle->StartHook(QStringLiteral("entry:publish"), [&](const entries::PublishBundle::RunResult& r) { ran = r; });
        // The worker ends its script; its end waits in the main thread's queue.
        QElapsedTimer t;
        t.start();
        while ((sheet->IsRunning() || !sheet->StatusLines().contains(QStringLiteral("entry:publish done"))) && t.elapsed() < 30000)
            QThread::msleep(5);
        ASSERT_FALSE(sheet->IsRunning());
        ASSERT_FALSE(ran);
        sheet->RunHook(QStringLiteral("entry:listJobs"), false, QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran.has_value(); }, 30000));

        EXPECT_EQ(ran->run, entries::PublishBundle::HookRun::Ran);
        const entries::PublishOutcome outcome = entries::EvaluatePublishRun(ran->run, ran->scriptError, ran->exitCode, ran->msgBoxShown);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.messageBox, c.messageBox);
        // The adapter tells the same for its last run.
        EXPECT_EQ(bundle->ScriptError(), ran->scriptError);
        EXPECT_EQ(bundle->ExitCode(), ran->exitCode);
        EXPECT_EQ(bundle->MsgBoxShown(), ran->msgBoxShown);
        entries::SetPublishBundleProvider({});
    }
}

// A publication whose script posts to a server that accepted the connection
// and never answers. The engine keeps its real clock, a capture timer that
// ticks every second into real files, and the tray menu.
class SilentServerPublish : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        server.setHandler([](const testsupport::HttpTestRequest&) {
            testsupport::HttpTestResponse out;
            out.delayMs = 30 * 60 * 1000; // silent until the server stops
            return out;
        });
        platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
        fakeClock = platform::setClock(nullptr); // the files need the real time
        f.engine().InitSettings();
        screens.add(QRect(0, 0, 320, 200));
    }
    void TearDown() override
    {
        if (f.engine().ServiceTimer) {
            f.engine().ServiceTimer->stop();
            if (auto* timer = dynamic_cast<Servicetimer*>(f.engine().ServiceTimer.get())) {
                EXPECT_TRUE(timer->waitForIdle());
            }
        }
        ksHookGuard::Resume();
        entries::SetPublishBundleProvider({});
        platform::setClock(fakeClock);
        platform::net::HttpClient::clearTrustedCaCertificateFiles();
    }

    // The bundle of the destination "Work", whose publish script posts with
    // the time-out given and then notes that it goes on.
    entries::PublishBundlePtr publishBundle(int timeoutSeconds)
    {
        const QString url = QStringLiteral("https://127.0.0.1:") + QString::number(server.port()) + QStringLiteral("/api");
        const QString bundleFolder = QDir(f.folder()).filePath(QStringLiteral("Bundles/Post.ksbundle"));
        bundletest::makeBundle(bundleFolder, QStringLiteral("Post"),
                               {{QStringLiteral("entry:publish"), QStringLiteral("publish.xs")}}, {},
                               {{QStringLiteral("baseURL"), url}});
        bundletest::writeFile(QDir(bundleFolder).filePath(QStringLiteral("publish.xs")),
                              "Dim h As Integer = HttpCreateFromSetting(-1, \"baseURL\")\n"
                              "Dim answer As String = HttpDoPostRequest(h, \"entries\", "
                                  + QByteArray::number(timeoutSeconds)
                                  + ", \"application/json\", \"[]\")\n"
                                    "Status(\"went on after the request: '\" + answer + \"'\")\n"
                                    "ScriptComplete(kNoError)\n");
        f.engine().BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
        f.engine().SetPublishTargets(QStringLiteral(R"([{"name":"Work","tag":"Post","settings":{"baseURL":")") + url
                                     + QStringLiteral(R"("}}])"));
        InstallPublishBundles();
        entries::PublishBundlePtr bundle = entries::GetPublishBundleProvider()(QStringLiteral("Work"));
        if (bundle) {
            bundle->SetParams(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10"));
            bundle->SetExitCode(entries::kError);
            bundle->SetMsgBoxShown(false);
        }
        return bundle;
    }
    // The capture files written so far, by the time they were written.
    QList<QDateTime> captureTimes() const
    {
        QList<QDateTime> out;
        QDirIterator it(QDir(f.folder()).filePath(QStringLiteral("Zoruvudiror")), {QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.nextFileInfo().lastModified();
        std::sort(out.begin(), out.end());
        return out;
    }
    bool logHas(const QString& text) const
    {
        for (const QString& line : f.messages())
            if (line.contains(text))
                return true;
        return false;
    }

    testsupport::HttpsTestServer server;
    EngineFixture f;
    FakeScreenSource screens;
    platform::Clock* fakeClock = nullptr;
};

// The wait of a 25-second time-out holds nothing: every capture tick of the
// wait writes its file on time, a tray command runs, and the publication is
// told only when the request has given up and the script has gone on.
TEST_F(SilentServerPublish, TheProgramGoesOnWhileTheScriptWaitsForTheServer)
{
    f.engine().SetInterval(1);
    capture::CreateTimers(f.engine());
    f.engine().ServiceTimer->setInterval(1000); // from the first tick on
    f.engine().ForegroundFlags = std::make_unique<NamedStrings>();
    f.engine().CreateMenu();
    Win32TrayItem tray;

    entries::PublishBundlePtr bundle = publishBundle(25);
    ASSERT_TRUE(bundle);
    bool done = false;
    auto run = entries::PublishBundle::HookRun::NoHook;
    bundle->StartHook(QStringLiteral("entry:publish"), [&](const entries::PublishBundle::RunResult& r) {
        done = true;
        run = r.run;
    });
    EXPECT_FALSE(done); // the script runs on, elsewhere
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 30000));
    const QDateTime waitStart = QDateTime::currentDateTime();
    QElapsedTimer waited;
    waited.start();

    // A tray command in the middle of the wait: "Show Log" opens the log.
    bool trayCommandRan = false;
    bool doneAtTrayCommand = true;
    QTimer::singleShot(10000, [&] {
        doneAtTrayCommand = done;
        for (QAction* a : tray.contextMenu()->actions())
            if (a->text() == QStringLiteral("Show Log"))
                a->trigger();
        trayCommandRan = ksLog::Existing() && ksLog::Existing()->isVisible();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 180000));
    const QDateTime waitEnd = QDateTime::currentDateTime();

    EXPECT_GE(waited.elapsed(), 24000); // the script's own time-out, whole
    EXPECT_EQ(run, entries::PublishBundle::HookRun::Ran);
    EXPECT_TRUE(trayCommandRan);
    EXPECT_FALSE(doneAtTrayCommand);
    if (ksLog* log = ksLog::Existing())
        log->close();

    // One tick a second was due during the wait; a held event loop writes
    // none at all. Gaps are measured generously for a busy machine.
    QList<QDateTime> during;
    for (const QDateTime& t : captureTimes())
        if (t >= waitStart && t <= waitEnd)
            during << t;
    EXPECT_GE(during.size(), 12) << "capture files during the wait: " << during.size();
    qint64 longestGap = 0;
    QDateTime last = waitStart;
    for (const QDateTime& t : during) {
        longestGap = std::max(longestGap, last.msecsTo(t));
        last = t;
    }
    longestGap = std::max(longestGap, last.msecsTo(waitEnd));
    EXPECT_LE(longestGap, 6000);

    // The request gave up as its time-out says, and the script went on.
    EXPECT_FALSE(bundle->MsgBoxShown());
    EXPECT_FALSE(bundle->ScriptError());
    EXPECT_EQ(bundle->ExitCode(), entries::kNoError);
    EXPECT_TRUE(logHas(QStringLiteral("[Script] went on after the request: ''")));
}

// A time-out of 0 waits as long as the server takes; quitting ends that wait
// at once, and the script ends as a stopped one without going on.
TEST_F(SilentServerPublish, QuittingEndsAWaitWithoutTimeOut)
{
    entries::PublishBundlePtr bundle = publishBundle(0);
    ASSERT_TRUE(bundle);
    bool done = false;
    auto run = entries::PublishBundle::HookRun::NoHook;
    bundle->StartHook(QStringLiteral("entry:publish"), [&](const entries::PublishBundle::RunResult& r) {
        done = true;
        run = r.run;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 30000));
    QTest::qWait(2000);
    EXPECT_FALSE(done); // still waiting, and nothing else is held

    QElapsedTimer stopping;
    stopping.start();
    ksHookGuard::StopAll(); // what quitting and SIGTERM do
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_LT(stopping.elapsed(), 15000);
    EXPECT_EQ(run, entries::PublishBundle::HookRun::Ran);
    EXPECT_TRUE(bundle->ScriptError());
    EXPECT_TRUE(logHas(QStringLiteral("Script runtime error The script of hook entry:publish was stopped because the "
                                      "program is quitting.")));
    EXPECT_FALSE(logHas(QStringLiteral("went on after the request")));
    EXPECT_EQ(entries::EvaluatePublishRun(run, bundle->ScriptError(), bundle->ExitCode(), bundle->MsgBoxShown()).kind,
              entries::PublishOutcome::Kind::Failed);
}

// A start-up hook that posts to the silent server with a long time-out: the
// start-up returns while it waits, the event loop runs, and quitting ends the
// wait as a stopped script.
TEST_F(SilentServerPublish, AStartupHookWaitingForTheServerHoldsUpNeitherTheStartNorTheEventLoop)
{
    const QString url = QStringLiteral("https://127.0.0.1:") + QString::number(server.port()) + QStringLiteral("/api");
    const QString bundleFolder = QDir(f.folder()).filePath(QStringLiteral("Bundles/Start.ksbundle"));
    bundletest::makeBundle(bundleFolder, QStringLiteral("Start"),
                           {{QStringLiteral("app:startup"), QStringLiteral("startup.xs")}}, {},
                           {{QStringLiteral("baseURL"), url}});
    bundletest::writeFile(QDir(bundleFolder).filePath(QStringLiteral("startup.xs")),
                          "Dim h As Integer = HttpCreateFromSetting(-1, \"baseURL\")\n"
                          "Dim answer As String = HttpDoPostRequest(h, \"hello\", 60, \"application/json\", \"{}\")\n"
                          "Log(\"went on after the request\")\n");
    f.writePrefs("appAnalyticsEnabled\t-1\ncheckForUpdates\t-1\nfirstRun\t0\n");

    f.engine().Init();
    // Held by the hook, the start would return only when the request gave up.
    EXPECT_FALSE(logHas(QStringLiteral("[Script] Start[app:startup] END")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 30000));

    // A main-thread timer fires in the middle of the wait.
    bool fired = false;
    bool endedAtTimer = true;
    QTimer::singleShot(1500, [&] {
        fired = true;
        endedAtTimer = logHas(QStringLiteral("[Script] Start[app:startup] END"));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 30000));
    EXPECT_FALSE(endedAtTimer);

    QElapsedTimer stopping;
    stopping.start();
    ksHookGuard::StopAll(); // what quitting does
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas(QStringLiteral("[Script] Start[app:startup] END")); }, 30000));
    EXPECT_LT(stopping.elapsed(), 15000);
    EXPECT_TRUE(ksBundleThread::WaitForRunning(30000));
    EXPECT_TRUE(logHas(QStringLiteral("Script runtime error The script of hook app:startup was stopped because the "
                                      "program is quitting.")));
    EXPECT_FALSE(logHas(QStringLiteral("went on after the request")));
    ASSERT_FALSE(f.engine().BundleManager->Bundles.isEmpty());
    EXPECT_EQ(f.engine().BundleManager->Bundles.first()->StatusLines().last(), QStringLiteral("app:startup done"));
}

} // namespace
