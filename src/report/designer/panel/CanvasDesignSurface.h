#pragma once
#include "report/designer/host/IPropertyInspector.h"
#include "report/designer/inspector/IInspectorHost.h"
#include "report/designer/panel/IDesignSurface.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace OXB_PropertyListKit {
class OXB_PropertyListCC;
}

namespace OXB_PrintKit {

class ccOXB_Scroller;
class DesignCanvas;

// The designer panel's surface over the real work area: the host's canvas
// holds the report (bands, page, snapshots), the host's tree lists it, and
// the host widget is what the panel lays out.
class CanvasDesignSurface final : public IDesignSurface {
public:
    explicit CanvasDesignSurface(ccOXB_Scroller* host);
    ~CanvasDesignSurface() override;

    ccOXB_Scroller* Host() const { return m_host; }
    DesignCanvas* Canvas() const;

    // ---- what the items ask of their canvas
    bool IsUniqueName(const PrintItem* item, const QString& name) const override;
    QString GetUniqueName(const PrintItem* item, const QString& name) const override;
    bool ShowBoundaries() const override;
    bool ShowInvisibleItems() const override;
    double QualityScale() const override;
    double LeftMargin() const override;
    double RightMargin() const override;
    double GetWidth() const override;

    // ---- report contents
    BandList& aroBands() override;
    const BandList& aroBands() const override;
    QString ReportName() const override;
    void setReportName(const QString& name) override;
    QString ReportPath() const override;
    void setReportPath(const QString& path) override;
    OXB_DatabaseKit::DBWrapper* DataSource() const override;
    void setDataSource(OXB_DatabaseKit::DBWrapper* source) override;

    // ---- page geometry
    double GetHeight() const override;
    double TopMargin() const override;
    double BottomMargin() const override;
    void Reset(double width, double height, double left, double right, double top, double bottom) override;
    void SetNewPageSize(double width, double height, bool skipUndo) override;
    void SetMargins(double left, double right, double top, double bottom, bool skipUndo) override;

    // ---- view flags
    void setShowBoundaries(bool on) override;
    void setShowInvisibleItems(bool on) override;

    // ---- undo snapshots
    UndoList& aroUndo() override;
    UndoList& aroRedo() override;
    ReportUndoPtr UndoSetup() const override;
    void UndoAdd(const ReportUndoPtr& snapshot) override;
    void UndoAdd(const QString& action) override;
    void RedoAdd(const ReportUndoPtr& snapshot) override;
    bool RestoreSnapshot(const ReportUndoPtr& snapshot) override;

    // ---- what the canvas does for the panel
    void Invalidate() override;
    void LoadObjectList() override;
    void RefreshDesignerObjects() override;
    void PListChanged() override;
    QStringList ReportFields() const override;
    void ShowBandEditor() override;
    void AddHTMLLinks() override;
    void UpdateStyles(const QStringList& names) override;
    QWidget* Widget() override;

private:
    QPointer<ccOXB_Scroller> m_host;
    QMetaObject::Connection m_undoChanged;
};

// The host's inspector over the property grid widget, and the grid's host
// over the surface: an edit records its undo step on the surface's canvas and
// reads the surface's data source and bands.
class GridPropertyInspector final : public IPropertyInspector, public OXB_PropertyListKit::IInspectorHost {
public:
    GridPropertyInspector(OXB_PropertyListKit::OXB_PropertyListCC* grid, CanvasDesignSurface* surface);

    void ShowRowsFor(const PrintItemList& items, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source) override;
    void ClearRows() override;
    void Redraw() override;

    void UndoAdd(IDesigner* canvas, const QString& action) override;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> DataSource() const override;
    QVector<std::shared_ptr<PrintBand>> Bands() const override;

private:
    QPointer<OXB_PropertyListKit::OXB_PropertyListCC> m_grid;
    CanvasDesignSurface* m_surface;
};

class DesignerCC;

// Passes the work area's notices to the panel: the pointer and band
// coordinates and toolbar updates of the host, and the inspector's edits.
void ConnectDesignerPanel(DesignerCC& panel, ccOXB_Scroller& host, OXB_PropertyListKit::OXB_PropertyListCC* grid);

} // namespace OXB_PrintKit
