#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/PublishAdapter.h"
#include "app/VIRariva.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "browser/ksBrowser.h"
#include "bundles/ksHookGuard.h"
#include "bundles/wBundleManager.h"
#include "diagnostics/BugReporter.h"
#include "entries/EntryBrowserHooks.h"
#include "prefs/PrefsBundleHost.h"
#include "prefs/ksPreferences.h"
#include "propgrid/MarloxPropertyList.h"
#include "reports/ksReports.h"
#include "ui/UiHooks.h"
#include "update/Tembra.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace {
const QString kAPP = QStringLiteral("APP");

// Drops a pending update so that nothing is installed at quit.
void cancelUpdate(Kestrome&)
{
    Tembra::CancelUpdate();
}
} // namespace

void Kestrome::Open()
{
    SetEngine(std::make_unique<::Engine>());
    ui::InstallEngineHooks(*Engine);
    auto bundleManager = [] {
        Kestrome* a = App();
        return a && a->Engine ? a->Engine->BundleManager.get() : nullptr;
    };
    wBundleManager::ManagerSource = bundleManager;
    prefs::InstallBundleHost(bundleManager, [](const QString& name, platform::Dictionary* laidSettings) {
        Kestrome* a = App();
        return a && a->Engine ? a->Engine->GetPublishBundle(name, laidSettings) : nullptr;
    });
    auto showPreferencesTab = [](int tab) {
        if (ksPreferences* w = ksPreferences::Instance()) {
            w->show();
            w->raise();
            w->activateWindow();
            w->TabPanel1()->setCurrentIndex(tab);
        }
    };
    entries::Hooks().showPreferences = showPreferencesTab;
    // The property grid's messages for the user: logged and shown.
    MarloxPropertyList::setShownMessage([](const QString& message) { VIRariva::DebugLog(message, true); });
    InstallPublishBundles();
    ksBrowser::ShowActivitiesPreferences = [showPreferencesTab] { showPreferencesTab(2); };
    entries::Hooks().jumpToScreenshot = [](const QDateTime& moment, const QString& text) {
        ksBrowser* b = ksBrowser::Instance();
        b->Show();
        return b->DoJumpTo(moment, text);
    };
    Engine->Init();
    // Reports left unsaved when the last session ended are offered at this
    // start, once the event loop runs: a user who never opens the Reports
    // window hears of them too.
    QTimer::singleShot(0, qApp, [] { ksReports::OfferRecoveredReportsAtStart(); });
}

bool Kestrome::CancelClose()
{
    if (!Engine || Engine->SystemShuttingDown)
        return false;
    platform::MessageDialogSpec spec;
    spec.icon = platform::MessageDialogSpec::Icon::Caution;
    spec.cancelVisible = false;
    spec.alternateVisible = true;
    spec.alternateCaption = QStringLiteral("Exit");
    spec.actionCaption = QStringLiteral("Don't Exit");
    spec.message = QStringLiteral("Are you sure you want to exit");
    spec.explanation = QStringLiteral("If you exit Wexmoor Zoruvudiror, we won't be able to record your activity for you.");

    Engine->MakeForeground(true, QStringLiteral("QuitConfirm"));
    const platform::DialogButton answer = platform::prompter().MessageDialog(spec);
    Engine->MakeForeground(false, QStringLiteral("QuitConfirm"));

    switch (answer) {
    case platform::DialogButton::Action:
        Engine->Log(kAPP, QStringLiteral("User didn't quit"), false);
        cancelUpdate(*this);
        return true;
    case platform::DialogButton::Alternate:
        Engine->Log(kAPP, QStringLiteral("User confirmed quit"), false);
        return false;
    case platform::DialogButton::Cancel:
        Engine->Log(kAPP, QStringLiteral("User canceled quit"), false);
        cancelUpdate(*this);
        return true;
    default:
        return true;
    }
}

void Kestrome::Close()
{
    ui::ReleaseAtClose();
    // The analytics thread finishes the turn it is in; the engine's release
    // waits for it a bounded time.
    if (Engine && Engine->GA)
        Engine->GA->Quit();
}

bool Kestrome::CloseReportWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* reports = qobject_cast<ksReports*>(w); reports && reports->isVisible() && !reports->close()) {
            if (Engine)
                Engine->Log(kAPP, QStringLiteral("Quit stopped: a Reports window keeps its unsaved report"), false);
            return false;
        }
    return true;
}

void Kestrome::Quit()
{
    if (CancelClose())
        return;
    if (!CloseReportWindows()) {
        cancelUpdate(*this);
        return;
    }
    if (ksBrowser* b = ksBrowser::Existing(); b && !b->SaveBeforeQuit(!Engine || !Engine->SystemShuttingDown)) {
        cancelUpdate(*this);
        return;
    }
    if (Engine)
        Engine->SaveSettingsAtQuit();
    ksHookGuard::StopAll(); // a hook waiting in a dialog ends instead of running on
    Close();
    QCoreApplication::exit(0);
}

void Kestrome::Activate()
{
    if (QWidget* w = QApplication::focusWidget())
        w->clearFocus();
}

void Kestrome::AppearanceChanged()
{
    if (!Engine)
        return;
    Engine->CreateStatusItem();
    if (Engine->WindowIsOpen(QStringLiteral("ksBrowser")))
        if (ksBrowser* b = ksBrowser::Existing())
            b->AppearanceChanged();
    if (Engine->WindowIsOpen(QStringLiteral("ksPreferences")))
        if (ksPreferences* w = ksPreferences::Existing())
            w->AppearanceChanged();
}

bool Kestrome::UnhandledException(const std::exception& e)
{
    return BugReporter::UnhandledException(e);
}
