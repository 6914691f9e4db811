#include "DesignerTestSupport.h"

#include "report/common/ccOKCancel.h"
#include "report/designer/dlgDynamicParametersSetup.h"
#include "ui/SpellChecker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace OXB_DatabaseKit;

namespace {

class ParameterSetup : public designertest::DesignerTest {
protected:
    std::unique_ptr<dlgDynamicParametersSetup> open(QueryCondition& c)
    {
        auto d = std::make_unique<dlgDynamicParametersSetup>();
        d->Prepare(c);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    static QueryCondition condition(const QString& dataType, const QString& interfaceType = QString())
    {
        QueryCondition c;
        c.Field = QStringLiteral("Orders.Total");
        c.Type = QStringLiteral("sqlite|") + dataType;
        c.sInterfaceType = interfaceType;
        c.sMin = QStringLiteral("1");
        c.sMax = QStringLiteral("9");
        c.bIsRuntime = true;
        c.Value = QStringLiteral("?");
        return c;
    }
    static QWidget* visiblePane(dlgDynamicParametersSetup& d)
    {
        for (QWidget* p : {d.cvsMinMax, d.cvsUserList, d.cvsQuery})
            if (p->isVisible())
                return p;
        return nullptr;
    }
    void pressOK(dlgDynamicParametersSetup& d) { QTest::mouseClick(d.ccOKCancel1->pbLeft(), Qt::LeftButton); }
};

TEST_F(ParameterSetup, OpensWithTheConditionAndTheDefaultInterfaceTypeWhenNoneIsSet)
{
    QueryCondition c = condition(QStringLiteral("Integer"));
    auto d = open(c);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Dynamic Parameter Setup"));
    EXPECT_EQ(d->size(), QSize(600, 416));
    EXPECT_EQ(d->lblFieldName->text(), QStringLiteral("Orders.Total"));
    EXPECT_EQ(d->lblDataType->text(), QStringLiteral("Integer"));
    EXPECT_EQ(d->pmInterfaceType->count(), 3);
    EXPECT_EQ(d->pmInterfaceType->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(visiblePane(*d), d->cvsMinMax);
    EXPECT_FALSE(d->btnRemove->isEnabled());
    EXPECT_EQ(d->txtUserLabel->maxLength(), 100);
    EXPECT_EQ(d->txtUserLabel->toolTip(), QStringLiteral("This is the label the user will see at runtime"));
    EXPECT_NE(ui::SpellChecker::of(d->txtQuery), nullptr);  // the query text is spell-checked
    pressOK(*d);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(ask.explanations().isEmpty());
    EXPECT_EQ(c.sInterfaceType, QStringLiteral("Default"));

    // A kind that no row offers starts as "Default" too.
    QueryCondition odd = condition(QStringLiteral("String"), QStringLiteral("Sideways"));
    auto e = open(odd);
    EXPECT_EQ(e->pmInterfaceType->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(visiblePane(*e), nullptr);
}

TEST_F(ParameterSetup, InterfaceTypeSwitchesPanesByDataType)
{
    struct Case {
        const char* dataType;
        bool minMax;
        const char* instructions;
    } cases[] = {
        {"Integer", true, "Integer value.  Leave blank for no value."},
        {"Double", true, "Double value.  Leave blank for no value."},
        {"date", true, "Date value.  Leave blank for no value."},
        {"DateTime", true, "DateTime value in SQLDateTime format.  Leave blank for no value."},
        {"Timestamp", true, "DateTime value in SQLDateTime format.  Leave blank for no value."},
        {"String", false, ""},
        {"Boolean", false, ""},
        {"", false, ""},
    };
    for (const Case& k : cases) {
        QueryCondition c = condition(QString::fromUtf8(k.dataType), QStringLiteral("Default"));
        auto d = open(c);
        QWidget* pane = visiblePane(*d);
        if (k.minMax) {
            ASSERT_EQ(pane, d->cvsMinMax) << k.dataType;
            EXPECT_EQ(pane->mapTo(d.get(), QPoint()), QPoint(38, 153));
            EXPECT_EQ(d->txtMinValue->text(), QStringLiteral("1"));
            EXPECT_EQ(d->lblInstructions->text(), QString::fromUtf8(k.instructions));
        } else {
            EXPECT_EQ(pane, nullptr) << k.dataType;
        }
        // The other types show their own panes at the same place.
        d->pmInterfaceType->setCurrentIndex(1);
        EXPECT_EQ(visiblePane(*d), d->cvsUserList);
        EXPECT_EQ(d->cvsUserList->mapTo(d.get(), QPoint()), QPoint(38, 153));
        d->pmInterfaceType->setCurrentIndex(2);
        EXPECT_EQ(visiblePane(*d), d->cvsQuery);
        EXPECT_EQ(d->cvsQuery->mapTo(d.get(), QPoint()), QPoint(38, 153));
    }
}

TEST_F(ParameterSetup, SwitchingBackShowsTheStoredValuesAndCancelWritesNothing)
{
    QueryCondition c = condition(QStringLiteral("Integer"), QStringLiteral("Default"));
    auto d = open(c);
    d->txtMinValue->setText(QStringLiteral("5"));
    d->pmInterfaceType->setCurrentIndex(2);
    d->pmInterfaceType->setCurrentIndex(0);
    EXPECT_EQ(d->txtMinValue->text(), QStringLiteral("1"));
    d->txtUserLabel->setText(QStringLiteral("changed"));
    d->chkOptionalSelect->setChecked(true);
    QTest::mouseClick(d->ccOKCancel1->pbRight(), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(c.sUserLabel.isEmpty());
    EXPECT_FALSE(c.bOptionalSelect);
    EXPECT_EQ(c.sInterfaceType, QStringLiteral("Default"));
}

struct ValidationCase {
    const char* name;
    const char* dataType;
    int interfaceRow;
    const char* min;
    const char* max;
    const char* expected; // the message, or "" when OK passes
    const char* focus;    // the field that has the focus afterwards, or ""
};

TEST_F(ParameterSetup, ValidationTable)
{
    const ValidationCase cases[] = {
        {"integer blank min, letters max", "Integer", 0, "   ", "abc", "The max value is not a numeric value.", "txtMaxValue"},
        {"double trimmed", "double", 0, " 1.5 ", "", "", ""},
        {"min above max", "Integer", 0, "10", "5", "", ""},
        {"letters under string", "String", 0, "abc", "x", "", ""},
        {"letters under boolean", "Boolean", 0, "abc", "", "", ""},
        {"date ok", "Date", 0, "2020-01-31", "", "", ""},
        {"date day first", "Date", 0, "31/01/2020", "bad", "The min value is not a recognized date format.  Use SQLDate format YYYY-MM-DD.", "txtMinValue"},
        {"date out of calendar", "Date", 0, "2020-02-30", "", "The min value is not a recognized date format.  Use SQLDate format YYYY-MM-DD.", "txtMinValue"},
        {"timestamp ok", "Timestamp", 0, "2020-01-31 08:30:00", "", "", ""},
        {"datetime max bad", "DateTime", 0, "", "2020-01-31", "The max value is not a recognized date format.  Use SQLDate format YYYY-MM-DD HH:MM:SS.", "txtMaxValue"},
        {"integer min letters", "Integer", 0, "x1", "", "The min value is not a numeric value.", "txtMinValue"},
    };
    for (const ValidationCase& k : cases) {
        ask.dialogs.clear();
        QueryCondition c = condition(QString::fromUtf8(k.dataType));
        auto d = open(c);
        d->pmInterfaceType->setCurrentIndex(k.interfaceRow);
        d->txtMinValue->setText(QString::fromUtf8(k.min));
        d->txtMaxValue->setText(QString::fromUtf8(k.max));
        d->activateWindow();
        pressOK(*d);
        if (*k.expected) {
            ASSERT_EQ(ask.dialogs.size(), 1) << k.name;
            EXPECT_EQ(ask.dialogs[0].message, QStringLiteral("Validation Error"));
            EXPECT_EQ(ask.dialogs[0].explanation, QString::fromUtf8(k.expected)) << k.name;
            EXPECT_TRUE(d->isVisible()) << k.name;
            EXPECT_EQ(c.sMin, QStringLiteral("1")) << k.name; // nothing written
            if (*k.focus) {
                EXPECT_EQ(d->focusWidget() ? d->focusWidget()->objectName() : QString(), QString::fromUtf8(k.focus))
                    << k.name;
            }
        } else {
            EXPECT_TRUE(ask.dialogs.isEmpty()) << k.name;
            EXPECT_FALSE(d->isVisible()) << k.name;
            EXPECT_EQ(c.sInterfaceType, QStringLiteral("Default"));
            const bool bounded = QString::fromUtf8(k.dataType) != QLatin1String("String")
                                 && QString::fromUtf8(k.dataType) != QLatin1String("Boolean");
            EXPECT_EQ(c.sMin, bounded ? QString::fromUtf8(k.min) : QStringLiteral("1")) << k.name;
        }
    }
}

TEST_F(ParameterSetup, QueryChecksTable)
{
    struct Case {
        const char* query;
        const char* expected;
    } cases[] = {
        {"SELECT * FROM t", "The SQL query must have two fields in the query.  Has 1."},
        {"select name, id from people", ""},
        {"SELECT a, b, c FROM t", ""},
        {"SELECT datefrom, id FROM t", "The SQL query must have two fields in the query.  Has 1."},
        {"SELECT a, b", "The SQL Query is missing the 'FROM'"},
        {"a, b", "The SQL Query is missing a 'SELECT'"},
        {"from x select a, b", "The SQL query must have two fields in the query.  Has 0."},
    };
    for (const Case& k : cases) {
        ask.dialogs.clear();
        QueryCondition c = condition(QStringLiteral("String"), QStringLiteral("Query"));
        auto d = open(c);
        d->txtQuery->setPlainText(QString::fromUtf8(k.query));
        pressOK(*d);
        if (*k.expected) {
            ASSERT_EQ(ask.dialogs.size(), 1) << k.query;
            EXPECT_EQ(ask.dialogs[0].explanation, QString::fromUtf8(k.expected)) << k.query;
            EXPECT_TRUE(c.sQuery.isEmpty());
        } else {
            EXPECT_TRUE(ask.dialogs.isEmpty()) << k.query;
            EXPECT_EQ(c.sQuery, QString::fromUtf8(k.query));
        }
    }
    // Curly quotation marks are straightened, also when the check fails.
    QueryCondition c = condition(QStringLiteral("String"), QStringLiteral("Query"));
    auto d = open(c);
    d->txtQuery->setPlainText(QString::fromUtf8("SELECT \u201Ca\u201D FROM t WHERE x = \u2018y\u2019"));
    pressOK(*d);
    EXPECT_EQ(d->txtQuery->toPlainText(), QStringLiteral("SELECT \"a\" FROM t WHERE x = 'y'"));
}

TEST_F(ParameterSetup, UserListIsEditedWithButtonsAndTabsAndReplacedOnOk)
{
    QueryCondition c = condition(QStringLiteral("String"), QStringLiteral("User"));
    c.aroUserValues = {{QVariant(QStringLiteral("Paris")), QVariant(QStringLiteral("P"))},
                       {QVariant(QStringLiteral("Rome")), QVariant(QStringLiteral("R"))}};
    auto d = open(c);
    ASSERT_EQ(d->lstUserValues->topLevelItemCount(), 2);
    EXPECT_EQ(d->lstUserValues->topLevelItem(1)->text(0), QStringLiteral("Rome"));
    EXPECT_FALSE(d->btnRemove->isEnabled());

    QTest::mouseClick(d->btnAdd, Qt::LeftButton);
    ASSERT_EQ(d->lstUserValues->topLevelItemCount(), 3);
    EXPECT_EQ(d->lstUserValues->topLevelItem(2)->text(1), QStringLiteral("New User Tag"));
    EXPECT_NE(d->lstUserValues->indexWidget(d->lstUserValues->model()->index(2, 0)), nullptr);
    auto editor = [&]() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("Oslo"));
    QTest::keyClick(editor(), Qt::Key_Tab); // to the tag of the same row
    EXPECT_EQ(d->lstUserValues->topLevelItem(2)->text(0), QStringLiteral("Oslo"));
    EXPECT_EQ(d->lstUserValues->currentIndex(), d->lstUserValues->model()->index(2, 1));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Tab); // last row: around to the first
    EXPECT_EQ(d->lstUserValues->currentIndex(), d->lstUserValues->model()->index(0, 0));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Backtab); // first row, column 0: to the last row's tag
    EXPECT_EQ(d->lstUserValues->currentIndex(), d->lstUserValues->model()->index(2, 1));
    ASSERT_NE(editor(), nullptr);
    editor()->clear();
    QTest::keyClick(editor(), Qt::Key_Return);

    // A blank tag is refused and its cell opened again.
    pressOK(*d);
    EXPECT_EQ(ask.explanations(), QStringList{QStringLiteral("The user tag cannot be blank.")});
    EXPECT_EQ(d->lstUserValues->currentIndex(), d->lstUserValues->model()->index(2, 1));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("O"));
    QTest::keyClick(editor(), Qt::Key_Return);

    d->lstUserValues->setCurrentItem(d->lstUserValues->topLevelItem(0));
    EXPECT_TRUE(d->btnRemove->isEnabled());
    QTest::mouseClick(d->btnRemove, Qt::LeftButton);
    d->chkOptionalSelect->setChecked(true);
    pressOK(*d);
    EXPECT_FALSE(d->isVisible());
    ASSERT_EQ(c.aroUserValues.size(), 2);
    EXPECT_EQ(c.aroUserValues[0].first.toString(), QStringLiteral("Rome"));
    EXPECT_EQ(c.aroUserValues[1].first.toString(), QStringLiteral("Oslo"));
    EXPECT_EQ(c.aroUserValues[1].second.toString(), QStringLiteral("O"));
    EXPECT_EQ(c.sInterfaceType, QStringLiteral("User"));
    EXPECT_TRUE(c.bOptionalSelect);
    EXPECT_TRUE(c.bIsRuntime);
    EXPECT_EQ(c.Value, QStringLiteral("?"));
}

TEST_F(ParameterSetup, EmptyUserListIsRefused)
{
    QueryCondition c = condition(QStringLiteral("String"), QStringLiteral("User"));
    auto d = open(c);
    pressOK(*d);
    EXPECT_EQ(ask.explanations(), QStringList{QStringLiteral("The user list has no members.")});
    EXPECT_TRUE(d->isVisible());
}

TEST_F(ParameterSetup, DisplayRunsModallyAndReturnKeyIsOk)
{
    QueryCondition c = condition(QStringLiteral("String"), QStringLiteral("Query"));
    dlgDynamicParametersSetup d;
    designertest::whenModal([&](QWidget* w) {
        d.txtUserLabel->setText(QStringLiteral("Pick one"));
        d.txtQuery->setPlainText(QStringLiteral("SELECT name, id FROM people"));
        QTest::keyClick(d.txtUserLabel, Qt::Key_Return);
        if (w->isVisible())
            d.reject();
    });
    d.Display(c);
    EXPECT_EQ(c.sUserLabel, QStringLiteral("Pick one"));
    EXPECT_EQ(c.sQuery, QStringLiteral("SELECT name, id FROM people"));
}

} // namespace
