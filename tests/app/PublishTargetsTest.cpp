#include "AppTestSupport.h"
#include "../bundles/BundleTestSupport.h"
#include "app/PublishTargets.h"
#include "app/VIRariva.h"
#include "platform/Variant.h"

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
    Dictionary declared = bundleSettings({{"Workspace", ""}, {"Project Name", ""}, {"Token", "default-token"}});
    QStringList asked;
    // As the preferences window stores what the user typed: under the bundle's own names.
    const QString json = QStringLiteral(
        R"([{"name":"Home","tag":"other","settings":{}},)"
        R"({"name":"Work","tag":"Toggle","settings":{"Workspace":"Main","Project Name":"P1","port":8080,"secure":true,"apiKey":"s3cret-value"}},)"
        R"({"name":"work","tag":"Second","settings":{}}])");
    auto result = PublishTargets::LayOverBundle(json, QStringLiteral("work"), [&](const QString& tag) -> std::optional<Dictionary> {
        asked << tag;
        return declared;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->bundleName, QStringLiteral("Toggle"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Toggle")});
    const Dictionary& laid = result->settings;
    EXPECT_FALSE(laid.sameTable(declared));
    // Every declared name with the typed value, or its default; a typed value
    // also under its converted name where that differs; nothing else but the
    // target's name.
    QStringList keys;
    for (const QVariant& k : laid.Keys())
        keys << k.toString();
    EXPECT_EQ(keys, (QStringList{"Workspace", "Project Name", "Token", "projectName", "publishTargetName"}));
    EXPECT_EQ(laid.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("Main"));
    EXPECT_EQ(laid.Value(QStringLiteral("Project Name")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(laid.Value(QStringLiteral("projectName")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(laid.Value(QStringLiteral("Token")).toString(), QStringLiteral("default-token"));
    EXPECT_EQ(laid.Value(QStringLiteral("publishTargetName")).toString(), QStringLiteral("work"));
    // The declared settings are left as they were.
    EXPECT_EQ(declared.Count(), 3);
    EXPECT_EQ(declared.Value(QStringLiteral("Workspace")).toString(), QString());
    EXPECT_EQ(declared.Value(QStringLiteral("Project Name")).toString(), QString());
    EXPECT_TRUE(shown.messages.isEmpty());
    // Names and counts are logged, never the values.
    EXPECT_FALSE(debug.lines().join(QLatin1Char('\n')).contains(QLatin1String("s3cret")));
    EXPECT_FALSE(debug.lines().join(QLatin1Char('\n')).contains(QLatin1String("Main")));
    EXPECT_TRUE(debug.lines().join(QLatin1Char('\n')).contains(QLatin1String("Work (5 settings)")));
}

TEST(PublishTargets, EveryStoredFormOfAValueReachesTheDeclaredName)
{
    struct Case {
        const char* name;
        const char* settings; // the target's "settings" object
        QString workspace, projectName;
        bool convertedLaid; // "projectName" is laid beside "Project Name"
    };
    const Case cases[] = {
        {"the bundle's own names", R"({"Workspace":"Main","Project Name":"P1"})", "Main", "P1", true},
        {"converted names of older files", R"({"workspace":"Main","projectName":"P1"})", "Main", "P1", true},
        {"another case", R"({"WORKSPACE":"Main","project name":"P1"})", "Main", "P1", true},
        {"own name before converted", R"({"projectName":"old","Project Name":"P1"})", "dflt-w", "P1", true},
        {"nothing stored: defaults", R"({})", "dflt-w", "dflt-p", false},
        {"null keeps the default", R"({"Workspace":null,"Project Name":"P1"})", "dflt-w", "P1", true},
        {"null: the default, not under the converted name", R"({"Project Name":null})", "dflt-w", "dflt-p", false},
        {"numbers and booleans", R"({"Workspace":42,"Project Name":true})", "42", "True", true},
        {"an empty value is a value", R"({"Workspace":"","Project Name":"P1"})", "", "P1", true},
        {"an empty value under the converted name too", R"({"Project Name":""})", "dflt-w", "", true},
    };
    for (const Case& c : cases) {
        Shown shown;
        const Dictionary declared = bundleSettings({{"Workspace", "dflt-w"}, {"Project Name", "dflt-p"}});
        const QString json = QStringLiteral(R"([{"name":"T","tag":"B","settings":%1}])").arg(QString::fromUtf8(c.settings));
        auto r = PublishTargets::LayOverBundle(json, QStringLiteral("T"), [&](const QString&) -> std::optional<Dictionary> { return declared; });
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(platform::variantToText(r->settings.Value(QStringLiteral("Workspace"))), c.workspace) << c.name;
        EXPECT_EQ(platform::variantToText(r->settings.Value(QStringLiteral("Project Name"))), c.projectName) << c.name;
        // "workspace" is "Workspace" itself; only "projectName" is a name of its own.
        EXPECT_EQ(r->settings.HasKey(QStringLiteral("projectName")), c.convertedLaid) << c.name;
        if (c.convertedLaid) {
            EXPECT_EQ(platform::variantToText(r->settings.Value(QStringLiteral("projectName"))), c.projectName) << c.name;
        }
        EXPECT_EQ(r->settings.Count(), c.convertedLaid ? 4 : 3) << c.name;
        EXPECT_EQ(declared.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("dflt-w")) << c.name;
        EXPECT_TRUE(shown.messages.isEmpty()) << c.name;
    }
}

TEST(PublishTargets, AConvertedNameTheBundleDeclaresKeepsItsOwnValue)
{
    Shown shown;
    // "Project Name" converts to "projectName", which the bundle declares as
    // a setting of its own.
    const Dictionary declared = bundleSettings({{"Project Name", ""}, {"projectName", "own-default"}, {"Base URL", ""}});
    const QString json = QStringLiteral(R"([{"name":"T","tag":"B","settings":{"Project Name":"P1","Base URL":"https://h"}}])");
    auto r = PublishTargets::LayOverBundle(json, QStringLiteral("T"), [&](const QString&) -> std::optional<Dictionary> { return declared; });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->settings.Value(QStringLiteral("Project Name")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(r->settings.Value(QStringLiteral("projectName")).toString(), QStringLiteral("own-default"));
    EXPECT_EQ(r->settings.Value(QStringLiteral("baseURL")).toString(), QStringLiteral("https://h"));
    EXPECT_EQ(r->settings.Count(), 5);
}

TEST(PublishTargets, TwoTargetsOfOneBundleInARowEachStartFromTheDefaults)
{
    Shown shown;
    Dictionary declared = bundleSettings({{"Workspace", "Default"}, {"Project Name", ""}});
    const QString json = QStringLiteral(R"([{"name":"A","tag":"B","settings":{"Workspace":"W1","Project Name":"P1"}},)"
                                        R"({"name":"C","tag":"B","settings":{"Project Name":"P2"}}])");
    auto find = [&](const QString&) -> std::optional<Dictionary> { return declared; };
    const auto a = PublishTargets::LayOverBundle(json, QStringLiteral("A"), find);
    const auto c = PublishTargets::LayOverBundle(json, QStringLiteral("C"), find);
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->settings.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("W1"));
    EXPECT_EQ(c->settings.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("Default"));
    EXPECT_EQ(c->settings.Value(QStringLiteral("Project Name")).toString(), QStringLiteral("P2"));
    EXPECT_EQ(c->settings.Value(QStringLiteral("publishTargetName")).toString(), QStringLiteral("C"));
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

TEST(PublishTargets, EmptySettingNameStopsAndChangesNothing)
{
    Shown shown;
    Dictionary declared = bundleSettings({{"Workspace", "x"}, {"", "y"}, {"Other", "z"}});
    auto r = PublishTargets::LayOverBundle(QStringLiteral(R"([{"name":"T","tag":"B","settings":{"Workspace":"W"}}])"),
                                           QStringLiteral("T"), [&](const QString&) -> std::optional<Dictionary> { return declared; });
    EXPECT_FALSE(r);
    EXPECT_EQ(shown.messages, QStringList{QStringLiteral("Error locating the selected publish bundle named B. Please check settings and try again. Node name is null.")});
    EXPECT_EQ(declared.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("x"));
    EXPECT_EQ(declared.Value(QStringLiteral("Other")).toString(), QStringLiteral("z"));
}

TEST(PublishTargets, BundleWithoutSettingsGetsOnlyTheTargetName)
{
    Shown shown;
    Dictionary declared;
    auto r = PublishTargets::LayOverBundle(QStringLiteral(R"([{"name":"T","tag":"B","settings":{"a":1}}])"), QStringLiteral("t"),
                                           [&](const QString&) -> std::optional<Dictionary> { return declared; });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->settings.Count(), 1);
    EXPECT_EQ(r->settings.Value(QStringLiteral("publishTargetName")).toString(), QStringLiteral("t"));
    EXPECT_EQ(declared.Count(), 0);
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
                    "\t\t<key>Project Name</key>\n\t\t<string>Inbox</string>\n"
                    "\t</dict>\n\t<key>hooks</key>\n\t<dict>\n\t</dict>\n</dict>\n</plist>\n");
    }
    f.engine().BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
    ASSERT_TRUE(f.engine().BundleManager->BundleNamed(QStringLiteral("toggle")));
    f.engine().SetPublishTargets(QStringLiteral(R"([{"name":"Work","tag":"Toggle","settings":{"Workspace":"Main","Project Name":"P1"}},)"
                                                R"({"name":"Side","tag":"Toggle","settings":{"Workspace":"Spare"}}])"));

    std::shared_ptr<ksBundle> bundle = f.engine().GetPublishBundle(QStringLiteral("work"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle, f.engine().BundleManager->BundleNamed(QStringLiteral("Toggle"))); // the manager's own object
    EXPECT_EQ(bundle->Setting(QStringLiteral("Workspace")), QStringLiteral("Main"));
    EXPECT_EQ(bundle->Setting(QStringLiteral("Project Name")), QStringLiteral("P1"));
    EXPECT_EQ(bundle->Setting(QStringLiteral("projectName")), QStringLiteral("P1"));
    EXPECT_EQ(bundle->Setting(QStringLiteral("publishTargetName")), QStringLiteral("work"));
    EXPECT_EQ(bundle->Settings.Count(), 4);
    EXPECT_TRUE(shown.messages.isEmpty());

    // The next target of the bundle starts from its declared defaults; the
    // first one's value under the converted name does not stay.
    ASSERT_EQ(f.engine().GetPublishBundle(QStringLiteral("Side")), bundle);
    EXPECT_EQ(bundle->Setting(QStringLiteral("Workspace")), QStringLiteral("Spare"));
    EXPECT_EQ(bundle->Setting(QStringLiteral("Project Name")), QStringLiteral("Inbox"));
    EXPECT_FALSE(bundle->Settings.HasKey(QStringLiteral("projectName")));
    EXPECT_EQ(bundle->DeclaredSettings.Count(), 2);
    EXPECT_EQ(bundle->DeclaredSettings.Value(QStringLiteral("Workspace")).toString(), QString());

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
    bundletest::makeBundle(QDir(f.folder()).filePath(QStringLiteral("Bundles/Sheet.ksbundle")), QStringLiteral("Sheet"),
                           {{QStringLiteral("entry:publish"), QStringLiteral("scripts/publish.xs")}},
                           {{QStringLiteral("scripts/publish.xs"),
                             QStringLiteral("If Param(\"startDate\") = \"2024-03-04\" And Param(\"endDate\") = \"2024-03-10\" Then\n"
                                            "  ScriptComplete(kNoError)\n"
                                            "End If\n")}});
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

#include "platform/Prompter.h"

#include <QElapsedTimer>
#include <QSemaphore>

namespace {

// Holds a hook in its input box until released.
class HoldingPrompter : public platform::Prompter {
public:
    HoldingPrompter() { m_previous = platform::setPrompter(this); }
    ~HoldingPrompter() override { platform::setPrompter(m_previous); }
    void MessageBox(const QString&) override {}
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec&) override { return platform::DialogButton::None; }
    QString InputBox(const platform::InputBoxRequest&) override
    {
        entered.release();
        gate.acquire();
        return QString();
    }
    QSemaphore entered, gate;
    platform::Prompter* m_previous = nullptr;
};

// A publication runs on a worker with the settings of its own target: asking
// for the bundle of another target meanwhile (as the publish pane or the
// preferences window may) does not reach the running script, and the run for
// that other target then sees its own values.
TEST(PublishAdapter, ARunningPublicationKeepsItsTargetsSettings)
{
    Shown shown;
    EngineFixture f;
    f.engine().InitSettings();
    HoldingPrompter prompter;
    bundletest::makeBundle(QDir(f.folder()).filePath(QStringLiteral("Bundles/Sheet.ksbundle")), QStringLiteral("Sheet"),
                           {{QStringLiteral("entry:publish"), QStringLiteral("scripts/publish.xs")}},
                           {{QStringLiteral("scripts/publish.xs"),
                             QStringLiteral("Status(\"before \" + Setting(\"Workspace\") + \" \" + Setting(\"publishTargetName\"))\n"
                                            "Dim answer As String = Input(\"wait\")\n"
                                            "Status(\"after \" + Setting(\"Workspace\") + \" \" + Setting(\"publishTargetName\"))\n"
                                            "ScriptComplete(kNoError)\n")}},
                           {{QStringLiteral("Workspace"), QStringLiteral("none")}});
    f.engine().BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
    f.engine().SetPublishTargets(QStringLiteral(R"([{"name":"Work","tag":"Sheet","settings":{"Workspace":"Main"}},)"
                                                R"({"name":"Side","tag":"Sheet","settings":{"Workspace":"Spare"}}])"));
    InstallPublishBundles();
    const std::shared_ptr<ksBundle> sheet = f.engine().BundleManager->BundleNamed(QStringLiteral("Sheet"));
    ASSERT_TRUE(sheet);

    // Starts the publish hook of target on a worker.
    auto start = [&](const QString& target, bool* finished) {
        entries::PublishBundlePtr bundle = entries::GetPublishBundleProvider()(target);
        EXPECT_TRUE(bundle);
        if (!bundle)
            return bundle;
        bundle->SetExitCode(1);
        bundle->StartHook(QStringLiteral("entry:publish"), [finished](const entries::PublishBundle::RunResult& ran) {
            EXPECT_EQ(ran.run, entries::PublishBundle::HookRun::Ran);
            *finished = true;
        });
        return bundle;
    };
    auto waitFor = [](const bool& finished) {
        QElapsedTimer t;
        t.start();
        while (!finished && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return finished;
    };

    bool workDone = false;
    entries::PublishBundlePtr work = start(QStringLiteral("Work"), &workDone);
    ASSERT_TRUE(work);
    ASSERT_TRUE(prompter.entered.tryAcquire(1, 30000));
    ASSERT_TRUE(sheet->IsRunning());
    // The other target is asked for while the script waits in its box.
    entries::PublishBundlePtr side = entries::GetPublishBundleProvider()(QStringLiteral("Side"));
    ASSERT_TRUE(side);
    prompter.gate.release();
    ASSERT_TRUE(waitFor(workDone));
    EXPECT_EQ(work->ExitCode(), 0);

    bool sideDone = false;
    prompter.gate.release(); // the second run does not wait
    ASSERT_TRUE(start(QStringLiteral("Side"), &sideDone));
    ASSERT_TRUE(waitFor(sideDone));

    QStringList lines;
    for (const QString& line : sheet->StatusLines())
        if (line.startsWith(QStringLiteral("[Script] ")))
            lines << line.mid(9);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("before Main Work"), QStringLiteral("after Main Work"),
                                  QStringLiteral("before Spare Side"), QStringLiteral("after Spare Side")}));
    // The declared defaults stay as they were.
    EXPECT_EQ(sheet->DeclaredSettings.Value(QStringLiteral("Workspace")).toString(), QStringLiteral("none"));
    EXPECT_TRUE(shown.messages.isEmpty()) << shown.messages.join(QLatin1Char('|')).toStdString();
    entries::SetPublishBundleProvider({});
}

} // namespace
