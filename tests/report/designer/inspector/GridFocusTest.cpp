// Where the keyboard focus goes when the grid's inline editor closes: it stays
// in the grid, not on the window's next control.
#include "InspectorTestSupport.h"
#include "WheelTurns.h"

#include "report/design/RectItem.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace inspectortest;
using namespace OXB_PrintKit;
using testsupport::over;
using testsupport::turnWheel;

namespace {

// A window with a toolbar button ahead of the grid, as the designer has.
class GridFocusTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        window.resize(260, 200);
        newReport = new QPushButton(QStringLiteral("New Report"), &window);
        newReport->setGeometry(0, 0, 100, 24);
        grid = new Grid(&window);
        grid->setGeometry(0, 30, 220, 120);
        grid->ParentContainer = &host;
        rect = makeItem("rect", &canvas);
        rect->setUID("Box");
        band = makeBand("Body", &canvas);
        band->setWidth(540);
        band->setHeight(100);
        band->AppendItem(rect);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        select();
        QObject::connect(grid, &OXB_PropertyListCC::PropertyChanged, grid,
                         [this] { QTimer::singleShot(10, grid, [this] { select(); }); });
    }
    // The rows of the rectangle, rebuilt after every change as the designer does.
    void select() { grid->Update(GetTemplate({rect}, nullptr)); }
    void edit(const QString& caption)
    {
        int i = 0;
        while (i < grid->Items().size() && grid->Items().at(i)->Caption != caption)
            ++i;
        ASSERT_LT(i, grid->Items().size()) << caption.toStdString();
        const QPoint at(grid->PropList()->width() / 2 + 10, 17 * (i + 1) + 8);
        QTest::mouseClick(grid->PropList(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(grid->TextEntry()->isVisible());
        ASSERT_TRUE(grid->TextEntry()->hasFocus());
    }
    bool focusInGrid() const
    {
        QWidget* f = QApplication::focusWidget();
        return f && (f == grid || grid->isAncestorOf(f));
    }

    QWidget window;
    QPushButton* newReport = nullptr;
    Grid* grid = nullptr;
    Canvas canvas;
    Host host;
    PrintItemPtr rect;
    BandPtr band;
};

} // namespace

// Turning the wheel over the grid while a value is edited: the edit is
// committed, the editor closes and the focus stays in the grid.
TEST_F(GridFocusTest, ScrollingWhileEditingKeepsTheFocusInTheGrid)
{
    ASSERT_TRUE(grid->sbVert()->isEnabled()) << "the rows must not fit";
    edit(QStringLiteral("UID"));
    grid->TextEntry()->setText(QStringLiteral("Frame"));
    for (int i = 0; i < 3; ++i)
        turnWheel(&window, over(grid->PropList(), QPoint(20, -grid->PropList()->y() + 60)), -120);
    EXPECT_FALSE(grid->TextEntry()->isVisible());
    EXPECT_EQ(rect->UID(), "Frame");
    EXPECT_FALSE(newReport->hasFocus());
    EXPECT_TRUE(focusInGrid());
    QTest::qWait(30); // the rows are rebuilt
    EXPECT_FALSE(newReport->hasFocus());
    EXPECT_TRUE(focusInGrid());
}

// Return commits and the rows are rebuilt, which closes the editor; Tab past
// the last text row closes it too. Either way the focus stays in the grid.
TEST_F(GridFocusTest, TheEditorClosedByNewRowsOrTabLeavesTheFocusInTheGrid)
{
    edit(QStringLiteral("Left"));
    QTest::keyClicks(grid->TextEntry(), "25");
    QTest::keyClick(grid->TextEntry(), Qt::Key_Return);
    QTRY_VERIFY(!grid->TextEntry()->isVisible());
    EXPECT_DOUBLE_EQ(rect->Left(), 25);
    EXPECT_TRUE(focusInGrid());

    edit(QStringLiteral("CornerHeight"));
    QTest::keyClick(grid->TextEntry(), Qt::Key_Tab);
    QTest::qWait(100);
    EXPECT_FALSE(grid->TextEntry()->isVisible());
    EXPECT_TRUE(focusInGrid());
}
