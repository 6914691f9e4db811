#include "report/designer/panel/CanvasDesignSurface.h"

#include "platform/Exceptions.h"
#include "report/data/DBWrapper.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/inspector/PropertyListKit.h"
#include "report/designer/panel/DesignerCC.h"

namespace OXB_PrintKit {

CanvasDesignSurface::CanvasDesignSurface(ccOXB_Scroller* host) : m_host(host)
{
    if (!host || !host->Designer())
        throw platform::NilObjectException(QStringLiteral("The design surface has no canvas."));
    m_undoChanged = QObject::connect(host->Designer(), &DesignCanvas::UndoChanged, host, [this] {
        if (UndoChanged)
            UndoChanged();
    });
}

CanvasDesignSurface::~CanvasDesignSurface()
{
    QObject::disconnect(m_undoChanged);
}

DesignCanvas* CanvasDesignSurface::Canvas() const
{
    if (!m_host)
        throw platform::NilObjectException(QStringLiteral("The design surface's canvas is gone."));
    return m_host->Designer();
}

bool CanvasDesignSurface::IsUniqueName(const PrintItem* item, const QString& name) const
{
    return Canvas()->IsUniqueName(item, name);
}
QString CanvasDesignSurface::GetUniqueName(const PrintItem* item, const QString& name) const
{
    return Canvas()->GetUniqueName(item, name);
}
bool CanvasDesignSurface::ShowBoundaries() const { return Canvas()->ShowBoundaries(); }
bool CanvasDesignSurface::ShowInvisibleItems() const { return Canvas()->ShowInvisibleItems(); }
double CanvasDesignSurface::QualityScale() const { return Canvas()->QualityScale(); }
double CanvasDesignSurface::LeftMargin() const { return Canvas()->LeftMargin(); }
double CanvasDesignSurface::RightMargin() const { return Canvas()->RightMargin(); }
double CanvasDesignSurface::GetWidth() const { return Canvas()->GetWidth(); }

BandList& CanvasDesignSurface::aroBands() { return Canvas()->aroBands; }
const BandList& CanvasDesignSurface::aroBands() const { return Canvas()->aroBands; }
QString CanvasDesignSurface::ReportName() const { return Canvas()->ReportName; }
void CanvasDesignSurface::setReportName(const QString& name) { Canvas()->ReportName = name; }
QString CanvasDesignSurface::ReportPath() const { return Canvas()->ReportPath; }
void CanvasDesignSurface::setReportPath(const QString& path) { Canvas()->ReportPath = path; }

OXB_DatabaseKit::DBWrapper* CanvasDesignSurface::DataSource() const { return Canvas()->oDBWrapper.get(); }

void CanvasDesignSurface::setDataSource(OXB_DatabaseKit::DBWrapper* source)
{
    // The panel owns the data source and outlives the canvas's use of it: the
    // canvas holds it without owning it.
    Canvas()->oDBWrapper = source ? std::shared_ptr<OXB_DatabaseKit::DBWrapper>(std::shared_ptr<void>(), source) : nullptr;
}

double CanvasDesignSurface::GetHeight() const { return Canvas()->GetHeight(); }
double CanvasDesignSurface::TopMargin() const { return Canvas()->GetTopMargin(); }
double CanvasDesignSurface::BottomMargin() const { return Canvas()->GetBottomMargin(); }

void CanvasDesignSurface::Reset(double width, double height, double left, double right, double top, double bottom)
{
    Canvas()->Reset(width, height, left, right, top, bottom);
}
void CanvasDesignSurface::SetNewPageSize(double width, double height, bool skipUndo)
{
    Canvas()->SetNewPageSize(width, height, skipUndo);
}
void CanvasDesignSurface::SetMargins(double left, double right, double top, double bottom, bool skipUndo)
{
    Canvas()->SetMargins(left, right, top, bottom, skipUndo);
}

void CanvasDesignSurface::setShowBoundaries(bool on) { Canvas()->setShowBoundaries(on); }
void CanvasDesignSurface::setShowInvisibleItems(bool on) { Canvas()->setShowInvisibleItems(on); }

UndoList& CanvasDesignSurface::aroUndo() { return Canvas()->aroUndo; }
UndoList& CanvasDesignSurface::aroRedo() { return Canvas()->aroRedo; }
ReportUndoPtr CanvasDesignSurface::UndoSetup() const { return Canvas()->UndoSetup(); }
void CanvasDesignSurface::UndoAdd(const ReportUndoPtr& snapshot) { Canvas()->UndoAdd(snapshot); }
void CanvasDesignSurface::UndoAdd(const QString& action) { Canvas()->UndoAdd(action); }
void CanvasDesignSurface::RedoAdd(const ReportUndoPtr& snapshot) { Canvas()->RedoAdd(snapshot); }

bool CanvasDesignSurface::RestoreSnapshot(const ReportUndoPtr& snapshot)
{
    Canvas()->RestoreSnapshot(snapshot);
    // The tree's band rows name the replaced bands: list them anew.
    m_host->LoadObjectList();
    return true;
}

void CanvasDesignSurface::Invalidate() { Canvas()->update(); }
void CanvasDesignSurface::LoadObjectList() { Canvas(); m_host->LoadObjectList(); }
void CanvasDesignSurface::RefreshDesignerObjects() { Canvas(); m_host->RefreshDesignerObjects(); }
void CanvasDesignSurface::PListChanged() { Canvas()->PListChanged(); }
QStringList CanvasDesignSurface::ReportFields() const { return Canvas()->ReportFields(); }
void CanvasDesignSurface::ShowBandEditor() { Canvas()->ShowBandEditor(); }
void CanvasDesignSurface::AddHTMLLinks() { Canvas()->AddHTMLLinks(); }
void CanvasDesignSurface::UpdateStyles(const QStringList& names) { Canvas()->UpdateStyles(names); }
QWidget* CanvasDesignSurface::Widget() { return m_host; }

// ---------------------------------------------------------------- inspector

GridPropertyInspector::GridPropertyInspector(OXB_PropertyListKit::OXB_PropertyListCC* grid, CanvasDesignSurface* surface)
    : m_grid(grid), m_surface(surface)
{
    if (grid)
        grid->ParentContainer = this;
}

void GridPropertyInspector::ShowRowsFor(const PrintItemList& items, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source)
{
    if (m_grid)
        m_grid->Update(OXB_PropertyListKit::GetTemplate(items, source));
}

void GridPropertyInspector::ClearRows()
{
    if (m_grid)
        m_grid->Update(std::nullopt);
}

void GridPropertyInspector::Redraw()
{
    if (m_grid)
        m_grid->update();
}

void GridPropertyInspector::UndoAdd(IDesigner*, const QString& action)
{
    if (m_surface)
        m_surface->UndoAdd(action);
}

std::shared_ptr<OXB_DatabaseKit::DBWrapper> GridPropertyInspector::DataSource() const
{
    return m_surface ? m_surface->Canvas()->oDBWrapper : nullptr;
}

QVector<std::shared_ptr<PrintBand>> GridPropertyInspector::Bands() const
{
    return m_surface ? m_surface->aroBands() : QVector<std::shared_ptr<PrintBand>>();
}

void ConnectDesignerPanel(DesignerCC& panel, ccOXB_Scroller& host, OXB_PropertyListKit::OXB_PropertyListCC* grid)
{
    QObject::connect(&host, &ccOXB_Scroller::MouseCoordinates, &panel,
                     [&panel](qint64 x, qint64 y) { panel.Scroller_MouseCoordinates(x, y); });
    QObject::connect(&host, &ccOXB_Scroller::BandCoordinates, &panel,
                     [&panel](const QString& band, qint64 x, qint64 y) { panel.Scroller_BandCoordinates(band, x, y); });
    QObject::connect(&host, &ccOXB_Scroller::PerformUpdateToolbar, &panel, [&panel] { panel.Scroller_PerformUpdateToolbar(); });
    if (grid) {
        panel.setPList(grid);
        QObject::connect(grid, &OXB_PropertyListKit::OXB_PropertyListCC::PropertyChanged, &panel,
                         [&panel](const QString& name) { panel.PList_PropertyChanged(name); });
    }
}

} // namespace OXB_PrintKit
