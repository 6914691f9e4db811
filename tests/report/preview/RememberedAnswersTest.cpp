// An answer given in the prompt is kept as the condition's value, written with
// the report and read back into the same answer by the next prompt, in every
// kind of row.
#include "ParamTestSupport.h"
#include "TestSupport.h"

#include "report/common/ccOKCancel.h"
#include "report/data/DBWrapper.h"
#include "report/preview/PreviewCC.h"
#include "report/preview/ccDate.h"
#include "report/preview/ccDynamicBoolean.h"
#include "report/preview/ccDynamicDateTime.h"
#include "report/preview/ccDynamicList.h"
#include "report/preview/ccDynamicNumeric.h"
#include "report/preview/ccDynamicQueryList.h"
#include "report/preview/ccDynamicStrings.h"
#include "report/preview/ccDynamicUserList.h"
#include "report/preview/ccTime.h"
#include "report/preview/dlgParameterAskUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace paramtest;
using OXB_DatabaseKit::QueryCondition;
using OXB_DatabaseKit::QueryConditionPtr;

namespace {

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

void typeInto(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

class RememberedAnswersTest : public ParamTest {
protected:
    void SetUp() override
    {
        ParamTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString path = testsupport::makeDatabase(dir, QStringLiteral("report.db"),
                                                       {QStringLiteral("CREATE TABLE customers (name TEXT, id INTEGER)"),
                                                        QStringLiteral("INSERT INTO customers VALUES ('Acme', 1), ('Bolt', 2), ('Crane', 3)")});
        wrapper = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
        wrapper->setSQLiteDatabaseFile(path);
        ASSERT_TRUE(wrapper->Connect());
    }

    // Shows the real prompt over one condition, lets the test answer its
    // row and confirms with OK.
    void prompt(const QueryConditionPtr& c, const std::function<void(QWidget*)>& answer,
                const std::function<void(QWidget*)>& look = {})
    {
        dlgParameterAskUser dlg;
        dlg.Prepare({c}, wrapper);
        dlg.show();
        const auto& rows = dlg.ccDynamicList1()->ccScroller1()->aroRows();
        ASSERT_EQ(rows.size(), 1);
        auto* row = dynamic_cast<QWidget*>(rows.at(0));
        if (look)
            look(row);
        if (answer)
            answer(row);
        click(dlg.ccOKCancel1()->pbLeft());
        ASSERT_TRUE(dlg.bSave) << "the prompt refused the answer: " << prompter.boxes.join(QLatin1Char('|')).toStdString();
    }

    QTemporaryDir dir;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> wrapper;
};

QueryConditionPtr runtime(const char* interfaceType, const char* type, const char* value)
{
    auto c = std::make_shared<QueryCondition>();
    c->bIsRuntime = true;
    c->sInterfaceType = QString::fromLatin1(interfaceType);
    c->Type = QString::fromLatin1(type);
    c->Value = QString::fromUtf8(value);
    c->sUserLabel = QStringLiteral("Ask");
    return c;
}

template <class Row>
Row* as(QWidget* w)
{
    auto* row = dynamic_cast<Row*>(w);
    EXPECT_TRUE(row) << "unexpected row kind";
    return row;
}

// What a row shows, as text.
QString shown(QWidget* w)
{
    if (auto* r = dynamic_cast<ccDynamicStrings*>(w))
        return r->txtData()->text();
    if (auto* r = dynamic_cast<ccDynamicNumeric*>(w))
        return r->txtData()->text();
    if (auto* r = dynamic_cast<ccDynamicBoolean*>(w))
        return r->chkDynamic()->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    if (auto* r = dynamic_cast<ccDynamicDateTime*>(w))
        return r->Value().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (auto* r = dynamic_cast<ccDynamicUserList*>(w))
        return r->pmList()->currentText();
    if (auto* r = dynamic_cast<ccDynamicQueryList*>(w))
        return r->pmList()->currentText();
    return QStringLiteral("no row");
}

void pickDay(QWidget* w, int day)
{
    ccDate* cal = as<ccDynamicDateTime>(w)->ccDate1();
    click(cal->LC(cal->PreviousMonth() + day - 1));
}

} // namespace

// Answer once, keep the answer as the value, write the condition and read it
// back as a saved report does, then ask again: the second prompt shows the
// first answer and, confirmed unchanged, gives the same answer.
TEST_F(RememberedAnswersTest, TheNextPromptStartsFromTheLastAnswerInEveryRowKind)
{
    struct Case {
        const char* name;
        QueryConditionPtr condition;
        std::function<void(QWidget*)> answer;
        const char* kept;  // the condition's value after the run
        const char* shows; // what the next prompt's row shows
    };
    auto userList = runtime("User", "sqlite|String", "?");
    userList->aroUserValues = {{QStringLiteral("One"), QStringLiteral("1")}, {QStringLiteral("Two"), QStringLiteral("2")}};
    const auto queryList = [](bool optional, const char* value) {
        auto c = runtime("Query", "sqlite|Integer", value);
        c->sQuery = QStringLiteral("SELECT name, id FROM customers ORDER BY id");
        c->bOptionalSelect = optional;
        return c;
    };
    const Case cases[] = {
        {"text with quotes", runtime("Default", "sqlite|String", "?"),
         [](QWidget* w) { typeInto(as<ccDynamicStrings>(w)->txtData(), QStringLiteral("O'Brien & \"co\"")); },
         "O'Brien & \"co\"", "O'Brien & \"co\""},
        // A cleared text is an answer too: it does not fall back to the last one.
        {"text cleared", runtime("Default", "sqlite|String", "alpha"),
         [](QWidget* w) { as<ccDynamicStrings>(w)->txtData()->clear(); }, "", ""},
        {"time", runtime("Default", "sqlite|Time", "?"),
         [](QWidget* w) { typeInto(as<ccDynamicStrings>(w)->txtData(), QStringLiteral("08:30")); }, "08:30", "08:30"},
        {"whole number", runtime("Default", "sqlite|Integer", "?"),
         [](QWidget* w) { typeInto(as<ccDynamicNumeric>(w)->txtData(), QStringLiteral(" 42")); }, "42", "42"},
        {"real number", runtime("Default", "sqlite|Double", "?"),
         [](QWidget* w) { typeInto(as<ccDynamicNumeric>(w)->txtData(), QStringLiteral("-2.5")); }, "-2.5", "-2.5"},
        {"tiny real number", runtime("Default", "sqlite|Double", "?"),
         [](QWidget* w) { typeInto(as<ccDynamicNumeric>(w)->txtData(), QStringLiteral("0.00001")); }, "1e-05", "1e-05"},
        // Yes/no answers are kept as words; the statement still binds 1 or 0.
        {"yes", runtime("Default", "sqlite|Boolean", "?"),
         [](QWidget* w) { as<ccDynamicBoolean>(w)->chkDynamic()->setChecked(true); }, "True", "ticked"},
        {"no after yes", runtime("Default", "sqlite|Boolean", "True"),
         [](QWidget* w) { as<ccDynamicBoolean>(w)->chkDynamic()->setChecked(false); }, "False", "clear"},
        {"byte yes", runtime("Default", "sqlite|Byte", "?"),
         [](QWidget* w) { as<ccDynamicBoolean>(w)->chkDynamic()->setChecked(true); }, "1", "ticked"},
        {"date", runtime("Default", "sqlite|Date", "?"), [](QWidget* w) { pickDay(w, 20); }, "2020-06-20",
         "2020-06-20 00:00"},
        {"date-time", runtime("Default", "sqlite|DateTime", "?"),
         [](QWidget* w) {
             pickDay(w, 3);
             ccTime* t = as<ccDynamicDateTime>(w)->ccTime1();
             t->pmHour()->setCurrentIndex(3);
             t->pmMinutes()->setCurrentIndex(45);
             t->pmAMPM()->setCurrentIndex(1);
         },
         "2020-06-03 15:45:42", "2020-06-03 15:45"},
        {"value list", userList, [](QWidget* w) { as<ccDynamicUserList>(w)->pmList()->setCurrentIndex(1); }, "2", "Two"},
        {"query list", queryList(false, "?"),
         [](QWidget* w) { as<ccDynamicQueryList>(w)->pmList()->setCurrentIndex(1); }, "2", "Bolt"},
        // ALL after a choice: the next prompt shows ALL, not the old choice.
        {"query list left at all", queryList(true, "3"),
         [](QWidget* w) { as<ccDynamicQueryList>(w)->pmList()->setCurrentIndex(0); }, "", "ALL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt(c.condition, c.answer);
        const QVariant answer = c.condition->Tag;
        PreviewCC::RememberAnswers({c.condition});
        EXPECT_EQ(c.condition->Value.toStdString(), std::string(c.kept));

        // What a saved report holds, read back.
        const nlohmann::ordered_json saved = c.condition->SerializeJSON();
        EXPECT_EQ(saved.at("value").get<std::string>(), std::string(c.kept));
        auto again = std::make_shared<QueryCondition>(saved);
        QString seen;
        prompt(again, {}, [&](QWidget* row) { seen = shown(row); });
        EXPECT_EQ(seen.toStdString(), std::string(c.shows));
        EXPECT_EQ(again->Tag, answer) << again->Tag.toString().toStdString() << " vs " << answer.toString().toStdString();
    }
    EXPECT_TRUE(prompter.boxes.isEmpty()) << prompter.boxes.join(QLatin1Char('|')).toStdString();
}

// A condition that is no run-time one, or a run-time one without an answer,
// keeps its value.
TEST_F(RememberedAnswersTest, OnlyRunTimeConditionsWithAnAnswerChangeTheirValue)
{
    auto fixed = runtime("Default", "sqlite|String", "stored");
    fixed->bIsRuntime = false;
    fixed->Tag = QStringLiteral("elsewhere");
    auto unanswered = runtime("Default", "sqlite|String", "?");
    PreviewCC::RememberAnswers({fixed, unanswered, nullptr});
    EXPECT_EQ(fixed->Value.toStdString(), "stored");
    EXPECT_EQ(unanswered->Value.toStdString(), "?");
}
