// libpipewire is opened by the screen-cast frames only: an X11 desktop never
// maps it, and a machine without it gets a log line instead of a crash.
#include "platform/DebugLog.h"
#include "platform/screen/PipeWireFrames.h"
#include "platform/screen/PipeWireLoader.h"
#include "platform/screen/ScreenSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform;
using namespace platform::screen;

namespace {

bool pipeWireMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libpipewire-0.3.so");
}

} // namespace

TEST(PipeWireLoading, OnlyTheScreenCastFramesMapTheLibrary)
{
    ASSERT_FALSE(pipeWireMapped()) << "libpipewire is linked into the program";

    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "x11");
    ScreenSource& source = screenSource();
    const QList<Display> list = source.displays();
    if (!list.isEmpty())
        source.grab(list.first());
    EXPECT_FALSE(pipeWireMapped());

    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    {
        PipeWireFrames frames(fds[0], {});
        EXPECT_TRUE(pipeWireMapped());
    }
    ::close(fds[1]);
}

TEST(PipeWireLoading, ALibraryThatCannotBeUsedIsNamedWithTheReason)
{
    struct Case {
        const char* library;
        const char* reason;
    };
    for (const Case& c : {Case{"libkestrome-no-such-library.so.0", "libkestrome-no-such-library.so.0"},
                          Case{"libc.so.6", "pw_init"}}) {
        SCOPED_TRACE(c.library);
        PipeWireApi api;
        QString error;
        EXPECT_FALSE(openPipeWire(c.library, api, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.library))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(api.init, nullptr);
        EXPECT_EQ(api.streamQueueBuffer, nullptr);
    }
}

// libpipewire hidden from the loader: the library path of a child run of this
// test finds an unusable libpipewire-0.3.so.0 before the installed one, so
// the case is made on a machine that has PipeWire as well as on one without.
TEST(PipeWireMissing, TheFramesFailWithALogLine)
{
    if (qEnvironmentVariableIsEmpty("KS_TEST_PIPEWIRE_MISSING")) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile fake(dir.filePath(QStringLiteral("libpipewire-0.3.so.0")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), dir.path());
        env.insert(QStringLiteral("KS_TEST_PIPEWIRE_MISSING"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PipeWireMissing.TheFramesFailWithALogLine")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QLatin1String("SKIPPED"))) << out.toStdString();
        return;
    }

    DebugLogCapture log;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    {
        PipeWireFrames frames(fds[0], {1, 2});
        EXPECT_FALSE(frames.isConnected());
        EXPECT_TRUE(frames.frame(0, 10).isNull());
        EXPECT_TRUE(frames.frameSize(0).isEmpty());
    }
    EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1) << "the descriptor is left open";
    ::close(fds[1]);
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines()[0].startsWith(QLatin1String("Screen capture: cannot load libpipewire-0.3.so.0: ")))
        << log.lines()[0].toStdString();
    EXPECT_TRUE(log.lines()[0].contains(QLatin1String("file too short"))) << log.lines()[0].toStdString();
}
