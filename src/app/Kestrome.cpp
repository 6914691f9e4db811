#include "app/Kestrome.h"
#include "app/Engine.h"
#include "platform/Exceptions.h"

#include <atomic>

namespace {
std::atomic<Kestrome*> g_app{nullptr};
}

Kestrome::Kestrome()
{
    g_app.store(this);
}

Kestrome::~Kestrome()
{
    ReleaseEngineAndUpdate();
    Kestrome* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

Kestrome* App()
{
    return g_app.load();
}

void Kestrome::ReleaseEngineAndUpdate()
{
    Engine.reset();
    UpdateInitiater.reset();
}

Engine& RequireEngine()
{
    Kestrome* app = App();
    if (!app || !app->Engine)
        throw platform::NilObjectException(QStringLiteral("The application engine does not exist."));
    return *app->Engine;
}
