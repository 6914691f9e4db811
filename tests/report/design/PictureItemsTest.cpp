#include "ItemTestSupport.h"
#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "platform/json/JSONItem.h"
#include "report/common/PreferencesModule.h"
#include "report/design/BarcodeItem.h"
#include "report/design/ImageItem.h"
#include "report/design/ItemFactory.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace OXB_PrintKit;
using itemtest::TestDesigner;

namespace {

platform::JSONItem pictureRecord(const char* json) { return platform::JSONItem::parse(QByteArray(json)); }

constexpr QRgb kPictureGrey = 0x999999;
constexpr QRgb kPictureWhite = 0xFFFFFF;

class PictureItems : public ::testing::Test {
protected:
    void SetUp() override { folder = PreferencesModule::AppImageDirectory(); }

    // Stores a picture of one colour, its right half in a second colour, so
    // that stretching and fitting tell apart.
    void store(const QString& name, int w, int h, QColor left = Qt::red, QColor right = Qt::blue)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(left);
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x)
                img.setPixelColor(x, y, right);
        ASSERT_TRUE(img.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
    }

    QImage draw(PrintItem& item, double scale, int w = 200, int h = 120)
    {
        QImage image = itemtest::whiteImage(w, h);
        platform::Graphics g(image);
        item.Draw(g, scale);
        return image;
    }

    testsupport::TempAppData appData;
    testsupport::RecordingPrompter prompter;
    TestDesigner designer;
    QString folder;
};

} // namespace

TEST_F(PictureItems, ImageRecordDefaults)
{
    PrintImage image(pictureRecord(R"({"type":"image","uid":"Logo1"})"), &designer);
    EXPECT_EQ(image.UID(), QStringLiteral("Logo1"));
    EXPECT_EQ(image.Name, QString());
    EXPECT_TRUE(image.Visible());
    EXPECT_FALSE(image.Locked());
    EXPECT_TRUE(image.RetainAspectRatio);  // on when the record lacks it
    EXPECT_EQ(QRectF(image.Left(), image.Top(), image.Width(), image.Height()), QRectF(0, 0, 100, 14));
    EXPECT_FALSE(image.Image);

    designer.showBoundaries = false;
    const QImage out = draw(image, 1.0);
    EXPECT_EQ(itemtest::rgb(out, 0, 0), kPictureGrey);
    EXPECT_EQ(itemtest::rgb(out, 99, 13), kPictureGrey);
    EXPECT_EQ(itemtest::rgb(out, 100, 5), kPictureWhite);
    EXPECT_EQ(itemtest::rgb(out, 50, 14), kPictureWhite);

    // Made on the canvas, the flag is off, and stays off through its record.
    PrintImage fresh(&designer);
    EXPECT_FALSE(fresh.RetainAspectRatio);
    fresh.setUID(QStringLiteral("Img"));
    const platform::JSONItem written = fresh.SerializeJSON();
    EXPECT_EQ(written.Value(QStringLiteral("RetainAspectRatio")).toBool(), false);
    EXPECT_FALSE(PrintImage(written, nullptr).RetainAspectRatio);
}

TEST_F(PictureItems, RecordsWriteTheirKeysInOrderAndReadBackToTheSameBytes)
{
    const struct {
        const char* record;
        QStringList keys;
    } cases[] = {
        {R"({"type":"image","name":"Company Logo","Locked":true,"visible":false,"RetainAspectRatio":false,
             "uid":"Pic","position":[12.5,3,50,25],"style":"Ignored"})",
         {"type", "name", "Locked", "visible", "RetainAspectRatio", "uid", "position"}},
        {R"({"type":"barcode","BarcodeFormat":58,"BarcodeText":"Grüße \/ 123","Locked":false,"visible":true,
             "uid":"QR","position":[100,40,85,40],"style":"Ignored"})",
         {"BarcodeFormat", "BarcodeText", "type", "Locked", "visible", "uid", "position"}},
        {R"({"type":"barcode","BarcodeFormat":5,"uid":"Unknown"})",
         {"BarcodeFormat", "BarcodeText", "type", "Locked", "visible", "uid", "position"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const PrintItemPtr first = ItemFactory::FromJSON(pictureRecord(c.record), nullptr);
        const platform::JSONItem written = first->SerializeJSON();
        EXPECT_EQ(written.Names(), c.keys);  // no "style", no picture data
        const PrintItemPtr second = ItemFactory::FromJSON(written, nullptr);
        EXPECT_EQ(second->SerializeJSON().toUtf8(), written.toUtf8());
    }

    const PrintBarcode qr(pictureRecord(cases[1].record), nullptr);
    EXPECT_EQ(qr.BarcodeFormat, 58);
    EXPECT_EQ(qr.BarcodeText, QStringLiteral("Grüße / 123"));
    EXPECT_EQ(PrintBarcode(pictureRecord(cases[2].record), nullptr).BarcodeFormat, 5);  // no key of the table, kept
    const PrintImage pic(pictureRecord(cases[0].record), nullptr);
    EXPECT_EQ(pic.Name, QStringLiteral("Company Logo"));
    EXPECT_FALSE(pic.RetainAspectRatio);
    EXPECT_EQ(pic.Left(), 12.5);
}

TEST_F(PictureItems, BarcodeDefaultsAndClone)
{
    const PrintBarcode fresh(&designer);
    EXPECT_EQ(fresh.BarcodeFormat, 8);
    EXPECT_EQ(fresh.BarcodeText, QString());
    EXPECT_EQ(fresh.Width(), 100.0);

    const PrintBarcode read(pictureRecord(R"({"type":"barcode"})"), nullptr);
    EXPECT_EQ(read.BarcodeFormat, 8);
    EXPECT_EQ(read.BarcodeText, QString());
    EXPECT_FALSE(read.Locked());
    EXPECT_TRUE(read.Visible());
    EXPECT_EQ(QRectF(read.Left(), read.Top(), read.Width(), read.Height()), QRectF(0, 0, 100, 14));

    PrintBarcode source(pictureRecord(R"({"type":"barcode","BarcodeFormat":20,"BarcodeText":"ABC-1","uid":"B","position":[1,2,3,4]})"),
                        &designer);
    const PrintItemPtr copy = source.MakeClone();
    auto* barcode = dynamic_cast<PrintBarcode*>(copy.get());
    ASSERT_TRUE(barcode);
    EXPECT_EQ(barcode->BarcodeFormat, 20);
    EXPECT_EQ(barcode->BarcodeText, QStringLiteral("ABC-1"));
    EXPECT_EQ(barcode->UID(), QStringLiteral("B"));
    EXPECT_EQ(barcode->Right(), 4.0);

    PrintBarcode other;
    EXPECT_THROW(other.Clone(PrintImage()), platform::TypeMismatchException);
    PrintImage otherImage;
    EXPECT_THROW(otherImage.Clone(source), platform::TypeMismatchException);
    EXPECT_EQ(otherImage.UID(), QStringLiteral("B"));  // the base's part was copied first

    // By name, as the inspector sets them.
    other.SetPropertyValue(QStringLiteral("barcodeformat"), QStringLiteral("71"));
    other.SetPropertyValue(QStringLiteral("BarcodeText"), 42);
    EXPECT_EQ(other.BarcodeFormat, 71);
    EXPECT_EQ(other.BarcodeText, QStringLiteral("42"));
}

TEST_F(PictureItems, BadPositionsFailTheRead)
{
    for (const char* type : {"image", "barcode"}) {
        SCOPED_TRACE(type);
        const QString t = QLatin1String(type);
        EXPECT_THROW(ItemFactory::FromJSON(pictureRecord(QStringLiteral(R"({"type":"%1","uid":"x","position":[1,2,3]})").arg(t).toUtf8()), nullptr),
                     platform::OutOfBoundsException);
        EXPECT_THROW(ItemFactory::FromJSON(pictureRecord(QStringLiteral(R"({"type":"%1","uid":"x","position":{"a":1}})").arg(t).toUtf8()), nullptr),
                     platform::TypeMismatchException);
    }
    EXPECT_THROW(PrintBarcode(pictureRecord(R"({"type":"barcode","BarcodeFormat":[58]})"), nullptr), platform::TypeMismatchException);
    EXPECT_THROW(PrintImage(pictureRecord(R"({"type":"image","RetainAspectRatio":[true]})"), nullptr), platform::TypeMismatchException);
}

TEST_F(PictureItems, BarcodeDrawsAGreyBoxAtTheScale)
{
    designer.showBoundaries = false;
    PrintBarcode barcode(&designer);
    barcode.setLeft(100);
    barcode.setTop(40);
    barcode.setWidth(85);
    barcode.setHeight(40);
    barcode.BarcodeText = QStringLiteral("123456");
    QImage out;
    {
        out = itemtest::whiteImage(200, 120);
        platform::Graphics g(out);
        barcode.Draw(g, 0.5);  // 50, 20, 42.5 by 20
        EXPECT_EQ(g.ForeColor(), QColor(153, 153, 153));
    }
    EXPECT_EQ(itemtest::rgb(out, 50, 20), kPictureGrey);
    EXPECT_EQ(itemtest::rgb(out, 91, 39), kPictureGrey);
    EXPECT_EQ(itemtest::rgb(out, 49, 30), kPictureWhite);
    EXPECT_EQ(itemtest::rgb(out, 93, 30), kPictureWhite);
    EXPECT_EQ(itemtest::rgb(out, 70, 40), kPictureWhite);
    EXPECT_EQ(itemtest::rgb(out, 100, 40), kPictureWhite);  // nothing at the unscaled place

    // Then the base frame: a selected barcode has its handles.
    barcode.setSelected(true);
    const QImage selected = draw(barcode, 1.0, 220, 120);
    EXPECT_EQ(itemtest::rgb(selected, 97, 37), 0x2F26FAu);
    EXPECT_EQ(itemtest::rgb(selected, 120, 40), 0x000000u);  // selection outline
}

TEST_F(PictureItems, ImagesStretchOrFitIntoTheirBox)
{
    store(QStringLiteral("Wide"), 200, 100);   // red left half, blue right half
    store(QStringLiteral("Small"), 20, 10);
    store(QStringLiteral("Square"), 98, 98);
    designer.showBoundaries = false;

    const struct {
        const char* name;
        double boxW, boxH, scale;
        bool retain;
        QSize drawn;  // the painted area from the box's top-left corner
    } cases[] = {
        {"Wide", 50, 50, 1.0, true, QSize(50, 25)},
        {"Wide", 50, 50, 1.0, false, QSize(50, 50)},
        {"Small", 100, 100, 1.0, true, QSize(100, 50)},
        {"Square", 33, 33, 1.5, true, QSize(49, 49)},  // 49.5 cut to 49 before fitting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " retain " << c.retain << " scale " << c.scale);
        PrintImage image(&designer);
        image.Name = QLatin1String(c.name);
        image.RetainAspectRatio = c.retain;
        image.setLeft(10);
        image.setTop(4);
        image.setWidth(c.boxW);
        image.setHeight(c.boxH);
        const QImage out = draw(image, c.scale, 220, 160);
        const int x0 = static_cast<int>(10 * c.scale), y0 = static_cast<int>(4 * c.scale);
        const int w = c.drawn.width(), h = c.drawn.height();
        EXPECT_EQ(itemtest::rgb(out, x0 + 1, y0 + 1), 0xFF0000u);          // left half red
        EXPECT_EQ(itemtest::rgb(out, x0 + w - 2, y0 + h - 2), 0x0000FFu);  // right half blue
        EXPECT_EQ(itemtest::rgb(out, x0 + w + 1, y0 + 1), kPictureWhite);
        EXPECT_EQ(itemtest::rgb(out, x0 + 1, y0 + h + 1), kPictureWhite);
        if (c.retain) {
            ASSERT_TRUE(image.Image);
            EXPECT_EQ(image.Image->size(), c.drawn);  // the fitted copy is kept
        }
    }
}

TEST_F(PictureItems, ImagesFollowTheStore)
{
    designer.showBoundaries = false;
    PrintImage image(&designer);
    image.Name = QStringLiteral("Logo");
    image.setWidth(40);
    image.setHeight(20);
    EXPECT_EQ(itemtest::rgb(draw(image, 1.0), 5, 5), kPictureGrey);  // not stored yet

    store(QStringLiteral("Logo"), 4, 2, Qt::red, Qt::red);
    EXPECT_EQ(itemtest::rgb(draw(image, 1.0), 5, 5), 0xFF0000u);
    store(QStringLiteral("Logo"), 4, 2, Qt::green, Qt::green);
    EXPECT_EQ(itemtest::rgb(draw(image, 1.0), 5, 5), 0x00FF00u);
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("Logo.png"))));
    EXPECT_EQ(itemtest::rgb(draw(image, 1.0), 5, 5), kPictureGrey);
    EXPECT_FALSE(image.Image);

    // A name that would reach outside the stored-images folder draws the grey box.
    const QString outside = QDir(QFileInfo(folder).absolutePath()).filePath(QStringLiteral("outside.png"));
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(outside, "PNG"));
    image.Name = QStringLiteral("../outside");
    EXPECT_EQ(itemtest::rgb(draw(image, 1.0), 5, 5), kPictureGrey);

    // A box below one unit fits nothing and draws nothing.
    store(QStringLiteral("Logo"), 4, 2);
    image.Name = QStringLiteral("Logo");
    image.RetainAspectRatio = true;
    image.setWidth(0.5);
    const QImage tiny = draw(image, 1.0);
    EXPECT_EQ(itemtest::rgb(tiny, 0, 0), kPictureWhite);
    EXPECT_FALSE(image.Image);
}

TEST_F(PictureItems, ACloneSharesThePictureUntilItDraws)
{
    store(QStringLiteral("Logo"), 8, 8);
    PrintImage source(&designer);
    source.Name = QStringLiteral("Logo");
    source.setUID(QStringLiteral("P"));
    draw(source, 1.0);
    ASSERT_TRUE(source.Image);
    const PrintItemPtr copy = source.MakeClone();
    auto* image = dynamic_cast<PrintImage*>(copy.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Image.get(), source.Image.get());
    EXPECT_EQ(image->Name, QStringLiteral("Logo"));
    EXPECT_EQ(image->SerializeJSON().toUtf8(), source.SerializeJSON().toUtf8());
}
