#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdint>

// The fuzz entry point's checks (json_fuzz.cpp): empty when the input is read
// as the reference parser reads it and writes out faithfully; otherwise what
// went wrong.
QString jsonFuzzCheck(const QByteArray& bytes);

namespace {

std::string feed(const QByteArray& bytes)
{
    return jsonFuzzCheck(bytes).toStdString();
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
        EXPECT_EQ(feed(f.readAll()), "");
    }
}

TEST(JsonFuzzCorpus, GeneratedExtremes)
{
    EXPECT_EQ(feed(QByteArray(300000, '[')), "");
    EXPECT_EQ(feed(QByteArray(300000, '{')), "");
    QByteArray wide("[");
    for (int i = 0; i < 20000; ++i)
        wide += "{\"k\":\"\\u00e9\\/\",\"n\":1.25e-7,\"b\":null},";
    wide += "0]";
    EXPECT_EQ(feed(wide), "");
}

} // namespace
