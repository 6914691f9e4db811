#pragma once
#include <QtGlobal>

namespace platform {
class XojoScript;
}

// Keeps hook scripts from holding the program.
//
// A hook that runs on the main thread gets a step budget (calls and backward
// jumps) and a time budget, so a runaway loop ends as a run-time error
// instead of freezing the event loop. Quitting, and a termination signal, stop every running hook at
// its next step and make every later hook stop at once.
namespace ksHookGuard {

// Stops every running hook and every later one. Safe from any thread and from
// a signal handler (only lock-free atomic stores and loads).
void StopAll() noexcept;
// True once StopAll was called (until Resume).
bool Stopping() noexcept;
// Lets hooks run again after StopAll; for tests.
void Resume() noexcept;

// The steps a hook may take on the main thread; 0 means no budget.
constexpr qint64 kDefaultMainThreadSteps = 20'000'000;
qint64 MainThreadStepBudget() noexcept;
void SetMainThreadStepBudget(qint64 steps) noexcept;

// The wall time a hook may run on the main thread, in milliseconds; 0 means
// no budget. It ends a loop whose every turn is heavy, which the step budget
// lets run for minutes. Time the hook waits for the user or for a server
// with a time-out of its own does not count.
constexpr qint64 kDefaultMainThreadMilliseconds = 5'000;
qint64 MainThreadTimeBudget() noexcept;
void SetMainThreadTimeBudget(qint64 milliseconds) noexcept;

// A worker that runs a hook in the main thread's place (a publication, which
// the user starts and waits for) keeps the main thread's budgets, so that a
// runaway script still ends as it would there. Marks the calling thread for
// the scope's lifetime.
class MainThreadBudgets {
public:
    MainThreadBudgets() noexcept;
    ~MainThreadBudgets();
    MainThreadBudgets(const MainThreadBudgets&) = delete;
    MainThreadBudgets& operator=(const MainThreadBudgets&) = delete;

private:
    bool m_previous;
};
// True on a thread inside a MainThreadBudgets scope.
bool KeepsMainThreadBudgets() noexcept;

// Registers a running script with StopAll for its lifetime. When StopAll was
// already called, the script is stopped at once. While it is registered, the
// time the program waits for the user in any box, prompt or dialog asked for
// on this thread is not counted against the script's time budget.
class Running {
public:
    explicit Running(platform::XojoScript& script) noexcept;
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int m_slot = -1;
    platform::XojoScript* m_previous = nullptr;
};

} // namespace ksHookGuard
