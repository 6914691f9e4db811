#include "ItemTestSupport.h"
#include "report/design/TextWrap.h"
#include "report/design/winStyleEditor.h"

#include <QComboBox>
#include <cmath>

using namespace OXB_PrintKit;

namespace {

class TextWrap : public ::testing::Test {
protected:
    QImage image = itemtest::whiteImage(10, 10);
    platform::Graphics g{image};
    // The smallest whole width at which the text counts as narrower.
    qint64 fits(const QString& text) const { return static_cast<qint64>(std::floor(g.StringWidth(text))) + 1; }
    // The largest whole width at which it does not.
    qint64 fitsNot(const QString& text) const { return static_cast<qint64>(std::floor(g.StringWidth(text))); }
};

} // namespace

TEST_F(TextWrap, WrapLinesTable)
{
    const QString three = QStringLiteral("alpha beta gamma");
    const QString four = QStringLiteral("alpha beta gamma delta");
    struct Case {
        QString text;
        qint64 width;
        QStringList lines;
    } cases[] = {
        {three, fits(three), {three}},                                        // narrower: unchanged
        {three, fitsNot(three), {" alpha beta", "gamma"}},                    // exactly as wide: wrapped
        {four, fits("gamma delta") > fits(" alpha beta") ? fits("gamma delta") : fits(" alpha beta"),
         {" alpha beta", "gamma delta"}},
        {QStringLiteral("Supercalifragilistic"), 10, {"Supercalifragilistic"}},  // the empty line before goes
        {QStringLiteral("a b"), 0, {"a", "b"}},
        {QStringLiteral("a b\nc d"), 0, {"a", "b", "", "c", "d"}},          // empty line before each paragraph's word
        {QStringLiteral("one\n\ntwo"), 500, {"one", "", "two"}},
        {QStringLiteral("one\r\ntwo\rthree\nfour"), 500, {"one", "two", "three", "four"}},
        {QStringLiteral("\nfirst"), 500, {"first"}},
        {QStringLiteral("\n\nfirst"), 500, {"", "first"}},
        {QStringLiteral("last\n\n\n"), 500, {"last"}},
        {QStringLiteral("\r\n\r\n"), 500, {""}},
        {QString(), 500, {""}},
        {QStringLiteral("a  b"), 500, {"a  b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetWrapLines(g, c.text, c.width, -1), c.lines) << c.text.toStdString() << " @" << c.width;

    // A second paragraph whose first word does not fit keeps its empty line.
    const qint64 w = fits(QStringLiteral(" ab"));
    EXPECT_EQ(GetWrapLines(g, QStringLiteral("ab\nwidewidewide x"), w, -1),
              QStringList({"ab", "", "widewidewide", "x"}));
}

TEST_F(TextWrap, HeightLimitedWrapping)
{
    const double L = g.TextHeight();
    const qint64 threeLines = static_cast<qint64>(std::ceil(3 * L));
    QString longParagraph;
    for (int i = 0; i < 40; ++i)
        longParagraph += QStringLiteral("word%1 ").arg(i);
    longParagraph.chop(1);
    const QStringList limited = GetWrapLines(g, longParagraph, 80, threeLines);
    ASSERT_EQ(limited.size(), 3);
    EXPECT_TRUE(limited[0].startsWith(QStringLiteral(" word0")));
    EXPECT_FALSE(limited.join(' ').contains(QStringLiteral("word39")));
    // Five short paragraphs: closing lines are never tested against the limit.
    EXPECT_EQ(GetWrapLines(g, QStringLiteral("a\nb\nc\nd\ne"), 80, threeLines),
              QStringList({" a", " b", " c", " d", " e"}));
    // Less than a line's height sets no limit.
    EXPECT_EQ(GetWrapLines(g, longParagraph, 80, 1), GetXWrapLines(g, longParagraph, 80, 0));
    EXPECT_GT(GetXWrapLines(g, longParagraph, 80, 0).size(), 3);
    // The joining blank is not measured; an empty paragraph is one blank.
    EXPECT_EQ(GetXWrapLines(g, QStringLiteral("x\n\ny"), 80, 0), QStringList({" x", " ", " y"}));
}

TEST(KitHelpers, PopupTextAndVariantTexts)
{
    QComboBox menu;
    menu.addItems({"Left", "Center", "center", "Right"});
    menu.setCurrentIndex(3);
    SetPMText(&menu, QStringLiteral("CENTER"));
    EXPECT_EQ(menu.currentIndex(), 1);
    SetPMText(&menu, QStringLiteral("Justify"));
    EXPECT_EQ(menu.currentIndex(), 1);

    EXPECT_TRUE(VariantArrayToStringArray({}).isEmpty());
    EXPECT_EQ(VariantArrayToStringArray({QVariant(1.5), QVariant(true), QVariant(QStringLiteral("x")), QVariant()}),
              QStringList({"1.5", "True", "x", ""}));
}
