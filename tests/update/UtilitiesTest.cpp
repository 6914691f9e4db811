#include "UpdateTestSupport.h"
#include "update/Tembra.h"
#include "update/TembraException.h"
#include "update/TembraLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Tembra;
using updatetest::writeFile;

TEST(TembraVersions, FoldIntoOrderedNumbers)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"1.3.2 (162)", 1003002.4162},
        {"1.3.2", 1003002.4},
        {"1.3.2b5", 1003002.2005},
        {"1.3.2B5", 1003002.2005},
        {"1.3.2a5", 1003002.1005},
        {"1.3.2d5", 1003002.0005},
        {"1.3", 1003000.4},
        {"1.3.2.7", 1003002.4},
        {"not a version\n1.2", 1002000.4},
        {"1.1000.0", 2000000.4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(VersionToDouble(QString::fromUtf8(c.text)), c.value, 1e-7) << c.text;
    EXPECT_LT(VersionToDouble(QStringLiteral("1.3.2d999")), VersionToDouble(QStringLiteral("1.3.2a0")));
    EXPECT_NEAR(VersionToDouble(QStringLiteral("1.3.2d1000")), VersionToDouble(QStringLiteral("1.3.2a0")), 1e-9);
}

TEST(TembraVersions, RejectTextsThatAreNoVersion)
{
    for (const char* text : {"1.3.2 (x)", "1.3.2b", "v1.3", "1.3.2 "}) {
        try {
            VersionToDouble(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const TembraException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Version is not properly formatted: ") + QString::fromUtf8(text));
            EXPECT_EQ(e.Stack().last(), QStringLiteral("Tembra.VersionToDouble"));
        }
    }
}

TEST(TembraVersions, VersionTextsOfTheProgram)
{
    EXPECT_EQ(VersionStringFor(1, 3, 0, 3, 0), QStringLiteral("1.3"));
    EXPECT_EQ(VersionStringFor(1, 3, 2, 3, 162), QStringLiteral("1.3.2 (162)"));
    EXPECT_EQ(VersionStringFor(1, 3, 2, 2, 0), QStringLiteral("1.3.2b0"));
    EXPECT_EQ(VersionStringFor(1, 3, 2, 0, 7), QStringLiteral("1.3.2d7"));
    EXPECT_EQ(AppVersionString(), QStringLiteral("1.3.2 (162)"));
    EXPECT_NO_THROW(VersionToDouble(VersionStringFor(1, 3, 2, 0, 7)));
}

TEST(TembraFiles, HashesAndTheirComparison)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.zip"));
    const QByteArray data(1000000, 'x');
    ASSERT_TRUE(writeFile(file, data));
    const QString md5 = QString::fromLatin1(updatetest::md5Hex(data));
    const QString sha = QString::fromLatin1(updatetest::sha256Hex(data));
    EXPECT_EQ(HashOfFile(file), md5);
    EXPECT_EQ(SHA256OfFile(file), sha);
    EXPECT_TRUE(HashMatches(file, md5.toUpper()));
    EXPECT_TRUE(HashMatches(file, sha));
    EXPECT_TRUE(HashMatches(file, QStringLiteral(" ") + sha.toUpper() + QStringLiteral(" ")));
    EXPECT_FALSE(HashMatches(file, QString()));
    EXPECT_FALSE(HashMatches(file, md5.left(31)));
    EXPECT_FALSE(HashMatches(file, QString(32, QLatin1Char('0'))));
    EXPECT_FALSE(HashMatches(file, QString(32, QLatin1Char('g'))));
    EXPECT_FALSE(HashMatches(dir.filePath(QStringLiteral("missing")), md5));
    EXPECT_EQ(HashOfFile(dir.path()), QString());
    EXPECT_EQ(HashOfFile(QString()), QString());
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    EXPECT_EQ(HashOfFile(empty), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // An empty file's hash never stands for "no hash".
    EXPECT_FALSE(HashMatches(empty, QString()));
}

TEST(TembraFiles, DeleteRecursiveRemovesLinksWithoutFollowingThem)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/keep.txt"), "keep"));
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/sub/deeper"));
    ASSERT_TRUE(writeFile(tree + QStringLiteral("/sub/deeper/f"), "x"));
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/link")));
    DeleteRecursive(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    DeleteRecursive(dir.filePath(QStringLiteral("missing"))); // nothing to do
    DeleteRecursive(QString());
}

TEST(TembraFiles, DSStoreFilesGoInEveryFolder)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("a/b")));
    for (const char* f : {".DS_Store", "a/.ds_store", "a/b/.DS_Store", "a/b/keep"})
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromUtf8(f)), "x"));
    DeleteDSStoreRecursive(dir.filePath(QStringLiteral("a/b/keep"))); // a file: nothing
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a/b/.DS_Store"))));
    DeleteDSStoreRecursive(dir.path());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral(".DS_Store"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a/.ds_store"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a/b/.DS_Store"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a/b/keep"))));
}

TEST(TembraFiles, TemporaryFoldersArePrivateAndNew)
{
    const QString a = GetTemporaryFolder();
    const QString b = GetTemporaryFolder();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).isDir());
    EXPECT_EQ(QFileInfo(a).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    DeleteRecursive(a);
    DeleteRecursive(b);
}

TEST(TembraFiles, PlainFileNames)
{
    for (const char* ok : {"Kestrome", "My App 2.zip", "a$(b)'\"c"})
        EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", ".", "..", "../x", "/abs", "a/b", "a\\b", "a\nb"})
        EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(bad))) << bad;
}

TEST(TembraTexts, DefaultsAndKeys)
{
    const auto all = TembraLocale::All();
    EXPECT_EQ(all.size(), 42u);
    for (const auto& [name, text] : all) {
        EXPECT_TRUE(name.startsWith(QLatin1Char('k')));
        EXPECT_EQ(text(QString()), text(QStringLiteral("fr"))) << name.toStdString();
        EXPECT_FALSE(text(QString()).isEmpty());
    }
    EXPECT_EQ(TembraLocale::kWindowTitle(), QStringLiteral("Update Available"));
    EXPECT_EQ(TembraLocale::kQuitButton(), QStringLiteral("Quit && Install"));
    EXPECT_EQ(TembraLocale::kMainNotice(), QStringLiteral("A new version of <<AppName>> is available!"));
    EXPECT_EQ(TembraLocale::kNoUpdateInfoMessage(), QStringLiteral("NO UPDATE INFORMATION"));
    EXPECT_EQ(TembraLocale::kThisApplication(), QStringLiteral("this application"));
    EXPECT_EQ(TembraException::kErrorMissingUpdateURL(), QStringLiteral("The update URL is missing."));
    EXPECT_EQ(TembraException::kErrorCantFindLibsFolder(), QStringLiteral("Can\u2019t locate this applications Libs folder."));
}
