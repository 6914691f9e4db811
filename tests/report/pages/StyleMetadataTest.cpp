#include "report/pages/Item.h"
#include "report/pages/MetadataArray.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"

#include <QColor>
#include <QDate>
#include <gtest/gtest.h>

using namespace ZRP_Vorlen;

TEST(CastValue, DispatchesOnTheKindOfTheValue)
{
    struct Case {
        QVariant in;
        int storedType;   // QMetaType id, or -1 for refused
        QVariant stored;
    } cases[] = {
        {QVariant(), QMetaType::UnknownType, QVariant()},
        {QVariant(int(7)), QMetaType::LongLong, QVariant(qint64(7))},
        {QVariant(qint64(7)), QMetaType::Double, QVariant(7.0)},
        {QVariant(float(1.5f)), QMetaType::Double, QVariant(1.5)},
        {QVariant(2.25), QMetaType::Double, QVariant(2.25)},
        {QVariant(uint(3)), QMetaType::Double, QVariant(3.0)},
        {QVariant(QStringLiteral("42")), QMetaType::QString, QVariant(QStringLiteral("42"))},   // stays text
        {QVariant(QStringLiteral("&c000000")), QMetaType::QString, QVariant(QStringLiteral("&c000000"))},
        {QVariant(true), QMetaType::Bool, QVariant(true)},
        {QVariant(QColor(Qt::red)), QMetaType::QColor, QVariant(QColor(Qt::red))},
        {QVariant(QDate(2024, 1, 1)), -1, QVariant()},
        {QVariant(QByteArray("42")), -1, QVariant()},
        {QVariant::fromValue(std::make_shared<StyleSet>()), -1, QVariant()},
    };
    for (const Case& c : cases) {
        QVariant result(QStringLiteral("untouched"));
        const bool ok = CastValue(c.in, result);
        EXPECT_EQ(ok, c.storedType != -1) << c.in.typeName();
        if (ok) {
            EXPECT_EQ(result.typeId(), c.storedType) << c.in.typeName();
            EXPECT_EQ(result, c.stored) << c.in.typeName();
        } else {
            EXPECT_EQ(result, QVariant(QStringLiteral("untouched")));
        }
    }
}

TEST(StyleSet, TypedGettersHaveTheirOwnDefaults)
{
    StyleSet s;
    EXPECT_FALSE(s.HasKey(QStringLiteral("TextFont")));
    EXPECT_EQ(s.TextFont(), "Arial");
    EXPECT_EQ(s.TextSize(), 13.0);
    EXPECT_EQ(s.LineWidth(), 1.0);
    EXPECT_EQ(s.TextColor(), QColor(0, 0, 0));
    EXPECT_EQ(s.LineColor(), QColor(0, 0, 0));
    EXPECT_EQ(s.FillColor().alpha(), 0);
    EXPECT_FALSE(s.TextBold() || s.TextItalic() || s.TextUnderline());
    EXPECT_THROW(s.TextAlign(), platform::KeyNotFoundException);
}

TEST(StyleSet, KeysIgnoreCaseAndValuesPassTheCast)
{
    StyleSet s;
    s.setTextFont(QStringLiteral("Liberation Serif"));
    EXPECT_EQ(s.Value(QStringLiteral("textfont")).toString(), "Liberation Serif");
    EXPECT_TRUE(s.HasStyle(u"TEXTFONT"));
    s.setValue(QStringLiteral("TEXTFONT"), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(s.Keys(), QStringList({"TextFont"}));
    EXPECT_EQ(s.TextFont(), "DejaVu Sans");

    s.setTextColor(Qt::blue);
    EXPECT_THROW(s.setValue(QStringLiteral("TextColor"), QVariant::fromValue(std::make_shared<StyleSet>())),
        platform::TypeMismatchException);
    EXPECT_EQ(s.TextColor(), QColor(Qt::blue));
    s.setValue(QStringLiteral("Custom"), int(5));
    EXPECT_EQ(s.Value(QStringLiteral("custom")).typeId(), QMetaType::LongLong);

    // Beyond ASCII the first letters too compare without regard to case.
    s.setValue(QStringLiteral(u"\u00C4rmel"), true);
    EXPECT_TRUE(s.HasKey(QStringLiteral(u"\u00E4RMEL")));
    s.setValue(QStringLiteral(u"\u212Aelvin"), true); // KELVIN SIGN folds to k
    EXPECT_TRUE(s.HasStyle(u"kelvin"));
    s.setValue(QStringLiteral("KELVIN"), false);
    EXPECT_EQ(s.Keys().size(), 5); // TextFont, TextColor, Custom and the two above

    s.Remove(QStringLiteral("nothing"));
    s.Remove(QStringLiteral("CUSTOM"));
    EXPECT_FALSE(s.HasKey(QStringLiteral("Custom")));
    EXPECT_THROW(s.Value(QStringLiteral("Custom")), platform::KeyNotFoundException);
}

TEST(StyleSet, TextAlignReadsItsTextForm)
{
    StyleSet s;
    struct Case {
        const char* stored;
        TextAlignment read;
    } cases[] = {{"Center", TextAlignment::Center}, {"RIGHT", TextAlignment::Right}, {"left", TextAlignment::Left},
        {"justify", TextAlignment::Justify}, {"default", TextAlignment::Default}, {"middle", TextAlignment::Default}};
    for (const Case& c : cases) {
        s.setValue(QStringLiteral("TextAlign"), QString::fromLatin1(c.stored));
        EXPECT_EQ(s.TextAlign(), c.read) << c.stored;
    }
    s.setTextAlign(TextAlignment::Default);
    EXPECT_EQ(s.Value(QStringLiteral("TextAlign")).toString(), "default");
    s.setTextAlign(qint64(7));
    EXPECT_EQ(s.Value(QStringLiteral("TextAlign")).toString(), "default");
    s.setTextAlign(TextAlignment::Justify);
    EXPECT_EQ(s.Value(QStringLiteral("TextAlign")).toString(), "justify");
}

TEST(StyleSet, CloneIsIndependent)
{
    StyleSet s;
    s.setTextSize(10);
    s.setTextBold(true);
    const StylePtr c = s.Clone();
    EXPECT_EQ(c->Keys(), s.Keys());
    c->setTextSize(20);
    EXPECT_EQ(s.TextSize(), 10);
    EXPECT_TRUE(c->TextBold());
}

TEST(ResolveStyle, OwnSetThenInnermostOutwardThenDefault)
{
    auto page = std::make_shared<StyleSet>();
    auto outer = std::make_shared<StyleSet>();
    auto inner = std::make_shared<StyleSet>();
    auto own = std::make_shared<StyleSet>();
    page->setTextColor(Qt::blue);
    page->setTextSize(9);
    outer->setTextColor(Qt::red);
    outer->setTextBold(true);
    own->setTextBold(false);
    const QList<StylePtr> stack{page, outer, inner};

    EXPECT_EQ(ResolveStyle(own, u"TextColor", QColor(Qt::black), stack).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(ResolveStyle(own, u"TextBold", true, stack), QVariant(false));   // own set wins, even false
    EXPECT_EQ(ResolveStyle(own, u"TextSize", 13.0, stack), QVariant(9.0));
    EXPECT_EQ(ResolveStyle(own, u"TextFont", QStringLiteral("Arial"), stack), QVariant(QStringLiteral("Arial")));
    EXPECT_EQ(ResolveStyle(nullptr, u"TextSize", 13.0), QVariant(13.0));
    EXPECT_EQ(ResolveStyle(nullptr, u"textcolor", QColor(), stack).value<QColor>(), QColor(Qt::red));

    // An empty value stops inheritance until the key is removed.
    inner->setValue(QStringLiteral("TextBold"), QVariant());
    EXPECT_FALSE(ResolveStyle(nullptr, u"TextBold", 5, stack).isValid());
    EXPECT_TRUE(inner->HasKey(QStringLiteral("TextBold")));
    inner->Remove(QStringLiteral("TextBold"));
    EXPECT_EQ(ResolveStyle(nullptr, u"TextBold", 5, stack), QVariant(true));
}

TEST(MetadataArray, MergesNamesIgnoringCaseAndNeverChanges)
{
    const MetadataArray empty;
    EXPECT_TRUE(empty.Keys().isEmpty());
    EXPECT_FALSE(empty.HasKey(QStringLiteral("x")));
    EXPECT_EQ(empty.Lookup(QStringLiteral("x"), 3), QVariant(3));
    EXPECT_THROW(empty.Value(QStringLiteral("x")), platform::KeyNotFoundException);

    const MetadataArray m({{QStringLiteral("Name"), QStringLiteral("a")}, {int(7), 1.5},
        {QStringLiteral("NAME"), QStringLiteral("b")}});
    EXPECT_EQ(m.Keys(), QStringList({"Name", "7"}));
    EXPECT_EQ(m.Value(QStringLiteral("name")), QVariant(QStringLiteral("b")));

    const MetadataPtr more = m.AddMetadata({{QStringLiteral("extra"), true}, {QStringLiteral("7"), int(2)}});
    auto lookup = std::dynamic_pointer_cast<INameLookup>(more);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->Keys(), QStringList({"Name", "7", "extra"}));
    EXPECT_EQ(lookup->Value(QStringLiteral("7")), QVariant(qint64(2)));
    EXPECT_EQ(m.Keys(), QStringList({"Name", "7"}));

    QStringList keys = m.Keys();
    keys.clear();
    EXPECT_EQ(m.Keys().size(), 2);

    const QVariant odd = QVariant(QDate(2024, 2, 2));
    EXPECT_EQ(m.Lookup(QStringLiteral("missing"), odd), odd);
    EXPECT_THROW(MetadataArray({{QStringLiteral("ok"), 1}, {QStringLiteral("bad"), odd}}),
        platform::TypeMismatchException);
}

TEST(AddMetadata, ReplacesTheObjectAndCastsOldValuesAgain)
{
    RectItem item(0, 0, 1, 1);
    item.AddMetadata({});
    ASSERT_TRUE(item.Metadata);
    EXPECT_TRUE(std::dynamic_pointer_cast<INameLookup>(item.Metadata)->Keys().isEmpty());

    item.AddMetadata({{QStringLiteral("Count"), int(3)}});
    const MetadataPtr first = item.Metadata;
    auto value = [&] { return std::dynamic_pointer_cast<INameLookup>(item.Metadata)->Value(QStringLiteral("count")); };
    EXPECT_EQ(value().typeId(), QMetaType::LongLong);
    item.AddMetadata({{QStringLiteral("COUNT"), QStringLiteral("ignored case")}, {QStringLiteral("b"), 1}});
    EXPECT_EQ(std::dynamic_pointer_cast<INameLookup>(item.Metadata)->Keys(), QStringList({"Count", "b"}));
    EXPECT_EQ(value(), QVariant(QStringLiteral("ignored case")));
    EXPECT_EQ(std::dynamic_pointer_cast<INameLookup>(first)->Value(QStringLiteral("Count")), QVariant(qint64(3)));

    RectItem again(0, 0, 1, 1);
    again.AddMetadata({{QStringLiteral("n"), int(3)}});
    again.AddMetadata({});
    EXPECT_EQ(std::dynamic_pointer_cast<INameLookup>(again.Metadata)->Value(QStringLiteral("n")).typeId(),
        QMetaType::Double);

    const MetadataPtr before = again.Metadata;
    EXPECT_THROW(again.AddMetadata({{QStringLiteral("d"), QDate(2020, 1, 1)}}), platform::TypeMismatchException);
    EXPECT_EQ(again.Metadata, before);
}
