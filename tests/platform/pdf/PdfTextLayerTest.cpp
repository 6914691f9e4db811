// What a reader copies from the PDF: the text each item was written with,
// whatever its scripts, directions and fonts; and fonts embedded no bigger
// than the glyphs drawn need.
#include "platform/pdf/PdfDocument.h"

#include "../../common/PinnedCjkFallback.h"
#include "platform/DebugLog.h"
#include "platform/pdf/PdfCairo.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::PdfDocument;

// Named: the tests of this folder are built as one unit.
namespace textlayer {

QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(tool), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool popplerInstalled()
{
    for (const char* tool : {"pdftotext", "pdffonts", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// The lines pdftotext reads, without the embedding marks it puts around
// right-to-left words (they are its own, not the PDF's).
QStringList extractedLines(const QString& path)
{
    QString all = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    all.remove(QChar(0x0C));
    for (char16_t mark : {u'\u202A', u'\u202B', u'\u202C', u'\u200E', u'\u200F'})
        all.remove(QChar(mark));
    QStringList lines;
    for (const QString& line : all.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// Code points in hexadecimal, so that a wrong one shows.
std::string codePoints(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        QStringList points;
        for (char32_t c : line.toUcs4())
            points << QString::number(uint(c), 16).toUpper();
        out << line + QStringLiteral("  [") + points.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

const QString kPrivate = QString::fromUcs4(U"\U000F0000");

// Whether fontconfig knows a font for the character.
bool someFontHas(char32_t c)
{
    return !run(QStringLiteral("fc-list"), {QStringLiteral(":charset=%1").arg(uint(c), 0, 16), QStringLiteral("family")})
                .trimmed()
                .isEmpty();
}

// Writes the items one under another, on pages of their own in regular and
// in bold, or on one page with the second half in bold; a PDF in memory
// (inMemory) is then saved to the path.
void writeItems(const QStringList& items, const QString& path, bool inMemory, int pages = 2)
{
    const bool halfBold = pages == 1;
    PdfDocument doc;
    doc.CreateNewPDF(inMemory ? QString() : path);
    doc.SetPageWidth(595);
    doc.SetPageHeight(842);
    for (int page = 0; page < pages; ++page) {
        doc.Append();
        for (int i = 0; i < items.size(); ++i) {
            const bool bold = page % 2 == 1 || (halfBold && i >= items.size() / 2);
            doc.SetFont(QStringLiteral("Liberation Sans"), bold ? PdfDocument::StyleBold : 0, 11);
            doc.SetTextRect(30, 30 + 34 * i, 535, 20);
            doc.WriteFText(PdfDocument::AlignLeft, items[i]);
        }
        doc.EndPage();
    }
    doc.CloseFile();
    if (inMemory) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(doc.GetBuffer());
    }
}

TEST(PdfTextLayer, EveryGlyphCarriesTheTextItWasDrawnFor)
{
    if (!popplerInstalled())
        GTEST_SKIP() << "poppler's tools are not installed";
    ASSERT_TRUE(testfonts::PinnedCjkFallback::available()) << "Noto Sans CJK is not installed (tools/install-deps.sh)";
    testfonts::PinnedCjkFallback pinned({QStringLiteral("Liberation Sans")});
    // Characters first drawn next to right-to-left text or a character no
    // font has, then alone: each glyph keeps the text of its first use, so
    // the later items read right only when the first ones did.
    const QStringList items{
        QString::fromUtf8("日付 / Datum / تاريخ"),
        QString::fromUtf8("文字 עברית"),
        QString::fromUtf8("私") + kPrivate + QString::fromUtf8("用"),
        QString::fromUtf8("日本語の文書"),
        QString::fromUtf8("費用の見積"),
        QString::fromUtf8("本日の項目 Größe"),
        QString::fromUtf8("office ﬁnal شكرا لك"),
    };
    const bool missing = !someFontHas(0xF0000);
    const struct { int writers, pagesPerRun; bool inMemory; } cases[] = {
        {1, 8, false},   // one run, written without a thread
        {1, 8, true},    // the same, in memory (the e-mailed PDF)
        {2, 1, false},   // two writers, joined
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "writers " << c.writers << (c.inMemory ? ", in memory" : ""));
        platform::pdfcairo::SharingForTests sharing(c.writers, c.pagesPerRun);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.pdf"));
        platform::DebugLogCapture log;
        writeItems(items, path, c.inMemory);
        const QStringList got = extractedLines(path);
        EXPECT_EQ(codePoints(got), codePoints(items + items));
        // The character no font has is named once for the document.
        int reports = 0;
        for (const QString& line : log.lines())
            reports += line.contains(QLatin1String("U+F0000")) ? 1 : 0;
        EXPECT_EQ(reports, missing ? 1 : 0) << log.lines().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(PdfTextLayer, CjkFontsEmbedOnlyWhatTheirGlyphsUse)
{
    if (!popplerInstalled())
        GTEST_SKIP() << "poppler's tools are not installed";
    ASSERT_TRUE(testfonts::PinnedCjkFallback::available()) << "Noto Sans CJK is not installed (tools/install-deps.sh)";
    testfonts::PinnedCjkFallback pinned({QStringLiteral("Liberation Sans")});
    // A one-page weekly report in Japanese, Chinese and Korean, regular and
    // bold: a few hundred glyphs of Noto Sans CJK's CFF outlines, whose
    // subroutines alone make a megabyte when kept whole.
    const QStringList items{
        QString::fromUtf8("週報：設計レビュー"),
        QString::fromUtf8("会議：設計レビュー"),
        QString::fromUtf8("项目进度汇报"),
        QString::fromUtf8("한국어 회의"),
        QString::fromUtf8("本日の会議では新しい設計方針について詳細に議論し、"),
        QString::fromUtf8("次回までに各担当者が資料を準備することになりました。"),
        QString::fromUtf8("2026年12月19日 15:18"),
    };
    QTemporaryDir dir;
    const QString cairos = dir.filePath(QStringLiteral("cairo.pdf"));
    platform::pdfcairo::SetFontShrinkingForTests(false);
    writeItems(items + items, cairos, false, 1);
    platform::pdfcairo::SetFontShrinkingForTests(true);
    const auto rendered = [&](const QString& pdf) {
        const QString stem = pdf.chopped(4);
        QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
            {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
        return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    };
    const QImage expected = rendered(cairos);
    ASSERT_FALSE(expected.isNull());
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "file");
        const QString path = dir.filePath(inMemory ? QStringLiteral("memory.pdf") : QStringLiteral("file.pdf"));
        writeItems(items + items, path, inMemory, 1);
        const qint64 size = QFileInfo(path).size();
        EXPECT_LT(size, 200 * 1024) << "cairo's own fonts make " << QFileInfo(cairos).size() << " bytes";
        EXPECT_EQ(codePoints(extractedLines(path)), codePoints(items + items));
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        EXPECT_TRUE(fonts.contains(QLatin1String("NotoSansCJKjp-Regular")) && fonts.contains(QLatin1String("NotoSansCJKjp-Bold")))
            << fonts.toStdString();
        // Every glyph is drawn as cairo's own font program draws it.
        EXPECT_TRUE(rendered(path) == expected);
    }
}

} // namespace textlayer
