// The credential store's thread once it was left waiting on a store that
// does not answer. A program of its own: the thread is the process's one,
// and after this nothing else may use it.
#include "report/common/CredentialStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <atomic>

#include <gtest/gtest.h>

using reportcommon::CredentialStore;

namespace {

// Answers a read only when released.
class HeldStore : public CredentialStore {
public:
    Result read(const QString&, const QString&, QString*) override
    {
        entered.release();
        gate.acquire();
        return Result::Ok;
    }
    Result write(const QString&, const QString&, const QString&) override { return Result::Ok; }
    QSemaphore entered, gate;
};

TEST(CredentialThread, AThreadLeftWaitingTakesNoNewWorkAndNoSecondThreadStarts)
{
    HeldStore store;
    CredentialStore* previous = reportcommon::setCredentialStore(&store);
    std::atomic<bool> firstDone{false};
    reportcommon::runOnCredentialThread([&] {
        reportcommon::credentialStore().read(QStringLiteral("s"), QStringLiteral("a"), nullptr);
        firstDone = true;
    });
    ASSERT_TRUE(store.entered.tryAcquire(1, 10000));
    // Quitting stops the thread; the store does not answer in time, so the
    // thread is left to the end of the process.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));

    std::atomic<bool> ran{false};
    CredentialStore::Result seen = CredentialStore::Result::Ok;
    QThread* ranOn = nullptr;
    reportcommon::runOnCredentialThread([&] {
        seen = reportcommon::credentialStore().read(QStringLiteral("s"), QStringLiteral("a"), nullptr);
        ranOn = QThread::currentThread();
        ran = true;
    });
    QElapsedTimer t;
    t.start();
    while (!ran && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The later work was answered as by a store that is not there, without
    // asking the store and not beside the thread still waiting on it.
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, CredentialStore::Result::Unavailable);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_FALSE(store.entered.tryAcquire(1, 0));

    store.gate.release(2);
    t.restart();
    while (!firstDone && t.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_TRUE(firstDone);
    t.restart();
    while (!ran && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(100); // the left thread ends its loop
    reportcommon::setCredentialStore(previous);
}

} // namespace
