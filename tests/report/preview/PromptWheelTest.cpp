// The wheel over the prompt's pop-ups: without the keyboard focus they keep
// their answer and the rows scroll on; the pop-up the user works in takes it.
#include "ParamTestSupport.h"
#include "TestSupport.h"
#include "WheelTurns.h"

#include "report/data/DBWrapper.h"
#include "report/preview/ccDynamicDateTime.h"
#include "report/preview/ccDynamicList.h"
#include "report/preview/ccDynamicQueryList.h"
#include "report/preview/ccDynamicStrings.h"
#include "report/preview/ccDynamicUserList.h"
#include "report/preview/ccTime.h"
#include "report/preview/dlgParameterAskUser.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace paramtest;
using OXB_DatabaseKit::QueryCondition;
using OXB_DatabaseKit::QueryConditionPtr;
using testsupport::over;
using testsupport::turnWheel;

namespace {

QueryConditionPtr asked(const char* interfaceType, const char* type, const char* value, const char* label)
{
    auto c = std::make_shared<QueryCondition>();
    c->bIsRuntime = true;
    c->sInterfaceType = QString::fromLatin1(interfaceType);
    c->Type = QString::fromLatin1(type);
    c->Value = QString::fromLatin1(value);
    c->sUserLabel = QString::fromLatin1(label);
    return c;
}

template <class Row>
Row* rowOf(const dlgParameterAskUser& dlg)
{
    for (itrDynamicRows* r : dlg.ccDynamicList1()->ccScroller1()->aroRows())
        if (auto* row = dynamic_cast<Row*>(r))
            return row;
    ADD_FAILURE() << "no such row";
    return nullptr;
}

QStringList answers(const QVector<QueryConditionPtr>& conditions)
{
    QStringList out;
    for (const QueryConditionPtr& c : conditions)
        out << c->sUserLabel + QLatin1Char('=') + c->Tag.toString();
    return out;
}

} // namespace

TEST_F(ParamTest, PromptPopupsWithoutTheFocusLeaveTheWheelToTheRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = testsupport::makeDatabase(dir, QStringLiteral("report.db"),
                                                   {QStringLiteral("CREATE TABLE projects (name TEXT, id INTEGER)"),
                                                    QStringLiteral("INSERT INTO projects VALUES ('Coding', 1), ('Mail', 2)")});
    auto db = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    db->setSQLiteDatabaseFile(path);
    ASSERT_TRUE(db->Connect());

    QVector<QueryConditionPtr> conditions;
    conditions << asked("Default", "sqlite|String", "", "Text 1");
    auto users = asked("User", "sqlite|String", "", "User list 1");
    for (int i = 1; i <= 7; ++i)
        users->aroUserValues << qMakePair(QVariant(QStringLiteral("Choice %1").arg(i)), QVariant(QString::number(i)));
    conditions << users;
    auto query = asked("Query", "sqlite|Integer", "", "Query list 1");
    query->sQuery = QStringLiteral("SELECT name, id FROM projects ORDER BY id");
    query->bOptionalSelect = true;
    conditions << query;
    conditions << asked("Default", "sqlite|DateTime", "2020-06-15 09:30:00", "Start");
    for (int i = 2; i <= 8; ++i)
        conditions << asked("Default", "sqlite|String", "", qPrintable(QStringLiteral("Text %1").arg(i)));

    dlgParameterAskUser dlg;
    dlg.Prepare(conditions, db);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ccDynamicList* list = dlg.ccDynamicList1();
    QScrollBar* bar = list->vScroll();
    ASSERT_FALSE(bar->isHidden()) << "the rows must not fit for this test";
    QLineEdit* text = rowOf<ccDynamicStrings>(dlg)->txtData();
    text->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(text->hasFocus());
    ccTime* time = rowOf<ccDynamicDateTime>(dlg)->ccTime1();
    list->Save();
    const QStringList before = answers(conditions);

    const struct {
        const char* what;
        QComboBox* popup;
    } popups[] = {
        {"User list", rowOf<ccDynamicUserList>(dlg)->pmList()},
        {"Query list", rowOf<ccDynamicQueryList>(dlg)->pmList()},
        {"Hours", time->pmHour()},
        {"AM/PM", time->pmAMPM()},
    };
    for (const auto& p : popups) {
        SCOPED_TRACE(p.what);
        // The pop-up in view near the list's top, with room to scroll down.
        const int stackTop = p.popup->mapTo(list->ccScroller1(), QPoint(0, 0)).y();
        bar->setValue(qMax(0, stackTop - 10));
        ASSERT_LT(bar->value(), bar->maximum());
        const int scrolled = bar->value();
        const QString shown = p.popup->currentText();
        turnWheel(&dlg, over(p.popup, QPoint(10, 8)), -120);
        EXPECT_EQ(p.popup->currentText(), shown);
        EXPECT_FALSE(p.popup->hasFocus());
        EXPECT_GT(bar->value(), scrolled) << "the rows did not scroll";
    }
    EXPECT_TRUE(text->hasFocus());
    list->Save();
    EXPECT_EQ(answers(conditions), before);

    // The pop-up the user tabbed to takes the turn, and the rows stay.
    QComboBox* hour = time->pmHour();
    bar->setValue(qMax(0, hour->mapTo(list->ccScroller1(), QPoint(0, 0)).y() - 10));
    const int scrolled = bar->value();
    const QString hourBefore = hour->currentText();
    hour->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(hour->hasFocus());
    turnWheel(&dlg, over(hour, QPoint(10, 8)), -120);
    EXPECT_NE(hour->currentText(), hourBefore);
    EXPECT_EQ(bar->value(), scrolled);
}
