#include "report/common/CredentialStore.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

#include <qt6keychain/keychain.h>

namespace reportcommon {
namespace {

constexpr int kAnswerTimeoutMs = 5000;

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
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QEventLoop loop;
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

KeychainCredentialStore& defaultStore()
{
    static KeychainCredentialStore s;
    return s;
}
std::atomic<CredentialStore*> g_store{nullptr};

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
    CredentialStore* s = g_store.load();
    return s ? *s : defaultStore();
}

CredentialStore* setCredentialStore(CredentialStore* store)
{
    CredentialStore* old = g_store.exchange(store);
    return old ? old : &defaultStore();
}

} // namespace reportcommon
