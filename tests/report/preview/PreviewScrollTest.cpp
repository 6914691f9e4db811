// Scrolling the preview's page: the wheel, the bars and the keys, through the
// real panel with real input events.
#include "../../common/ScrollTurns.h"
#include "report/pages/Page.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace testsupport;

namespace {

// The panel showing a document of three pages, each more than two views
// large both ways, at 100 %, scrolled to the top left.
class PreviewScroll : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto doc = std::make_shared<ZRP_Vorlen::Document>();
        for (int i = 0; i < 3; ++i)
            doc->AppendPage(std::make_shared<ZRP_Vorlen::Page>(2400, 3200));
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        viewer = preview.ctlViewer();
        viewer->setDocument(doc);
        viewer->setScale(1.0);
        v = viewer->VerticalScrollbar();
        h = viewer->HorizontalScrollbar();
        ASSERT_TRUE(v && h);
        ASSERT_TRUE(QTest::qWaitFor([&] { return v->maximum() > 0 && h->maximum() > 0; }));
        line = QApplication::wheelScrollLines() * 20;
    }
    QPoint offset() const { return QPoint(h->value(), v->value()); }
    void toTopLeft()
    {
        v->setValue(0);
        h->setValue(0);
    }
    // What the viewer shows of the page: all of it but the bars.
    int visibleHeight() const { return h->y(); }
    int visibleWidth() const { return v->x(); }

    PreviewCC preview;
    ZRP_VorlenViewer* viewer = nullptr;
    QScrollBar* v = nullptr;
    QScrollBar* h = nullptr;
    int line = 0; // one notch
};

enum class Over { Page, VerticalBar, HorizontalBar };

} // namespace

TEST_F(PreviewScroll, ANotchMovesTheDesktopsWheelLinesOverThePageAndItsBars)
{
    const Turn notchDown{QPoint(0, -120), QPoint()};
    const struct {
        const char* name;
        Over over;
        std::vector<Turn> turns;
        QPoint moved;
    } cases[] = {
        {"one notch", Over::Page, {notchDown}, QPoint(0, line)},
        {"two half notches", Over::Page, {{QPoint(0, -60), QPoint()}, {QPoint(0, -60), QPoint()}}, QPoint(0, line)},
        {"a notch back up", Over::Page, {notchDown, notchDown, {QPoint(0, 120), QPoint()}}, QPoint(0, line)},
        {"a touchpad's pixels", Over::Page, {{QPoint(0, -45), QPoint(0, -37)}}, QPoint(0, 37)},
        {"Shift turns it sideways", Over::Page, {{QPoint(0, -120), QPoint(), Qt::ShiftModifier}}, QPoint(line, 0)},
        {"a sideways wheel", Over::Page, {{QPoint(-120, 0), QPoint()}}, QPoint(line, 0)},
        {"a sideways touchpad", Over::Page, {{QPoint(-30, -15), QPoint(-25, -12)}}, QPoint(25, 12)},
        {"over the vertical bar", Over::VerticalBar, {notchDown}, QPoint(0, line)},
        {"pixels over the vertical bar", Over::VerticalBar, {{QPoint(0, -45), QPoint(0, -37)}}, QPoint(0, 37)},
        {"over the horizontal bar", Over::HorizontalBar, {notchDown}, QPoint(line, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toTopLeft();
        QWidget* target = c.over == Over::Page ? static_cast<QWidget*>(viewer) : c.over == Over::VerticalBar ? v : h;
        const QPoint at = c.over == Over::Page ? QPoint(300, 300) : QPoint(target->width() / 2, target->height() / 2);
        for (const Turn& t : c.turns)
            turnWheelOver(target, at, t.angle, t.pixels, t.mods);
        EXPECT_EQ(offset(), c.moved);
    }
}

TEST_F(PreviewScroll, ATrackClickMovesWhatIsShownLessALine)
{
    toTopLeft();
    clickTrackAfterThumb(v);
    EXPECT_EQ(offset(), QPoint(0, visibleHeight() - 20));
    clickTrackAfterThumb(h);
    EXPECT_EQ(offset(), QPoint(visibleWidth() - 20, visibleHeight() - 20));
}

TEST_F(PreviewScroll, AClickOnThePageLetsTheKeysScrollIt)
{
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    ASSERT_EQ(QApplication::focusWidget(), viewer);
    const int page = visibleHeight() - 20;
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        QPoint at;
    } cases[] = {
        {"Page Down", {Qt::Key_PageDown}, QPoint(0, page)},
        {"Page Down twice, Page Up", {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}, QPoint(0, page)},
        {"End", {Qt::Key_End}, QPoint(0, v->maximum())},
        {"End, Home", {Qt::Key_End, Qt::Key_Home}, QPoint(0, 0)},
        {"Down twice, Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, QPoint(0, 20)},
        {"Right twice, Left", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, QPoint(20, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toTopLeft();
        typeKeys(c.keys);
        EXPECT_EQ(offset(), c.at);
    }
    EXPECT_EQ(QApplication::focusWidget(), viewer);
}
