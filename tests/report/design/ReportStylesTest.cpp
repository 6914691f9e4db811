#include "StyleTestSupport.h"

#include "TestSupport.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"

#include <QThread>

using namespace OXB_PrintKit;
using styletest::band;
using styletest::color;
using styletest::FakeItem;
using styletest::shapeItem;
using styletest::textItem;

namespace {

class ReportStyles : public styletest::StyleSheetFixture {
protected:
    testsupport::RecordingPrompter prompter;
};

const QString kBlack = QStringLiteral("&c00000000");

// A text's look as a style record.
PrintStylePtr textStyleOf(const FakeItem& item)
{
    FakeItem copy = item;
    return BuildStyleText(copy);
}

} // namespace

TEST_F(ReportStyles, DerivedTextNames)
{
    struct Case {
        const char* font;
        qint64 size;
        qint64 alignment;
        bool bold, italic, underline;
        quint32 text, fill;
        QString sheetName;   // BuildStyleText
        QString reportName;  // ExtractReportStyles
    };
    const Case cases[] = {
        {"Arial", 12, 0, false, false, false, 0, 0x00FFFFFF, "Arial_12_Left_Black", "Arial_12_Left_" + kBlack},
        {"Verdana", 10, 2, true, false, true, 0, 0xFFFFFFFF, "Verdana_10_Center_Bold_Underline_Black",
         "Verdana_10_Center_Bold_Underline_" + kBlack},
        {"Helvetica", 9, 4, false, true, false, 0, 0x00FFFFFF, "Helvetica_9_Justify_Italic_Black",
         "Helvetica_9_Justify_Italic_" + kBlack},
        {"Arial", 12, 7, false, false, false, 0, 0x00FFFFFF, "Arial_12_Left_Black", "Arial_12_Left_" + kBlack},
        {"Arial", 12, 1, false, false, false, 0, 0x00FFFFFF, "Arial_12_Left_Black", "Arial_12_Left_" + kBlack},
        {"Arial", 14, 3, true, true, false, 0x00FF0000, 0x00FFFFFF, "Arial_14_Right_Bold_Italic_&cFF000000",
         "Arial_14_Right_Bold_Italic_&cFF000000"},
        {"Arial", 12, 0, false, false, false, 0, 0x00FFFF00, "Arial_12_Left_Black_&cFFFF0000",
         "Arial_12_Left_&c00000000_&cFFFF0000"},
        {"Arial", 12, 0, false, false, false, 0, 0x00000000, "Arial_12_Left_Black_&c00000000",
         "Arial_12_Left_&c00000000_&c00000000"},
        {"Arial", 12, 0, false, false, false, 0xFF000000, 0x00FFFFFF, "Arial_12_Left_&c000000FF",
         "Arial_12_Left_&c000000FF"},
        {"Times New Roman", 8, 0, false, false, false, 0, 0x00FFFFFF, "Times New Roman_8_Left_Black",
         "Times New Roman_8_Left_" + kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheetName.toStdString());
        auto item = textItem(QString::fromUtf8(c.font), c.size, c.alignment);
        item->look.bold = c.bold;
        item->look.italic = c.italic;
        item->look.underline = c.underline;
        item->look.foreColor = color(c.text);
        item->look.fillColor = color(c.fill);
        item->styleName = QStringLiteral("Heading");
        const PrintStylePtr style = BuildStyleText(*item);
        EXPECT_EQ(style->Name, c.sheetName);
        EXPECT_EQ(item->styleName, c.sheetName);
        EXPECT_EQ(style->Type, QStringLiteral("Text"));
        EXPECT_EQ(platform::colorToValue(style->TextColor), c.text);
        EXPECT_EQ(platform::colorToValue(style->FillColor), c.fill);

        ResetDictStyles();
        EnsureDictStyles();
        ExtractReportStyles({band({item})});
        EXPECT_EQ(item->styleName, c.reportName);
        EXPECT_TRUE(DictStyles()->HasKey(c.reportName));
    }
}

TEST_F(ReportStyles, BuildStylesGivesUnstyledItemsDerivedStyles)
{
    StyleDictionary& sheet = EnsureDictStyles();
    auto known = PrintStyle::Create();
    known->Name = QStringLiteral("Known");
    sheet.setValue(known->Name, known);
    auto edited = PrintStyle::Create();
    edited->Name = QStringLiteral("Arial_12_Left_Black");
    edited->TextSize = 40;  // changed in the editor: the entry keeps it
    sheet.setValue(edited->Name, edited);
    sheet.setValue(QStringLiteral("shapestyle_oval_1"), PrintStyle::Create());
    sheet.setValue(QStringLiteral("ShapeStyle_Rect_2"), PrintStyle::Create());

    auto styled = textItem();
    styled->styleName = QStringLiteral("KNOWN");
    auto heading = textItem(QStringLiteral("Verdana"), 10, 2);
    heading->styleName = QStringLiteral("Heading");
    auto twin = textItem(QStringLiteral("Verdana"), 10, 2);
    auto plain = textItem();
    auto rect1 = shapeItem(StyleItemKind::Rect);
    rect1->look.cornerWidth = 5;
    rect1->look.lineWidth = 2;
    auto rect2 = shapeItem(StyleItemKind::Rect);
    auto oval = shapeItem(StyleItemKind::Oval);
    oval->look.cornerWidth = 5;  // ovals have no corners
    auto line = shapeItem(StyleItemKind::Other, QStringLiteral("Unknown"));

    BuildStyles({band({styled, heading, nullptr}), band({twin, plain, rect1, rect2, oval, line})});

    EXPECT_EQ(styled->styleName, QStringLiteral("KNOWN"));
    EXPECT_EQ(heading->styleName, QStringLiteral("Verdana_10_Center_Black"));
    EXPECT_EQ(twin->styleName, heading->styleName);
    EXPECT_EQ(plain->styleName, QStringLiteral("Arial_12_Left_Black"));
    EXPECT_EQ(sheet.Lookup(plain->styleName)->TextSize, 40);
    EXPECT_EQ(rect1->styleName, QStringLiteral("ShapeStyle_Rect_1"));
    EXPECT_EQ(rect2->styleName, QStringLiteral("ShapeStyle_Rect_3"));
    EXPECT_EQ(oval->styleName, QStringLiteral("ShapeStyle_Oval_2"));
    EXPECT_EQ(line->styleName, QStringLiteral("Unknown"));
    EXPECT_FALSE(sheet.HasKey(QStringLiteral("Heading")));
    EXPECT_EQ(sheet.Keys(),
              (QStringList{QStringLiteral("Known"), QStringLiteral("Arial_12_Left_Black"),
                           QStringLiteral("shapestyle_oval_1"), QStringLiteral("ShapeStyle_Rect_2"),
                           QStringLiteral("Verdana_10_Center_Black"), QStringLiteral("ShapeStyle_Rect_1"),
                           QStringLiteral("ShapeStyle_Rect_3"), QStringLiteral("ShapeStyle_Oval_2")}));
    const PrintStylePtr r1 = sheet.Lookup(QStringLiteral("ShapeStyle_Rect_1"));
    EXPECT_EQ(r1->Type, QStringLiteral("Shape"));
    EXPECT_EQ(r1->CornerWidth, 5.0);
    EXPECT_EQ(r1->LineWidth, 2.0);
    EXPECT_EQ(sheet.Lookup(QStringLiteral("ShapeStyle_Oval_2"))->CornerWidth, 0.0);

    // Run again: everything is styled now, so nothing changes.
    const QStringList before = sheet.Keys();
    BuildStyles({band({styled, heading, twin, plain, rect1, rect2, oval, line})});
    EXPECT_EQ(sheet.Keys(), before);
    EXPECT_EQ(rect1->styleName, QStringLiteral("ShapeStyle_Rect_1"));

    // A missing band fails after the bands before it are done.
    auto late = shapeItem(StyleItemKind::Oval);
    EXPECT_THROW(BuildStyles({band({late}), nullptr}), platform::NilObjectException);
    EXPECT_EQ(late->styleName, QStringLiteral("ShapeStyle_Oval_3"));

    // The force flag starts from an empty sheet.
    BuildStyles({}, true);
    EXPECT_EQ(DictStyles()->Count(), 0);
}

TEST_F(ReportStyles, ShapeNamesNeedTheSheet)
{
    auto rect = shapeItem(StyleItemKind::Rect);
    EXPECT_THROW(BuildStyleRect(*rect), platform::NilObjectException);
    EXPECT_EQ(BuildStyleText(*textItem())->Name, QStringLiteral("Arial_12_Left_Black"));
}

TEST_F(ReportStyles, ReportWithoutBandsHoldsTheDefaultStyle)
{
    EnsureDictStyles();
    StyleDictionary none = ExtractReportStyles({});
    ASSERT_EQ(none.Keys(), QStringList{QStringLiteral("DefaultStyle")});
    EXPECT_EQ(none.Lookup(QStringLiteral("DefaultStyle"))->TextFont, QStringLiteral("Verdana"));
    EXPECT_FALSE(DictStyles()->HasKey(QStringLiteral("DefaultStyle")));

    auto global = PrintStyle::Create();
    global->Name = QStringLiteral("DefaultStyle");
    DictStyles()->setValue(global->Name, global);
    EXPECT_EQ(ExtractReportStyles({}).Lookup(QStringLiteral("defaultstyle")).get(), global.get());
}

TEST_F(ReportStyles, ItemsTakeMatchingGlobalStylesAndNumberedShapes)
{
    StyleDictionary& sheet = EnsureDictStyles();
    auto body = PrintStyle::Create();
    body->Name = QStringLiteral("Body");
    body->Type = QStringLiteral("Text");
    body->TextFont = QStringLiteral("Verdana");
    body->TextSize = 10;
    sheet.setValue(body->Name, body);
    auto boxes = PrintStyle::Create();
    boxes->Name = QStringLiteral("Boxes");
    boxes->LineWidth = 9;
    sheet.setValue(boxes->Name, boxes);
    sheet.setValue(QStringLiteral("ShapeStyle_0"), PrintStyle::Create());

    auto a = textItem(QStringLiteral("VERDANA"), 10);
    a->styleName = QStringLiteral("Whatever");
    auto b = textItem(QStringLiteral("Verdana"), 10);
    auto c = textItem(QStringLiteral("Courier New"), 10);
    auto d = textItem(QStringLiteral("Courier New"), 10);
    auto styledRect = shapeItem(StyleItemKind::Rect, QStringLiteral("boxes"));
    styledRect->look.lineWidth = 1;  // differs from the style: the style still holds
    auto rect1 = shapeItem(StyleItemKind::Rect, QStringLiteral("Gone"));
    auto rect2 = shapeItem(StyleItemKind::Rect);
    auto oval = shapeItem(StyleItemKind::Oval);
    auto line = shapeItem(StyleItemKind::Other);

    const StyleDictionary result =
        ExtractReportStyles({band({line, a, c, styledRect, rect1}), band({b, d, rect2, oval})});

    EXPECT_EQ(a->styleName, QStringLiteral("Body"));
    EXPECT_EQ(b->styleName, QStringLiteral("Body"));
    const QString courier = QStringLiteral("Courier New_10_Left_") + kBlack;
    EXPECT_EQ(c->styleName, courier);
    EXPECT_EQ(d->styleName, courier);
    EXPECT_EQ(styledRect->styleName, QStringLiteral("boxes"));
    EXPECT_EQ(rect1->styleName, QStringLiteral("ShapeStyle_1"));
    EXPECT_EQ(rect2->styleName, QStringLiteral("ShapeStyle_2"));
    EXPECT_EQ(oval->styleName, QStringLiteral("ShapeStyle_3"));

    EXPECT_EQ(result.Keys(), (QStringList{QStringLiteral("DefaultStyle"), QStringLiteral("Body"), courier,
                                          QStringLiteral("Boxes"), QStringLiteral("ShapeStyle_1"),
                                          QStringLiteral("ShapeStyle_2"), QStringLiteral("ShapeStyle_3")}));
    // Body in the result is a record of the item's look under the global name;
    // a known shape style is the global record itself.
    EXPECT_NE(result.Lookup(QStringLiteral("Body")).get(), body.get());
    EXPECT_TRUE(result.Lookup(QStringLiteral("Body"))->CompareAllButName(*body));
    EXPECT_EQ(result.Lookup(QStringLiteral("Boxes")).get(), boxes.get());
    EXPECT_EQ(result.Lookup(QStringLiteral("ShapeStyle_1"))->Type, QStringLiteral("Shape"));
    // Derived text styles enter the sheet, shape styles do not.
    EXPECT_TRUE(sheet.HasKey(courier));
    EXPECT_FALSE(sheet.HasKey(QStringLiteral("ShapeStyle_1")));
    EXPECT_FALSE(result.HasKey(QString())) << "a line brings no unnamed style";

    // The styles array written from the result reads back to the same bytes.
    const QString written = result.ToJSON().ToString();
    EXPECT_EQ(StyleDictionary::FromJSON(platform::JSONItem::parse(written), false).ToJSON().ToString(), written);
}

TEST_F(ReportStyles, ATextItemKeepsItsOwnStyleWhileItLooksLikeIt)
{
    // Two sheet styles with one look: the item's own name wins over the
    // sheet's order; a look that no longer fits its style finds another.
    StyleDictionary& sheet = EnsureDictStyles();
    for (const char* name : {"First", "Second"}) {
        auto s = PrintStyle::Create();
        s->Name = QString::fromUtf8(name);
        s->Type = QStringLiteral("Text");
        s->TextFont = QStringLiteral("Verdana");
        s->TextSize = 10;
        sheet.setValue(s->Name, s);
    }
    auto own = textItem(QStringLiteral("Verdana"), 10);
    own->styleName = QStringLiteral("second");
    auto drifted = textItem(QStringLiteral("Verdana"), 10);
    drifted->styleName = QStringLiteral("Second");
    drifted->look.bold = true;
    auto unnamed = textItem(QStringLiteral("Verdana"), 10);

    const StyleDictionary result = ExtractReportStyles({band({own, drifted, unnamed})});

    EXPECT_EQ(own->styleName, QStringLiteral("Second"));
    EXPECT_EQ(drifted->styleName, QStringLiteral("Verdana_10_Left_Bold_") + kBlack);
    EXPECT_EQ(unnamed->styleName, QStringLiteral("First"));
    EXPECT_TRUE(result.HasKey(QStringLiteral("Second")));
    EXPECT_EQ(sheet.Lookup(QStringLiteral("Second"))->Bold, false) << "the sheet's style is left as it is";
}

// The texts a new report starts with are named by styles of their own looks,
// and no style of the sheet changes: a sheet style with the look names a
// text; else the name BuildStyles derives, which BuildStyles adds later with
// that name (the sheet gains nothing now); and where that name is the sheet's
// for another look (a style edited since), the new look takes the next free
// number, with a style of its own.
TEST_F(ReportStyles, TextsNamedByTheirLooksChangeNoSheetStyle)
{
    StyleDictionary& sheet = EnsureDictStyles();
    auto add = [&](const char* name, const char* type, qint64 size, bool bold, const char* align) {
        auto s = PrintStyle::Create();
        s->Name = QString::fromUtf8(name);
        s->Type = QString::fromUtf8(type);
        s->TextFont = QStringLiteral("Arial");
        s->TextSize = size;
        s->Bold = bold;
        s->TextAlign = QString::fromUtf8(align);
        sheet.setValue(s->Name, s);
    };
    add("DefaultStyle", "", 10, false, "Left"); // the seed: no type, so no text's look
    add("Title", "Text", 16, true, "Center");
    add("Heading", "Text", 16, true, "Center");
    add("Arial_10_Left_Black", "Text", 10, true, "Left"); // edited to bold
    const StyleSnapshot before = sheet.Snapshot();

    auto title = textItem(QStringLiteral("Arial"), 16, 2);
    title->look.bold = true;
    title->styleName = QStringLiteral("DefaultStyle");
    auto heading = textItem(QStringLiteral("Arial"), 16, 2);
    heading->look.bold = true;
    heading->styleName = QStringLiteral("heading");
    auto date = textItem(QStringLiteral("Arial"), 10, 1);
    date->styleName = QStringLiteral("DefaultStyle");
    auto sameAsDate = textItem(QStringLiteral("Arial"), 10, 0);
    auto page = textItem(QStringLiteral("Arial"), 10, 3);
    page->styleName = QStringLiteral("Gone");
    auto rect = shapeItem(StyleItemKind::Rect, QStringLiteral("Gone"));
    const StyledBandList bands{band({title, heading}), band({date, rect, sameAsDate, page})};

    NameTextStylesByLook({bands[0], nullptr, bands[1]});

    EXPECT_EQ(title->styleName, QStringLiteral("Title")) << "the first style of its look";
    EXPECT_EQ(heading->styleName, QStringLiteral("Heading")) << "its own, which has its look";
    EXPECT_EQ(date->styleName, QStringLiteral("Arial_10_Left_Black_2"));
    EXPECT_EQ(sameAsDate->styleName, QStringLiteral("Arial_10_Left_Black_2"));
    EXPECT_EQ(page->styleName, QStringLiteral("Arial_10_Right_Black"));
    EXPECT_EQ(rect->styleName, QStringLiteral("Gone")) << "shapes are not named here";

    // The sheet keeps every style as it was and gains the numbered one only.
    for (const QString& name : before->Keys()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(sheet.HasKey(name));
        EXPECT_TRUE(sheet.Lookup(name)->CompareAllButName(*before->Lookup(name)));
    }
    EXPECT_EQ(sheet.Count(), before->Count() + 1);
    ASSERT_TRUE(sheet.HasKey(date->styleName));
    EXPECT_TRUE(sheet.Lookup(date->styleName)->CompareAllButName(*textStyleOf(*date)));

    // BuildStyles, before the styles are edited, keeps every name given and
    // adds the style of the one not yet in the sheet.
    BuildStyles(bands);
    EXPECT_EQ(date->styleName, QStringLiteral("Arial_10_Left_Black_2"));
    EXPECT_EQ(page->styleName, QStringLiteral("Arial_10_Right_Black"));
    ASSERT_TRUE(sheet.HasKey(page->styleName));
    EXPECT_TRUE(sheet.Lookup(page->styleName)->CompareAllButName(*textStyleOf(*page)));
}

TEST_F(ReportStyles, ScriptsNameGlobalStyles)
{
    StyleDictionary& sheet = EnsureDictStyles();
    for (const char* name : {"Heading", "X", "Y", "DefaultStyle", "a b"}) {
        auto s = PrintStyle::Create();
        s->Name = QString::fromUtf8(name);
        sheet.setValue(s->Name, s);
    }
    struct Case {
        const char* script;
        QStringList added;  // after DefaultStyle
        int messages;
    };
    const Case cases[] = {
        {R"(SC_SetStyle(item,"Heading"))", {QStringLiteral("Heading")}, 0},
        {R"(SC_SetStyle(item, "Heading"))", {}, 0},
        {R"(sc_setstyle(item,"Heading"))", {QStringLiteral("Heading")}, 0},
        {R"(SC_SetStyle(item,"heading"))", {QStringLiteral("Heading")}, 0},
        {R"(SC_SetStyle(a,"X") : SC_SetStyle(b,"Y"))", {QStringLiteral("X"), QStringLiteral("Y")}, 0},
        // The name ends at the first quote and parenthesis after the first comma and quote.
        {R"(SC_SetStyle(f("p","q"),"Y"))", {}, 1},
        {"SC_SetStyle(item,\n\"Heading\")", {}, 0},
        {R"(SC_SetStyle(item,"a b"))", {QStringLiteral("a b")}, 0},
        {R"(SC_SetStyle(item,"DefaultStyle"))", {}, 0},
        {R"(SC_SetStyle(item,"Gone"))", {}, 1},
        {"SC_SetStyle(i,\"Gone\")\nSC_SetStyle(j,\"Gone\")\nSC_SetStyle(k,\"X\")", {QStringLiteral("X")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const int before = prompter.messages().size();
        const StyleDictionary result = ExtractReportStyles({band({}, QString::fromUtf8(c.script))});
        EXPECT_EQ(result.Keys(), QStringList{QStringLiteral("DefaultStyle")} + c.added);
        EXPECT_EQ(prompter.messages().size() - before, c.messages);
    }
    EXPECT_TRUE(prompter.messages().contains(
        QStringLiteral("You have a script referencing a style named Gone which does not exist.")));
    EXPECT_TRUE(prompter.messages().contains(
        QStringLiteral("You have a script referencing a style named q which does not exist.")));

    // Script styles of a band come before the styles of its items.
    auto item = textItem(QStringLiteral("Courier New"), 10);
    const StyleDictionary ordered = ExtractReportStyles({band({item}, QStringLiteral(R"(SC_SetStyle(me,"Y"))"))});
    EXPECT_EQ(ordered.Keys().value(1), QStringLiteral("Y"));
    EXPECT_EQ(ordered.Keys().value(2), item->styleName);
}

TEST_F(ReportStyles, MissingScriptStyleOffTheMainThreadIsLogged)
{
    EnsureDictStyles();
    platform::DebugLogCapture log;
    StyleDictionary result;
    QThread* worker = QThread::create([&] { ExtractScriptStyles(QStringLiteral(R"(SC_SetStyle(me,"Gone"))"), result); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("You have a script referencing a style named Gone which does not exist.")));
    EXPECT_EQ(result.Count(), 0);
}
