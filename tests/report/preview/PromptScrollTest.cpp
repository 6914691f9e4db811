// Scrolling the parameter prompt's rows: the wheel over the rows, over a
// row's own field and over the bar, the bar's track and keys, with real
// input events.
#include "../../common/ScrollTurns.h"
#include "ParamTestSupport.h"
#include "report/preview/ccDynamicList.h"
#include "report/preview/ccDynamicStrings.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace testsupport;

namespace {

// A list 92 high, as the prompt places it, holding a text row and six rows of
// 66 pixels.
class PromptScroll : public paramtest::ParamTest {
protected:
    void SetUp() override
    {
        ParamTest::SetUp();
        list.resize(550, 92);
        text = new ccDynamicStrings;
        list.AppendRow(text);
        text->Load(paramtest::condition(QStringLiteral("Default"), QStringLiteral("sqlite|String"), QString(),
                                        QStringLiteral("Name")),
                   nullptr);
        for (int i = 0; i < 6; ++i)
            list.AppendRow(new paramtest::ScriptedRow(66));
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        bar = list.vScroll();
        ASSERT_TRUE(bar->isVisible());
        line = QApplication::wheelScrollLines() * 20;
    }

    ccDynamicList list;
    ccDynamicStrings* text = nullptr;
    QScrollBar* bar = nullptr;
    int line = 0;
};

} // namespace

TEST_F(PromptScroll, ANotchMovesTheRowsByTheDesktopsWheelLines)
{
    const Turn notchDown{QPoint(0, -120), QPoint()};
    enum Over { Rows, Field, Bar };
    const struct {
        const char* name;
        Over over;
        std::vector<Turn> turns;
        int moved;
    } cases[] = {
        {"one notch", Rows, {notchDown}, line},
        {"two half notches", Rows, {{QPoint(0, -60), QPoint()}, {QPoint(0, -60), QPoint()}}, line},
        {"a touchpad's pixels", Rows, {{QPoint(0, -45), QPoint(0, -37)}}, 37},
        {"a notch back up", Rows, {notchDown, notchDown, {QPoint(0, 120), QPoint()}}, line},
        {"Shift still scrolls the rows", Rows, {{QPoint(0, -120), QPoint(), Qt::ShiftModifier}}, line},
        {"a sideways wheel moves nothing", Rows, {{QPoint(-120, 0), QPoint()}}, 0},
        {"over a row's text field", Field, {notchDown}, line},
        {"over the bar", Bar, {notchDown}, line},
        {"pixels over the bar", Bar, {{QPoint(0, -45), QPoint(0, -37)}}, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(0);
        QWidget* target = c.over == Bar     ? static_cast<QWidget*>(bar)
                          : c.over == Field ? static_cast<QWidget*>(text->txtData())
                                            : static_cast<QWidget*>(&list);
        const QPoint at = c.over == Rows ? QPoint(200, 80) : QPoint(target->width() / 2, target->height() / 2);
        for (const Turn& t : c.turns)
            turnWheelOver(target, at, t.angle, t.pixels, t.mods);
        EXPECT_EQ(bar->value(), c.moved);
        EXPECT_EQ(list.ccScroller1()->y(), -c.moved);
    }
}

TEST_F(PromptScroll, ATrackClickAndThePageKeysMoveTheListsHeightLessALine)
{
    bar->setValue(0);
    clickTrackAfterThumb(bar);
    EXPECT_EQ(bar->value(), 92 - 20);

    // The bar takes the focus and its keys step a line and a page.
    bar->setFocus(Qt::TabFocusReason);
    const struct {
        std::vector<Qt::Key> keys;
        int at;
    } cases[] = {
        {{Qt::Key_PageDown}, 72},
        {{Qt::Key_Down, Qt::Key_Down}, 40},
        {{Qt::Key_End, Qt::Key_PageUp}, bar->maximum() - 72},
    };
    for (const auto& c : cases) {
        bar->setValue(0);
        typeKeys(c.keys);
        EXPECT_EQ(bar->value(), c.at);
    }
}
