#include "InspectorTestSupport.h"

#include "report/design/PrintField.h"
#include "report/design/RectItem.h"
#include "report/designer/inspector/dlgMargins.h"

#include <QSignalSpy>

using namespace inspectortest;
using namespace OXB_PrintKit;

namespace {

class RowsTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        grid.ParentContainer = &host;
    }
    // A row of the kind editing the objects, shown by the grid.
    template <typename Row, typename... Args>
    std::shared_ptr<Row> make(const QVector<PrintItemPtr>& objects, Args&&... args)
    {
        auto r = std::make_shared<Row>(std::forward<Args>(args)...);
        r->PropertyObjects = objects;
        r->Parent = &grid;
        return r;
    }
    Canvas canvas;
    Host host;
    Grid grid;
};

TEST_F(RowsTest, OneEditIsOneUndoStepAndOneNoticeForEveryObject)
{
    QVector<PrintItemPtr> items{makeItem("rect", &canvas), makeItem("oval", &canvas), makeItem("text", &canvas)};
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    auto left = make<TextProperty>(items, QStringLiteral("Left"), QStringLiteral("0"), false);
    left->Update(QStringLiteral("42.5"));
    for (const auto& i : items)
        EXPECT_DOUBLE_EQ(i->Left(), 42.5);
    EXPECT_EQ(host.undoSteps, QStringList{"Left"});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "Left");
    EXPECT_EQ(left->Value.toString(), "42.5");
}

TEST_F(RowsTest, UnchangedValuesWriteNothing)
{
    auto rect = makeItem("rect", &canvas);
    rect->setLeft(12);
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    struct Case {
        ListItemPtr row;
        QVariant value;
    } cases[] = {
        {make<TextProperty>({rect}, QStringLiteral("Left"), qint64(12), false), QStringLiteral("12")},
        {make<ColorProperty>({rect}, QStringLiteral("FillColor"), QColor(10, 20, 30)), QColor(10, 20, 30)},
        {make<CheckboxProperty>({rect}, QStringLiteral("Locked"), false), false},
        {make<TextProperty>({rect}, QStringLiteral("UID"), QStringLiteral("Box"), false), QStringLiteral("Box")},
    };
    for (auto& c : cases)
        c.row->Update(c.value);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(host.undoSteps.isEmpty());
    EXPECT_DOUBLE_EQ(rect->Left(), 12);
}

TEST_F(RowsTest, ATextThatChangesOnlyItsCaseIsWritten)
{
    auto text = makeItem("text", &canvas);
    text->SetPropertyValue("Data", "total");
    auto data = make<TextProperty>({text}, QStringLiteral("Data"), QStringLiteral("total"), false);
    data->Update(QStringLiteral("Total"));
    EXPECT_EQ(text->PropertyValue("Data").toString(), "Total");
    EXPECT_EQ(host.undoSteps.size(), 1);
}

TEST_F(RowsTest, BlanksAreRefusedOnlyByTextRowsThatForbidThem)
{
    auto text = makeItem("text", &canvas);
    text->SetPropertyValue("Format", "D_ShortNone");
    text->SetPropertyValue("Data", "abc");
    auto strict = make<TextProperty>({text}, QStringLiteral("Data"), QStringLiteral("abc"), false);
    strict->BlankAllowed = false;
    strict->Update(QString());
    EXPECT_EQ(text->PropertyValue("Data").toString(), "abc");
    EXPECT_EQ(strict->Value.toString(), "abc");

    auto lenient = make<TextProperty>({text}, QStringLiteral("Data"), QStringLiteral("abc"), false);
    lenient->Update(QString(""));
    EXPECT_EQ(text->PropertyValue("Data").toString(), "");

    // A date-format row is no text row: its empty value is written.
    auto format = make<DateProperty>({text}, QStringLiteral("Format"), QStringLiteral("D_ShortNone"), false);
    format->BlankAllowed = false;
    format->Update(QString(""));
    EXPECT_EQ(text->PropertyValue("Format").toString(), "");
}

TEST_F(RowsTest, AValueThatDoesNotConvertForEveryObjectWritesNothing)
{
    auto a = makeItem("rect", &canvas), b = makeItem("rect", &canvas);
    a->setLeft(5);
    b->setLeft(6);
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    // A comma is no thousands separator: a text that would need one is no number.
    const QVariant bad[] = {QStringLiteral("abc"), QStringLiteral("12px"), QString(""), QStringLiteral(" "),
                            QStringLiteral("1,000,000"), QStringLiteral("1.000,5"), QStringLiteral("1,2,5")};
    for (const QVariant& v : bad) {
        auto left = make<TextProperty>({a, b}, QStringLiteral("Left"), QStringLiteral("5"), false);
        left->Update(v);
        EXPECT_EQ(left->Value.toString(), "5") << v.toString().toStdString();
    }
    auto fill = make<ColorProperty>({a}, QStringLiteral("FillColor"), QColor(255, 255, 255));
    fill->Update(QStringLiteral("not a colour"));
    EXPECT_DOUBLE_EQ(a->Left(), 5);
    EXPECT_DOUBLE_EQ(b->Left(), 6);
    EXPECT_EQ(a->FillColor(), QColor(255, 255, 255));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(host.undoSteps.isEmpty());
}

// A number typed into a row reads as the margins and the style editor read it,
// whatever the locale: a decimal comma is the point. A text that reads as no
// number is refused and the user is told, naming the text as typed.
TEST_F(RowsTest, TypedNumbersReadAsInTheOtherDesignerFieldsAndARefusalIsSaid)
{
    const QLocale was;
    struct Case {
        const char* text;
        std::optional<double> number; // nullopt: refused
    } cases[] = {
        {"1,5", 1.5},   {"0,250", 0.25},         {" 2,5 ", 2.5},        {"1.5", 1.5},   {"12", 12},
        {"1,2,5", {}}, {"1.000,5", {}},          {"1,000,000", {}},     {"abc", {}},    {"1,5pt", {}},
    };
    for (const char* locale : {"de_DE", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " \"" + c.text + "\"");
            const QString text = QString::fromLatin1(c.text);
            auto rect = makeItem("rect", &canvas);
            rect->setTop(7);
            rect->SetPropertyValue("LineWidth", 3.0);
            const qsizetype boxes = ask.dialogs.size();
            auto top = make<TextProperty>({rect}, QStringLiteral("Top"), QStringLiteral("7"), false);
            auto width = make<TextProperty>({rect}, QStringLiteral("LineWidth"), QStringLiteral("3"), false);
            top->Update(text);
            width->Update(text);
            // The margins dialog reads the same text alike.
            EXPECT_EQ(dlgMargins::ReadMargin(text), c.number);
            if (c.number) {
                EXPECT_DOUBLE_EQ(rect->Top(), *c.number);
                EXPECT_DOUBLE_EQ(rect->PropertyValue("LineWidth").toDouble(), *c.number);
                EXPECT_EQ(ask.dialogs.size(), boxes);
                continue;
            }
            EXPECT_DOUBLE_EQ(rect->Top(), 7);
            EXPECT_DOUBLE_EQ(rect->PropertyValue("LineWidth").toDouble(), 3);
            ASSERT_EQ(ask.dialogs.size(), boxes + 2);
            EXPECT_EQ(ask.dialogs[boxes].message,
                      QStringLiteral("Top does not hold a number (\u201C%1\u201D); it stays 7.").arg(text));
            EXPECT_EQ(ask.dialogs[boxes + 1].message,
                      QStringLiteral("LineWidth does not hold a number (\u201C%1\u201D); it stays 3.").arg(text));
            EXPECT_EQ(ask.dialogs[boxes].explanation, QStringLiteral("Nothing was changed."));
        }
    }
    QLocale::setDefault(was);
}

TEST_F(RowsTest, ObjectsWithoutThePropertyArePassedOverAndTheCaseOfNamesIsIgnored)
{
    auto rect = makeItem("rect", &canvas);
    auto text = makeItem("text", &canvas);
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    auto corner = make<TextProperty>({text, rect}, QStringLiteral("cornerwidth"), QStringLiteral("0"), false);
    corner->Update(QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(rect->PropertyValue("CornerWidth").toDouble(), 7);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(host.undoSteps.size(), 1);

    // No object at all: nothing written, still announced.
    auto none = make<TextProperty>({}, QStringLiteral("Left"), QStringLiteral("0"), false);
    none->Update(QStringLiteral("3"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(host.undoSteps.size(), 1);
}

TEST_F(RowsTest, PositionsAndSizesStayWithinTheBand)
{
    auto band = makeBand("Body", &canvas);
    band->setWidth(540);
    band->setHeight(100);
    auto box = makeItem("rect", &canvas);
    auto line = makeItem("line", &canvas);
    band->AppendItem(box);
    band->AppendItem(line);
    struct Case {
        PrintItemPtr item;
        const char* caption;
        const char* value;
        bool taken;
    } cases[] = {
        {box, "Left", "-99999", false}, {box, "Left", "-0.5", false},  {box, "Left", "461", false},
        {box, "Left", "460", true},     {box, "Left", "0", true},      {box, "Top", "81", false},
        {box, "Top", "80", true},       {box, "Width", "0", false},    {box, "Width", "-5", false},
        {box, "Width", "541", false},   {box, "Width", "540", true},   {box, "Height", "100.5", false},
        {box, "Height", "1e9", false},
        {box, "Height", "100", true},   {line, "X2", "541", false},    {line, "X2", "540", true},
        {line, "Y2", "-1", false},      {line, "Left", "99999", false}, {line, "Top", "100", true},
    };
    for (const Case& c : cases) {
        c.item->setLeft(0);
        c.item->setTop(0);
        c.item->setWidth(80);
        c.item->setHeight(20);
        const QString caption = QString::fromLatin1(c.caption);
        const QVariant before = c.item->PropertyValue(caption);
        const qsizetype notes = ask.dialogs.size();
        auto row = make<TextProperty>({c.item}, caption, before.toString(), false);
        row->Update(QString::fromLatin1(c.value));
        const QVariant after = c.item->PropertyValue(caption);
        if (c.taken) {
            EXPECT_DOUBLE_EQ(after.toDouble(), QString::fromLatin1(c.value).toDouble()) << c.caption << " " << c.value;
            EXPECT_EQ(ask.dialogs.size(), notes) << c.caption << " " << c.value;
        } else {
            EXPECT_EQ(after, before) << c.caption << " " << c.value;
            EXPECT_EQ(ask.dialogs.size(), notes + 1) << c.caption << " " << c.value;
        }
    }
    // Several objects: one that cannot take the value stops the edit for all.
    auto wide = makeItem("rect", &canvas);
    band->AppendItem(wide);
    box->setLeft(0);
    box->setWidth(80);
    wide->setLeft(0);
    wide->setWidth(300);
    host.undoSteps.clear();
    auto left = make<TextProperty>({box, wide}, QStringLiteral("Left"), QStringLiteral("0"), false);
    left->Update(QStringLiteral("400"));
    EXPECT_DOUBLE_EQ(box->Left(), 0);
    EXPECT_DOUBLE_EQ(wide->Left(), 0);
    EXPECT_TRUE(host.undoSteps.isEmpty());
    left->Update(QStringLiteral("240"));
    EXPECT_DOUBLE_EQ(box->Left(), 240);
    EXPECT_DOUBLE_EQ(wide->Left(), 240);
}

TEST_F(RowsTest, TheUndoStepGoesToTheFirstObjectOnACanvas)
{
    auto loose = makeItem("rect");
    auto placed = makeItem("rect", &canvas);
    auto top = make<TextProperty>({loose, placed}, QStringLiteral("Top"), QStringLiteral("0"), false);
    top->Update(QStringLiteral("9"));
    ASSERT_EQ(host.undoCanvases.size(), 1);
    EXPECT_EQ(host.undoCanvases.first(), &canvas);
    EXPECT_DOUBLE_EQ(loose->Top(), 9);
}

TEST_F(RowsTest, FieldNameCarriesAliasAndDataThatFollowedIt)
{
    auto follows = std::dynamic_pointer_cast<OXB_PrintKit::PrintField>(makeItem("field", &canvas));
    auto typed = std::dynamic_pointer_cast<OXB_PrintKit::PrintField>(makeItem("field", &canvas));
    for (const auto& f : {follows, typed}) {
        f->FieldName = "Orders.Total";
        f->Data = "orders.total";
    }
    typed->Data = "Sum of orders";
    auto row = make<MenuProperty>({follows, typed}, QStringLiteral("FieldName"), QStringLiteral("Orders.Total"),
                                  std::make_shared<MenuItem>());
    row->Update(QStringLiteral("Orders.Price"));
    EXPECT_EQ(follows->FieldName, "Orders.Price");
    EXPECT_EQ(follows->Alias, "Orders.Price");
    EXPECT_EQ(follows->Data, "Orders.Price");
    EXPECT_EQ(typed->FieldName, "Orders.Price");
    EXPECT_EQ(typed->Alias, "Orders.Price");
    EXPECT_EQ(typed->Data, "Sum of orders");
}

TEST_F(RowsTest, AChoiceRowWritesTheKeyAnnouncesItAndThenShowsItsText)
{
    auto field = makeItem("field", &canvas);
    platform::Dictionary types;
    types.setValue(qint64(0), QStringLiteral("Text"));
    types.setValue(qint64(3), QStringLiteral("Barcode"));
    auto row = make<EnumProperty>({field}, QStringLiteral("Type"), QStringLiteral("Text"), types);
    QVariant valueWhenAnnounced;
    QObject::connect(&grid, &OXB_PropertyListCC::PropertyChanged, [&] { valueWhenAnnounced = row->Value; });
    row->Update(qint64(3));
    EXPECT_EQ(field->PropertyValue("Type").toLongLong(), 3);
    EXPECT_EQ(valueWhenAnnounced.toLongLong(), 3);
    EXPECT_EQ(row->Value.toString(), "Barcode");
}

TEST_F(RowsTest, ARefusedUidKeepsTheOldNameAndTheEditGoesOn)
{
    auto rect = makeItem("rect", &canvas);
    rect->setUID("Box");
    auto uid = make<TextProperty>({rect}, QStringLiteral("UID"), QStringLiteral("Box"), false);
    QSignalSpy changed(&grid, &OXB_PropertyListCC::PropertyChanged);
    uid->Update(QString(""));
    EXPECT_EQ(rect->UID(), "Box");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(ask.dialogs.isEmpty() && ask.boxes.isEmpty());
}

TEST(InspectorValues, EqualityFollowsTheValueKinds)
{
    struct Case {
        QVariant a, b;
        bool equal;
    } cases[] = {
        {qint64(12), QStringLiteral("12"), true},   {12.0, QStringLiteral("12.0"), true},
        {QStringLiteral("abc"), QStringLiteral("ABC"), true}, {QStringLiteral("abc"), QStringLiteral("abd"), false},
        {QColor(1, 2, 3), QColor(1, 2, 3), true},   {QColor(1, 2, 3), QColor(1, 2, 4), false},
        {true, true, true},                          {true, false, false},
        {QVariant(), QString(""), true},             {QVariant(), QStringLiteral("x"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValuesEqual(c.a, c.b), c.equal) << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
    EXPECT_FALSE(ValuesEqual(QStringLiteral("abc"), QStringLiteral("ABC"), true));
}

} // namespace
