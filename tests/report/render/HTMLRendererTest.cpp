#include "report/render/HTMLRenderer.h"

#include "FullDisk.h"
#include "platform/Exceptions.h"
#include "ToolRun.h"
#include "platform/graphics/TextLayout.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {

const QString CRLF = QStringLiteral("\r\n");

struct Exported {
    QString html;
    QStringList items;   // the element lines between the page box and "</body>"
};

Exported exportPage(const Page& page, const QString& path)
{
    HTMLRenderer renderer(path);
    View view;
    view.Scale = 1;
    view.ViewWidth = qint64(page.Width());
    view.ViewHeight = qint64(page.Height());
    Render(&page, &renderer, view);
    Exported e;
    e.html = renderer.GetHTML();
    // Elements start with "<"; Base64 text goes on over several lines.
    const qsizetype start = e.html.indexOf(QStringLiteral("alt=\"\">"), e.html.indexOf(QStringLiteral("box-shadow")));
    const qsizetype bodyEnd = e.html.indexOf(CRLF + QStringLiteral("</body>"));
    const qsizetype lineStart = e.html.indexOf(CRLF, start);
    if (lineStart >= 0 && bodyEnd > lineStart) {
        for (const QString& line : e.html.mid(lineStart + 2, bodyEnd - lineStart - 2).split(CRLF)) {
            if (line.startsWith(QLatin1Char('<')) || e.items.isEmpty())
                e.items.append(line);
            else
                e.items.last() += CRLF + line;
        }
    }
    return e;
}

QImage decodeDataUri(const QString& element)
{
    const QRegularExpression re(QStringLiteral("base64,([^\"]*)\""));
    const auto m = re.match(element);
    if (!m.hasMatch())
        return QImage();
    QString b64 = m.captured(1);
    b64.remove(QLatin1Char('\r'));
    b64.remove(QLatin1Char('\n'));
    return QImage::fromData(QByteArray::fromBase64(b64.toLatin1()), "PNG");
}

} // namespace

TEST(HTMLRenderer, AnEmptyPageFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page_1.html"));
    Page page(612.4, 792);
    const Exported e = exportPage(page, path);
    const QString prologue = QStringLiteral(
        "  <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r"
        "  \"http://www.w3.org/TR/html4/loose.dtd\">\r  <html>\r  <head>\r"
        "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\r\n"
        "<title> Report </title>\r\n<style>\r\n</style>\r\n</head>\r\n<body bgcolor=\"#CCCCCC\">\r\n"
        "<IMG STYLE=\"position:absolute; TOP:0pt; LEFT:0pt; WIDTH:613pt; HEIGHT:792pt; border:1pt solid "
        "black;background-repeat:no-repeat;box-shadow: 10pt 10pt 5pt #888888;\" SRC=\"data:image/png;base64,");
    EXPECT_TRUE(e.html.startsWith(prologue)) << e.html.left(600).toStdString();
    EXPECT_TRUE(e.html.endsWith(QStringLiteral("\" alt=\"\">\r\n</body>\r\n</html>")));
    const QImage sheet = decodeDataUri(e.html);
    ASSERT_EQ(sheet.size(), QSize(1, 1));
    EXPECT_EQ(sheet.pixelColor(0, 0), QColor(Qt::white));

    // The file is replaced by a later export, and GetHTML reads it whole.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), e.html);
}

TEST(HTMLRenderer, StyleClassesFromPageGroupsAndTexts)
{
    QTemporaryDir dir;
    auto pageStyle = std::make_shared<StyleSet>();
    pageStyle->setTextFont(QStringLiteral("Arial"));
    pageStyle->setTextSize(10.5);
    pageStyle->setLineColor(Qt::red);   // never a border on the page rule
    Page page(600, 400, pageStyle);
    auto group = std::make_shared<GroupItem>(10, 10);
    group->Style()->setLineColor(QColor(0x12, 0xAB, 0xEF));
    group->Style()->setLineWidth(1.5);
    page.Append(group);
    auto a = std::make_shared<TextItem>(QStringLiteral("a"), 0, 0, 50, 10);
    auto b = std::make_shared<TextItem>(QStringLiteral("b"), 0, 20, 50, 10);
    b->Style()->setTextFont(QStringLiteral("arial"));   // equal ignoring case: same class
    auto bold = std::make_shared<TextItem>(QStringLiteral("c"), 0, 40, 50, 10);
    bold->Style()->setTextBold(true);
    page.Append(a);
    page.Append(b);
    page.Append(bold);
    const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
    const QString css = QStringLiteral(
        "<style>\r\nbody, p, td {\r\nfont-family: Arial;\r\nfont-size: 10pt;\r\n}\r\n"
        ".Style1 {\r\nborder-style:solid;\r\nborder-color: #12ABEF;\r\nborder-style:solid;\r\nborder-width: 1.5pt;\r\n}\r\n"
        ".Style2 {\r\nfont-family: Arial;\r\nfont-size: 11pt;\r\n}\r\n"
        ".Style3 {\r\nfont-family: Arial;\r\nfont-size: 11pt;\r\nfont-weight: bold;\r\n}</style>");
    EXPECT_TRUE(e.html.contains(css)) << e.html.toStdString();
    ASSERT_EQ(e.items.size(), 3);
    EXPECT_TRUE(e.items[0].startsWith(QStringLiteral("<DIV class=\"Style2\" style=")));
    EXPECT_TRUE(e.items[1].startsWith(QStringLiteral("<DIV class=\"Style2\" style=")));
    EXPECT_TRUE(e.items[2].startsWith(QStringLiteral("<DIV class=\"Style3\" style=")));
}

TEST(HTMLRenderer, ATextEqualToThePageRuleNamesNoClass)
{
    QTemporaryDir dir;
    auto pageStyle = std::make_shared<StyleSet>();
    pageStyle->setTextFont(QStringLiteral("Arial"));
    pageStyle->setTextSize(13);
    Page page(600, 400, pageStyle);
    auto t = std::make_shared<TextItem>(QStringLiteral("x^Xy"), 10.4, 20, 0.2, 10);
    page.Append(t);
    const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
    ASSERT_EQ(e.items.size(), 1);
    // The lines one line of the text's font apart, as the preview has them;
    // cut by the box, as the preview cuts the text.
    platform::TextStyle arial;
    arial.family = QStringLiteral("Arial");
    arial.size = 13;
    const QString lineHeight = QString::number(platform::TextLayout::LineHeight(arial), 'f', 2);
    EXPECT_EQ(e.items[0],
        QStringLiteral("<DIV  style=\"position: absolute; top:20pt; left:10pt; width:1pt; height:10pt; "
                       "text-align:left;line-height:%1pt;overflow-x:hidden ;overflow-y:hidden;white-space:nowrap\">x^Xy</DIV>")
            .arg(lineHeight));
}

TEST(HTMLRenderer, HostileReportValuesCannotInjectMarkup)
{
    QTemporaryDir dir;
    Page page(600, 400);
    page.Style()->setTextFont(QStringLiteral("Evil;}</style><script>alert(1)</script><style>"));
    page.Style()->setValue(QStringLiteral("TextAlign"), QStringLiteral("left;}</style><script>x()</script>"));
    auto t = std::make_shared<TextItem>(QStringLiteral("a<b & c\r\nd</DIV><script>y()</script>"), 0, 0, 400, 20);
    t->Style()->setTextFont(QStringLiteral("Bad\"onmouseover=\"z()"));
    t->Style()->setValue(QStringLiteral("TextAlign"), QStringLiteral("right\"><script>"));
    t->setWrapLines(true);
    page.Append(t);
    const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
    EXPECT_FALSE(e.html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_EQ(e.html.count(QStringLiteral("</style>")), 1);
    EXPECT_FALSE(e.html.contains(QStringLiteral("onmouseover=\"")));
    EXPECT_TRUE(e.html.contains(QStringLiteral("font-family: Evilstylescriptalert1scriptstyle;")));
    ASSERT_EQ(e.items.size(), 1);
    EXPECT_TRUE(e.items[0].contains(QStringLiteral("text-align:left;")));
    // Written in its measured lines; the browser may wrap them further where
    // its font is wider, instead of cutting their ends off.
    EXPECT_TRUE(e.items[0].contains(
        QStringLiteral(";overflow-y:hidden;word-break:normal;white-space:pre-wrap;word-wrap:break-word\">")))
        << e.items[0].toStdString();
    EXPECT_FALSE(e.items[0].contains(QStringLiteral("nowrap")));
    EXPECT_TRUE(e.items[0].endsWith(
        QStringLiteral(">a&lt;b &amp; c<br />d&lt;/DIV&gt;&lt;script&gt;y()&lt;/script&gt;</DIV>")));
}

TEST(HTMLRenderer, ShapeElements)
{
    QTemporaryDir dir;
    Page page(600, 400);
    page.Append(std::make_shared<RectItem>(10, 20, 100, 50));
    auto red = std::make_shared<RectItem>(0, 0, 10, 10);
    red->Style()->setFillColor(Qt::red);
    red->Style()->setLineColor(QColor(0, 0, 255, 128));
    red->Style()->setLineWidth(0.3);
    page.Append(red);
    page.Append(std::make_shared<RectItem>(0, 0, 0, 10));   // nothing
    page.Append(std::make_shared<RoundRectItem>(0, 0, 50, 50, 8, 20));
    page.Append(std::make_shared<OvalItem>(0, 0, 100, 50));
    const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
    ASSERT_EQ(e.items.size(), 4);
    EXPECT_EQ(e.items[0],
        QStringLiteral("<div style=\"position: absolute; top:20pt; left:10pt; background-color:transparent; "
                       "width:100pt; height:50pt; border:1pt; border-style: solid; color:transparent\"></div>"));
    EXPECT_TRUE(e.items[1].contains(QStringLiteral("background-color:#FF0000;")));
    EXPECT_TRUE(e.items[1].contains(QStringLiteral("border:1pt;")));
    EXPECT_TRUE(e.items[1].contains(QStringLiteral("color:#0000FF\"")));
    EXPECT_TRUE(e.items[2].endsWith(QStringLiteral("-moz-border-radius: 8pt; border-radius: 8pt;\"></div>")));
    EXPECT_TRUE(e.items[3].endsWith(
        QStringLiteral("-moz-border-radius: 50pt / 25pt; border-radius: 50pt / 25pt; ;\"></div>")));
}

TEST(HTMLRenderer, LineElements)
{
    const struct { double x1, y1, x2, y2; double width; const char* expect; } cases[] = {
        {0, 10, 100, 10, -1, "top:13pt; left:0pt; width:100pt; height:1pt;"},
        {100, 10, 0, 10, 2, "top:13pt; left:100pt; width:2pt; height:1pt;"},
        {50, 0, 50, 80, -1, "top:3pt; left:50pt; width:1pt; height:80pt;"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        Page page(600, 400);
        auto group = std::make_shared<GroupItem>(0, 0);
        group->Style()->setLineColor(Qt::red);   // not used: only the line's own colour counts
        auto line = std::make_shared<LineItem>(c.x1, c.y1, c.x2, c.y2);
        if (c.width >= 0)
            line->Style()->setLineWidth(c.width);
        group->Append(line);
        page.Append(group);
        const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
        ASSERT_EQ(e.items.size(), 1);
        EXPECT_TRUE(e.items[0].contains(QString::fromLatin1(c.expect))) << e.items[0].toStdString();
        EXPECT_TRUE(e.items[0].endsWith(QStringLiteral("color: #000000; background-color: #000000;\"</hr></DIV>")));
    }
}

TEST(HTMLRenderer, PicturesAreDataUrisThatDecodeBack)
{
    QTemporaryDir dir;
    auto square = std::make_shared<QImage>(400, 400, QImage::Format_ARGB32_Premultiplied);
    square->fill(Qt::blue);
    Page page(600, 400);
    page.Append(std::make_shared<ImageItem>(square, 0, 0, 200, 100));   // kept: 100 x 100
    auto stretched = std::make_shared<ImageItem>(square, 0, 0, 200, 100);
    stretched->setRetainAspectRatio(false);
    page.Append(stretched);
    page.Append(std::make_shared<ImageItem>(nullptr, 0, 0, 200, 100));   // nothing
    const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
    ASSERT_EQ(e.html.count(QStringLiteral("<IMG")), 3);   // with the page box
    const qsizetype first = e.html.indexOf(QStringLiteral("<IMG STYLE=\"position:absolute; TOP:0pt; LEFT:0pt;\" SRC"));
    ASSERT_GE(first, 0);
    const QImage kept = decodeDataUri(e.html.mid(first));
    EXPECT_EQ(kept.size(), QSize(100, 100));
    EXPECT_EQ(kept.pixelColor(50, 50), QColor(Qt::blue));
    const qsizetype second = e.html.indexOf(QStringLiteral("WIDTH:200pt; HEIGHT:100pt;\" SRC"));
    ASSERT_GE(second, 0);
    EXPECT_EQ(decodeDataUri(e.html.mid(second)).size(), QSize(400, 400));
    // Base64 is broken into lines of 76 characters.
    const QRegularExpression longLine(QStringLiteral("[A-Za-z0-9+/=]{77}"));
    EXPECT_FALSE(longLine.match(e.html).hasMatch());
}

TEST(HTMLRenderer, BarcodesAreVectorsWithTheirTextAsText)
{
    QTemporaryDir dir;
    Page page(600, 400);
    auto code = std::make_shared<BarcodeItem>(10, 10, 300, 100);
    code->setBarcodeFormat(20);   // Code 128, with its text under the bars
    code->setText(QStringLiteral("HTML-17"));
    page.Append(code);
    // Markup in the data and in the font name stays text.
    auto hostile = std::make_shared<BarcodeItem>(10, 150, 300, 100);
    hostile->setBarcodeFormat(20);
    hostile->setText(QStringLiteral("<b>&\"x'"));
    hostile->Style()->setTextFont(QStringLiteral("Arial\"><script>"));
    page.Append(hostile);
    auto refused = std::make_shared<BarcodeItem>(10, 300, 300, 60);
    refused->setBarcodeFormat(13);   // EAN takes digits only
    refused->setText(QStringLiteral("<no>"));
    page.Append(refused);
    const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
    ASSERT_EQ(e.items.size(), 3);
    EXPECT_TRUE(e.items[0].startsWith(QStringLiteral(
        "<DIV style=\"position:absolute; top:10pt; left:10pt; width:300pt; height:100pt;\"><svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"300pt\" height=\"100pt\" viewBox=\"0 0 300 100\">")))
        << e.items[0].left(300).toStdString();
    EXPECT_TRUE(e.items[0].contains(QRegularExpression(QStringLiteral("<text [^>]*>HTML-17</text>"))));
    EXPECT_TRUE(e.items[0].contains(QStringLiteral("<rect x=")));
    EXPECT_TRUE(e.items[1].contains(QStringLiteral(">&lt;b&gt;&amp;&quot;x&#39;</text>"))) << e.items[1].toStdString();
    EXPECT_FALSE(e.items[1].contains(QStringLiteral("<b>")));
    EXPECT_FALSE(e.items[1].contains(QStringLiteral("<script")));
    EXPECT_TRUE(e.items[2].contains(QStringLiteral("fill=\"#C0C0C0\"")));
    EXPECT_FALSE(e.items[2].contains(QStringLiteral("<no>")));
    for (const QString& item : e.items)
        EXPECT_FALSE(item.contains(QStringLiteral("data:image"))) << item.left(200).toStdString();

    // The vectors are the barcode: drawn from the SVG, a reader reads it.
    const qsizetype from = e.items[0].indexOf(QStringLiteral("<svg"));
    const qsizetype to = e.items[0].indexOf(QStringLiteral("</svg>")) + 6;
    QSvgRenderer svg(e.items[0].mid(from, to - from).toUtf8());
    ASSERT_TRUE(svg.isValid());
    QImage picture(1200, 400, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        svg.render(&painter);
    }
    if (!testtools::has(QStringLiteral("zbarimg")))
        GTEST_SKIP() << "zbarimg is not installed";
    const QString png = dir.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(picture.save(png));
    EXPECT_EQ(testtools::run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png}).out.trimmed(),
        QStringLiteral("HTML-17"));
}

TEST(HTMLRenderer, WriteFailuresRaiseIOException)
{
    QTemporaryDir dir;
    Page page(100, 100);
    HTMLRenderer renderer(dir.filePath(QStringLiteral("missing/folder/page_1.html")));
    View view;
    view.Scale = 1;
    EXPECT_THROW(Render(&page, &renderer, view), platform::IOException);
    EXPECT_EQ(renderer.GetHTML(), QString());
}

TEST(HTMLRenderer, AFullDiskKeepsTheOldPageFile)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    testsupport::FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString path = disk.filePath(QStringLiteral("page_1.html"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("<html>earlier export</html>");
    }
    disk.fill();
    Page page(100, 100);
    HTMLRenderer renderer(path);
    View view;
    view.Scale = 1;
    try {
        Render(&page, &renderer, view);
        ADD_FAILURE() << "no error raised";
    } catch (const platform::IOException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("No space left on device"))) << e.what();
    }
    EXPECT_EQ(renderer.GetHTML(), QStringLiteral("<html>earlier export</html>"));
    EXPECT_EQ(disk.entries(), (QStringList{testsupport::FullDisk::fillerName(), QStringLiteral("page_1.html")}));
}

TEST(HTMLRenderer, ColoursAndSizes)
{
    EXPECT_EQ(HTMLRenderer::HTMLColor(QColor(0, 0, 0, 0)), QStringLiteral("transparent"));
    EXPECT_EQ(HTMLRenderer::HTMLColor(QColor(0xAB, 0x0C, 0xFF, 128)), QStringLiteral("AB0CFF"));
    QTemporaryDir dir;
    Page page(600, 400);
    page.Style()->setTextSize(0.4);   // page rule 0pt, text class no size
    page.Append(std::make_shared<TextItem>(QStringLiteral("t"), 0, 0, 50, 10));
    const Exported e = exportPage(page, dir.filePath(QStringLiteral("p.html")));
    EXPECT_TRUE(e.html.contains(QStringLiteral("body, p, td {\r\nfont-size: 0pt;\r\n}")));
    EXPECT_TRUE(e.html.contains(QStringLiteral(".Style1 {\r\nfont-family: Arial;\r\n}")));
}

namespace {

// The page as headless Chromium draws it, and drawn again with no element's
// overflow hidden: where the two differ, the export cut something off.
struct BrowserShots {
    QImage exported, uncut;
};

BrowserShots browserShots(const QString& html, const QString& folder)
{
    const auto shoot = [&](const QString& page, const QString& name) {
        const QString file = QDir(folder).filePath(name + QStringLiteral(".html"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(page.toUtf8());
        out.close();
        const QString png = QDir(folder).filePath(name + QStringLiteral(".png"));
        testtools::run(QStringLiteral("chromium"),
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                QStringLiteral("--hide-scrollbars"), QStringLiteral("--window-size=860,600"),
                QStringLiteral("--user-data-dir=") + QDir(folder).filePath(QStringLiteral("profile")),
                QStringLiteral("--screenshot=") + png, QUrl::fromLocalFile(file).toString()});
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    };
    QString uncut = html;
    uncut.replace(QStringLiteral("</head>"), QStringLiteral("<style>div { overflow: visible !important }</style></head>"));
    return {shoot(html, QStringLiteral("exported")), shoot(uncut, QStringLiteral("uncut"))};
}

std::shared_ptr<TextItem> textItem(const QString& text, double top, double width, double size, const char* align = "")
{
    auto item = std::make_shared<TextItem>(text, 20, top, width, 0);
    item->Style()->setTextSize(size);
    item->Style()->setValue(QStringLiteral("TextAlign"), QString::fromLatin1(align));
    item->setAutoAdjustHeight(true);
    return item;
}

} // namespace

// Texts the preview shows whole show whole in a browser: a fallback font's
// taller line (CJK, Arabic) and a browser font a little wider than ours cut
// nothing off. A text that the preview cuts is still cut at its box.
TEST(HTMLRenderer, TextsThePreviewShowsWholeAreNotCutInABrowser)
{
    REQUIRE_TOOL("chromium");
    QTemporaryDir dir;
    Page page(600, 420);
    page.Append(textItem(QString::fromUtf8("Weekly gyp \xe4\xbc\x9a\xe8\xad\xb0\xef\xbc\x9a\xe8\xa8\xad\xe8\xa8\x88"), 10, 560, 22));
    page.Append(textItem(QString::fromUtf8("Report gyp \xd8\xaa\xd9\x82\xd8\xb1\xd9\x8a\xd8\xb1 \xd8\xb4\xd9\x87\xd8\xb1\xd9\x8a"), 60, 560, 22));
    // "Page 1 of 1" in a box just as wide as it measures, at either edge.
    const QString pages = QStringLiteral("Page 1 of 1");
    platform::TextStyle measure;
    measure.family = QStringLiteral("Arial");
    measure.size = 10;
    const double width = std::ceil(platform::TextLayout::StringWidth(pages, measure));
    page.Append(textItem(pages, 110, width, 10, "right"));
    page.Append(textItem(pages, 140, width, 10));
    // At a size the style sheet gives in whole points (10.5 is written 11pt):
    // the browser's text is wider than the box measured for it.
    measure.size = 10.5;
    const double wider = std::ceil(platform::TextLayout::StringWidth(pages, measure));
    page.Append(textItem(pages, 370, wider, 10.5, "right"));
    page.Append(textItem(pages, 390, wider, 10.5));
    // A wrapped text of every script, and a field exactly one line high.
    auto wrapped = textItem(QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe4\xbc\x9a\xe8\xad\xb0 \xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 "
                                              "\xd0\x9c\xd0\xb8\xd1\x80 \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 "
                                              "\xd8\xaa\xd9\x82\xd8\xb1\xd9\x8a\xd8\xb1 gyp \xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95"),
        170, 120, 13);
    wrapped->setWrapLines(true);
    page.Append(wrapped);
    measure.size = 13;
    auto field = std::make_shared<TextItem>(QString::fromUtf8("2026\xe5\xb9\xb4" "12\xe6\x9c\x88" "19\xe6\x97\xa5 gyp"), 20, 330, 300,
        std::ceil(platform::TextLayout::LineHeight(measure)));
    page.Append(field);
    const Exported whole = exportPage(page, dir.filePath(QStringLiteral("whole.html")));
    const BrowserShots shots = browserShots(whole.html, dir.path());
    ASSERT_FALSE(shots.exported.isNull());
    ASSERT_EQ(shots.exported.size(), shots.uncut.size());
    EXPECT_EQ(shots.exported, shots.uncut);
    if (shots.exported != shots.uncut) {
        shots.exported.save(QStringLiteral("/tmp/kestrome-html-exported.png"));
        shots.uncut.save(QStringLiteral("/tmp/kestrome-html-uncut.png"));
    }

    // Too long for its box: cut, as the preview cuts it.
    Page cut(600, 420);
    cut.Append(textItem(QStringLiteral("A text far too long for the narrow box it was given"), 10, 80, 13));
    const Exported shown = exportPage(cut, dir.filePath(QStringLiteral("cut.html")));
    const BrowserShots cutShots = browserShots(shown.html, dir.path());
    ASSERT_FALSE(cutShots.exported.isNull());
    EXPECT_NE(cutShots.exported, cutShots.uncut);
}
