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

namespace {
// Writes another uncompressed size into the local and central headers of
// one entry, as a damaged or hostile archive may declare.
QByteArray declareSize(QByteArray zip, const QByteArray& name, quint32 size)
{
    auto put = [&zip](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const struct {
        const char* signature;
        int sizeAt, nameLengthAt, nameAt;
    } headers[] = {{"PK\x03\x04", 22, 26, 30}, {"PK\x01\x02", 24, 28, 46}};
    for (const auto& h : headers) {
        for (qsizetype at = zip.indexOf(h.signature); at >= 0; at = zip.indexOf(h.signature, at + 4)) {
            const int length = quint8(zip[at + h.nameLengthAt]) | (quint8(zip[at + h.nameLengthAt + 1]) << 8);
            if (zip.mid(at + h.nameAt, length) == name)
                put(at + h.sizeAt, size);
        }
    }
    return zip;
}
} // namespace

TEST(ZipShell, CountsTheBytesThatComeOutAndTakesBackWhatItWrote)
{
    QTemporaryDir dir;
    const QByteArray big(3 * 1024 * 1024, 'z');
    const QList<ZipEntry> entries = {{QStringLiteral("App/"), {}, 040755}, {QStringLiteral("App/first.txt"), "first"},
                                     {QStringLiteral("App/big.bin"), big}};
    const struct {
        const char* what;
        QByteArray archive;
        qint64 cap;
    } cases[] = {
        // The archive declares 5,079 bytes for each entry but holds more.
        {"entry past its declared size", declareSize(updatetest::makeZip(entries), "App/big.bin", 5079), qint64(4) * 1024 * 1024 * 1024},
        {"past the cap", updatetest::makeZip(entries), 1024 * 1024},
    };
    for (const auto& c : cases) {
        const QString archive = dir.filePath(QStringLiteral("lie.zip"));
        ASSERT_TRUE(updatetest::writeFile(archive, c.archive));
        const QString dest = dir.filePath(QStringLiteral("out"));
        QString why;
        EXPECT_FALSE(ZipShell::Unzip(archive, dest, c.cap, 100, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(dest)) << c.what << ": " << treeOf(dest).join(' ').toStdString();

        // Into a folder that was there before: it stays, what came in goes.
        QDir().mkpath(dest);
        updatetest::writeFile(dest + QStringLiteral("/mine.txt"), "mine");
        ZipShell shell;
        QSignalSpy done(&shell, &ZipShell::DecompressCompleted);
        QSignalSpy failed(&shell, &ZipShell::Error);
        shell.MaxTotalBytes = c.cap;
        shell.Decompress(archive, dest);
        settle(shell);
        EXPECT_EQ(done.count(), 0) << c.what;
        EXPECT_EQ(failed.count(), 1) << c.what;
        EXPECT_EQ(treeOf(dest), QStringList{QStringLiteral("mine.txt")}) << c.what;
        QDir(dest).removeRecursively();
    }
}

TEST(ZipShell, UnpacksOnAWorkerWithProgressAndStops)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("big.zip"));
    const QByteArray big(32 * 1024 * 1024, '\0');
    ASSERT_TRUE(updatetest::writeFile(archive, updatetest::makeZip({{QStringLiteral("App/big.bin"), big}})));
    const QString dest = dir.filePath(QStringLiteral("out"));

    ZipShell shell;
    QSignalSpy done(&shell, &ZipShell::DecompressCompleted);
    QSignalSpy failed(&shell, &ZipShell::Error);
    QSignalSpy progress(&shell, &ZipShell::DecompressProgress);
    // Stopped at once: nothing stays and nothing is told.
    shell.Decompress(archive, dest);
    EXPECT_TRUE(shell.IsRunning());
    shell.Close();
    EXPECT_FALSE(shell.IsRunning());
    QTest::qWait(50);
    EXPECT_EQ(done.count() + failed.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(dest));

    // Run to its end: the event loop goes on meanwhile, progress comes with
    // the total that the archive declares.
    shell.Decompress(archive, dest);
    EXPECT_EQ(done.count(), 0); // not before Decompress returns
    settle(shell);
    ASSERT_EQ(done.count(), 1) << shell.LastError().toStdString();
    ASSERT_GE(progress.count(), 2);
    EXPECT_EQ(progress.last()[0].toLongLong(), big.size());
    EXPECT_EQ(progress.last()[1].toLongLong(), big.size());
    EXPECT_EQ(QFileInfo(dest + QStringLiteral("/App/big.bin")).size(), big.size());
}
