#include "platform/crash/CrashHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::crash;

namespace {

// Runs the crashing child and returns its wait status.
int runChild(const char* mode, const QString& recordPath, const char* note = nullptr)
{
    const QByteArray path = QFile::encodeName(recordPath);
    const pid_t pid = fork();
    if (pid == 0) {
        // No core file: the test only wants the record.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const char* args[] = {KS_CRASH_CHILD, mode, path.constData(), note, nullptr};
        execv(KS_CRASH_CHILD, const_cast<char* const*>(args));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(CrashHandler, ChildDiesOfItsSignalAndLeavesARecord)
{
    struct Case {
        const char* mode;
        int signal;
        const char* name;
    };
    const Case cases[] = {
        {"segv", SIGSEGV, "SIGSEGV"},
        {"fpe", SIGFPE, "SIGFPE"},
        {"abort", SIGABRT, "SIGABRT"},
        {"terminate", SIGABRT, "SIGABRT"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("crash-%1.record").arg(QString::fromLatin1(c.mode)));
        const qint64 before = ::time(nullptr);
        const int status = runChild(c.mode, path);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.mode << " status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.mode;

        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << c.mode;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.mode;

        const auto record = takeCrashRecord(path);
        ASSERT_TRUE(record.has_value()) << c.mode;
        EXPECT_EQ(record->signal, c.signal) << c.mode;
        EXPECT_EQ(record->signalName, QString::fromLatin1(c.name)) << c.mode;
        EXPECT_GT(record->pid, 0) << c.mode;
        EXPECT_GE(record->time, before) << c.mode;
        EXPECT_FALSE(record->stack.isEmpty()) << c.mode;
        EXPECT_TRUE(record->note.isEmpty()) << c.mode;
        // Taken once: the next start finds nothing.
        EXPECT_FALSE(QFile::exists(path)) << c.mode;
        EXPECT_FALSE(takeCrashRecord(path).has_value()) << c.mode;
    }
}

TEST(CrashHandler, RecordCarriesTheNoteAndTheFaultAddress)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.record"));
    const int status = runChild("segv", path, "C++ exception");
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto record = readCrashRecord(path);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->note, QStringLiteral("C++ exception"));
    EXPECT_EQ(record->address, 0u); // the write went through a null pointer
}

TEST(CrashHandler, NoRecordWithoutACrash)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.record"));
    const int status = runChild("exit", path);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(CrashHandler, ForeignOrDamagedFilesAreNoRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.record"));
    const QByteArray contents[] = {"", "hello\n", "KESTROME-CRASH 1\nname: SIGSEGV\n", "KESTROME-CRASH 2\nsignal: 11\n"};
    for (const QByteArray& content : contents) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        EXPECT_FALSE(takeCrashRecord(path).has_value()) << content.constData();
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(CrashHandler, InstallAndUninstallRestoreThePreviousAction)
{
    QTemporaryDir dir;
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    ASSERT_TRUE(installCrashHandler(dir.filePath(QStringLiteral("a"))));
    EXPECT_TRUE(crashHandlerInstalled());
    ASSERT_TRUE(installCrashHandler(dir.filePath(QStringLiteral("b"))));
    uninstallCrashHandler();
    EXPECT_FALSE(crashHandlerInstalled());
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before.sa_handler));
    EXPECT_FALSE(installCrashHandler(QString()));
    EXPECT_FALSE(installCrashHandler(QString(5000, QLatin1Char('x'))));
}
