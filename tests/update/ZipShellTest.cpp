#include "UpdateTestSupport.h"
#include "update/ZipShell.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tembra;
using updatetest::ZipEntry;

namespace {
QStringList treeOf(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// An unpack in mode 1 runs on the shell's worker: waits for its outcome.
void settle(ZipShell& shell)
{
    QElapsedTimer t;
    t.start();
    while (shell.IsRunning() && t.elapsed() < 20000)
        QTest::qWait(5);
}
} // namespace

TEST(ZipShell, UnpacksFoldersFilesAndTheProgramBit)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("update.zip"));
    ASSERT_TRUE(updatetest::writeFile(archive, updatetest::makeZip({
        {QStringLiteral("Kestrome/"), {}, 040755},
        {QStringLiteral("Kestrome/kestrome"), "#!/bin/sh\n", 0100755},
        {QStringLiteral("Kestrome/lib/libx.so"), "lib", 0100644},
        {QStringLiteral("_MACOSX/.x"), "x", 0100644},
    })));
    ZipShell shell;
    QSignalSpy done(&shell, &ZipShell::DecompressCompleted);
    QSignalSpy failed(&shell, &ZipShell::Error);
    const QString dest = dir.filePath(QStringLiteral("out/deeper"));
    shell.Decompress(archive, dest);
    settle(shell);
    ASSERT_EQ(failed.count(), 0) << shell.LastError().toStdString();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done[0][0].toString(), archive);
    EXPECT_EQ(done[0][1].toString(), dest);
    EXPECT_EQ(shell.CurrentOperation(), ZipShell::Operation::None);
    EXPECT_EQ(treeOf(dest), (QStringList{"Kestrome", "Kestrome/kestrome", "Kestrome/lib", "Kestrome/lib/libx.so", "_MACOSX", "_MACOSX/.x"}));
    EXPECT_TRUE(QFileInfo(dest + QStringLiteral("/Kestrome/kestrome")).isExecutable());
    EXPECT_FALSE(QFileInfo(dest + QStringLiteral("/Kestrome/lib/libx.so")).isExecutable());
    EXPECT_EQ(updatetest::readFile(dest + QStringLiteral("/Kestrome/lib/libx.so")), QByteArray("lib"));

    // Without a destination the archive's folder takes the files; in mode 0 a
    // success raises nothing.
    shell.Mode = 0;
    shell.Decompress(archive);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Kestrome/kestrome"))));
}

TEST(ZipShell, RefusesUnsafeArchivesWithoutWritingAnything)
{
    const struct {
        const char* what;
        QList<ZipEntry> entries;
    } cases[] = {
        {"parent folder", {{QStringLiteral("ok.txt"), "x"}, {QStringLiteral("../x"), "escape"}}},
        {"nested parent", {{QStringLiteral("a/../../x"), "escape"}}},
        {"absolute path", {{QStringLiteral("/abs"), "escape"}}},
        {"symbolic link", {{QStringLiteral("ok.txt"), "x"}, {QStringLiteral("link"), "/etc/passwd", 0120777}}},
        {"special file", {{QStringLiteral("fifo"), "", 010644}}},
        {"backslash", {{QStringLiteral("..\\x"), "escape"}}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("bad.zip"));
        ASSERT_TRUE(updatetest::writeFile(archive, updatetest::makeZip(c.entries)));
        ZipShell shell;
        QSignalSpy done(&shell, &ZipShell::DecompressCompleted);
        QSignalSpy failed(&shell, &ZipShell::Error);
        const QString dest = dir.filePath(QStringLiteral("sub/out"));
        shell.Decompress(archive, dest);
        settle(shell);
        EXPECT_EQ(failed.count(), 1) << c.what;
        EXPECT_EQ(done.count(), 0) << c.what;
        EXPECT_FALSE(QFileInfo::exists(dest)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("sub/x")))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs"))) << c.what;
        EXPECT_EQ(shell.CurrentOperation(), ZipShell::Operation::Decompressing) << c.what;
    }
}

TEST(ZipShell, RefusesDamagedOversizedArchivesAndProgramFiles)
{
    QTemporaryDir dir;
    ZipShell shell;
    QSignalSpy failed(&shell, &ZipShell::Error);
    const QString damaged = dir.filePath(QStringLiteral("damaged.zip"));
    ASSERT_TRUE(updatetest::writeFile(damaged, "PK\x03\x04 not really"));
    shell.Decompress(damaged, dir.filePath(QStringLiteral("d")));
    settle(shell);
    EXPECT_EQ(failed.count(), 1);

    const QString big = dir.filePath(QStringLiteral("big.zip"));
    ASSERT_TRUE(updatetest::writeFile(big, updatetest::makeZip({{QStringLiteral("a"), QByteArray(5000, 'a')}})));
    shell.MaxTotalBytes = 4096;
    shell.Decompress(big, dir.filePath(QStringLiteral("b")));
    settle(shell);
    EXPECT_EQ(failed.count(), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b/a"))));

    const QString exe = dir.filePath(QStringLiteral("Setup.EXE"));
    ASSERT_TRUE(updatetest::writeFile(exe, "MZ"));
    shell.Decompress(exe, dir.filePath(QStringLiteral("e")));
    settle(shell);
    EXPECT_EQ(failed.count(), 3);
}
