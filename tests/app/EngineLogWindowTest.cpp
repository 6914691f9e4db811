#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A line logged to be shown from a worker opens the log window on the main
// thread, once that thread comes to its events; the line and its box are
// there at once.
TEST(EngineLog, ShowFromAWorkerOpensTheLogWindowOnTheMainThread)
{
    EngineFixture f;
    QThread* shownOn = nullptr;
    f.engine().hooks.showLogWindow = [&] {
        ++f.logWindowShown;
        shownOn = QThread::currentThread();
    };
    std::unique_ptr<QThread> worker(QThread::create(
        [&f] { f.engine().Log(QStringLiteral("APP"), QStringLiteral("Something failed"), true); }));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    EXPECT_EQ(f.engine().AppLog.size(), 1);
    EXPECT_EQ(f.prompter.messages(), QStringList{QStringLiteral("Something failed")});
    EXPECT_EQ(f.logWindowShown, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(f.logWindowShown, 1);
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
}

} // namespace
