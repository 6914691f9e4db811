#include "platform/Exceptions.h"
#include "report/run/ZRP_Thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <sqlite3.h>

using platform::Dictionary;
using ReportRun::ZRP_Thread;

namespace {

Dictionary update(const QString& key, const QString& value)
{
    Dictionary d;
    d.setValue(key, value);
    return d;
}

// Everything the owner is given, in order: event names as they are, updates
// as "key=value"; and whether each came on the main thread.
struct Recorder {
    explicit Recorder(ZRP_Thread& thread)
    {
        QObject::connect(&thread, &ZRP_Thread::HandleEvent, &thread, [this](const QString& name) {
            offMainThread |= QThread::currentThread() != qApp->thread();
            log << name;
        });
        QObject::connect(&thread, &ZRP_Thread::UIUpdate, &thread, [this](const Dictionary& d) {
            offMainThread |= QThread::currentThread() != qApp->thread();
            log << d.Key(0).toString() + QLatin1Char('=') + d.ValueAt(0).toString();
        });
    }
    bool waitForFinished(int count = 1)
    {
        return QTest::qWaitFor([&] { return log.count(QStringLiteral("Finished")) >= count; }, 5000);
    }
    QStringList log;
    bool offMainThread = false;
};

} // namespace

TEST(ZRP_Thread, QueuesAreRaisedOnTheMainThreadOneNameAndOneUpdatePerPass)
{
    ZRP_Thread thread;
    Recorder recorder(thread);
    thread.setRunHandler([](ZRP_Thread& t) {
        t.UpdateUI(update(QStringLiteral("msg"), QStringLiteral("one")));
        t.UpdateUI(update(QStringLiteral("msg"), QStringLiteral("two")));
    });
    thread.StartRun();
    ASSERT_TRUE(thread.wait(5000));
    // Nothing is raised before the main thread's event loop runs; then one
    // tick takes everything, name first in each pass.
    EXPECT_TRUE(recorder.log.isEmpty());
    ASSERT_TRUE(recorder.waitForFinished());
    EXPECT_EQ(recorder.log, QStringList({"Start", "msg=one", "Finished", "msg=two"}));
    EXPECT_FALSE(recorder.offMainThread);
}

TEST(ZRP_Thread, AnExceptionOfTheWorkEndsAsKilled)
{
    ZRP_Thread thread;
    Recorder recorder(thread);
    thread.setRunHandler([](ZRP_Thread& t) {
        t.UpdateUI(update(QStringLiteral("error"), QStringLiteral("no such table")));
        throw platform::DatabaseException(QStringLiteral("no such table"), 1);
    });
    thread.StartRun();
    ASSERT_TRUE(thread.wait(5000));
    ASSERT_TRUE(recorder.waitForFinished());
    EXPECT_EQ(recorder.log, QStringList({"Start", "error=no such table", "Killed", "Finished"}));

    // Not only the program's own exceptions.
    recorder.log.clear();
    thread.setRunHandler([](ZRP_Thread&) { throw 42; });
    thread.StartRun();
    ASSERT_TRUE(recorder.waitForFinished());
    EXPECT_EQ(recorder.log, QStringList({"Start", "Killed", "Finished"}));
}

TEST(ZRP_Thread, TheWorkerNeverWaitsForTheOwnersHandlers)
{
    ZRP_Thread thread;
    QSemaphore firstHandled;
    QSemaphore secondPushed;
    bool workerWentOn = false;
    QStringList seen;
    QObject::connect(&thread, &ZRP_Thread::UIUpdate, &thread, [&](const Dictionary& d) {
        seen << d.ValueAt(0).toString();
        // While this handler runs, the worker can still queue.
        if (seen.size() == 1) {
            firstHandled.release();
            workerWentOn = secondPushed.tryAcquire(1, 5000);
        }
    });
    thread.setRunHandler([&](ZRP_Thread& t) {
        t.UpdateUI(update(QStringLiteral("msg"), QStringLiteral("first")));
        if (!firstHandled.tryAcquire(1, 5000))
            return;
        t.UpdateUI(update(QStringLiteral("msg"), QStringLiteral("second")));
        secondPushed.release();
    });
    thread.StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 10000));
    EXPECT_TRUE(workerWentOn);
    EXPECT_EQ(seen, QStringList({"first", "second"}));
}

TEST(ZRP_Thread, ARestartDropsWhatTheStoppedRunQueued)
{
    ZRP_Thread thread;
    Recorder recorder(thread);
    std::atomic<int> pushed{0};
    thread.setRunHandler([&](ZRP_Thread& t) {
        while (!t.StopRequested()) {
            t.UpdateUI(update(QStringLiteral("page"), QStringLiteral("old")));
            ++pushed;
            QThread::usleep(50);
        }
    });
    thread.StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.load() > 100; }, 5000));
    // Stop and start again at once, from the main thread, before the old
    // run's queue is drained.
    thread.setRunHandler([](ZRP_Thread& t) { t.UpdateUI(update(QStringLiteral("page"), QStringLiteral("new"))); });
    recorder.log.clear();
    thread.StartRun();
    ASSERT_TRUE(thread.wait(5000));
    ASSERT_TRUE(recorder.waitForFinished());
    QTest::qWait(20);
    EXPECT_EQ(recorder.log, QStringList({"Start", "page=new", "Finished"}));
    EXPECT_EQ(thread.Generation(), 2u);
}

TEST(ZRP_Thread, StopReachesALoopingRunAndARunningStatement)
{
    ZRP_Thread thread;
    Recorder recorder(thread);
    // A row loop that checks the flag once per row.
    std::atomic<qint64> rows{0};
    thread.setRunHandler([&](ZRP_Thread& t) {
        for (qint64 i = 0; i < 200000000 && !t.StopRequested(); ++i)
            rows.store(i + 1, std::memory_order_relaxed);
    });
    thread.StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.load() > 1000; }, 5000));
    QElapsedTimer stopTime;
    stopTime.start();
    thread.RequestStop();
    ASSERT_TRUE(thread.wait(5000));
    std::cout << "[ info ] the row loop ended " << stopTime.nsecsElapsed() / 1000 << " us after the stop request\n";
    EXPECT_LT(rows.load(), 200000000);

    // A statement that would run for ever: the hook interrupts it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr), SQLITE_OK);
    std::atomic<bool> stepping{false};
    thread.setRunHandler([&](ZRP_Thread& t) {
        t.setStopHook([db] { sqlite3_interrupt(db); });
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c", -1,
                           &stmt, nullptr);
        stepping = true;
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        t.setStopHook({});
        if (rc == SQLITE_INTERRUPT && t.StopRequested())
            throw platform::DatabaseException(QStringLiteral("interrupted"), rc);
        t.UpdateUI(update(QStringLiteral("msg"), QStringLiteral("step ended with %1").arg(rc)));
    });
    recorder.log.clear();
    thread.StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stepping.load(); }, 5000));
    QThread::msleep(20);
    thread.RequestStop();
    ASSERT_TRUE(thread.wait(5000));
    ASSERT_TRUE(recorder.waitForFinished());
    EXPECT_EQ(recorder.log, QStringList({"Start", "Killed", "Finished"}));
    sqlite3_close(db);
}

TEST(ZRP_Thread, DestroyingTheThreadStopsItsRun)
{
    std::atomic<bool> started{false}, sawStop{false}, ended{false}, hookCalled{false};
    {
        ZRP_Thread thread;
        thread.setRunHandler([&](ZRP_Thread& t) {
            t.setStopHook([&] { hookCalled = true; });
            started = true;
            while (!t.StopRequested())
                QThread::usleep(100);
            sawStop = true;
            t.setStopHook({});
            // The work takes a while to wind down: the destructor waits for it.
            QThread::msleep(50);
            ended = true;
        });
        thread.StartRun();
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
        EXPECT_TRUE(thread.isRunning());
    }
    EXPECT_TRUE(sawStop.load());    // the work ended because it was asked to stop
    EXPECT_TRUE(hookCalled.load()); // its statement and script were interrupted
    EXPECT_TRUE(ended.load());      // and it had ended when the thread went away
}
