// The one-copy lock: held by an open handle, refused to every other one,
// taken over once its holder is gone, and never a write to a file it does
// not hold.
#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::InstanceLock;

namespace {

QByteArray lockFileContents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

TEST(InstanceLock, HeldUntilItsHandleGoesAndRefusedMeanwhileWithoutATouch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kestrome.lock"));
    {
        InstanceLock first;
        ASSERT_EQ(first.tryLock(path), InstanceLock::Result::Acquired) << first.errorText().toStdString();
        EXPECT_TRUE(first.isLocked());
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        const QByteArray held = lockFileContents(path);
        EXPECT_TRUE(held.startsWith(QByteArray::number(qint64(::getpid())) + '\n')) << held.constData();
        const QDateTime stamp = QFileInfo(path).lastModified();

        // Another handle, as a second copy of the program has: refused, and
        // the file is as it was.
        ::usleep(20000);
        InstanceLock second;
        EXPECT_EQ(second.tryLock(path), InstanceLock::Result::HeldByAnother);
        EXPECT_FALSE(second.isLocked());
        EXPECT_EQ(lockFileContents(path), held);
        EXPECT_EQ(QFileInfo(path).lastModified(), stamp);

        // A copy that locks with Qt's lock file sees it held as well.
        QLockFile qt(path);
        EXPECT_FALSE(qt.tryLock(0));
        EXPECT_EQ(lockFileContents(path), held);
    }
    // The holder went (as a killed run's handle goes): the file stays and
    // the next one takes it over, whatever it holds.
    ASSERT_TRUE(QFileInfo::exists(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("999999\nsomething else\nsomewhere\nand more lines than a lock file has\n");
    }
    InstanceLock next;
    ASSERT_EQ(next.tryLock(path), InstanceLock::Result::Acquired);
    EXPECT_EQ(lockFileContents(path).split('\n').first(), QByteArray::number(qint64(::getpid())));
    EXPECT_EQ(lockFileContents(path).count('\n'), 3);
    next.unlock();
    EXPECT_FALSE(next.isLocked());
    InstanceLock again;
    EXPECT_EQ(again.tryLock(path), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, AHeldQtLockFileKeepsItAndAFileThatCannotBeMadeFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kestrome.lock"));
    {
        QLockFile qt(path);
        ASSERT_TRUE(qt.tryLock(0));
        const QByteArray held = lockFileContents(path);
        InstanceLock lock;
        EXPECT_EQ(lock.tryLock(path), InstanceLock::Result::HeldByAnother);
        EXPECT_EQ(lockFileContents(path), held);
    }

    const QString cases[] = {
        dir.filePath(QStringLiteral("missing folder/Kestrome.lock")),
        dir.path(), // a folder by that name
    };
    for (const QString& bad : cases) {
        SCOPED_TRACE(bad.toStdString());
        InstanceLock lock;
        EXPECT_EQ(lock.tryLock(bad), InstanceLock::Result::Failed);
        EXPECT_FALSE(lock.isLocked());
        EXPECT_FALSE(lock.errorText().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing folder"))));
}
