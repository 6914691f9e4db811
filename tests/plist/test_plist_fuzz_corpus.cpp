#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdint>

// The fuzz entry point's checks (plist_fuzz.cpp): empty when the input reads,
// writes and reads back to the same tree; otherwise what differs.
QString plistFuzzCheck(const QByteArray& bytes);

namespace {

std::string feed(const QByteArray& bytes)
{
    return plistFuzzCheck(bytes).toStdString();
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
