#pragma once
#include "bundles/ksBundle.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Runs one hook of one bundle on its own thread. Pollers on the main thread
// wait for Complete; Result and the bundle's last status line are in place
// before Complete turns true, and a run that fails still ends with Complete
// set (and Failed), so no poller waits for ever.
class ksBundleThread : public QThread {
    Q_OBJECT
public:
    ksBundleThread(ksBundlePtr bundle, const QString& hook, bool useCache, const QString& params,
                   QObject* parent = nullptr);
    // Runs job on the thread in place of one bundle's hook (a hook over every
    // bundle that has it, one after the other); Bundle is null, and Result is
    // the text job returns.
    ksBundleThread(std::function<QString()> job, const QString& hook, QObject* parent = nullptr);
    ~ksBundleThread() override;

    const ksBundlePtr Bundle;
    const QString Hook;
    const bool UseCache;
    const QString LastResult;
    // Set before start: the run keeps the main thread's step and time budgets,
    // as a hook that the user waits for (a publication) does.
    bool KeepMainThreadBudgets = false;
    // Set before start: the settings the run brings (a publish destination's),
    // made the bundle's only once the run has the bundle to itself.
    std::optional<platform::Dictionary> RunSettings;

    // Starts thread and calls then with it on the main thread once it has
    // finished. The thread is kept alive until then, by a reference that ends
    // on the main thread: a connection to the thread's own finished signal may
    // be let go on the thread itself, where its last reference would destroy
    // the thread from inside. Main thread only.
    static void StartThen(std::shared_ptr<ksBundleThread> thread, std::function<void(ksBundleThread&)> then);
    // Keeps a thread that may still run, and that nothing else holds, alive
    // until it has finished, with its last reference ending on the main
    // thread. Main thread only.
    static void KeepUntilFinished(std::shared_ptr<ksBundleThread> thread);

    // Waits, up to timeoutMs in all, for every hook thread that still runs;
    // for the end of the program, after every hook was told to stop. False
    // when one was still running at the end.
    static bool WaitForRunning(int timeoutMs);

    bool Complete() const { return m_complete.load(std::memory_order_acquire); }
    // For a creator that answers from the hook cache without running.
    void setComplete(bool on) { m_complete.store(on, std::memory_order_release); }
    // True when the run ended by an exception.
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }

    QString Result() const;
    void setResult(const QString& result);
    // The outcome of the run it made with RunSettings, taken on this thread
    // when the script ended; in place before Complete turns true. A run that
    // ended by an exception counts as a script error.
    ksBundle::RunOutcome Outcome() const;

protected:
    void run() override;

private:
    const std::function<QString()> m_job;
    mutable QMutex m_mutex;
    QString m_result;
    ksBundle::RunOutcome m_outcome;
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_failed{false};
};
