#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h" // readable Qt values in failure messages

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace
