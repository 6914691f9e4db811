#include "report/render/PDFRenderer.h"

#include "../../common/PinnedCjkFallback.h"
#include "ToolRun.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/pdf/PdfCairo.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {

View unitView()
{
    View view;
    view.Scale = 1;
    return view;
}

void renderTo(const Document& doc, const QString& path)
{
    ZRP_VorlenDynaPDF::Renderer renderer(path);
    doc.Render(&renderer, unitView());
}

DocumentPtr onePage(double w, double h, const ItemList& items)
{
    auto doc = std::make_shared<Document>();
    auto page = std::make_shared<Page>(w, h);
    for (const auto& item : items)
        page->Append(item);
    doc->AppendPage(page);
    return doc;
}

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

QList<Word> words(const QString& pdf)
{
    const auto r = testtools::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> out;
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(r.out);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
            m.captured(4).toDouble()});
    }
    return out;
}

QImage rasterize(const QString& pdf, const QString& base, int dpi = 72)
{
    testtools::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
        QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

} // namespace

TEST(PDFRenderer, InMemoryOrInAFile)
{
    QTemporaryDir dir;
    const auto doc = onePage(612, 792, {std::make_shared<RectItem>(10, 10, 50, 50)});
    ZRP_VorlenDynaPDF::Renderer memory;
    doc->Render(&memory, unitView());
    EXPECT_TRUE(memory.m_sBuffer.startsWith("%PDF-"));
    EXPECT_TRUE(memory.m_sBuffer.trimmed().endsWith("%%EOF"));

    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    ZRP_VorlenDynaPDF::Renderer file(path);
    doc->Render(&file, unitView());
    EXPECT_TRUE(file.m_sBuffer.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-"));
}

TEST(PDFRenderer, EveryPageHasItsOwnSize)
{
    REQUIRE_TOOL("pdfinfo");
    QTemporaryDir dir;
    Document doc;
    doc.AppendPage(std::make_shared<Page>(612, 792));
    doc.AppendPage(std::make_shared<Page>(300, 200));
    doc.AppendPage(std::make_shared<Page>(842, 595));
    const QString path = dir.filePath(QStringLiteral("sizes.pdf"));
    renderTo(doc, path);
    const auto r = testtools::run(QStringLiteral("pdfinfo"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"), path});
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+612 x 792 pts"))));
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+300 x 200 pts"))));
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("Page\\s+3 size:\\s+842 x 595 pts"))));
}

TEST(PDFRenderer, TextSitsInItsBoxAndIsCutAtTheBottom)
{
    REQUIRE_TOOL("pdftotext");
    QTemporaryDir dir;
    auto text = std::make_shared<TextItem>(
        QStringLiteral("first second third fourth fifth sixth seventh eighth ninth tenth"), 100, 100, 120, 40);
    text->Style()->setTextSize(12);
    text->setWrapLines(true);   // an unwrapped text shows its first line only
    auto group = std::make_shared<GroupItem>(0, 300, ItemList{std::make_shared<TextItem>(QStringLiteral("grouped"), 50, 10, 200, 30)});
    const QString path = dir.filePath(QStringLiteral("text.pdf"));
    renderTo(*onePage(612, 792, {text, group}), path);
    const QList<Word> found = words(path);
    QStringList shown;
    for (const Word& w : found) {
        shown << w.text;
        if (w.text == QLatin1String("grouped")) {
            EXPECT_NEAR(w.xMin, 50, 1.5);
            EXPECT_GE(w.yMin, 310 - 0.5);
            continue;
        }
        EXPECT_GE(w.xMin, 100 - 0.5) << w.text.toStdString();
        EXPECT_LE(w.xMax, 220 + 0.5) << w.text.toStdString();
        EXPECT_GE(w.yMin, 100 - 0.5) << w.text.toStdString();
        EXPECT_LE(w.yMax, 140 + 0.5) << w.text.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("first")));
    EXPECT_TRUE(shown.contains(QStringLiteral("grouped")));
    // Only the lines that fit were written: the rest is nowhere in the file.
    EXPECT_FALSE(shown.contains(QStringLiteral("tenth")));
    EXPECT_LT(shown.size(), 11);
}

TEST(PDFRenderer, FontsAreEmbeddedAndAMissingFamilyIsLogged)
{
    REQUIRE_TOOL("pdffonts");
    QTemporaryDir dir;
    auto plain = std::make_shared<TextItem>(QStringLiteral("Arial text"), 10, 10, 300, 30);
    auto bold = std::make_shared<TextItem>(QStringLiteral("Bold italic"), 10, 50, 300, 30);
    bold->Style()->setTextBold(true);
    bold->Style()->setTextItalic(true);
    auto missing = std::make_shared<TextItem>(QStringLiteral("Fallback text"), 10, 90, 300, 30);
    missing->Style()->setTextFont(QStringLiteral("Kestrome Missing Face"));
    const QString path = dir.filePath(QStringLiteral("fonts.pdf"));
    platform::DebugLogCapture log;
    renderTo(*onePage(612, 792, {plain, bold, missing}), path);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("DynaPDF Font Error Code: -2")});

    const auto r = testtools::run(QStringLiteral("pdffonts"), {path});
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        // name type encoding emb sub uni object ID: "emb" is the fourth from the end.
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7);
        EXPECT_EQ(cols.at(cols.size() - 5), QStringLiteral("yes")) << line.toStdString();
    }
    QStringList shown;
    for (const Word& w : words(path))
        shown << w.text;
    EXPECT_TRUE(shown.contains(QStringLiteral("Fallback")));
}

TEST(PDFRenderer, PicturesKeepTheirMasksAndAreStoredOnce)
{
    REQUIRE_TOOL("pdfimages");
    QTemporaryDir dir;
    auto opaque = std::make_shared<QImage>(40, 20, QImage::Format_ARGB32_Premultiplied);
    opaque->fill(Qt::red);
    auto clear = std::make_shared<QImage>(30, 30, QImage::Format_ARGB32_Premultiplied);
    clear->fill(QColor(0, 0, 255, 128));
    ItemList items;
    for (int i = 0; i < 5; ++i) {
        auto image = std::make_shared<ImageItem>(opaque, 10, 10 + 60 * i, 80, 40);   // same proportions
        items.append(image);
    }
    items.append(std::make_shared<ImageItem>(clear, 200, 10, 30, 30));
    const QString path = dir.filePath(QStringLiteral("pictures.pdf"));
    renderTo(*onePage(612, 792, items), path);
    const auto r = testtools::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    const QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QSet<QString> objects;
    int images = 0, masks = 0;
    for (const QString& row : rows) {
        const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 12);
        if (cols.at(2) == QLatin1String("smask") || cols.at(2) == QLatin1String("mask"))
            ++masks;
        else
            ++images;
        if (cols.at(2) == QLatin1String("image"))
            objects.insert(cols.at(10));   // object number of the picture
    }
    EXPECT_EQ(masks, 1) << r.out.toStdString();
    EXPECT_EQ(images, 6);          // six placements ...
    EXPECT_EQ(objects.size(), 2);  // ... of two stored pictures
}

TEST(PDFRenderer, PaddedPicturesKeepTheirProportions)
{
    QImage wide(400, 200, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::blue);
    const QImage padded = ZRP_VorlenDynaPDF::Renderer::PadImage(wide, 72, 72);
    ASSERT_EQ(padded.size(), QSize(300, 300));
    EXPECT_EQ(padded.pixelColor(150, 75), QColor(Qt::blue));
    EXPECT_EQ(padded.pixelColor(150, 225), QColor(Qt::white));
    QImage same(200, 100, QImage::Format_ARGB32_Premultiplied);
    same.fill(Qt::red);
    EXPECT_EQ(ZRP_VorlenDynaPDF::Renderer::PadImage(same, 144, 72).cacheKey(), same.cacheKey());
}

TEST(PDFRenderer, ShapesFillOnlyWithAVisibleFillColour)
{
    REQUIRE_TOOL("pdftoppm");
    QTemporaryDir dir;
    auto half = std::make_shared<RectItem>(10, 10, 40, 40);
    half->Style()->setFillColor(QColor(255, 0, 0, 128));   // any visible fill is opaque
    auto clearFill = std::make_shared<RectItem>(60, 10, 40, 40);
    clearFill->Style()->setFillColor(QColor(255, 0, 0, 0));
    auto oval = std::make_shared<OvalItem>(110, 10, 40, 40);
    oval->Style()->setFillColor(Qt::blue);
    auto group = std::make_shared<GroupItem>(100, 50,
        ItemList{std::make_shared<RoundRectItem>(60, 50, 40, 40, 10, 10)});
    group->Item(0)->Style()->setFillColor(Qt::green);
    const QString path = dir.filePath(QStringLiteral("shapes.pdf"));
    renderTo(*onePage(300, 200, {half, clearFill, oval, group}), path);
    const QImage img = rasterize(path, dir.filePath(QStringLiteral("shapes")));
    ASSERT_EQ(img.size(), QSize(300, 200));
    EXPECT_EQ(img.pixelColor(30, 30), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(80, 30), QColor(Qt::white));
    EXPECT_LT(qGray(img.pixel(60, 30)), 100);   // the outline is there
    EXPECT_EQ(img.pixelColor(130, 30), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(180, 120), QColor(Qt::green));   // 100 + 60 + 20, 50 + 50 + 20
}

TEST(PDFRenderer, BarcodesReadBack)
{
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("zbarimg");
    QTemporaryDir dir;
    auto code = std::make_shared<BarcodeItem>(20, 20, 260, 80);
    code->setBarcodeFormat(20);
    code->setText(QStringLiteral("PDF-17"));
    const QString path = dir.filePath(QStringLiteral("code.pdf"));
    renderTo(*onePage(300, 120, {code}), path);
    rasterize(path, dir.filePath(QStringLiteral("code")), 200);
    const auto r = testtools::run(QStringLiteral("zbarimg"),
        {QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(QStringLiteral("code.png"))});
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("PDF-17"));
}

TEST(PDFRenderer, BarcodesAreVectorsWithTheirTextAsText)
{
    REQUIRE_TOOL("pdfimages");
    REQUIRE_TOOL("pdftotext");
    QTemporaryDir dir;
    auto code = std::make_shared<BarcodeItem>(20, 20, 260, 80);
    code->setBarcodeFormat(20);
    code->setText(QStringLiteral("PDF-17"));
    auto after = std::make_shared<TextItem>(QStringLiteral("After the code"), 20, 120, 200, 20);
    const QString path = dir.filePath(QStringLiteral("vector.pdf"));
    renderTo(*onePage(300, 160, {code, after}), path);
    const auto images = testtools::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_EQ(images.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2) << images.out.toStdString();   // the header only
    QStringList shown;
    for (const Word& w : words(path))
        shown << w.text;
    EXPECT_TRUE(shown.contains(QStringLiteral("PDF-17"))) << shown.join(QLatin1Char(' ')).toStdString();
    // Text drawn after the painter's barcode still lands, in its place.
    EXPECT_TRUE(shown.contains(QStringLiteral("After")));
}

TEST(PDFRenderer, FailuresRaiseIOExceptionAndLeaveNoFile)
{
    QTemporaryDir dir;
    const auto doc = onePage(100, 100, {});
    ZRP_VorlenDynaPDF::Renderer bad(dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    EXPECT_THROW(doc->Render(&bad, unitView()), platform::IOException);

    // A walk that ends early leaves nothing behind.
    const QString path = dir.filePath(QStringLiteral("abandoned.pdf"));
    {
        ZRP_VorlenDynaPDF::Renderer renderer(path);
        renderer.BeginDocument(*doc, unitView());
        renderer.BeginPage(*doc->Page(0), unitView());
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST(PDFRenderer, TextAlignmentAndScale)
{
    REQUIRE_TOOL("pdftotext");
    const struct { const char* align; double expectMin; double expectMax; } cases[] = {
        {"", 100, -1}, {"default", 100, -1}, {"RIGHT", -1, 400}, {"Center", -2, -2},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        auto text = std::make_shared<TextItem>(QStringLiteral("Aligned"), 100, 100, 300, 30);
        text->Style()->setValue(QStringLiteral("TextAlign"), QString::fromLatin1(c.align));
        const QString path = dir.filePath(QStringLiteral("a.pdf"));
        renderTo(*onePage(612, 792, {text}), path);
        const QList<Word> found = words(path);
        ASSERT_EQ(found.size(), 1) << c.align;
        const Word& w = found.first();
        if (c.expectMin >= 0) {
            EXPECT_NEAR(w.xMin, c.expectMin, 1.5) << c.align;
        }
        if (c.expectMax >= 0) {
            EXPECT_NEAR(w.xMax, c.expectMax, 1.5) << c.align;
        }
        if (c.expectMin == -2) {
            EXPECT_NEAR((w.xMin + w.xMax) / 2, 250, 1.5) << c.align;
        }
        // 13 points by default: the word is about that high.
        EXPECT_NEAR(w.yMax - w.yMin, 13 * 1.15, 3) << c.align;
    }
}

namespace {

// A document long enough to be shared among the PDF writers: every page has
// a group whose style sets the text size and one that only sets a colour,
// bold texts, a shape, a picture and a barcode.
DocumentPtr longDocument(int pages, bool withHole = false)
{
    auto doc = std::make_shared<Document>();
    auto whole = std::make_shared<StyleSet>();
    whole->setValue(QStringLiteral("TextSize"), 9.0);
    doc->setStyle(whole);
    auto big = std::make_shared<StyleSet>();
    big->setValue(QStringLiteral("TextSize"), 16.0);
    auto bold = std::make_shared<StyleSet>();
    bold->setTextBold(true);
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const auto shared = std::make_shared<const QImage>(picture);
    for (int p = 1; p <= pages; ++p) {
        auto page = std::make_shared<Page>(p % 2 ? 612 : 400, 792);
        auto colour = std::make_shared<StyleSet>();
        colour->setFillColor(QColor(p, 100, 200));
        auto heading = std::make_shared<GroupItem>(20, 20, big);
        heading->Append(std::make_shared<TextItem>(QStringLiteral("Heading of page %1").arg(p), 0, 0, 300, 24));
        page->Append(heading);
        auto row = std::make_shared<GroupItem>(20, 60, colour);
        auto text = std::make_shared<TextItem>(QStringLiteral("Entry %1, in bold").arg(p * 7), 0, 0, 300, 16);
        text->setStyle(bold);
        row->Append(text);
        row->Append(std::make_shared<RectItem>(0, 20, 100, 10));
        page->Append(row);
        page->Append(std::make_shared<ImageItem>(shared, 20, 100, 30, 10));
        auto code = std::make_shared<BarcodeItem>(20, 120, 200, 60);
        code->setBarcodeFormat(20);
        code->setText(QStringLiteral("P%1").arg(p));
        page->Append(code);
        if (withHole && p == pages - 3)
            page->Append(ItemPtr());
        doc->AppendPage(page);
    }
    return doc;
}

using Sharing = platform::pdfcairo::SharingForTests;

} // namespace

TEST(PDFRenderer, PagesSharedAmongWritersComeOutAsFromOne)
{
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdfinfo");
    QTemporaryDir dir;
    const auto doc = longDocument(29);
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    const QString shared = dir.filePath(QStringLiteral("shared.pdf"));
    {
        // A view of a kind of its own is walked page by page on this thread,
        // as every other back end walks a document.
        struct OwnView : View {};
        OwnView walked;
        walked.Scale = 1;
        ZRP_VorlenDynaPDF::Renderer renderer(one);
        doc->Render(&renderer, walked);
    }
    {
        Sharing several(3, 4);
        renderTo(*doc, shared);
    }
    const auto a = words(one), b = words(shared);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 29 * 8);
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text) << i;
        EXPECT_NEAR(a[i].xMin, b[i].xMin, 0.01) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].yMax, b[i].yMax, 0.01) << a[i].text.toStdString();
    }
    const auto info = testtools::run(QStringLiteral("pdfinfo"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("29"), shared});
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+29"))));
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page\\s+28 size:\\s+400 x 792 pts"))));
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page\\s+29 size:\\s+612 x 792 pts"))));
    // The same text in both, in the same order, at the heading's size.
    EXPECT_EQ(testtools::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), shared, QStringLiteral("-")}).out,
        testtools::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), one, QStringLiteral("-")}).out);
}

TEST(PDFRenderer, AFaultOnAWritersPageComesOutAsItWouldFromTheWalk)
{
    QTemporaryDir dir;
    const auto doc = longDocument(40, true);
    for (int writers : {1, 3}) {
        Sharing sharing(writers, 4);
        const QString path = dir.filePath(QStringLiteral("hole-%1.pdf").arg(writers));
        ZRP_VorlenDynaPDF::Renderer renderer(path);
        EXPECT_THROW(doc->Render(&renderer, unitView()), platform::NilObjectException) << writers;
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {

QStringList pdfLines(const QString& pdf)
{
    QStringList lines = testtools::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                            .out.remove(QChar(0x0C))
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines;
}

// The lines the preview draws for a text item: its wrapped lines, or each
// line cut to the item's width.
QStringList previewLines(const TextItem& item)
{
    QStringList out;
    if (item.WrapLines() && TextItem::Wraps(item.WrappedLines())) {
        for (const platform::TextLayout::Line& line : item.WrappedLines())
            if (!line.text.isEmpty())
                out << line.text;
        return out;
    }
    for (const QString& line : platform::TextLayout::CutLines(item.Text(), item.MeasureStyle(), item.Width()))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

} // namespace

TEST(PDFRenderer, TextsInEveryScriptAreWrittenAsThePreviewShowsThem)
{
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdffonts");
    ASSERT_TRUE(testfonts::PinnedCjkFallback::available()) << "Noto Sans CJK is not installed (tools/install-deps.sh)";
    // The measured layouts hold the fonts they were made in: made afresh
    // with the pinned fallback, and dropped again afterwards.
    struct FreshLayouts {
        FreshLayouts() { platform::TextLayout::ClearCache(); }
        ~FreshLayouts() { platform::TextLayout::ClearCache(); }
    } fresh;
    testfonts::PinnedCjkFallback pinned({QStringLiteral("Arial")});
    platform::TextLayout::ClearCache();
    const QString date = QLocale(QLocale::Japanese, QLocale::Japan).toString(QDate(2026, 12, 19), QLocale::LongFormat);
    const QStringList texts{
        QString::fromUtf8("\xe4\xbc\x9a\xe8\xad\xb0"),                                   // Japanese
        QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe4\xbc\x9a\xe8\xad\xb0"),            // Latin and Japanese
        QString::fromUtf8("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4"),                       // Korean
        QString::fromUtf8("\xe4\xbc\x9a\xe8\xad\xb0\xef\xbc\x9a\xe8\xa8\xad\xe8\xa8\x88"
                          "\xe3\x83\xac\xe3\x83\x93\xe3\x83\xa5\xe3\x83\xbc"),          // with full-width colon
        QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95"),           // Chinese
        QString::fromUtf8("\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xd0\xb7\xd0\xb0 \xd0\xbd\xd0\xb5\xd0\xb4\xd0\xb5\xd0\xbb\xd1\x8e"),
        QString::fromUtf8("\xce\x95\xce\xb2\xce\xb4\xce\xbf\xce\xbc\xce\xb1\xce\xb4\xce\xb9\xce\xb1\xce\xaf\xce\xb1 \xce\xb1\xce\xbd\xce\xb1\xcf\x86\xce\xbf\xcf\x81\xce\xac"),
        QString::fromUtf8("Weekly report, caf\xc3\xa9"),
        QString::fromUtf8("Mix \xd0\x9c\xd0\xb8\xd1\x80 \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac \xed\x95\x9c\xea\xb5\xad \xe4\xb8\xad\xe6\x96\x87"),
        date,
    };
    ASSERT_TRUE(date.startsWith(QString::fromUtf8("2026\xe5\xb9\xb4")));
    // Page 1: boxes as tall as their text measures (automatic height);
    // page 2: boxes exactly one line of the item's font high, as fields are;
    // page 3: a text of all scripts wrapped in a narrow box, in bold.
    auto doc = std::make_shared<Document>();
    auto measured = std::make_shared<Page>(612, 792);
    auto fields = std::make_shared<Page>(612, 792);
    QStringList expected;
    QStringList second;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto item = std::make_shared<TextItem>(texts[i], 20, 20 + 40 * double(i), 400, 0);
        item->setAutoAdjustHeight(true);
        measured->Append(item);
        expected << previewLines(*item);
        auto field = std::make_shared<TextItem>(texts[i], 20, 20 + 40 * double(i), 400, 0);
        field->Style()->setTextSize(i % 2 ? 9 : 11);
        field->setHeight(std::ceil(platform::TextLayout::LineHeight(field->MeasureStyle())));
        fields->Append(field);
        second << previewLines(*field);
    }
    auto wrapped = std::make_shared<TextItem>(texts.join(QLatin1Char(' ')), 20, 20, 150, 0);
    wrapped->Style()->setTextBold(true);
    wrapped->setWrapLines(true);
    wrapped->setAutoAdjustHeight(true);
    auto third = std::make_shared<Page>(612, 792);
    third->Append(wrapped);
    doc->AppendPage(measured);
    doc->AppendPage(fields);
    doc->AppendPage(third);
    expected << second << previewLines(*wrapped);
    ASSERT_GT(previewLines(*wrapped).size(), 3);

    QTemporaryDir dir;
    for (const int writers : {1, 2}) {
        // With two writers the pages are written apart and joined.
        Sharing sharing(writers, 1);
        const QString path = dir.filePath(QStringLiteral("scripts-%1.pdf").arg(writers));
        renderTo(*doc, path);
        EXPECT_EQ(pdfLines(path).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
            << "writers " << writers;
        // The CJK texts are in Noto Sans CJK (CFF outlines, in a collection).
        const QString fonts = testtools::run(QStringLiteral("pdffonts"), {path}).out;
        EXPECT_TRUE(fonts.contains(QLatin1String("NotoSansCJKjp"))) << fonts.toStdString();
    }
    // The e-mailed PDF is made in memory by the same renderer.
    ZRP_VorlenDynaPDF::Renderer memory;
    doc->Render(&memory, unitView());
    const QString mailed = dir.filePath(QStringLiteral("mailed.pdf"));
    {
        QFile f(mailed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(memory.m_sBuffer);
    }
    EXPECT_EQ(pdfLines(mailed).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST(PDFRenderer, AOnePageCjkReportIsSmallAndReadsBackAsItsTexts)
{
    REQUIRE_TOOL("pdftotext");
    struct FreshLayouts {
        FreshLayouts() { platform::TextLayout::ClearCache(); }
        ~FreshLayouts() { platform::TextLayout::ClearCache(); }
    } fresh;
    ASSERT_TRUE(testfonts::PinnedCjkFallback::available()) << "Noto Sans CJK is not installed (tools/install-deps.sh)";
    testfonts::PinnedCjkFallback pinned({QStringLiteral("Arial")});
    platform::TextLayout::ClearCache();
    // A weekly report under ja_JP: titles in bold, texts and the date in
    // regular, after items whose characters are first drawn next to
    // right-to-left text or a character no font has.
    const QString date = QLocale(QLocale::Japanese, QLocale::Japan).toString(QDateTime(QDate(2026, 12, 19), QTime(15, 18)),
        QStringLiteral("yyyy年M月d日 HH:mm"));
    const struct { const char* text; bool bold; } items[] = {
        {"日付 / Datum / تاريخ", false}, {"文字 עברית", false}, {"私\U000F0000用", false},
        {"週報：設計レビュー", true}, {"会議：設計レビュー", true}, {"项目进度汇报", true}, {"한국어 회의", true},
        {"日本語の文書", false}, {"費用の見積", false}, {"本日の項目 Größe", false},
        {"本日の会議では新しい設計方針について詳細に議論し", false}, {"週報：設計レビュー", false},
        {"项目进度汇报", false}, {"한국어 회의", false},
    };
    auto page = std::make_shared<Page>(595, 842);
    QStringList expected;
    double y = 20;
    for (const auto& item : items) {
        auto text = std::make_shared<TextItem>(QString::fromUtf8(item.text), 20, y, 555, 0);
        text->Style()->setTextBold(item.bold);
        text->Style()->setTextSize(item.bold ? 16 : 11);
        text->setAutoAdjustHeight(true);
        page->Append(text);
        expected << text->Text();
        y += 40;
    }
    auto dateItem = std::make_shared<TextItem>(date, 20, y, 555, 0);
    dateItem->setAutoAdjustHeight(true);
    page->Append(dateItem);
    expected << date;
    auto doc = std::make_shared<Document>();
    doc->AppendPage(page);

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    {
        // The character no font has is named once in the debug log.
        platform::DebugLogCapture log;
        renderTo(*doc, saved);
        int named = 0;
        for (const QString& line : log.lines())
            named += line.contains(QLatin1String("U+F0000")) ? 1 : 0;
        EXPECT_LE(named, 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    // The e-mailed PDF is made in memory.
    ZRP_VorlenDynaPDF::Renderer memory;
    doc->Render(&memory, unitView());
    const QString mailed = dir.filePath(QStringLiteral("mailed.pdf"));
    {
        QFile f(mailed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(memory.m_sBuffer);
    }
    for (const QString& path : {saved, mailed}) {
        EXPECT_LT(QFileInfo(path).size(), 200 * 1024) << path.toStdString();
        QStringList got = pdfLines(path);
        // pdftotext marks right-to-left words with embedding marks of its own.
        for (QString& line : got)
            line.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202C}]")));
        EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
            << path.toStdString();
    }
}
