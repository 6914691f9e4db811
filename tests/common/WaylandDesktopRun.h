#pragma once
// A test that needs a Wayland desktop runs itself again inside the private
// headless one of tools/with-wayland-portal.sh and takes that run's outcome as
// its own.
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// The arguments for bash that run script (tools/with-wayland-portal.sh) with
// this executable and only the test named (Suite.Name).
inline QStringList waylandDesktopRerun(const QString& script, const QString& test)
{
    return {script, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), QStringLiteral("--gtest_filter=") + test};
}

// Starts program with arguments (a command line that ends in the rerun above)
// and makes its outcome the calling test's: a pass when the run passed its one
// test. When the script lacks a program of the desktop (exit 77) the test is
// skipped, except where CI is set: the project's scripts set that machine up,
// so there it is a fault. Anything else fails, and so does a run longer than
// timeoutSeconds, which is ended (the script ends its desktop). what names
// the work inside for that message.
inline void expectPassedInWaylandDesktop(const QString& program, const QStringList& arguments, int timeoutSeconds,
                                         const std::string& what)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    ASSERT_TRUE(child.waitForStarted(10000)) << program.toStdString() << " does not start";
    // The script gives up on a part of the desktop that does not come up
    // well before this, and says which.
    if (!child.waitForFinished(timeoutSeconds * 1000)) {
        child.terminate(); // the script ends its desktop
        child.waitForFinished(10000);
        FAIL() << "the headless desktop and " << what << " took longer than " << timeoutSeconds << " s:\n"
               << QString::fromLocal8Bit(child.readAll()).toStdString();
    }
    const QString out = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77) {
        if (qEnvironmentVariableIsEmpty("CI"))
            GTEST_SKIP() << out.trimmed().toStdString();
        FAIL() << out.trimmed().toStdString();
    }
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("SKIPPED"))) << out.toStdString();
}

} // namespace testsupport
