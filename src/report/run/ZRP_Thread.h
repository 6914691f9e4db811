#pragma once
#include "platform/Dictionary.h"
#include "report/run/IRunHost.h"

#include <QMutex>
#include <QQueue>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

namespace ReportRun {

// The worker thread of a report run. The owner gives it the work (the run
// handler), which runs on the worker; what the work reports reaches the owner
// on the thread that made this object (the main thread) as the signals
// HandleEvent and UIUpdate, in the order it was queued within each kind.
//
// The thread itself queues the events "Start" before the work, "Killed" when
// the work ended by an exception (which goes no further) and "Finished" last.
//
// Stopping is cooperative: RequestStop sets a flag that the work checks with
// StopRequested at every step, and calls the stop hook the work set (which
// interrupts its running statement and script). A new run started with
// StartRun drops whatever the earlier runs queued and the owner has not been
// given yet, so only the new run's events and updates arrive.
class ZRP_Thread : public QThread, public IRunHost {
    Q_OBJECT
public:
    using RunHandler = std::function<void(ZRP_Thread& thread)>;

    explicit ZRP_Thread(QObject* parent = nullptr);
    // Stops a running work and waits for it.
    ~ZRP_Thread() override;

    // The work of each run, called on the worker thread. Set while a run is
    // going, it is the work of the next run.
    void setRunHandler(RunHandler handler);
    // Starts a run on the worker (use this, not QThread::start). A run still
    // going is stopped first and waited for; what earlier runs queued is dropped.
    void StartRun();

    // Queues an update for the owner's UIUpdate; callable from any thread.
    // The pusher gives the dictionary up: it does not touch it afterwards.
    void UpdateUI(const platform::Dictionary& update) override;

    // Asks the running work to stop; callable from any thread, returns at once.
    void RequestStop();
    bool StopRequested() const override { return m_stop.load(std::memory_order_acquire); }
    // A function that RequestStop calls on its own thread while it is set (the
    // work sets one that interrupts its statement and script, and clears it
    // with an empty function before those go away; clearing waits for a hook
    // that is running). Set while a stop is already asked for, it is called at once.
    void setStopHook(std::function<void()> hook);

    // Counts the runs started with StartRun.
    quint64 Generation() const { return m_generation.load(std::memory_order_acquire); }

Q_SIGNALS:
    // Raised on the owner's thread: "Start", "Killed" or "Finished".
    void HandleEvent(const QString& name);
    void UIUpdate(const platform::Dictionary& update);

protected:
    void run() final;
    // The work; calls the run handler. A subclass may do its work here instead.
    virtual void Run();

private:
    template <typename T>
    struct Queued {
        quint64 generation;
        T item;
    };

    void PushEvent(const QString& name);
    void PushUIUpdate(platform::Dictionary update);
    void DispatchEvents();
    void armLocked();
    bool queuesEmptyLocked() const { return arsEvents.isEmpty() && arUIUpdates.isEmpty(); }

    mutable QMutex mLock; // guards the queues and m_armed
    QQueue<Queued<QString>> arsEvents;
    QQueue<Queued<platform::Dictionary>> arUIUpdates;
    bool m_armed = false;

    std::atomic<quint64> m_generation{0};
    std::atomic<quint64> m_runGeneration{0};
    std::atomic<bool> m_stop{false};

    QMutex m_hookLock;
    std::function<void()> m_stopHook;
    RunHandler m_handler;
    RunHandler m_runHandler; // the running work's; written only while no run goes
};

} // namespace ReportRun
