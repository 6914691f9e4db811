// The whole program in a real X display with a tray host: it starts, puts its
// icon in the tray, writes its first-start files and ends cleanly on SIGTERM.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

TEST(Program, StartsInTheTrayAndQuitsOnSigterm)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display with a tray host (tools/with-tray-display.sh)";
    QTemporaryDir home;
    // Usage analytics off, so the program sends nothing anywhere; the file has
    // nothing else, so every other setting starts from its default.
    const QString folder = QDir(home.path()).filePath(QStringLiteral("Kestrome"));
    QDir().mkpath(folder);
    {
        QFile f(QDir(folder).filePath(QStringLiteral("Kestrome.preferences")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("appAnalyticsEnabled\t-1\n");
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KESTROME_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    QByteArray output;
    const bool inTray = waitFor([&] {
        program.waitForReadyRead(50);
        output += program.readAll();
        return output.contains("Tray icon is in the system tray");
    }, 20000);
    EXPECT_TRUE(inTray) << output.constData();

    const QString prefs = QDir(folder).filePath(QStringLiteral("Kestrome.preferences"));
    EXPECT_TRUE(waitFor([&] {
        QFile f(prefs);
        return QFile::exists(QDir(folder).filePath(QStringLiteral("time.db"))) && f.open(QIODevice::ReadOnly)
            && f.readAll().contains("firstRun\t0\n");
    }, 20000)) << output.constData();

    program.terminate(); // SIGTERM: the system asks the program to end, no question asked
    ASSERT_TRUE(program.waitForFinished(15000)) << output.constData();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
