// Scrolling the layout canvas in its host: the wheel over the canvas and its
// bars, the bars' tracks and the keys, with real input events.
#include "../../../common/ScrollTurns.h"
#include "HostTestSupport.h"

#include <QTest>
#include <vector>

using namespace hosttest;
using namespace testsupport;

namespace {

// The host made small, so that the 612 x 792 page scrolls both ways.
class CanvasScroll : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        window->resize(600, 400);
        host->setGeometry(0, 0, 600, 400);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        canvas->ScrollbarValueChanged();
        v = host->VScroll();
        h = host->HScroll();
        ASSERT_GT(v->maximum(), 2 * canvas->height() / 3);
        ASSERT_GT(h->maximum(), 40);
        line = QApplication::wheelScrollLines() * 20;
    }
    QPoint position() const { return QPoint(-canvas->xOrigin, -canvas->yOrigin); }
    // Where the bars show the canvas to be.
    QPoint bars() const { return QPoint(h->value(), v->value()); }

    SCScrollBar* v = nullptr;
    SCScrollBar* h = nullptr;
    int line = 0;
};

} // namespace

TEST_F(CanvasScroll, ANotchMovesTheDesktopsWheelLinesOverTheCanvasAndItsBars)
{
    const Turn notchDown{QPoint(0, -120), QPoint()};
    enum Over { Canvas, VerticalBar, HorizontalBar };
    const struct {
        const char* name;
        Over over;
        std::vector<Turn> turns;
        QPoint moved;
    } cases[] = {
        {"one notch", Canvas, {notchDown}, QPoint(0, line)},
        {"two half notches", Canvas, {{QPoint(0, -60), QPoint()}, {QPoint(0, -60), QPoint()}}, QPoint(0, line)},
        {"a notch back up", Canvas, {notchDown, notchDown, {QPoint(0, 120), QPoint()}}, QPoint(0, line)},
        {"a touchpad's pixels", Canvas, {{QPoint(0, -45), QPoint(0, -37)}}, QPoint(0, 37)},
        {"Shift turns it sideways", Canvas, {{QPoint(0, -120), QPoint(), Qt::ShiftModifier}}, QPoint(line, 0)},
        {"a sideways wheel", Canvas, {{QPoint(-120, 0), QPoint()}}, QPoint(line, 0)},
        {"over the vertical bar", VerticalBar, {notchDown}, QPoint(0, line)},
        {"pixels over the vertical bar", VerticalBar, {{QPoint(0, -45), QPoint(0, -37)}}, QPoint(0, 37)},
        {"over the horizontal bar", HorizontalBar, {notchDown}, QPoint(line, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->ScrollTo(0, 0);
        QWidget* target = c.over == Canvas ? static_cast<QWidget*>(canvas) : c.over == VerticalBar ? v : h;
        const QPoint at = c.over == Canvas ? QPoint(150, 150) : QPoint(target->width() / 2, target->height() / 2);
        for (const Turn& t : c.turns)
            turnWheelOver(target, at, t.angle, t.pixels, t.mods);
        EXPECT_EQ(position(), c.moved);
        EXPECT_EQ(bars(), c.moved);
    }
}

TEST_F(CanvasScroll, AtTheEndOfTheRangeTheTurnGoesOnToTheParent)
{
    canvas->ScrollTo(0, 0);
    QWheelEvent up(QPointF(10, 10), canvas->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &up);
    EXPECT_FALSE(up.isAccepted());
    QWheelEvent down(QPointF(10, 10), canvas->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &down);
    EXPECT_TRUE(down.isAccepted());
}

TEST_F(CanvasScroll, ATrackClickMovesTheCanvasSizeLessALine)
{
    canvas->ScrollTo(0, 0);
    clickTrackAfterThumb(v);
    EXPECT_EQ(position(), QPoint(0, canvas->height() - 20));
    clickTrackAfterThumb(h);
    EXPECT_EQ(position(), QPoint(std::min(canvas->width() - 20, h->maximum()), canvas->height() - 20));
}

TEST_F(CanvasScroll, AfterAClickTheKeysScrollAndTheArrowsStillMoveASelectedItem)
{
    // A click on the page selects its band: a band alone is no item to move.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    ASSERT_EQ(QApplication::focusWidget(), canvas);
    const qsizetype undoSteps = canvas->aroUndo.size();
    const int page = canvas->height() - 20;
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        QPoint at;
    } cases[] = {
        {"Page Down", {Qt::Key_PageDown}, QPoint(0, page)},
        {"Page Down, Page Up", {Qt::Key_PageDown, Qt::Key_PageUp}, QPoint(0, 0)},
        {"End", {Qt::Key_End}, QPoint(0, v->maximum())},
        {"End, Home", {Qt::Key_End, Qt::Key_Home}, QPoint(0, 0)},
        {"Down twice, Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, QPoint(0, 20)},
        {"Right twice, Left", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, QPoint(20, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->ScrollTo(0, 0);
        typeKeys(c.keys);
        EXPECT_EQ(position(), c.at);
        EXPECT_EQ(bars(), c.at);
    }
    EXPECT_EQ(canvas->aroUndo.size(), undoSteps); // no nudge of nothing

    // With an item selected the arrows move the item, not the view; the page
    // keys still scroll.
    PrintItemPtr item = add(body, QStringLiteral("rect"), QStringLiteral("R1"));
    canvas->SelectItem(item);
    canvas->ScrollTo(0, 0);
    typeKeys({Qt::Key_Right, Qt::Key_Down});
    EXPECT_EQ(item->Left(), 11);
    EXPECT_EQ(item->Top(), 11);
    EXPECT_EQ(position(), QPoint(0, 0));
    typeKeys({Qt::Key_PageDown});
    EXPECT_EQ(position(), QPoint(0, page));
    EXPECT_EQ(item->Top(), 11);
}
