#include "platform/pdf/PdfDocument.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::PdfDocument;

namespace {

QString pdftotext(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PdfDocument, FamiliesResolveThroughTheInstalledFonts)
{
    const struct { const char* family; bool resolves; } cases[] = {
        {"Arial", true},               // metric-compatible substitute
        {"Liberation Serif", true},
        {"DejaVu Sans", true},
        {"Kestrome No Such Face", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfDocument::FontResolves(QString::fromLatin1(c.family)), c.resolves) << c.family;
    PdfDocument doc;
    EXPECT_EQ(doc.SetFont(QStringLiteral("Arial"), PdfDocument::StyleBold | PdfDocument::StyleItalic, 12), 0);
    EXPECT_EQ(doc.SetFont(QStringLiteral("Kestrome No Such Face"), 0, 12), PdfDocument::FontNotFound);
}

TEST(PdfDocument, FilesAppearOnlyWhenFinished)
{
    QTemporaryDir dir;
    PdfDocument bad;
    EXPECT_THROW(bad.CreateNewPDF(dir.filePath(QStringLiteral("missing/x.pdf"))), platform::IOException);

    const QString path = dir.filePath(QStringLiteral("x.pdf"));
    {
        PdfDocument doc;
        doc.CreateNewPDF(path);
        doc.Append();
        doc.Rectangle(10, 10, 20, 20, PdfDocument::FillStroke);
        EXPECT_FALSE(QFile::exists(path));
        doc.CloseFile();
        EXPECT_EQ(doc.PageCount(), 1);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.pdf")});
}

TEST(PdfDocument, AnEmptyDocumentIsStillAPdf)
{
    PdfDocument doc;
    doc.CreateNewPDF(QString());
    doc.CloseFile();
    EXPECT_TRUE(doc.GetBuffer().startsWith("%PDF-"));
    EXPECT_TRUE(doc.GetBuffer().contains("/Type /Page"));
}

TEST(PdfDocument, FormattedTextStopsAtTheBottomOfItsRectangle)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    PdfDocument doc;
    doc.CreateNewPDF(path);
    doc.SetPageWidth(300);
    doc.SetPageHeight(300);
    doc.Append();
    doc.SetFont(QStringLiteral("Arial"), 0, 10);
    doc.SetTextRect(10, 10, 200, 25);   // two lines of 10-point text fit
    doc.WriteFText(PdfDocument::AlignLeft, QStringLiteral("one\ntwo\nthree\nfour"));
    doc.SetTextRect(10, 100, 200, 5);   // not even one line
    doc.WriteFText(PdfDocument::AlignRight, QStringLiteral("never"));
    doc.CloseFile();
    EXPECT_EQ(pdftotext(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).remove(QChar(0x0C)).trimmed(),
        QStringLiteral("one two"));
}

TEST(PdfDocument, TextExtractsAsTheCharactersWritten)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Hyphens, accents, ligatures (DejaVu and Liberation Serif make them),
    // characters beyond Latin; a no-break space shares the space's glyph,
    // and pdftotext reads it back as a space.
    const QStringList lines{
        QString::fromUtf8("plain text - with hyphen"), QString::fromUtf8("no\xc2\xa0" "break\xc2\xa0" "space"),
        QString::fromUtf8("caf\xc3\xa9 na\xc3\xafve \xc3\x85ngstr\xc3\xb6m"), QStringLiteral("office flow"),
        QString::fromUtf8("en \xe2\x80\x93 dash \xe2\x80\x9cquoted\xe2\x80\x9d"),
    };
    for (const char* family : {"Liberation Sans", "DejaVu Sans", "Liberation Serif"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.pdf"));
        PdfDocument doc;
        doc.CreateNewPDF(path);
        doc.SetPageWidth(400);
        doc.SetPageHeight(300);
        doc.Append();
        doc.SetFont(QString::fromLatin1(family), 0, 10);
        for (int i = 0; i < lines.size(); ++i) {
            doc.SetTextRect(10, 10 + 30 * i, 380, 20);
            doc.WriteFText(PdfDocument::AlignLeft, lines[i]);
        }
        doc.CloseFile();
        QStringList got = pdftotext(path).remove(QChar(0x0C)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& l : got)
            l = l.trimmed();
        QStringList expected = lines;
        for (QString& l : expected)
            l.replace(QChar(0xA0), QLatin1Char(' '));
        EXPECT_EQ(got, expected) << family;
    }
}
