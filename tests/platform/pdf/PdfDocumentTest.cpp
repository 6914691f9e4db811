#include "platform/pdf/PdfDocument.h"

#include "../../common/PinnedCjkFallback.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/pdf/PdfCairo.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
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

namespace {

QString pdffonts(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdffonts")), {path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList extractedLines(const QString& path)
{
    QStringList got = pdftotext(path).remove(QChar(0x0C)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : got)
        l = l.trimmed();
    got.removeAll(QString());
    return got;
}

// Lines as a text extractor reads them back, one per line. Right-to-left
// text is read back in its shaped forms (Arabic presentation forms), between
// embedding marks, and with gaps that a reader may take for spaces: such a
// line is compared by its letters in logical order.
std::string comparable(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        bool rightToLeft = false;
        for (QChar c : line)
            rightToLeft = rightToLeft || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        if (!rightToLeft) {
            out << line;
            continue;
        }
        QString letters = line.normalized(QString::NormalizationForm_KC);
        letters.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\s]")));
        out << letters;
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

// The height of one line of the font alone, in points.
double lineHeightOf(const QString& family, bool bold, double points)
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    QFont font(family);
    font.setBold(bold);
    font.setPointSizeF(points * 16);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font, &device);
    return (metrics.ascent() + metrics.descent()) / 16;
}

} // namespace

TEST(PdfDocument, TextsInEveryScriptAreWrittenWithAFallbackFont)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        GTEST_SKIP() << "poppler's tools are not installed";
    // Characters the item's font lacks take the font that has them: CJK
    // from Noto Sans CJK (CFF outlines in a collection), alone, mixed with
    // Latin in one text, and next to full-width punctuation. Each box is one
    // line of the item's font high: a fallback font's taller line must not
    // push the text out of it.
    const QStringList lines{
        QString::fromUtf8("\xe4\xbc\x9a\xe8\xad\xb0"),                                   // 会議
        QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe4\xbc\x9a\xe8\xad\xb0"),            // Größe 会議
        QString::fromUtf8("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4"),                       // 한국어
        QString::fromUtf8("\xe4\xbc\x9a\xe8\xad\xb0\xef\xbc\x9a\xe8\xa8\xad\xe8\xa8\x88"
                          "\xe3\x83\xac\xe3\x83\x93\xe3\x83\xa5\xe3\x83\xbc"),          // 会議：設計レビュー
        QString::fromUtf8("2026\xe5\xb9\xb4" "12\xe6\x9c\x88" "19\xe6\x97\xa5"),         // 2026年12月19日
        QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95"),           // 中文测试
        QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 "
                          "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xe1\xbd\xb3\xcf\x81\xce\xb1"), // Привет Καλημέρα
        QString::fromUtf8("Mix \xd0\x9c\xd0\xb8\xd1\x80 \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac "
                          "\xed\x95\x9c caf\xc3\xa9"),                                    // Mix Мир Ω 日本 한 café
        QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"),                       // مرحبا (shaped)
        QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),                               // שלום
        QString::fromUtf8("Smile \xf0\x9f\x98\x80 \xe4\xbc\x9a\xe8\xad\xb0"),               // Smile 😀 会議
    };
    ASSERT_TRUE(testfonts::PinnedCjkFallback::available()) << "Noto Sans CJK is not installed (tools/install-deps.sh)";
    testfonts::PinnedCjkFallback pinned({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    for (const char* family : {"Liberation Sans", "DejaVu Sans"}) {
        for (const int writers : {1, 2}) {
            // Two writers: the pages are written apart and joined.
            platform::pdfcairo::SharingForTests sharing(writers, 1);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("t.pdf"));
            PdfDocument doc;
            doc.CreateNewPDF(path);
            doc.SetPageWidth(400);
            doc.SetPageHeight(400);
            for (int page = 0; page < 2; ++page) {
                doc.Append();
                const bool bold = page == 1;
                doc.SetFont(QString::fromLatin1(family), bold ? PdfDocument::StyleBold : 0, 10);
                const double height = std::ceil(lineHeightOf(QString::fromLatin1(family), bold, 10));
                for (int i = 0; i < lines.size(); ++i) {
                    doc.SetTextRect(10, 10 + 30 * i, 380, height);
                    doc.WriteFText(PdfDocument::AlignLeft, lines[i]);
                }
                doc.EndPage();
            }
            doc.CloseFile();
            EXPECT_EQ(comparable(extractedLines(path)), comparable(lines + lines)) << family << ", writers " << writers;
            EXPECT_TRUE(pdffonts(path).contains(QLatin1String("NotoSansCJKjp"))) << family << "\n"
                                                                                 << pdffonts(path).toStdString();
        }
    }
}

// A character that no font of this machine has: the first of a few rare
// letters for which fontconfig lists no font. Desktops with the whole Noto
// family have the Gothic and Wancho letters, so a code point that no script
// has been given yet comes last. 0 when every one of them has a font.
char32_t characterNoFontHas()
{
    const QString fcList = QStandardPaths::findExecutable(QStringLiteral("fc-list"));
    if (fcList.isEmpty())
        return 0;
    for (char32_t c : {U'\U00010330', U'\U0001E2C0', U'\u0378'}) {
        QProcess list;
        list.start(fcList, {QStringLiteral(":charset=%1").arg(uint(c), 0, 16), QStringLiteral("family")});
        if (list.waitForFinished(30000) && list.exitCode() == 0 && list.readAllStandardOutput().trimmed().isEmpty())
            return c;
    }
    return 0;
}

TEST(PdfDocument, ACharacterNoFontHasIsABoxAndIsLoggedOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler's tools are not installed";
    const char32_t missing = characterNoFontHas();
    if (!missing)
        GTEST_SKIP() << "every character tried has a font on this machine";
    const QString gothic = QString::fromUcs4(&missing, 1);
    const QString code = QStringLiteral("U+%1").arg(uint(missing), 4, 16, QLatin1Char('0')).toUpper();
    const QString text = QStringLiteral("Gothic ") + gothic + QString::fromUtf8(" letter \xe4\xbc\x9a\xe8\xad\xb0");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    // Four pages among two writers, the letter on each, alone or not; then
    // the same pages as one run, written without a thread.
    const struct { int writers, pagesPerRun; } sharings[] = {{2, 1}, {1, 8}};
    for (const auto& sharing : sharings) {
        platform::DebugLogCapture log;
        {
            platform::pdfcairo::SharingForTests shared(sharing.writers, sharing.pagesPerRun);
            PdfDocument doc;
            doc.CreateNewPDF(path);
            doc.SetPageWidth(300);
            doc.SetPageHeight(100);
            for (int page = 0; page < 4; ++page) {
                doc.Append();
                doc.SetFont(QStringLiteral("Liberation Sans"), 0, 20);
                doc.SetTextRect(10, 10, 280, 30);
                doc.WriteFText(PdfDocument::AlignLeft, page % 2 ? gothic + gothic : text);
                doc.EndPage();
            }
            doc.CloseFile();
        }
        QStringList reports;
        for (const QString& line : log.lines())
            if (line.contains(code))
                reports << line;
        EXPECT_EQ(reports.size(), 1) << "writers " << sharing.writers << "\n"
                                     << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    // The rest of the text is written, and the letter is a box between its
    // neighbours.
    QProcess bbox;
    bbox.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
        {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            path, QStringLiteral("-")});
    bbox.waitForFinished(30000);
    const QString words = QString::fromUtf8(bbox.readAllStandardOutput());
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                               "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QHash<QString, QRectF> boxes;
    for (auto it = re.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        boxes.insert(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    ASSERT_TRUE(boxes.contains(QStringLiteral("Gothic"))) << words.toStdString();
    ASSERT_TRUE(boxes.contains(QStringLiteral("letter"))) << words.toStdString();
    EXPECT_TRUE(boxes.contains(QString::fromUtf8("\xe4\xbc\x9a\xe8\xad\xb0"))) << words.toStdString();
    QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
        {QStringLiteral("-r"), QStringLiteral("288"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path,
            dir.filePath(QStringLiteral("page"))});
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    const QRectF before = boxes.value(QStringLiteral("Gothic")), after = boxes.value(QStringLiteral("letter"));
    int ink = 0;
    for (int x = int((before.right() + 1) * 4); x < int((after.left() - 1) * 4); ++x)
        for (int y = int(before.top() * 4); y < int(before.bottom() * 4); ++y)
            ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 20);
}

