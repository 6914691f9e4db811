#include "report/common/CredentialStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <memory>

#include <qt6keychain/keychain.h>

namespace reportcommon {
namespace {

constexpr int kAnswerTimeoutMs = 5000;

// The keychain job in progress, if any. When the application object goes,
// a job still waiting is ended at once: its thread's event loop stops
// answering without the application, and the end of the process must not
// find a thread at work.
QMutex g_jobLock;
QEventLoop* g_jobLoop = nullptr;
bool g_closing = false;

void endJobsAtClose()
{
    QMutexLocker lock(&g_jobLock);
    g_closing = true;
    if (g_jobLoop)
        QMetaObject::invokeMethod(g_jobLoop, &QEventLoop::quit, Qt::QueuedConnection);
}

CredentialStore::Result resultOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError: return CredentialStore::Result::Ok;
    case QKeychain::EntryNotFound: return CredentialStore::Result::NotFound;
    default: return CredentialStore::Result::Unavailable;
    }
}

// Runs one keychain job on a thread of its own with its own event loop, so the
// caller's thread waits without spinning an event loop of its own.
template <typename MakeJob, typename OnDone>
CredentialStore::Result runJob(MakeJob makeJob, OnDone onDone)
{
    CredentialStore::Result result = CredentialStore::Result::Unavailable;
    // A keychain job needs the application object; once it is gone (calls
    // still queued at the end of the process) no store can answer.
    if (!QCoreApplication::instance())
        return result;
    {
        QMutexLocker lock(&g_jobLock);
        if (g_closing)
            return result;
    }
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QEventLoop loop;
        {
            QMutexLocker lock(&g_jobLock);
            if (g_closing)
                return;
            g_jobLoop = &loop;
        }
        struct Unregister {
            ~Unregister()
            {
                QMutexLocker lock(&g_jobLock);
                g_jobLoop = nullptr;
            }
        } unregister;
        std::unique_ptr<QKeychain::Job> job(makeJob());
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        bool finished = false;
        QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        if (!finished)
            loop.exec();
        if (finished) {
            result = resultOf(*job);
            if (result == CredentialStore::Result::Ok)
                onDone(*job);
        }
    }));
    worker->start();
    worker->wait();
    return result;
}

// Made once and kept to the end of the process: the store's thread may still
// be waiting on a store that does not answer when the process ends.
KeychainCredentialStore& defaultStore()
{
    static KeychainCredentialStore* s = new KeychainCredentialStore;
    return *s;
}
std::atomic<CredentialStore*> g_store{nullptr};

// Set while work posted after the store's thread was abandoned runs: the
// store then answers Unavailable without being asked.
thread_local bool t_storeClosed = false;

class ClosedStore : public CredentialStore {
public:
    Result read(const QString&, const QString&, QString*) override { return Result::Unavailable; }
    Result write(const QString&, const QString&, const QString&) override { return Result::Unavailable; }
};

void credentialThreadStopAtClose();

// The thread that makes every call to the store, one after another.
class CredentialThread {
public:
    ~CredentialThread() { stop(); }

    void post(std::function<void()> work)
    {
        QMutexLocker lock(&m_lock);
        if (m_abandoned) {
            // The store's thread was left waiting on a store that does not
            // answer, and the queue is closed: no second thread takes it up.
            // The work runs on the main thread with the store answering
            // Unavailable, so whoever waits for its answer hears it.
            lock.unlock();
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [work = std::move(work)] {
                        const bool was = t_storeClosed;
                        t_storeClosed = true;
                        work();
                        t_storeClosed = was;
                    },
                    Qt::QueuedConnection);
            return;
        }
        m_queue.push_back(std::move(work));
        ++m_posted;
        if (!m_thread) {
            m_thread.reset(QThread::create([this] { loop(); }));
            m_thread->setObjectName(QStringLiteral("credential store"));
            m_thread->start();
            // The store's calls need the application object; finish them
            // while it is there.
            QCoreApplication* app = QCoreApplication::instance();
            if (app && !m_quitHooked) {
                m_quitHooked = true;
                QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { stop(); });
                qAddPostRoutine([] {
                    endJobsAtClose();
                    credentialThreadStopAtClose();
                });
            }
        }
        m_wake.wakeAll();
    }

    bool waitIdle(int timeoutMs)
    {
        QMutexLocker lock(&m_lock);
        const quint64 target = m_posted;
        QDeadlineTimer deadline(timeoutMs);
        while (m_done < target)
            if (!m_idle.wait(&m_lock, deadline))
                return m_done >= target;
        return true;
    }

    void stop()
    {
        std::unique_ptr<QThread> thread;
        {
            QMutexLocker lock(&m_lock);
            m_stopping = true;
            m_wake.wakeAll();
            thread = std::move(m_thread);
        }
        // A store that does not answer must not hold up the end of the
        // program: past its own answer time the thread is left to the end of
        // the process (it only waits on the store).
        bool abandoned = false;
        if (thread && !thread->wait(QDeadlineTimer(kAnswerTimeoutMs + 1000))) {
            (void)thread.release();
            abandoned = true;
        }
        // A thread left behind still finishes what was queued before, one
        // call after another, and then ends; the queue stays closed for good.
        QMutexLocker lock(&m_lock);
        if (abandoned)
            m_abandoned = true;
        m_stopping = m_abandoned;
    }

private:
    void loop()
    {
        QMutexLocker lock(&m_lock);
        for (;;) {
            while (m_queue.empty() && !m_stopping)
                m_wake.wait(&m_lock);
            if (m_queue.empty())
                return; // stopping, and nothing left to do
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            lock.relock();
            ++m_done;
            m_idle.wakeAll();
        }
    }

    QMutex m_lock;
    QWaitCondition m_wake;
    QWaitCondition m_idle;
    std::deque<std::function<void()>> m_queue;
    std::unique_ptr<QThread> m_thread;
    quint64 m_posted = 0;
    quint64 m_done = 0;
    bool m_stopping = false;
    bool m_abandoned = false; // the thread was left to the end of the process
    bool m_quitHooked = false;
};

CredentialThread& credentialThread()
{
    (void)defaultStore(); // made first, so that it outlives the thread's last calls
    // Kept to the end of the process: quitting finishes the queued calls (see
    // post), and a call still waiting then must not hold up the exit.
    static CredentialThread* t = new CredentialThread;
    return *t;
}

void credentialThreadStopAtClose()
{
    credentialThread().stop();
}


} // namespace

CredentialStore::Result KeychainCredentialStore::read(const QString& service, const QString& account, QString* secret)
{
    return runJob(
        [&] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        },
        [&](QKeychain::Job& job) {
            if (secret)
                *secret = static_cast<QKeychain::ReadPasswordJob&>(job).textData();
        });
}

CredentialStore::Result KeychainCredentialStore::write(const QString& service, const QString& account, const QString& secret)
{
    return runJob(
        [&] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(account);
            job->setTextData(secret);
            return job;
        },
        [](QKeychain::Job&) {});
}

CredentialStore& credentialStore()
{
    if (t_storeClosed) {
        static ClosedStore closed;
        return closed;
    }
    CredentialStore* s = g_store.load();
    return s ? *s : defaultStore();
}

CredentialStore* setCredentialStore(CredentialStore* store)
{
    CredentialStore* old = g_store.exchange(store);
    return old ? old : &defaultStore();
}

void runOnCredentialThread(std::function<void()> work)
{
    credentialThread().post(std::move(work));
}

bool waitForCredentialThread(int timeoutMs)
{
    return credentialThread().waitIdle(timeoutMs);
}

} // namespace reportcommon
