#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/NamedStrings.h"
#include "app/modScreenshots.h"
#include "bundles/ksBundleManager.h"
#include "capture/CaptureSetup.h"
#include "prefs/ActivityRows.h"
#include "update/UpdateChecker.h"

#include <QCoreApplication>
#include "diagnostics/BugReporter.h"
#include "diagnostics/LogToAnalytics.h"

namespace {
const QString kAPP = QStringLiteral("APP");
}

void Engine::Init()
{
    // 1. Log banner.
    Log(kAPP, QStringLiteral("== Wexmoor Zoruvudiror =="), false);
    Log(kAPP, QStringLiteral("== by Wexmoor Software =="), false);
    Log(kAPP, QStringLiteral("Version: ") + AppInfo::kShortVersion + QStringLiteral("        (build ")
                  + QString::number(AppInfo::kNonReleaseVersion) + QLatin1Char(')'),
        false);
    Log(kAPP, QStringLiteral("Visit ") + AppInfo::kWebSite + QStringLiteral(" for support and for more great software!\n"), false);
    Log(kAPP, QString(), false);

    // 2. Statement logging.
    modScreenshots::LogStatementsKSW = true;

    // 3. Resources folder: set by the window layer's hooks (ui::InstallEngineHooks) before Init.

    // 4. Bug reporter: from here on crashes reach it.
    BugReporter::init();

    // 5. Window open marks: no window is open, so the process runs as a background agent.
    ForegroundFlags = std::make_unique<NamedStrings>();
    MakeForeground(false, QStringLiteral("App"));

    // 6. Scratch picture: made by the window layer's hooks as well.

    // 7. Tray menu and tray icon.
    CreateMenu();
    CreateStatusItem();

    // 8. Settings.
    InitSettings();

    // 9, 10. Capture timer (first tick after 5 s) and retention timer (every 4 hours).
    capture::CreateTimers(*this);

    // 11. Time database. The activities the settings list get their rows
    // when they lack one (a new time.db beside restored settings): the
    // entries join on them, and publishing leaves out entries of unknown
    // activities.
    InitTimeDatabase();
    prefs::AddMissingActivityRows(*this);

    // 12. Screenshot-folder and time-entry stores.
    capture::CreateStores(*this);

    // 13.
    Log(kAPP, QStringLiteral("Service timer interval is ") + QString::number(Interval) + QStringLiteral(" seconds"), false);

    // 14. Bundles and their start-up hook, without the hook cache. The scripts
    // run one after the other on a worker, with the main thread's budgets, so
    // that one waiting on the network holds up neither the start nor the
    // event loop; nothing later waits for them (their result is not used).
    BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), m_appDataFolder);
    BundleManager->StartHook(QStringLiteral("app:startup"), false);

    // 15. First start.
    if (FirstRun == 1) {
        Prefs->Set(QStringLiteral("firstRun"), 0.0);
        savePrefs();
        FirstRun = 0;
        if (GA)
            GA->AddPageView(QStringLiteral("First Run"));
    }

    // Usage analytics and bug reports go only to hosts the build names.
    for (const QString& line : {LogToAnalytics::NotConfiguredMessage(), BugReporter::NoEndpointMessage()})
        if (!line.isEmpty())
            Log(kAPP, line, false);

    // 16. Update check at start, in the background, unless the build has no
    // feed of its own or the user turned it off in the preferences (the tray
    // command still checks on request).
    if (!GetCheckForUpdates())
        Log(kAPP, QStringLiteral("Update check at start is turned off"), false);
    else if (!Tembra::UpdateChecker::BuildHasFeed())
        Log(kAPP, QStringLiteral("No update check at start: this build has no update feed (KS_UPDATE_FEED_URL and KS_UPDATE_PUBLIC_KEY are not set)"), false);
    else
        DoMenuItem(109);
}
