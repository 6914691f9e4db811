#include "PlistTestUtil.h"
#include "plist/plistBinary.h"
#include "platform/Exceptions.h"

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

TEST(PlistFuzzCorpus, WhatTheReaderTakesWritesBackEqualOrTheWriterRefusesIt)
{
    // Inputs the fuzzer stopped on: each reads; then the tree either writes
    // and reads back the same or the writer refuses it, as a leaf without a
    // value (the value table's missing key) or as something no element line
    // carries back (an unsupported format).
    enum Outcome { RoundTrips, NoValue, NotWritable };
    const struct {
        const char* what;
        const char* body; // the lines after the root's "<dict>"
        Outcome outcome;
    } cases[] = {
        {"a key element without its \"<\": type key, no value", "key>\n</dict>\n", NoValue},
        {"type key with a value, written as a key line", "<key>k</key>\nkey>x</key>\n</dict>\n", NotWritable},
        {"a self-closing string: its value is never closed", "<key>s</key>\n<string/>\n</dict>\n", NoValue},
        {"type foo/ without a value", "<key>k</key>\n<foo//>\n</dict>\n", NoValue},
        {"type foo/, read again as foo", "<key>k</key>\n<foo//>\nx</foo//>\n</dict>\n", NotWritable},
        {"type dict/, read again as a dict", "<key>k</key>\n<dict//>\nx</dict//>\n</dict>\n", NotWritable},
        {"type array/, read again as an array", "<key>k</key>\n<array//>\nx</array//>\n</dict>\n", NotWritable},
        {"an attribute in the type name", "<key>k</key>\n<foo attr=\"1\">bar</foo attr=\"1\">\n</dict>\n", NotWritable},
        {"an empty type name", "<key>k</key>\n<>bar</>\n</dict>\n", NotWritable},
        {"data beginning with a TAB, lost from its own line", "data>\t</data\n", NotWritable},
        {"two containers on one line of an array: one index", "array>\ndict><dict>\n", NotWritable},
        {"booleans written as what they mean",
         "<key>b</key>\n<boolean>yes</boolean>\n<key>c</key>\n<Boolean>TRUE</Boolean>\n</dict>\n", RoundTrips},
        {"an element name of letters, digits and -_.:", "<key>k</key>\n<x-1_a.b:c>v</x-1_a.b:c>\n</dict>\n", RoundTrips},
        {"a bundle description",
         "\t<key>name</key>\n\t<string>Tracker</string>\n\t<key>settings</key>\n\t<dict>\n"
         "\t\t<key>Workspace</key>\n\t\t<string></string>\n\t</dict>\n\t<key>hooks</key>\n\t<dict/>\n</dict>\n",
         RoundTrips},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feed(QByteArray("<dict>\n") + c.body), "");
        auto root = plisttest::loadNode(QString::fromUtf8(c.body));
        switch (c.outcome) {
        case RoundTrips:
            EXPECT_NO_THROW(plisttest::writeNode(*root));
            break;
        case NoValue:
            EXPECT_THROW(plisttest::writeNode(*root), platform::KeyNotFoundException);
            break;
        case NotWritable:
            EXPECT_THROW(plisttest::writeNode(*root), platform::UnsupportedFormatException);
            break;
        }
    }
}
