#include "plist/plistBinary.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdint>

// The fuzz entry points' checks (plist_fuzz_check.cpp): empty when the input
// reads, writes and reads back to the same tree; otherwise what differs. The
// binary check converts a binary list to XML first; one that does not
// convert must say why.
QString plistFuzzCheck(const QByteArray& bytes);
QString plistBinaryFuzzCheck(const QByteArray& bytes);

namespace {

std::string feed(const QByteArray& bytes)
{
    return plistFuzzCheck(bytes).toStdString();
}

std::string feedBinary(const QByteArray& bytes)
{
    return plistBinaryFuzzCheck(bytes).toStdString();
}

QList<QPair<QString, QByteArray>> binaryCorpus()
{
    const QDir corpus(QStringLiteral(KS_PLIST_BINARY_CORPUS_DIR));
    QList<QPair<QString, QByteArray>> files;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile f(corpus.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.append({name, f.readAll()});
    }
    return files;
}

} // namespace

TEST(PlistFuzzCorpus, EveryCorpusFileRunsThroughTheReader)
{
    const QDir corpus(QStringLiteral(KS_PLIST_CORPUS_DIR));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 10);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(feed(f.readAll()), "");
    }
}

TEST(PlistFuzzCorpus, GeneratedExtremes)
{
    QByteArray deep("<dict>\n");
    for (int i = 0; i < 50000; ++i)
        deep += "<array>\n";
    EXPECT_EQ(feed(deep), "");

    QByteArray wide("<dict>\n<key>k</key>\n<array>\n");
    for (int i = 0; i < 5000; ++i)
        wide += "<dict/>\n<string>&lt;&gt;</string>\n<data>\n";
    EXPECT_EQ(feed(wide), "");

    EXPECT_EQ(feed(QByteArray("<dict>\n") + QByteArray(200000, '<')), "");
    EXPECT_EQ(feed(QByteArray("<dict>\n") + QByteArray(1000, '\0') + "\n</dict>"), "");
    EXPECT_EQ(feed(QByteArray()), "");
}

TEST(PlistFuzzCorpus, ElementNamesInAnyCaseReadBackAsTheSameTree)
{
    // The reader takes element names in any case and the writer spells them
    // its own way; the round trip is the same tree.
    EXPECT_EQ(feed("<dict>\n<key>a</key>\n<dIct>\n<key>b</key>\n<String>x</String>\n</Dict>\n"
                   "<key>c</key>\n<ARRAY>\n<Integer>3</Integer>\n</array>\n<key>d</key>\n<TRUE/>\n</dict>\n"),
              "");
}

TEST(PlistFuzzCorpus, AKeyReadForADictAndThenForAnArrayWritesBoth)
{
    // Each container is written as what it is, or the dict's entries come
    // back as array elements (their keys lost) and the array's as a dict.
    EXPECT_EQ(feed("<dict>\n<key>k</key>\n<dict>\n<key>a</key>\n<string>1</string>\n</dict>\n"
                   "<key>k</key>\n<array>\n<string>x</string>\n<string>y</string>\n</array>\n</dict>\n"),
              "");
    EXPECT_EQ(feed("<dict>\n<key>k</key>\n<array/>\n<key>K</key>\n<dict>\n<key>a</key>\n<true/>\n</dict>\n</dict>\n"), "");
}

TEST(PlistFuzzCorpus, EveryBinaryCorpusFileConvertsAndReadsBack)
{
    // Made with plistlib: each one converts (the check itself would pass a
    // refused file) and its XML reads back to the same tree.
    const auto files = binaryCorpus();
    ASSERT_GE(files.size(), 5);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        QByteArray xml;
        QString why;
        EXPECT_TRUE(plistBinary::toXml(bytes, &xml, &why)) << why.toStdString();
        EXPECT_EQ(feedBinary(bytes), "");
    }
}

TEST(PlistFuzzCorpus, EveryCutAndFlippedBinaryCorpusFileRunsClean)
{
    // What a fuzzer tries first: each shortened form and each byte altered.
    // Whatever still converts must read back to the same tree.
    for (const auto& [name, good] : binaryCorpus()) {
        SCOPED_TRACE(name.toStdString());
        for (qsizetype length = 0; length < good.size(); ++length)
            ASSERT_EQ(feedBinary(good.left(length)), "") << "cut at " << length;
        for (qsizetype at = 0; at < good.size(); ++at) {
            for (char mask : {char(0xff), char(0x01), char(0x20), char(0x80)}) {
                QByteArray altered = good;
                altered[at] = char(altered[at] ^ mask);
                ASSERT_EQ(feedBinary(altered), "") << "byte " << at << " ^ " << int(uchar(mask));
            }
        }
    }
}
