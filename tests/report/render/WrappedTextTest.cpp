// One growing text through every renderer: the preview and the printer
// (GraphicsRenderer), the PDF and the HTML export draw the very lines the
// text's height was measured in, inside the measured box, none lost. A text
// that does not wrap is cut and placed alike in the preview, the printer, the
// PDF and on the design canvas.
#include "report/render/GraphicsRenderer.h"
#include "report/render/HTMLRenderer.h"
#include "report/render/PDFRenderer.h"

#include "ToolRun.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintStyle.h"
#include "report/design/PrintText.h"
#include "report/pages/Page.h"
#include "report/pages/Render.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

#include <QFile>
#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextItem>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace wrappedtext {

// A paint device that keeps every text drawn on it with its baseline.
class TextRecorder : public QPaintDevice {
public:
    struct Piece {
        double x, baseline;
        QString text;
        double width;
        double right = 0;
    };
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QPointF at = painter()->combinedTransform().map(p);
            const double scale = painter()->combinedTransform().m11();
            const double width = item.width() * scale;
            m_owner->pieces.append({at.x(), at.y(), item.text(), width, at.x() + width});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* m_owner;
    };
    TextRecorder() : m_engine(this) {}
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }
    QList<Piece> pieces;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2000;
        case PdmHeight: return 2000;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    Engine m_engine;
};

// Words at about one height are one line; a line is its words in order.
QStringList linesOf(QList<TextRecorder::Piece> pieces, double tolerance)
{
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
        return a.baseline < b.baseline - 0.01 || (std::abs(a.baseline - b.baseline) <= 0.01 && a.x < b.x);
    });
    // Pieces that touch are one piece of text; a gap between them is a space.
    QStringList out;
    double last = -1e9, end = 0;
    for (const auto& p : pieces) {
        if (p.baseline - last > tolerance)
            out.append(p.text);
        else
            out.last() += (p.x > end + 0.5 ? QStringLiteral(" ") : QString()) + p.text;
        last = p.baseline;
        end = p.x + p.width;
    }
    for (QString& line : out)
        line = line.simplified();
    return out;
}

// The left edge of each line, top to bottom, in units of scale.
QList<double> lineStarts(QList<TextRecorder::Piece> pieces, double tolerance, double scale = 1)
{
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
        return a.baseline < b.baseline - 0.01 || (std::abs(a.baseline - b.baseline) <= 0.01 && a.x < b.x);
    });
    QList<double> out;
    double last = -1e9;
    for (const auto& p : pieces) {
        if (p.baseline - last > tolerance)
            out.append(p.x / scale);
        last = p.baseline;
    }
    return out;
}

const QString kText = QStringLiteral(
    "Plan the budget-for-Q2-Q3 review with finance-and-operations, then\n"
    "an extraordinarilylongwordthatfitsnowhere and x-y-z here\n"
    "\n"
    "last: call the client-side team");

std::shared_ptr<TextItem> growing(double width, const QString& align)
{
    auto item = std::make_shared<TextItem>(kText, 20, 30, width, 14);
    item->Style()->setTextFont(QStringLiteral("Liberation Sans"));
    item->Style()->setTextSize(10);
    if (!align.isEmpty())
        item->Style()->setValue(QStringLiteral("TextAlign"), align);
    item->setWrapLines(true);
    item->setAutoAdjustHeight(true);
    return item;
}

// The lines every renderer must show: the measured ones, gaps left out.
QStringList expectedLines(const TextItem& item)
{
    QStringList out;
    for (const auto& line : item.WrappedLines())
        if (!line.text.isEmpty())
            out << line.text.simplified();
    return out;
}

platform::TextStyle styleOf(double size)
{
    platform::TextStyle s;
    s.family = QStringLiteral("Liberation Sans");
    s.size = size;
    return s;
}

QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// The words of a one-page document saved as PDF at path, read back with
// poppler: each with its left edge and, in place of a baseline, its bottom.
QList<TextRecorder::Piece> pdfWords(const PagePtr& page, const QString& path)
{
    Document doc;
    doc.AppendPage(page);
    ZRP_VorlenDynaPDF::Renderer out(path);
    View view;
    view.Scale = 1;
    doc.Render(&out, view);
    const auto r = testtools::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<TextRecorder::Piece> words;
    for (auto it = re.globalMatch(r.out); it.hasNext();) {
        const auto m = it.next();
        // Words are always apart: a zero width puts a space before each.
        words.append({m.captured(1).toDouble(), m.captured(4).toDouble(), unescape(m.captured(5)), -1,
                      m.captured(3).toDouble()});
    }
    return words;
}

} // namespace wrappedtext

using namespace wrappedtext;

TEST(WrappedText, EveryRendererDrawsTheMeasuredLines)
{
    QTemporaryDir dir;
    const platform::TextStyle measure = styleOf(10);
    const double lineHeight = platform::TextLayout::LineHeight(measure);
    for (const double width : {60.0, 110.0, 170.0, 230.0}) {
        for (const QString& align : {QString(), QStringLiteral("right"), QStringLiteral("justify")}) {
            SCOPED_TRACE(QStringLiteral("width %1 %2").arg(width).arg(align).toStdString());
            const auto item = growing(width, align);
            const QStringList expected = expectedLines(*item);
            // The text wraps, at its hyphenated words too, and the box is
            // grown to every line of it.
            ASSERT_GT(expected.size(), 3);
            const double boxHeight = item->Bounds().Height();
            EXPECT_GE(boxHeight, double(item->WrappedLines().size()) * lineHeight);
            // Every character of the text is on one of the lines.
            const QRegularExpression blanks(QStringLiteral("\\s+"));
            EXPECT_EQ(expected.join(QString()).remove(blanks), QString(kText).remove(blanks));

            Page page(612, 792);
            page.Append(item);
            const auto pageWith = [&] {
                auto other = std::make_shared<Page>(612, 792);
                other->Append(growing(width, align));
                return other;
            };

            // Preview and print, at several scales.
            for (const double scale : {1.0, 1.5, 300.0 / 72.0}) {
                TextRecorder device;
                QPainter painter(&device);
                platform::Graphics g(&painter, 2000, 2000);
                GraphicsRenderer renderer(g);
                View view;
                view.Scale = scale;
                Render(&page, &renderer, view);
                painter.end();
                EXPECT_EQ(linesOf(device.pieces, lineHeight * scale / 2), expected) << "scale " << scale;
                const double descent = (lineHeight - platform::TextLayout::Ascent(measure)) * scale;
                for (const auto& p : device.pieces)
                    EXPECT_LE(p.baseline + descent, std::ceil((30 + boxHeight) * scale) + 0.5) << p.text.toStdString();
            }

            // PDF, read back with poppler.
            if (testtools::has(QStringLiteral("pdftotext"))) {
                const QList<TextRecorder::Piece> words = pdfWords(pageWith(), dir.filePath(QStringLiteral("wrapped.pdf")));
                for (const auto& w : words)
                    EXPECT_LE(w.baseline, 30 + boxHeight + 1) << w.text.toStdString();
                EXPECT_EQ(linesOf(words, lineHeight / 2), expected);
            }

            // HTML: the lines as written, joined by line breaks; the browser
            // only wraps them again where its font is wider than ours.
            const QString html = dir.filePath(QStringLiteral("wrapped.html"));
            HTMLRenderer out(html);
            View view;
            view.Scale = 1;
            const auto htmlPage = pageWith();
            Render(htmlPage.get(), &out, view);
            const QString written = out.GetHTML();
            const QRegularExpression div(QStringLiteral("<DIV [^>]*;word-break:normal;white-space:pre-wrap;word-wrap:break-word\">(.*)</DIV>"));
            const auto m = div.match(written);
            ASSERT_TRUE(m.hasMatch()) << written.toStdString();
            QString body = m.captured(1);
            body.replace(QRegularExpression(QStringLiteral("<span[^>]*>")), QString());
            body.replace(QLatin1String("</span>"), QLatin1String("<br />"));
            QStringList shown;
            for (const QString& line : body.split(QLatin1String("<br />")))
                if (!line.isEmpty())
                    shown << unescape(line).simplified();
            EXPECT_EQ(shown, expected);
        }
    }
}

// The lines of the shared breaker: at single spaces, never inside a word, a
// word too wide alone on its line, line ends kept, lines trimmed.
TEST(WrappedText, LinesBreakBetweenWordsOnly)
{
    const platform::TextStyle s = styleOf(10);
    const auto w = [&](const char* t) { return platform::TextLayout::StringWidth(QString::fromLatin1(t), s); };
    using L = platform::TextLayout::Line;
    struct Case {
        const char* text;
        double width;
        QList<L> lines;
    } cases[] = {
        {"alpha beta gamma", w("alpha beta") + 0.5, {{"alpha beta", false}, {"gamma", true}}},
        {"budget-for-Q2-Q3 plan", w("budget-for-Q2-Q3") + 0.5, {{"budget-for-Q2-Q3", false}, {"plan", true}}},
        {"one two\r\n\r\nthree", 1000, {{"one two", true}, {"", true}, {"three", true}}},
        {"one two\r\n\r\nthree four five six seven", w("alpha beta") + 0.5,
            {{"one two", true}, {"", true}, {"three four", false}, {"five six", false}, {"seven", true}}},
        {"one\rtwo\nthree", 1000, {{"one", true}, {"two", true}, {"three", true}}},
        {"end \n", 1000, {{"end", true}, {"", true}}},
        {"", 50, {{"", true}}},
        {"no wrap at all here", 0, {{"no wrap at all here", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::TextLayout::Lines(QString::fromLatin1(c.text), s, c.width), c.lines);
    }

    // A word too wide for the width: cut into pieces that fit, each alone on
    // its line, the words around it on lines of their own.
    const double width = w("a extra");
    const QList<L> lines = platform::TextLayout::Lines(QStringLiteral("a extraordinarily b"), s, width);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.first(), (L{"a", false, false, false}));
    EXPECT_EQ(lines.last(), (L{"b", true, false, false}));
    QString joined;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].piece);
        EXPECT_EQ(lines[i].continues, i + 2 < lines.size());
        EXPECT_LE(platform::TextLayout::StringWidth(lines[i].text, s), width + 0.01) << lines[i].text.toStdString();
        joined += lines[i].text;
    }
    EXPECT_EQ(joined, QStringLiteral("extraordinarily"));
}

// A text item breaks at its own width in its own size. A word too wide for the
// width is drawn in pieces that fit, one a line, never glued back together.
TEST(WrappedText, ItemDrawsATooWideWordInPiecesThatFit)
{
    using L = platform::TextLayout::Line;
    auto item = std::make_shared<TextItem>(QStringLiteral("extraordinarily short"), 0, 0, 30, 100);
    item->Style()->setTextSize(20);
    item->setWrapLines(true);
    item->setAutoAdjustHeight(true);
    const platform::TextStyle style = item->MeasureStyle();
    ASSERT_EQ(style.size, 20);
    const QList<L> lines = item->WrappedLines();
    ASSERT_GT(lines.size(), 2);
    QStringList words{QString()};
    QStringList pieces;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const L& line = lines[i];
        SCOPED_TRACE(line.text.toStdString());
        EXPECT_TRUE(line.piece);
        EXPECT_EQ(line.paragraphEnd, i + 1 == lines.size());
        EXPECT_LE(platform::TextLayout::StringWidth(line.text, style), 30 + 0.01);
        pieces << line.text;
        words.last() += line.text;
        if (!line.continues && i + 1 < lines.size())
            words.append(QString());
    }
    EXPECT_EQ(words, (QStringList{"extraordinarily", "short"}));

    // The renderer draws those pieces, each on a line of its own.
    Page page(612, 792);
    page.Append(item);
    TextRecorder device;
    QPainter painter(&device);
    platform::Graphics g(&painter, 2000, 2000);
    GraphicsRenderer renderer(g);
    View view;
    view.Scale = 1;
    Render(&page, &renderer, view);
    painter.end();
    EXPECT_EQ(linesOf(device.pieces, platform::TextLayout::LineHeight(style) / 2), pieces);
}

// The exported text in a real browser whose font is a little wider than ours
// (here: letter spacing added): the browser wraps the measured lines again
// instead of cutting their ends off. Written with no browser wrapping, the
// same page is cut.
TEST(WrappedText, ABrowserWithAWiderFontWrapsInsteadOfCutting)
{
    REQUIRE_TOOL("chromium");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wrapped.html"));
    {
        auto page = std::make_shared<Page>(612, 792);
        page->Append(growing(110, QString()));
        HTMLRenderer out(path);
        View view;
        view.Scale = 1;
        Render(page.get(), &out, view);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());
    file.close();
    ASSERT_TRUE(exported.contains(QStringLiteral("white-space:pre-wrap")));

    // Whether the text's box shows all of its text's width, as the browser
    // lays it out with the given letter spacing.
    const auto fits = [&](QString html, const char* spacing) {
        html.replace(QStringLiteral("</head>"),
                     QStringLiteral("<style>div[class] { letter-spacing: %1 }</style></head>").arg(QLatin1String(spacing)));
        html.replace(QStringLiteral("</body>"),
                     QStringLiteral("<script>var d = document.querySelector('div[class]');"
                                    "document.body.setAttribute('data-fit', d.scrollWidth <= d.clientWidth);"
                                    "</script></body>"));
        const QString page = dir.filePath(QStringLiteral("probe.html"));
        QFile probe(page);
        EXPECT_TRUE(probe.open(QIODevice::WriteOnly | QIODevice::Truncate));
        probe.write(html.toUtf8());
        probe.close();
        const auto r = testtools::run(QStringLiteral("chromium"),
                                      {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                       QStringLiteral("--disable-gpu"), QStringLiteral("--dump-dom"),
                                       QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
                                       QUrl::fromLocalFile(page).toString()});
        const QRegularExpression fit(QStringLiteral("data-fit=\"(true|false)\""));
        const auto m = fit.match(r.out);
        EXPECT_TRUE(m.hasMatch()) << r.out.toStdString();
        return m.captured(1) == QLatin1String("true");
    };
    EXPECT_TRUE(fits(exported, "0"));
    EXPECT_TRUE(fits(exported, "0.5px"));
    QString unwrapped = exported;
    unwrapped.replace(QStringLiteral(";word-break:normal;white-space:pre-wrap;word-wrap:break-word"),
                      QStringLiteral(";white-space:pre"));
    EXPECT_FALSE(fits(unwrapped, "0.5px"));
}

// A text that does not wrap is cut to its item's width, line by line, and the
// preview, the printer and the PDF show the very same cut at the same place:
// a last word that fits is kept, one cut in the middle goes, "-" stays at the
// end of a line; each line shown is placed by its own width, so that a cut
// right-aligned line ends at the box's right edge and a centred one is
// centred.
TEST(UnwrappedText, PreviewPrintAndPdfShowTheSameCut)
{
    const platform::TextStyle s = styleOf(10);
    const auto w = [&](const char* t) { return platform::TextLayout::StringWidth(QString::fromLatin1(t), s); };
    platform::TextStyle arial = s;
    arial.family = QStringLiteral("Arial");
    // The user's field: 61 points, Arial 10, where "Feature work" (about
    // 58.3 wide) fits and the space after it does not.
    ASSERT_LT(platform::TextLayout::StringWidth(QStringLiteral("Feature work"), arial), 61);
    ASSERT_GT(platform::TextLayout::StringWidth(QStringLiteral("Feature work "), arial), 61);
    struct Case {
        const char* text;
        double width;
        QStringList shown;
        const char* font = "Liberation Sans";
        const char* align = "";
    } cases[] = {
        {"Feature work on exporter", 61, {"Feature work"}, "Arial"},
        // A word that ends exactly at the box's edge, then a space.
        {"alpha beta gamma", w("alpha beta"), {"alpha beta"}},
        {"alpha beta gamma", w("alpha beta"), {"alpha beta"}, "Liberation Sans", "right"},
        {"alpha beta gamma", w("alpha beta"), {"alpha beta"}, "Liberation Sans", "center"},
        // Just before it: the cut word goes; just after it: the space fits too.
        {"alpha beta gamma", w("alpha beta") - 0.3, {"alpha"}},
        {"alpha beta gamma", w("alpha beta ") + 0.3, {"alpha beta"}},
        // The last word of the line at the edge, and just over it.
        {"alpha beta", w("alpha beta"), {"alpha beta"}},
        {"alpha beta", w("alpha beta") - 0.3, {"alpha"}},
        // "-": a word ending at one that fits stays whole, the next part of
        // a hyphenated word is no word's end.
        {"budget-for review", w("budget-for"), {"budget-for"}},
        {"budget-for-review", w("budget-for"), {"budget-"}},
        {"budget-for-review", w("budget-"), {"budget-"}},
        // No break at all: cut after the last character that fits.
        {"abcdefghij", w("abcdef") + 0.01, {"abcdef"}},
        // Two lines, each cut on its own.
        {"alpha beta gamma\ndelta epsilon", w("alpha beta"), {"alpha beta", "delta"}},
        {"alpha\r\nbeta gamma delta", w("beta gamma"), {"alpha", "beta gamma"}},
        // Right and centred: the cut line sits by its own width, not by the
        // whole text's, and each line of two by its own.
        {"Self-assessment of the week", 61, {"Self-"}, "Arial", "right"},
        {"Self-assessment of the week", 61, {"Self-"}, "Arial", "center"},
        {"Supercalifragilisticexpialidocious", 61, {"Supercalifrag"}, "Arial", "right"},
        {"Supercalifragilisticexpialidocious", 61, {"Supercalifrag"}, "Arial", "center"},
        {"alpha beta gamma\ndelta epsilon", w("alpha beta"), {"alpha beta", "delta"}, "Liberation Sans", "right"},
        {"alpha beta gamma\ndelta epsilon", w("alpha beta"), {"alpha beta", "delta"}, "Liberation Sans", "center"},
        {"alpha\nbe", 61, {"alpha", "be"}, "Liberation Sans", "RIGHT"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("\"%1\" in %2 %3").arg(QString::fromLatin1(c.text)).arg(c.width).arg(
            QString::fromLatin1(c.align)).toStdString());
        const auto pageWith = [&] {
            auto page = std::make_shared<Page>(612, 792);
            // Room for three lines: only the cut decides what is shown.
            auto item = std::make_shared<TextItem>(QString::fromLatin1(c.text), 20, 30, c.width, 40);
            item->Style()->setTextFont(QString::fromLatin1(c.font));
            item->Style()->setTextSize(10);
            item->Style()->setValue(QStringLiteral("TextAlign"), QString::fromLatin1(c.align));
            page->Append(item);
            return page;
        };
        const double lineHeight = platform::TextLayout::LineHeight(s);
        const std::string shown = c.shown.join(u'|').toStdString();
        // Where each line shown starts, in points: the box is the item's,
        // its edges rounded outwards to whole points.
        platform::TextStyle font = s;
        font.family = QString::fromLatin1(c.font);
        const double boxLeft = 20, boxWidth = std::ceil(20 + c.width) - boxLeft;
        QList<double> starts;
        for (const QString& line : c.shown) {
            const double lw = platform::TextLayout::StringWidth(line, font);
            const QString align = QString::fromLatin1(c.align).toLower();
            starts << boxLeft + (align == u"right" ? boxWidth - lw : align == u"center" ? (boxWidth - lw) / 2 : 0);
        }
        const auto expectStarts = [&](const QList<double>& got, const char* where) {
            ASSERT_EQ(got.size(), starts.size()) << where;
            for (qsizetype i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], starts[i], 1.0) << where << ", line " << i;
        };

        // The preview at 100 % and 200 %, and a printer page at 300 dpi.
        for (const double scale : {1.0, 2.0, 300.0 / 72.0}) {
            const auto page = pageWith();
            TextRecorder device;
            QPainter painter(&device);
            platform::Graphics g(&painter, 2000, 2000);
            GraphicsRenderer renderer(g);
            View view;
            view.Scale = scale;
            Render(page.get(), &renderer, view);
            painter.end();
            EXPECT_EQ(linesOf(device.pieces, lineHeight * scale / 2).join(u'|').toStdString(), shown) << "scale " << scale;
            expectStarts(lineStarts(device.pieces, lineHeight * scale / 2, scale),
                         QStringLiteral("scale %1").arg(scale).toUtf8().constData());
        }

        // The saved PDF, read back with poppler.
        if (!testtools::has(QStringLiteral("pdftotext")))
            continue;
        const QList<TextRecorder::Piece> words = pdfWords(pageWith(), dir.filePath(QStringLiteral("cut.pdf")));
        EXPECT_EQ(linesOf(words, lineHeight / 2).join(u'|').toStdString(), shown);
        expectStarts(lineStarts(words, lineHeight / 2), "PDF");
    }
}

// The design canvas shows a text that does not wrap as the preview shows it:
// the same cut lines at the same places, for a text and for a constant, not
// the end of the text nor its lines wrapped. A text that wraps keeps its
// wrapped lines on the canvas.
TEST(UnwrappedText, TheDesignCanvasShowsTheCutWhereThePreviewDoes)
{
    OXB_PrintKit::EnsureDictStyles();
    struct Case {
        const char* text;
        const char* align;
        double width = 40;
        bool constant = false;
        bool wraps = false;
    } cases[] = {
        // A column a little narrower than its heading.
        {"Activity", "Left", 28},
        {"Activity", "Right", 28},
        {"Activity", "Center", 28},
        {"Activity", "Right"},
        {"Subtotal of the week", "Right"},
        {"Subtotal of the week", "Center", 40, true},
        {"Self-assessment of the week", "Right", 61, true},
        {"Supercalifragilisticexpialidocious", "Center"},
        {"Supercalifragilisticexpialidocious", "Right", 61, true},
        {"alpha beta gamma\ndelta epsilon", "Right"},
        {"alpha beta gamma", "Right", 40, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("\"%1\" %2%3").arg(QString::fromLatin1(c.text), QString::fromLatin1(c.align),
            QLatin1String(c.constant ? " constant" : "")).toStdString());
        auto style = OXB_PrintKit::PrintStyle::Create();
        style->TextFont = QStringLiteral("Arial");
        style->TextSize = 10;
        style->TextAlign = QString::fromLatin1(c.align);
        std::unique_ptr<OXB_PrintKit::PrintText> design;
        if (c.constant) {
            auto constant = std::make_unique<OXB_PrintKit::PrintConstant>(nullptr);
            constant->ConstantKey = QString::fromLatin1(c.text);
            design = std::move(constant);
        } else {
            design = std::make_unique<OXB_PrintKit::PrintText>(nullptr);
            design->Data = QString::fromLatin1(c.text);
        }
        design->ApplyStyle(style);
        design->WrapLines = c.wraps;
        design->setLeft(146);
        design->setTop(30);
        design->setWidth(c.width);
        design->setHeight(40);

        TextRecorder canvas;
        {
            QPainter painter(&canvas);
            platform::Graphics g(&painter, 2000, 2000);
            design->Draw(g, 1.0);
        }
        TextRecorder preview;
        {
            auto page = std::make_shared<Page>(612, 792);
            auto item = std::make_shared<TextItem>(QString::fromLatin1(c.text), 146, 30, c.width, 40, style->VorlenStyleSet());
            item->setWrapLines(c.wraps);
            page->Append(item);
            QPainter painter(&preview);
            platform::Graphics g(&painter, 2000, 2000);
            GraphicsRenderer renderer(g);
            View view;
            view.Scale = 1;
            Render(page.get(), &renderer, view);
        }
        platform::TextStyle arial = styleOf(10);
        arial.family = QStringLiteral("Arial");
        const double half = platform::TextLayout::LineHeight(arial) / 2;
        const QStringList shown = linesOf(preview.pieces, half);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(linesOf(canvas.pieces, half), shown);
        if (c.wraps)
            continue;   // wrapped on the canvas by its own rule
        const QList<double> starts = lineStarts(preview.pieces, half);
        const QList<double> drawn = lineStarts(canvas.pieces, half);
        ASSERT_EQ(drawn.size(), starts.size());
        for (qsizetype i = 0; i < drawn.size(); ++i)
            EXPECT_NEAR(drawn[i], starts[i], 0.01) << "line " << i;
    }
}
