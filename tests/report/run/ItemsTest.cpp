#include "RunTestSupport.h"

#include "platform/graphics/Color.h"
#include "report/design/LineItem.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/MetadataArray.h"
#include "report/pages/ShapeItems.h"

#include <QBuffer>
#include <QImage>

using namespace runtest;
using ZRP_Vorlen::ItemList;

namespace {

// A run object with a default style and a filled "Boxed" style, page 612 wide
// with margins of 36.
struct ItemFixture : ::testing::Test {
    ReportZRP run{std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite")), platform::JSONItem()};
    ZRP_Vorlen::StylePtr boxed = std::make_shared<ZRP_Vorlen::StyleSet>();
    void SetUp() override
    {
        ensureStyles();
        platform::Dictionary styles;
        auto def = std::make_shared<ZRP_Vorlen::StyleSet>();
        def->setFillColor(platform::colorFromValue(0xFFFFFFFFu));
        styles.setValue(QStringLiteral("DefaultStyle"), QVariant::fromValue(def));
        boxed->setFillColor(QColor(255, 255, 0));
        styles.setValue(QStringLiteral("Boxed"), QVariant::fromValue(boxed));
        run.setVorlenStyles(styles);
        run.setPageLayout(612, 792, 36, 36, 36, 36);
    }
    BandPtr band = OXB_PrintKit::PrintBand::Create();
};

TEST_F(ItemFixture, TextBordersLieJustOutsideTheItem)
{
    PrintText text(nullptr);
    text.setLeft(10);
    text.setTop(20);
    text.setWidth(100);
    text.setHeight(14);
    text.Border = true;
    text.BorderWeight = 2;
    struct Case {
        qint64 type;
        bool twice;
        QList<QList<double>> lines; // x1 y1 x2 y2, or left top width height for boxes
    } cases[] = {
        {0, false, {{9, 19, 111, 19}}},
        {1, true, {{9, 35, 111, 35}, {9, 37, 111, 37}}},
        {2, true, {{9, 19, 101, 15}, {7, 17, 105, 19}}},
        {3, true, {}},
    };
    for (const Case& c : cases) {
        text.BorderType = c.type;
        text.BorderDouble = c.twice;
        ItemList items;
        run.ProcessTextBorderItems(text, items);
        ASSERT_EQ(items.size(), c.lines.size()) << c.type;
        for (int i = 0; i < items.size(); ++i) {
            QList<double> got;
            if (auto* l = dynamic_cast<ZRP_Vorlen::LineItem*>(items[i].get()))
                got = {l->X1(), l->Y1(), l->X2(), l->Y2()};
            else if (auto* r = dynamic_cast<ZRP_Vorlen::RectItem*>(items[i].get()))
                got = {r->Left(), r->Top(), r->Width(), r->Height()};
            EXPECT_EQ(got, c.lines[i]) << c.type << " " << i;
            EXPECT_EQ(items[i]->Style(), items[0]->Style());
            EXPECT_EQ(items[i]->Style()->LineWidth(), 2.0);
            EXPECT_EQ(items[i]->Style()->Keys().size(), 3);
        }
    }
    text.Border = false;
    ItemList none;
    run.ProcessTextBorderItems(text, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(ItemFixture, TextItemsShareTheirNamedStyleAndGetABackgroundWhenFilled)
{
    auto text = std::make_shared<PrintText>(nullptr);
    text->Data = QStringLiteral("Hello");
    text->VorlenStyle = QStringLiteral("boxed");
    text->setWidth(80);
    text->setHeight(14);
    text->Border = true;
    text->BorderType = 1;
    const ItemList items = run.CreateItems(text, *band);
    ASSERT_EQ(items.size(), 3);
    auto* bg = dynamic_cast<ZRP_Vorlen::RectItem*>(items[0].get());
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->Style()->LineWidth(), 0.0);
    EXPECT_EQ(bg->Style()->LineColor(), QColor(255, 255, 0));
    EXPECT_TRUE(dynamic_cast<ZRP_Vorlen::LineItem*>(items[1].get()));
    auto* out = dynamic_cast<ZRP_Vorlen::TextItem*>(items[2].get());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Style(), boxed); // the very set of the run, not a copy
    EXPECT_EQ(out->Text(), QStringLiteral("Hello"));

    text->VorlenStyle = QStringLiteral("Missing");
    const ItemList plain = run.CreateItems(text, *band);
    ASSERT_EQ(plain.size(), 2); // border and text; the default style has no fill
    EXPECT_EQ(plain[1]->Style(), run.VorlenStyles().Value(QStringLiteral("DefaultStyle")).value<ZRP_Vorlen::StylePtr>());

    // Styles given anew bring their own default for unknown style names.
    auto other = std::make_shared<ZRP_Vorlen::StyleSet>();
    other->setFillColor(platform::colorFromValue(0xFFFFFFFFu));
    platform::Dictionary replaced;
    replaced.setValue(QStringLiteral("DefaultStyle"), QVariant::fromValue(other));
    run.setVorlenStyles(replaced);
    const ItemList again = run.CreateItems(text, *band);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[1]->Style(), other);

    bool isNull = false;
    EXPECT_TRUE(run.CreateItems(std::make_shared<OXB_PrintKit::PrintItem>(nullptr), *band, &isNull).isEmpty());
    EXPECT_TRUE(isNull);
}

TEST_F(ItemFixture, FieldValuesFollowTheFieldTypeAggregateAndFormat)
{
    platform::Dictionary row;
    row.setValue(QStringLiteral("t.name"), QStringLiteral("  Ann Lee  "));
    row.setValue(QStringLiteral("t.amount"), QStringLiteral("1234.5"));
    row.setValue(QStringLiteral("t.none"), QVariant());
    row.setValue(QStringLiteral("t.flag"), true);
    row.setValue(QStringLiteral("t.when"), QStringLiteral("2024-03-07 14:05:09"));
    row.setValue(QStringLiteral("t.bad"), QStringLiteral("soon"));
    struct Case {
        const char* field;
        qint64 type;
        const char* aggregate;
        const char* format;
        const char* expected;
    } cases[] = {
        {"t.name", 0, "", "", "Ann Lee"},
        {"t.amount", 1, "", "#,##0.00", "1,234.50"},
        {"t.none", 1, "", "0.0", "0.0"},
        {"t.flag", 4, "", "", "yes"},
        {"t.none", 4, "Sum", "", "no"},
        {"t.amount", 0, "Sum", "0", ""},
        {"t.when", 0, "", "sql_date", "2024-03-07"},
        {"t.when", 0, "", "SQL_Time", "14:05:09"},
        {"t.none", 0, "", "D_LongNone", ""},
        {"t.bad", 0, "", "SQL_Date", "soon"},
    };
    for (const Case& c : cases) {
        auto f = std::make_shared<PrintField>(nullptr);
        f->FieldName = QString::fromLatin1(c.field);
        f->Alias = f->FieldName;
        f->Type = static_cast<PrintField::FieldType>(c.type);
        f->Aggregate = QString::fromLatin1(c.aggregate);
        f->Format = QString::fromLatin1(c.format);
        f->CheckTrue = QStringLiteral("yes");
        f->CheckFalse = QStringLiteral("no");
        f->VorlenStyle = QStringLiteral("DefaultStyle");
        const ItemList items = run.CreateItems(f, *band, ReportRun::RowRef::fromValues(row));
        ASSERT_FALSE(items.isEmpty());
        auto* text = dynamic_cast<ZRP_Vorlen::TextItem*>(items.last().get());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Text(), QString::fromUtf8(c.expected)) << c.field << " " << c.format;
        EXPECT_EQ(text->FieldName, f->FieldName);
        EXPECT_EQ(text->Aggregate, c.type == 4 ? QString() : f->Aggregate); // the check box wins
    }
    auto missing = std::make_shared<PrintField>(nullptr);
    missing->FieldName = missing->Alias = QStringLiteral("t.nothere");
    EXPECT_THROW(run.CreateItems(missing, *band, ReportRun::RowRef::fromValues(row)), platform::KeyNotFoundException);
}

TEST_F(ItemFixture, PictureAndBarcodeFieldsReadTheColumn)
{
    QImage picture(8, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    platform::Dictionary row;
    row.setValue(QStringLiteral("t.pic"), png);
    row.setValue(QStringLiteral("t.none"), QVariant());
    row.setValue(QStringLiteral("t.code"), QStringLiteral("12345"));
    auto field = std::make_shared<PrintField>(nullptr);
    field->FieldName = field->Alias = QStringLiteral("t.pic");
    field->Type = PrintField::FieldType::Image;
    field->setLeft(5);
    field->setWidth(40);
    field->setHeight(20);
    ItemList items = run.CreateItems(field, *band, ReportRun::RowRef::fromValues(row));
    ASSERT_EQ(items.size(), 1);
    auto* image = dynamic_cast<ZRP_Vorlen::ImageItem*>(items[0].get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Image()->size(), QSize(8, 4));
    EXPECT_EQ(image->Image()->pixelColor(1, 1), QColor(Qt::red));
    EXPECT_TRUE(image->RetainAspectRatio());
    EXPECT_EQ(image->Left(), 5.0);
    field->FieldName = field->Alias = QStringLiteral("t.none");
    EXPECT_TRUE(run.CreateItems(field, *band, ReportRun::RowRef::fromValues(row)).isEmpty());
    field->FieldName = field->Alias = QStringLiteral("t.code");
    EXPECT_TRUE(run.CreateItems(field, *band, ReportRun::RowRef::fromValues(row)).isEmpty()); // not a picture

    field->Type = PrintField::FieldType::Barcode;
    field->BarcodeFormat = 20;
    items = run.CreateItems(field, *band, ReportRun::RowRef::fromValues(row));
    ASSERT_EQ(items.size(), 1);
    auto* code = dynamic_cast<ZRP_Vorlen::BarcodeItem*>(items[0].get());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->Text(), QStringLiteral("12345"));
    EXPECT_EQ(code->BarcodeFormat(), 20);
}

TEST_F(ItemFixture, BandInstanceHasSpacersBordersTagsAndHiddenText)
{
    band->setBandType(QStringLiteral("Body"));
    band->setHeight(40);
    band->setFillColor(QColor(10, 20, 30));
    band->Alternate = true;
    band->AlternateColor = QColor(1, 2, 3);
    band->BorderBottom = true;
    auto visible = std::make_shared<PrintField>(nullptr);
    visible->FieldName = visible->Alias = QStringLiteral("t.v");
    visible->Format = QStringLiteral("0.0");
    visible->setUID(QStringLiteral("shown"));
    visible->VorlenStyle = QStringLiteral("DefaultStyle");
    band->AppendItem(visible);
    auto hidden = std::make_shared<PrintText>(nullptr);
    hidden->Data = QStringLiteral("secret");
    hidden->setVisible(false);
    hidden->setUID(QStringLiteral("hidden"));
    band->AppendItem(hidden);
    auto line = std::make_shared<OXB_PrintKit::PrintLine>(0, 0, 50, 0, nullptr);
    line->setVisible(false);
    band->AppendItem(line);
    platform::Dictionary row;
    row.setValue(QStringLiteral("t.v"), 2.75);
    const auto inst = run.CreateRow(ReportRun::RowRef::fromValues(row), band, false);
    const ItemList items = inst->Items();
    ASSERT_EQ(items.size(), 5); // spacer, field text, hidden text, spacer, bottom border
    EXPECT_EQ(inst->Bounds().Height(), 40.0);
    auto* line2 = dynamic_cast<ZRP_Vorlen::LineItem*>(items[4].get());
    ASSERT_TRUE(line2);
    EXPECT_EQ(line2->Y1(), 39.0);
    EXPECT_EQ(line2->X2(), 540.0);
    auto* value = dynamic_cast<ZRP_Vorlen::TextItem*>(items[1].get());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Text(), QStringLiteral("2.8"));
    EXPECT_EQ(value->Tag.toString(), QStringLiteral("shown"));
    ASSERT_TRUE(value->Metadata);
    EXPECT_EQ(std::dynamic_pointer_cast<ZRP_Vorlen::MetadataArray>(value->Metadata)
                  ->Lookup(QStringLiteral("DateFormat"), QVariant()).toString(),
              QStringLiteral("0.0"));
    auto* secret = dynamic_cast<ZRP_Vorlen::TextItem*>(items[2].get());
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->Tag.toString(), QStringLiteral("hidden"));
    EXPECT_EQ(secret->Style()->TextColor(), QColor(1, 2, 3)); // odd row of an alternating band
    EXPECT_EQ(secret->Style()->Keys(), QStringList({QStringLiteral("TextColor")}));
    EXPECT_FALSE(secret->Metadata);

    // HasItems leaves the instance whole and counts what is not empty text.
    GroupItemPF g;
    g.Append(std::make_shared<ZRP_Vorlen::RectItem>(0, 0, 1, 1));
    g.Append(std::make_shared<ZRP_Vorlen::RectItem>(0, 0, 1, 1));
    g.Append(std::make_shared<ZRP_Vorlen::TextItem>(QString(), 0, 0, 1, 1));
    EXPECT_FALSE(g.HasItems());
    EXPECT_EQ(g.Items().size(), 3);
    g.Append(std::make_shared<ZRP_Vorlen::LineItem>(0, 0, 1, 1));
    EXPECT_TRUE(g.HasItems());
}

TEST(GroupItemPFTest, CloneCopiesValuesButNotAggregates)
{
    ensureStyles();
    OXB_PrintKit::PrintBand band;
    band.setBandType(QStringLiteral("footer"));
    platform::Dictionary row;
    row.setValue(QStringLiteral("Name"), 1);
    row.setValue(QStringLiteral("NAME"), 2);
    GroupItemPF source(band, row);
    EXPECT_EQ(source.dictRecordSetValues().Count(), 1);
    EXPECT_EQ(source.dictRecordSetValues().Value(QStringLiteral("name")).toInt(), 2);
    EXPECT_TRUE(source.IsHeaderFooter());
    source.aroAggregates.append(std::make_shared<AggregateZRP>());
    auto copy = std::static_pointer_cast<GroupItemPF>(source.Clone());
    EXPECT_TRUE(copy->aroAggregates.isEmpty());
    copy->dictRecordSetValues().setValue(QStringLiteral("name"), 3);
    EXPECT_EQ(source.dictRecordSetValues().Value(QStringLiteral("name")).toInt(), 2);

    platform::JSONItem empty;
    GroupItemPF fromJson(empty);
    EXPECT_EQ(fromJson.Index, -1);
    EXPECT_EQ(fromJson.EvenColor, platform::colorFromValue(0xFFFFFFFFu));
    EXPECT_FALSE(fromJson.Visible);
}

TEST(GroupItemPFTest, GroupHeightMovesRowsBelowGrowingText)
{
    GroupItemPF g;
    auto grower = std::make_shared<ZRP_Vorlen::TextItem>(QStringLiteral("x"), 0, 0, 100, 10);
    grower->setAutoAdjustHeight(true);
    grower->setWrapLines(true);
    g.Append(grower);
    g.Append(std::make_shared<ZRP_Vorlen::RectItem>(0, 0, 5, 5));
    auto below = std::make_shared<ZRP_Vorlen::LineItem>(0, 30, 100, 40);
    g.Append(below);
    g.Append(std::make_shared<ZRP_Vorlen::RectItem>(0, 30, 5, 5));
    const double growth = grower->Bounds().Height() - 10;
    ASSERT_GT(growth, 0);
    g.GetGroupHeight(0);
    EXPECT_EQ(grower->Top(), 0.0);
    EXPECT_DOUBLE_EQ(below->Y1(), 30 + growth);
    EXPECT_DOUBLE_EQ(below->Y2(), 40 + growth);
    EXPECT_EQ(g.Items().size(), 4);
}

} // namespace
