#include "capture/CaptureSetup.h"
#include "app/Engine.h"
#include "capture/ActivityLists.h"
#include "capture/CleanupTimer.h"
#include "capture/Servicetimer.h"
#include "capture/TimeEntries.h"
#include "capture/Zoruvudiror.h"

namespace capture {

void CreateTimers(Engine& engine)
{
    auto service = std::make_unique<Servicetimer>();
    service->setSingleShot(false);
    service->setInterval(5000);
    service->start();
    engine.ServiceTimer = std::move(service);

    auto cleanup = std::make_unique<CleanupTimer>();
    cleanup->setSingleShot(false);
    cleanup->setInterval(14400000);
    cleanup->start();
    engine.CleanupTimer = std::move(cleanup);
}

void CreateStores(Engine& engine)
{
    engine.Zoruvudiror = std::make_shared<modScreenshots::Zoruvudiror>();
    engine.TimeEntries = std::make_shared<modScreenshots::TimeEntries>();
    engine.hooks.refreshActivityLists = [] { modScreenshots::RefreshAllJobLists(); };
}

} // namespace capture
