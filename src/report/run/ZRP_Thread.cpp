#include "report/run/ZRP_Thread.h"

#include "platform/Exceptions.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QtDebug>
#include <optional>

namespace ReportRun {

namespace {
// One dispatch hands over what is queued for at most this long, then leaves
// the rest to a queued call of its own, so that a run pushing without pause
// never holds up the owner's event loop.
constexpr qint64 kDispatchBudgetMs = 50;
} // namespace

ZRP_Thread::ZRP_Thread(QObject* parent) : QThread(parent)
{
    qRegisterMetaType<platform::Dictionary>();
}

ZRP_Thread::~ZRP_Thread()
{
    RequestStop();
    wait();
}

void ZRP_Thread::setRunHandler(RunHandler handler)
{
    m_handler = std::move(handler);
}

void ZRP_Thread::StartRun()
{
    if (isRunning()) {
        RequestStop();
        wait();
    }
    {
        QMutexLocker lock(&mLock);
        const quint64 generation = m_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
        m_runGeneration.store(generation, std::memory_order_release);
        arsEvents.clear();
        arUIUpdates.clear();
    }
    m_stop.store(false, std::memory_order_release);
    m_runHandler = m_handler;
    start();
}

void ZRP_Thread::UpdateUI(const platform::Dictionary& update)
{
    PushUIUpdate(update);
}

void ZRP_Thread::RequestStop()
{
    m_stop.store(true, std::memory_order_release);
    QMutexLocker lock(&m_hookLock);
    if (m_stopHook)
        m_stopHook();
}

void ZRP_Thread::setStopHook(std::function<void()> hook)
{
    QMutexLocker lock(&m_hookLock);
    m_stopHook = std::move(hook);
    if (m_stopHook && StopRequested())
        m_stopHook();
}

void ZRP_Thread::run()
{
    PushEvent(QStringLiteral("Start"));
    try {
        Run();
    } catch (const platform::RuntimeException& e) {
        qInfo().noquote() << "Report run ended by" << e.TypeName() << e.Message();
        PushEvent(QStringLiteral("Killed"));
    } catch (const std::exception& e) {
        qInfo().noquote() << "Report run ended by an exception:" << e.what();
        PushEvent(QStringLiteral("Killed"));
    } catch (...) {
        qInfo() << "Report run ended by an exception";
        PushEvent(QStringLiteral("Killed"));
    }
    // The hook belongs to the work that ended.
    setStopHook({});
    PushEvent(QStringLiteral("Finished"));
}

void ZRP_Thread::Run()
{
    if (m_runHandler)
        m_runHandler(*this);
}

void ZRP_Thread::PushEvent(const QString& name)
{
    QMutexLocker lock(&mLock);
    arsEvents.enqueue({m_runGeneration.load(std::memory_order_acquire), name});
    armLocked();
}

void ZRP_Thread::PushUIUpdate(platform::Dictionary update)
{
    QMutexLocker lock(&mLock);
    arUIUpdates.enqueue({m_runGeneration.load(std::memory_order_acquire), std::move(update)});
    armLocked();
}

void ZRP_Thread::armLocked()
{
    if (m_armed)
        return;
    m_armed = true;
    QMetaObject::invokeMethod(this, [this] { DispatchEvents(); }, Qt::QueuedConnection);
}

void ZRP_Thread::DispatchEvents()
{
    {
        QMutexLocker lock(&mLock);
        m_armed = false;
    }
    QElapsedTimer budget;
    budget.start();
    for (;;) {
        std::optional<QString> name;
        std::optional<platform::Dictionary> update;
        {
            // Each pass takes one event name and one update under the lock and
            // raises them without it, so the worker never waits for a handler.
            QMutexLocker lock(&mLock);
            const quint64 current = m_generation.load(std::memory_order_acquire);
            while (!arsEvents.isEmpty() && arsEvents.head().generation != current)
                arsEvents.dequeue();
            while (!arUIUpdates.isEmpty() && arUIUpdates.head().generation != current)
                arUIUpdates.dequeue();
            if (queuesEmptyLocked())
                return;
            if (!arsEvents.isEmpty())
                name = arsEvents.dequeue().item;
            if (!arUIUpdates.isEmpty())
                update = arUIUpdates.dequeue().item;
        }
        try {
            if (name)
                Q_EMIT HandleEvent(*name);
            if (update)
                Q_EMIT UIUpdate(*update);
        } catch (...) {
            // What is still queued is handed over by a later dispatch.
            QMutexLocker lock(&mLock);
            if (!queuesEmptyLocked())
                armLocked();
            throw;
        }
        if (budget.elapsed() >= kDispatchBudgetMs) {
            QMutexLocker lock(&mLock);
            if (!queuesEmptyLocked())
                armLocked();
            return;
        }
    }
}

} // namespace ReportRun
