// The designer panel over the real work area: canvas, tree and inspector.
#include "../DesignerTestSupport.h"

#include "report/design/DictStyles.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "report/designer/panel/DesignerCC.h"

#include <QSplitter>
#include <QTest>
#include <memory>

using namespace OXB_PrintKit;

namespace {

qsizetype itemCount(const BandList& bands)
{
    qsizetype n = 0;
    for (const auto& b : bands)
        n += b->Items().size();
    return n;
}

class RealCanvasTest : public designertest::DesignerTest {
protected:
    void SetUp() override
    {
        designertest::DesignerTest::SetUp();
        ResetDictStyles();
        host = std::make_unique<ccOXB_Scroller>();
        surface = std::make_unique<CanvasDesignSurface>(host.get());
        grid = std::make_unique<OXB_PropertyListKit::OXB_PropertyListCC>();
        inspector = std::make_shared<GridPropertyInspector>(grid.get(), surface.get());
        host->setPropertyList(inspector);
        panel = std::make_unique<DesignerCC>(surface.get());
        panel->WindowBounds = [] { return QRect(10, 20, 800, 600); };
        ConnectDesignerPanel(*panel, *host, grid.get());
        panel->PerformUpdateToolbar = [this] { ++toolbarUpdates; };
        panel->Open();
        panel->NewConnection(designertest::openSource(dbPath));
    }
    void TearDown() override
    {
        panel.reset();
        inspector.reset();
        surface.reset();
        host.reset();
        grid.reset();
        ResetDictStyles();
        designertest::DesignerTest::TearDown();
    }
    std::unique_ptr<ccOXB_Scroller> host;
    std::unique_ptr<CanvasDesignSurface> surface;
    std::unique_ptr<OXB_PropertyListKit::OXB_PropertyListCC> grid;
    std::shared_ptr<GridPropertyInspector> inspector;
    std::unique_ptr<DesignerCC> panel;
    int toolbarUpdates = 0;
};

} // namespace

TEST_F(RealCanvasTest, AReportIsEditedSavedUndoneAndOpenedAgain)
{
    DesignCanvas* canvas = surface->Canvas();
    ASSERT_FALSE(canvas->aroBands.isEmpty());
    EXPECT_FALSE(panel->IsChanged());
    const qsizetype before = itemCount(canvas->aroBands);

    canvas->AddText();
    EXPECT_EQ(itemCount(canvas->aroBands), before + 1);
    EXPECT_TRUE(panel->IsChanged());
    // The new item is selected: the host fills the inspector and tells the panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolbarUpdates > 0; }, 2000));

    const QString file = dir.filePath(QStringLiteral("edited.vorlen_report"));
    panel->AskSaveFileName = [&](const QString&) { return file; };
    ASSERT_TRUE(panel->SaveReport());
    EXPECT_FALSE(panel->IsChanged());

    // A second edit, undone and redone through the panel on the canvas.
    canvas->AddText();
    EXPECT_EQ(itemCount(canvas->aroBands), before + 2);
    panel->Undo();
    EXPECT_EQ(itemCount(canvas->aroBands), before + 1);
    for (const auto& band : canvas->aroBands)
        for (const auto& item : band->Items())
            EXPECT_EQ(item->Designer(), canvas);
    panel->Redo();
    EXPECT_EQ(itemCount(canvas->aroBands), before + 2);

    // The saved file opens on another canvas as it was saved.
    ccOXB_Scroller otherHost;
    CanvasDesignSurface otherSurface(&otherHost);
    DesignerCC other(&otherSurface);
    other.Open();
    ASSERT_TRUE(other.OpenReport(file));
    EXPECT_EQ(itemCount(otherSurface.Canvas()->aroBands), before + 1);
    EXPECT_FALSE(other.IsChanged());
}

TEST_F(RealCanvasTest, TheInspectorSitsBehindThePanelsOwnSplitter)
{
    ASSERT_EQ(panel->PList(), grid.get());
    ASSERT_NE(panel->imSplitter1(), nullptr);
    EXPECT_EQ(grid->parentWidget(), panel->imSplitter1());
    EXPECT_EQ(host->parentWidget(), panel->imSplitter1());
    EXPECT_EQ(panel->imSplitter1()->indexOf(host.get()), 0);
    EXPECT_EQ(panel->imSplitter1()->indexOf(grid.get()), 1);
    panel->resize(860, 600);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    EXPECT_EQ(host->geometry(), QRect(0, 0, 620, 600));
    EXPECT_EQ(grid->geometry(), QRect(632, 0, 228, 600));

    // Widening the panel widens the host only.
    panel->resize(1200, 600);
    QTRY_COMPARE(grid->width(), 228);
    EXPECT_EQ(host->width(), 1200 - 12 - 228);
    EXPECT_EQ(grid->geometry().right(), 1199);

    // Dragging the bar keeps both at their design widths at least.
    QSplitterHandle* bar = panel->imSplitter1()->handle(1);
    ASSERT_NE(bar, nullptr);
    const auto drag = [&](int dx) {
        const QPoint from(bar->width() / 2, 300);
        // The bar follows the pointer, so one move carries the whole way.
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(dx, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    drag(-100);
    EXPECT_EQ(grid->width(), 328);
    drag(-500);
    EXPECT_EQ(host->width(), 620);
    EXPECT_EQ(grid->width(), 1200 - 12 - 620);
    drag(1000);
    EXPECT_EQ(grid->width(), 228);

    // The limits bind the drag only: a narrower panel keeps the inspector
    // whole at its right edge and gives the host what is left.
    panel->resize(700, 600);
    QTRY_COMPARE(panel->width(), 700);
    EXPECT_EQ(grid->width(), 228);
    EXPECT_EQ(grid->geometry().right(), 699);
    EXPECT_EQ(host->width(), 700 - 12 - 228);
}
