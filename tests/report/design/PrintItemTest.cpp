#include "ItemTestSupport.h"
#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "report/design/ItemFactory.h"

using namespace OXB_PrintKit;
using itemtest::rgb;

namespace {

std::shared_ptr<PrintItem> boxItem(double l, double t, double w, double h, IDesigner* canvas = nullptr)
{
    auto item = std::make_shared<PrintItem>(canvas);
    item->setLeft(l);
    item->setTop(t);
    item->setWidth(w);
    item->setHeight(h);
    return item;
}

// An item of another class, for the class tests of the drawing.
class ClassedItem : public PrintItem {
public:
    ClassedItem(ItemClass c, IDesigner* canvas) : PrintItem(canvas), m_class(c) {}
    ItemClass Class() const override { return m_class; }
    QPointF LineEndPoint() const override { return QPointF(60.4, 40.9); }

private:
    ItemClass m_class;
};

QStringList messageTexts(const testsupport::RecordingPrompter& p)
{
    QStringList out;
    for (const auto& d : p.dialogs())
        out << d.message + QStringLiteral(" / ") + d.explanation;
    return out;
}

} // namespace

TEST(PrintItemBase, NewItemDefaultsAndDerivedEdges)
{
    PrintItem item;
    EXPECT_EQ(item.Left(), 0);
    EXPECT_EQ(item.Top(), 0);
    EXPECT_EQ(item.Width(), 100);
    EXPECT_EQ(item.Height(), 14);
    EXPECT_EQ(item.Right(), 100);
    EXPECT_EQ(item.Bottom(), 14);
    EXPECT_TRUE(item.Visible());
    EXPECT_FALSE(item.Locked());
    EXPECT_FALSE(item.Selected());
    EXPECT_EQ(item.FillColor(), QColor(255, 255, 255));
    EXPECT_EQ(item.ForeColor(), QColor(0, 0, 0));
    EXPECT_TRUE(item.UID().isEmpty());
    EXPECT_EQ(item.ParentID(), 0);
    EXPECT_EQ(item.Designer(), nullptr);
    EXPECT_EQ(item.Band(), nullptr);
    item.setTop(30);
    item.setWidth(10);
    EXPECT_EQ(item.Bottom(), 44);
    EXPECT_EQ(item.Right(), 10);
}

TEST(PrintItemBase, PropertiesByNameInTableOrder)
{
    PrintItem item;
    QStringList names;
    for (const ItemProperty& p : item.Properties().list())
        names << QString::fromLatin1(p.name);
    EXPECT_EQ(names, QStringList({"Band", "Bottom", "Designer", "FillColor", "ForeColor", "Height", "Left", "Locked",
                                  "ParentID", "Right", "Selected", "Top", "UID", "Visible", "Width"}));
    item.SetPropertyValue(QStringLiteral("left"), QStringLiteral("12.5"));
    item.SetPropertyValue(QStringLiteral("Visible"), false);
    item.SetPropertyValue(QStringLiteral("FillColor"), QStringLiteral("&cFF000080"));
    EXPECT_EQ(item.Left(), 12.5);
    EXPECT_FALSE(item.Visible());
    EXPECT_EQ(item.FillColor(), QColor(255, 0, 0, 127));
    EXPECT_EQ(item.PropertyValue(QStringLiteral("RIGHT")).toDouble(), 112.5);
    EXPECT_THROW(item.SetPropertyValue(QStringLiteral("Right"), 3), platform::UnsupportedOperationException);
    EXPECT_THROW(item.PropertyValue(QStringLiteral("Nope")), platform::KeyNotFoundException);
    EXPECT_THROW(item.SetPropertyValue(QStringLiteral("FillColor"), QStringLiteral("teal")),
                 platform::TypeMismatchException);
}

TEST(PrintItemBase, UidRuleOnTheMainThread)
{
    testsupport::RecordingPrompter prompter;
    itemtest::TestDesigner canvas;
    auto a = boxItem(0, 0, 10, 10, &canvas);
    auto b = boxItem(0, 0, 10, 10, &canvas);
    canvas.add(a);
    canvas.add(b);
    a->setUID(QStringLiteral("Text1"));  // first name: stored unasked
    b->setUID(QStringLiteral("Text1"));  // also unasked, though taken
    EXPECT_EQ(canvas.questions, 0);
    EXPECT_EQ(b->UID(), "Text1");
    EXPECT_TRUE(prompter.dialogs().isEmpty());

    b->setUID(QStringLiteral("TEXT1"));  // case change of its own name
    EXPECT_EQ(b->UID(), "TEXT1");
    a->setUID(QStringLiteral("Free"));
    EXPECT_EQ(a->UID(), "Free");
    a->setUID(QStringLiteral("text1"));  // b's name in another case
    EXPECT_EQ(a->UID(), "Free");
    a->setUID(QString());
    EXPECT_EQ(a->UID(), "Free");
    EXPECT_EQ(messageTexts(prompter),
              QStringList({"UID is not Unique / That UID is not unique.  Reverting to the old UID.",
                           "UID Cannot be Blank / UID's must have a name."}));

    itemtest::TestBand band(&canvas);
    band.setUID(QStringLiteral("Body"));
    band.setUID(QString());
    EXPECT_TRUE(band.UID().isEmpty());
    EXPECT_EQ(prompter.dialogs().size(), 2);
}

TEST(PrintItemBase, UidRuleOffTheMainThreadStoresSilently)
{
    testsupport::RecordingPrompter prompter;
    itemtest::TestDesigner canvas;
    auto a = boxItem(0, 0, 10, 10, &canvas);
    auto b = boxItem(0, 0, 10, 10, &canvas);
    canvas.add(a);
    canvas.add(b);
    a->setUID(QStringLiteral("Taken"));
    b->setUID(QStringLiteral("Mine"));
    QString afterTaken, afterBlank;
    itemtest::onWorker([&] {
        b->setUID(QStringLiteral("taken"));
        afterTaken = b->UID();
        b->setUID(QString());
        afterBlank = b->UID();
    });
    EXPECT_EQ(afterTaken, "taken");
    EXPECT_TRUE(afterBlank.isEmpty());
    EXPECT_EQ(canvas.questions, 0);
    EXPECT_TRUE(prompter.dialogs().isEmpty());
}

TEST(PrintItemBase, UniqueNamesFromTheCanvas)
{
    itemtest::TestDesigner canvas;
    const QStringList names{"Total1", "Total2", "Field", "x9"};
    for (const QString& n : names) {
        auto item = boxItem(0, 0, 1, 1, &canvas);
        item->setUID(n);
        canvas.add(item);
    }
    PrintItem fresh(&canvas);
    EXPECT_EQ(canvas.GetUniqueName(&fresh, QStringLiteral("Total3")), "Total3");
    EXPECT_EQ(canvas.GetUniqueName(&fresh, QStringLiteral("Total1")), "Total3");
    EXPECT_EQ(canvas.GetUniqueName(&fresh, QStringLiteral("Field")), "Field1");
    EXPECT_EQ(canvas.GetUniqueName(&fresh, QStringLiteral("x9")), "x1");
    EXPECT_EQ(canvas.GetUniqueName(&fresh, QStringLiteral("42")), "1"); // digits only: no base
    EXPECT_EQ(canvas.GetUniqueName(&fresh, QStringLiteral("a1b22")), "a1b1");
    // An item's own name does not count against it.
    EXPECT_EQ(canvas.GetUniqueName(canvas.items[0].get(), QStringLiteral("Total5")), "Total1");
}

TEST(PrintItemBase, CloneCopiesEverythingCommon)
{
    itemtest::TestDesigner canvas;
    auto band = std::make_shared<itemtest::TestBand>(&canvas);
    auto source = boxItem(3, 4, 50, 60, &canvas);
    source->setBand(band);
    source->setSelected(true);
    source->setLocked(true);
    source->setVisible(false);
    source->setParentID(77);
    source->setFillColor(QColor(1, 2, 3));
    source->setForeColor(QColor(4, 5, 6, 7));
    source->setUID(QStringLiteral("Box1"));
    canvas.add(source);
    PrintItemPtr copy = source->MakeClone();
    EXPECT_EQ(copy->Designer(), &canvas);
    EXPECT_EQ(copy->Band(), band);
    EXPECT_EQ(copy->UID(), "Box1");
    EXPECT_TRUE(copy->Selected());
    EXPECT_TRUE(copy->Locked());
    EXPECT_EQ(copy->Output(QString()), source->Output(QString()));
}

TEST(PrintItemBase, InBandIsStrict)
{
    auto band = boxItem(0, 0, 500, 50);
    struct Case { double l, t, w, h; bool in; } cases[] = {
        {1, 1, 10, 10, true}, {0, 1, 10, 10, false}, {1, 0, 10, 10, false},
        {490, 1, 10, 10, false}, {1, 40, 10, 10, false}, {489.9, 39.9, 10, 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boxItem(c.l, c.t, c.w, c.h)->InBand(*band), c.in) << c.l << "," << c.t;
}

TEST(PrintItemBase, CopyableKinds)
{
    const std::pair<ItemClass, bool> cases[] = {
        {ItemClass::Text, true}, {ItemClass::Field, true}, {ItemClass::Constant, true}, {ItemClass::Image, true},
        {ItemClass::Rect, true}, {ItemClass::Oval, true}, {ItemClass::Line, true}, {ItemClass::Barcode, true},
        {ItemClass::Band, false}, {ItemClass::SelectionRect, false}, {ItemClass::Item, false},
    };
    for (const auto& [c, copyable] : cases) {
        ClassedItem item(c, nullptr);
        EXPECT_EQ(IsItemCopyable(&item), copyable) << int(c);
    }
    EXPECT_FALSE(IsItemCopyable(nullptr));
}

// ---- hit tests, handles and moves

TEST(PrintItemHits, SizingHandles)
{
    auto band = std::make_shared<itemtest::TestBand>(nullptr);
    auto item = boxItem(10, 20, 100, 14);
    EXPECT_EQ(item->OnItemSizingHandle(10, 20), "");  // no band yet
    item->setBand(band);
    struct Case { double bandTop; qint64 index; double left, width; qint64 x, y; const char* handle; } cases[] = {
        {0, 0, 10, 100, 7, 17, "UpperLeft"},   {0, 0, 10, 100, 13, 23, "UpperLeft"},
        {0, 0, 10, 100, 6, 20, ""},            {0, 0, 10, 100, 110, 34, "LowerRight"},
        {0, 0, 10, 100, 60, 20, ""},           {0, 0, 10, 100, 113, 17, "UpperRight"},
        {0, 0, 10, 100, 7, 37, "LowerLeft"},   {0, 0, 10, 100, 10, 27, ""},
        {100, 2, 10, 100, 10, 140, "UpperLeft"}, {100, 2, 10, 100, 10, 120, ""},
        {0, 0, 10, 4, 12, 20, "UpperLeft"},    {0, 0, 10, 4, 15, 20, "UpperRight"},
    };
    for (const Case& c : cases) {
        band->setTop(c.bandTop);
        band->index = c.index;
        item->setLeft(c.left);
        item->setWidth(c.width);
        EXPECT_EQ(item->OnItemSizingHandle(c.x, c.y), QString::fromLatin1(c.handle)) << c.x << "," << c.y;
    }
}

TEST(PrintItemHits, RubberBandSelection)
{
    auto item = boxItem(10, 20, 100, 14);
    struct Case { QRectF r; bool hit; } cases[] = {
        {QRectF(110, 15, 20, 20), true},  {QRectF(111, 15, 20, 20), false}, {QRectF(110, 0, 20, 20), false},
        {QRectF(0, 34, 200, 10), true},   {QRectF(0, 0, 10, 20), false},    {QRectF(50, 25, 1, 1), true},
        {QRectF(0, 0, 500, 500), true},   {QRectF(20, 0, 5, 20), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(item->InSelection(c.r), c.hit) << c.r.x() << "," << c.r.y();
        EXPECT_EQ(item->Intersects(c.r), c.hit);
    }
    EXPECT_FALSE(item->InSelection(std::nullopt));
}

TEST(PrintItemHits, PointOnLine)
{
    PrintItem item;
    struct Case { QPointF a, b, c; bool on; } cases[] = {
        {{0, 0}, {10, 10}, {5, 6}, true},  {{0, 0}, {10, 10}, {5, 8}, false}, {{0, 0}, {10, 10}, {20, 21}, true},
        {{5, 0}, {6, 50}, {7, 1000}, true}, {{5, 0}, {6, 50}, {9, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item.IsBetween(c.a, c.b, c.c), c.on) << c.c.x() << "," << c.c.y();
}

TEST(PrintItemHits, KeyboardMoves)
{
    struct Case { const char* dir; qint64 step, bound; double left, top; } cases[] = {
        {"up", -1, 0, 10, 0}, {"Left", -1, 0, 10, 0.5}, {"Right", 1, 0, 10, 0.5}, {"RIGHT", 1, 5, 11, 0.5},
        {"Left", -1, 10, 9, 0.5}, {"Down", 1, 50, 10, 1.5}, {"Up", -1, 3, 10, 3}, {"sideways", 1, 9, 10, 0.5},
    };
    for (const Case& c : cases) {
        auto item = boxItem(10, 0.5, 20, 20);
        item->Move(QString::fromLatin1(c.dir), c.step, c.bound);
        EXPECT_EQ(item->Left(), c.left) << c.dir;
        EXPECT_EQ(item->Top(), c.top) << c.dir;
    }
}

TEST(PrintItemHits, DrawingOrderMoves)
{
    PrintItemList items{boxItem(0, 0, 1, 1), boxItem(0, 0, 1, 1), boxItem(0, 0, 1, 1)};
    auto stranger = boxItem(0, 0, 1, 1);
    EXPECT_FALSE(items[0]->CanMoveBack(items));
    EXPECT_TRUE(items[1]->CanMoveBack(items));
    EXPECT_TRUE(items[2]->CanMoveBack(items));
    EXPECT_TRUE(items[0]->CanMoveForward(items));
    EXPECT_TRUE(items[1]->CanMoveForward(items));
    EXPECT_FALSE(items[2]->CanMoveForward(items));
    EXPECT_FALSE(stranger->CanMoveBack(items));
    EXPECT_FALSE(stranger->CanMoveForward(items));
    PrintItemList alone{stranger};
    EXPECT_FALSE(stranger->CanMoveBack(alone));
    EXPECT_FALSE(stranger->CanMoveForward(alone));
}

// ---- design drawing

namespace {
constexpr QRgb kBlue = 0x2F26FA;
constexpr QRgb kGrey = 0xA7A7A7;
constexpr QRgb kBlackPixel = 0x000000;
constexpr QRgb kWhite = 0xFFFFFF;

int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += rgb(image, x, y) == colour;
    return n;
}
} // namespace

TEST(PrintItemDrawing, SelectionFrameAndHandlesAtScales)
{
    struct Case { double scale; int side, offset; };
    for (const Case& c : {Case{1, 6, 3}, Case{1.5, 9, 4}, Case{0.5, 3, 1}}) {
        itemtest::TestDesigner canvas;
        auto item = boxItem(10, 20, 100, 14, &canvas);
        item->setSelected(true);
        QImage image = itemtest::whiteImage(260, 120);
        {
            platform::Graphics g(image);
            item->Draw(g, c.scale);
        }
        const int l = int(10 * c.scale), t = int(20 * c.scale);
        const int r = int(10 * c.scale + 100 * c.scale), b = int(20 * c.scale + 14 * c.scale);
        for (auto [x, y] : {std::pair{l, t}, {l, b}, {r, t}, {r, b}}) {
            EXPECT_EQ(rgb(image, x - c.offset, y - c.offset), kBlue) << c.scale << " " << x << "," << y;
            EXPECT_EQ(rgb(image, x - c.offset + c.side - 1, y - c.offset + c.side - 1), kBlue) << c.scale;
            EXPECT_EQ(rgb(image, x - c.offset + c.side, y - c.offset + c.side), kWhite) << c.scale;
        }
        EXPECT_EQ(countColour(image, kBlue), 4 * c.side * c.side) << c.scale;
        EXPECT_EQ(rgb(image, (l + r) / 2, t), kBlackPixel);
        EXPECT_EQ(rgb(image, (l + r) / 2, b - 1), kBlackPixel);
        EXPECT_EQ(rgb(image, (l + r) / 2, t + 2), kWhite);
    }
}

TEST(PrintItemDrawing, WhatEachClassDraws)
{
    // Counts of blue handle pixels and grey/black frame pixels per case.
    struct Case { ItemClass cls; bool selected, locked, boundaries; int blue; bool black, grey; } cases[] = {
        {ItemClass::Text, true, true, true, 0, true, false},       // locked: outline, no handles
        {ItemClass::Line, true, true, true, 72, false, false},     // lines: two end squares, locked or not
        {ItemClass::Rect, true, false, true, 144, false, false},   // rectangles draw their own outline
        {ItemClass::Rect, false, false, true, 0, false, false},
        {ItemClass::Band, true, false, true, 0, false, false},
        {ItemClass::Band, false, false, true, 0, false, false},
        {ItemClass::Line, false, false, true, 0, false, false},
        {ItemClass::Oval, false, false, false, 0, false, false},
        {ItemClass::Oval, false, false, true, 0, false, true},
        {ItemClass::SelectionRect, false, false, false, 0, false, true},
        {ItemClass::Item, true, false, true, 144, true, false},
        {ItemClass::Text, false, false, true, 0, false, true},
    };
    for (const Case& c : cases) {
        itemtest::TestDesigner canvas;
        canvas.showBoundaries = c.boundaries;
        ClassedItem item(c.cls, &canvas);
        item.setLeft(10);
        item.setTop(20);
        item.setSelected(c.selected);
        item.setLocked(c.locked);
        QImage image = itemtest::whiteImage(260, 120);
        QColor after;
        {
            platform::Graphics g(image);
            g.setForeColor(QColor(9, 8, 7));
            item.Draw(g, 1.0);
            after = g.ForeColor();
        }
        const std::string what = std::to_string(int(c.cls)) + (c.selected ? " selected" : "");
        EXPECT_EQ(countColour(image, kBlue), c.blue) << what;
        EXPECT_EQ(countColour(image, kBlackPixel) > 0, c.black) << what;
        EXPECT_EQ(countColour(image, kGrey) > 0, c.grey) << what;
        if (c.grey) {
            EXPECT_EQ(after, QColor(9, 8, 7)) << what;  // the boundary gives the colour back
        }
    }
}

TEST(PrintItemDrawing, LineHandlesSitOnWholeEnds)
{
    itemtest::TestDesigner canvas;
    ClassedItem line(ItemClass::Line, &canvas);
    line.setLeft(10.7);
    line.setTop(20.9);
    line.setSelected(true);
    QImage image = itemtest::whiteImage(120, 80);
    {
        platform::Graphics g(image);
        line.Draw(g, 1.0);
    }
    EXPECT_EQ(rgb(image, 7, 17), kBlue);
    EXPECT_EQ(rgb(image, 12, 22), kBlue);
    EXPECT_EQ(rgb(image, 13, 23), kWhite);
    EXPECT_EQ(rgb(image, 57, 37), kBlue);  // (60.4, 40.9) cut to (60, 40)
    EXPECT_EQ(rgb(image, 63, 43), kWhite);
}

TEST(PrintItemDrawing, TinyScaleDrawsEmptyHandles)
{
    auto item = boxItem(100, 100, 100, 14);
    item->setSelected(true);
    QImage image = itemtest::whiteImage(60, 40);
    {
        platform::Graphics g(image);
        item->Draw(g, 0.1);
    }
    EXPECT_EQ(countColour(image, kBlue), 0);
    EXPECT_GT(countColour(image, kBlackPixel), 0);
}

TEST(PrintItemBase, OutputDump)
{
    PrintItem item;
    item.setUID(QStringLiteral("A1"));
    const QString plain = item.Output(QString());
    EXPECT_TRUE(plain.startsWith(QStringLiteral("OXB_PrintKit.PrintItem||Bottom^^14__FillColor^^&cFFFFFF00__"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("__UID^^A1__Visible^^True__Width^^100"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("Band^^")));
    EXPECT_TRUE(item.Output(QStringLiteral("abc")).startsWith(QStringLiteral("abc&OXB_PrintKit.PrintItem||")));
}

// ---- the factory and the record frame

namespace {

class FrameItem : public PrintItem {
public:
    using PrintItem::PrintItem;
    QString TypeName() const override { return QStringLiteral("frametest"); }
    static PrintItemPtr make(IDesigner* canvas) { return std::make_shared<FrameItem>(canvas); }
    static PrintItemPtr read(const platform::JSONItem& record, IDesigner* canvas)
    {
        auto item = std::make_shared<FrameItem>(canvas);
        item->ReadFrameFlags(record);
        item->ReadFramePosition(record, false);
        return item;
    }
};

} // namespace

TEST(ItemFactoryTest, FrameRoundTripAndUnknownTypes)
{
    testsupport::RecordingPrompter prompter;
    ItemFactory::Register(QStringLiteral("frametest"), &FrameItem::make, &FrameItem::read);
    EXPECT_TRUE(ItemFactory::IsKnown(QStringLiteral("FrameTest")));
    itemtest::TestDesigner canvas;
    EXPECT_EQ(ItemFactory::Create(QStringLiteral("frametest"), &canvas)->Designer(), &canvas);
    EXPECT_EQ(ItemFactory::Create(QStringLiteral("nosuch"), &canvas), nullptr);

    const QByteArray text =
        R"({"type":"frametest","uid":"F\/1","Locked":true,"visible":false,"position":[12.5,3.0,100.0,14.0]})";
    PrintItemPtr item = ItemFactory::FromJSON(platform::JSONItem::parse(text), &canvas);
    EXPECT_EQ(item->UID(), "F/1");
    EXPECT_TRUE(item->Locked());
    EXPECT_FALSE(item->Visible());
    EXPECT_EQ(item->Left(), 12.5);
    EXPECT_EQ(item->SerializeJSON().toUtf8(), text);

    // Only "type": the defaults, and on the main thread the blank name is
    // refused once.
    EXPECT_TRUE(prompter.dialogs().isEmpty());
    PrintItemPtr bare = ItemFactory::FromJSON(platform::JSONItem::parse(QByteArray(R"({"type":"frametest"})")), nullptr);
    EXPECT_EQ(messageTexts(prompter), QStringList{"UID Cannot be Blank / UID's must have a name."});
    EXPECT_EQ(bare->SerializeJSON().toUtf8(),
              QByteArray(R"({"type":"frametest","uid":"","Locked":false,"visible":true,"position":[0.0,0.0,100.0,14.0]})"));

    for (const char* bad : {R"({"type":"gizmo"})", R"({"uid":"x"})", R"({"type":7})"}) {
        try {
            ItemFactory::FromJSON(platform::JSONItem::parse(QByteArray(bad)), nullptr);
            ADD_FAILURE() << bad;
        } catch (const platform::UnsupportedFormatException& e) {
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    // A position that is not an array of four numbers fails the read.
    for (const char* bad : {R"({"type":"frametest","position":5})", R"({"type":"frametest","position":[1,2,3]})",
                            R"({"type":"frametest","position":[1,2,3,{}]})", R"({"type":"frametest","Locked":[]})"})
        EXPECT_THROW(ItemFactory::FromJSON(platform::JSONItem::parse(QByteArray(bad)), nullptr),
                     platform::RuntimeException)
            << bad;
}
