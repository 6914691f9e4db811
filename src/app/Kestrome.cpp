#include "app/Kestrome.h"
#include "app/Engine.h"
#include "platform/AppLog.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {
std::atomic<Kestrome*> g_app{nullptr};
}

Kestrome::Kestrome()
{
    g_app.store(this);
    // The libraries below the application (the report engine, the updater)
    // write to the running program's log. The engine is looked up at each
    // line, so a line after the program has gone reaches the debug log.
    platform::setAppLogHooks({
        [](const QString& line) {
            Kestrome* app = App();
            if (app && app->Engine)
                app->Engine->Log(QStringLiteral("APP"), line, false);
            else
                platform::DebugLog(line);
        },
        [] {
            Kestrome* app = App();
            if (app && app->Engine && app->Engine->hooks.showLogWindow)
                app->Engine->hooks.showLogWindow();
        },
    });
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
    SetEngine(nullptr);
    UpdateInitiater.reset();
}

void Kestrome::SetEngine(std::unique_ptr<::Engine> engine)
{
    std::unique_ptr<::Engine> old;
    {
        std::unique_lock lock(m_engineMutex);
        old = std::exchange(Engine, std::move(engine));
    }
    // Released outside the lock: the capture worker, joined while the old
    // engine goes, may be waiting in WithEngine.
    old.reset();
}

bool Kestrome::WithEngine(const std::function<void(::Engine&)>& f)
{
    std::shared_lock lock(m_engineMutex);
    if (!Engine)
        return false;
    f(*Engine);
    return true;
}

Engine& RequireEngine()
{
    Kestrome* app = App();
    if (!app || !app->Engine)
        throw platform::NilObjectException(QStringLiteral("The application engine does not exist."));
    return *app->Engine;
}
