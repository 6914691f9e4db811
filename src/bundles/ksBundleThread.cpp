#include "bundles/ksBundleThread.h"

#include "bundles/ksHookGuard.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <optional>

namespace {
// Every hook thread that exists; the lock is held while one is waited for.
QMutex& threadsMutex()
{
    static QMutex m;
    return m;
}
QSet<ksBundleThread*>& threads()
{
    static QSet<ksBundleThread*> set;
    return set;
}
// The threads kept alive for a call on the main thread after they finish;
// touched on the main thread only. Kept to the end of the process.
QHash<ksBundleThread*, std::shared_ptr<ksBundleThread>>& kept()
{
    static auto* map = new QHash<ksBundleThread*, std::shared_ptr<ksBundleThread>>;
    return *map;
}
} // namespace

void ksBundleThread::StartThen(std::shared_ptr<ksBundleThread> thread, std::function<void(ksBundleThread&)> then)
{
    if (!thread)
        return;
    ksBundleThread* t = thread.get();
    kept().insert(t, std::move(thread));
    // The slot holds no reference to the thread: wherever the connection is
    // let go, the thread lives on until the slot has run on the main thread.
    QObject::connect(
        t, &QThread::finished, QCoreApplication::instance(),
        [t, then = std::move(then)] {
            const std::shared_ptr<ksBundleThread> self = kept().take(t);
            if (self && then)
                then(*self);
        },
        Qt::SingleShotConnection);
    t->start();
}

void ksBundleThread::KeepUntilFinished(std::shared_ptr<ksBundleThread> thread)
{
    // Another holder (a run started with StartThen) keeps it already.
    if (!thread || thread.use_count() > 1 || thread->isFinished())
        return;
    ksBundleThread* t = thread.get();
    kept().insert(t, std::move(thread));
    const QMetaObject::Connection c = QObject::connect(
        t, &QThread::finished, QCoreApplication::instance(), [t] { kept().remove(t); }, Qt::SingleShotConnection);
    // Finished meanwhile: its signal may have gone before the connection.
    if (t->isFinished()) {
        QObject::disconnect(c);
        kept().remove(t);
    }
}

ksBundleThread::ksBundleThread(ksBundlePtr bundle, const QString& hook, bool useCache, const QString& params,
                               QObject* parent)
    : QThread(parent), Bundle(std::move(bundle)), Hook(hook), UseCache(useCache), LastResult(params)
{
    QMutexLocker lock(&threadsMutex());
    threads().insert(this);
}

ksBundleThread::ksBundleThread(std::function<QString()> job, const QString& hook, QObject* parent)
    : QThread(parent), Hook(hook), UseCache(false), m_job(std::move(job))
{
    QMutexLocker lock(&threadsMutex());
    threads().insert(this);
}

ksBundleThread::~ksBundleThread()
{
    {
        QMutexLocker lock(&threadsMutex());
        threads().remove(this);
    }
    // A hook cannot be stopped from outside; wait for it rather than destroy
    // a running thread.
    wait();
}

bool ksBundleThread::WaitForRunning(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&threadsMutex());
    bool all = true;
    for (ksBundleThread* t : std::as_const(threads()))
        all = t->wait(deadline) && all;
    return all;
}

QString ksBundleThread::Result() const
{
    QMutexLocker lock(&m_mutex);
    return m_result;
}

void ksBundleThread::setResult(const QString& result)
{
    QMutexLocker lock(&m_mutex);
    m_result = result;
}

ksBundle::RunOutcome ksBundleThread::Outcome() const
{
    QMutexLocker lock(&m_mutex);
    return m_outcome;
}

void ksBundleThread::run()
{
    m_complete.store(false, std::memory_order_release);
    m_failed.store(false, std::memory_order_release);
    QString result;
    ksBundle::RunOutcome outcome;
    bool failed = false;
    // Exceptions never leave a thread's run.
    try {
        std::optional<ksHookGuard::MainThreadBudgets> budgets;
        if (KeepMainThreadBudgets)
            budgets.emplace();
        if (m_job)
            result = m_job();
        else if (Bundle && RunSettings)
            result = Bundle->RunHookWith(*RunSettings, Hook, UseCache, LastResult, &outcome);
        else if (Bundle)
            result = Bundle->RunHook(Hook, UseCache, LastResult);
    } catch (const platform::RuntimeException& e) {
        failed = true;
        ksBundle::LogApp(QStringLiteral("Bundle thread for hook ") + Hook + QStringLiteral(" failed: ") + e.TypeName()
                         + QStringLiteral(" ") + e.Message());
    } catch (const std::exception& e) {
        failed = true;
        ksBundle::LogApp(QStringLiteral("Bundle thread for hook ") + Hook + QStringLiteral(" failed: ")
                         + QString::fromUtf8(e.what()));
    } catch (...) {
        failed = true;
        ksBundle::LogApp(QStringLiteral("Bundle thread for hook ") + Hook + QStringLiteral(" failed"));
    }
    if (failed && !outcome.refused) {
        outcome.scriptRan = true;
        outcome.scriptError = true;
    }
    setResult(result);
    {
        QMutexLocker lock(&m_mutex);
        m_outcome = outcome;
    }
    m_failed.store(failed, std::memory_order_release);
    m_complete.store(true, std::memory_order_release);
}
