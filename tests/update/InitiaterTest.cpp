#include "UpdateTestSupport.h"
#include "update/Tembra.h"
#include "update/UpdateInitiater.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tembra;

namespace {

// A stand-in program that writes its arguments, one a line, into a file
// beside itself.
QByteArray standIn(const QByteArray& tag)
{
    return "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"" + tag + "\" \"$@\" > \"$d/launched.txt\"\n";
}

struct Install {
    QTemporaryDir root;
    QString program;     // the old program's folder
    QString unpacked;    // "<...>- decompressed"
    QString newVersion;  // the new version's folder inside it
    const QString name = QStringLiteral("kestrome $(touch PWNED) 'q\"");

    Install()
    {
        program = root.filePath(QStringLiteral("My App $(touch PWNED) 'it\"s'"));
        unpacked = program + QStringLiteral("/Kestrome \"x\"- decompressed");
        newVersion = unpacked + QStringLiteral("/Kestrome 2");
        QDir().mkpath(newVersion + QStringLiteral("/lib dir"));
        writeProgram(program + QLatin1Char('/') + name, standIn("old"));
        updatetest::writeFile(program + QStringLiteral("/data file.txt"), "old data");
        writeProgram(newVersion + QLatin1Char('/') + name, standIn("new"));
        updatetest::writeFile(newVersion + QStringLiteral("/data file.txt"), "new data");
        updatetest::writeFile(newVersion + QStringLiteral("/lib dir/x.so"), "lib");
        SetExecutableFileForTesting(program + QLatin1Char('/') + name);
    }
    ~Install() { SetExecutableFileForTesting(QString()); }
    static void writeProgram(const QString& path, const QByteArray& text)
    {
        updatetest::writeFile(path, text);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList launched() const
    {
        QByteArray text = updatetest::readFile(program + QStringLiteral("/launched.txt"));
        if (text.endsWith('\n'))
            text.chop(1);
        return text.isEmpty() ? QStringList() : QString::fromUtf8(text).split(QLatin1Char('\n'));
    }
    bool waitForLaunch() const
    {
        return QTest::qWaitFor([&] { return launched().size() >= 1 && !QFileInfo::exists(program + QLatin1Char('/') + name + QStringLiteral("-tempfolder")); }, 15000);
    }
    QString log() const
    {
        return QString::fromUtf8(updatetest::readFile(program + QLatin1Char('/') + name + QStringLiteral(" Update Log.txt")));
    }
    bool pwned() const
    {
        QStringList hits;
        for (const QString& d : {root.path(), program, QDir::currentPath(), QDir::tempPath()})
            if (QFileInfo::exists(d + QStringLiteral("/PWNED")))
                hits << d;
        return !hits.isEmpty();
    }
};

void installNow(const QString& folder, const QString& executable)
{
    {
        auto initiater = std::make_shared<UpdateInitiater>();
        initiater->ReplacementAppFolder = folder;
        initiater->ReplacementExecutableName = executable;
        StartUpdate(initiater);
    }
    StartUpdate(nullptr); // the release at quit
}

} // namespace

TEST(UpdateInitiater, InstallsWhenTheProgramHasEnded)
{
    Install in;
    installNow(in.newVersion, in.name);
    // The script waits while this process holds the lock.
    QTest::qWait(700);
    EXPECT_TRUE(in.launched().isEmpty());
    EXPECT_EQ(updatetest::readFile(in.program + QStringLiteral("/data file.txt")), QByteArray("old data"));
    UpdateInitiater::ReleaseInstallLockForTesting();
    ASSERT_TRUE(in.waitForLaunch()) << in.log().toStdString();
    EXPECT_EQ(in.launched(), (QStringList{QStringLiteral("new"), QStringLiteral("--tembra-success"), QStringLiteral("1.3.2 (162)_64-bit")}))
        << in.log().toStdString();
    EXPECT_EQ(updatetest::readFile(in.program + QStringLiteral("/data file.txt")), QByteArray("new data"));
    EXPECT_EQ(updatetest::readFile(in.program + QStringLiteral("/lib dir/x.so")), QByteArray("lib"));
    EXPECT_FALSE(QFileInfo::exists(in.unpacked));
    EXPECT_TRUE(in.log().contains(QStringLiteral("Launching new app")));
    EXPECT_EQ(QDir(in.program).entryList(QStringList{QStringLiteral("*-2*")}, QDir::Dirs).size(), 0); // no backup left
    EXPECT_FALSE(in.pwned());
}

TEST(UpdateInitiater, RestoresAndRelaunchesTheOldProgramOnFailure)
{
    Install in;
    installNow(in.newVersion, in.name);
    // The new version vanishes before the script gets to copy it.
    DeleteRecursive(in.newVersion);
    UpdateInitiater::ReleaseInstallLockForTesting();
    ASSERT_TRUE(in.waitForLaunch()) << in.log().toStdString();
    EXPECT_EQ(in.launched(), (QStringList{QStringLiteral("old"), QStringLiteral("--tembra-fail")})) << in.log().toStdString();
    EXPECT_EQ(updatetest::readFile(in.program + QStringLiteral("/data file.txt")), QByteArray("old data"));
    EXPECT_TRUE(QFileInfo(in.program + QLatin1Char('/') + in.name).isExecutable());
    EXPECT_TRUE(in.log().contains(QStringLiteral("Attempting to restore old application")));
    EXPECT_FALSE(in.pwned());
}

TEST(UpdateInitiater, GivesUpWhenTheProgramNeverEnds)
{
    Install in;
    UpdateInitiater::WaitSeconds() = 1;
    installNow(in.newVersion, in.name);
    const QString logFile = in.program + QLatin1Char('/') + in.name + QStringLiteral(" Update Log.txt");
    EXPECT_TRUE(QTest::qWaitFor([&] { return in.log().contains(QStringLiteral("it never quit")); }, 10000));
    UpdateInitiater::WaitSeconds() = 60;
    UpdateInitiater::ReleaseInstallLockForTesting();
    QTest::qWait(300);
    EXPECT_TRUE(in.launched().isEmpty());
    EXPECT_EQ(updatetest::readFile(in.program + QStringLiteral("/data file.txt")), QByteArray("old data"));
    EXPECT_TRUE(QFileInfo::exists(in.program + QLatin1Char('/') + in.name + QStringLiteral("-tempfolder")));
    (void)logFile;
}

TEST(UpdateInitiater, DisarmedOrMissingInstallsNothing)
{
    Install in;
    {
        UpdateInitiater a;
        a.ReplacementAppFolder = in.newVersion;
        a.ReplacementExecutableName = in.name;
        a.Cancel();
    }
    {
        UpdateInitiater b;
        b.ReplacementAppFolder = in.root.filePath(QStringLiteral("gone"));
    }
    EXPECT_FALSE(QFileInfo::exists(in.program + QLatin1Char('/') + in.name + QStringLiteral("-tempfolder")));
    // Cancelling a pending update disarms it.
    auto pending = std::make_shared<UpdateInitiater>();
    pending->ReplacementAppFolder = in.newVersion;
    StartUpdate(pending);
    CancelUpdate();
    EXPECT_TRUE(pending->ReplacementAppFolder.isEmpty());
    EXPECT_FALSE(PendingUpdate());
    pending.reset();
    EXPECT_FALSE(QFileInfo::exists(in.program + QLatin1Char('/') + in.name + QStringLiteral("-tempfolder")));
    CancelUpdate(); // nothing pending: nothing to do
}

TEST(UpdateInitiater, ManifestAndWindowsScriptText)
{
    QTemporaryDir dir;
    for (const char* f : {"kestrome", ".DS_Store", "My Data", "lib"})
        updatetest::writeFile(dir.filePath(QString::fromUtf8(f)), "x");
    EXPECT_EQ(UpdateInitiater::GetManifest(dir.path(), QStringLiteral("KESTROME")), (QStringList{"My Data", "lib"}));

    const QString script = UpdateInitiater::WindowsScript(QStringLiteral("K.exe"), UpdateInitiater::ShellPathQuote(QStringLiteral("C:\\")),
        QStringLiteral("1.3.2 (162)_64-bit"), QStringLiteral("K2.exe"), QStringLiteral("C:\\t\\K"), QStringLiteral("C:\\K.exe-tempfolder"),
        QStringLiteral("C:\\t"), QStringLiteral("C:\\tmp\\pid"), {QStringLiteral("My Data"), QStringLiteral("$lib\\x")});
    EXPECT_TRUE(script.contains(QStringLiteral("SET APP_NAME=K.exe\r\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("SET APP_PARENT=C:\r\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("SET PID_FILE=C:\\tmp\\pid\r\n")));
    EXPECT_FALSE(script.contains(QStringLiteral("PSEUDO-ARRAY")));
    EXPECT_FALSE(script.contains(QStringLiteral("@@")));
    EXPECT_TRUE(script.contains(QStringLiteral("SET THIS_ITEM=My Data\r\n")));
    EXPECT_TRUE(script.contains(QStringLiteral(":copy_My_Data\r\n")));
    EXPECT_TRUE(script.contains(QStringLiteral(":finished_with_$lib\\x\r\n")));
    EXPECT_LT(script.indexOf(QStringLiteral("My Data")), script.indexOf(QStringLiteral("$lib")));
    EXPECT_FALSE(script.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_TRUE(script.contains(QStringLiteral("--tembra-success %APP_VERSION%")));
    const QString none = UpdateInitiater::WindowsScript(QStringLiteral("K.exe"), QStringLiteral("C:\\p"), QStringLiteral("v"),
        QStringLiteral("K.exe"), QStringLiteral("n"), QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("p"), {});
    EXPECT_FALSE(none.contains(QStringLiteral("THIS_ITEM")));
    EXPECT_TRUE(none.contains(QStringLiteral("Copying items to backup %BACKUP_PARENT%\" >> \"%LOGGER%\" 2>&1\r\n\r\nIF \"%PROCEED%\"")));
}
