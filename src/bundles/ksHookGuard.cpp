#include "bundles/ksHookGuard.h"

#include "platform/UserWait.h"
#include "platform/script/XojoScript.h"

#include <atomic>
#include <thread>

namespace ksHookGuard {

namespace {

// A fixed table, so that StopAll neither allocates nor locks. A slot's users
// count keeps its script alive while StopAll looks at it: the owner empties
// the slot and then waits until no StopAll is inside it.
struct Slot {
    std::atomic<platform::XojoScript*> script{nullptr};
    std::atomic<int> users{0};
};

constexpr int kSlots = 64;
Slot g_slots[kSlots];
std::atomic<bool> g_stopping{false};
std::atomic<qint64> g_mainThreadSteps{kDefaultMainThreadSteps};
std::atomic<qint64> g_mainThreadMilliseconds{kDefaultMainThreadMilliseconds};

// The hook script running on this thread (the innermost one).
thread_local platform::XojoScript* t_running = nullptr;
thread_local bool t_mainThreadBudgets = false;

void userWait(bool begins)
{
    if (platform::XojoScript* script = t_running) {
        if (begins)
            script->beginWaiting();
        else
            script->endWaiting();
    }
}

static_assert(std::atomic<platform::XojoScript*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void StopAll() noexcept
{
    g_stopping.store(true);
    for (Slot& slot : g_slots) {
        slot.users.fetch_add(1);
        if (platform::XojoScript* script = slot.script.load())
            script->Interrupt();
        slot.users.fetch_sub(1);
    }
}

bool Stopping() noexcept
{
    return g_stopping.load();
}

void Resume() noexcept
{
    g_stopping.store(false);
}

qint64 MainThreadStepBudget() noexcept
{
    return g_mainThreadSteps.load();
}

void SetMainThreadStepBudget(qint64 steps) noexcept
{
    g_mainThreadSteps.store(steps < 0 ? 0 : steps);
}

qint64 MainThreadTimeBudget() noexcept
{
    return g_mainThreadMilliseconds.load();
}

void SetMainThreadTimeBudget(qint64 milliseconds) noexcept
{
    g_mainThreadMilliseconds.store(milliseconds < 0 ? 0 : milliseconds);
}

MainThreadBudgets::MainThreadBudgets() noexcept : m_previous(t_mainThreadBudgets)
{
    t_mainThreadBudgets = true;
}

MainThreadBudgets::~MainThreadBudgets()
{
    t_mainThreadBudgets = m_previous;
}

bool KeepsMainThreadBudgets() noexcept
{
    return t_mainThreadBudgets;
}

Running::Running(platform::XojoScript& script) noexcept : m_previous(t_running)
{
    static const bool hooked = [] {
        platform::setUserWaitHook(&userWait);
        return true;
    }();
    (void)hooked;
    t_running = &script;
    for (int i = 0; i < kSlots; ++i) {
        platform::XojoScript* expected = nullptr;
        if (g_slots[i].script.compare_exchange_strong(expected, &script)) {
            m_slot = i;
            break;
        }
    }
    // A stop that came before the slot was taken still reaches this run.
    if (g_stopping.load())
        script.Interrupt();
}

Running::~Running()
{
    t_running = m_previous;
    if (m_slot < 0)
        return;
    Slot& slot = g_slots[m_slot];
    slot.script.store(nullptr);
    while (slot.users.load() != 0)
        std::this_thread::yield();
}

} // namespace ksHookGuard
