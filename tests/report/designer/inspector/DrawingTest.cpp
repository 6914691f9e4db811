#include "InspectorTestSupport.h"

#include "platform/graphics/Graphics.h"
#include "report/designer/inspector/RowFitting.h"

#include <QImage>
#include <cmath>

using namespace inspectortest;

namespace {

// The rows painted by a grid 200 pixels wide into a picture of the canvas.
QImage paint(Grid& grid, const RowList& rows, int width = 200, int height = 400)
{
    grid.resize(width, height);
    grid.Update(rows);
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    {
        platform::Graphics g(img);
        grid.PaintRows(g);
    }
    return img;
}

QColor at(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// The fitting rules measured prefix by prefix, as the slow way does it.
QString linearText(platform::Graphics& g, QString text, int width)
{
    while (std::trunc(g.TextHeight(text, width)) > g.TextHeight() && !text.isEmpty())
        text.chop(1);
    return text;
}

QString linearNumber(platform::Graphics& g, const QString& digits, int width)
{
    QString built;
    for (const QChar c : digits) {
        if (!(g.StringWidth(built) < width - 14))
            break;
        built += c;
    }
    return built;
}

TEST(RowFitting, HalvingGivesTheResultOfMeasuringEveryPrefix)
{
    QImage img(300, 50, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics g(img);
    g.setTextSize(11);
    const QString texts[] = {
        QStringLiteral("short"),
        QStringLiteral("A rather long description of the field that never fits"),
        QStringLiteral("word wrapped       with many    blanks between words here"),
        QStringLiteral("first line\nsecond line"),
        QStringLiteral("Supercalifragilisticexpialidocious_without_any_break_at_all"),
        QString(400, QLatin1Char('x')),
        QStringLiteral("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80, a mixed text of some length"),
    };
    for (int width : {10, 40, 92, 150}) {
        for (const QString& t : texts) {
            ClearFitCache();
            const FittedValue fit = FitValue(g, t, width);
            EXPECT_EQ(fit.text, linearText(g, t, width)) << t.toStdString() << " @" << width;
            EXPECT_EQ(fit.cut, fit.text != t);
            // Kept: the second call answers the same.
            EXPECT_EQ(FitValue(g, t, width).text, fit.text);
        }
        const QString digits = QStringLiteral("12345678901234567890123456789012345678901234567890");
        ClearFitCache();
        const FittedValue n = FitValue(g, digits, width);
        const QString shown = FormatDigits(digits.toDouble());
        EXPECT_EQ(n.text, shown);
        if (g.StringWidth(shown) > width) {
            EXPECT_TRUE(n.cut);
            EXPECT_EQ(n.cutNumber, linearNumber(g, shown, width)) << width;
        }
    }
}

TEST(RowFitting, NumbersShowAsWholeDigits)
{
    QImage img(300, 50, QImage::Format_ARGB32_Premultiplied);
    platform::Graphics g(img);
    const struct {
        QVariant value;
        const char* shown;
    } cases[] = {{QStringLiteral("007"), "7"}, {12.6, "13"}, {QStringLiteral("12.5"), "13"}, {qint64(-4), "-4"},
                 {QStringLiteral("abc"), "abc"}, {QVariant(), ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FitValue(g, c.value, 150).text, QString::fromUtf8(c.shown)) << c.shown;
}

TEST(RowDrawing, EachKindDrawsItsBand)
{
    Grid grid;
    auto menuWithEntries = std::make_shared<MenuItem>();
    menuWithEntries->children.push_back(MenuItem(QStringLiteral("Arial")));
    auto longText = std::make_shared<TextProperty>(QStringLiteral("Data"), QString(300, QLatin1Char('w')), false);
    auto readOnlyLong = std::make_shared<TextProperty>(QStringLiteral("Alias"), QString(300, QLatin1Char('w')), true);
    auto shortText = std::make_shared<TextProperty>(QStringLiteral("UID"), QStringLiteral("Box"), false);
    RowList rows{
        std::make_shared<SectionProperty>(QStringLiteral("Appearance")),                       // 0, y 17
        std::make_shared<ColorProperty>(QStringLiteral("FillColor"), QColor(0x12, 0x34, 0x56)),  // 1, y 34
        longText,                                                                              // 2, y 51
        readOnlyLong,                                                                          // 3, y 68
        shortText,                                                                             // 4, y 85
        std::make_shared<MenuProperty>(QStringLiteral("TextFont"), QString(), std::make_shared<MenuItem>()),  // 5
        std::make_shared<MenuProperty>(QStringLiteral("TextFont"), QString(), menuWithEntries),               // 6
        std::make_shared<DateProperty>(QStringLiteral("Format"), QStringLiteral("D_ShortNone"), false),       // 7
    };
    const QImage img = paint(grid, rows);
    const int W = 200;
    // Section: 14 pixels of its band, then the white gap.
    EXPECT_EQ(at(img, 100, 17 + 7), QColor(0xDB, 0xDF, 0xFF));
    EXPECT_EQ(at(img, 100, 17 + 15), QColor(0xFF, 0xFF, 0xFF));
    // Colour swatch from mid + 4, mid - 8 wide, 12 high.
    EXPECT_EQ(at(img, 105, 34 + 6), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(at(img, 195, 34 + 6), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(at(img, 103, 34 + 6), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(at(img, 105, 34 + 13), QColor(0xFF, 0xFF, 0xFF));
    // A long text becomes a text-area row with the grey disc; read-only shows none.
    EXPECT_TRUE(longText->IsTextArea);
    EXPECT_TRUE(readOnlyLong->IsTextArea);
    EXPECT_FALSE(shortText->IsTextArea);
    EXPECT_EQ(at(img, W - 9, 51 + 3 + 1), QColor(0xA4, 0xA4, 0xA4));
    EXPECT_NE(at(img, W - 9, 68 + 3 + 1), QColor(0xA4, 0xA4, 0xA4));
    // Triangles: not for a menu without entries; for one with entries and for dates.
    const QColor tri(0x8C, 0x8C, 0x8C);
    EXPECT_NE(at(img, W - 11, 102 + 5), tri);
    EXPECT_EQ(at(img, W - 11, 119 + 5), tri);
    EXPECT_EQ(at(img, W - 11, 136 + 5), tri);
    // The header's divider sits at half the width.
    EXPECT_EQ(at(img, 100, 8), QColor(0xBD, 0xBD, 0xBD));
}

TEST(RowDrawing, NoRowsShowNoSelection)
{
    Grid grid;
    const QImage img = paint(grid, {});
    bool grey = false;
    for (int x = 0; x < img.width() && !grey; ++x)
        for (int y = 135; y < 152 && !grey; ++y)
            grey = at(img, x, y).red() < 0xF0;
    EXPECT_TRUE(grey);
}

} // namespace
