#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "browser/ksBrowser.h"
#include "bundles/wBundleManager.h"
#include "diagnostics/BugReporter.h"
#include "entries/ksEntryBrowser.h"
#include "prefs/ksPreferences.h"
#include "reports/ksReports.h"
#include "ui/ksAbout.h"
#include "ui/ksLog.h"
#include "update/TembraException.h"
#include "update/UpdateChecker.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>

namespace {
const QString kAPP = QStringLiteral("APP");

struct GenericMenuItem {
    QString Label;
    qint64 tag = 0;
};

} // namespace

void Engine::CreateMenu()
{
    GenericMenuItem items[16];
    items[0] = {QStringLiteral("Show Screenshot Browser"), 103};
    items[1] = {QStringLiteral("Show Entry Browser"), 111};
    items[2] = {QStringLiteral("Reports"), 113};
    items[3] = {QStringLiteral("Show Log"), 104};
    items[4] = {QStringLiteral("Preferences..."), 102};
    items[5] = {QStringLiteral("Open Bundles Manager"), 114};
    items[6] = {QStringLiteral("-"), 0};
    items[7] = {QStringLiteral("About..."), 110};
    items[8] = {QStringLiteral("Visit Website..."), 105};
    items[9] = {QStringLiteral("Check for updates..."), 109};
    items[10] = {QStringLiteral("Report Bug..."), 106};
    items[11] = {QStringLiteral("Request Feature..."), 107};
    items[14] = {QStringLiteral("-"), 0};
    items[15] = {QStringLiteral("Exit"), 101};

    // The menu is made once and filled again in place: the tray icon and the
    // panel that shows it over D-Bus keep the one menu object they were given.
    if (!Win32TrayMenu) {
        Win32TrayMenu = std::make_unique<QMenu>();
        QObject::connect(Win32TrayMenu.get(), &QMenu::triggered, Win32TrayMenu.get(), [this](QAction* chosen) {
            if (chosen && !chosen->isSeparator())
                DoMenuItem(chosen->data().toLongLong());
        });
    } else {
        Win32TrayMenu->clear();
    }
    for (const GenericMenuItem& item : items) {
        if (item.Label.isEmpty())
            continue;
        if (item.Label == QLatin1String("-")) {
            Win32TrayMenu->addSeparator()->setData(QVariant::fromValue<qint64>(0));
            continue;
        }
        QAction* action = Win32TrayMenu->addAction(item.Label);
        action->setData(QVariant::fromValue<qint64>(item.tag));
    }
    if (Tray)
        Tray->setContextMenu(Win32TrayMenu.get());
}

QString Engine::getMyAppName() const
{
    QString name = QCoreApplication::applicationName();
    if (name.right(6).compare(QLatin1String(".debug"), Qt::CaseInsensitive) == 0)
        name.chop(6);
    return name;
}

void Engine::DoMenuItem(qint64 tag)
{
    switch (tag) {
    case 101:
        if (Kestrome* app = App())
            app->Quit();
        return;
    case 102:
        if (ksPreferences* w = ksPreferences::Instance()) {
            w->show();
            w->raise();
            w->activateWindow();
        }
        return;
    case 103:
        ksBrowser::Instance()->Show();
        return;
    case 104:
        ksLog::Instance()->Show();
        return;
    case 105:
        QDesktopServices::openUrl(QUrl(AppInfo::kWebSite));
        return;
    case 106:
        BugReporter::showBugReport();
        return;
    case 107:
        BugReporter::showFeatureRequest();
        return;
    case 109: {
        // A build without a feed of its own has no update check.
        if (!Tembra::UpdateChecker::BuildHasFeed()) {
            platform::prompter().MessageBox(Tembra::UpdateChecker::kNoUpdateFeedMessage());
            return;
        }
        if (Tembra::UpdateChecker::AsyncCheckerCount() > 0) {
            Log(kAPP, QStringLiteral("An update check is already running"), false);
            return;
        }
        // The check runs in the background (its asynchronous form, which
        // follows redirects): the fetch never holds up the windows, the tray
        // or the capture. The running check keeps the checker, and the update
        // window keeps it when it offers something.
        try {
            auto checker = std::make_shared<Tembra::UpdateChecker>(m_appDataFolder, QStringLiteral("Tembra_Preferences"));
            checker->UpdateURL = Tembra::UpdateChecker::BuildFeedURL();
            checker->AllowRedirection = true;
            checker->ServerPublicRSAKey = Tembra::UpdateChecker::BuildPublicKey();
            checker->ExecuteAsync();
        } catch (const platform::RuntimeException& e) {
            Log(kAPP, QStringLiteral("Update check failed: ") + e.Message(), false);
        }
        return;
    }
    case 110:
        if (ksAbout* about = ksAbout::Instance()) {
            about->show();
            about->raise();
            about->activateWindow();
        }
        return;
    case 111:
        ksEntryBrowser::ShowEntryBrowser();
        return;
    case 113:
        // Every request makes a new Reports window; it is built hidden.
        (new ksReports())->show();
        return;
    case 114:
        if (wBundleManager* w = wBundleManager::Instance()) {
            w->show();
            w->raise();
            w->activateWindow();
        }
        return;
    default:
        return;
    }
}
