// Rows and their typed views, the colour and flag readings, and the column
// descriptor.
#include "GridTestSupport.h"

#include "propgrid/MarloxGridColumn.h"

namespace {

PropertyListChild rowOf(const QString& value)
{
    return PropertyListChild(QStringLiteral("n"), value, PropertyType::Text, true);
}

TEST(PropertyRows, TypedViewsReadTheValueTextOnEveryRead)
{
    struct Case { const char* value; bool boolean; qint64 integer; };
    const Case cases[] = {
        {"TRUE", true, 0}, {"true", true, 0}, {"Yes", false, 0}, {"", false, 0}, {"1", false, 1},
        {"12.9", false, 12}, {"-12.9", false, -12}, {"abc", false, 0}, {"42", false, 42},
        {"1e30", false, std::numeric_limits<qint64>::max()},
    };
    for (const Case& c : cases) {
        const PropertyListChild r = rowOf(QString::fromLatin1(c.value));
        EXPECT_EQ(r.ValueBoolean(), c.boolean) << c.value;
        EXPECT_EQ(r.ValueInteger(), c.integer) << c.value;
    }
    PropertyListChild r = rowOf(QStringLiteral("false"));
    EXPECT_FALSE(r.ValueBoolean());
    r.Value = QStringLiteral("True");
    EXPECT_TRUE(r.ValueBoolean());
}

TEST(PropertyRows, ColourTextReadsAndWrites)
{
    struct Case { const char* text; int r, g, b; };
    const Case cases[] = {
        {"#FF8000", 255, 128, 0}, {"FF8000", 255, 128, 0}, {"#ff8000", 255, 128, 0}, {"#FFF", 255, 15, 0},
        {"#F80", 248, 0, 0}, {"", 0, 0, 0}, {"#", 0, 0, 0}, {"00FF00#", 15, 240, 0}, {"#zz10Qx", 0, 16, 0},
        {"#0AC81E99", 10, 200, 30},
    };
    for (const Case& c : cases) {
        const QColor col = rowOf(QString::fromLatin1(c.text)).ValueColor();
        EXPECT_EQ(col, QColor(c.r, c.g, c.b)) << c.text;
        EXPECT_EQ(col.alpha(), 255) << c.text;
    }
    EXPECT_EQ(propgrid::RGBToHex(QColor(10, 200, 30)), QStringLiteral("#0AC81E"));
    EXPECT_EQ(propgrid::RGBToHex(QColor(1, 2, 3, 7)), QStringLiteral("#010203"));
    EXPECT_EQ(propgrid::RGBToHex(Qt::white), QStringLiteral("#FFFFFF"));
    for (int v = 0; v < 256; v += 17) {
        const QColor c(v, 255 - v, (v * 7) % 256);
        EXPECT_EQ(propgrid::HexToRGB(propgrid::RGBToHex(c)), c);
    }
}

TEST(PropertyRows, FlagReading)
{
    for (const char* t : {"True", "YES", "t", "y", "2", "1.5", "3 apples"})
        EXPECT_TRUE(propgrid::CBool(QString::fromLatin1(t))) << t;
    for (const char* t : {"1", "0", "", "no", "false", "-5", "1.0"})
        EXPECT_FALSE(propgrid::CBool(QString::fromLatin1(t))) << t;
}

TEST(PropertyRows, HeadersJoinTheirGridAndRemoveTheFirstMatchingRow)
{
    MarloxPropertyList grid;
    auto a = PropertyListHeader::Create(QStringLiteral("A"), &grid, true);
    auto b = PropertyListHeader::Create(QStringLiteral("B"), &grid, false);
    ASSERT_EQ(grid.Headers.size(), 2);
    EXPECT_EQ(grid.Headers.last(), b);
    EXPECT_FALSE(b->Visible);
    EXPECT_THROW(PropertyListHeader::Create(QStringLiteral("C"), nullptr, true), std::invalid_argument);
    EXPECT_EQ(grid.Headers.size(), 2);

    auto first = std::make_shared<PropertyListChild>(QStringLiteral("Size"), QStringLiteral("Big"), 1, true);
    auto second = std::make_shared<PropertyListChild>(QStringLiteral("size"), QStringLiteral("big"), 1, true);
    a->Children = {first, second};
    EXPECT_FALSE(a->RemoveChild(QStringLiteral("Size"), QStringLiteral("Small")));
    EXPECT_EQ(a->Children.size(), 2);
    EXPECT_TRUE(a->RemoveChild(QStringLiteral("SIZE"), QStringLiteral("BIG")));
    ASSERT_EQ(a->Children.size(), 1);
    EXPECT_EQ(a->Children.first(), second);
}

TEST(PropertyRows, ListItemsAreCopiedIn)
{
    QList<Pair> items{{QStringLiteral("Small"), 1}, {QStringLiteral("Large"), 2}};
    PropertyListChild r(QStringLiteral("Size"), QStringLiteral("Small"), PropertyType::Popup, true, items);
    items.removeFirst();
    ASSERT_EQ(r.ListItems.size(), 2);
    EXPECT_EQ(r.ListItems.first().Left.toString(), QStringLiteral("Small"));
    EXPECT_TRUE(PropertyListChild(QStringLiteral("x"), QString(), 8, true).ListItems.isEmpty());
    PropertyListChild tagged(QStringLiteral("x"), QStringLiteral("v"), 1, false, QStringLiteral("tag"));
    EXPECT_EQ(tagged.Tag, QStringLiteral("tag"));
    EXPECT_FALSE(tagged.Visible());
}

class RecordingObserver : public MarloxUpdateInterface {
public:
    void UpdateProperty(const QVariant& value, const QString& name) override
    {
        columns << value.value<MarloxGridColumn*>();
        names << name;
    }
    QList<MarloxGridColumn*> columns;
    QStringList names;
};

TEST(GridColumn, DefaultsAndObserverCalls)
{
    MarloxGridColumn byNumber(QStringLiteral("id"), QStringLiteral("Title"), 120);
    EXPECT_EQ(byNumber.Width(), QStringLiteral("120"));
    MarloxGridColumn byText(QStringLiteral("id"), QStringLiteral("Title"), QStringLiteral("25%"));
    EXPECT_EQ(byText.Width(), QStringLiteral("25%"));
    for (MarloxGridColumn* c : {&byNumber, &byText}) {
        EXPECT_TRUE(c->CanResize());
        EXPECT_TRUE(c->CanSort());
        EXPECT_EQ(c->OverrideWidth(), -1);
        EXPECT_EQ(c->SortDirection(), -1);
        EXPECT_EQ(c->Alignment(), 0);
        EXPECT_FALSE(c->mObserver);
    }
    byText.setTitle(QStringLiteral("quiet"));  // no observer: only stored
    EXPECT_EQ(byText.Title(), QStringLiteral("quiet"));

    auto observer = std::make_shared<RecordingObserver>();
    byNumber.mObserver = observer;
    byNumber.setTitle(QStringLiteral("Title"));
    byNumber.setOverrideWidth(40);
    byNumber.setAlignment(2);
    byNumber.setCanResize(false);
    byNumber.setCanSort(false);
    byNumber.setSortDirection(1);
    byNumber.setWidth(QStringLiteral("50"));
    EXPECT_EQ(observer->names, (QStringList{"title", "overridewidth", "alignment", "canresize", "cansort",
                                           "sortdirection", "width"}));
    for (MarloxGridColumn* c : observer->columns)
        EXPECT_EQ(c, &byNumber);
    EXPECT_EQ(byNumber.OverrideWidth(), 40);

    // The grid is an observer that does nothing.
    MarloxPropertyList grid;
    grid.UpdateProperty(QVariant::fromValue(&byNumber), QStringLiteral("title"));
    EXPECT_TRUE(grid.Headers.isEmpty());
}

}  // namespace
