#include "BandTestSupport.h"

#include "TestSupport.h"
#include "platform/Exceptions.h"

#include <QThread>

using namespace OXB_PrintKit;
using bandtest::band;
using bandtest::field;
using bandtest::item;

TEST(PrintBandModel, CompareLooksAtKindGroupAndOrderOnly)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    struct Case {
        const char* type;
        const char* group;
        const char* order;
        qint64 expected;
    };
    const Case cases[] = {
        {"Break", "orders.customer", "orders.date", 0},
        {"BREAK", "Orders.Customer", "ORDERS.DATE", 0},
        {"Trailing", "orders.customer", "orders.date", -1},
        {"Break", "orders.region", "orders.date", -1},
        {"Break", "orders.customer", "orders.date DESC", -1},
    };
    auto a = band(QStringLiteral("Break"), QStringLiteral("orders.customer"));
    a->setOrderBy(QStringLiteral("orders.date"));
    a->setHeight(50);
    a->setScript(QStringLiteral("x = 1"));
    a->AppendItem(field(QStringLiteral("orders.amount")));
    for (const Case& c : cases) {
        auto b = band(QString::fromLatin1(c.type), QString::fromLatin1(c.group));
        b->setOrderBy(QString::fromLatin1(c.order));
        b->setHeight(12);
        EXPECT_EQ(a->Compare(b), c.expected) << c.type << " " << c.group << " " << c.order;
        EXPECT_EQ(b->Compare(a), c.expected);
    }
    EXPECT_EQ(a->Compare(BandPtr()), -1);
}

TEST(PrintBandModel, TrailingBandIsTheFirstWithTheSameGroup)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto brk = band(QStringLiteral("Break"), QStringLiteral("orders.customer"));
    auto other = band(QStringLiteral("Trailing"), QStringLiteral("orders.region"));
    auto first = band(QStringLiteral("trailing"), QStringLiteral("ORDERS.customer"));
    auto second = band(QStringLiteral("Trailing"), QStringLiteral("orders.customer"));
    auto sameGroupBreak = band(QStringLiteral("Break"), QStringLiteral("orders.customer"));
    const BandList bands{brk, sameGroupBreak, other, first, second};
    EXPECT_EQ(PrintBand::GetTrailingBand(bands, *brk), first);
    EXPECT_EQ(PrintBand::GetTrailingBand({brk, other}, *brk), nullptr);
    EXPECT_EQ(PrintBand::GetTrailingBand({}, *brk), nullptr);
}

TEST(PrintBandModel, SortByTopUsesWholeNumberKeysInTheCallersList)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto a = band(QStringLiteral("A"));
    auto b = band(QStringLiteral("B"));
    auto c = band(QStringLiteral("C"));
    a->setTop(128);
    b->setTop(18);
    c->setTop(48);
    BandList bands{a, b, c};
    PrintBand::SortBandsByTop(bands);
    EXPECT_EQ(bands, (BandList{b, c, a}));

    // 40.9 and 40.2 share the key 40, so their order stays.
    auto d = band(QStringLiteral("D"));
    auto e = band(QStringLiteral("E"));
    d->setTop(40.9);
    e->setTop(40.2);
    BandList tied{d, e, b};
    PrintBand::SortBandsByTop(tied);
    EXPECT_EQ(tied, (BandList{b, d, e}));

    BandList none;
    PrintBand::SortBandsByTop(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(PrintBandModel, ScriptIsTrimmedAndStraightenedOrderByIsNot)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto b = band(QStringLiteral("Body"));
    b->setScript(QStringLiteral("\n\n\t SC_SetStyle(\u201Cname\u201D, \u2018x\u2019)  \r\n\n"));
    EXPECT_EQ(b->Script(), QStringLiteral("SC_SetStyle(\"name\", \u2018x\u2019)"));
    b->SetPropertyValue(QStringLiteral("script"), QStringLiteral("  \u201Ca\u201D  "));
    EXPECT_EQ(b->Script(), QStringLiteral("\"a\"")) << "the inspector writes through the setter";
    b->setOrderBy(QStringLiteral("  orders.date DESC "));
    EXPECT_EQ(b->OrderBy(), QStringLiteral("  orders.date DESC "));
}

TEST(PrintBandModel, PaddingAndHeaderFooterKinds)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto b = band(QStringLiteral("Body"));
    EXPECT_EQ(b->PaddingTop(), 10000);
    b->AppendItem(item(QStringLiteral("text"), 0, 30, 10, 10));
    b->AppendItem(item(QStringLiteral("constant"), 0, 12.7, 10, 10));
    EXPECT_EQ(b->PaddingTop(), 12);
    b->setHeight(49.9);
    EXPECT_EQ(b->PaddingBottom(), 49);
    EXPECT_EQ(b->PropertyValue(QStringLiteral("PaddingTop")).toLongLong(), 12);

    const std::pair<const char*, bool> kinds[] = {
        {"ReportHeader", true}, {"header", true}, {"FOOTER", true}, {"reportfooter", true},
        {"Break", false},       {"Body", false},  {"Trailing", false}, {"", false},
    };
    for (const auto& [type, expected] : kinds)
        EXPECT_EQ(band(QString::fromLatin1(type))->IsHeaderFooter(), expected) << type;
}

TEST(PrintBandModel, PropertiesByNameBaseFirst)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    const auto& list = PrintBand::ClassProperties().list();
    const auto& base = PrintItem::ClassProperties().list();
    ASSERT_GT(list.size(), base.size());
    for (size_t i = 0; i < base.size(); ++i)
        EXPECT_STREQ(list[i].name, base[i].name);
    auto b = band(QStringLiteral("Break"));
    const struct {
        const char* name;
        QVariant value;
    } writes[] = {
        {"BandType", QStringLiteral("Trailing")}, {"GroupBy", QStringLiteral("a.b")}, {"OrderBy", QStringLiteral("a.c")},
        {"Limit", qint64(25)},                    {"Alternate", true},                {"BorderTop", true},
        {"BorderBottom", true},                   {"PageBreak", true},                {"RepeatEachPage", true},
        {"Height", 77.0},                         {"Visible", false},
    };
    for (const auto& w : writes) {
        b->SetPropertyValue(QString::fromLatin1(w.name), w.value);
        EXPECT_EQ(b->PropertyValue(QString::fromLatin1(w.name)), w.value) << w.name;
    }
    EXPECT_EQ(b->BandType(), QStringLiteral("Trailing"));
    EXPECT_EQ(b->Limit(), 25);
    EXPECT_THROW(b->SetPropertyValue(QStringLiteral("PaddingTop"), 3), platform::UnsupportedOperationException);
}

TEST(PrintBandModel, AppendAndRemoveItems)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    auto a = band(QStringLiteral("Body"));
    auto b = band(QStringLiteral("Footer"));
    auto t = item(QStringLiteral("text"), 1, 2, 3, 4);
    a->AppendItem(t);
    EXPECT_EQ(t->Band(), a);
    EXPECT_FALSE(b->RemoveItem(t));
    EXPECT_EQ(a->Items().size(), 1);
    EXPECT_EQ(b->Items().size(), 0);

    b->AppendItem(t); // the canvas removes it from the old band itself
    EXPECT_EQ(a->Items().size(), 1);
    EXPECT_EQ(b->Items().size(), 1);
    EXPECT_EQ(t->Band(), b);

    EXPECT_TRUE(a->RemoveItem(t));
    EXPECT_TRUE(a->Items().isEmpty());
    EXPECT_EQ(t->Band(), b);
    EXPECT_THROW(a->ItemAtIndex(0), platform::OutOfBoundsException);
    EXPECT_THROW(a->AppendItem(nullptr), platform::NilObjectException);

    // Items() is the band's own list.
    b->Items().clear();
    EXPECT_TRUE(b->Items().isEmpty());
}

TEST(PrintBandModel, CloneCopiesSettingsAndMakesNewItems)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    bandtest::BandCanvas canvas;
    auto src = band(QStringLiteral("Break"), QStringLiteral("orders.customer"), &canvas);
    src->setOrderBy(QStringLiteral("orders.date"));
    src->setScript(QStringLiteral("x = 1"));
    src->setLimit(9);
    src->Index = 3;
    src->MinimumHeight = 22;
    src->PageBreak = src->RepeatEachPage = src->BorderTop = src->BorderBottom = src->Alternate = true;
    src->AlternateColor = QColor(1, 2, 3);
    src->setFillColor(QColor(4, 5, 6));
    src->setTop(40);
    src->setHeight(60);
    src->setUID(QStringLiteral("GroupHead"));
    // Every kind the factory makes (field, text and constant at least).
    const QStringList kinds = bandtest::itemKinds();
    ASSERT_GE(kinds.size(), 3);
    for (int n = 0; n < kinds.size(); ++n)
        src->AppendItem(item(kinds[n], 10.0 * n, 5, 50, 12, QStringLiteral("I%1").arg(n + 1)));
    auto trailing = band(QStringLiteral("Trailing"), QStringLiteral("orders.customer"));
    src->setTrailingBand(trailing);
    src->setHeaderBand(trailing);

    const BandPtr copy = src->Clone();
    EXPECT_EQ(copy->Designer(), &canvas);
    EXPECT_EQ(copy->UID(), QStringLiteral("GroupHead"));
    EXPECT_EQ(copy->Compare(src), 0);
    EXPECT_EQ(copy->Script(), src->Script());
    EXPECT_EQ(copy->Limit(), 9);
    EXPECT_EQ(copy->Index, 3);
    EXPECT_EQ(copy->MinimumHeight, 22);
    EXPECT_TRUE(copy->PageBreak && copy->RepeatEachPage && copy->BorderTop && copy->BorderBottom && copy->Alternate);
    EXPECT_EQ(copy->AlternateColor, QColor(1, 2, 3));
    EXPECT_EQ(copy->FillColor(), QColor(4, 5, 6));
    EXPECT_EQ(copy->Top(), 40);
    EXPECT_EQ(copy->Height(), 60);
    EXPECT_EQ(copy->TrailingBand(), nullptr);
    EXPECT_EQ(copy->HeaderBand(), nullptr);
    ASSERT_EQ(copy->Items().size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        const PrintItemPtr a = src->ItemAtIndex(i);
        const PrintItemPtr b = copy->ItemAtIndex(i);
        EXPECT_NE(a, b);
        EXPECT_EQ(b->Class(), a->Class()) << kinds[i].toStdString();
        EXPECT_EQ(b->SerializeJSON().ToString(), a->SerializeJSON().ToString());
        EXPECT_EQ(b->UID(), a->UID());
        EXPECT_EQ(b->Band(), copy);
        EXPECT_EQ(b->Left(), a->Left());
    }
    // The copy's items are its own.
    const int f = kinds.indexOf(QStringLiteral("field"));
    ASSERT_GE(f, 0);
    copy->ItemAtIndex(f)->setLeft(300);
    copy->ItemAtIndex(f)->SetPropertyValue(QStringLiteral("FieldName"), QStringLiteral("x.y"));
    EXPECT_EQ(src->ItemAtIndex(f)->Left(), 10.0 * f);
    EXPECT_EQ(src->ItemAtIndex(f)->PropertyValue(QStringLiteral("FieldName")).toString(), QString());
    EXPECT_EQ(src->ItemAtIndex(f)->Band(), src);
}

TEST(PrintBandModel, CloneLeavesOutObjectsThatAreNoItemKind)
{
    testsupport::RecordingPrompter prompter;
    auto src = band(QStringLiteral("Body"));
    src->AppendItem(item(QStringLiteral("text"), 0, 0, 10, 10, QStringLiteral("T1")));
    src->Items().append(band(QStringLiteral("Body"))); // a band is no item
    src->AppendItem(item(QStringLiteral("constant"), 0, 0, 10, 10, QStringLiteral("C1")));
    const BandPtr copy = src->Clone();
    ASSERT_EQ(copy->Items().size(), 2);
    EXPECT_EQ(copy->ItemAtIndex(1)->Class(), ItemClass::Constant);
    const auto shown = [&] {
        QStringList out = prompter.messages();
        for (const auto& d : prompter.dialogs())
            out << d.message;
        return out;
    };
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Unknown object OXB_PrintKit.PrintBand.Constructor")});

    // Off the main thread the note goes to the log; no box is shown.
    BandPtr workerCopy;
    QThread* t = QThread::create([&] { workerCopy = src->Clone(); });
    t->start();
    t->wait();
    delete t;
    ASSERT_TRUE(workerCopy);
    EXPECT_EQ(workerCopy->Items().size(), 2);
    EXPECT_EQ(shown().size(), 1);
}

TEST(PrintBandModel, LinkedBandsDoNotKeepEachOtherAlive)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    std::weak_ptr<PrintBand> brkWatch, trlWatch, itemBand;
    {
        auto brk = band(QStringLiteral("Break"), QStringLiteral("a.b"));
        auto trl = band(QStringLiteral("Trailing"), QStringLiteral("a.b"));
        brk->setTrailingBand(trl);
        trl->setHeaderBand(brk);
        brk->AppendItem(item(QStringLiteral("text"), 0, 0, 1, 1));
        EXPECT_EQ(brk->TrailingBand(), trl);
        EXPECT_EQ(trl->HeaderBand(), brk);
        brkWatch = brk;
        trlWatch = trl;
    }
    EXPECT_TRUE(brkWatch.expired());
    EXPECT_TRUE(trlWatch.expired());
}

TEST(PrintBandModel, AnswersTheDataKitAndTheStyleSheet)
{
    testsupport::RecordingPrompter quiet; // answers any box an item raises
    // Kinds as report files may spell them.
    auto brk = band(QStringLiteral("break"), QStringLiteral("orders.customer"));
    brk->setLimit(5);
    brk->setOrderBy(QStringLiteral("orders.date"));
    brk->AppendItem(field(QStringLiteral("orders.customer")));
    brk->AppendItem(item(QStringLiteral("text"), 0, 0, 1, 1));
    brk->AppendItem(field(QStringLiteral("orders.amount")));
    auto trl = band(QStringLiteral("TRAILING"), QStringLiteral("orders.customer"));
    trl->AppendItem(field(QStringLiteral("orders.total")));
    const PrintBandList dataBands = AsDataBands({brk, trl});
    const IPrintBand& asData = *brk;
    EXPECT_EQ(asData.BandType(), QStringLiteral("break"));
    EXPECT_EQ(asData.Limit(), 5);
    EXPECT_EQ(asData.OrderBy(), QStringLiteral("orders.date"));
    EXPECT_EQ(asData.FieldItemNames(), (QStringList{QStringLiteral("orders.customer"), QStringLiteral("orders.amount")}));
    EXPECT_EQ(OXB_PrintKit::ExtractPrintFields(asData, dataBands),
              (QStringList{QStringLiteral("orders.customer"), QStringLiteral("orders.amount"), QStringLiteral("orders.total")}));
    brk->setScript(QStringLiteral("SC_SetStyle(\"x\")"));
    const IStyledBand& styled = *brk;
    EXPECT_EQ(styled.StyleScript(), QStringLiteral("SC_SetStyle(\"x\")"));
    EXPECT_EQ(styled.StyledItems().size(), 3) << "text and field items carry a style";
}
