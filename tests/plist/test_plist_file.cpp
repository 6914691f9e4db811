#include "PlistTestUtil.h"
#include "plist/plistHooks.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using plisttest::LogCapture;
using plisttest::readFile;
using plisttest::writeFile;

namespace {

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n"
                           "<dict>\n";

const QByteArray kBundle = kHeader
    + "\t<key>name</key>\n\t<string>Tracker</string>\n"
      "\t<key>settings</key>\n\t<dict>\n\t\t<key>apiToken</key>\n\t\t<string></string>\n\t</dict>\n"
      "\t<key>hooks</key>\n\t<dict>\n\t\t<key>entry:publish</key>\n\t\t<string>scripts/publish.xojo_script</string>\n"
      "\t\t<key>app:startup</key>\n\t\t<string>scripts/start.xojo_script</string>\n\t</dict>\n"
      "</dict>\n</plist>\n";

} // namespace

TEST(PlistFile, ReadsABundleDescription)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.plist"));
    writeFile(path, kBundle);
    plist file(path);
    EXPECT_FALSE(file.error) << qPrintable(file.errorMessage);
    EXPECT_EQ(file.headers.size(), 4);
    plistDict& root = *file.root;
    EXPECT_EQ(root.GetString(QStringLiteral("name"), QString()), QStringLiteral("Tracker"));
    EXPECT_EQ(root.GetString(QStringLiteral("uuid"), QString()), QString());
    const platform::Dictionary hooks = root.child(QStringLiteral("hooks"))->values;
    EXPECT_EQ(hooks.Count(), 2);
    EXPECT_EQ(hooks.Value(QStringLiteral("ENTRY:PUBLISH")).toString(), QStringLiteral("scripts/publish.xojo_script"));
    EXPECT_TRUE(root.child(QStringLiteral("settings"))->values.HasKey(QStringLiteral("apiToken")));
}

TEST(PlistFile, MissingFileIsANewEmptyPropertyList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.plist"));
    plist file(path);
    EXPECT_TRUE(file.error);
    EXPECT_EQ(file.errorMessage, QFileInfo(path).absoluteFilePath() + QStringLiteral(" does not exist"));
    EXPECT_EQ(file.root->name, QStringLiteral("root"));
    file.Save();
    EXPECT_EQ(readFile(path), kHeader + "</dict>\n</plist>\n");

    // With a second file, the second is read and the first written.
    const QString fallback = dir.filePath(QStringLiteral("default.plist"));
    writeFile(fallback, kBundle);
    const QString target = dir.filePath(QStringLiteral("user.plist"));
    plist two(target, fallback);
    EXPECT_FALSE(two.error);
    EXPECT_EQ(two.root->GetString(QStringLiteral("name")), QStringLiteral("Tracker"));
    two.Save();
    EXPECT_EQ(readFile(target), kBundle);
    EXPECT_EQ(readFile(fallback), kBundle);
}

TEST(PlistFile, HeaderAndFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.plist"));

    writeFile(path, "<dict>\n\t<key>a</key>\n\t<string>1</string>\n</dict>\n</plist>\n<!-- trailing -->\nmore\n");
    plist bare(path);
    EXPECT_FALSE(bare.error);
    EXPECT_EQ(bare.headers, QStringList{QStringLiteral("<dict>")});
    bare.Save();
    EXPECT_EQ(readFile(path), QByteArray("<dict>\n\t<key>a</key>\n\t<string>1</string>\n</dict>\n</plist>\n"));

    for (const QByteArray& text : {QByteArray("<plist version=\"1.0\"><dict>\n</dict>\n"), QByteArray("\t<dict>\n</dict>\n"),
                                   QByteArray("nothing here\n"), QByteArray()}) {
        writeFile(path, text);
        plist odd(path);
        EXPECT_TRUE(odd.error);
        EXPECT_EQ(odd.errorMessage, QStringLiteral("Not a plist file"));
        EXPECT_EQ(odd.root->count(), 0);
    }
}

TEST(PlistFile, ABinaryFileThatDoesNotConvertIsNotReadAndNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.plist"));
    static const char raw[] = "BPLIST00\xd1\x01\x02" "Tname\x00\x01\n<dict>\n";
    const QByteArray binary(raw, sizeof raw - 1);
    writeFile(path, binary);
    const QString copy = plist::temporaryCopyPath(path);
    EXPECT_EQ(copy, QFileInfo(path).absoluteFilePath() + QStringLiteral(" temp"));

    LogCapture log;
    plist file(path);
    EXPECT_TRUE(file.isBinary);
    EXPECT_TRUE(file.error);
    EXPECT_EQ(file.errorMessage, QStringLiteral("Not a plist file"));
    EXPECT_EQ(file.root->count(), 0);
    EXPECT_EQ(file.savePath, copy);
    // Reading writes nothing beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("info.plist")});
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("binary property list")));

    file.root->SetString(QStringLiteral("name"), QStringLiteral("x"));
    file.Save(true);
    EXPECT_EQ(readFile(path), binary);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(log.lines.size(), 2);
}

TEST(PlistFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.plist"));
    writeFile(path, kBundle);
    plist file(path);
    ASSERT_FALSE(file.error);
    file.root->SetString(QStringLiteral("big"), QString(64 * 1024, u'x'));

    // A file size limit below the new content stands in for a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 16 * 1024;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        LogCapture log;
        file.Save();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(file.error);
    EXPECT_EQ(file.errorMessage, QStringLiteral("Could not open file for saving"));
    EXPECT_EQ(readFile(path), kBundle);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("info.plist")});

    plist nowhere(dir.filePath(QStringLiteral("missing/folder/x.plist")));
    nowhere.error = false;
    {
        LogCapture log;
        nowhere.Save();
    }
    EXPECT_EQ(nowhere.errorMessage, QStringLiteral("Could not open file for saving"));
}

TEST(PlistFile, FindWalksValuesDepthFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.plist"));
    writeFile(path, kHeader + "\t<key>a</key>\n\t<string>Script one</string>\n"
                              "\t<key>inner</key>\n\t<dict>\n\t\t<key>b</key>\n\t\t<string>no match</string>\n"
                              "\t\t<key>c</key>\n\t\t<string>script two</string>\n\t\t<key>e</key>\n\t\t<dict/>\n\t</dict>\n"
                              "\t<key>n</key>\n\t<integer>12345</integer>\n"
                              "\t<key>on</key>\n\t<true/>\n"
                              "\t<key>SCRIPT</key>\n\t<string>keys are not searched</string>\n"
                              "</dict>\n</plist>\n");
    plist file(path);
    ASSERT_FALSE(file.error);

    EXPECT_FALSE(file.Find(QStringLiteral("absent")));
    EXPECT_EQ(file.foundDict, nullptr);
    EXPECT_TRUE(file.foundKey.isEmpty());

    ASSERT_TRUE(file.Find(QStringLiteral("SCRIPT")));
    EXPECT_EQ(file.foundDict, file.root.get());
    EXPECT_EQ(file.foundKey, QStringLiteral("a"));
    EXPECT_EQ(file.foundType, QStringLiteral("string"));
    EXPECT_EQ(file.foundValue, QStringLiteral("Script one"));
    ASSERT_TRUE(file.FindNext(QStringLiteral("script")));
    EXPECT_EQ(file.foundKey, QStringLiteral("c"));
    EXPECT_EQ(file.foundDict, file.root->child(QStringLiteral("inner")));
    EXPECT_FALSE(file.FindNext(QStringLiteral("Script")));
    EXPECT_FALSE(file.FindNext(QStringLiteral("Script")));

    // Another text starts over each time, since the last search stays.
    EXPECT_TRUE(file.FindNext(QStringLiteral("234")));
    EXPECT_EQ(file.foundKey, QStringLiteral("n"));
    EXPECT_TRUE(file.FindNext(QStringLiteral("234")));
    EXPECT_EQ(file.foundKey, QStringLiteral("n"));
    EXPECT_TRUE(file.Find(QStringLiteral("true")));
    EXPECT_EQ(file.foundKey, QStringLiteral("on"));
}

TEST(PlistFile, DumpReplacesTheClipboardText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.plist"));
    writeFile(path, kHeader + "\t<key>a</key>\n\t<string>1</string>\n</dict>\n</plist>\n");
    plist file(path);
    plistClipboard previous = setPlistClipboard({});
    setPlistClipboardText(QStringLiteral("old text"));
    file.Dump();
    QString expected = QString::fromUtf8(kHeader);
    expected.replace(u'\n', u'\r');
    expected += QStringLiteral("\t<key>a</key>\r\t<nosearch/>\r\t<string>1</string>\r</dict>\r</plist>\r");
    EXPECT_EQ(plistClipboardText(), expected);
    setPlistClipboard(previous);
}
