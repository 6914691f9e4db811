// How far the entry browser's list moves: a notch is the desktop's wheel
// lines of a scroll line, a touchpad moves it by its pixels, a click in the
// bar's track by a page; Shift and a sideways wheel scroll the window's body
// sideways where it is narrower than its content.
#include "EntriesTestSupport.h"
#include "LayoutChecks.h"
#include "ScrollTurns.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::clickTrackAfterThumb;
using testsupport::over;
using testsupport::turnWheelAt;

namespace {

class EntryBrowserScrollTest : public ::testing::Test, public EntriesFixture {
protected:
    // n entries on Tuesday 5 March 2024, shown in a window of that content size.
    ksEntryBrowser* showWeek(int n, QSize content = QSize(881, 434))
    {
        for (int i = 0; i < n; ++i)
            add(QDateTime(QDate(2024, 3, 5), QTime(9, 0)).addSecs(i * 1200).toString("yyyy-MM-dd HH:mm:ss"), 101,
                QStringLiteral("entry %1").arg(i), 0.25);
        ksEntryBrowser* w = open(content);
        w->show();
        QApplication::setActiveWindow(w);
        chooseWeek(w, "2024-03-04 - 2024-03-10");
        w->FinishRows();
        EXPECT_FALSE(w->ScrollBar1()->isHidden());
        return w;
    }
    layoutcheck::FakeArea roomy{QRect(0, 0, 1600, 1000)};
};

} // namespace

TEST_F(EntryBrowserScrollTest, ANotchIsTheDesktopsWheelLinesAndATouchpadMovesByItsPixels)
{
    ksEntryBrowser* w = showWeek(30);
    QScrollBar* bar = w->ScrollBar1();
    const int notch = QApplication::wheelScrollLines() * 20;
    const struct {
        const char* what;
        QWidget* widget;
        QPoint at;
    } places[] = {
        {"the rows", w->rowArea(), QPoint(400, 85 + ksEntryBrowser::kRowHeight + 4)},
        {"the column header", w->Header, QPoint(400, 20)},
        {"the scroll bar", bar, QPoint(5, 100)},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        bar->setValue(0);
        const QPoint at = over(p.widget, p.at);
        turnWheelAt(w, at, QPoint(0, -120));
        EXPECT_EQ(bar->value(), notch);
        EXPECT_EQ(w->Rows.first()->y(), 85 - notch);
        turnWheelAt(w, at, QPoint(0, -40)); // a third of a notch of a fine wheel, twice
        turnWheelAt(w, at, QPoint(0, -40));
        EXPECT_EQ(bar->value(), notch + 2 * notch / 3);
        turnWheelAt(w, at, QPoint(0, 120));
        EXPECT_EQ(bar->value(), 2 * notch / 3);
        // A touchpad: its pixels, whatever its angle says.
        bar->setValue(0);
        for (int i = 0; i < 3; ++i)
            turnWheelAt(w, at, QPoint(0, -120), QPoint(0, -7));
        EXPECT_EQ(bar->value(), 21);
    }
}

TEST_F(EntryBrowserScrollTest, AClickInTheTrackMovesAPageOfTheBandLessALine)
{
    ksEntryBrowser* w = showWeek(30);
    QScrollBar* bar = w->ScrollBar1();
    const int page = w->RowBand().height() - 20;
    ASSERT_GT(page, 100);
    EXPECT_EQ(bar->pageStep(), page);
    EXPECT_EQ(bar->singleStep(), 20);
    bar->setValue(0);
    clickTrackAfterThumb(bar);
    EXPECT_EQ(bar->value(), page);
    EXPECT_EQ(w->Rows.first()->y(), 85 - page);

    // A taller window has a longer page.
    setContentSize(w, QSize(881, 600));
    EXPECT_EQ(bar->pageStep(), w->RowBand().height() - 20);
    EXPECT_GT(bar->pageStep(), page);
}

// Narrower than its content, the window's body scrolls sideways: Shift with
// the wheel or a sideways wheel over the rows moves it, and the rows stay.
TEST_F(EntryBrowserScrollTest, ShiftOrASidewaysWheelScrollsTheNarrowWindowSideways)
{
    ksEntryBrowser* w = showWeek(30, QSize(500, 434));
    QScrollArea* body = w->findChild<QScrollArea*>();
    ASSERT_NE(body, nullptr);
    QScrollBar* sideways = body->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the window must be narrower than its content";
    QScrollBar* bar = w->ScrollBar1();
    const int notch = QApplication::wheelScrollLines() * 20;
    const struct {
        const char* what;
        QPoint angle;
        Qt::KeyboardModifiers mods;
    } turns[] = {
        {"Shift and the wheel", QPoint(0, -120), Qt::ShiftModifier},
        {"a sideways wheel", QPoint(-120, 0), Qt::NoModifier},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.what);
        sideways->setValue(0);
        bar->setValue(0);
        turnWheelAt(w, over(w->rowArea(), QPoint(100, 85 + 4)), t.angle, QPoint(), t.mods);
        EXPECT_EQ(sideways->value(), std::min(notch, sideways->maximum()));
        EXPECT_EQ(bar->value(), 0);
    }
    // The wheel alone still scrolls the rows.
    sideways->setValue(0);
    turnWheelAt(w, over(w->rowArea(), QPoint(100, 85 + 4)), QPoint(0, -120));
    EXPECT_EQ(bar->value(), notch);
    EXPECT_EQ(sideways->value(), 0);
}
