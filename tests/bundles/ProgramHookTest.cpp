// The whole program in a real X display with start-up hooks that never end
// on their own: the program still starts, the bundles after a runaway one
// still run, and SIGTERM ends the program while a hook is running.
#include "IsolatedStart.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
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

void writeFile(const QString& file, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void startupBundle(const QString& bundles, const QString& name, const QByteArray& script)
{
    const QString folder = QDir(bundles).filePath(name + QStringLiteral(".ksbundle"));
    writeFile(QDir(folder).filePath(QStringLiteral("info.plist")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
              "\t<key>name</key>\n\t<string>" + name.toUtf8() + "</string>\n"
              "\t<key>hooks</key>\n\t<dict>\n\t\t<key>app:startup</key>\n\t\t<string>startup.xs</string>\n\t</dict>\n"
              "</dict>\n</plist>\n");
    writeFile(QDir(folder).filePath(QStringLiteral("startup.xs")), script);
}

class Program {
public:
    explicit Program(const std::function<void(const QString& bundles)>& makeBundles)
    {
        const QString folder = QDir(home.path()).filePath(QStringLiteral("Kestrome"));
        QDir().mkpath(folder);
        writeFile(QDir(folder).filePath(QStringLiteral("Kestrome.preferences")), "appAnalyticsEnabled\t-1\ncheckForUpdates\t0\n");
        makeBundles(QDir(folder).filePath(QStringLiteral("Bundles")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Only ever in a network namespace with loopback alone.
        isolated = testsupport::startIsolated(process, QStringLiteral(KESTROME_BINARY));
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool waitForOutput(const QByteArray& text, int timeoutMs)
    {
        return waitFor([&] {
            process.waitForReadyRead(50);
            output += process.readAll();
            return output.contains(text);
        }, timeoutMs);
    }
    QTemporaryDir home;
    QProcess process;
    QByteArray output;
    bool isolated = false; // started, in its namespace
};

TEST(ProgramHooks, SigtermEndsTheProgramWhileAStartupHookRuns)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display with a tray host (tools/with-tray-display.sh)";
    if (QString why; !testsupport::isolationAvailable(&why))
        GTEST_SKIP() << why.toStdString();
    // Each turn of the loop is one slow call, so the loop stays far inside
    // the step budget: only the signal can end it.
    Program p([](const QString& bundles) {
        startupBundle(bundles, QStringLiteral("Slow"),
                      "Dim s As String = \"abcdefgh\"\n"
                      "For i As Integer = 1 To 17\n  s = s + s\nNext\n"
                      "Log(\"looping\")\n"
                      "While True\n  Dim t As String = Base64(s)\nWend\n");
    });
    ASSERT_TRUE(p.isolated);
    ASSERT_TRUE(p.process.waitForStarted(10000));
    ASSERT_TRUE(p.waitForOutput("[Script] looping", 30000)) << p.output.constData();
    QThread::msleep(300);
    ASSERT_EQ(p.process.state(), QProcess::Running) << p.output.constData();

    p.process.terminate();
    ASSERT_TRUE(p.process.waitForFinished(15000)) << p.output.constData();
    p.output += p.process.readAll();
    EXPECT_EQ(p.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.process.exitCode(), 0);
    EXPECT_TRUE(p.output.contains("was stopped because the program is quitting.")) << p.output.constData();
}

TEST(ProgramHooks, ARunawayStartupHookDoesNotKeepTheProgramOrTheLaterBundles)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display with a tray host (tools/with-tray-display.sh)";
    if (QString why; !testsupport::isolationAvailable(&why))
        GTEST_SKIP() << why.toStdString();
    Program p([](const QString& bundles) {
        startupBundle(bundles, QStringLiteral("A1"), "While True\nWend\n");
        startupBundle(bundles, QStringLiteral("B2"), "Log(\"second bundle ran\")\n");
    });
    ASSERT_TRUE(p.isolated);
    ASSERT_TRUE(p.process.waitForStarted(10000));
    EXPECT_TRUE(p.waitForOutput("[Script] second bundle ran", 60000)) << p.output.constData();
    EXPECT_TRUE(p.output.contains("Script runtime error The script of hook app:startup was stopped: it ran longer"))
        << p.output.constData();
    EXPECT_TRUE(p.waitForOutput("Tray icon is in the system tray", 20000)) << p.output.constData();

    p.process.terminate();
    ASSERT_TRUE(p.process.waitForFinished(15000)) << p.output.constData();
    EXPECT_EQ(p.process.exitCode(), 0);
}

} // namespace
