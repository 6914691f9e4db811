#include "DesignerTestSupport.h"

#include "report/common/ccOKCancel.h"
#include "report/designer/winDBFilter.h"

#include <QAction>
#include <cmath>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace OXB_DatabaseKit;
using designertest::DesignerTest;

namespace {

QueryConditionPtr cond(const QString& field, const QString& op, const QString& value, const QString& type,
                       const QString& andOr = QStringLiteral("AND"), qint64 leading = 0, qint64 trailing = 0,
                       bool runtime = false)
{
    auto c = std::make_shared<QueryCondition>();
    c->Field = field;
    c->Operator = op;
    c->Value = value;
    c->Type = QStringLiteral("sqlite|") + type;
    c->AndOr = andOr;
    c->Leading = leading;
    c->Trailing = trailing;
    c->bIsRuntime = runtime;
    return c;
}

// Chooses the action with the given text from any pop-up menu (submenus
// included), or dismisses it for an empty text.
std::function<QAction*(QMenu&, const QPoint&)> choose(const QString& text, QStringList* offered = nullptr)
{
    return [text, offered](QMenu& menu, const QPoint&) -> QAction* {
        QAction* found = nullptr;
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (offered && !a->isSeparator())
                    *offered << a->text();
                if (a->menu())
                    walk(a->menu());
                else if (!found && !text.isEmpty() && a->text() == text)
                    found = a;
            }
        };
        walk(&menu);
        return found;
    };
}

class FilterWindow : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        source = designertest::openSource(dbPath);
    }
    // Opens the window on the conditions and shows it.
    std::unique_ptr<winDBFilter> open(const winDBFilter::Conditions& conditions,
                                      const QStringList& fields = {QStringLiteral("Customers.City")})
    {
        auto w = std::make_unique<winDBFilter>();
        w->Prepare(source, conditions, fields);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    void clickRow(winDBFilter& w, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QRect r = w.lstWhere->visualItemRect(w.lstWhere->topLevelItem(row));
        QTest::mouseClick(w.lstWhere->viewport(), Qt::LeftButton, mods, QPoint(w.lstWhere->columnWidth(0) + w.lstWhere->columnWidth(1) + 20, r.center().y()));
    }
    void selectRows(winDBFilter& w, std::initializer_list<int> rows)
    {
        w.lstWhere->clearSelection();
        for (int r : rows)
            w.lstWhere->topLevelItem(r)->setSelected(true);
    }
    std::shared_ptr<DBWrapper> source;
};

TEST(FilterRowText, ShowsJoinParenthesesAndRuntimeMarker)
{
    struct Case {
        QueryConditionPtr c;
        bool showJoin;
        const char* text;
    } cases[] = {
        {cond("Customers.City", "=", "Paris", "String"), false, "Customers.City = 'Paris'"},
        {cond("Orders.Total", ">", "100", "Integer", "AND", 1, 0), true, "AND (Orders.Total > 100"},
        {cond("Customers.City", "Starts With", "x", "String", "OR", 0, 1, true), true,
         "Runtime Decision: OR Customers.City Like '^1%')"},
        {cond("Orders.Total", ">=", "7", "Integer", "OR", 0, 0, true), false, "Runtime Decision: Orders.Total >= ^1"},
        {cond("Orders.Total", "Is Null", "5", "Integer", ""), true, " Orders.Total Is Null"},
        {cond("Orders.Total", "=", "1", "Integer", "", 0, 0, true), true, "Runtime Decision:  Orders.Total = ^1"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(winDBFilter::GenerateConditionStringForDisplay(*k.c, k.showJoin), QString::fromUtf8(k.text));
}

TEST_F(FilterWindow, OpensWithDesignStateAndFillsRowsAndFieldMenus)
{
    auto c1 = cond("Customers.City", "=", "Paris", "String");
    auto c2 = cond("Orders.Total", ">", "100", "Integer", "OR", 0, 1, true);
    auto w = open({c1, c2}, {QStringLiteral("Customers.City"), QStringLiteral("Nowhere.Field")});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Data Filter Conditions"));
    EXPECT_EQ(w->Label3->text(), QStringLiteral("Value:"));
    EXPECT_EQ(w->pmOperator->currentText(), QStringLiteral("="));
    EXPECT_EQ(w->pmShow->currentIndex(), 0);
    EXPECT_TRUE(w->rbAndOr[0]->isChecked());
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());
    EXPECT_TRUE(w->btnClearGroupings->isEnabled()); // the second row closes a parenthesis
    ASSERT_EQ(w->RowCount(), 2);
    EXPECT_EQ(w->lstWhere->topLevelItem(0)->text(2), QStringLiteral("Customers.City = 'Paris'"));
    EXPECT_EQ(w->lstWhere->topLevelItem(1)->text(2), QStringLiteral("Runtime Decision: OR Orders.Total > ^1)"));
    EXPECT_EQ(w->lstWhere->topLevelItem(1)->text(1), QStringLiteral(" "));
    EXPECT_FALSE(w->RowChecked(0));
    EXPECT_TRUE(w->RowChecked(1));
    EXPECT_EQ(w->lstWhere->headerItem()->text(0), QStringLiteral("Dynamic"));

    // Row 0 of the field set: every field of the report's tables.
    QStringList rows;
    for (int i = 0; i < w->pmTableField->count(); ++i)
        rows << w->pmTableField->itemText(i);
    EXPECT_EQ(rows, (QStringList{"Customers.Born", "Customers.City", "Customers.Id"}));
    EXPECT_EQ(w->pmTableField->currentIndex(), -1);
    w->pmShow->setCurrentIndex(1);
    EXPECT_EQ(w->pmTableField->count(), 1);
    w->pmShow->setCurrentIndex(2);
    EXPECT_EQ(w->pmTableField->count(), 9);
}

TEST_F(FilterWindow, SmallestSizeKeepsTheLockedMargins)
{
    auto w = open({});
    w->resize(500, 366);
    EXPECT_EQ(w->GroupBox1->width(), 460);
    EXPECT_EQ(w->pmShow->width(), 361);
    EXPECT_EQ(w->txtWhereValue->width(), 184);
    EXPECT_EQ(w->pbWhereReset->mapTo(w.get(), QPoint()).x(), 313);
    EXPECT_EQ(w->pbWhereAddSave->mapTo(w.get(), QPoint()).x(), 395);
    EXPECT_EQ(w->lstWhere->geometry(), QRect(20, 187, 460, 82));
    EXPECT_EQ(w->btnUngroup->pos(), QPoint(380, 274));
    EXPECT_EQ(w->ccOKCancel1->pos(), QPoint(308, 321));
}

TEST_F(FilterWindow, OkReturnsEditedCopiesAndEveryOtherWayOutLeavesTheCallersConditions)
{
    enum class Exit { OK, Cancel, Escape, CloseBox };
    for (Exit exit : {Exit::OK, Exit::Cancel, Exit::Escape, Exit::CloseBox}) {
        auto original = cond("Customers.City", "=", "Paris", "String");
        auto w = open({original});
        // Edit the row in place: group it, tick it, delete nothing.
        selectRows(*w, {0});
        QTest::keyClicks(w->txtWhereValue, QStringLiteral("X"));
        QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
        switch (exit) {
        case Exit::OK: QTest::mouseClick(w->ccOKCancel1->pbLeft(), Qt::LeftButton); break;
        case Exit::Cancel: QTest::mouseClick(w->ccOKCancel1->pbRight(), Qt::LeftButton); break;
        case Exit::Escape: QTest::keyClick(w->lstWhere, Qt::Key_Escape); break;
        case Exit::CloseBox: w->close(); break;
        }
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(original->Value, QStringLiteral("Paris")) << int(exit);
        if (exit == Exit::OK) {
            ASSERT_TRUE(w->Result().has_value());
            ASSERT_EQ(w->Result()->size(), 1);
            EXPECT_NE(w->Result()->at(0), original);
            EXPECT_EQ(w->Result()->at(0)->Value, QStringLiteral("ParisX"));
            ASSERT_TRUE(w->ResultJSON().has_value());
            EXPECT_EQ((*w->ResultJSON())[0]["value"], "ParisX");
        } else {
            EXPECT_FALSE(w->Result().has_value()) << int(exit);
        }
    }
}

TEST_F(FilterWindow, DisplayRunsModallyAndOkAfterDeletingEverythingGivesAnEmptyList)
{
    winDBFilter w;
    designertest::whenModal([&](QWidget*) {
        w.lstWhere->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(w.pbWhereDelete, Qt::LeftButton);
        QTest::mouseClick(w.ccOKCancel1->pbLeft(), Qt::LeftButton);
    });
    const auto result = w.Display(source, {cond("Customers.City", "=", "Paris", "String")}, {});
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isEmpty());
}

TEST_F(FilterWindow, AddThenSelectAndUpdateWritesTheEditorsIntoTheCondition)
{
    auto w = open({});
    w->pmShow->setCurrentIndex(2);
    // The field comes from the field menu that a press on the pop-up shows.
    w->popupMenu = choose(QStringLiteral("Total"));
    QTest::mousePress(w->pmTableField, Qt::LeftButton);
    EXPECT_EQ(w->pmTableField->currentText(), QStringLiteral("Orders.Total"));
    w->pmOperator->setCurrentIndex(4); // ">"
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());
    QTest::keyClicks(w->txtWhereValue, QStringLiteral("5"));
    EXPECT_TRUE(w->pbWhereAddSave->isEnabled());
    QTest::keyClick(w->txtWhereValue, Qt::Key_Backspace);
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());
    QTest::keyClicks(w->txtWhereValue, QStringLiteral("5"));
    QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
    QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
    ASSERT_EQ(w->RowCount(), 2);
    const QueryConditionPtr c = w->RowCondition(0);
    EXPECT_EQ(c->Field, QStringLiteral("Orders.Total"));
    EXPECT_EQ(c->Operator, QStringLiteral(">"));
    EXPECT_EQ(c->Value, QStringLiteral("5"));
    EXPECT_EQ(c->AndOr, QStringLiteral("AND"));
    EXPECT_EQ(c->Type, QStringLiteral("sqlite|Integer"));
    EXPECT_FALSE(c->bIsRuntime);
    EXPECT_EQ(w->pbWhereAddSave->text(), QStringLiteral("Add"));
    EXPECT_EQ(w->lstWhere->topLevelItem(1)->text(2), QStringLiteral("AND Orders.Total > 5"));

    // Selecting the second row loads it; Update rewrites that very object.
    clickRow(*w, 1);
    EXPECT_EQ(w->pbWhereAddSave->text(), QStringLiteral("Update"));
    EXPECT_TRUE(w->pbWhereDelete->isEnabled());
    const QueryConditionPtr second = w->RowCondition(1);
    QTest::mouseClick(w->rbAndOr[1], Qt::LeftButton);
    w->txtWhereValue->setText(QStringLiteral("9"));
    QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
    EXPECT_EQ(w->RowCondition(1), second);
    EXPECT_EQ(second->Value, QStringLiteral("9"));
    EXPECT_EQ(second->AndOr, QStringLiteral("OR"));
    EXPECT_TRUE(w->lstWhere->topLevelItem(1)->isSelected());
    EXPECT_EQ(w->lstWhere->topLevelItem(1)->text(2), QStringLiteral("OR Orders.Total > 9"));

    // Null tests empty and disable the value; Reset empties the editor.
    w->pmOperator->setCurrentIndex(9);
    EXPECT_TRUE(w->txtWhereValue->text().isEmpty());
    EXPECT_FALSE(w->txtWhereValue->isEnabled());
    EXPECT_TRUE(w->pbWhereAddSave->isEnabled());
    QTest::mouseClick(w->pbWhereReset, Qt::LeftButton);
    EXPECT_EQ(w->pmTableField->currentIndex(), -1);
    EXPECT_EQ(w->pmOperator->currentIndex(), -1);
    EXPECT_TRUE(w->txtWhereValue->isEnabled());
    EXPECT_TRUE(w->rbAndOr[0]->isChecked());
    EXPECT_TRUE(w->lstWhere->selectedItems().isEmpty());
    EXPECT_EQ(w->pbWhereAddSave->text(), QStringLiteral("Add"));
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());
}

// A value for a number field that does not read as a number (the run-time
// prompt's rule) is refused at Add and at Update with the prompt's message;
// it stays in the field to be corrected, and no condition takes it.
TEST_F(FilterWindow, AValueThatIsNoNumberForANumberFieldIsRefusedWhereItIsEntered)
{
    auto w = open({cond("Orders.Price", ">", "1", "Double")});
    w->pmShow->setCurrentIndex(2);
    const auto pick = [&](const char* field, const char* op) {
        w->pmTableField->setCurrentIndex(w->pmTableField->findText(QString::fromLatin1(field)));
        w->pmOperator->setCurrentIndex(w->pmOperator->findText(QString::fromLatin1(op)));
    };
    struct Case {
        const char* field;
        const char* op;
        const char* value;
        bool refused;
    } cases[] = {
        {"Orders.Price", ">", "0,5", true},     {"Orders.Total", "=", "1,5", true},
        {"Orders.Price", "<=", "12abc", true},  {"Orders.Total", "<>", "abc", true},
        {"Orders.Price", ">", "0.5", false},    {"Orders.Total", ">=", "-2", false},
        {"Orders.Price", "<", " 1e3 ", false},
        // Not compared as a number: a pattern, a text field, a run-time value.
        {"Orders.Price", "Contains", "0,5", false}, {"Customers.City", "=", "0,5", false},
        {"Orders.Total", ">", "?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        w->lstWhere->clearSelection();
        pick(c.field, c.op);
        ASSERT_EQ(w->pmTableField->currentText(), QString::fromLatin1(c.field));
        w->txtWhereValue->clear();
        QTest::keyClicks(w->txtWhereValue, QString::fromLatin1(c.value));
        const int rows = w->RowCount();
        const qsizetype boxes = ask.dialogs.size();
        QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
        EXPECT_EQ(w->txtWhereValue->text(), QString::fromLatin1(c.value));
        if (c.refused) {
            EXPECT_EQ(w->RowCount(), rows);
            ASSERT_EQ(ask.dialogs.size(), boxes + 1);
            EXPECT_EQ(ask.dialogs.last().message, QStringLiteral("Validation Error"));
            EXPECT_EQ(ask.dialogs.last().explanation, QStringLiteral("What you entered is not a numeric value."));
        } else {
            EXPECT_EQ(w->RowCount(), rows + 1);
            EXPECT_EQ(w->RowCondition(rows)->Value, QString::fromLatin1(c.value));
            EXPECT_EQ(ask.dialogs.size(), boxes);
        }
    }

    // Update: the selected row's condition keeps its value.
    const QueryConditionPtr first = w->RowCondition(0);
    clickRow(*w, 0);
    ASSERT_EQ(w->pbWhereAddSave->text(), QStringLiteral("Update"));
    w->txtWhereValue->selectAll();
    QTest::keyClicks(w->txtWhereValue, QStringLiteral("2,5"));
    const qsizetype boxes = ask.dialogs.size();
    QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
    EXPECT_EQ(ask.dialogs.size(), boxes + 1);
    EXPECT_EQ(first->Value, QStringLiteral("1"));
    EXPECT_EQ(first->Operator, QStringLiteral(">"));
    EXPECT_EQ(w->lstWhere->topLevelItem(0)->text(2), QStringLiteral("Orders.Price > 1"));
    EXPECT_EQ(w->txtWhereValue->text(), QStringLiteral("2,5"));
    w->txtWhereValue->selectAll();
    QTest::keyClicks(w->txtWhereValue, QStringLiteral("2.5"));
    QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
    EXPECT_EQ(ask.dialogs.size(), boxes + 1);
    EXPECT_EQ(first->Value, QStringLiteral("2.5"));
}

TEST_F(FilterWindow, QuestionMarkAloneMarksANewConditionAsRuntime)
{
    auto w = open({});
    w->pmTableField->setCurrentIndex(1);
    struct Case {
        const char* value;
        bool runtime;
    } cases[] = {{"?", true}, {" ?", false}, {"??", false}, {"?x", false}};
    for (const Case& k : cases) {
        w->txtWhereValue->setText(QString::fromUtf8(k.value));
        QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
        const int row = w->RowCount() - 1;
        EXPECT_EQ(w->RowCondition(row)->bIsRuntime, k.runtime) << k.value;
        EXPECT_EQ(w->RowChecked(row), k.runtime) << k.value;
        EXPECT_EQ(w->RowCondition(row)->Value, QString::fromUtf8(k.value));
        // A new parameter asks for a value of its field's type.
        EXPECT_EQ(w->RowCondition(row)->sInterfaceType, k.runtime ? QStringLiteral("Default") : QString()) << k.value;
    }
    // An update never makes a condition run-time.
    w->lstWhere->topLevelItem(1)->setSelected(true);
    w->txtWhereValue->setText(QStringLiteral("?"));
    QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
    EXPECT_FALSE(w->RowCondition(1)->bIsRuntime);
    EXPECT_FALSE(w->RowChecked(1));
}

TEST_F(FilterWindow, RowWhoseOperatorIsNotOfferedLeavesNoStaleChoiceForUpdate)
{
    auto in = cond("Customers.City", "In", "('a','b')", "String");
    auto other = cond("Nowhere.Field", "=", "1", "Integer");
    auto w = open({cond("Customers.City", "<>", "x", "String"), in, other});
    w->lstWhere->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(w->pmOperator->currentText(), QStringLiteral("<>"));
    w->lstWhere->clearSelection();
    w->lstWhere->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(w->pmOperator->currentIndex(), -1);
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());
    w->lstWhere->clearSelection();
    w->lstWhere->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(w->pmTableField->currentIndex(), -1);
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());
    EXPECT_EQ(in->Operator, QStringLiteral("In"));
}

TEST_F(FilterWindow, DynamicBoxSetsRuntimeButRefusesTheInClauseAndUnticksIt)
{
    auto w = open({cond("Customers.City", "in", "(1)", "String"), cond("Customers.City", "=", "a", "String")});
    auto boxPoint = [&](int row) {
        const QRect r = w->lstWhere->visualItemRect(w->lstWhere->topLevelItem(row));
        return QPoint(w->lstWhere->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 6, r.center().y());
    };
    // Tick by the user's click on the check box.
    w->lstWhere->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(w->RowCondition(1)->bIsRuntime);
    EXPECT_EQ(w->RowCondition(1)->sInterfaceType, QStringLiteral("Default"));
    EXPECT_EQ(w->lstWhere->topLevelItem(1)->text(2), QStringLiteral("AND Customers.City = 'a'")); // until a refresh
    w->lstWhere->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(w->RowCondition(1)->bIsRuntime);
    w->RowCondition(1)->sInterfaceType = QStringLiteral("User");
    w->lstWhere->topLevelItem(1)->setCheckState(0, Qt::Checked); // a kind already set up stays
    EXPECT_EQ(w->RowCondition(1)->sInterfaceType, QStringLiteral("User"));
    w->lstWhere->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

    QTest::mouseClick(w->lstWhere->viewport(), Qt::LeftButton, Qt::NoModifier, boxPoint(0));
    if (!ask.dialogs.isEmpty()) {
        EXPECT_EQ(ask.dialogs.last().message, QStringLiteral("Validation Error"));
        EXPECT_EQ(ask.dialogs.last().explanation,
                  QStringLiteral("The IN clause cannot currently be used dynamicly.  This will be enabled in a future version."));
    } else {
        // The style put the box elsewhere: tick it as the list would.
        w->lstWhere->topLevelItem(0)->setCheckState(0, Qt::Checked);
        ASSERT_EQ(ask.dialogs.size(), 1);
    }
    EXPECT_FALSE(w->RowCondition(0)->bIsRuntime);
    EXPECT_FALSE(w->RowChecked(0));
}

TEST_F(FilterWindow, EditCellOpensTheParameterSetupOnlyForATickedRow)
{
    auto w = open({cond("Customers.City", "=", "a", "String", "AND", 0, 0, true), cond("Customers.City", "=", "b", "String")});
    QVector<QueryCondition*> opened;
    w->runParameterSetup = [&](QueryCondition& c) {
        opened << &c;
        c.sUserLabel = QStringLiteral("City?");
    };
    auto editPoint = [&](int row) {
        const QRect r = w->lstWhere->visualItemRect(w->lstWhere->topLevelItem(row));
        return QPoint(w->lstWhere->columnWidth(0) + w->lstWhere->columnWidth(1) / 2, r.center().y());
    };
    QTest::mouseClick(w->lstWhere->viewport(), Qt::LeftButton, Qt::NoModifier, editPoint(1));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(w->lstWhere->topLevelItem(1)->isSelected()); // an ordinary click
    QTest::mouseClick(w->lstWhere->viewport(), Qt::LeftButton, Qt::NoModifier, editPoint(0));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], w->RowCondition(0).get());
    EXPECT_TRUE(w->lstWhere->selectedItems().isEmpty());
}

TEST_F(FilterWindow, EditCellOpensTheRealDialogModally)
{
    auto c = cond("Customers.City", "=", "a", "String", "AND", 0, 0, true);
    auto w = open({c});
    bool sawDialog = false;
    designertest::whenModal([&](QWidget* modal) {
        sawDialog = modal->objectName() == QLatin1String("dlgDynamicParametersSetup");
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    const QRect r = w->lstWhere->visualItemRect(w->lstWhere->topLevelItem(0));
    QTest::mouseClick(w->lstWhere->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(w->lstWhere->columnWidth(0) + w->lstWhere->columnWidth(1) / 2, r.center().y()));
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(w->isVisible());
}

struct GroupCase {
    const char* name;
    std::vector<std::pair<qint64, qint64>> counts; // Leading, Trailing per row
    std::vector<int> selected;
    enum { Group, Ungroup, Clear } action;
    std::vector<std::pair<qint64, qint64>> expected;
};

TEST_F(FilterWindow, GroupingTable)
{
    const GroupCase cases[] = {
        {"group one row does nothing", {{0, 0}, {0, 0}}, {1}, GroupCase::Group, {{0, 0}, {0, 0}}},
        {"group rows 2-4 of 5", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {1, 2, 3}, GroupCase::Group,
         {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 0}}},
        {"group adds to existing counts", {{1, 0}, {0, 1}}, {0, 1}, GroupCase::Group, {{2, 0}, {0, 2}}},
        {"ungroup a matching pair", {{2, 0}, {0, 2}}, {0, 1}, GroupCase::Ungroup, {{1, 0}, {0, 1}}},
        {"ungroup without a closing parenthesis", {{1, 0}, {0, 0}}, {0, 1}, GroupCase::Ungroup, {{1, 0}, {0, 0}}},
        {"ungroup two separate pairs keeps both", {{1, 0}, {0, 1}, {1, 0}, {0, 1}}, {0, 1, 2, 3}, GroupCase::Ungroup,
         {{1, 0}, {0, 1}, {1, 0}, {0, 1}}},
        {"ungroup the outer of nested pairs", {{2, 0}, {0, 1}, {0, 1}}, {0, 1, 2}, GroupCase::Ungroup,
         {{1, 0}, {0, 1}, {0, 0}}},
        {"ungroup the inner of nested pairs", {{2, 0}, {0, 1}, {0, 1}}, {0, 1}, GroupCase::Ungroup,
         {{1, 0}, {0, 0}, {0, 1}}},
        {"clear all groupings", {{2, 1}, {0, 3}}, {}, GroupCase::Clear, {{0, 0}, {0, 0}}},
    };
    for (const GroupCase& k : cases) {
        winDBFilter::Conditions list;
        for (const auto& [l, t] : k.counts)
            list << cond("Orders.Total", "=", "1", "Integer", "AND", l, t);
        auto w = open(list);
        w->lstWhere->clearSelection();
        for (int r : k.selected)
            w->lstWhere->topLevelItem(r)->setSelected(true);
        switch (k.action) {
        case GroupCase::Group: w->btnGroup->setEnabled(true); QTest::mouseClick(w->btnGroup, Qt::LeftButton); break;
        case GroupCase::Ungroup: w->btnUngroup->setEnabled(true); QTest::mouseClick(w->btnUngroup, Qt::LeftButton); break;
        case GroupCase::Clear: QTest::mouseClick(w->btnClearGroupings, Qt::LeftButton); break;
        }
        for (size_t i = 0; i < k.expected.size(); ++i) {
            EXPECT_EQ(w->RowCondition(int(i))->Leading, k.expected[i].first) << k.name << " row " << i;
            EXPECT_EQ(w->RowCondition(int(i))->Trailing, k.expected[i].second) << k.name << " row " << i;
        }
        if (k.selected.size() >= 2) {
            EXPECT_TRUE(w->lstWhere->selectedItems().isEmpty()) << k.name;
        }
    }
}

TEST_F(FilterWindow, ButtonsFollowTheSelection)
{
    auto w = open({cond("Orders.Total", "=", "1", "Integer", "AND", 1, 0), cond("Orders.Total", "=", "2", "Integer"),
                   cond("Orders.Total", "=", "3", "Integer", "AND", 0, 1)});
    selectRows(*w, {0, 1});
    EXPECT_TRUE(w->btnGroup->isEnabled());
    EXPECT_FALSE(w->btnUngroup->isEnabled());
    selectRows(*w, {0, 1, 2});
    EXPECT_TRUE(w->btnUngroup->isEnabled());
    selectRows(*w, {0, 2});
    EXPECT_FALSE(w->btnGroup->isEnabled());
    EXPECT_FALSE(w->btnUngroup->isEnabled());
    // Several rows: the editor shows the lowest; Delete removes only that one.
    EXPECT_EQ(w->txtWhereValue->text(), QStringLiteral("1"));
    QTest::mouseClick(w->pbWhereDelete, Qt::LeftButton);
    ASSERT_EQ(w->RowCount(), 2);
    EXPECT_EQ(w->RowCondition(0)->Value, QStringLiteral("2"));
    EXPECT_FALSE(w->pbWhereDelete->isEnabled());
    EXPECT_TRUE(w->btnClearGroupings->isEnabled());
}

TEST_F(FilterWindow, ContextMenuGroupsTheFirstSelectedRun)
{
    auto w = open({cond("Orders.Total", "=", "1", "Integer"), cond("Orders.Total", "=", "2", "Integer"),
                   cond("Orders.Total", "=", "3", "Integer"), cond("Orders.Total", "=", "4", "Integer")});
    QStringList offered;
    w->popupMenu = choose(QStringLiteral("Add grouping"), &offered);
    selectRows(*w, {0, 1, 3});
    const QRect r = w->lstWhere->visualItemRect(w->lstWhere->topLevelItem(0));
    QTest::mouseClick(w->lstWhere->viewport(), Qt::RightButton, Qt::NoModifier, r.center());
    EXPECT_EQ(offered, QStringList{QStringLiteral("Add grouping")});
    EXPECT_EQ(w->RowCondition(0)->Leading, 1);
    EXPECT_EQ(w->RowCondition(1)->Trailing, 1);
    EXPECT_EQ(w->RowCondition(3)->Trailing, 0);
    EXPECT_TRUE(w->lstWhere->selectedItems().isEmpty());

    offered.clear();
    w->popupMenu = choose(QStringLiteral("Remove grouping"), &offered);
    selectRows(*w, {0, 1});
    QTest::mouseClick(w->lstWhere->viewport(), Qt::RightButton, Qt::NoModifier, r.center());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Remove grouping"), QStringLiteral("Add grouping")}));
    EXPECT_EQ(w->RowCondition(0)->Leading, 0);
    EXPECT_EQ(w->RowCondition(1)->Trailing, 0);
}

TEST_F(FilterWindow, SetupJsonGivesTheSerialisedRowsOnOk)
{
    winDBFilter w;
    designertest::whenModal([&](QWidget*) {
        EXPECT_EQ(w.lstWhere->topLevelItem(0)->text(2), QStringLiteral("Runtime"));
        EXPECT_EQ(w.lstWhere->topLevelItem(1)->text(2), QStringLiteral("OR Orders.Total > 3"));
        QTest::keyClick(w.lstWhere, Qt::Key_Return);
    });
    const auto json = w.SetupJSON(source,
                                  {cond("Customers.City", "=", "?", "String", "AND", 0, 0, true),
                                   cond("Orders.Total", ">", "3", "Integer", "OR")},
                                  {});
    ASSERT_TRUE(json.has_value());
    ASSERT_TRUE(json->is_array());
    EXPECT_EQ(json->size(), 2u);
}

} // namespace

TEST_F(FilterWindow, AfterADeletionTheEditorAndButtonsFollowTheRowsThatAreLeft)
{
    auto w = open({cond("Orders.Total", "Is Null", "", "Integer", "AND", 1, 1), cond("Orders.Total", ">", "2", "Integer"),
                   cond("Orders.Total", "<", "3", "Integer", "OR")});
    EXPECT_TRUE(w->btnClearGroupings->isEnabled());
    clickRow(*w, 0);
    EXPECT_FALSE(w->txtWhereValue->isEnabled()); // the loaded null test
    QTest::mouseClick(w->pbWhereDelete, Qt::LeftButton);
    ASSERT_EQ(w->RowCount(), 2);
    EXPECT_EQ(w->lstWhere->topLevelItem(0)->text(2), QStringLiteral("Orders.Total > 2"));
    EXPECT_EQ(w->lstWhere->topLevelItem(1)->text(2), QStringLiteral("OR Orders.Total < 3"));
    EXPECT_FALSE(w->btnClearGroupings->isEnabled()); // the only parentheses went with the row
    EXPECT_FALSE(w->pbWhereDelete->isEnabled());
    EXPECT_EQ(w->pbWhereAddSave->text(), QStringLiteral("Add"));
    EXPECT_EQ(w->pmOperator->currentText(), QStringLiteral("="));
    EXPECT_EQ(w->pmTableField->currentIndex(), -1);
    EXPECT_TRUE(w->txtWhereValue->isEnabled());
    EXPECT_TRUE(w->txtWhereValue->text().isEmpty());
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());

    // A field and a value are all a new condition needs now.
    w->pmShow->setCurrentIndex(2);
    w->popupMenu = choose(QStringLiteral("Total"));
    QTest::mousePress(w->pmTableField, Qt::LeftButton);
    EXPECT_FALSE(w->pbWhereAddSave->isEnabled());
    QTest::keyClicks(w->txtWhereValue, QStringLiteral("7"));
    ASSERT_TRUE(w->pbWhereAddSave->isEnabled());
    QTest::mouseClick(w->pbWhereAddSave, Qt::LeftButton);
    ASSERT_EQ(w->RowCount(), 3);
    EXPECT_EQ(w->RowCondition(2)->Operator, QStringLiteral("="));
    EXPECT_EQ(w->RowCondition(2)->Value, QStringLiteral("7"));

    // Deleting every row leaves the same ready editor and nothing to act on.
    for (int i = 0; i < 3; ++i) {
        clickRow(*w, 0);
        QTest::mouseClick(w->pbWhereDelete, Qt::LeftButton);
    }
    EXPECT_EQ(w->RowCount(), 0);
    EXPECT_EQ(w->pmOperator->currentText(), QStringLiteral("="));
    EXPECT_FALSE(w->pbWhereDelete->isEnabled());
    EXPECT_FALSE(w->btnGroup->isEnabled());
    EXPECT_FALSE(w->btnUngroup->isEnabled());
    EXPECT_FALSE(w->btnClearGroupings->isEnabled());
}

TEST_F(FilterWindow, TheEditButtonsLabelIsDrawnWholeInsideItsRow)
{
    auto w = open({cond("Customers.City", "=", "Paris", "String", "AND", 0, 0, true),
                   cond("Orders.Total", ">", "2", "Integer", "AND", 0, 0, true)});
    QFont labelFont = w->lstWhere->font();
    labelFont.setPointSize(10);
    const QFontMetrics fm(labelFont);
    const QPixmap shot = w->lstWhere->viewport()->grab();
    const QImage picture = shot.toImage();
    const qreal dpr = shot.devicePixelRatio();
    for (int row = 0; row < 2; ++row) {
        QTreeWidgetItem* item = w->lstWhere->topLevelItem(row);
        const QRect cell = w->lstWhere->visualItemRect(item).intersected(
            QRect(w->lstWhere->columnViewportPosition(1), 0, w->lstWhere->columnWidth(1), 100000));
        EXPECT_GE(cell.height(), fm.height() + 2);
        // The black label's pixels lie inside the cell, clear of its edges.
        const QRect device(std::lround(cell.left() * dpr), std::lround(cell.top() * dpr),
                           std::lround(cell.width() * dpr), std::lround(cell.height() * dpr));
        QRect ink;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                if (qGray(picture.pixel(x, y)) < 60)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << row;
        EXPECT_GT(ink.top(), device.top()) << row;
        EXPECT_LT(ink.bottom(), device.bottom()) << row;
        EXPECT_GE(ink.height(), std::lround(fm.capHeight() * dpr) - 1) << row;
    }
}
