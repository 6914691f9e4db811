#include "BandTestSupport.h"

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"

#include <QThread>

using namespace OXB_PrintKit;
using bandtest::band;
using bandtest::item;
using platform::JSONItem;

namespace {

// A band with every setting away from its default and one item of every kind
// the factory knows.
BandPtr fullBand()
{
    auto b = band(QStringLiteral("Break"), QStringLiteral("orders.customer/region"));
    b->Index = 2;
    b->setLeft(36);
    b->setTop(118);
    b->setHeight(42);
    b->BorderTop = b->BorderBottom = b->Alternate = b->PageBreak = b->RepeatEachPage = true;
    b->setLocked(true);
    b->setFillColor(platform::colorFromValue(0x10FFEE00u));
    b->AlternateColor = platform::colorFromValue(0x00A0B0C0u);
    b->setOrderBy(QStringLiteral("orders.date DESC"));
    b->setScript(QStringLiteral("SC_SetText(\"Total\", \"x\")\nIf 1 < 2 Then\nEnd If"));
    b->setLimit(12);
    double x = 0;
    for (const QString& type : bandtest::itemKinds())
        b->AppendItem(item(type, x += 20, 4, 60, 14, QStringLiteral("item_") + type));
    return b;
}

QString text(const PrintBand& b) { return b.SerializeJSON().ToString(); }

JSONItem record(const QString& json) { return JSONItem::parse(json); }

} // namespace

TEST(BandJson, WriteReadWriteGivesTheSameBytes)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    const BandPtr b = fullBand();
    ASSERT_GE(b->Items().size(), 1);
    // A shape item made without a style takes the default style's name when
    // its record is read, so the file form is the one that must stay the same.
    const QString first = text(*PrintBand::FromJSON(JSONItem::parse(text(*b))));
    const BandPtr back = PrintBand::FromJSON(JSONItem::parse(first));
    EXPECT_EQ(text(*back).toStdString(), first.toStdString());
    EXPECT_EQ(back->Items().size(), b->Items().size());
    for (int i = 0; i < b->Items().size(); ++i) {
        EXPECT_EQ(back->ItemAtIndex(i)->Class(), b->ItemAtIndex(i)->Class());
        EXPECT_EQ(back->ItemAtIndex(i)->Band(), back);
    }
    // Values the writer keeps as they are.
    EXPECT_EQ(platform::colorToValue(back->FillColor()), 0x10FFEE00u);
    EXPECT_EQ(platform::colorToValue(back->AlternateColor), 0x00A0B0C0u);
    EXPECT_EQ(back->OrderBy(), QStringLiteral("orders.date DESC"));
    EXPECT_EQ(back->Script(), b->Script());
    EXPECT_EQ(back->Index, 2);
    EXPECT_EQ(back->Limit(), 12);
    EXPECT_TRUE(back->Locked());
}

TEST(BandJson, KeysInTheWritersOrderWithoutWidth)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    const BandPtr b = fullBand();
    b->setTop(118.5); // written as the band holds it
    b->setHeight(42.25);
    const JSONItem o = b->SerializeJSON();
    EXPECT_EQ(o.Names(), (QStringList{"type", "index", "left", "top", "height", "borderTop", "borderBottom", "fillcolor",
                                      "alternate", "alternateColor", "groupBy", "orderBy", "Locked", "visible",
                                      "pageBreak", "repeatEachPage", "script", "limit", "Items"}));
    const QString t = o.ToString();
    EXPECT_TRUE(t.startsWith(QStringLiteral("{\"type\":\"Break\",\"index\":2,\"left\":36.0,\"top\":118.5,\"height\":42.25,"
                                            "\"borderTop\":true,\"borderBottom\":true,\"fillcolor\":\"&cFFEE0010\",")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("\"groupBy\":\"orders.customer\\/region\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("\"limit\":12,\"Items\":[{")));
}

TEST(BandJson, ABandWithoutItemsIsWrittenHidden)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto b = band(QStringLiteral("Header"));
    ASSERT_TRUE(b->Visible());
    const QString t = text(*b);
    EXPECT_TRUE(t.contains(QStringLiteral("\"visible\":false,\"pageBreak\"")));
    EXPECT_TRUE(t.endsWith(QStringLiteral("\"Items\":{}}"))) << t.toStdString();
    EXPECT_TRUE(b->Visible()) << "writing changes nothing on the band";
    const BandPtr back = PrintBand::FromJSON(JSONItem::parse(t));
    EXPECT_FALSE(back->Visible());
    EXPECT_TRUE(back->Items().isEmpty());
}

TEST(BandJson, DefaultsOfARecordWithTypeOnly)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    for (const char* json : {R"({"type":"Body","Items":[]})", R"({"type":"Body"})", R"({"type":"Body","Items":{}})"}) {
        const BandPtr b = PrintBand::FromJSON(record(QString::fromLatin1(json)));
        EXPECT_EQ(b->BandType(), QStringLiteral("Body"));
        EXPECT_EQ(b->Left(), 0);
        EXPECT_EQ(b->Top(), 0);
        EXPECT_EQ(b->Width(), 100);
        EXPECT_EQ(b->Height(), 40);
        EXPECT_EQ(b->Index, -1);
        EXPECT_EQ(b->Limit(), 0);
        EXPECT_TRUE(b->Visible());
        EXPECT_EQ(platform::colorToValue(b->FillColor()), 0xFFFFFFFFu) << json;
        EXPECT_EQ(platform::colorToValue(b->AlternateColor), 0xFFFFFFFFu);
        EXPECT_FALSE(b->BorderTop || b->BorderBottom || b->Alternate || b->Locked() || b->PageBreak
                     || b->RepeatEachPage);
        EXPECT_TRUE(b->GroupBy().isEmpty() && b->OrderBy().isEmpty() && b->Script().isEmpty());
        EXPECT_TRUE(b->Items().isEmpty());
        EXPECT_TRUE(b->Details().isNil());
    }
    // A new band is opaque white; a read one without colours is not.
    EXPECT_EQ(platform::colorToValue(PrintBand::Create()->FillColor()), 0x00FFFFFFu);
}

TEST(BandJson, KeysMatchExactlyKindsIgnoreCase)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto t = item(QStringLiteral("text"), 5, 6, 70, 14, QStringLiteral("T1"));
    JSONItem r = t->SerializeJSON();
    r.setValue(QStringLiteral("type"), QStringLiteral("TEXT"));
    JSONItem o = record(QStringLiteral(R"({"type":"Body","locked":true,"Visible":false,"Height":7,"top":10.9})"));
    JSONItem items = JSONItem::newArray();
    items.Append(QVariant::fromValue(r));
    o.setValue(QStringLiteral("Items"), QVariant::fromValue(items));
    const BandPtr b = PrintBand::FromJSON(o);
    EXPECT_FALSE(b->Locked());
    EXPECT_TRUE(b->Visible());
    EXPECT_EQ(b->Height(), 40);
    EXPECT_EQ(b->Top(), 10) << "positions are read as whole numbers";
    ASSERT_EQ(b->Items().size(), 1);
    EXPECT_EQ(b->ItemAtIndex(0)->Class(), ItemClass::Text);
    EXPECT_EQ(b->ItemAtIndex(0)->UID(), QStringLiteral("T1"));
}

TEST(BandJson, ABadItemFailsTheWholeBand)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto good = item(QStringLiteral("constant"), 0, 0, 10, 10)->SerializeJSON().ToString();
    const struct {
        QString json;
        QString mentions;
    } cases[] = {
        {QStringLiteral(R"({"type":"Body","Items":[%1,{"type":"sparkline"}]})").arg(good), QStringLiteral("sparkline")},
        {QStringLiteral(R"({"type":"Body","Items":[%1,{"uid":"x"}]})").arg(good), QStringLiteral("type")},
        {QStringLiteral(R"({"type":"Body","Items":[%1,7]})").arg(good), QStringLiteral("Item 2")},
        {QStringLiteral(R"({"type":"Body","Items":"none"})"), QStringLiteral("Items")},
        {QStringLiteral(R"({"type":"Body","Items":{"type":"text"}})"), QStringLiteral("Items")},
    };
    for (const auto& c : cases) {
        try {
            PrintBand::FromJSON(record(c.json));
            ADD_FAILURE() << "loaded " << c.json.toStdString();
        } catch (const platform::RuntimeException& e) {
            EXPECT_TRUE(e.Message().contains(c.mentions, Qt::CaseInsensitive))
                << e.Message().toStdString() << " for " << c.json.toStdString();
        }
    }
    // A paste of such a list appends nothing.
    auto target = band(QStringLiteral("Body"));
    target->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10));
    EXPECT_ANY_THROW(target->DeserializeItems(record(QStringLiteral(R"({"type":"Body","Items":[%1,{"type":"nope"}]})")
                                                         .arg(good))
                                                  .Value(QStringLiteral("Items")),
                                              nullptr, 5, true));
    EXPECT_EQ(target->Items().size(), 1);
}

TEST(BandJson, OpeningAnOldFileMovesItemsByTheOldMargin)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto src = band(QStringLiteral("Body"));
    src->AppendItem(item(QStringLiteral("text"), 100, 20, 50, 14));
    // A line's end moves with its start (where the line kind is built in).
    const bool lines = ItemFactory::IsKnown(QStringLiteral("line"));
    auto line = lines ? item(QStringLiteral("line"), 100, 30, 200, 1) : item(QStringLiteral("constant"), 100, 30, 200, 1);
    if (lines)
        line->SetPropertyValue(QStringLiteral("X2"), 300.0);
    src->AppendItem(line);
    const JSONItem o = src->SerializeJSON();

    struct Case {
        const char* what;
        std::optional<double> version; // no details at all when empty
        double left;
        double x2;
    };
    const Case cases[] = {
        {"version 2.0.9 reads as 2", 2.0, 100, 300},
        {"version 2.5", 2.5, 100, 300},
        {"version 1.5", 1.5, 64, 264},
        {"no version key", 0.0, 64, 264},
        {"report run: no details", std::nullopt, 100, 300},
    };
    for (const Case& c : cases) {
        platform::Dictionary details = platform::Dictionary::nil();
        if (c.version) {
            details = platform::Dictionary();
            details.setValue(QStringLiteral("VorlenVersion"), *c.version);
            details.setValue(QStringLiteral("OldLeftMargin"), 36.0);
        }
        const BandPtr b = PrintBand::FromJSON(JSONItem::parse(o.ToString()), nullptr, details);
        EXPECT_EQ(b->ItemAtIndex(0)->Left(), c.left) << c.what;
        EXPECT_EQ(b->ItemAtIndex(0)->Top(), 20) << c.what;
        EXPECT_EQ(b->ItemAtIndex(1)->Left(), c.left) << c.what;
        if (lines) {
            EXPECT_EQ(b->ItemAtIndex(1)->PropertyValue(QStringLiteral("X2")).toDouble(), c.x2) << c.what;
        }
        // A paste into such a band comes in at the copied place plus 5.
        b->DeserializeItems(QVariant::fromValue(JSONItem::parse(o.ToString()).Value(QStringLiteral("Items"))), nullptr, 5,
                            true);
        EXPECT_EQ(b->ItemAtIndex(2)->Left(), 105) << c.what;
    }
}

// A UID made only of digits has no base to keep: a clash gives "1", "2", ...
TEST(BandJson, ADigitsOnlyUidThatClashesStartsAgainFromOne)
{
    testsupport::RecordingPrompter prompter;
    bandtest::BandCanvas canvas;
    auto earlier = band(QStringLiteral("Header"), QString(), &canvas);
    earlier->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("123")));
    earlier->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("7")));
    canvas.bands << earlier;
    auto src = band(QStringLiteral("Body"));
    src->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("123")));
    src->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("7")));
    const BandPtr opened = PrintBand::FromJSON(JSONItem::parse(text(*src)), &canvas);
    EXPECT_EQ(opened->ItemAtIndex(0)->UID(), QStringLiteral("1"));
    EXPECT_EQ(opened->ItemAtIndex(1)->UID(), QStringLiteral("1")); // this band's own items do not count
    canvas.bands << opened;
    opened->DeserializeItems(JSONItem::parse(text(*src)).Value(QStringLiteral("Items")), &canvas, 5, true);
    EXPECT_EQ(opened->ItemAtIndex(2)->UID(), QStringLiteral("2"));
    EXPECT_EQ(opened->ItemAtIndex(3)->UID(), QStringLiteral("3"));
}

TEST(BandJson, UidsAreCheckedAgainstTheCanvas)
{
    testsupport::RecordingPrompter prompter;
    bandtest::BandCanvas canvas;
    auto earlier = band(QStringLiteral("Header"), QString(), &canvas);
    earlier->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("Total3")));
    earlier->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("Total1")));
    canvas.bands << earlier;

    auto src = band(QStringLiteral("Body"));
    src->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("TOTAL3")));
    src->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("Price")));
    src->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("Price")));
    src->AppendItem(item(QStringLiteral("constant"), 0, 0, 10, 10, QStringLiteral("Note")));
    const QString json = text(*src);

    // Opening: earlier bands count, this band's own items do not.
    const BandPtr opened = PrintBand::FromJSON(JSONItem::parse(json), &canvas);
    EXPECT_EQ(opened->ItemAtIndex(0)->UID(), QStringLiteral("TOTAL2"));
    EXPECT_EQ(opened->ItemAtIndex(1)->UID(), QStringLiteral("Price"));
    EXPECT_EQ(opened->ItemAtIndex(2)->UID(), QStringLiteral("Price"));
    EXPECT_EQ(opened->ItemAtIndex(0)->Designer(), &canvas);
    canvas.bands << opened;

    // Pasting: the target is on the canvas, so each pasted item also meets
    // the ones pasted before it.
    const QVariant items = JSONItem::parse(json).Value(QStringLiteral("Items"));
    opened->DeserializeItems(items, &canvas, 5, true);
    ASSERT_EQ(opened->Items().size(), 8);
    EXPECT_EQ(opened->ItemAtIndex(4)->UID(), QStringLiteral("TOTAL4"));
    EXPECT_EQ(opened->ItemAtIndex(5)->UID(), QStringLiteral("Price1"));
    EXPECT_EQ(opened->ItemAtIndex(6)->UID(), QStringLiteral("Price2"));
    for (int i = 4; i < 8; ++i) {
        EXPECT_TRUE(opened->ItemAtIndex(i)->Selected());
        EXPECT_EQ(opened->ItemAtIndex(i)->Left(), 5);
        EXPECT_EQ(opened->ItemAtIndex(i)->Top(), 5);
        EXPECT_EQ(opened->ItemAtIndex(i)->Band(), opened);
    }
    EXPECT_FALSE(opened->ItemAtIndex(0)->Selected());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(prompter.dialogs().isEmpty());
}

TEST(BandJson, AReportRunLoadsOnItsWorkerWithoutCanvasOrBoxes)
{
    testsupport::RecordingPrompter prompter;
    const QString json = text(*fullBand());
    BandPtr loaded;
    QString failure;
    QThread* t = QThread::create([&] {
        try {
            loaded = PrintBand::FromJSON(JSONItem::parse(json));
            loaded->setUID(QString()); // a band may go without a name
            for (const PrintItemPtr& i : loaded->Items())
                i->setUID(QStringLiteral("same")); // no canvas: stored as given
        } catch (const platform::RuntimeException& e) {
            failure = e.Message();
        }
    });
    t->start();
    t->wait();
    delete t;
    ASSERT_TRUE(loaded) << failure.toStdString();
    EXPECT_EQ(loaded->Items().size(), fullBand()->Items().size());
    for (const PrintItemPtr& i : loaded->Items()) {
        EXPECT_EQ(i->UID(), QStringLiteral("same"));
        EXPECT_EQ(i->Designer(), nullptr);
    }
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(prompter.dialogs().isEmpty());
}
