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

TEST(JsonFuzzCorpus, EveryCorpusFileRunsThroughReaderAndWriter)
{
    const QDir corpus(QStringLiteral(KS_JSON_CORPUS_DIR));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 8);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(feed(f.readAll()), 0);
    }
}

TEST(JsonFuzzCorpus, GeneratedExtremes)
{
    EXPECT_EQ(feed(QByteArray(300000, '[')), 0);
    EXPECT_EQ(feed(QByteArray(300000, '{')), 0);
    QByteArray wide("[");
    for (int i = 0; i < 20000; ++i)
        wide += "{\"k\":\"\\u00e9\\/\",\"n\":1.25e-7,\"b\":null},";
    wide += "0]";
    EXPECT_EQ(feed(wide), 0);
}

} // namespace
