#pragma once
#include "report/common/ScrollCanvas.h"
#include "report/common/imSplitter.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/host/IPropertyInspector.h"
#include "report/designer/host/SchemaListBox.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace ui {
class Anchors;
}

namespace OXB_PrintKit {

// The report designer's work area: the layout canvas with its own scroll bars
// and, left of a splitter, the tree of what can be added to the report and
// what it holds (objects, constants, tables and views with their fields,
// bands with their items). The host listens to the canvas: a selection fills
// the property inspector and is shown in the tree, a band's changed items are
// listed again, and the undo and pointer notices are passed on.
class ccOXB_Scroller : public QWidget, private SchemaListHandlers {
    Q_OBJECT
public:
    explicit ccOXB_Scroller(QWidget* parent = nullptr);
    ~ccOXB_Scroller() override;

    // ---- controls
    DesignCanvas* Designer() const { return m_designer; }
    SCScrollBar* VScroll() const { return m_vScroll; }
    SCScrollBar* HScroll() const { return m_hScroll; }
    SchemaListBox* lbSchema() const { return m_schema; }
    imSplitter* imSplitter1() const { return m_splitter; }

    // The inspector to fill when the selection changes; none until the
    // designer panel gives it one. The host keeps its own reference.
    const std::shared_ptr<IPropertyInspector>& oPropertyList() const { return m_propertyList; }
    void setPropertyList(std::shared_ptr<IPropertyInspector> inspector) { m_propertyList = std::move(inspector); }

    // Fills the inspector with the rows for these items; nothing for none.
    // Throws NilObjectException when items are given and no inspector is set.
    void BuildPropertyListTemplate(const PrintItemList& items);
    // Rebuilds the tree's top level from the canvas's data source.
    void LoadObjectList();
    // After a property edit: lists every band's rows again and keeps the
    // selected row numbers selected.
    void RefreshDesignerObjects();
    // Shows the canvas's selection in the tree without sending it back.
    void SelectObjectsInSchema(const PrintItemList& items);

    // ---- the handlers of the canvas's notices
    void Designer_SelectionChanged(const PrintItemList& items);
    void Designer_UndoChanged();
    void Designer_BandObjectsUpdated(const BandPtr& band);
    void Designer_MouseCoordinates(qint64 x, qint64 y);
    void Designer_BandCoordinates(const QString& bandType, qint64 x, qint64 y);

    // ---- the tree's handlers
    void lbSchema_DoubleClick() override;
    void lbSchema_ExpandRow(int row) override;
    bool lbSchema_DragRow(SchemaDragItem& drag, int row) override;
    bool lbSchema_CellTextPaint(platform::Graphics& g, int row, int column, int x, int y) override;
    void lbSchema_Change() override;
    bool lbSchema_KeyDown(int qtKey, const QString& text) override;
    bool lbSchema_MouseDown(int x, int y) override;

    void imSplitter1_Open();

    // The position of the last press in the tree, in the tree's own pixels.
    qint64 dragXOffset() const { return iDragXOffSet; }
    qint64 dragYOffset() const { return iDragYOffset; }
    bool updatingSelection() const { return mbUpdatingSelection; }

Q_SIGNALS:
    void BandCoordinates(const QString& bandType, qint64 x, qint64 y);
    void MouseCoordinates(qint64 x, qint64 y);
    void PerformUpdateToolbar();
    void UndoChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HandleResize();
    void UpdateBandObjects(const BandPtr& band);
    // Keeps the places the splitter gave its panes when the host is resized.
    void keepSplitterLayout();
    // Hands a drop from the tree to the canvas at the drag picture's corner.
    bool forwardTreeDrop(QDropEvent* event);

    void Handle_ExpandBands(int row);
    void Handle_ExpandConstants();
    void Handle_ExpandObjects();
    void Handle_ExpandReport();
    void Handle_ExpandTables();
    void Handle_ExpandToFields(int row);
    void Handle_ExpandViews();

    DesignCanvas* m_designer = nullptr;
    SCScrollBar* m_vScroll = nullptr;
    SCScrollBar* m_hScroll = nullptr;
    SchemaListBox* m_schema = nullptr;
    imSplitter* m_splitter = nullptr;
    ui::Anchors* m_anchors = nullptr;

    std::shared_ptr<IPropertyInspector> m_propertyList;
    bool mbUpdatingSelection = false;
    bool m_forwardingDrop = false;
    qint64 iDragXOffSet = 0;
    qint64 iDragYOffset = 0;
};

} // namespace OXB_PrintKit
