#include "ParamTestSupport.h"

#include "platform/Exceptions.h"
#include "report/common/ccOKCancel.h"
#include "report/preview/ccDynamicBoolean.h"
#include "report/preview/ccDynamicDateTime.h"
#include "report/preview/ccDynamicList.h"
#include "report/preview/ccDynamicNumeric.h"
#include "report/preview/ccDynamicQueryList.h"
#include "report/preview/ccDynamicStrings.h"
#include "report/preview/ccDynamicUserList.h"
#include "report/preview/dlgParameterAskUser.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace paramtest;
using Kind = dlgParameterAskUser::RowKind;
using OXB_DatabaseKit::QueryConditionPtr;

namespace {

class ParameterDialogTest : public ParamTest {
protected:
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }
    QWidget* rowAt(dlgParameterAskUser& dlg, int i)
    {
        return dynamic_cast<QWidget*>(dlg.ccDynamicList1()->ccScroller1()->aroRows().at(i));
    }
    // Prepares a dialog over rows of the given heights.
    void prepareWithRows(dlgParameterAskUser& dlg, std::initializer_list<int> heights)
    {
        for (int h : heights)
            dlg.ccDynamicList1()->AppendRow(new ScriptedRow(h));
        dlg.Prepare({}, nullptr);
    }
};

} // namespace

TEST_F(ParameterDialogTest, RowChoiceTable)
{
    struct Case { bool runtime; const char* interfaceType; const char* type; Kind kind; };
    const Case cases[] = {
        {true, "Default", "sqlite|Integer", Kind::Numeric},
        {true, "default", "sqlite|integer", Kind::Numeric},
        {true, "Default", "sqlite|Double", Kind::Numeric},
        {true, "Default", "sqlite|String", Kind::Strings},
        {true, "Default", "sqlite|Boolean", Kind::Boolean},
        {true, "Default", "sqlite|Byte", Kind::Boolean},
        {true, "Default", "sqlite|Date", Kind::DateTime},
        {true, "Default", "sqlite|DateTime", Kind::DateTime},
        {true, "DEFAULT", "sqlite|TIMESTAMP", Kind::DateTime},
        {true, "Default", "sqlite|Time", Kind::Strings},
        {true, "Default", "sqlite|Int64", Kind::Strings},
        {true, "Default", "sqlite|Currency", Kind::Strings},
        {true, "Default", "sqlite|Decimal", Kind::Strings},
        {true, "Default", "sqlite|", Kind::Strings},
        {true, "Default", "Integer", Kind::Strings},
        {true, "Query", "sqlite|Integer", Kind::QueryList},
        {true, "query", "", Kind::QueryList},
        {true, "User", "sqlite|String", Kind::UserList},
        {true, "USER", "", Kind::UserList},
        {true, "Other", "sqlite|Integer", Kind::Numeric},
        {true, "", "sqlite|Integer", Kind::Numeric},
        {true, "", "sqlite|String", Kind::Strings},
        {false, "Default", "sqlite|Integer", Kind::None},
        {false, "Query", "sqlite|Integer", Kind::None},
    };
    for (const Case& c : cases) {
        auto cond = condition(QString::fromUtf8(c.interfaceType), QString::fromUtf8(c.type));
        cond->bIsRuntime = c.runtime;
        EXPECT_EQ(dlgParameterAskUser::RowKindFor(*cond), c.kind) << c.interfaceType << " " << c.type;
    }
}

TEST_F(ParameterDialogTest, RowsFollowTheConditionsAndTagTakesTheValue)
{
    auto number = condition("Default", "sqlite|Integer", "5", "Count");
    auto text = condition("Default", "sqlite|String", "abc", "Name");
    auto skipped = condition("Default", "sqlite|Time", "12:00");
    skipped->bIsRuntime = false;
    skipped->Tag = QVariant(qint64(77));
    auto notRuntime = condition("Default", "sqlite|String", "zzz");
    notRuntime->bIsRuntime = false;
    notRuntime->Tag = QVariant();
    auto flag = condition("Default", "sqlite|Boolean", "True", "Flag");
    flag->Tag = QVariant();

    dlgParameterAskUser dlg;
    dlg.Prepare({number, text, nullptr, skipped, notRuntime, flag}, nullptr);
    const auto& rows = dlg.ccDynamicList1()->ccScroller1()->aroRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_NE(dynamic_cast<ccDynamicNumeric*>(rows[0]), nullptr);
    EXPECT_NE(dynamic_cast<ccDynamicStrings*>(rows[1]), nullptr);
    auto* box = dynamic_cast<ccDynamicBoolean*>(rows[2]);
    ASSERT_NE(box, nullptr);
    // Stacked top to bottom: 66, 50, 40, each 20 pixels in from both sides.
    EXPECT_EQ(rowAt(dlg, 0)->geometry(), QRect(20, 0, 534 - 40, 66));
    EXPECT_EQ(rowAt(dlg, 1)->geometry().top(), 66);
    EXPECT_EQ(rowAt(dlg, 2)->geometry().top(), 116);
    EXPECT_EQ(dlg.ccDynamicList1()->ccScroller1()->height(), 156);

    // Tag holds the stored Value for every condition that got a row; the
    // others are left exactly as they were.
    EXPECT_EQ(number->Tag, QVariant(QStringLiteral("5")));
    EXPECT_EQ(flag->Tag, QVariant(QStringLiteral("True")));
    EXPECT_TRUE(box->chkDynamic()->isChecked());
    EXPECT_EQ(skipped->Tag, QVariant(qint64(77)));
    EXPECT_FALSE(notRuntime->Tag.isValid());
    EXPECT_EQ(dlg.Label1()->text(), QStringLiteral("This report has required parameters that need to be filled in "
                                                   "before it can be generated.  When done entering parameters "
                                                   "select OK to proceed."));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Report Parameters"));
}

TEST_F(ParameterDialogTest, EveryParameterGetsAnInputEvenWhenNeverSetUp)
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    auto count = condition("", "sqlite|Integer", "5", "Count");
    auto at = condition("Default", "sqlite|Time", "12:00", "At");
    auto name = condition("Unknown", "sqlite|String", "x", "Name");
    dlgParameterAskUser dlg;
    QTimer::singleShot(0, &dlg, [&] {
        const auto& rows = dlg.ccDynamicList1()->ccScroller1()->aroRows();
        ASSERT_EQ(rows.size(), 3);
        auto* number = dynamic_cast<ccDynamicNumeric*>(rows[0]);
        auto* time = dynamic_cast<ccDynamicStrings*>(rows[1]);
        auto* text = dynamic_cast<ccDynamicStrings*>(rows[2]);
        ASSERT_TRUE(number && time && text);
        for (QLineEdit* field : {number->txtData(), time->txtData(), text->txtData()})
            EXPECT_TRUE(field->isVisible());
        time->txtData()->selectAll();
        QTest::keyClicks(time->txtData(), QStringLiteral("08:30"));
        click(dlg.ccOKCancel1()->pbLeft());
    });
    EXPECT_TRUE(dlg.Display({count, at, name}, nullptr, &parent));
    EXPECT_EQ(at->Tag.toString(), QStringLiteral("08:30"));
    EXPECT_EQ(count->Tag, QVariant::fromValue<qint64>(5));
}

TEST_F(ParameterDialogTest, WindowSizeFollowsTheRows)
{
    {
        // No rows: the empty stack counts as 100 high.
        dlgParameterAskUser dlg;
        auto fixed = condition("Default", "sqlite|Time");
        fixed->bIsRuntime = false;
        dlg.Prepare({fixed}, nullptr);
        EXPECT_EQ(dlg.height(), 208);
        EXPECT_EQ(dlg.width(), 550);
        EXPECT_EQ(dlg.ccDynamicList1()->height(), 100);
        EXPECT_TRUE(dlg.ccDynamicList1()->vScroll()->isHidden());
    }
    {
        dlgParameterAskUser dlg;
        prepareWithRows(dlg, {100, 150});
        EXPECT_EQ(dlg.height(), 358);
        EXPECT_EQ(dlg.ccDynamicList1()->height(), 250);
        EXPECT_TRUE(dlg.ccDynamicList1()->vScroll()->isHidden());
        EXPECT_EQ(dlg.ccOKCancel1()->geometry(), QRect(358, 320, 172, 27));
    }
    {
        dlgParameterAskUser dlg;
        prepareWithRows(dlg, {400, 400});
        EXPECT_EQ(dlg.height(), 600);
        EXPECT_EQ(dlg.ccDynamicList1()->height(), 492);
        EXPECT_FALSE(dlg.ccDynamicList1()->vScroll()->isHidden());
        EXPECT_EQ(dlg.ccDynamicList1()->vScroll()->maximum(), 308);
    }
    {
        dlgParameterAskUser dlg;
        prepareWithRows(dlg, {92});
        EXPECT_EQ(dlg.height(), 200);
        EXPECT_EQ(dlg.ccDynamicList1()->height(), 92);
    }
    {
        // Real rows: a text row and a date row, 50 + 218.
        dlgParameterAskUser dlg;
        dlg.Prepare({condition("Default", "sqlite|String"), condition("Default", "sqlite|Date", "2020-01-01")},
                    nullptr);
        EXPECT_EQ(dlg.height(), 108 + 268);
    }
}

TEST_F(ParameterDialogTest, OkValidatesFromTheTopAndSavesOnlyWhenAllPass)
{
    dlgParameterAskUser dlg;
    auto* first = new ScriptedRow(40);
    auto* second = new ScriptedRow(40, false);
    auto* third = new ScriptedRow(40);
    for (ScriptedRow* r : {first, second, third})
        dlg.ccDynamicList1()->AppendRow(r);
    dlg.Prepare({}, nullptr);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    click(dlg.ccOKCancel1()->pbLeft());
    EXPECT_EQ(first->validates, 1);
    EXPECT_EQ(second->validates, 1);
    EXPECT_EQ(third->validates, 0);
    EXPECT_EQ(first->saves + second->saves + third->saves, 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.bSave);

    // Corrected: OK (here the Return key) validates again from the top.
    second->valid = true;
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(first->validates, 2);
    EXPECT_EQ(third->validates, 1);
    EXPECT_EQ(first->saves, 1);
    EXPECT_EQ(second->saves, 1);
    EXPECT_EQ(third->saves, 1);
    EXPECT_TRUE(dlg.bSave);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(ParameterDialogTest, CancelAndEscapeSaveNothing)
{
    for (bool escape : {false, true}) {
        dlgParameterAskUser dlg;
        auto* row = new ScriptedRow(40);
        dlg.ccDynamicList1()->AppendRow(row);
        dlg.Prepare({}, nullptr);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        if (escape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            click(dlg.ccOKCancel1()->pbRight());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.bSave);
        EXPECT_EQ(row->validates + row->saves, 0);
    }
}

TEST_F(ParameterDialogTest, DisplayReturnsWhatTheUserConfirmed)
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();

    auto number = condition("Default", "sqlite|Integer", "5", "Count");
    auto name = condition("Default", "sqlite|String", "stored", "Name");
    {
        dlgParameterAskUser dlg;
        QTimer::singleShot(0, &dlg, [&] {
            auto* row = dynamic_cast<ccDynamicNumeric*>(dlg.ccDynamicList1()->ccScroller1()->aroRows().at(0));
            row->txtData()->clear();
            QTest::keyClicks(row->txtData(), QStringLiteral("12"));
            click(dlg.ccOKCancel1()->pbLeft());
        });
        EXPECT_TRUE(dlg.Display({number, name}, nullptr, &parent));
        EXPECT_EQ(dlg.parentWidget(), &parent);
    }
    EXPECT_EQ(number->Tag, QVariant::fromValue<qint64>(12));
    EXPECT_EQ(number->TagHumanReadable, QVariant(QStringLiteral("12")));
    EXPECT_EQ(number->Value, QStringLiteral("5"));
    EXPECT_EQ(name->Tag, QVariant(QStringLiteral("stored")));

    // Cancel: nothing is saved, but Tag holds the Value again.
    number->Tag = QVariant();
    {
        dlgParameterAskUser dlg;
        QTimer::singleShot(0, &dlg, [&] { click(dlg.ccOKCancel1()->pbRight()); });
        EXPECT_FALSE(dlg.Display({number}, nullptr, &parent));
    }
    EXPECT_EQ(number->Tag, QVariant(QStringLiteral("5")));
    EXPECT_EQ(number->TagHumanReadable, QVariant(QStringLiteral("12")));

    // Closing the window with its close box.
    {
        dlgParameterAskUser dlg;
        QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
        EXPECT_FALSE(dlg.Display({number}, nullptr, nullptr));
    }

    // No rows at all: OK saves nothing and returns true.
    {
        dlgParameterAskUser dlg;
        QTimer::singleShot(0, &dlg, [&] { click(dlg.ccOKCancel1()->pbLeft()); });
        EXPECT_TRUE(dlg.Display({}, nullptr, &parent));
    }
}

TEST_F(ParameterDialogTest, ALimitThatDoesNotReadStopsTheDialogBeforeItShows)
{
    auto number = condition("Default", "sqlite|Integer", "5");
    number->sMin = QStringLiteral("low");
    auto date = condition("Default", "sqlite|Date", "2020-01-01");
    date->sMax = QStringLiteral("31.12.2020");
    for (const QueryConditionPtr& c : {number, date}) {
        dlgParameterAskUser dlg;
        QTimer::singleShot(0, &dlg, [&] { dlg.hide(); });
        EXPECT_THROW(dlg.Display({c}, nullptr, nullptr), platform::UnsupportedFormatException);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST_F(ParameterDialogTest, ListScrollsWithTheBarAndTheWheel)
{
    ccDynamicList list;
    list.resize(550, 92);
    for (int h : {50, 66, 40})
        list.AppendRow(new ScriptedRow(h));
    ccScroller* stack = list.ccScroller1();
    EXPECT_EQ(stack->height(), 156);
    EXPECT_FALSE(list.vScroll()->isHidden());
    EXPECT_EQ(list.vScroll()->maximum(), 64);

    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QPoint inside(100, 40);
    QWheelEvent down(inside, list.mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&list, &down);
    const int notch = std::min(QApplication::wheelScrollLines() * 20, 64);
    EXPECT_EQ(list.vScroll()->value(), notch);
    EXPECT_EQ(stack->y(), -notch);
    QWheelEvent up(inside, list.mapToGlobal(inside), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&list, &up);
    EXPECT_EQ(list.vScroll()->value(), 0);

    // The bar dragged to its end shows the last rows.
    list.vScroll()->setValue(list.vScroll()->maximum());
    EXPECT_EQ(stack->y(), -64);

    // Tall enough: the bar hides and the stack returns to the top.
    list.resize(550, 156);
    EXPECT_TRUE(list.vScroll()->isHidden());
    EXPECT_EQ(list.vScroll()->value(), 0);
    EXPECT_EQ(stack->y(), 0);
    QApplication::sendEvent(&list, &down);
    EXPECT_EQ(list.vScroll()->value(), 0);

    // Rows keep their margins when the list gets wider.
    list.resize(700, 156);
    EXPECT_EQ(dynamic_cast<QWidget*>(stack->aroRows().at(1))->geometry(), QRect(20, 50, 700 - 16 - 40, 66));
}

TEST_F(ParameterDialogTest, OnlyWidgetsCanBeRows)
{
    class NotAWidget : public itrDynamicRows {
    public:
        void Load(const QueryConditionPtr&, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&) override {}
        void Save() override {}
        bool Validate() override { return true; }
    } plain;
    ccDynamicList list;
    EXPECT_THROW(list.AppendRow(&plain), platform::TypeMismatchException);
    EXPECT_TRUE(list.ccScroller1()->aroRows().isEmpty());
    EXPECT_EQ(list.ccScroller1()->height(), 100);
    EXPECT_TRUE(list.Validate());
}
