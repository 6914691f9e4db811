#pragma once
#include "report/data/QueryCondition.h"
#include "report/design/IDesigner.h"
#include "report/design/PrintBand.h"
#include "report/designer/canvas/ReportUndo.h" // the snapshot record the canvas keeps

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace OXB_DatabaseKit {
class DBWrapper;
}

namespace OXB_PrintKit {

using UndoList = QVector<ReportUndoPtr>;

// What the designer panel needs of the design canvas. The canvas owns the
// report's bands, its page geometry and the two snapshot stacks (oldest
// first, at most kUndoLimit each); the panel drives it through this seam.
class IDesignSurface : public IDesigner {
public:
    static constexpr qsizetype kUndoLimit = 26;

    ~IDesignSurface() override = default;

    // ---- report contents
    virtual BandList& aroBands() = 0;
    virtual const BandList& aroBands() const = 0;
    virtual QString ReportName() const = 0;
    virtual void setReportName(const QString& name) = 0;
    virtual QString ReportPath() const = 0;
    virtual void setReportPath(const QString& path) = 0;
    // Not owned: the panel keeps the data source alive while the canvas
    // refers to it.
    virtual OXB_DatabaseKit::DBWrapper* DataSource() const = 0;
    virtual void setDataSource(OXB_DatabaseKit::DBWrapper* source) = 0;

    // ---- page geometry (points)
    virtual double GetHeight() const = 0;
    virtual double TopMargin() const = 0;
    virtual double BottomMargin() const = 0;
    // Sets page and margins without a snapshot; bands take the page width.
    virtual void Reset(double width, double height, double left, double right, double top, double bottom) = 0;
    // skipUndo False records a "Page Size" / "Margins" snapshot first.
    virtual void SetNewPageSize(double width, double height, bool skipUndo) = 0;
    virtual void SetMargins(double left, double right, double top, double bottom, bool skipUndo) = 0;

    // ---- view flags
    virtual void setShowBoundaries(bool on) = 0;
    virtual void setShowInvisibleItems(bool on) = 0;

    // ---- undo snapshots
    virtual UndoList& aroUndo() = 0;
    virtual UndoList& aroRedo() = 0;
    // A snapshot of the report as it stands, Action empty.
    virtual ReportUndoPtr UndoSetup() const = 0;
    // Pushes (dropping the oldest past kUndoLimit) and raises UndoChanged.
    virtual void UndoAdd(const ReportUndoPtr& snapshot) = 0;
    virtual void UndoAdd(const QString& action) = 0;
    virtual void RedoAdd(const ReportUndoPtr& snapshot) = 0;
    // Puts a snapshot back. A surface that does it itself (dropping what its
    // gestures and lists still hold of the replaced objects) answers true;
    // otherwise the panel copies the snapshot into the surface.
    virtual bool RestoreSnapshot(const ReportUndoPtr&) { return false; }

    // ---- what the canvas does for the panel
    virtual void Invalidate() = 0;
    // The canvas host's schema and object tree.
    virtual void LoadObjectList() = 0;
    virtual void RefreshDesignerObjects() = 0;
    virtual void PListChanged() = 0;
    // Distinct field names of the report's field items.
    virtual QStringList ReportFields() const = 0;
    virtual void ShowBandEditor() = 0;
    virtual void AddHTMLLinks() = 0;
    virtual void UpdateStyles(const QStringList& names) = 0;
    // The surface's widget for the panel's layout (may be null in tests).
    virtual QWidget* Widget() = 0;

    // Raised by the canvas after every push onto either stack.
    std::function<void()> UndoChanged;
};

// The standard snapshot and stack rules over any surface, for canvases (and
// test fakes) that keep their stacks in plain lists.
namespace undo {
// Copies of the surface's bands and of its data source's conditions.
ReportUndoPtr TakeSnapshot(const IDesignSurface& surface);
// Appends, first dropping index 0 while the list holds kUndoLimit or more.
void Push(UndoList& list, const ReportUndoPtr& snapshot);
} // namespace undo

} // namespace OXB_PrintKit
