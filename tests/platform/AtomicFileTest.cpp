#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FullDisk.h"
#include "TestSupport.h" // readable Qt values in failure messages

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The test program's own fsync, in place of the C library's: it fails with
// EIO while failingSyncs is set (a disk that reports a write error only when
// the data is written out), and syncs for real otherwise.
static std::atomic<bool> failingSyncs{false};
extern "C" int fsync(int fd)
{
    if (failingSyncs.load()) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writePlain(const QString& path, const QByteArray& data, int mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
}

// Limits the size of files this process may write, for the lifetime of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = m_old;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, WritesWholeFilesPrivateToTheUser)
{
    const mode_t oldMask = ::umask(0);
    struct Case {
        const char* what;
        bool existing;
        int existingMode;
        QFileDevice::Permissions permissions;
        int expectedMode;
    };
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const Case cases[] = {
        {"new file", false, 0, ownerOnly, 0600},
        {"replacing a world-readable file", true, 0644, ownerOnly, 0600},
        {"replacing a world-writable file", true, 0666, ownerOnly, 0600},
        {"other permissions asked for", false, 0, ownerOnly | QFileDevice::ReadGroup, 0640},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("settings%1.plist").arg(++n));
        if (c.existing)
            writePlain(file, QByteArray(10000, 'o'), c.existingMode);
        const QByteArray data("<plist>\n\0binary\xff</plist>", 24);
        QString error;
        EXPECT_TRUE(platform::writeFileAtomically(file, data, &error, c.permissions)) << error.toStdString();
        EXPECT_EQ(contents(file), data);
        EXPECT_EQ(modeOf(file), c.expectedMode);
    }
    ::umask(oldMask);
    EXPECT_EQ(entries().size(), n) << "no temporary file is left behind: " << entries().join(' ').toStdString();

    QString error;
    EXPECT_TRUE(platform::writeFileAtomically(path(QStringLiteral("empty")), QByteArray(), &error));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("empty"))));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("empty"))).size(), 0);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("time.plist"));
    writePlain(file, QByteArray("old contents"), 0600);
    bool ok = true;
    QString error;
    {
        FileSizeLimit limit(64 * 1024); // a "full disk" for this process
        ok = platform::writeFileAtomically(file, QByteArray(1024 * 1024, 'n'), &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(file), QByteArray("old contents"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("time.plist")}) << "the half-written temporary file is removed";
}

// A process that dies in the middle of a write leaves the old file whole and
// no partial file under any name.
TEST_F(AtomicFileTest, ACrashDuringTheWriteLeavesTheOldFile)
{
    const QString file = path(QStringLiteral("settings.plist"));
    writePlain(file, QByteArray("old contents"), 0600);
    const QByteArray target = QFile::encodeName(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct rlimit lim {};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::signal(SIGXFSZ, SIG_DFL); // exceeding the limit kills the process
        platform::writeFileAtomically(QFile::decodeName(target), QByteArray(1024 * 1024, 's'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was expected to die mid-write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(contents(file), QByteArray("old contents"));
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.plist")});
}

TEST_F(AtomicFileTest, UnwritablePlacesFailWithAReason)
{
    const QString folder = path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile inside(QDir(folder).filePath(QStringLiteral("keep")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    const std::pair<const char*, QString> cases[] = {
        {"a missing folder", path(QStringLiteral("missing/settings.plist"))},
        {"the target is a folder", folder},
        {"no name at all", QString()},
    };
    for (const auto& [what, target] : cases) {
        SCOPED_TRACE(what);
        QString error;
        EXPECT_FALSE(platform::writeFileAtomically(target, QByteArray("x"), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(platform::writeFileAtomically(target, QByteArray("x"))) << "no error text asked for";
    }
    EXPECT_FALSE(QDir(path(QStringLiteral("missing"))).exists());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFile::exists(inside.fileName()));
}

TEST_F(AtomicFileTest, PrivateFolders)
{
    const mode_t oldMask = ::umask(0);
    const QString nested = path(QStringLiteral("a/b/Kestrome"));
    QString error;
    EXPECT_TRUE(platform::makePrivateFolder(nested, &error)) << error.toStdString();
    EXPECT_EQ(modeOf(nested), 0700);

    const QString open = path(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_TRUE(platform::makePrivateFolder(open));
    EXPECT_EQ(modeOf(open), 0700) << "an existing folder is made private as well";
    ::umask(oldMask);

    const QString file = path(QStringLiteral("plain-file"));
    writePlain(file, QByteArray("data"), 0644);
    EXPECT_FALSE(platform::makePrivateFolder(file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(file), QByteArray("data"));
    EXPECT_EQ(modeOf(file), 0644) << "a file in the way is left alone";
}

// The disk is full before the save begins: whether the data is small enough
// for a write buffer or not, and whether it comes in one piece or in many,
// the save fails with the system's reason, the old file keeps its bytes and
// no temporary file is left.
TEST(SafeSaveFileTest, AFullDiskKeepsTheOldFileWhole)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    testsupport::FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString file = disk.filePath(QStringLiteral("Kestrome.preferences"));
    const QByteArray old("interval\t2\nweekStart\t2\nquality\t55\n");
    writePlain(file, old, 0600);
    disk.fill();
    const QStringList before = disk.entries();

    const std::pair<const char*, QByteArray> whole[] = {
        {"a few bytes", QByteArray("interval\t2\ncheckForUpdates\t0\n")},
        {"more than a write buffer", QByteArray(200 * 1024, 'x')},
    };
    for (const auto& [what, data] : whole) {
        SCOPED_TRACE(what);
        QString error;
        EXPECT_FALSE(platform::writeFileAtomically(file, data, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
        EXPECT_EQ(contents(file), old);
        EXPECT_EQ(disk.entries(), before) << "the temporary file is removed";
    }

    {
        SCOPED_TRACE("written in pieces");
        platform::SafeSaveFile out(file);
        ASSERT_TRUE(out.open()) << out.errorString().toStdString();
        EXPECT_FALSE(out.write(QByteArray("first line\n")));
        EXPECT_TRUE(out.failed());
        EXPECT_FALSE(out.write(QByteArray())) << "nothing more is taken after a failure";
        EXPECT_FALSE(out.commit());
        EXPECT_NE(out.error(), QFileDevice::NoError);
        EXPECT_TRUE(out.errorString().contains(QStringLiteral("No space left on device")))
            << out.errorString().toStdString();
        EXPECT_EQ(contents(file), old);
        EXPECT_EQ(disk.entries(), before);
    }
}

// The disk fills up in the middle of a save that came in many small writes.
TEST(SafeSaveFileTest, ADiskThatFillsUpDuringTheSaveKeepsTheOldFile)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    testsupport::FullDisk disk(64 * 1024);
    ASSERT_TRUE(disk.mounted());
    const QString file = disk.filePath(QStringLiteral("report.vorlen_report"));
    const QByteArray old("{\"FileVersion\":2}");
    writePlain(file, old, 0644);

    platform::SafeSaveFile out(file);
    ASSERT_TRUE(out.open());
    const QByteArray line(100, 'r');
    int accepted = 0;
    while (accepted < 10000 && out.write(line))
        ++accepted;
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 10000) << "the disk never filled up";
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(contents(file), old);
    EXPECT_EQ(modeOf(file), 0644);
    EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("report.vorlen_report")});
}

// The data written, but the sync to disk failing: the save fails and the
// old file stays in place.
TEST_F(AtomicFileTest, AFailedSyncIsAFailedSave)
{
    const QString file = path(QStringLiteral("Kestrome.preferences"));
    writePlain(file, QByteArray("interval\t2\n"), 0600);
    QString error;
    failingSyncs = true;
    const bool ok = platform::writeFileAtomically(file, QByteArray("interval\t5\n"), &error);
    failingSyncs = false;
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(contents(file), QByteArray("interval\t2\n"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Kestrome.preferences")});

    EXPECT_TRUE(platform::writeFileAtomically(file, QByteArray("interval\t5\n"), &error)) << error.toStdString();
    EXPECT_EQ(contents(file), QByteArray("interval\t5\n"));
}

TEST_F(AtomicFileTest, SafeSaveFileReplacesOnlyOnCommit)
{
    const QString file = path(QStringLiteral("export.csv"));
    writePlain(file, QByteArray("old"), 0640);
    {
        platform::SafeSaveFile out(file);
        ASSERT_TRUE(out.open());
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(out.write(QByteArray("a,b\r\n")));
        EXPECT_EQ(contents(file), QByteArray("old")) << "nothing replaces the file before the commit";
    }
    EXPECT_EQ(contents(file), QByteArray("old")) << "a save never committed leaves the file";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("export.csv")});

    {
        platform::SafeSaveFile out(file);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write(QByteArray("new")));
        out.cancel();
        EXPECT_FALSE(out.commit()) << "a cancelled save is not committed";
        EXPECT_FALSE(out.write(QByteArray("more")));
    }
    EXPECT_EQ(contents(file), QByteArray("old"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("export.csv")});

    platform::SafeSaveFile out(file);
    ASSERT_TRUE(out.open());
    QByteArray expected;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray row = QByteArray::number(i) + ",\"x\"\r\n";
        expected += row;
        ASSERT_TRUE(out.write(row));
    }
    ASSERT_TRUE(out.commit()) << out.errorString().toStdString();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(contents(file), expected);
    EXPECT_EQ(modeOf(file), 0640) << "without permissions given, the old file's stay";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("export.csv")});

    platform::SafeSaveFile never(path(QStringLiteral("never")));
    EXPECT_FALSE(never.commit()) << "a file never opened is not committed";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("never"))));
}

} // namespace
