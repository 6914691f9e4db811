#pragma once
// A real full disk for a test: a small tmpfs mounted in a mount namespace of
// the test's own, so that nothing outside the test process sees it.
//
//   TEST(Suite, Name)
//   {
//       KS_RUN_IN_PRIVATE_MOUNTS(); // the rest runs in a child process
//       testsupport::FullDisk disk;
//       ... put the old files in disk.path(), then disk.fill() ...
//   }
//
// The test runs itself again, alone (--gtest_filter), under
// "unshare -m --propagation private"; its result is the child's. Mounting
// needs root (the tests run as root in CI); without it, or without unshare,
// the test is skipped and says why.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

inline const char* privateMountsVariable()
{
    return "KS_TEST_IN_PRIVATE_MOUNTS";
}

// Whether this process is the child that runs a test in its own mount namespace.
inline bool inPrivateMounts()
{
    return qEnvironmentVariableIsSet(privateMountsVariable());
}

// Runs the current test again in a child process with a mount namespace of
// its own and adds the child's failures to this test (or skips it when no
// such namespace can be made here).
inline void rerunInPrivateMounts()
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root (the tests run as root in CI)";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(info, nullptr);
    const QString name = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());

    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QStringLiteral("true")});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        const QString why = probe.error() == QProcess::FailedToStart
                                ? QStringLiteral("unshare (util-linux) is not installed")
                                : QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
        GTEST_SKIP() << "no mount namespace of its own for the test: " << why.toStdString();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(privateMountsVariable()), QStringLiteral("1"));
    for (const char* drop : {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_FILTER"})
        env.remove(QString::fromLatin1(drop));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    ASSERT_TRUE(child.waitForStarted(20000)) << child.errorString().toStdString();
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished(5000);
        FAIL() << "the test in its own mount namespace did not end:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    if (output.contains("[  SKIPPED ]")) {
        GTEST_SKIP() << "skipped in its own mount namespace:\n" << output.toStdString();
    }
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && output.contains("[       OK ]"))
        << "the test in its own mount namespace failed:\n"
        << output.toStdString();
}

// A tmpfs of the given size, mounted for the life of the object on a new
// temporary folder, or on the folder given (made when missing; what it held
// is hidden meanwhile). Only in a test that KS_RUN_IN_PRIVATE_MOUNTS started.
class FullDisk {
public:
    explicit FullDisk(qint64 bytes = 256 * 1024, const QString& at = QString())
        : m_path(at.isEmpty() ? m_dir.path() : at)
    {
        if (!inPrivateMounts()) {
            ADD_FAILURE() << "FullDisk outside its own mount namespace";
            return;
        }
        if (!m_dir.isValid() || !QDir().mkpath(m_path)) {
            ADD_FAILURE() << "no folder for the disk";
            return;
        }
        const QByteArray where = QFile::encodeName(m_path);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            ADD_FAILURE() << "mount of a tmpfs on " << where.constData() << ": " << std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }
    // The name of the file that fill() writes.
    static QString fillerName() { return QStringLiteral("filler"); }

    // Fills the rest of the disk, so that the next write of even one byte
    // fails with ENOSPC. Files made afterwards (empty) can still be created.
    void fill()
    {
        const QByteArray name = QFile::encodeName(filePath(fillerName()));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const QByteArray block(4096, 'f');
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n < 0)
                break;
        }
        const int why = errno;
        for (;;) { // what is left below one block
            if (::write(fd, "f", 1) < 0)
                break;
        }
        ::close(fd);
        EXPECT_EQ(why, ENOSPC) << std::strerror(why);
    }

    // The folder's entries, hidden ones included.
    QStringList entries() const
    {
        return QDir(m_path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

} // namespace testsupport

// Runs the rest of the test in a child process with a mount namespace of its
// own (see above); in this process the test ends here with the child's result.
#define KS_RUN_IN_PRIVATE_MOUNTS()                    \
    do {                                              \
        if (!::testsupport::inPrivateMounts()) {      \
            ::testsupport::rerunInPrivateMounts();    \
            return;                                   \
        }                                             \
    } while (0)
