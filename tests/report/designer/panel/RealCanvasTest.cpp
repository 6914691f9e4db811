// The designer panel over the real work area: canvas, tree and inspector.
#include "../DesignerTestSupport.h"

#include "report/design/DictStyles.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "report/designer/panel/DesignerCC.h"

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
