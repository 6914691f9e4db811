#include "ItemTestSupport.h"
#include "StyleTestSupport.h"
#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "report/design/ItemFactory.h"
#include "report/design/ItemStyles.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"

#include <cmath>

using namespace OXB_PrintKit;
using itemtest::rgb;

namespace {

// A style sheet with a "DefaultStyle" and a "Title" style.
class TextItems : public styletest::StyleSheetFixture {
protected:
    void SetUp() override
    {
        StyleSheetFixture::SetUp();
        auto& sheet = EnsureDictStyles();
        auto def = PrintStyle::Create();
        def->Name = QStringLiteral("DefaultStyle");
        def->TextFont = QStringLiteral("Liberation Serif");
        def->TextSize = 9;
        def->TextAlign = QStringLiteral("Right");
        sheet.setValue(def->Name, def);
        auto title = PrintStyle::Create();
        title->Name = QStringLiteral("Title");
        title->TextSize = 20;
        title->Bold = true;
        title->TextAlign = QStringLiteral("center");
        title->TextColor = QColor(10, 20, 30);
        title->FillColor = QColor(200, 210, 220, 128);
        sheet.setValue(title->Name, title);
    }
    PrintItemPtr read(const QByteArray& json) { return ItemFactory::FromJSON(platform::JSONItem::parse(json), &canvas); }
    static QByteArray write(const PrintItemPtr& item) { return item->SerializeJSON().toUtf8(); }

    testsupport::RecordingPrompter prompter;
    itemtest::TestDesigner canvas;
};

class ShapeLike : public PrintItem {
public:
    using PrintItem::PrintItem;
    ItemClass Class() const override { return ItemClass::Rect; }
};

} // namespace

TEST_F(TextItems, RoundTripsOfEveryTextKind)
{
    const QByteArray records[] = {
        R"({"type":"text","uid":"T1","Border":true,"canGrow":true,"data":"a\/b\nc","Format":"#.00","Locked":true,)"
        R"("visible":false,"WrapLines":true,"BorderColor":"&c10203040","BorderDouble":true,"BorderType":2,)"
        R"("BorderWeight":3,"style":"Title","position":[1.5,2.0,300.0,40.25]})",
        R"({"type":"field","uid":"F1","Border":false,"canGrow":false,"data":"orders.total","Format":"","Locked":false,)"
        R"("visible":true,"WrapLines":false,"BorderColor":"&c00000000","BorderDouble":false,"BorderType":0,)"
        R"("BorderWeight":1,"style":"DefaultStyle","position":[0.0,0.0,100.0,14.0],"FieldName":"orders.total",)"
        R"J("Alias":"sum(orders.total)","Aggregate":"sum","BarcodeFormat":20,"CheckFalse":"no","CheckTrue":"yes",)J"
        R"("SuppressDuplicates":true,"FieldType":3})",
        R"({"type":"constant","uid":"Constants1","constant":"Company","Locked":true,"visible":false,"canGrow":true,)"
        R"("style":"Title","position":[5.0,6.0,70.0,12.0]})",
    };
    for (const QByteArray& json : records) {
        const PrintItemPtr item = read(json);
        EXPECT_EQ(write(item), json);
        EXPECT_EQ(write(read(write(item))), json);
        EXPECT_EQ(write(item->MakeClone()), json);
    }
    EXPECT_TRUE(prompter.dialogs().isEmpty());
}

TEST_F(TextItems, RecordsWithOnlyTheFrame)
{
    auto text = std::dynamic_pointer_cast<PrintText>(read(R"({"type":"text","uid":"A","position":[0,0,50,10]})"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->Visible());
    EXPECT_FALSE(text->Locked());
    EXPECT_TRUE(text->Data.isEmpty());
    EXPECT_FALSE(text->Border);
    EXPECT_EQ(text->BorderType, 0);
    EXPECT_EQ(text->BorderWeight, 1);
    EXPECT_EQ(text->BorderColor, QColor(0, 0, 0));
    EXPECT_EQ(text->MaxLines, 100);
    EXPECT_EQ(text->TextFont, "Liberation Serif");
    EXPECT_EQ(text->TextSize, 9);
    EXPECT_EQ(text->Alignment, 3);
    EXPECT_EQ(text->VorlenStyle, "DefaultStyle");

    // A name the sheet lacks, and a sheet without "DefaultStyle": the built-in default.
    DictStyles()->Remove(QStringLiteral("DefaultStyle"));
    auto other = std::dynamic_pointer_cast<PrintText>(
        read(R"({"type":"text","uid":"B","style":"Nope","position":[0,0,50,10]})"));
    EXPECT_EQ(other->TextFont, "Verdana");
    EXPECT_EQ(other->TextSize, 11);
    EXPECT_EQ(other->Alignment, 1);
    EXPECT_EQ(other->VorlenStyle, "DefaultStyle");

    // Text and field records need their position; a constant does not.
    EXPECT_THROW(read(R"({"type":"text","uid":"C"})"), platform::RuntimeException);
    EXPECT_THROW(read(R"({"type":"field","uid":"C","position":null})"), platform::RuntimeException);
    auto constant = std::dynamic_pointer_cast<PrintConstant>(read(R"({"type":"constant","constant":"Key"})"));
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant->ConstantKey, "Key");
    EXPECT_TRUE(constant->UID().isEmpty());
    EXPECT_EQ(write(constant),
              QByteArray(R"({"type":"constant","uid":"","constant":"Key","Locked":false,"visible":true,)"
                         R"("canGrow":false,"style":"DefaultStyle","position":[0.0,0.0,100.0,14.0]})"));
    // The blank names were refused once each on the main thread.
    EXPECT_EQ(prompter.dialogs().size(), 1);

    auto field = std::dynamic_pointer_cast<PrintField>(read(R"({"type":"field","uid":"F","position":[0,0,1,1]})"));
    EXPECT_TRUE(field->FieldName.isEmpty());
    EXPECT_TRUE(field->Alias.isEmpty());
    EXPECT_EQ(field->BarcodeFormat, 8);
    EXPECT_EQ(field->CheckFalse, QString(QChar(0x2610)));
    EXPECT_EQ(field->CheckTrue, QString(QChar(0x2611)));
    EXPECT_EQ(field->Type, PrintField::FieldType::Text);
}

TEST_F(TextItems, WithoutAStyleSheetNothingIsMade)
{
    ResetDictStyles();
    EXPECT_THROW(PrintText{&canvas}, platform::NilObjectException);
    EXPECT_THROW(read(R"({"type":"constant","constant":"K"})"), platform::NilObjectException);
    // A report run reads against its own snapshot.
    StyleDictionary styles;
    auto s = PrintStyle::Create();
    s->Name = QStringLiteral("Run");
    s->TextSize = 33;
    styles.setValue(s->Name, s);
    ItemStyleScope scope(styles.Snapshot());
    auto text = std::dynamic_pointer_cast<PrintText>(read(R"({"type":"text","uid":"R","style":"run","position":[0,0,1,1]})"));
    EXPECT_EQ(text->TextSize, 33);
}

TEST_F(TextItems, ReadOnAWorkerAgainstASnapshot)
{
    const StyleSnapshot snapshot = DictStyles()->Snapshot();
    PrintItemPtr item;
    QString error;
    itemtest::onWorker([&] {
        try {
            ItemStyleScope scope(snapshot);
            item = ItemFactory::FromJSON(platform::JSONItem::parse(QByteArray(R"({"type":"field","position":[0,0,1,1]})")),
                                         nullptr);
            item->setUID(QStringLiteral("Dup"));
            item->setUID(QString());
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    ASSERT_TRUE(item) << error.toStdString();
    EXPECT_TRUE(item->UID().isEmpty());
    EXPECT_EQ(std::dynamic_pointer_cast<PrintText>(item)->TextSize, 9);
    EXPECT_TRUE(prompter.dialogs().isEmpty());
}

TEST_F(TextItems, StyleAlignmentNames)
{
    const std::pair<const char*, qint64> cases[] = {
        {"Left", 1}, {"CENTER", 2}, {"center", 2}, {"Right", 3}, {"justify", 4}, {"Default", 0}, {"", 0}, {"Middle", 0},
    };
    PrintText text(&canvas);
    for (const auto& [name, value] : cases) {
        auto style = PrintStyle::Create();
        style->TextAlign = QString::fromLatin1(name);
        text.ApplyStyle(style);
        EXPECT_EQ(text.Alignment, value) << name;
    }
    EXPECT_THROW(text.ApplyStyle(nullptr), platform::NilObjectException);
    // The style functions see the item's look.
    text.ApplyStyle(DictStyles()->Lookup(QStringLiteral("Title")));
    const ItemLook look = text.StyleLook();
    EXPECT_EQ(look.kind, StyleItemKind::Text);
    EXPECT_EQ(look.textSize, 20);
    EXPECT_TRUE(look.bold);
    EXPECT_EQ(look.fillColor, QColor(200, 210, 220, 128));
    EXPECT_EQ(text.StyleName(), "Title");
}

TEST_F(TextItems, ClonesAndFieldRules)
{
    auto field = std::make_shared<PrintField>(&canvas);
    field->FieldName = QStringLiteral("orders.total");
    field->Aggregate = QStringLiteral("sum");
    field->UpdateFieldName();
    EXPECT_EQ(field->Data, "orders.total");
    EXPECT_EQ(field->Alias, "sum(orders.total)");
    field->Aggregate.clear();
    field->UpdateFieldName();
    EXPECT_EQ(field->Alias, "orders.total");
    field->IsImage = true;
    field->BarcodeFormat = 58;
    field->CheckTrue = QStringLiteral("Y");
    field->Border = true;
    field->MaxLines = 7;

    // Field into text: every text property, no field ones.
    PrintText text(&canvas);
    text.Clone(*field);
    EXPECT_EQ(text.Data, "orders.total");
    EXPECT_TRUE(text.Border);
    EXPECT_EQ(text.MaxLines, 7);
    // A duplicated field carries everything.
    auto copy = std::dynamic_pointer_cast<PrintField>(field->MakeClone());
    EXPECT_EQ(copy->Output(QString()), field->Output(QString()));
    EXPECT_TRUE(copy->IsImage);
    EXPECT_EQ(copy->BarcodeFormat, 58);
    // ...and a record does not carry IsImage.
    auto back = std::dynamic_pointer_cast<PrintField>(read(write(field)));
    EXPECT_FALSE(back->IsImage);
    EXPECT_EQ(back->CheckTrue, "Y");
    EXPECT_EQ(back->MaxLines, 100);  // not part of the record

    // Text from a shape: only the base properties.
    ShapeLike shape(&canvas);
    shape.setLeft(42);
    PrintText fromShape(&canvas);
    fromShape.Data = QStringLiteral("kept");
    fromShape.Clone(shape);
    EXPECT_EQ(fromShape.Left(), 42);
    EXPECT_EQ(fromShape.Data, "kept");
    // A field or constant from another kind is an illegal cast.
    PrintField f2(&canvas);
    EXPECT_THROW(f2.Clone(text), platform::TypeMismatchException);
    PrintConstant c2(&canvas);
    EXPECT_THROW(c2.Clone(text), platform::TypeMismatchException);

    const auto a = PrintText::BorderTypes();
    const auto b = PrintText::BorderTypes();
    EXPECT_FALSE(a.sameTable(b));
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(b.Value(qint64(2)).toString(), "Square");
}

TEST_F(TextItems, FieldRecordRules)
{
    struct Case { QByteArray keys; PrintField::FieldType type; QString alias; bool textType; } cases[] = {
        {R"("IsImage":true,"FieldType":3)", PrintField::FieldType::Image, "t.f", false},
        {R"("IsImage":true)", PrintField::FieldType::Image, "t.f", false},
        {R"("FieldType":1,"Alias":"f")", PrintField::FieldType::Number, "t.f", true},
        {R"J("FieldType":9,"Alias":"sum(t.f)")J", PrintField::FieldType(9), "sum(t.f)", false},
    };
    for (const Case& c : cases) {
        const QByteArray json = R"({"type":"field","uid":"X","position":[0,0,1,1],"FieldName":"t.f",)" + c.keys + "}";
        auto field = std::dynamic_pointer_cast<PrintField>(read(json));
        EXPECT_EQ(field->Type, c.type) << json.constData();
        EXPECT_EQ(field->Alias, c.alias) << json.constData();
        EXPECT_EQ(field->IsTextType(), c.textType) << json.constData();
        EXPECT_FALSE(field->IsImage);
        const QByteArray out = write(field);
        EXPECT_FALSE(out.contains("IsImage"));
        EXPECT_TRUE(out.endsWith(",\"FieldType\":" + QByteArray::number(qint64(c.type)) + "}")) << out.constData();
    }
}

TEST_F(TextItems, FactoryKnowsTheTextKinds)
{
    for (const char* type : {"text", "field", "constant"}) {
        const PrintItemPtr item = ItemFactory::Create(QString::fromLatin1(type), &canvas);
        ASSERT_TRUE(item) << type;
        EXPECT_EQ(item->TypeName(), type);
        EXPECT_EQ(item->SerializeJSON().Value(QStringLiteral("type")).toString(), type);
        EXPECT_TRUE(IsItemCopyable(item));
    }
}

// ---- measuring

namespace {

class TextMeasure : public TextItems {
protected:
    QImage image = itemtest::whiteImage(10, 10);
    platform::Graphics g{image};
    double lineHeight(const PrintText& t)
    {
        g.setTextFont(t.TextFont);
        g.setTextSize(double(t.TextSize));
        g.setBold(t.Bold);
        return g.TextHeight();
    }
};

} // namespace

TEST_F(TextMeasure, CalcHeightTable)
{
    PrintText text(&canvas);
    text.ApplyStyle(PrintStyle::Create());  // Arial 12
    text.Data = QStringLiteral("first line\nsecond line");
    const double L = lineHeight(text);
    ASSERT_GT(L, 10.0);
    ASSERT_LT(L, 20.0);
    struct Case { bool grow; double height; qint64 expected; } cases[] = {
        {false, 50, qint64(2 * L)}, {false, 20, 20}, {false, 10, qint64(L)}, {true, 50, qint64(2 * L)},
        {true, 5, qint64(2 * L)},   {true, 500, qint64(2 * L)},
    };
    for (const Case& c : cases) {
        text.CanGrow = c.grow;
        text.setHeight(c.height);
        EXPECT_EQ(text.CalcHeight(g), c.expected) << c.grow << " " << c.height;
        EXPECT_EQ(text.Height(), c.height);  // measuring changes nothing
    }
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("l%1").arg(i);
    text.Data = many.join('\n');
    text.CanGrow = true;
    EXPECT_EQ(text.CalcHeight(g), qint64(100 * L));
    text.MaxLines = 200;
    EXPECT_EQ(text.CalcHeight(g), qint64(150 * L));
    // An empty text is one line.
    text.Data.clear();
    EXPECT_EQ(text.CalcHeight(g), qint64(L));
}

TEST_F(TextMeasure, CalcWidthIsTheWidestLine)
{
    PrintText text(&canvas);
    text.ApplyStyle(PrintStyle::Create());
    text.setWidth(400);
    text.Data = QStringLiteral("short\nthe longest line of all\nmedium line");
    g.setTextFont(QStringLiteral("Arial"));
    g.setTextSize(12);
    EXPECT_EQ(text.CalcWidth(g), qint64(g.StringWidth(QStringLiteral("the longest line of all"))));
    text.Data.clear();
    EXPECT_EQ(text.CalcWidth(g), 0);
}

// ---- drawing

namespace {

int countNonWhite(const QImage& image, QRect r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += rgb(image, x, y) != 0xFFFFFF;
    return n;
}

} // namespace

TEST_F(TextItems, DrawFillTextAndBorders)
{
    canvas.showBoundaries = false;
    struct Case { QColor fill; bool filled; } fills[] = {
        {QColor(255, 255, 255), false}, {QColor(255, 255, 255, 0), false}, {QColor(0, 0, 0), true},
        {QColor(0, 128, 0), true},
    };
    for (const Case& c : fills) {
        PrintText text(&canvas);
        text.setLeft(20);
        text.setTop(20);
        text.setWidth(100);
        text.setHeight(30);
        text.Data = QStringLiteral("Hi");
        text.setFillColor(c.fill);
        QImage image = itemtest::whiteImage(200, 100);
        {
            platform::Graphics g(image);
            text.Draw(g, 1.0);
        }
        EXPECT_EQ(rgb(image, 110, 45) != 0xFFFFFF, c.filled) << c.fill.name().toStdString();
        EXPECT_EQ(rgb(image, 19, 45), 0xFFFFFFu);  // nothing outside the item
        EXPECT_GT(countNonWhite(image, QRect(95, 20, 25, 12)), 5);  // right-aligned by the sheet's default style
    }

    // Borders: weight 0 draws nothing, other weights the table's lines.
    struct Border { qint64 type, weight; bool dbl; QPoint on; QPoint off; } borders[] = {
        {0, 1, false, {60, 19}, {60, 17}}, {0, 1, true, {60, 17}, {60, 21}}, {1, 1, false, {60, 50}, {60, 52}},
        {1, 1, true, {60, 52}, {60, 54}},  {2, 1, false, {19, 35}, {17, 35}}, {2, 1, true, {17, 35}, {15, 35}},
        {2, 0, false, {0, 0}, {19, 35}},   {3, 2, false, {0, 0}, {60, 19}},
    };
    for (const Border& b : borders) {
        PrintText text(&canvas);
        text.setLeft(20);
        text.setTop(20);
        text.setHeight(30);
        text.Data = QStringLiteral(".");
        text.Border = true;
        text.BorderType = b.type;
        text.BorderWeight = b.weight;
        text.BorderDouble = b.dbl;
        text.BorderColor = QColor(255, 0, 0);
        QImage image = itemtest::whiteImage(200, 100);
        {
            platform::Graphics g(image);
            text.Draw(g, 1.0);
        }
        int red = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                red += rgb(image, x, y) == 0xFF0000;
        if (b.on == QPoint(0, 0)) {
            EXPECT_EQ(red, 0) << b.type << "/" << b.weight;
        } else {
            EXPECT_EQ(rgb(image, b.on.x(), b.on.y()), 0xFF0000u) << b.type << (b.dbl ? " double" : "");
            EXPECT_NE(rgb(image, b.off.x(), b.off.y()), 0xFF0000u) << b.type << (b.dbl ? " double" : "");
        }
    }
}

TEST_F(TextItems, DrawRaisesAShortItemAndShowsItsName)
{
    canvas.showBoundaries = false;
    PrintText text(&canvas);
    text.ApplyStyle(PrintStyle::Create());
    text.setUID(QStringLiteral("Name1"));
    text.setHeight(5);
    QImage image = itemtest::whiteImage(200, 60);
    {
        platform::Graphics g(image);
        text.Draw(g, 1.0);
    }
    EXPECT_GT(text.Height(), 10.0);
    EXPECT_GT(countNonWhite(image, QRect(0, 0, 100, 5)), 0);  // the UID, clipped at the old height
    EXPECT_EQ(countNonWhite(image, QRect(0, 5, 200, 55)), 0);
}

TEST_F(TextItems, HiddenItemsHatchInsideTheClipOnly)
{
    canvas.showBoundaries = false;
    PrintText text(&canvas);
    text.Data = QStringLiteral("invisible");
    text.setVisible(false);
    text.setFillColor(QColor(0, 0, 0));
    text.setLeft(10);
    text.setWidth(60);
    text.setHeight(20);
    QImage image = itemtest::whiteImage(100, 40);
    {
        platform::Graphics g(image);
        text.Draw(g, 1.0);
    }
    int hatch = 0, other = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb p = rgb(image, x, y);
            if (qBlue(p) == 255 && qRed(p) < 250)
                ++hatch;
            else if (p != 0xFFFFFF && qBlue(p) < 200)
                ++other;  // text or fill would be dark
        }
    EXPECT_GT(hatch, 50);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(countNonWhite(image, QRect(0, 0, 10, 40)), 0);
    EXPECT_EQ(countNonWhite(image, QRect(71, 0, 29, 40)), 0);
    EXPECT_EQ(countNonWhite(image, QRect(0, 21, 100, 19)), 0);

    // A huge hidden item paints only what lies on the surface.
    PrintText huge(&canvas);
    huge.setVisible(false);
    huge.setLeft(-20);
    huge.setWidth(1.0e9);
    huge.setHeight(30);
    QImage small = itemtest::whiteImage(50, 30);
    {
        platform::Graphics g(small);
        huge.Draw(g, 1.0);
    }
    EXPECT_GT(countNonWhite(small, QRect(0, 0, 50, 30)), 50);
}

TEST_F(TextItems, ConstantDrawing)
{
    // An empty key draws nothing at all, selected or not.
    PrintConstant empty(&canvas);
    empty.setSelected(true);
    empty.setFillColor(QColor(0, 0, 0));
    QImage blank = itemtest::whiteImage(150, 40);
    {
        platform::Graphics g(blank);
        empty.Draw(g, 1.0);
    }
    EXPECT_EQ(countNonWhite(blank, QRect(0, 0, 150, 40)), 0);

    // A key: text and the boundary frame; raised to one line.
    PrintConstant constant(&canvas);
    constant.ApplyStyle(PrintStyle::Create());
    constant.ConstantKey = QStringLiteral("Company");
    constant.setLeft(10);
    constant.setHeight(5);
    QImage image = itemtest::whiteImage(150, 40);
    {
        platform::Graphics g(image);
        constant.Draw(g, 1.0);
    }
    EXPECT_GT(constant.Height(), 10.0);
    EXPECT_GT(countNonWhite(image, QRect(11, 1, 60, 3)), 0);
    EXPECT_EQ(rgb(image, 60, 0), 0xA7A7A7u);  // boundary at the raised height's top edge

    // Justify goes right for a constant, left for a text.
    auto rightmostInk = [](const QImage& im) {
        int best = -1;
        for (int y = 2; y < 14; ++y)
            for (int x = 0; x < im.width(); ++x)
                if (qRed(im.pixel(x, y)) < 128)
                    best = std::max(best, x);
        return best;
    };
    canvas.showBoundaries = false;
    for (bool isConstant : {true, false}) {
        std::unique_ptr<PrintText> item;
        if (isConstant) {
            auto c = std::make_unique<PrintConstant>(&canvas);
            c->ConstantKey = QStringLiteral("Key");
            item = std::move(c);
        } else {
            item = std::make_unique<PrintText>(&canvas);
            item->Data = QStringLiteral("Key");
        }
        item->ApplyStyle(PrintStyle::Create());
        item->Alignment = 4;
        item->setWidth(140);
        QImage im = itemtest::whiteImage(150, 20);
        {
            platform::Graphics g(im);
            item->Draw(g, 1.0);
        }
        if (isConstant)
            EXPECT_GT(rightmostInk(im), 125);
        else
            EXPECT_LT(rightmostInk(im), 40);
    }
}

TEST_F(TextItems, WideWordsShowTheirEndWhenTheyWrap)
{
    canvas.showBoundaries = false;
    PrintText text(&canvas);
    text.ApplyStyle(PrintStyle::Create());
    text.Alignment = 3;
    text.setWidth(30);
    text.Data = QStringLiteral("WWWWWWWWWWWWWWWWWWWWi");
    text.WrapLines = true;
    QImage image = itemtest::whiteImage(60, 20);
    {
        platform::Graphics g(image);
        text.Draw(g, 1.0);
    }
    // Drawn from the item's left edge although right-aligned, and its end shows.
    EXPECT_GT(countNonWhite(image, QRect(0, 0, 5, 20)), 0);
    EXPECT_EQ(countNonWhite(image, QRect(30, 0, 30, 20)), 0);

    // A text that does not wrap shows its start, cut as the preview cuts it
    // and right-aligned by what is shown of it.
    text.WrapLines = false;
    QImage cut = itemtest::whiteImage(60, 20);
    {
        platform::Graphics g(cut);
        text.Draw(g, 1.0);
    }
    EXPECT_EQ(countNonWhite(cut, QRect(0, 0, 3, 20)), 0);
    EXPECT_GT(countNonWhite(cut, QRect(26, 0, 4, 20)), 0);
    EXPECT_EQ(countNonWhite(cut, QRect(30, 0, 30, 20)), 0);
}

TEST_F(TextItems, PropertiesByNameAndTheDump)
{
    PrintConstant constant(&canvas);
    QStringList names;
    for (const ItemProperty& p : constant.Properties().list())
        names << QString::fromLatin1(p.name);
    // The base's table first, then each class's own in its order.
    EXPECT_EQ(names.first(), "Band");
    EXPECT_EQ(names.indexOf("Width"), 14);
    EXPECT_EQ(names.mid(15, 3), QStringList({"Alignment", "Bold", "Border"}));
    EXPECT_EQ(names.mid(27), QStringList({"VorlenStyle", "TextFont", "TextSize", "Underline", "WrapLines", "ConstantKey"}));

    PrintField field(&canvas);
    field.SetPropertyValue(QStringLiteral("fieldname"), QStringLiteral("t.f"));
    field.SetPropertyValue(QStringLiteral("Type"), 3);
    field.SetPropertyValue(QStringLiteral("TextSize"), QStringLiteral("14"));
    field.SetPropertyValue(QStringLiteral("BorderColor"), QStringLiteral("&h00FF0000"));
    EXPECT_EQ(field.FieldName, "t.f");
    EXPECT_EQ(field.Type, PrintField::FieldType::Barcode);
    EXPECT_EQ(field.TextSize, 14);
    EXPECT_EQ(field.BorderColor, QColor(255, 0, 0));
    EXPECT_EQ(field.PropertyValue(QStringLiteral("BarcodeFormat")).toLongLong(), 8);

    PrintText text(&canvas);
    text.Data = QStringLiteral("one\r\ntwo");
    const QString dump = text.Output(QString());
    EXPECT_TRUE(dump.startsWith(QStringLiteral("OXB_PrintKit.PrintText||"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("__Data^^one\\ntwo__"))) << dump.toStdString();
    EXPECT_TRUE(field.Output(QStringLiteral("abc")).startsWith(QStringLiteral("abc&OXB_PrintKit.PrintField||")));
}

TEST_F(TextItems, TheStyleSheetNamesRealItems)
{
    auto text = std::make_shared<PrintText>(&canvas);
    text->ApplyStyle(PrintStyle::Create());  // Arial 12, left
    text->Bold = true;
    const PrintStylePtr style = BuildStyleText(*text);
    EXPECT_EQ(text->VorlenStyle, style->Name);
    EXPECT_EQ(style->Name, "Arial_12_Left_Bold_Black");
    // Written and read again, the item takes that style from the sheet.
    DictStyles()->setValue(style->Name, style);
    auto back = std::dynamic_pointer_cast<PrintText>(read(write(text)));
    EXPECT_TRUE(back->Bold);
    EXPECT_EQ(back->VorlenStyle, "Arial_12_Left_Bold_Black");
}
