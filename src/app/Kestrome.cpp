#include "app/Kestrome.h"
#include "app/Engine.h"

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
