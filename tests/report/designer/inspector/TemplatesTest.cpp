#include "InspectorTestSupport.h"

#include "report/data/DBWrapper.h"
#include "report/design/BarcodeItem.h"
#include "report/design/ImageItem.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"

#include <QFile>

using namespace inspectortest;
using namespace OXB_PrintKit;

namespace {

class TemplatesTest : public InspectorTest {
protected:
    PrintItemPtr placed(const QString& type, const QString& bandType = QStringLiteral("Body"))
    {
        auto item = makeItem(type, &canvas);
        bands << makeBand(bandType, &canvas);
        bands.last()->AppendItem(item);
        return item;
    }
    RowList rows(const PrintItemList& objects, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source = nullptr)
    {
        const auto r = GetTemplate(objects, source);
        EXPECT_TRUE(r.has_value());
        return r.value_or(RowList());
    }
    Canvas canvas;
    QVector<BandPtr> bands;
};

const QStringList kPosition{"ID", "UID", "Band", "Position", "Left", "Top", "Width", "Height", "Locked"};
const QStringList kShared{"Position", "Left", "Top", "Width", "Height", "Locked"};
const QStringList kOval{"Appearance", "Visible", "LineColor", "FillColor", "LineWidth"};
const QStringList kRect = kOval + QStringList{"CornerWidth", "CornerHeight"};
const QStringList kTextSeveral{"Appearance", "ForeColor", "FillColor", "Visible", "Font", "TextFont", "TextSize",
                               "Bold", "Italic", "Underline", "Alignment", "Behavior", "CanGrow"};
const QStringList kText{"Appearance", "Border", "ForeColor", "FillColor", "Visible", "Font", "TextFont", "TextSize",
                        "Bold", "Italic", "Underline", "Alignment", "Display Value", "Data", "Behavior", "CanGrow",
                        "WrapLines"};

TEST_F(TemplatesTest, EachSelectionGetsItsRows)
{
    auto r1 = placed("rect"), r2 = placed("rect"), r3 = placed("rect");
    auto o1 = placed("oval"), o2 = placed("oval");
    auto t1 = placed("text"), t2 = placed("text"), f1 = placed("field");
    auto line = placed("line"), image = placed("image"), image2 = placed("image");
    auto code = placed("barcode"), code2 = placed("barcode"), constant = placed("constant");
    auto body = makeBand("Body", &canvas), body2 = makeBand("Break", &canvas);
    r3->setLeft(33);
    const struct {
        const char* what;
        PrintItemList objects;
        QStringList captions;
    } cases[] = {
        {"one rectangle", {r1}, kPosition + kRect},
        {"one line", {line}, QStringList{"ID", "UID", "Band", "Position", "Left", "Top", "X2", "Y2", "Locked"} +
                                 QStringList{"Appearance", "Visible", "LineColor", "LineWidth"}},
        {"one text", {t1}, kPosition + kText},
        {"one constant", {constant}, kPosition + QStringList{"Appearance", "ForeColor", "FillColor", "Visible", "Font",
                                                              "TextFont", "TextSize", "Bold", "Italic", "Underline",
                                                              "Alignment", "Display Value", "ConstantKey", "Behavior",
                                                              "CanGrow"}},
        {"one picture", {image}, kPosition + QStringList{"Appearance", "Visible", "RetainAspectRatio", "Image", "Name"}},
        {"one barcode", {code}, kPosition + QStringList{"Barcode", "BarcodeText", "BarcodeFormat"}},
        {"a field and a text", {f1, t2}, kShared + kTextSeveral},
        {"a text and a rectangle", {t1, r1}, kShared},
        {"a line and a rectangle", {line, r1}, QStringList{"Position", "Left", "Top", "Locked"}},
        {"three rectangles", {r1, r2, r3}, kShared + kRect},
        {"two ovals", {o1, o2}, kShared + kOval},
        {"a band and two texts", {body, t1, t2}, kShared + kTextSeveral},
        {"two pictures", {image, image2}, kShared + QStringList{"Appearance", "Visible", "RetainAspectRatio"}},
        {"two barcodes", {code, code2}, kShared + QStringList{"Barcode", "BarcodeFormat"}},
        {"two lines", {line, line}, QStringList{"Position", "Left", "Top", "Locked", "X2", "Y2", "Appearance", "Visible",
                                                "LineColor", "LineWidth"}},
        {"two bands", {body, body2}, {}},
    };
    for (const auto& c : cases) {
        const RowList r = rows(c.objects);
        EXPECT_EQ(captions(r), c.captions) << c.what;
        for (const auto& row : r)
            EXPECT_EQ(row->PropertyObjects, c.objects) << c.what << " " << row->Caption.toStdString();
    }
    // Several objects show the last one's position.
    EXPECT_EQ(row(rows({r1, r2, r3}), "Left")->Value.toString(), "33");
    EXPECT_EQ(row(rows({r1, r2}), "Width")->Value.toString(), "-");
}

TEST_F(TemplatesTest, NoObjectGivesNoListButMakesTheFontMenu)
{
    EXPECT_FALSE(GetTemplate({}, nullptr).has_value());
    ASSERT_TRUE(State().mnuFonts);
}

TEST_F(TemplatesTest, PositionRowsShowTheItem)
{
    auto rect = placed("rect", "Footer");
    rect->setUID("Box");
    rect->setLocked(true);
    const RowList r = rows({rect});
    EXPECT_EQ(row(r, "Band")->Value.toString(), "Footer");
    EXPECT_TRUE(std::static_pointer_cast<TextProperty>(row(r, "Band"))->ReadOnly);
    EXPECT_FALSE(std::static_pointer_cast<TextProperty>(row(r, "Left"))->BlankAllowed);
    EXPECT_TRUE(std::static_pointer_cast<TextProperty>(row(r, "UID"))->BlankAllowed);
    EXPECT_TRUE(row(r, "Locked")->Value.toBool());
    auto other = placed("rect");
    EXPECT_TRUE(row(rows({other, rect}), "Locked")->Value.toBool());
}

TEST_F(TemplatesTest, TextRowsFollowBorderTimestampAndFieldType)
{
    auto text = std::static_pointer_cast<OXB_PrintKit::PrintText>(placed("text", "Footer"));
    text->Border = true;
    text->BorderType = 7;
    text->Alignment = 9;
    text->Data = "Printed on //";
    RowList r = rows({text});
    QStringList want = kPosition + kText;
    want.insert(want.indexOf("Visible") + 1, "Border");
    want.insert(want.indexOf("Border", want.indexOf("Visible")) + 1, "BorderType");
    want.insert(want.indexOf("BorderType") + 1, "BorderDouble");
    want.insert(want.indexOf("BorderDouble") + 1, "BorderColor");
    want.insert(want.indexOf("BorderColor") + 1, "BorderWeight");
    want.insert(want.indexOf("Data") + 1, "Timestamp");
    want.insert(want.indexOf("Timestamp") + 1, "Format");
    EXPECT_EQ(captions(r), want);
    EXPECT_EQ(row(r, "BorderType")->Value.toLongLong(), 0);
    EXPECT_EQ(row(r, "Alignment")->Value.toString(), "Default");
    EXPECT_EQ(row(r, "Format")->kind(), ListItem::Kind::Date);
    EXPECT_TRUE(std::static_pointer_cast<TextProperty>(row(r, "Data"))->IsTextArea);

    // In a body band "//" gives no timestamp rows.
    auto plain = std::static_pointer_cast<OXB_PrintKit::PrintText>(placed("text"));
    plain->Data = "a // b";
    EXPECT_EQ(row(rows({plain}), "Format"), nullptr);

    // A check-box field keeps only the rows every text has.
    auto box = std::static_pointer_cast<OXB_PrintKit::PrintField>(placed("field"));
    box->Type = OXB_PrintKit::PrintField::FieldType::Checkbox;
    r = rows({box});
    for (const char* gone : {"Underline", "Alignment", "Behavior", "CanGrow", "WrapLines", "Aggregate"})
        EXPECT_EQ(row(r, gone), nullptr) << gone;
    EXPECT_NE(row(r, "CheckTrue"), nullptr);
    EXPECT_NE(row(r, "SuppressDuplicates"), nullptr);
}

TEST_F(TemplatesTest, FieldRowsFollowTheColumnType)
{
    auto source = designertest::openSource(dbPath);
    auto field = std::static_pointer_cast<OXB_PrintKit::PrintField>(placed("field"));
    field->FieldName = "Customers.Born";
    RowList r = rows({field}, source);
    EXPECT_EQ(row(r, "DBMS_Type")->Value.toString().toUpper(), "DATE");
    EXPECT_EQ(row(r, "Format")->kind(), ListItem::Kind::Date);
    EXPECT_TRUE(std::static_pointer_cast<TextProperty>(row(r, "Alias"))->ReadOnly);
    // The schema menu: tables with their fields, tagged table.field.
    const MenuPtr schema = std::static_pointer_cast<MenuProperty>(row(r, "FieldName"))->oMenu;
    ASSERT_FALSE(schema->children.empty());
    EXPECT_EQ(schema->children[0].Text, "Customers");
    EXPECT_EQ(TagText(schema->children[0].children.at(1)), "Customers.City");

    field->FieldName = "Customers.City";
    r = rows({field}, source);
    EXPECT_EQ(row(r, "Format")->kind(), ListItem::Kind::Text);
    EXPECT_NE(row(r, "Aggregate"), nullptr);

    field->Type = OXB_PrintKit::PrintField::FieldType::Barcode;
    field->BarcodeFormat = 99999;
    r = rows({field}, source);
    EXPECT_EQ(row(r, "BarcodeFormat")->Value.toLongLong(), 8);
    EXPECT_EQ(row(r, "Format"), nullptr);
    EXPECT_EQ(row(r, "Data"), nullptr);

    // A multiple selection keeps the data source of the last single one.
    auto other = placed("rect");
    rows({field, other}, nullptr);
    EXPECT_EQ(State().moDBWrapper, source);
}

TEST_F(TemplatesTest, BandRowsFollowTheBandType)
{
    const struct {
        const char* type;
        QStringList captions;
    } cases[] = {
        {"ReportHeader", {"Position", "Height", "Appearance", "FillColor", "Alternate", "AlternateColor", "Visible",
                          "BorderTop", "BorderBottom", "Behavior", "PageBreak", "Script", "BandType"}},
        {"Header", {"Position", "Height", "Appearance", "FillColor", "Visible", "BorderBottom", "Behavior", "Script",
                    "BandType"}},
        {"BODY", {"Position", "Height", "Appearance", "FillColor", "Alternate", "AlternateColor", "Visible", "BorderTop",
                  "BorderBottom", "Behavior", "Script", "BandType", "Limit", "OrderBy"}},
        {"Break", {"Position", "Height", "Appearance", "FillColor", "Alternate", "AlternateColor", "Visible",
                   "BorderTop", "BorderBottom", "Behavior", "PageBreak", "RepeatEachPage", "Script", "BandType",
                   "GroupBy", "OrderBy"}},
        {"Trailing", {"Position", "Height", "Appearance", "FillColor", "Alternate", "AlternateColor", "Visible",
                      "BorderTop", "BorderBottom", "Behavior", "Script", "BandType"}},
        {"Footer", {"Position", "Height", "Appearance", "FillColor", "Visible", "BorderTop", "Behavior", "Script",
                    "BandType"}},
    };
    for (const auto& c : cases) {
        auto band = makeBand(QString::fromLatin1(c.type), &canvas);
        const RowList r = rows({band});
        EXPECT_EQ(captions(r), c.captions) << c.type;
        EXPECT_TRUE(std::static_pointer_cast<TextProperty>(row(r, "Height"))->ReadOnly);
        EXPECT_TRUE(std::static_pointer_cast<TextProperty>(row(r, "Script"))->IsTextArea);
    }
}

TEST_F(TemplatesTest, ThePictureMenuListsStoredPngFiles)
{
    const QString folder = PreferencesModule::AppImageDirectory();
    for (const char* name : {"Logo.PNG", "map.png.png", "notes.txt", "png"}) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(folder).mkdir("folder.png");
    QStringList names;
    const MenuPtr menu = GetImageNames();
    for (const auto& c : menu->children)
        names << c.Text;
    names.sort();
    EXPECT_EQ(names, (QStringList{"Logo", "folder", "map.png"}));
}

TEST(CountTypes, TextKindsCountOnceAndBandsNot)
{
    EXPECT_EQ(CountTypes({"OXB_PrintKit.PrintField", "OXB_PrintKit.PrintText", "OXB_PrintKit.PrintConstant"}), 1);
    EXPECT_EQ(CountTypes({"OXB_PrintKit.PrintBand", "OXB_PrintKit.PrintRect"}), 1);
    EXPECT_EQ(CountTypes({"OXB_PrintKit.PrintText", "OXB_PrintKit.PrintRect"}), 2);
    EXPECT_EQ(CountTypes({"oxb_printkit.printband"}), 0);
}

} // namespace
