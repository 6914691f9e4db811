#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// ReportFileFuzz.cpp: empty when the report file's data source reads, writes
// back and builds its statement as it should; otherwise what went wrong.
QString reportDataFuzzCheck(const QByteArray& bytes);

// Feeds every file of the checked-in corpus through the fuzz entry point's checks.
TEST(ReportFileFuzz, CorpusRunsClean)
{
    const QDir corpus(QStringLiteral(KS_REPORT_DATA_CORPUS));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(reportDataFuzzCheck(bytes).toStdString(), "") << name.toStdString();
    }
}
