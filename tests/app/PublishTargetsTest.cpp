#include "AppTestSupport.h"
#include "app/PublishTargets.h"
#include "app/VIRariva.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::Dictionary;

namespace {

// Catches what is shown to the user through the debug-log helper.
struct Shown {
    Shown() { VIRariva::setShowHook([this](const QString& m) { messages << m; }); }
    ~Shown() { VIRariva::setShowHook({}); }
    QStringList messages;
};

Dictionary bundleSettings(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Dictionary d;
    for (const auto& [k, v] : entries)
        d.setValue(QString::fromUtf8(k), QString::fromUtf8(v));
    return d;
}

TEST(PublishTargets, SettingNameConversion)
{
    const std::pair<QString, QString> cases[] = {
        {"Workspace", "workspace"}, {"Project Name", "projectName"}, {"Account ID", "accountID"}, {"ID Prefix", "iDPrefix"},
        {"user name", "username"},  {"projectId", "projectId"},      {" Base URL", "BaseURL"},   {"Tab\tName", "tab\tName"},
        {"", ""},
    };
    for (const auto& [k, c] : cases)
        EXPECT_EQ(PublishTargets::ConvertSettingName(k), c) << k.toStdString();
}

TEST(PublishTargets, TargetValuesAreLaidOverTheBundlesOwnSettings)
{
    Shown shown;
    platform::DebugLogCapture debug;
    Dictionary settings = bundleSettings({{"Workspace", ""}, {"Project Name", ""}, {"Token", "old"}});
    QStringList asked;
    const QString json = QStringLiteral(
        R"([{"name":"Home","tag":"other","settings":{}},)"
        R"({"name":"Work","tag":"Toggle","settings":{"workspace":"Main","projectName":"P1","port":8080,"secure":true,"apiKey":"s3cret-value"}},)"
        R"({"name":"work","tag":"Second","settings":{}}])");
    auto result = PublishTargets::LayOverBundle(json, QStringLiteral("work"), [&](const QString& tag) -> std::optional<Dictionary> {
        asked << tag;
        return settings;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QStringLiteral("Toggle"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Toggle")});
    // Names without blanks are replaced (or removed), a name with a blank gets a second entry beside it.
    EXPECT_EQ(settings.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("Main"));
    EXPECT_EQ(settings.Value(QStringLiteral("Project Name")).toString(), QString());
    EXPECT_EQ(settings.Value(QStringLiteral("projectName")).toString(), QStringLiteral("P1"));
    EXPECT_FALSE(settings.HasKey(QStringLiteral("Token")));
    EXPECT_EQ(settings.Value(QStringLiteral("publishTargetName")).toString(), QStringLiteral("work"));
    EXPECT_TRUE(shown.messages.isEmpty());
    // Names and counts are logged, never the values.
    EXPECT_FALSE(debug.lines().join(QLatin1Char('\n')).contains(QLatin1String("s3cret")));
    EXPECT_FALSE(debug.lines().join(QLatin1Char('\n')).contains(QLatin1String("Main")));
    EXPECT_TRUE(debug.lines().join(QLatin1Char('\n')).contains(QLatin1String("Work (5 settings)")));
}

TEST(PublishTargets, TwoTargetsOfOneBundleInARowStartFromWhatTheFirstLeft)
{
    Shown shown;
    Dictionary settings = bundleSettings({{"Workspace", ""}, {"Project Name", ""}});
    const QString json = QStringLiteral(R"([{"name":"A","tag":"B","settings":{"workspace":"W1","projectName":"P1"}},)"
                                        R"({"name":"C","tag":"B","settings":{"projectName":"P2"}}])");
    auto find = [&](const QString&) -> std::optional<Dictionary> { return settings; };
    ASSERT_TRUE(PublishTargets::LayOverBundle(json, QStringLiteral("A"), find));
    ASSERT_TRUE(PublishTargets::LayOverBundle(json, QStringLiteral("C"), find));
    EXPECT_FALSE(settings.HasKey(QStringLiteral("Workspace")));
    EXPECT_EQ(settings.Value(QStringLiteral("projectName")).toString(), QStringLiteral("P2"));
    EXPECT_EQ(settings.Value(QStringLiteral("publishTargetName")).toString(), QStringLiteral("C"));
}

TEST(PublishTargets, FailuresAreShownAndGiveNoBundle)
{
    struct Case {
        const char* name;
        QString json;
        bool bundleLoaded;
        QString shown;
    };
    const QString locate = QStringLiteral("Error locating the selected publish bundle. Please check settings and try again.");
    const QString load = QStringLiteral("Error loading publish destination preferences. Please check settings and try again.");
    const Case cases[] = {
        {"empty text", QString(), true, QStringLiteral("Error getting Publish Targets Data, cannot load publish bundles")},
        {"empty array", QStringLiteral("[]"), true, locate},
        {"not JSON", QStringLiteral("{oops"), true, load},
        {"element is an array", QStringLiteral("[[1]]"), true, load},
        {"element is a number", QStringLiteral("[5]"), true, load},
        {"element without tag", QStringLiteral(R"([{"name":"T","settings":{}}])"), true, load},
        {"settings not an object", QStringLiteral(R"([{"name":"T","tag":"B","settings":3}])"), true, load},
        {"empty tag", QStringLiteral(R"([{"name":"T","tag":"","settings":{}}])"), true, locate},
        {"no such target", QStringLiteral(R"([{"name":"Other","tag":"B","settings":{}}])"), true, locate},
        {"bundle not loaded", QStringLiteral(R"([{"name":"T","tag":"Gone","settings":{}}])"), false, QStringLiteral("Could not locate bundle named Gone.")},
    };
    for (const Case& c : cases) {
        Shown shown;
        Dictionary settings;
        auto r = PublishTargets::LayOverBundle(c.json, QStringLiteral("T"), [&](const QString&) -> std::optional<Dictionary> {
            return c.bundleLoaded ? std::optional<Dictionary>(settings) : std::nullopt;
        });
        EXPECT_FALSE(r) << c.name;
        EXPECT_EQ(shown.messages, QStringList{c.shown}) << c.name;
    }
}

TEST(PublishTargets, EmptySettingNameStopsButKeepsEarlierChanges)
{
    Shown shown;
    Dictionary settings = bundleSettings({{"Workspace", "x"}, {"", "y"}, {"Other", "z"}});
    auto r = PublishTargets::LayOverBundle(QStringLiteral(R"([{"name":"T","tag":"B","settings":{"workspace":"W"}}])"),
                                           QStringLiteral("T"), [&](const QString&) -> std::optional<Dictionary> { return settings; });
    EXPECT_FALSE(r);
    EXPECT_EQ(shown.messages, QStringList{QStringLiteral("Error locating the selected publish bundle named B. Please check settings and try again. Node name is null.")});
    EXPECT_EQ(settings.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("W"));
    EXPECT_EQ(settings.Value(QStringLiteral("Other")).toString(), QStringLiteral("z"));
}

TEST(PublishTargets, BundleWithoutSettingsGetsOnlyTheTargetName)
{
    Shown shown;
    Dictionary settings;
    ASSERT_TRUE(PublishTargets::LayOverBundle(QStringLiteral(R"([{"name":"T","tag":"B","settings":{"a":1}}])"), QStringLiteral("t"),
                                              [&](const QString&) -> std::optional<Dictionary> { return settings; }));
    EXPECT_EQ(settings.Count(), 1);
    EXPECT_EQ(settings.Value(QStringLiteral("publishTargetName")).toString(), QStringLiteral("t"));
}

} // namespace

#include "app/NamedStrings.h"
#include "bundles/ksBundle.h"
#include "bundles/ksBundleManager.h"

namespace {

TEST(GetPublishBundle, RealBundleGetsTheTargetsSettings)
{
    Shown shown;
    EngineFixture f;
    f.engine().InitSettings();
    const QString bundleFolder = QDir(f.folder()).filePath(QStringLiteral("Bundles/Toggle.ksbundle"));
    QDir().mkpath(bundleFolder);
    {
        QFile plist(QDir(bundleFolder).filePath(QStringLiteral("info.plist")));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "\t<key>name</key>\n\t<string>Toggle</string>\n"
                    "\t<key>settings</key>\n\t<dict>\n"
                    "\t\t<key>Workspace</key>\n\t\t<string></string>\n"
                    "\t\t<key>Project Name</key>\n\t\t<string></string>\n"
                    "\t</dict>\n\t<key>hooks</key>\n\t<dict>\n\t</dict>\n</dict>\n</plist>\n");
    }
    f.engine().BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
    ASSERT_TRUE(f.engine().BundleManager->BundleNamed(QStringLiteral("toggle")));
    f.engine().SetPublishTargets(QStringLiteral(R"([{"name":"Work","tag":"Toggle","settings":{"workspace":"Main","projectName":"P1"}}])"));

    std::shared_ptr<ksBundle> bundle = f.engine().GetPublishBundle(QStringLiteral("work"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle, f.engine().BundleManager->BundleNamed(QStringLiteral("Toggle"))); // the manager's own object
    EXPECT_EQ(bundle->Settings.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("Main"));
    EXPECT_EQ(bundle->Settings.Value(QStringLiteral("projectName")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(bundle->Settings.Value(QStringLiteral("publishTargetName")).toString(), QStringLiteral("work"));
    EXPECT_TRUE(shown.messages.isEmpty());

    EXPECT_EQ(f.engine().GetPublishBundle(QStringLiteral("Home")), nullptr);
    EXPECT_EQ(shown.messages, QStringList{QStringLiteral("Error locating the selected publish bundle. Please check settings and try again.")});
}

} // namespace

#include "app/PublishAdapter.h"
#include "entries/PublishBundle.h"

namespace {

// A publish run through the program's adapter on a real bundle: the script
// sees the week's dates and its exit code decides the outcome.
TEST(PublishAdapter, RealBundleRunsItsPublishHook)
{
    Shown shown;
    EngineFixture f;
    f.engine().InitSettings();
    const QString bundleFolder = QDir(f.folder()).filePath(QStringLiteral("Bundles/Sheet.ksbundle"));
    QDir().mkpath(bundleFolder + QStringLiteral("/scripts"));
    {
        QFile plist(QDir(bundleFolder).filePath(QStringLiteral("info.plist")));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "\t<key>name</key>\n\t<string>Sheet</string>\n"
                    "\t<key>settings</key>\n\t<dict>\n\t</dict>\n"
                    "\t<key>hooks</key>\n\t<dict>\n\t\t<key>entry:publish</key>\n\t\t<string>scripts/publish.xs</string>\n\t</dict>\n"
                    "</dict>\n</plist>\n");
        QFile script(QDir(bundleFolder).filePath(QStringLiteral("scripts/publish.xs")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("If Param(\"startDate\") = \"2024-03-04\" And Param(\"endDate\") = \"2024-03-10\" Then\n"
                     "  ScriptComplete(kNoError)\n"
                     "End If\n");
    }
    f.engine().BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
    f.engine().SetPublishTargets(QStringLiteral(R"([{"name":"Work","tag":"Sheet","settings":{}}])"));
    InstallPublishBundles();

    entries::PublishBundlePtr bundle = entries::GetPublishBundleProvider()(QStringLiteral("Work"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->Name(), QStringLiteral("Sheet"));
    struct Case {
        QString start, end;
        entries::PublishOutcome::Kind kind;
    };
    const Case cases[] = {
        {QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10"), entries::PublishOutcome::Kind::Published},
        // The script never reports success: the reset exit code makes it a failure.
        {QStringLiteral("2024-03-11"), QStringLiteral("2024-03-17"), entries::PublishOutcome::Kind::Failed},
    };
    for (const Case& c : cases) {
        bundle->SetParams(c.start, c.end);
        bundle->SetExitCode(1);
        bundle->SetMsgBoxShown(false);
        const auto run = bundle->RunHook(QStringLiteral("entry:publish"));
        EXPECT_EQ(run, entries::PublishBundle::HookRun::Ran);
        EXPECT_FALSE(bundle->ScriptError());
        EXPECT_EQ(entries::EvaluatePublishRun(run, bundle->ScriptError(), bundle->ExitCode(), bundle->MsgBoxShown()).kind, c.kind)
            << c.start.toStdString();
    }
    EXPECT_EQ(bundle->RunHook(QStringLiteral("entry:listJobs")), entries::PublishBundle::HookRun::NoHook);
    entries::SetPublishBundleProvider({});
}

} // namespace
