#include "AppTestSupport.h"
#include "app/Carbon.h"
#include "app/MenuBars.h"
#include "app/NamedStrings.h"
#include "app/TrayItem.h"
#include "app/wScreenshots.h"
#include "browser/ksBrowser.h"
#include "diagnostics/BugReporter.h"
#include "diagnostics/LogToAnalytics.h"
#include "reports/ksReports.h"
#include "HttpsTestServer.h"
#include "platform/net/HttpClient.h"
#include "update/UpdateChecker.h"
#include "update/UpdateInitiater.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kNoFeedLine = QStringLiteral(
    "No update check at start: this build has no update feed (KS_UPDATE_FEED_URL and KS_UPDATE_PUBLIC_KEY are not set)");

QStringList menuEntries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('=') + QString::number(a->data().toLongLong()));
    return out;
}

TEST(TrayMenu, EntriesAndTagsInOrder)
{
    EngineFixture f;
    f.engine().CreateMenu();
    EXPECT_EQ(menuEntries(f.engine().Win32TrayMenu.get()),
              (QStringList{"Show Screenshot Browser=103", "Show Entry Browser=111", "Reports=113", "Show Log=104",
                           "Preferences...=102", "Open Bundles Manager=114", "-", "About...=110", "Visit Website...=105",
                           "Check for updates...=109", "Report Bug...=106", "Request Feature...=107", "-", "Exit=101"}));
    for (QAction* a : f.engine().Win32TrayMenu->actions()) {
        EXPECT_TRUE(a->shortcut().isEmpty());
        EXPECT_TRUE(a->icon().isNull());
        EXPECT_FALSE(a->isCheckable());
    }
}

// The tray menu is the icon's own context menu, which the desktop shows; a
// choice in it runs its command, and the icon's clicks place no menu of the
// program's own.
TEST(TrayMenu, ClicksReachTheCommands)
{
    EngineFixture f;
    f.engine().ForegroundFlags = std::make_unique<NamedStrings>();
    f.engine().CreateMenu();
    QMenu* menu = f.engine().Win32TrayMenu.get();
    Win32TrayItem tray;
    EXPECT_EQ(tray.contextMenu(), menu);
    auto choose = [&](const QString& label) {
        for (QAction* a : tray.contextMenu()->actions())
            if (a->text() == label)
                return a->trigger();
        ADD_FAILURE() << "no entry " << label.toStdString();
    };
    auto shownPopups = [] {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += qobject_cast<QMenu*>(w) && w->isVisible();
        return shown;
    };

    // A left click opens the screenshot browser, every time the same window.
    tray.Action(100);
    ksBrowser* browser = ksBrowser::Existing();
    ASSERT_NE(browser, nullptr);
    tray.Action(100);
    EXPECT_EQ(ksBrowser::Existing(), browser);
    EXPECT_TRUE(f.engine().WindowIsOpen(QStringLiteral("ksBrowser")));
    browser->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // "Reports" makes a new Reports window every time and shows it.
    auto reportsWindows = [] {
        QList<ksReports*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ksReports*>(w); r && r->isVisible())
                out << r;
        return out;
    };
    const qsizetype reportsBefore = reportsWindows().size();
    choose(QStringLiteral("Reports"));
    choose(QStringLiteral("Reports"));
    const QList<ksReports*> reports = reportsWindows();
    ASSERT_EQ(reports.size(), reportsBefore + 2);
    for (ksReports* r : reports) {
        EXPECT_TRUE(f.engine().WindowIsOpen(r->ForegroundMark()));
        r->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A right click leaves the menu to the desktop: no pop-up of the
    // program's own, no command; nor does an unknown cause do anything.
    const qsizetype before = f.engine().AppLog.size();
    tray.Action(101);
    tray.Action(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownPopups(), 0);
    EXPECT_EQ(f.engine().AppLog.size(), before);

    // The menu built again keeps its object, so the icon (and a panel that
    // reads it) keeps showing it, with one command per choice.
    f.engine().CreateMenu();
    EXPECT_EQ(f.engine().Win32TrayMenu.get(), menu);
    EXPECT_EQ(tray.contextMenu(), menu);
    EXPECT_EQ(menu->actions().size(), 14);
    choose(QStringLiteral("Reports"));
    EXPECT_EQ(reportsWindows().size(), reportsBefore + 1);
    for (ksReports* r : reportsWindows())
        r->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DoMenuItem, TagsOutsideTheTableDoNothing)
{
    EngineFixture f;
    for (qint64 tag : {0, 100, 108, 112, 115, -1}) {
        f.engine().DoMenuItem(tag);
        EXPECT_EQ(f.engine().AppLog.size(), 0) << tag;
    }
    if (Tembra::UpdateChecker::BuildHasFeed()) {
        // The update check needs the application-data folder that the start-up names.
        f.engine().DoMenuItem(109);
        EXPECT_EQ(f.messages(), QStringList{QStringLiteral("Update check failed: The settings folder is missing.")});
    } else {
        // A build without a feed of its own says so, and fetches nothing.
        testsupport::RecordingPrompter prompter;
        f.engine().DoMenuItem(109);
        EXPECT_EQ(prompter.messages(), QStringList{Tembra::UpdateChecker::kNoUpdateFeedMessage()});
        EXPECT_EQ(f.engine().AppLog.size(), 0);
    }
}

// Answers the quit question and remembers whether "QuitConfirm" was open meanwhile.
class QuitPrompter : public testsupport::RecordingPrompter {
public:
    explicit QuitPrompter(Engine& e) : engine(e) {}
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        markOpen = engine.WindowIsOpen(QStringLiteral("QuitConfirm"));
        return RecordingPrompter::MessageDialog(spec);
    }
    Engine& engine;
    bool markOpen = false;
};

TEST(QuitConfirmation, AnswersDecide)
{
    struct Case {
        const char* name;
        platform::DialogButton answer;
        bool cancelsQuit;
        QString logged;
        bool keepsUpdate;
    };
    const Case cases[] = {
        {"Exit", platform::DialogButton::Alternate, false, QStringLiteral("User confirmed quit"), true},
        {"Don't Exit", platform::DialogButton::Action, true, QStringLiteral("User didn't quit"), false},
        {"Escape", platform::DialogButton::Cancel, true, QStringLiteral("User canceled quit"), false},
        {"closed otherwise", platform::DialogButton::None, true, QString(), true},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.engine().ForegroundFlags = std::make_unique<NamedStrings>();
        QuitPrompter prompter(f.engine());
        prompter.queueAnswer(c.answer);
        // A pending update (armed with a folder that is gone, so that its
        // release installs nothing); a refused quit disarms and drops it.
        auto pending = std::make_shared<Tembra::UpdateInitiater>();
        pending->ReplacementAppFolder = QStringLiteral("/nonexistent/new version");
        f.app.UpdateInitiater = pending;
        EXPECT_EQ(f.app.CancelClose(), c.cancelsQuit) << c.name;
        EXPECT_TRUE(prompter.markOpen) << c.name;
        EXPECT_FALSE(f.engine().WindowIsOpen(QStringLiteral("QuitConfirm"))) << c.name;
        ASSERT_EQ(prompter.dialogs().size(), 1);
        const platform::MessageDialogSpec spec = prompter.dialogs().first();
        EXPECT_EQ(spec.message, QStringLiteral("Are you sure you want to exit"));
        EXPECT_EQ(spec.explanation, QStringLiteral("If you exit Wexmoor Zoruvudiror, we won't be able to record your activity for you."));
        EXPECT_EQ(spec.actionCaption, QStringLiteral("Don't Exit"));
        EXPECT_EQ(spec.alternateCaption, QStringLiteral("Exit"));
        EXPECT_FALSE(spec.cancelVisible);
        EXPECT_EQ(f.messages(), c.logged.isEmpty() ? QStringList() : QStringList{c.logged}) << c.name;
        EXPECT_EQ(f.app.UpdateInitiater != nullptr, c.keepsUpdate) << c.name;
        EXPECT_EQ(pending->ReplacementAppFolder.isEmpty(), !c.keepsUpdate) << c.name;
    }

    EngineFixture f;
    f.engine().SystemShuttingDown = true;
    QuitPrompter prompter(f.engine());
    EXPECT_FALSE(f.app.CancelClose());
    EXPECT_TRUE(prompter.dialogs().isEmpty());
}

// Quitting never drops an unsaved report: each Reports window asks first, and
// one whose question is cancelled keeps the program running.
TEST(QuitConfirmation, ReportsWindowsAskBeforeTheProgramQuits)
{
    EngineFixture f;
    testsupport::RecordingPrompter prompter;
    f.engine().DoMenuItem(113);
    ksReports* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ksReports*>(w); r && r->isVisible())
            window = r;
    ASSERT_NE(window, nullptr);
    window->ctlDesigner()->MarkChanged();

    prompter.queueAnswer(platform::DialogButton::Cancel); // the save question
    EXPECT_FALSE(f.app.CloseReportWindows());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(f.messages().contains(QStringLiteral("Quit stopped: a Reports window keeps its unsaved report")));

    prompter.queueAnswer(platform::DialogButton::Alternate); // "Don't Save"
    EXPECT_TRUE(f.app.CloseReportWindows());
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AppName, DebugSuffixIsDropped)
{
    const QString saved = QCoreApplication::applicationName();
    EngineFixture f;
    const std::pair<const char*, const char*> cases[] = {
        {"Kestrome.debug", "Kestrome"}, {"Kestrome.DEBUG", "Kestrome"}, {"Kestrome", "Kestrome"}, {".debug", ""}, {"debug", "debug"}};
    for (const auto& [name, expected] : cases) {
        QCoreApplication::setApplicationName(QString::fromLatin1(name));
        EXPECT_EQ(f.engine().getMyAppName(), QString::fromLatin1(expected)) << name;
    }
    QCoreApplication::setApplicationName(saved);
}

TEST(MenuBars, SharedDefinitionsAndHandlersByName)
{
    EXPECT_EQ(&MainMenuBar(), &MainMenuBar());
    const MenuBarDef& main = MainMenuBar();
    ASSERT_EQ(main.menus.size(), 2);
    EXPECT_EQ(main.menus[0].name, QStringLiteral("FileMenu"));
    EXPECT_EQ(main.menus[0].items.size(), 2);
    EXPECT_EQ(main.menus[1].name, QStringLiteral("EditMenu"));
    EXPECT_EQ(main.menus[1].items.size(), 8);
    EXPECT_TRUE(main.item(QStringLiteral("FileQuit"))->isQuitItem);
    EXPECT_TRUE(main.item(QStringLiteral("EditClear"))->shortcut.isEmpty());
    EXPECT_EQ(main.item(QStringLiteral("EditSelectAll"))->shortcut, QStringLiteral("Ctrl+A"));

    const MenuBarDef& tool = ToolWindowMenu();
    ASSERT_EQ(tool.menus[0].items.size(), 1);
    EXPECT_EQ(tool.menus[0].items[0].name, QStringLiteral("CloseWindow"));
    EXPECT_EQ(tool.item(QStringLiteral("FileClose")), nullptr);
    EXPECT_EQ(tool.item(QStringLiteral("FileQuit")), nullptr);

    QWidget window;
    MenuHandlers handlers;
    int closed = 0;
    handlers.Add(QStringLiteral("CloseWindow"), [&] { ++closed; return true; });
    QMenuBar* bar = BuildMenuBar(tool, &window, &handlers);
    QAction* close = bar->findChild<QAction*>(QStringLiteral("CloseWindow"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    close->trigger();
    EXPECT_EQ(closed, 1);
}

TEST(DefaultWindow, HiddenSingleInstance)
{
    wScreenshotsWindow* w = wScreenshots();
    EXPECT_EQ(w, wScreenshots());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestrome"));
    EXPECT_EQ(w->size(), QSize(258, 88));
}

TEST(TrayIcon, MissingTrayIsReportedAndProgramGoesOn)
{
    EngineFixture f;
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this display has a system tray";
    f.engine().CreateStatusItem();
    EXPECT_EQ(f.prompter.messages(), QStringList{QStringLiteral("We are unable to create a tray icon for some reason. Code 8")});
    EXPECT_EQ(f.logWindowShown, 1);
    EXPECT_NE(f.engine().Tray, nullptr);
    EXPECT_FALSE(wScreenshots()->isVisible());
    // An appearance change builds the item again.
    f.app.AppearanceChanged();
    EXPECT_EQ(f.prompter.messages().size(), 2);
}

TEST(Carbon, NoMacOsHere)
{
    EXPECT_EQ(Carbon::SystemVersionAsInt(), 0);
    EngineFixture f;
    WorkspaceNotifications n;
    n.GotNotification(QStringLiteral("NSWorkspaceDidWakeNotification"));
    EXPECT_FALSE(f.engine().SystemShuttingDown);
    n.GotNotification(QStringLiteral("nsworkspacewillpoweroffnotification"));
    EXPECT_TRUE(f.engine().SystemShuttingDown);
    EXPECT_EQ(f.messages(), (QStringList{QStringLiteral("WorkspaceNotification: NSWorkspaceDidWakeNotification"),
                                         QStringLiteral("WorkspaceNotification: nsworkspacewillpoweroffnotification")}));
}

// Records, at each analytics hit, which parts of the engine exist already:
// the settings step sends the start-up events, the first-start step (after
// the time database, the stores and the bundles) the page view. It looks at
// the engine it is pointed at: a test that starts a new engine points it there.
class StepRecorder : public RecordingAnalytics {
public:
    explicit StepRecorder(Engine& e) : engine(&e) {}
    void AddEvent(const QString& action, const QString& category, const QString& value, const QString& label) override
    {
        RecordingAnalytics::AddEvent(action, category, value, label);
        seen << action + QLatin1Char(':') + parts();
    }
    void AddPageView(const QString& pageName) override
    {
        RecordingAnalytics::AddPageView(pageName);
        seen << pageName + QLatin1Char(':') + parts();
    }
    QString parts() const
    {
        QStringList p;
        if (engine->Win32TrayMenu)
            p << QStringLiteral("menu");
        if (engine->Tray)
            p << QStringLiteral("tray");
        if (engine->ServiceTimer)
            p << QStringLiteral("timer");
        if (engine->TimeDB)
            p << QStringLiteral("db");
        if (engine->Zoruvudiror)
            p << QStringLiteral("stores");
        if (engine->BundleManager)
            p << QStringLiteral("bundles");
        return p.join(QLatin1Char(','));
    }
    Engine* engine;
    QStringList seen;
};

TEST(StartUp, FirstAndSecondStartOverOneFolder)
{
    EngineFixture f;
    auto recorder = std::make_shared<StepRecorder>(f.engine());
    f.analytics = recorder;
    f.engine().GA = recorder;
    f.engine().Init();
    // The tray menu and icon exist when the settings are read, the timers and
    // the time database only after; the first-start step comes last.
    EXPECT_EQ(recorder->seen, (QStringList{QStringLiteral("Startup:First Start:menu,tray"), QStringLiteral("Startup:MacOS:menu,tray"),
                                           QStringLiteral("Startup:menu,tray"),
                                           QStringLiteral("First Run:menu,tray,timer,db,stores,bundles")}));
    QStringList log = f.messages();
    const QStringList banner = {QStringLiteral("== Wexmoor Zoruvudiror =="), QStringLiteral("== by Wexmoor Software =="),
                                QStringLiteral("Version: 1.3.2        (build 162)")};
    EXPECT_EQ(log.mid(0, 3), banner);
    EXPECT_TRUE(log.contains(QStringLiteral("Service timer interval is 60 seconds")));
    // A build that names no analytics or bug-report host says so, once each.
    if (!LogToAnalytics::Configured()) {
        EXPECT_EQ(log.count(LogToAnalytics::NotConfiguredMessage()), 1);
    }
    if (BugReporter::settings().endpointHost.isEmpty()) {
        EXPECT_EQ(log.count(BugReporter::NoEndpointMessage()), 1);
    }
    // The update check comes last and runs in the background; a build
    // without a feed of its own has none, and says why.
    if (Tembra::UpdateChecker::BuildHasFeed())
        EXPECT_TRUE(log.contains(QStringLiteral("UpdateChecker: ExecuteAsync")));
    else
        EXPECT_EQ(log.last(), kNoFeedLine);
    EXPECT_EQ(f.modes, QList<int>{4}); // background agent from the start
    EXPECT_TRUE(modScreenshots::LogStatementsKSW);
    EXPECT_TRUE(QFileInfo::exists(f.dbPath()));
    EXPECT_TRUE(f.readPrefs().contains("firstRun\t0\n"));
    EXPECT_EQ(f.analytics->hits.last(), QStringLiteral("page|First Run"));
    // The banner comes before the time database's first line.
    EXPECT_LT(log.indexOf(QStringLiteral("Version: 1.3.2        (build 162)")), log.indexOf(QStringLiteral("DB Update 1001: create activities table")));

    // Second start over the same folder.
    const QByteArray prefs = f.readPrefs();
    f.analytics->hits.clear();
    recorder->seen.clear();
    f.app.Engine = std::make_unique<Engine>();
    recorder->engine = f.app.Engine.get();
    f.app.Engine->GA = f.analytics;
    f.app.Engine->hooks.showLogWindow = [] {};
    f.app.Engine->Init();
    EXPECT_EQ(recorder->seen, QStringList{QStringLiteral("Startup:menu,tray")});
    EXPECT_EQ(f.readPrefs(), prefs);
    EXPECT_EQ(f.analytics->hits, QStringList{QStringLiteral("event|Startup|App|1|Startup")});
    if (!Tembra::UpdateChecker::BuildHasFeed()) {
        EXPECT_EQ(f.messages().last(), kNoFeedLine);
    }
}

// The preferences' update switch turned off: the start-up sends no check (the
// tray command still does on request).
TEST(StartUp, UpdateSwitchOffSkipsTheStartUpCheck)
{
    EngineFixture f;
    f.writePrefs("appAnalyticsEnabled\t-1\ncheckForUpdates\t-1\nfirstRun\t0\n");
    f.engine().Init();
    const QStringList log = f.messages();
    EXPECT_FALSE(log.contains(QStringLiteral("UpdateChecker: ExecuteAsync")));
    EXPECT_FALSE(log.contains(kNoFeedLine));
    EXPECT_TRUE(log.contains(QStringLiteral("Update check at start is turned off")));
}

// With a feed, the check at start runs in the background: the start-up
// returns while the server stalls, the event loop (timers, the tray) goes on,
// and the failure is told when the request gives up.
TEST(StartUp, TheUpdateCheckAtStartHoldsUpNothing)
{
    testsupport::HttpsTestServer server;
    ASSERT_TRUE(server.isListening());
    server.setHandler([](const testsupport::HttpTestRequest&) {
        testsupport::HttpTestResponse out;
        out.delayMs = 20000; // accepts the connection, then sends nothing
        return out;
    });
    platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
    Tembra::UpdateChecker::SetBuildFeedForTesting(server.url(QStringLiteral("/feed.json")).toString(), QStringLiteral("00"));
    Tembra::UpdateChecker::DefaultTimeoutSeconds() = 1;
    {
        EngineFixture f;
        f.writePrefs("appAnalyticsEnabled\t-1\nfirstRun\t0\n");
        f.prompter.queueAnswer(platform::DialogButton::Cancel); // "Later"
        f.engine().Init();
        EXPECT_TRUE(f.messages().contains(QStringLiteral("UpdateChecker: ExecuteAsync")));
        EXPECT_EQ(Tembra::UpdateChecker::AsyncCheckerCount(), 1);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(20);
        auto told = [&] { return f.prompter.messages().filter(QStringLiteral("UpdateChecker.HandleError:")); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return !told().isEmpty(); }, 10000));
        EXPECT_GT(ticks, 5);
        ASSERT_EQ(told().size(), 1);
        EXPECT_TRUE(told().first().startsWith(QStringLiteral("UpdateChecker.HandleError:No update data was available.\n")))
            << told().first().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([] { return Tembra::UpdateChecker::AsyncCheckerCount() == 0; }, 5000));
        QTest::qWait(0); // the finished check goes
    }
    Tembra::UpdateChecker::SetBuildFeedForTesting(QString(), QString());
    Tembra::UpdateChecker::DefaultTimeoutSeconds() = 50;
    platform::net::HttpClient::clearTrustedCaCertificateFiles();
}

TEST(StartUp, UnusableSettingsFileIsNoFirstStart)
{
    struct Case {
        const char* name;
        std::function<void(EngineFixture&)> prepare;
    };
    const Case cases[] = {
        {"damaged file",
         [](EngineFixture& f) {
             QByteArray junk(64 * 1024, '\0');
             quint32 x = 12345;
             for (char& c : junk) {
                 x = x * 1103515245u + 12345u;
                 c = char(x >> 24);
             }
             f.writePrefs(junk);
         }},
        {"folder in its place", [](EngineFixture& f) { QDir().mkpath(f.prefsPath()); }},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        c.prepare(f);
        // Two starts over the same folder: neither counts as the first.
        for (int start = 0; start < 2; ++start) {
            f.app.Engine = std::make_unique<Engine>();
            f.app.Engine->GA = f.analytics;
            f.app.Engine->hooks.showLogWindow = [] {};
            f.app.Engine->Init();
        }
        for (const QString& hit : f.analytics->hits) {
            EXPECT_NE(hit, QStringLiteral("page|First Run")) << c.name;
            EXPECT_FALSE(hit.startsWith(QStringLiteral("event|Startup:First Start"))) << c.name;
        }
        EXPECT_EQ(f.analytics->hits.count(QStringLiteral("event|Startup|App|1|Startup")), 2) << c.name;
    }
}

} // namespace
