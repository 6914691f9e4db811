#include "StyleTestSupport.h"

#include "platform/Exceptions.h"
#include "report/pages/StyleSet.h"

#include <QImage>

using namespace OXB_PrintKit;
using styletest::color;

namespace {

const char* const kDefaultJSON =
    R"({"Bold":"False","CornerHeight":"0.0","CornerWidth":"0.0","FillColor":"&cFFFFFF00","Italic":"False",)"
    R"("LineColor":"&c00000000","LineWidth":"1.0","Name":"","TextAlign":"Left","TextColor":"&c00000000",)"
    R"("TextFont":"Arial","TextSize":"12","Type":"","Underline":"False"})";

PrintStyle fromJSON(const char* text)
{
    return PrintStyle(platform::JSONItem::parse(QByteArray(text)));
}

QString json(const PrintStyle& style)
{
    return PrintStyle::SerializeJSON(style).ToString();
}

} // namespace

TEST(PrintStyle, NewRecordWritesAllFourteenMembersInPropertyOrder)
{
    EXPECT_EQ(json(PrintStyle()), QString::fromUtf8(kDefaultJSON));

    // The property table, the members written and their order agree.
    const platform::JSONItem written = PrintStyle::SerializeJSON(PrintStyle());
    QStringList tableNames;
    for (const PrintStyle::Property& p : PrintStyle::Properties())
        tableNames << QString::fromLatin1(p.name);
    EXPECT_EQ(written.Names(), tableNames);
    QStringList sorted = tableNames;
    sorted.sort();
    EXPECT_EQ(tableNames, sorted);
}

TEST(PrintStyle, RoundTripKeepsEveryValueAndTheBytes)
{
    PrintStyle s;
    s.Bold = true;
    s.CornerHeight = 2.25;
    s.CornerWidth = 0.1;
    s.FillColor = color(0x80FFFF00);    // half transparent yellow
    s.Italic = true;
    s.LineColor = color(0xFF000000);    // fully transparent black: not the same as black
    s.LineWidth = 0.0;
    s.Name = QStringLiteral("Total / Summe \"ä\"");
    s.TextAlign = QStringLiteral("Justify");
    s.TextColor = color(0x00123456);
    s.TextFont = QStringLiteral("DejaVu Sans Mono");
    s.TextSize = -3;
    s.Type = QStringLiteral("Shape");
    s.Underline = true;

    const QString first = json(s);
    EXPECT_TRUE(first.contains(QString::fromUtf8(R"("Name":"Total \/ Summe \"ä\"")"))) << first.toStdString();
    const PrintStyle back(platform::JSONItem::parse(first));
    EXPECT_EQ(json(back), first);
    EXPECT_EQ(back.Name, s.Name);
    EXPECT_TRUE(back.CompareAllButName(s));
    EXPECT_EQ(platform::colorToValue(back.LineColor), 0xFF000000u);
    EXPECT_EQ(back.CornerWidth, 0.1);
}

TEST(PrintStyle, ReadingTheJSONForm)
{
    struct Case {
        const char* json;
        const char* name;
        const char* font;
        qint64 size;
        bool bold;
    };
    const Case cases[] = {
        {R"({"Name":"Heading","TextSize":"14"})", "Heading", "Arial", 14, false},
        {R"({"Name":"A","name":"B"})", "B", "Arial", 12, false},
        {R"({"name":"B"})", "B", "Arial", 12, false},
        {R"({"Name":"A","name":""})", "A", "Arial", 12, false},
        {R"({"TextFont":""})", "", "Arial", 12, false},
        {R"({"textfont":"Verdana","BOLD":"True"})", "", "Arial", 12, false},
        {R"({"TextFont":null,"TextSize":null,"Bold":null})", "", "Arial", 12, false},
        {R"({"Bold":true,"TextSize":16})", "", "Arial", 16, true},
        {R"({"Bold":"True","TextSize":"9"})", "", "Arial", 9, true},
        {R"({"Bold":"False","TextFont":"Courier New"})", "", "Courier New", 12, false},
        {R"({"Bold":{"x":1},"TextFont":["Verdana"]})", "", "Arial", 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const PrintStyle s = fromJSON(c.json);
        EXPECT_EQ(s.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(s.TextFont, QString::fromUtf8(c.font));
        EXPECT_EQ(s.TextSize, c.size);
        EXPECT_EQ(s.Bold, c.bold);
    }
}

TEST(PrintStyle, RecordWithOnlyANameHasEveryDefault)
{
    PrintStyle s = fromJSON(R"({"Name":"Heading"})");
    EXPECT_EQ(s.Name, QStringLiteral("Heading"));
    s.Name.clear();
    EXPECT_EQ(json(s), QString::fromUtf8(kDefaultJSON));
}

TEST(PrintStyle, ColoursReadInEveryStoredForm)
{
    struct Case {
        const char* json;
        quint32 fill;
    };
    const Case cases[] = {
        {R"({"FillColor":"&c00000000"})", 0x00000000u},
        {R"({"FillColor":"&cFFFFFFFF"})", 0xFFFFFFFFu},
        {R"({"FillColor":"&c12345678"})", 0x78123456u},
        {R"({"FillColor":"&h00FF0000"})", 0x00FF0000u},
        {R"({"FillColor":255})", 0x000000FFu},
        {R"({"FillColor":"not a colour"})", 0x00FFFFFFu},  // unreadable: default stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(platform::colorToValue(fromJSON(c.json).FillColor), c.fill);
    }
}

TEST(PrintStyle, CompareAllButName)
{
    struct Case {
        const char* what;
        void (*change)(PrintStyle&);
        bool equal;
    };
    const Case cases[] = {
        {"name only", [](PrintStyle& s) { s.Name = QStringLiteral("Other"); }, true},
        {"font case", [](PrintStyle& s) { s.TextFont = QStringLiteral("ARIAL"); }, true},
        {"align case", [](PrintStyle& s) { s.TextAlign = QStringLiteral("left"); }, true},
        {"type", [](PrintStyle& s) { s.Type = QStringLiteral("Shape"); }, false},
        {"fill transparency", [](PrintStyle& s) { s.FillColor = color(0xFFFFFFFF); }, false},
        {"text colour", [](PrintStyle& s) { s.TextColor = color(0x00000001); }, false},
        {"line colour", [](PrintStyle& s) { s.LineColor = color(0x00FF0000); }, false},
        {"bold", [](PrintStyle& s) { s.Bold = true; }, false},
        {"italic", [](PrintStyle& s) { s.Italic = true; }, false},
        {"underline", [](PrintStyle& s) { s.Underline = true; }, false},
        {"size", [](PrintStyle& s) { s.TextSize = 13; }, false},
        {"line width", [](PrintStyle& s) { s.LineWidth = 1.5; }, false},
        {"corner width", [](PrintStyle& s) { s.CornerWidth = 4; }, false},
        {"corner height", [](PrintStyle& s) { s.CornerHeight = 4; }, false},
        {"font", [](PrintStyle& s) { s.TextFont = QStringLiteral("Verdana"); }, false},
        {"align", [](PrintStyle& s) { s.TextAlign = QStringLiteral("Right"); }, false},
    };
    PrintStyle base;
    base.Type = QStringLiteral("Text");
    base.Name = QStringLiteral("Body");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintStyle other = base;
        c.change(other);
        EXPECT_EQ(base.CompareAllButName(other), c.equal);
        EXPECT_EQ(other.CompareAllButName(base), c.equal);
    }
    EXPECT_THROW(base.CompareAllButName(PrintStylePtr()), platform::NilObjectException);
    EXPECT_THROW(PrintStyle::SerializeJSON(PrintStylePtr()), platform::NilObjectException);
}

TEST(PrintStyle, FromDictionary)
{
    EXPECT_EQ(json(PrintStyle(platform::Dictionary())), QString::fromUtf8(kDefaultJSON));

    platform::Dictionary d;
    d.setValue(QStringLiteral("textsize"), 14);               // keys ignore case
    d.setValue(QStringLiteral("Bold"), QStringLiteral("True"));
    d.setValue(QStringLiteral("LineWidth"), 3);               // a number for a double
    d.setValue(QStringLiteral("FillColor"), QColor(Qt::red));  // a colour as it is
    d.setValue(QStringLiteral("TextColor"), QStringLiteral("&c0000FF00"));
    d.setValue(QStringLiteral("Name"), QStringLiteral("Big"));
    const PrintStyle s(d);
    EXPECT_EQ(s.TextSize, 14);
    EXPECT_TRUE(s.Bold);
    EXPECT_EQ(s.LineWidth, 3.0);
    EXPECT_EQ(platform::colorToValue(s.FillColor), 0x00FF0000u);
    EXPECT_EQ(platform::colorToValue(s.TextColor), 0x000000FFu);
    EXPECT_EQ(s.Name, QStringLiteral("Big"));

    EXPECT_THROW(PrintStyle(platform::Dictionary::nil()), platform::NilObjectException);
}

TEST(PrintStyle, PropertiesByName)
{
    PrintStyle s;
    s.setPropertyValue(QStringLiteral("textsize"), QStringLiteral("20"));
    s.setPropertyValue(QStringLiteral("Italic"), true);
    s.setPropertyValue(QStringLiteral("FillColor"), QStringLiteral("&c00FF0000"));
    s.setPropertyValue(QStringLiteral("LineColor"), QStringLiteral("garbage"));  // unreadable: unchanged
    EXPECT_EQ(s.PropertyValue(QStringLiteral("TextSize")).toLongLong(), 20);
    EXPECT_TRUE(s.PropertyValue(QStringLiteral("ITALIC")).toBool());
    EXPECT_EQ(platform::colorToValue(s.PropertyValue(QStringLiteral("FillColor")).value<QColor>()), 0x0000FF00u);
    EXPECT_EQ(platform::colorToValue(s.LineColor), 0u);
    EXPECT_THROW(s.PropertyValue(QStringLiteral("Colour")), platform::KeyNotFoundException);
    EXPECT_THROW(s.setPropertyValue(QStringLiteral("Colour"), 1), platform::KeyNotFoundException);
}

TEST(PrintStyle, DrawShowsTheNameOverItsFill)
{
    PrintStyle empty;
    EXPECT_TRUE(empty.Draw().isNull());

    struct Case {
        quint32 fill;
        bool painted;
    };
    const Case cases[] = {{0x00FFFFFFu, false}, {0xFFFFFFFFu, false}, {0x00000000u, true}, {0x000000FFu, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        PrintStyle s;
        s.Name = QStringLiteral("Heading");
        s.TextColor = color(0x00FF0000);
        s.FillColor = color(c.fill);
        const QImage picture = s.Draw().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(picture.width(), picture.height());
        // The top left corner lies above the text.
        const QColor corner = picture.pixelColor(0, 0);
        if (c.painted)
            EXPECT_EQ(platform::colorToValue(corner), c.fill);
        else
            EXPECT_EQ(corner.alpha(), 0);
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor p = picture.pixelColor(x, y);
                if (p.alpha() > 100 && p.red() > p.green() + 100 && p.red() > p.blue() + 100)
                    ++red;
            }
        EXPECT_GT(red, 10) << "the name is drawn in the text colour";
    }

    PrintStyle big;
    big.Name = QStringLiteral("Heading");
    PrintStyle small = big;
    big.TextSize = 24;
    small.TextSize = 8;
    EXPECT_GT(big.Draw().width(), small.Draw().width());
}

TEST(PrintStyle, VorlenStyleSetCarriesTheTextAttributesOnly)
{
    struct Case {
        const char* align;
        int expected;  // -1: no alignment in the set
    };
    const Case cases[] = {{"Default", 0}, {"left", 1}, {"center", 2}, {"RIGHT", 3}, {"Justify", 4},
                          {"Middle", -1}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        PrintStyle s;
        s.TextAlign = QString::fromUtf8(c.align);
        s.Bold = true;
        s.TextSize = 9;
        s.TextFont = QStringLiteral("Verdana");
        s.TextColor = color(0x000000FF);
        s.FillColor = color(0x00FF0000);
        s.LineWidth = 4;
        const ZRP_Vorlen::StylePtr set = s.VorlenStyleSet();
        ASSERT_TRUE(set);
        if (c.expected < 0)
            EXPECT_FALSE(set->HasKey(QStringLiteral("TextAlign")));
        else
            EXPECT_EQ(static_cast<int>(set->TextAlign()), c.expected);
        EXPECT_TRUE(set->TextBold());
        EXPECT_EQ(set->TextSize(), 9.0);
        EXPECT_EQ(set->TextFont(), QStringLiteral("Verdana"));
        EXPECT_EQ(platform::colorToValue(set->TextColor()), 0x000000FFu);
        EXPECT_FALSE(set->HasKey(QStringLiteral("FillColor")));
        EXPECT_FALSE(set->HasKey(QStringLiteral("LineColor")));
        EXPECT_FALSE(set->HasKey(QStringLiteral("LineWidth")));
    }
}
