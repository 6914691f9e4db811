#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int feed(const QByteArray& bytes)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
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
        EXPECT_EQ(feed(f.readAll()), 0);
    }
}

TEST(PlistFuzzCorpus, GeneratedExtremes)
{
    QByteArray deep("<dict>\n");
    for (int i = 0; i < 50000; ++i)
        deep += "<array>\n";
    EXPECT_EQ(feed(deep), 0);

    QByteArray wide("<dict>\n<key>k</key>\n<array>\n");
    for (int i = 0; i < 5000; ++i)
        wide += "<dict/>\n<string>&lt;&gt;</string>\n<data>\n";
    EXPECT_EQ(feed(wide), 0);

    EXPECT_EQ(feed(QByteArray("<dict>\n") + QByteArray(200000, '<')), 0);
    EXPECT_EQ(feed(QByteArray("<dict>\n") + QByteArray(1000, '\0') + "\n</dict>"), 0);
    EXPECT_EQ(feed(QByteArray()), 0);
}
