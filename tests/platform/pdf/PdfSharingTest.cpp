// Long documents are shared out among several writers and their PDFs joined:
// the joined PDF must be one sound file with the pages, sizes and text of
// the same document written by one writer.
#include "platform/pdf/PdfCairo.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfJoin.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::PdfDocument;

namespace {

using Sharing = platform::pdfcairo::SharingForTests;

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable(program), args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool toolsThere()
{
    for (const char* tool : {"pdftotext", "pdfinfo", "pdffonts", "pdfimages", "qpdf"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// Pages of two sizes with text, shapes, a picture and a barcode-like
// drawing; state set once before the first page (font, colours, line width)
// must hold on every page, whichever writer writes it.
void writeDocument(PdfDocument& doc, const QString& path, int pages)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 30, 128));
    QImage other(16, 16, QImage::Format_RGB32);
    other.fill(QColor(20, 120, 30));
    doc.SetFont(QStringLiteral("Liberation Sans"), 0, 11);
    doc.SetColors(QColor(10, 20, 200));
    doc.SetLineWidth(2);
    doc.CreateNewPDF(path);
    for (int p = 1; p <= pages; ++p) {
        doc.SetPageWidth(p % 3 == 0 ? 842 : 595);
        doc.SetPageHeight(p % 3 == 0 ? 595 : 842);
        doc.Append();
        doc.SetTextRect(40, 40, 400, 20);
        doc.WriteFText(PdfDocument::AlignLeft, QStringLiteral("Page %1 of the shared document").arg(p));
        doc.Rectangle(40, 80, 100, 30, PdfDocument::FillStroke);
        doc.InsertPicture(picture, 200, 80, 40, 20);
        if (p % 5 == 0)
            doc.InsertPicture(other, 250, 80, 16, 16);
        doc.Paint([p](QPainter& painter) {
            painter.fillRect(QRectF(300, 80, 2 + p % 5, 30), Qt::black);
        });
        if (p % 4 == 0) {
            doc.SetFont(QStringLiteral("DejaVu Sans"), PdfDocument::StyleBold, 9);
            doc.SetTextRect(40, 130, 400, 20);
            doc.WriteFText(PdfDocument::AlignRight, QStringLiteral("caf\u00e9 office"));
            doc.SetFont(QStringLiteral("Liberation Sans"), 0, 11);
        }
        doc.EndPage();
    }
    doc.CloseFile();
}

QStringList pageSizes(const QString& path, int pages)
{
    QStringList sizes;
    for (const QString& line : run(QStringLiteral("pdfinfo"),
             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), path})
                                   .split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String("size:")))
            sizes << line.section(QLatin1Char(':'), 1).trimmed();
    return sizes;
}

// The picture objects of a PDF, by "object generation" as pdfimages lists
// them, each once.
QStringList pictureObjects(const QString& path)
{
    QStringList ids;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
        if (f.size() > 11 && !ids.contains(f[2] + QLatin1Char(':') + f[10]))
            ids << f[2] + QLatin1Char(':') + f[10];
    }
    return ids;
}

// The families embedded, without the subset tags: a writer that started a
// run without the font set before it would embed the default font.
QStringList fontFamilies(const QString& path)
{
    QStringList names;
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1);
        if (!names.contains(name))
            names << name;
    }
    names.sort();
    return names;
}

} // namespace

TEST(PdfSharing, AJoinedDocumentIsTheDocumentOfOneWriter)
{
    if (!toolsThere())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("single.pdf"));
    {
        Sharing one(1, 3);
        PdfDocument doc;
        writeDocument(doc, single, 23);
    }
    // Writers that get one run, several runs, and more writers than runs.
    const struct { int writers, pagesPerRun; } cases[] = {{3, 2}, {4, 5}, {6, 7}, {2, 1}};
    for (const auto& c : cases) {
        Sharing sharing(c.writers, c.pagesPerRun);
        const QString path = dir.filePath(QStringLiteral("shared-%1-%2.pdf").arg(c.writers).arg(c.pagesPerRun));
        PdfDocument doc;
        writeDocument(doc, path, 23);
        EXPECT_EQ(doc.PageCount(), 23);
        int rc = -1;
        const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &rc);
        EXPECT_EQ(rc, 0) << check.toStdString();
        EXPECT_TRUE(check.contains(QLatin1String("No syntax or stream encoding errors"))) << check.toStdString();
        EXPECT_EQ(fontFamilies(path), fontFamilies(single));
        // The picture on every page is stored once, with its mask, and the
        // other once, whichever writers showed them.
        EXPECT_EQ(pictureObjects(path).size(), 3) << pictureObjects(path).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(pictureObjects(single).size(), 3);
        // The bold font shows the same two words wherever it is used: one
        // subset, stored once.
        EXPECT_EQ(run(QStringLiteral("pdffonts"), {path}).count(QStringLiteral("DejaVuSans-Bold")), 1);
        EXPECT_EQ(fontFamilies(single), (QStringList{QStringLiteral("DejaVuSans-Bold"), QStringLiteral("LiberationSans")}));
        const QStringList sizes = pageSizes(path, 23);
        EXPECT_EQ(sizes.size(), 23);
        EXPECT_EQ(sizes.join(QLatin1Char('/')).toStdString(), pageSizes(single, 23).join(QLatin1Char('/')).toStdString());
        EXPECT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}),
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), single, QStringLiteral("-")}))
            << c.writers << " writers, " << c.pagesPerRun << " pages a run";
    }
    // No part file is left beside the documents.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("shared-2-1.pdf"), QStringLiteral("shared-3-2.pdf"),
                        QStringLiteral("shared-4-5.pdf"), QStringLiteral("shared-6-7.pdf"),
                        QStringLiteral("single.pdf")}));
}

TEST(PdfSharing, InMemoryDocumentsAreJoinedToo)
{
    Sharing sharing(3, 2);
    PdfDocument doc;
    writeDocument(doc, QString(), 9);
    const QByteArray pdf = doc.GetBuffer();
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    platform::pdfjoin::Part part;
    QString why;
    ASSERT_TRUE(part.read(pdf.constData(), pdf.size(), &why)) << why.toStdString();
    EXPECT_EQ(part.kids.size(), 9u);
}

TEST(PdfSharing, AnAbandonedDocumentLeavesNothingBehind)
{
    Sharing sharing(3, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.pdf"));
    {
        PdfDocument doc;
        doc.CreateNewPDF(path);
        for (int p = 0; p < 20; ++p) {
            doc.Append();
            doc.SetTextRect(10, 10, 200, 20);
            doc.WriteFText(PdfDocument::AlignLeft, QStringLiteral("abandoned"));
        }
        // Dropped without CloseFile while the writers are busy.
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The same object starts a new document after an abandoned one.
    PdfDocument doc;
    doc.CreateNewPDF(path);
    for (int p = 0; p < 7; ++p)
        doc.Append();
    doc.CreateNewPDF(QString());
    doc.Append();
    doc.CloseFile();
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PdfJoin, OnlyTheFormCairoWritesIsRead)
{
    // A sound two-page PDF of the writer, then the same broken or extended
    // in ways the join must refuse rather than guess at.
    PdfDocument doc;
    doc.CreateNewPDF(QString());
    doc.Append();
    doc.Append();
    doc.CloseFile();
    const QByteArray good = doc.GetBuffer();
    platform::pdfjoin::Part part;
    QString why;
    ASSERT_TRUE(part.read(good.constData(), good.size(), &why)) << why.toStdString();
    EXPECT_EQ(part.kids.size(), 2u);

    QByteArray withOutline = good;
    withOutline.replace("/Type /Catalog", "/Type /Catalog /Outlines 1 0 R");
    QByteArray cut = good.left(good.lastIndexOf("startxref"));
    QByteArray badTable = good;
    badTable.replace("xref\n", "xrfe\n");
    QByteArray moved = good;
    moved.insert(moved.indexOf(" 0 obj"), "9");
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"not a PDF", QByteArray("hello, this is plainly not a PDF file at all")},
        {"no startxref", cut},
        {"no cross-reference table", badTable},
        {"object out of place", moved},
        {"catalogue with more", withOutline},
    };
    for (const auto& c : cases) {
        platform::pdfjoin::Part p;
        QString reason;
        EXPECT_FALSE(p.read(c.bytes.constData(), c.bytes.size(), &reason)) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
    }
}
