#include "ItemTestSupport.h"
#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "platform/json/JSONItem.h"
#include "report/design/DictStyles.h"
#include "report/design/ItemFactory.h"
#include "report/design/LineItem.h"
#include "report/design/OvalItem.h"
#include "report/design/RectItem.h"
#include "report/design/ItemStyles.h"

#include <gtest/gtest.h>

using namespace OXB_PrintKit;
using itemtest::TestBand;
using itemtest::TestDesigner;

namespace {

platform::JSONItem record(const char* json) { return platform::JSONItem::parse(QByteArray(json)); }

QColor transparencyColor(int r, int g, int b, int transparency) { return QColor(r, g, b, 255 - transparency); }

// The style sheet as the designer has it after loading: a "DefaultStyle"
// entry and a red shape style with round corners.
class ShapeItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDictStyles();
        StyleDictionary& sheet = EnsureDictStyles();
        auto def = DefaultStyle();
        sheet.setValue(def->Name, def);
        auto red = PrintStyle::Create();
        red->Name = QStringLiteral("RedShape");
        red->Type = QStringLiteral("Shape");
        red->LineColor = QColor(255, 0, 0);
        red->LineWidth = 3;
        red->FillColor = QColor(0, 0, 255);
        red->CornerWidth = 8;
        red->CornerHeight = 6;
        sheet.setValue(red->Name, red);
    }
    void TearDown() override { ResetDictStyles(); }

    int blankNameMessages() const
    {
        int n = 0;
        for (const auto& d : prompter.dialogs())
            n += d.message == QStringLiteral("UID Cannot be Blank");
        return n;
    }

    testsupport::RecordingPrompter prompter;
};

} // namespace

TEST_F(ShapeItems, RecordOfOnlyATypeGivesTheDefaults)
{
    for (const char* type : {"rect", "oval"}) {
        SCOPED_TRACE(type);
        const int before = blankNameMessages();
        const PrintItemPtr item = ItemFactory::FromJSON(record(QStringLiteral("{\"type\":\"%1\"}").arg(QLatin1String(type)).toUtf8()), nullptr);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->TypeName(), QLatin1String(type));
        EXPECT_FALSE(item->Locked());
        EXPECT_TRUE(item->Visible());
        EXPECT_EQ(item->UID(), QString());
        EXPECT_EQ(blankNameMessages(), before + 1);  // the empty uid was refused
        EXPECT_EQ(QRectF(item->Left(), item->Top(), item->Width(), item->Height()), QRectF(0, 0, 100, 14));
        EXPECT_EQ(item->FillColor(), QColor(255, 255, 255));
        EXPECT_EQ(item->PropertyValue(QStringLiteral("LineColor")).value<QColor>(), QColor(0, 0, 0));
        EXPECT_EQ(item->PropertyValue(QStringLiteral("LineWidth")).toDouble(), 1.0);
        EXPECT_EQ(item->PropertyValue(QStringLiteral("VorlenStyle")).toString(), QStringLiteral("DefaultStyle"));
        if (auto rect = std::dynamic_pointer_cast<PrintRect>(item)) {
            EXPECT_EQ(rect->CornerWidth, 0.0);
            EXPECT_EQ(rect->CornerHeight, 0.0);
        }
    }
}

TEST_F(ShapeItems, RecordKeysDecideTheLookAndTheStyleOnlyItsName)
{
    struct Case {
        const char* style;
        const char* expectedStyle;
    };
    const Case cases[] = {
        {"RedShape", "RedShape"},
        {"redshape", "RedShape"},      // case ignored, the stored name kept
        {"NoSuchStyle", "DefaultStyle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const QByteArray text = QStringLiteral("{\"type\":\"rect\",\"uid\":\"Box1\",\"style\":\"%1\"}").arg(QLatin1String(c.style)).toUtf8();
        PrintRect rect(record(text.constData()), nullptr);
        EXPECT_EQ(rect.VorlenStyle, QLatin1String(c.expectedStyle));
        EXPECT_EQ(rect.LineColor, QColor(0, 0, 0));
        EXPECT_EQ(rect.LineWidth, 1.0);
        EXPECT_EQ(rect.FillColor(), QColor(255, 255, 255));
        EXPECT_EQ(rect.CornerWidth, 0.0);
        EXPECT_EQ(rect.CornerHeight, 0.0);

        PrintOval oval(record(QByteArray(text).replace("rect", "oval").constData()), nullptr);
        EXPECT_EQ(oval.VorlenStyle, QLatin1String(c.expectedStyle));
        EXPECT_EQ(oval.LineWidth, 1.0);
        EXPECT_EQ(oval.FillColor(), QColor(255, 255, 255));
    }
}

TEST_F(ShapeItems, ApplyStyleTakesTheShapeValuesOfAnyStyle)
{
    PrintRect rect;
    rect.ApplyStyle(*DictStyles()->Lookup(QStringLiteral("RedShape")));
    EXPECT_EQ(rect.LineColor, QColor(255, 0, 0));
    EXPECT_EQ(rect.LineWidth, 3.0);
    EXPECT_EQ(rect.FillColor(), QColor(0, 0, 255));
    EXPECT_EQ(rect.CornerWidth, 8.0);
    EXPECT_EQ(rect.CornerHeight, 6.0);

    // A text style gives its shape values all the same.
    rect.ApplyStyle(*DefaultStyle());
    EXPECT_EQ(rect.VorlenStyle, QStringLiteral("DefaultStyle"));
    EXPECT_EQ(rect.LineColor, QColor(0, 0, 0));
    EXPECT_EQ(rect.LineWidth, 1.0);
    EXPECT_EQ(rect.FillColor(), QColor(255, 255, 255));
    EXPECT_EQ(rect.CornerWidth, 0.0);

    PrintOval oval;
    oval.ApplyStyle(*DictStyles()->Lookup(QStringLiteral("RedShape")));
    EXPECT_EQ(oval.VorlenStyle, QStringLiteral("RedShape"));
    EXPECT_EQ(oval.LineColor, QColor(255, 0, 0));
    EXPECT_EQ(oval.FillColor(), QColor(0, 0, 255));
}

TEST_F(ShapeItems, RecordsWriteTheirKeysInOrderAndReadBackToTheSameBytes)
{
    const struct {
        const char* record;
        QStringList keys;
    } cases[] = {
        {R"({"type":"rect","Locked":true,"visible":false,"uid":"Frame","cornerwidth":4.5,"cornerheight":2.0,
             "position":[10.25,20.0,100.0,14.5],"style":"RedShape","LineWidth":0.0,
             "FillColor":"&c12345680","LineColor":"&cFF000010"})",
         {"type", "Locked", "visible", "uid", "cornerwidth", "cornerheight", "position", "style", "LineWidth", "FillColor",
          "LineColor"}},
        {R"({"type":"oval","Locked":false,"visible":true,"uid":"Ring","cornerwidth":9,"cornerheight":9,
             "position":[1,2,3,4],"style":"RedShape","LineWidth":2.5,"FillColor":"&cFFFFFFFF","LineColor":"&c00FF00A0"})",
         {"type", "Locked", "visible", "uid", "position", "style", "LineWidth", "FillColor", "LineColor"}},
        {R"({"type":"line","Locked":true,"visible":true,"uid":"Rule","position":[10,20,110,20],"style":"RedShape",
             "LineWidth":2,"LineColor":"&c0000FF7F"})",
         {"type", "Locked", "visible", "uid", "position", "style", "LineWidth", "LineColor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const PrintItemPtr first = ItemFactory::FromJSON(record(c.record), nullptr);
        const platform::JSONItem written = first->SerializeJSON();
        EXPECT_EQ(written.Names(), c.keys);
        const PrintItemPtr second = ItemFactory::FromJSON(written, nullptr);
        EXPECT_EQ(second->SerializeJSON().toUtf8(), written.toUtf8());
        EXPECT_EQ(second->UID(), first->UID());
        EXPECT_EQ(second->Locked(), first->Locked());
        EXPECT_EQ(second->Visible(), first->Visible());
    }

    // Colours keep their transparency through the text form.
    PrintRect rect(record(cases[0].record), nullptr);
    EXPECT_EQ(rect.FillColor(), transparencyColor(0x12, 0x34, 0x56, 0x80));
    EXPECT_EQ(rect.LineColor, transparencyColor(0xFF, 0, 0, 0x10));
    EXPECT_EQ(platform::colorToText(rect.LineColor), QStringLiteral("&cFF000010"));
    EXPECT_EQ(rect.Left(), 10.25);
    EXPECT_EQ(rect.Height(), 14.5);
    // An oval never carries corners, even when its record had them.
    EXPECT_FALSE(PrintOval(record(cases[1].record), nullptr).SerializeJSON().HasName(QStringLiteral("cornerwidth")));
}

TEST_F(ShapeItems, RecordsInTheReportFileForm)
{
    TestDesigner canvas;
    PrintRect rect(10, 20, 100, 14, &canvas);
    rect.setUID(QStringLiteral("Box/1"));
    EXPECT_EQ(rect.SerializeJSON().toUtf8(),
              QByteArray(R"({"type":"rect","Locked":false,"visible":true,"uid":"Box\/1","cornerwidth":0.0,)"
                         R"("cornerheight":0.0,"position":[10.0,20.0,100.0,14.0],"style":"","LineWidth":1.0,)"
                         R"("FillColor":"&cFFFFFF00","LineColor":"&c00000000"})"));
    PrintLine line(10, 20, 110, 20, &canvas);
    line.setUID(QStringLiteral("Rule"));
    line.LineWidth = 2;
    EXPECT_EQ(line.SerializeJSON().toUtf8(),
              QByteArray(R"({"type":"line","Locked":false,"visible":true,"uid":"Rule","position":[10.0,20.0,110.0,20.0],)"
                         R"("style":"","LineWidth":2.0,"LineColor":"&c00000000"})"));
}

TEST_F(ShapeItems, ConstructorsSetTheirFills)
{
    EXPECT_EQ(PrintRect(1, 2, 3, 4, nullptr).FillColor(), QColor(255, 255, 255));
    EXPECT_EQ(PrintOval(1, 2, 3, 4, nullptr).FillColor(), QColor(255, 255, 255, 0));  // fully transparent
    EXPECT_EQ(PrintRect(nullptr).FillColor(), QColor(255, 255, 255));
    EXPECT_EQ(PrintOval(nullptr).FillColor(), QColor(255, 255, 255));
    const PrintOval oval(5, 6, 70, 80, nullptr);
    EXPECT_EQ(QRectF(oval.Left(), oval.Top(), oval.Width(), oval.Height()), QRectF(5, 6, 70, 80));
    EXPECT_EQ(oval.LineColor, QColor(0, 0, 0));
}

TEST_F(ShapeItems, ClonesCopyTheirKindAndRefuseOtherKinds)
{
    TestDesigner canvas;
    PrintRect source(record(R"({"type":"rect","uid":"A","style":"RedShape","cornerwidth":3,"cornerheight":5,
                                 "LineWidth":4,"LineColor":"&c00FF0000","FillColor":"&c0000FF40","position":[1,2,3,4]})"),
                     &canvas);
    const PrintItemPtr copy = source.MakeClone();
    auto* rect = dynamic_cast<PrintRect*>(copy.get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->SerializeJSON().toUtf8(), source.SerializeJSON().toUtf8());
    EXPECT_EQ(rect->Designer(), &canvas);

    PrintOval ovalSource(record(R"({"type":"oval","uid":"O","LineWidth":6,"LineColor":"&c00FF0000"})"), nullptr);
    const PrintItemPtr ovalCopy = ovalSource.MakeClone();
    EXPECT_EQ(ovalCopy->SerializeJSON().toUtf8(), ovalSource.SerializeJSON().toUtf8());

    // Another kind: the common properties are taken, then the cast fails.
    PrintOval target;
    EXPECT_THROW(target.Clone(source), platform::TypeMismatchException);
    EXPECT_EQ(target.UID(), QStringLiteral("A"));
    EXPECT_EQ(target.LineWidth, 1.0);
    PrintRect rectTarget;
    EXPECT_THROW(rectTarget.Clone(ovalSource), platform::TypeMismatchException);
}

TEST_F(ShapeItems, BadPositionsFailTheRead)
{
    for (const char* type : {"rect", "oval", "line"}) {
        SCOPED_TRACE(type);
        const QString t = QLatin1String(type);
        EXPECT_THROW(ItemFactory::FromJSON(record(QStringLiteral(R"({"type":"%1","uid":"x","position":"1,2,3,4"})").arg(t).toUtf8()), nullptr),
                     platform::TypeMismatchException);
        EXPECT_THROW(ItemFactory::FromJSON(record(QStringLiteral(R"({"type":"%1","uid":"x","position":[1,2,3]})").arg(t).toUtf8()), nullptr),
                     platform::OutOfBoundsException);
        EXPECT_THROW(ItemFactory::FromJSON(record(QStringLiteral(R"({"type":"%1","uid":"x","LineWidth":[1]})").arg(t).toUtf8()), nullptr),
                     platform::TypeMismatchException);
        // A null position is no position.
        const PrintItemPtr item = ItemFactory::FromJSON(record(QStringLiteral(R"({"type":"%1","uid":"x","position":null})").arg(t).toUtf8()), nullptr);
        EXPECT_EQ(item->Left(), 0.0);
    }
}

TEST_F(ShapeItems, PropertiesByName)
{
    PrintRect rect;
    rect.SetPropertyValue(QStringLiteral("cornerwidth"), QStringLiteral("7.5"));
    rect.SetPropertyValue(QStringLiteral("LineColor"), QStringLiteral("&c00FF0080"));
    rect.SetPropertyValue(QStringLiteral("VorlenStyle"), QStringLiteral("S"));
    EXPECT_EQ(rect.CornerWidth, 7.5);
    EXPECT_EQ(rect.LineColor, transparencyColor(0, 255, 0, 0x80));
    EXPECT_EQ(rect.PropertyValue(QStringLiteral("VorlenStyle")).toString(), QStringLiteral("S"));
    // The base's properties come first, the kind's own after them.
    const auto& list = PrintRect::ClassProperties().list();
    ASSERT_EQ(list.size(), PrintItem::ClassProperties().list().size() + 5);
    EXPECT_STREQ(list.front().name, PrintItem::ClassProperties().list().front().name);
    EXPECT_STREQ(list.back().name, "VorlenStyle");
    EXPECT_THROW(PrintOval().PropertyValue(QStringLiteral("CornerWidth")), platform::KeyNotFoundException);
}

// ---- drawing

namespace {

struct Canvas {
    QImage image = itemtest::whiteImage(200, 120);
    QRgb at(int x, int y) const { return itemtest::rgb(image, x, y); }
};

} // namespace

TEST_F(ShapeItems, RectangleCoversExactlyItsBox)
{
    TestDesigner designer;
    PrintRect rect(20, 10, 60, 40, &designer);
    rect.LineWidth = 2;
    rect.LineColor = QColor(0, 0, 255);
    rect.setFillColor(QColor(255, 0, 0));
    Canvas c;
    {
        platform::Graphics g(c.image);
        g.setForeColor(QColor(1, 2, 3));
        rect.Draw(g, 1.0);
        EXPECT_EQ(g.ForeColor(), QColor(1, 2, 3));  // the shape leaves the context's colour alone
    }
    EXPECT_EQ(c.at(20, 10), 0x0000FFu);  // outline from the box's first pixel
    EXPECT_EQ(c.at(79, 49), 0x0000FFu);  // to its last
    EXPECT_EQ(c.at(21, 30), 0x0000FFu);  // two pixels wide
    EXPECT_EQ(c.at(22, 30), 0xFF0000u);  // then the fill
    EXPECT_EQ(c.at(50, 30), 0xFF0000u);
    for (const QPoint p : {QPoint(19, 30), QPoint(80, 30), QPoint(50, 9), QPoint(50, 50)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_EQ(c.at(p.x(), p.y()), 0xFFFFFFu);  // nothing outside, no boundary frame for rectangles
    }

    // No outline at width 0: the fill reaches the edge.
    rect.LineWidth = 0;
    Canvas bare;
    {
        platform::Graphics g(bare.image);
        rect.Draw(g, 1.0);
    }
    EXPECT_EQ(bare.at(20, 10), 0xFF0000u);
    EXPECT_EQ(bare.at(79, 49), 0xFF0000u);
}

TEST_F(ShapeItems, OnlyTheCentreIsScaled)
{
    PrintRect rect(10, 10, 20, 10, nullptr);
    rect.setFillColor(QColor(255, 0, 0));
    rect.LineWidth = 0;
    Canvas c;
    {
        platform::Graphics g(c.image);
        rect.Draw(g, 2.0);  // centre (40, 30), size 20 by 10
    }
    EXPECT_EQ(c.at(30, 25), 0xFF0000u);
    EXPECT_EQ(c.at(49, 34), 0xFF0000u);
    EXPECT_EQ(c.at(29, 30), 0xFFFFFFu);
    EXPECT_EQ(c.at(50, 30), 0xFFFFFFu);
    EXPECT_EQ(c.at(40, 35), 0xFFFFFFu);
}

TEST_F(ShapeItems, TransparentFillsAndRoundCorners)
{
    Canvas c;
    {
        platform::Graphics g(c.image);
        g.setForeColor(QColor(0, 255, 0));
        g.FillRect(0, 0, 200, 120);
        PrintRect rect(10, 10, 60, 40, nullptr);
        rect.setFillColor(QColor(255, 0, 0, 0));  // fully transparent
        rect.LineWidth = 1;
        rect.CornerWidth = 30;
        rect.CornerHeight = 30;
        rect.Draw(g, 1.0);
    }
    EXPECT_EQ(c.at(40, 30), 0x00FF00u);  // the fill lets the background through
    EXPECT_EQ(c.at(10, 10), 0x00FF00u);  // a rounded corner leaves the box's corner out
    EXPECT_EQ(c.at(40, 10), 0x000000u);  // the outline along the straight part of the edge
}

TEST_F(ShapeItems, OvalFillsItsEllipseAndShowsItsBoundary)
{
    for (const bool boundaries : {true, false}) {
        SCOPED_TRACE(boundaries);
        TestDesigner designer;
        designer.showBoundaries = boundaries;
        PrintOval oval(20, 20, 80, 40, &designer);
        oval.setFillColor(QColor(255, 0, 0));
        oval.LineColor = QColor(0, 0, 255);
        oval.LineWidth = 2;
        Canvas c;
        {
            platform::Graphics g(c.image);
            g.setForeColor(QColor(9, 9, 9));
            oval.Draw(g, 1.0);
            EXPECT_EQ(g.ForeColor(), QColor(9, 9, 9));
        }
        EXPECT_EQ(c.at(60, 40), 0xFF0000u);  // centre
        // The outline runs inside the box and touches its left side and bottom
        // (edge pixels are smoothed, so tell blue by its channels).
        const auto blue = [&](int x, int y) {
            const QRgb p = c.at(x, y);
            return qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80;
        };
        EXPECT_TRUE(blue(21, 40));
        EXPECT_TRUE(blue(60, 58));
        EXPECT_FALSE(blue(18, 40));
        EXPECT_FALSE(blue(60, 61));
        // The box's corner lies outside the ellipse: only the grey frame, when shown.
        EXPECT_EQ(c.at(20, 20), boundaries ? 0xA7A7A7u : 0xFFFFFFu);
        EXPECT_EQ(c.at(24, 24), 0xFFFFFFu);
    }
}

TEST_F(ShapeItems, SelectedShapesGetHandles)
{
    PrintRect rect(20, 20, 60, 40, nullptr);
    rect.setFillColor(QColor(255, 255, 255));
    rect.LineWidth = 0;
    rect.setSelected(true);
    Canvas c;
    {
        platform::Graphics g(c.image);
        rect.Draw(g, 1.0);
    }
    EXPECT_EQ(c.at(17, 17), 0x2F26FAu);  // upper-left handle
    EXPECT_EQ(c.at(82, 62), 0x2F26FAu);  // lower-right handle
    EXPECT_EQ(c.at(50, 20), 0xFFFFFFu);  // no selection outline for a rectangle
}

// ---- line

TEST_F(ShapeItems, LineWidthAndHeightComeFromItsEnds)
{
    PrintLine line(10, 20, 4, 8, nullptr);
    EXPECT_EQ(line.Width(), 6.0);
    EXPECT_EQ(line.Height(), 12.0);
    line.setWidth(50);
    line.setHeight(70);
    EXPECT_EQ(line.X2, 4.0);
    EXPECT_EQ(line.Width(), 6.0);
    EXPECT_EQ(line.Height(), 12.0);
    // Held as an item, the stored pair is untouched by all of that.
    const PrintItem& item = line;
    EXPECT_EQ(item.Width(), 100.0);
    EXPECT_EQ(item.Height(), 14.0);
    // By name the computed pair answers.
    EXPECT_EQ(line.PropertyValue(QStringLiteral("Width")).toDouble(), 6.0);
    line.SetPropertyValue(QStringLiteral("Height"), 99);
    EXPECT_EQ(line.PropertyValue(QStringLiteral("height")).toDouble(), 12.0);
    EXPECT_EQ(line.PropertyValue(QStringLiteral("Y2")).toDouble(), 8.0);
}

TEST_F(ShapeItems, LineRecordTakesFillAndNameFromItsStyleOnly)
{
    PrintLine styled(record(R"({"type":"line","uid":"L","position":[10,20,110,20],"style":"RedShape"})"), nullptr);
    EXPECT_EQ(styled.LineWidth, 1.0);
    EXPECT_EQ(styled.LineColor, QColor(0, 0, 0));
    EXPECT_EQ(styled.FillColor(), QColor(0, 0, 255));
    EXPECT_EQ(styled.VorlenStyle, QStringLiteral("RedShape"));
    EXPECT_EQ(styled.Left(), 10.0);
    EXPECT_EQ(styled.Top(), 20.0);
    EXPECT_EQ(styled.X2, 110.0);
    EXPECT_EQ(styled.Y2(), 20.0);

    // An unknown name takes the sheet's own "DefaultStyle" entry.
    DictStyles()->Lookup(QStringLiteral("DefaultStyle"))->FillColor = QColor(0, 128, 0);
    PrintLine unknown(record(R"({"type":"line","uid":"L","style":"Nope"})"), nullptr);
    EXPECT_EQ(unknown.VorlenStyle, QStringLiteral("DefaultStyle"));
    EXPECT_EQ(unknown.FillColor(), QColor(0, 128, 0));
    EXPECT_EQ(QPointF(unknown.X2, unknown.Y2()), QPointF(0, 0));

    // A sheet without that entry falls back to the built-in default instead of failing.
    DictStyles()->Remove(QStringLiteral("DefaultStyle"));
    PrintLine bare(record(R"({"type":"line","uid":"L","style":"Nope"})"), nullptr);
    EXPECT_EQ(bare.VorlenStyle, QStringLiteral("DefaultStyle"));
    EXPECT_EQ(bare.FillColor(), QColor(255, 255, 255));
}

TEST_F(ShapeItems, LineHitTest)
{
    const PrintLine line(0, 0, 100, 0, nullptr);
    const struct {
        int x, y;
        bool hit;
    } cases[] = {
        {50, 1, true}, {103, -2, true}, {50, 10, false}, {150, 0, true}, {-3, 3, true}, {50, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(line.InItem(c.x, c.y), c.hit);
    }
    // Near an end also counts where the straight line is far.
    const PrintLine steep(10, 10, 12, 60, nullptr);
    EXPECT_TRUE(steep.InItem(7, 13));
    EXPECT_FALSE(steep.InItem(20, 30));
}

TEST_F(ShapeItems, LineEndHandles)
{
    auto band = std::make_shared<TestBand>();
    const struct {
        double x1, y1, x2, y2;
        qint64 index;
        int x, y;
        const char* handle;
    } cases[] = {
        {10, 10, 60, 40, 0, 61, 38, "LineRight"},
        {10, 10, 60, 40, 0, 12, 9, "LineLeft"},
        {60, 10, 10, 40, 0, 60, 10, "LineLeft"},
        {50, 10, 50, 40, 0, 50, 40, ""},  // the x test on the start decides
        {10, 10, 60, 40, 2, 61, 58, "LineRight"},
        {10, 10, 60, 40, 2, 61, 38, ""},
        {10, 10, 60, 40, 0, 35, 25, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " index " << c.index);
        band->index = c.index;
        PrintLine line(c.x1, c.y1, c.x2, c.y2, nullptr);
        line.setBand(band);
        EXPECT_EQ(line.OnItemSizingHandle(c.x, c.y), QLatin1String(c.handle));
    }
    EXPECT_EQ(PrintLine(10, 10, 60, 40, nullptr).OnItemSizingHandle(10, 10), QString());  // no band
}

TEST_F(ShapeItems, LineMovesBothEnds)
{
    const struct {
        const char* direction;
        qint64 step, bound;
        QLineF from, to;
    } cases[] = {
        {"Up", -1, 0, QLineF(5, 3, 20, 0.5), QLineF(5, 2, 20, 0)},
        {"Left", -1, 0, QLineF(5, 3, 20, 1), QLineF(5, 3, 20, 1)},
        {"right", 1, 500, QLineF(5, 3, 20, 1), QLineF(6, 3, 21, 1)},
        {"DOWN", 1, 1, QLineF(5, 3, 20, 1), QLineF(5, 4, 20, 2)},
        {"sideways", 1, 500, QLineF(5, 3, 20, 1), QLineF(5, 3, 20, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        PrintLine line(c.from.x1(), c.from.y1(), c.from.x2(), c.from.y2(), nullptr);
        line.Move(QLatin1String(c.direction), c.step, c.bound);
        EXPECT_EQ(QLineF(line.Left(), line.Top(), line.X2, line.Y2()), c.to);
    }
}

TEST_F(ShapeItems, LineDrawsWithAnUnscaledPen)
{
    TestDesigner designer;
    PrintLine line(10, 20, 90, 20, &designer);
    line.LineWidth = 3;
    line.LineColor = QColor(255, 0, 0);
    Canvas c;
    {
        platform::Graphics g(c.image);
        line.Draw(g, 2.0);  // from (20, 40) to (180, 40)
    }
    EXPECT_EQ(c.at(100, 40), 0xFF0000u);
    EXPECT_EQ(c.at(100, 42), 0xFF0000u);
    EXPECT_EQ(c.at(100, 43), 0xFFFFFFu);  // 3 wide, not 6
    EXPECT_EQ(c.at(100, 39), 0xFFFFFFu);
    EXPECT_EQ(c.at(20, 41), 0xFF0000u);
    EXPECT_EQ(c.at(17, 41), 0xFFFFFFu);
    EXPECT_EQ(c.at(10, 20), 0xFFFFFFu);   // nothing at the unscaled place, no boundary frame
    EXPECT_EQ(c.at(50, 25), 0xFFFFFFu);

    line.LineWidth = 0;
    Canvas none;
    {
        platform::Graphics g(none.image);
        line.Draw(g, 1.0);
    }
    EXPECT_EQ(none.at(50, 20), 0xFFFFFFu);

    // Selected: a handle on each end, no frame.
    line.LineWidth = 1;
    line.setSelected(true);
    Canvas sel;
    {
        platform::Graphics g(sel.image);
        line.Draw(g, 1.0);
    }
    EXPECT_EQ(sel.at(7, 17), 0x2F26FAu);
    EXPECT_EQ(sel.at(92, 22), 0x2F26FAu);
}

TEST_F(ShapeItems, CloneOfALineCopiesItsEnds)
{
    PrintLine source(record(R"({"type":"line","uid":"L","position":[1,2,30,40],"LineWidth":5,"LineColor":"&c00FF0000","style":"RedShape"})"),
                     nullptr);
    const PrintItemPtr copy = source.MakeClone();
    EXPECT_EQ(copy->SerializeJSON().toUtf8(), source.SerializeJSON().toUtf8());
    PrintLine other;
    EXPECT_THROW(other.Clone(PrintRect()), platform::TypeMismatchException);
}

// ---- threads

TEST_F(ShapeItems, AWorkerReadsAgainstTheSnapshotItWasGiven)
{
    const StyleSnapshot snapshot = DictStyles()->Snapshot();
    // A later edit of the sheet does not reach the run.
    DictStyles()->Remove(QStringLiteral("RedShape"));

    QString styleSeen, uidSeen, lineStyleSeen;
    QColor lineFill;
    itemtest::onWorker([&] {
        ItemStyleScope styles(snapshot);
        PrintRect rect(record(R"({"type":"rect","uid":"","style":"redshape"})"), nullptr);
        styleSeen = rect.VorlenStyle;
        uidSeen = rect.UID();
        PrintLine line(record(R"({"type":"line","uid":"L","style":"RedShape"})"), nullptr);
        lineStyleSeen = line.VorlenStyle;
        lineFill = line.FillColor();
    });
    EXPECT_EQ(styleSeen, QStringLiteral("RedShape"));
    EXPECT_EQ(uidSeen, QString());
    EXPECT_EQ(lineStyleSeen, QStringLiteral("RedShape"));
    EXPECT_EQ(lineFill, QColor(0, 0, 255));
    EXPECT_EQ(blankNameMessages(), 0);  // no message box from the worker

    // On the main thread without a loaded sheet the read fails as well.
    ResetDictStyles();
    EXPECT_THROW(PrintOval(record(R"({"type":"oval","uid":"x"})"), nullptr), platform::NilObjectException);
}
