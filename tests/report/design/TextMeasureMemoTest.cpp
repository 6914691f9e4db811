#include "ItemTestSupport.h"
#include "platform/graphics/Graphics.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintText.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace OXB_PrintKit;

namespace {

// An item measured again and again must answer what a new item with the same
// settings answers, whatever changed in between.
class TextMeasureMemo : public ::testing::Test {
protected:
    void SetUp() override { EnsureDictStyles(); }

    static void copySettings(const PrintText& from, PrintText& to)
    {
        to.Data = from.Data;
        to.setWidth(from.Width());
        to.setHeight(from.Height());
        to.TextFont = from.TextFont;
        to.TextSize = from.TextSize;
        to.Bold = from.Bold;
        to.Italic = from.Italic;
        to.Underline = from.Underline;
        to.CanGrow = from.CanGrow;
        to.MaxLines = from.MaxLines;
    }

    QImage image = itemtest::whiteImage(10, 10);
    platform::Graphics g{image};
    itemtest::TestDesigner canvas;
};

TEST_F(TextMeasureMemo, RepeatedMeasuresFollowEveryChange)
{
    PrintText text(&canvas);
    text.Data = QStringLiteral("Order 17 for the northern region, shipped on Monday");
    text.setWidth(90);
    text.setHeight(14);
    text.CanGrow = true;
    const std::pair<const char*, std::function<void(PrintText&)>> steps[] = {
        {"nothing", [](PrintText&) {}},
        {"text", [](PrintText& t) { t.Data = QStringLiteral("A much longer text that needs more lines than before"); }},
        {"same text, new object", [](PrintText& t) { t.Data = QString(t.Data.constData(), t.Data.size()); }},
        {"width", [](PrintText& t) { t.setWidth(300); }},
        {"fraction of width", [](PrintText& t) { t.setWidth(300.7); }},
        {"narrow", [](PrintText& t) { t.setWidth(40); }},
        {"size", [](PrintText& t) { t.TextSize = 20; }},
        {"bold", [](PrintText& t) { t.Bold = true; }},
        {"italic", [](PrintText& t) { t.Italic = true; }},
        {"underline", [](PrintText& t) { t.Underline = true; }},
        {"font", [](PrintText& t) { t.TextFont = QStringLiteral("Liberation Mono"); }},
        {"max lines", [](PrintText& t) { t.MaxLines = 1; }},
        {"fixed height", [](PrintText& t) { t.CanGrow = false; t.setHeight(200); }},
        {"line ends", [](PrintText& t) { t.Data = QStringLiteral("one\ntwo\r\nthree"); }},
        {"empty", [](PrintText& t) { t.Data.clear(); }},
    };
    for (const auto& [what, change] : steps) {
        change(text);
        PrintText fresh(&canvas);
        copySettings(text, fresh);
        const qint64 width = fresh.CalcWidth(g);
        const qint64 height = fresh.CalcHeight(g);
        // Asked in both orders, twice, on the measured item.
        EXPECT_EQ(text.CalcHeight(g), height) << what;
        EXPECT_EQ(text.CalcWidth(g), width) << what;
        EXPECT_EQ(text.CalcHeight(g), height) << what;
        EXPECT_EQ(text.CalcWidth(g), width) << what;
    }
}

TEST_F(TextMeasureMemo, MeasuringStillSetsTheItemsFont)
{
    PrintText text(&canvas);
    text.Data = QStringLiteral("words");
    text.TextFont = QStringLiteral("Liberation Mono");
    text.TextSize = 30;
    text.CalcHeight(g);
    g.setTextSize(8);
    text.CalcHeight(g);  // measured before: the font is set all the same
    platform::Graphics other(image);
    other.setTextFont(QStringLiteral("Liberation Mono"));
    other.setTextSize(30);
    EXPECT_EQ(g.TextHeight(), other.TextHeight());
    EXPECT_EQ(g.StringWidth(QStringLiteral("words")), other.StringWidth(QStringLiteral("words")));
}

} // namespace
