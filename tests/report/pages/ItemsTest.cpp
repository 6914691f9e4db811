#include "RecordingRenderer.h"
#include "report/pages/MetadataArray.h"
#include "report/pages/StyleSet.h"

#include <QImage>
#include <QStringEncoder>
#include <cmath>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

namespace {

// Counts the change notifications of an item kind.
template <typename Kind>
struct Counting : Kind {
    using Kind::Kind;
    int changes = 0;
    void ItemChanged(Item& item) override
    {
        EXPECT_EQ(&item, this);
        ++changes;
    }
};

PicturePtr picture(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    auto img = std::make_shared<QImage>(w, h, format);
    img->fill(Qt::red);
    return img;
}

template <typename F>
QString failure(F&& f)
{
    try {
        f();
    } catch (const platform::RuntimeException& e) {
        return e.TypeName() + QLatin1Char(':') + e.Message();
    }
    return QStringLiteral("none");
}

} // namespace

TEST(ShapeItems, ConstructorsRefuseNegativeSizesWidthFirst)
{
    EXPECT_EQ(failure([] { RectItem(10, 20, 0, 0); }), "none");
    EXPECT_EQ(failure([] { RectItem(10, 20, -1, 5); }), "RuntimeException:");
    EXPECT_EQ(failure([] { OvalItem(10, 20, 5, -1); }), "RuntimeException:");
    EXPECT_EQ(failure([] { RoundRectItem(0, 0, 100, 50, -3, 400); }), "none");
    EXPECT_EQ(failure([] { RoundRectItem(0, 0, -1, 50, 0, 0, nullptr); }), "RuntimeException:Style cannot be Nil");
    EXPECT_EQ(failure([] { RectItem(0, 0, NAN, 1); }), "none");
    EXPECT_EQ(failure([] { LineItem(5, 5, 5, 5); }), "none");
    EXPECT_EQ(failure([] { TextItem(QString(), 0, 0, -1, 0); }), "RuntimeException:");
    EXPECT_EQ(failure([] { TextItem(QString(), 0, 0, 0, -0.5); }), "RuntimeException:");
    EXPECT_EQ(failure([] { BarcodeItem(0, 0, 1, -1); }), "RuntimeException:");
    // An image tests its size before its style set.
    EXPECT_EQ(failure([] { ImageItem(nullptr, 0, 0, -1, 1, nullptr); }), "RuntimeException:");
    EXPECT_EQ(failure([] { ImageItem(nullptr, 0, 0, 1, 1, nullptr); }), "RuntimeException:Style cannot be Nil");
}

TEST(ShapeItems, SettersStoreAnyValueAndNotifyOnlyOnChange)
{
    Counting<RectItem> rect(10, 20, 30, 40);
    rect.setWidth(30);
    rect.setWidth(std::nextafter(30.0, 31.0));   // within one unit in the last place
    EXPECT_EQ(rect.changes, 0);
    rect.setWidth(-5);
    EXPECT_EQ(rect.changes, 1);
    EXPECT_EQ(rect.Bounds(), ZRP_Vorlen::Rect(10, 20, -5, 40));
    EXPECT_EQ(rect.Value(QStringLiteral("width")), QVariant(-5.0));
    rect.setLeft(11);
    rect.setTop(21);
    rect.setHeight(41);
    EXPECT_EQ(rect.changes, 4);

    Counting<RoundRectItem> round(0, 0, 1, 1, 2, 3);
    round.setCornerWidth(2);
    round.setCornerHeight(-1);
    EXPECT_EQ(round.changes, 1);
}

TEST(LineItem, BoundsAreNormalisedAndMovingKeepsTheShape)
{
    Counting<LineItem> line(50, 10, 20, 30);
    EXPECT_EQ(line.Bounds(), ZRP_Vorlen::Rect(20, 10, 30, 20));
    EXPECT_EQ(line.Left(), 50);
    EXPECT_EQ(line.Top(), 10);
    line.setLeft(60);
    EXPECT_EQ(line.X1(), 60);
    EXPECT_EQ(line.X2(), 30);
    line.setTop(0);
    EXPECT_EQ(line.Y1(), 0);
    EXPECT_EQ(line.Y2(), 20);
    EXPECT_EQ(line.Bounds().Width(), 30);
    EXPECT_EQ(line.Bounds().Height(), 20);
    EXPECT_EQ(line.changes, 2);
    line.setLeft(60);
    EXPECT_EQ(line.changes, 2);
    EXPECT_EQ(LineItem(5, 5, 5, 5).Bounds(), ZRP_Vorlen::Rect(5, 5, 0, 0));
}

TEST(ItemKinds, NameLookupTables)
{
    struct Case {
        ItemPtr item;
        QStringList keys;
        const char* type;
    };
    const Case cases[] = {
        {std::make_shared<RectItem>(0, 0, 1, 1), {"type", "left", "top", "width", "height", "metadata", "style"}, "rect"},
        {std::make_shared<OvalItem>(0, 0, 1, 1), {"type", "left", "top", "width", "height", "metadata", "style"}, "oval"},
        {std::make_shared<RoundRectItem>(0, 0, 1, 1, 1, 1),
            {"type", "left", "top", "width", "height", "corner-width", "corner-height", "metadata", "style"},
            "round-rect"},
        {std::make_shared<LineItem>(0, 0, 1, 1), {"type", "x1", "y1", "x2", "y2", "metadata", "style"}, "line"},
        {std::make_shared<TextItem>(), {"type", "text", "left", "top", "width", "height", "metadata", "style"}, "text"},
        {std::make_shared<GroupItem>(), {"type", "left", "top", "items", "metadata", "style"}, "group"},
        {std::make_shared<ImageItem>(nullptr),
            {"type", "left", "top", "width", "height", "image", "metadata", "style"}, "image"},
        {std::make_shared<BarcodeItem>(0, 0, 1, 1), {"type", "left", "top", "width", "height"}, "barcode"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.item->Keys(), c.keys) << c.type;
        EXPECT_EQ(c.item->Value(QStringLiteral("TYPE")), QVariant(QString::fromLatin1(c.type)));
        for (const QString& key : c.keys)
            EXPECT_TRUE(c.item->HasKey(key.toUpper())) << c.type << " " << key.toStdString();
        EXPECT_FALSE(c.item->HasKey(QStringLiteral("tag")));
        EXPECT_EQ(c.item->Lookup(QStringLiteral("tag"), 7), QVariant(7));
        EXPECT_THROW(c.item->Value(QStringLiteral("corner-radius")), platform::KeyNotFoundException);
        if (c.keys.contains("metadata")) {   // known key without a value: none, not the default
            EXPECT_FALSE(c.item->Lookup(QStringLiteral("Metadata"), 7).isValid()) << c.type;
            EXPECT_EQ(c.item->Lookup(QStringLiteral("style"), 7).value<StylePtr>(), c.item->Style());
        }
    }
    // Each kind builds its list once and shares it.
    EXPECT_EQ(OvalItem(0, 0, 1, 1).Keys().constData(), OvalItem(2, 2, 1, 1).Keys().constData());
    EXPECT_EQ(BarcodeItem(0, 0, 1, 1).Keys().constData(), BarcodeItem(2, 2, 1, 1).Keys().constData());
    EXPECT_THROW(BarcodeItem(0, 0, 1, 1).Value(QStringLiteral("style")), platform::KeyNotFoundException);
    EXPECT_EQ(BarcodeItem(0, 0, 1, 1).Lookup(QStringLiteral("text"), 4), QVariant(4));
}

TEST(ItemKinds, PlainItemAnswersToNothing)
{
    struct Plain : Item {};
    Plain item;
    EXPECT_FALSE(item.HasKey(QStringLiteral("type")));
    EXPECT_TRUE(item.Keys().isEmpty());
    EXPECT_EQ(item.Lookup(QStringLiteral("x"), 5), QVariant(5));
    EXPECT_THROW(item.Value(QStringLiteral("x")), platform::KeyNotFoundException);
    EXPECT_THROW(item.Bounds(), platform::RuntimeException);
    EXPECT_THROW(item.Clone(), platform::RuntimeException);
    EXPECT_THROW(item.ContainsPoint(0, 0), platform::RuntimeException);
}

TEST(ItemKinds, ClonesShareStyleAndMetadataButNotTheFreeFields)
{
    auto style = std::make_shared<StyleSet>();
    RectItem rect(1, 2, 3, 4, style);
    rect.AddMetadata({{QStringLiteral("k"), 1}});
    rect.Aggregate = QStringLiteral("Sum");
    rect.FieldName = QStringLiteral("amount");
    rect.Formatting = QStringLiteral("#.00");
    rect.Tag = 9;
    const auto copy = std::dynamic_pointer_cast<RectItem>(rect.Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Bounds(), rect.Bounds());
    EXPECT_EQ(copy->Style(), style);
    EXPECT_EQ(copy->Metadata, rect.Metadata);
    EXPECT_TRUE(copy->Aggregate.isEmpty() && copy->FieldName.isEmpty() && copy->Formatting.isEmpty());
    EXPECT_FALSE(copy->Tag.isValid());
    copy->setLeft(50);
    EXPECT_EQ(rect.Left(), 1);

    TextItem text(QStringLiteral("Total"), 1, 2, 3, 4, style);
    text.FieldName = QStringLiteral("sum");
    text.Tag = 1;
    text.setWrapLines(true);
    text.oBackgroundRect = std::make_shared<RectItem>(0, 0, 1, 1);
    const auto textCopy = std::dynamic_pointer_cast<TextItem>(text.Clone());
    EXPECT_EQ(textCopy->Text(), "Total");
    EXPECT_EQ(textCopy->FieldName, "sum");
    EXPECT_TRUE(textCopy->WrapLines());
    EXPECT_FALSE(textCopy->Tag.isValid());
    EXPECT_FALSE(textCopy->oBackgroundRect);
    textCopy->Style()->setTextBold(true);
    EXPECT_TRUE(text.Style()->TextBold());

    // A barcode's copy draws the same barcode: text, style and metadata too.
    BarcodeItem code(1, 2, 30, 10, style);
    code.setBarcodeFormat(58);
    code.setText(QStringLiteral("4006381333931"));
    code.AddMetadata({{QStringLiteral("k"), 1}});
    const auto codeCopy = std::dynamic_pointer_cast<BarcodeItem>(code.Clone());
    EXPECT_EQ(codeCopy->Bounds(), code.Bounds());
    EXPECT_EQ(codeCopy->BarcodeFormat(), 58);
    EXPECT_EQ(codeCopy->Text(), code.Text());
    EXPECT_EQ(codeCopy->Style(), style);
    EXPECT_EQ(codeCopy->Metadata, code.Metadata);
}

TEST(TextItem, BoundsFollowTheMeasuredTextWhenAdjusting)
{
    TextItem text(QStringLiteral("short"), 5, 6, 100, 20);
    EXPECT_EQ(text.Bounds(), ZRP_Vorlen::Rect(5, 6, 100, 20));
    text.setAutoAdjustHeight(true);
    const double oneLine = text.Bounds().Height();
    EXPECT_GE(oneLine, 20);

    TextItem tall(QStringLiteral("short"), 0, 0, 100, 100);
    tall.setAutoAdjustHeight(true);
    EXPECT_EQ(tall.Bounds().Height(), 100);    // never less than the stored height

    TextItem empty(QString(), 0, 0, 100, 1);
    empty.setAutoAdjustHeight(true);
    EXPECT_GE(empty.Bounds().Height(), 1);

    TextItem wrapped(QStringLiteral("the quick brown fox jumps over the lazy dog"), 0, 0, 50, 1);
    wrapped.setAutoAdjustHeight(true);       // measured wrapped even with WrapLines off
    TextItem single(QStringLiteral("the"), 0, 0, 50, 1);
    single.setAutoAdjustHeight(true);
    const double line = single.Bounds().Height() - 2;
    EXPECT_GE(wrapped.Bounds().Height(), 4 * line + 2);
    EXPECT_DOUBLE_EQ(std::fmod(wrapped.Bounds().Height() - 2, line), 0.0);

    auto background = std::make_shared<RectItem>(0, 0, 50, 1);
    wrapped.oBackgroundRect = background;
    const double h = wrapped.Bounds().Height();
    EXPECT_EQ(background->Height(), h);
    EXPECT_EQ(wrapped.Height(), 1);
    EXPECT_EQ(wrapped.Value(QStringLiteral("height")), QVariant(1.0));
}

TEST(TextItem, MeasuresWithItsOwnStyleAlone)
{
    auto tiny = std::make_shared<StyleSet>();
    tiny->setTextSize(0.5);
    auto one = std::make_shared<StyleSet>();
    one->setTextSize(1);
    auto arial = std::make_shared<StyleSet>();
    arial->setTextFont(QStringLiteral("Arial"));
    auto big = std::make_shared<StyleSet>();
    big->setTextSize(26);
    auto measure = [](StylePtr s) {
        TextItem t(QStringLiteral("Sample"), 0, 0, 200, 0, s);
        t.setAutoAdjustHeight(true);
        return t.Bounds().Height();
    };
    EXPECT_EQ(measure(tiny), measure(one));
    EXPECT_EQ(measure(std::make_shared<StyleSet>()), measure(arial));
    EXPECT_NEAR(measure(big) - 2, 2 * (measure(std::make_shared<StyleSet>()) - 2), 0.2);
}

TEST(TextItem, TextChangesAreCaseSensitive)
{
    Counting<TextItem> text(QStringLiteral("abc"), 0, 0, 1, 1);
    text.setText(QStringLiteral("abc"));
    EXPECT_EQ(text.changes, 0);
    text.setText(QStringLiteral("ABC"));
    EXPECT_EQ(text.changes, 1);
    EXPECT_EQ(text.Value(QStringLiteral("TEXT")), QVariant(QStringLiteral("ABC")));
    text.setWrapLines(true);
    text.setAutoAdjustHeight(true);
    EXPECT_EQ(text.changes, 1);
}

TEST(TextItem, BuildEncodingGivesUtf8)
{
    const QByteArray latin1("caf\xE9");
    const QString text = BuildEncoding(latin1, QStringConverter::Latin1);
    EXPECT_EQ(text.toUtf8(), QByteArray("caf\xC3\xA9"));
    EXPECT_EQ(BuildEncoding(QByteArray("caf\xC3\xA9")), QString::fromUtf8("caf\xC3\xA9"));
}

TEST(GroupItem, BoundsAreTheUnionOfTheChildrenMovedByTheOrigin)
{
    EXPECT_EQ(GroupItem(10, 20).Bounds(), ZRP_Vorlen::Rect(10, 20, 0, 0));
    GroupItem g(100, 50,
        ItemList{std::make_shared<RectItem>(0, 0, 10, 10), std::make_shared<RectItem>(20, 5, 10, 30)});
    EXPECT_EQ(g.Bounds(), ZRP_Vorlen::Rect(100, 50, 30, 35));
    g.setLeft(90);
    EXPECT_EQ(g.Bounds().Left(), 90);
    EXPECT_EQ(g.Item(0)->Bounds().Left(), 0);

    EXPECT_EQ(GroupItem(0, 0, ItemList{std::make_shared<RectItem>(-5, -5, 10, 10)}).Bounds(),
        ZRP_Vorlen::Rect(-5, -5, 10, 10));
    auto inner = std::make_shared<GroupItem>(5, 5, ItemList{std::make_shared<RectItem>(1, 1, 2, 2)});
    EXPECT_EQ(GroupItem(10, 10, ItemList{inner}).Bounds(), ZRP_Vorlen::Rect(16, 16, 2, 2));
    auto line = std::make_shared<LineItem>(40, 0, 0, 10);
    EXPECT_EQ(GroupItem(0, 0, ItemList{line}).Bounds(), ZRP_Vorlen::Rect(0, 0, 40, 10));

    GroupItem withNil(0, 0, ItemList{std::make_shared<RectItem>(0, 0, 1, 1), nullptr});
    EXPECT_THROW(withNil.Bounds(), platform::NilObjectException);
    EXPECT_THROW(withNil.Clone(), platform::NilObjectException);
}

TEST(GroupItem, ChildrenListAndNotifications)
{
    Counting<GroupItem> g;
    auto a = std::make_shared<RectItem>(0, 0, 1, 1);
    auto b = std::make_shared<RectItem>(0, 0, 1, 1);
    g.Append(a);
    g.Insert(0, b);
    g.Insert(g.Ubound() + 1, a);
    EXPECT_EQ(g.changes, 3);
    EXPECT_THROW(g.Insert(g.Ubound() + 2, a), platform::OutOfBoundsException);
    EXPECT_THROW(g.Remove(3), platform::OutOfBoundsException);
    EXPECT_THROW(g.Item(-1), platform::OutOfBoundsException);
    EXPECT_EQ(g.changes, 3);
    EXPECT_EQ(g.Item(0), b);
    g.setTop(0);
    EXPECT_EQ(g.changes, 3);

    ItemList copy = g.Items();
    copy.removeFirst();
    EXPECT_EQ(g.Ubound(), 2);
    auto live = g.Value(QStringLiteral("items")).value<std::shared_ptr<ItemList>>();
    ASSERT_TRUE(live);
    live->removeFirst();
    EXPECT_EQ(g.Ubound(), 1);
    EXPECT_EQ(g.changes, 3);

    ItemList given{a, b};
    GroupItem held(given);
    given.clear();
    EXPECT_EQ(held.Ubound(), 1);
    EXPECT_EQ(held.Item(1), b);
}

TEST(GroupItem, CloneIsDeepButSharesStyleAndMetadata)
{
    auto leaf = std::make_shared<RectItem>(1, 1, 2, 2);
    auto inner = std::make_shared<GroupItem>(5, 5, ItemList{leaf});
    GroupItem outer(10, 10, ItemList{inner});
    outer.AddMetadata({{QStringLiteral("band"), QStringLiteral("detail")}});
    const auto copy = std::dynamic_pointer_cast<GroupItem>(outer.Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Bounds(), outer.Bounds());
    EXPECT_EQ(copy->Style(), outer.Style());
    EXPECT_EQ(copy->Metadata, outer.Metadata);
    const auto copiedInner = std::dynamic_pointer_cast<GroupItem>(copy->Item(0));
    EXPECT_NE(copiedInner, inner);
    EXPECT_NE(copiedInner->Item(0), leaf);
    std::dynamic_pointer_cast<RectItem>(copiedInner->Item(0))->setLeft(100);
    EXPECT_EQ(leaf->Left(), 1);

    struct Band : GroupItem {
        using GroupItem::GroupItem;
    };
    Band band(1, 2);
    auto bandCopy = band.Clone();
    EXPECT_TRUE(std::dynamic_pointer_cast<GroupItem>(bandCopy));
    EXPECT_FALSE(std::dynamic_pointer_cast<Band>(bandCopy));
}

TEST(ImageItem, BoxPictureAndNormalisation)
{
    const PicturePtr pic = picture(200, 100);
    ImageItem fromPicture(pic);
    EXPECT_EQ(fromPicture.Bounds(), ZRP_Vorlen::Rect(0, 0, 200, 100));
    EXPECT_TRUE(fromPicture.RetainAspectRatio());
    EXPECT_TRUE(fromPicture.Style()->Keys().isEmpty());
    EXPECT_EQ(fromPicture.Image(), pic);        // already in the engine's format: kept

    EXPECT_EQ(ImageItem(pic, 10, 20, 50, 40).Bounds(), ZRP_Vorlen::Rect(10, 20, 50, 40));
    ImageItem none(nullptr);
    EXPECT_EQ(none.Bounds(), ZRP_Vorlen::Rect(0, 0, 0, 0));
    EXPECT_FALSE(none.Image());
    EXPECT_FALSE(none.Lookup(QStringLiteral("image"), 3).isValid());

    const PicturePtr rgb = picture(4, 4, QImage::Format_RGB888);
    ImageItem converted(rgb, 0, 0, 4, 4);
    ASSERT_TRUE(converted.Image());
    EXPECT_NE(converted.Image(), rgb);
    EXPECT_EQ(converted.Image()->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(rgb->format(), QImage::Format_RGB888);

    Counting<ImageItem> item(pic, 0, 0, 1, 1);
    item.setImage(pic);
    item.setRetainAspectRatio(false);
    EXPECT_EQ(item.changes, 0);
    item.setImage(rgb);
    EXPECT_EQ(item.changes, 1);
    EXPECT_EQ(item.Image()->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(item.Lookup(QStringLiteral("IMAGE"), 1).value<PicturePtr>(), item.Image());

    const auto copy = std::dynamic_pointer_cast<ImageItem>(item.Clone());
    EXPECT_EQ(copy->Image(), item.Image());
    EXPECT_FALSE(copy->RetainAspectRatio());
    EXPECT_EQ(copy->Style(), item.Style());
}

TEST(ResizeImageToFit, ScalesByOneFactorAndRefusesEmptyInput)
{
    struct Case {
        int w, h, boxW, boxH, outW, outH;
    } cases[] = {{200, 100, 50, 50, 50, 25}, {100, 100, 300, 150, 150, 150}, {3, 7, 10, 10, 4, 10},
        {99, 101, 50, 50, 49, 50}, {640, 480, 100, 100, 100, 75}};
    for (const Case& c : cases) {
        const PicturePtr src = picture(c.w, c.h);
        const auto out = ResizeImageToFit(src, c.boxW, c.boxH);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->size(), QSize(c.outW, c.outH)) << c.w << "x" << c.h;
        EXPECT_NE(out.get(), src.get());
    }
    EXPECT_EQ(ResizeImageToFit(picture(10, 10), 8, 8)->pixelColor(4, 4), QColor(Qt::red));
    EXPECT_THROW(ResizeImageToFit(nullptr, 10, 10), platform::NilObjectException);
    EXPECT_FALSE(ResizeImageToFit(std::make_shared<QImage>(), 10, 10));
    EXPECT_FALSE(ResizeImageToFit(picture(10, 10), 0, 10));
    EXPECT_FALSE(ResizeImageToFit(picture(10, 10), 10, -1));
    EXPECT_FALSE(ResizeImageToFit(picture(1000, 1), 10, 10));   // a side below one pixel
}

TEST(BarcodeItem, DefaultsAndChangeNotifications)
{
    Counting<BarcodeItem> code(0, 0, 0, 0);
    EXPECT_EQ(code.BarcodeFormat(), 8);
    EXPECT_TRUE(code.Text().isEmpty());
    code.setBarcodeFormat(8);
    code.setWidth(0);
    code.setText(QString());
    EXPECT_EQ(code.changes, 0);
    code.setText(QStringLiteral("abc"));
    code.setText(QStringLiteral("ABC"));
    code.setWidth(-5);
    code.setBarcodeFormat(9999);
    EXPECT_EQ(code.changes, 4);
    EXPECT_EQ(code.BarcodeFormat(), 9999);
    EXPECT_EQ(code.Bounds().Width(), -5);
}

TEST(ItemPath, FindAndResolve)
{
    auto target = std::make_shared<RectItem>(0, 0, 1, 1);
    auto inner = std::make_shared<GroupItem>(ItemList{std::make_shared<RectItem>(0, 0, 1, 1),
        std::make_shared<RectItem>(0, 0, 1, 1), target});
    auto root = std::make_shared<GroupItem>(ItemList{inner, target});   // target also at index 1

    const auto path = root->FindItem(target.get());
    ASSERT_TRUE(path);
    EXPECT_EQ(path->Resolve(root), target);                       // first place in depth-first order
    const ItemPtr copy = root->Clone();
    const ItemPtr resolved = path->Resolve(copy);
    EXPECT_EQ(resolved, std::dynamic_pointer_cast<GroupItem>(std::dynamic_pointer_cast<GroupItem>(copy)->Item(0))->Item(2));

    const auto self = target->FindItem(target.get());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->Resolve(root), root);
    EXPECT_EQ(self->Resolve(nullptr), nullptr);

    EXPECT_FALSE(target->FindItem(inner.get()));
    EXPECT_FALSE(inner->FindItem(root.get()));
    EXPECT_EQ(path->Resolve(target), nullptr);
    EXPECT_EQ(path->Resolve(nullptr), nullptr);
    EXPECT_THROW(Path(QList<qint64>()).Resolve(root), platform::OutOfBoundsException);
    EXPECT_EQ(Path().Resolve(target), target);
    EXPECT_THROW(Path(QList<qint64>{5}).Resolve(root), platform::OutOfBoundsException);
    EXPECT_THROW(Path(QList<qint64>{1, 0}).Resolve(root), IllegalCastException);

    QList<qint64> indexes{0, 2};
    const Path kept(indexes);
    indexes[1] = 0;
    EXPECT_EQ(kept.Resolve(root), target);
}
