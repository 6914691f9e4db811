#include "capture/CaptureSetup.h"
#include "app/Engine.h"
#include "capture/ActivityLists.h"
#include "capture/CleanupTimer.h"
#include "capture/Servicetimer.h"
#include "capture/TimeEntries.h"
#include "capture/Zoruvudiror.h"
#include "app/Kestrome.h"
#include "platform/Prompter.h"
#include "platform/screen/PortalScreenSource.h"
#include "platform/screen/ScreenSource.h"

namespace capture {

void CreateTimers(Engine& engine)
{
    // On a Wayland desktop the screen is recorded through the desktop portal:
    // the permission the user gave once is handed back at every start, and a
    // refusal or a missing portal is told once. These come on this thread.
    platform::screen::PortalHooks hooks;
    hooks.restoreToken = engine.GetScreenCastToken();
    hooks.tokenChanged = [](const QString& token) {
        if (Kestrome* app = App())
            app->WithEngine([&](Engine& e) { e.SetScreenCastToken(token); });
    };
    hooks.unavailable = [](const QString& message) {
        Kestrome* app = App();
        if (!app || !app->WithEngine([&](Engine& e) { e.Log(QStringLiteral("APP"), message, false); }))
            return;
        platform::prompter().ErrorBox(message, platform::MessageDialogSpec::Icon::Caution);
    };
    platform::screen::setPortalHooks(std::move(hooks));
    // The portal is asked now, not at the first tick: it answers on a thread
    // of its own while the first interval runs, so the first tick has its
    // displays.
    if (platform::screen::isWaylandSession())
        platform::screen::screenSource();

    auto service = std::make_unique<Servicetimer>();
    service->setSingleShot(false);
    service->setInterval(5000);
    service->start();
    engine.ServiceTimer = std::move(service);

    auto cleanup = std::make_unique<CleanupTimer>();
    cleanup->setSingleShot(false);
    cleanup->setInterval(14400000);
    cleanup->start();
    // What a write cut off by the end of the last run left goes now, not
    // four hours from now.
    cleanup->RemoveLeftovers(engine);
    engine.CleanupTimer = std::move(cleanup);
}

void CreateStores(Engine& engine)
{
    engine.Zoruvudiror = std::make_shared<modScreenshots::Zoruvudiror>();
    engine.TimeEntries = std::make_shared<modScreenshots::TimeEntries>();
    engine.hooks.refreshActivityLists = [] { modScreenshots::RefreshAllJobLists(); };
}

} // namespace capture
