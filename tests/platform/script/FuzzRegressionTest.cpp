// Feeds every file of the checked-in corpus through the fuzz entry point's
// checks.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// FuzzTarget.cpp: empty when the script compiles, runs and repeats as it
// should; otherwise what went wrong.
QString scriptFuzzCheck(const QByteArray& bytes);

TEST(ScriptFuzzCorpus, EveryInputRunsToItsEnd)
{
    QDir dir(QStringLiteral(KS_SCRIPT_CORPUS_DIR));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(f.toStdString());
        EXPECT_EQ(scriptFuzzCheck(bytes).toStdString(), "");
    }
}
