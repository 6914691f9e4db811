// A publish run of a real bundle through the program's adapter, on the main
// thread as the entry browser starts it, with a script that never ends.
#include "../app/AppTestSupport.h"
#include "app/PublishAdapter.h"
#include "bundles/ksBundleManager.h"
#include "bundles/ksHookGuard.h"
#include "entries/PublishBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& file, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

TEST(PublishHook, ARunawayPublishScriptFailsThePublicationAndLeavesTheBundleUsable)
{
    EngineFixture f;
    f.engine().InitSettings();
    const QString bundleFolder = QDir(f.folder()).filePath(QStringLiteral("Bundles/Sheet.ksbundle"));
    writeFile(QDir(bundleFolder).filePath(QStringLiteral("info.plist")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
              "\t<key>name</key>\n\t<string>Sheet</string>\n"
              "\t<key>settings</key>\n\t<dict>\n\t</dict>\n"
              "\t<key>hooks</key>\n\t<dict>\n\t\t<key>entry:publish</key>\n\t\t<string>publish.xs</string>\n\t</dict>\n"
              "</dict>\n</plist>\n");
    const QString script = QDir(bundleFolder).filePath(QStringLiteral("publish.xs"));
    writeFile(script, "Dim sent As Integer\nWhile True\n  sent = sent + 1\nWend\nScriptComplete(kNoError)\n");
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

    // The bundle is not left busy: a mended script publishes.
    writeFile(script, "ScriptComplete(kNoError)\n");
    bundle->SetExitCode(entries::kError);
    const auto again = bundle->RunHook(QStringLiteral("entry:publish"));
    EXPECT_EQ(again, entries::PublishBundle::HookRun::Ran);
    EXPECT_FALSE(bundle->ScriptError());
    EXPECT_EQ(entries::EvaluatePublishRun(again, bundle->ScriptError(), bundle->ExitCode(), bundle->MsgBoxShown()).kind,
              entries::PublishOutcome::Kind::Published);

    ksHookGuard::SetMainThreadStepBudget(ksHookGuard::kDefaultMainThreadSteps);
    entries::SetPublishBundleProvider({});
}

} // namespace
