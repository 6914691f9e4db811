#pragma once
#include "report/common/ScrollCanvas.h"
#include "report/design/IDesigner.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintStyle.h"
#include "report/designer/canvas/CanvasInput.h"
#include "report/designer/canvas/ReportUndo.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

class QAction;
class QMouseEvent;
class QWindow;

namespace platform {
class Graphics;
}
namespace OXB_DatabaseKit {
class DBWrapper;
}

namespace OXB_PrintKit {

class PrintText;
class PrintField;

// The rubber band of a selection drag: a rectangle in page coordinates drawn
// as a plain black outline, without handles or boundary frame.
class PrintSelectionRect : public PrintItem {
public:
    explicit PrintSelectionRect(IDesigner* canvas) : PrintItem(canvas) {}
    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintSelectionRect"); }
    ItemClass Class() const override { return ItemClass::SelectionRect; }
    void Draw(platform::Graphics& g, double scale) override;
};

// The shared 1 x 1 picture and its graphics on which the designer measures
// texts. Every opening canvas makes them anew; null before the first one.
QImage* ScratchPicture();
platform::Graphics* ScratchGraphics();
void CreateScratchGraphics();

// The report designer's layout surface: one page with the report's bands
// stacked down it, each band 10 pixels lower per place in the stack with its
// label strip below it, and the items of each band in band coordinates.
// Mouse, keys, the contextual menu and drops edit the design; every edit that
// can be undone pushes a snapshot of the whole design first.
//
// Coordinates: page x = canvas x - xOrigin - iPageXOffset, page y = canvas y -
// yOrigin - iPageYOffset; an item's canvas y adds its band's Top and
// 10 x the band's Index.
class DesignCanvas : public ScrollCanvas, public IDesigner {
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget* parent = nullptr);
    ~DesignCanvas() override;

    // ---- public state
    BandList aroBands;
    QVector<ReportUndoPtr> aroUndo;
    QVector<ReportUndoPtr> aroRedo;
    double dLeftMargin = 0.0;
    double dRightMargin = 0.0;
    double dTopMargin = 0.0;
    double dBottomMargin = 0.0;
    qint64 iPageXOffset = 0;
    qint64 iPageYOffset = 0;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;
    QString ReportName;
    QString ReportPath;
    bool Initialized = false;

    void setShowBoundaries(bool on) { mShowBoundaries = on; }
    void setShowInvisibleItems(bool on) { mShowInvisibleItems = on; }

    // ---- IDesigner
    bool IsUniqueName(const PrintItem* item, const QString& name) const override;
    QString GetUniqueName(const PrintItem* item, const QString& name) const override;
    bool ShowBoundaries() const override { return mShowBoundaries; }
    bool ShowInvisibleItems() const override { return mShowInvisibleItems; }
    double QualityScale() const override { return 1.0; }
    double LeftMargin() const override { return dLeftMargin; }
    double RightMargin() const override { return dRightMargin; }
    double GetWidth() const override { return dPageWidth; }

    // ---- page
    double GetHeight() const { return dPageHeight; }
    double GetLeftMargin() const { return dLeftMargin; }
    double GetRightMargin() const { return dRightMargin; }
    double GetTopMargin() const { return dTopMargin; }
    double GetBottomMargin() const { return dBottomMargin; }
    bool IsLandscape() const { return dPageWidth > dPageHeight; }
    void SetNewPageSize(double width, double height, bool restoring);
    void SetMargins(double left, double right, double top, double bottom, bool restoring);
    void Reset(double pageWidth, double pageHeight, double left, double right, double top, double bottom);
    // The scrolled-to part of the surface: (|xOrigin|, |yOrigin|, width, height).
    QRectF VisibleBounds() const;
    // The rectangle around the selected items (bands left out), in their own
    // band coordinates; (100000, 100000, -100000, -100000) for none.
    QRectF SelectionBounds() const;

    // ---- undo
    ReportUndoPtr UndoSetup() const;
    void UndoAdd(const ReportUndoPtr& snapshot);
    void UndoAdd(const QString& action);
    void RedoAdd(const ReportUndoPtr& snapshot);
    // Replaces the design with copies of the snapshot's contents and confines
    // the items to the restored page, recording nothing.
    void RestoreSnapshot(const ReportUndoPtr& snapshot);
    // The history moves: the newest entry of one stack is restored and the
    // present design goes onto the other one under that entry's name.
    void Undo();
    void Redo();

    // ---- selection
    PrintItemList SelectedItems() const;
    void SelectItem(const PrintItemPtr& item);
    void SelectItems(const PrintItemList& items);
    void SelectBand(const BandPtr& band);
    void PListChanged() { SetupSelectionChangedTimer(); }
    void RefreshPList();

    // ---- adding (the public forms put the item at (5, 5) of the "Body" band)
    virtual void AddBarcode();
    virtual void AddConstant(const QString& key);
    virtual void AddField(const QString& name);
    virtual void AddLine();
    virtual void AddOval();
    virtual void AddPicture();
    virtual void AddRect();
    virtual void AddText();
    void AddHTMLLinks();

    // ---- editing commands
    void DeleteSelection();
    void CopyCutPasteState(QAction* copyItem, QAction* cutItem, QAction* pasteItem) const;
    // The three Enabled flags CopyCutPasteState gives, for callers without actions.
    void CopyCutPasteFlags(bool& copy, bool& cut, bool& paste) const;
    void HandleEditCopy();
    void HandleEditCut();
    void HandleEditPaste();
    void DuplicateItems();
    void DuplicateRight(const PrintItemPtr& item);
    void DistributeHorizontally();
    void DistributeVertically();
    void HandleMoveForward(const PrintItemPtr& item, PrintItemList& items);
    void HandleMoveBackward(const PrintItemPtr& item, PrintItemList& items);
    void HandleMoveToFront(const PrintItemPtr& item, PrintItemList& items);
    void HandleMoveToBack(const PrintItemPtr& item, PrintItemList& items);
    void MinimizeBandSize();
    void ShowBandEditor();
    // Gives the text, rectangle and oval items their style's present look, by
    // style name; an item whose style is gone takes "DefaultStyle". With
    // names, only the items whose style is one of them (ignoring case) or is
    // gone: the looks set on the other items stay.
    void UpdateStyles(const QStringList& names = {});
    QString UpdateSQL() const;
    static QString EnquoteOrderBy(const QString& text);
    QStringList ReportFields() const;
    BandPtr GetBandByType(const QString& type) const;
    qint64 GetStringWidth(const PrintText& item) const;
    qint64 GetTextHeight(const PrintText& item) const;
    CanvasMenuItem BuildStyleMenu();

    // ---- seams
    // Shows the contextual menu; the default pops up a QMenu.
    void setMenuPresenter(std::shared_ptr<CanvasMenuPresenter> presenter) { m_menuPresenter = std::move(presenter); }
    // The field picker of DuplicateRight (the default opens winDuplicateRight)
    // and the band editor of ShowBandEditor (the default opens winBandEditor).
    std::function<QStringList(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&)> fieldPicker;
    std::function<std::optional<BandList>(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&, const BandList&)>
        bandEditor;
    // Called instead of the system beep when set.
    std::function<void()> beeper;
    CanvasKeyState& keyState() { return m_keys; }

    // ---- the handlers as the platform's event model names them (page
    // positions are computed from canvas pixels inside)
    bool KeyDown();
    bool MouseDown(qint64 x, qint64 y, bool contextual);
    void MouseDrag(qint64 x, qint64 y);
    void MouseUp(qint64 x, qint64 y);
    void MouseMove(qint64 x, qint64 y);
    void MouseExit();
    bool ConstructContextualMenu(CanvasMenuItem& menu, qint64 x, qint64 y);
    bool ContextualMenuAction(const CanvasMenuItem* item);
    void DropObject(qint64 x, qint64 y, const QString* text, const QString* file);
    void Close();

    // ---- read-outs of the gesture state, for the host and tests
    QString dragType() const { return DragType; }
    PrintItemPtr hoverItem() const { return oHoverOverItem; }
    BandPtr mouseBand() const { return oMouseInBand; }
    qint64 draggingBand() const { return DraggingBand; }
    const PrintItemPtr& selectionRect() const { return SelectionRectItem; }
    bool dragUndoPending() const { return moDragUndo != nullptr; }

    // ---- hit tests (page coordinates)
    BandPtr InBand(qint64 y) const;
    qint64 InBandIndex(qint64 y) const;
    PrintItemPtr InItem(qint64 x, qint64 y);
    qint64 OnHandle(qint64 y) const;

    // ---- layout
    void AdjustBands();
    void FindOrphanedItems(const QString& message);
    void AlignEdges(const QString& edge, const PrintItemList& items);
    void ApplyStyle(const PrintStylePtr& style);
    // Drawing grows a text lower than a line of its font to that line. This
    // grows the texts drawing would grow at once, so that the inspector and
    // a save see the heights the page shows as soon as a look changes.
    void GrowTextsToALine();
    void AddLabelsAbove();
    void AddLabelsLeft();
    void AddLabelsToHeader();
    // The point forms of the adding commands (page coordinates).
    void AddText(qint64 x, qint64 y);
    void AddField(qint64 x, qint64 y, const QString& name);
    void AddConstant(qint64 x, qint64 y, const QString& key);
    void AddPicture(qint64 x, qint64 y, const QString& name = QString());
    void AddLine(qint64 x, qint64 y);
    void AddRect(qint64 x, qint64 y);
    void AddOval(qint64 x, qint64 y);
    void AddBarcode(qint64 x, qint64 y);

    // Selection helpers.
    void ClearSelections();
    void DeselectAllItems();
    void DeselectAnyBands();
    void ToggleItemSelection(const PrintItemPtr& item);
    bool SelectionIncludesPrintField() const;
    bool SelectionIsOnlyBand() const;

Q_SIGNALS:
    // The canvas's own Open, raised to the host at the end of its open
    // handling while Initialized is still False.
    void Open();
    void SelectionChanged(const OXB_PrintKit::PrintItemList& items);
    void UndoChanged();
    void BandObjectsUpdated(const OXB_PrintKit::BandPtr& band);
    void MouseCoordinates(qint64 x, qint64 y);
    void BandCoordinates(const QString& bandType, qint64 x, qint64 y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CanvasTestAccess;

    void handleOpen();
    void Draw(platform::Graphics& g);
    void SetupSelectionChangedTimer();
    void SelectionChangedTimerAction();
    void raiseSelectionChanged();
    void Beep();
    void invalidate() { update(); }

    void NudgeItems(const QString& direction);
    void DragItems(qint64 x, qint64 y, qint64 dx, qint64 dy);
    void ScrollAdjust(qint64 dx, qint64 dy, const QString& direction, const std::optional<QRectF>& moving);
    void ResizeItemLeft(const QString& handle, qint64 dx, qint64 dy);
    void ResizeItemRight(const QString& handle, qint64 dx, qint64 dy);
    void ResizeLine(const QString& handle, qint64 dx, qint64 dy);
    void BandResize(qint64 x, qint64 y);
    void HandleSelection(qint64 x, qint64 y, qint64 dx, qint64 dy, const QString& direction);
    void UpdateSelectionRectangle(qint64 dx, qint64 dy);
    void lockAxis(qint64 dx);
    qint64 minimumHeight(const PrintItem& item) const;

    // The common steps of the adding commands: the band and place, the undo
    // step, the new item's name, selection, appending, confinement, events.
    struct AddPlace {
        BandPtr band;
        double left = 5.0;
        double top = 5.0;
    };
    std::optional<AddPlace> placeAt(qint64 x, qint64 y) const;
    std::optional<AddPlace> bodyPlace() const;
    void finishAdd(const AddPlace& place, const PrintItemPtr& item, const QString& uidBase, bool clearSelection);
    PrintItemPtr makeText(const QString& data);
    PrintItemPtr makeField(const QString& name);
    PrintItemPtr makeConstant(const QString& key);
    PrintItemPtr makePicture(const QString& name);
    PrintItemPtr makeLine(double left, double top);
    PrintItemPtr makeShape(const QString& type);
    PrintItemPtr makeBarcode();
    void addAt(const std::optional<AddPlace>& place, const QString& undoName,
               const std::function<PrintItemPtr(const AddPlace&)>& make, const QString& uidBase, bool clearSelection);
    void addPlaced(const std::optional<AddPlace>& place, const QString& undoName,
                   const std::function<PrintItemPtr()>& make, const QString& uidBase, bool clearSelection);
    PrintItemPtr newTextItem();
    PrintItemPtr newLabel(const PrintField& field, const QString& text, const BandPtr& band);
    void moveInList(const PrintItemPtr& item, PrintItemList& items, const QString& undoName, int where);
    qint64 pageX(qint64 x) const { return x - xOrigin - iPageXOffset; }
    qint64 pageY(qint64 y) const { return y - yOrigin - iPageYOffset; }

    double dPageWidth = 0.0;
    double dPageHeight = 0.0;
    bool mShowBoundaries = true;
    bool mShowInvisibleItems = true;

    PrintItemPtr SelectionRectItem;
    QTimer* mTimerSelectionChanged = nullptr;
    QMetaObject::Connection mTimerConnection;
    QString DragType;
    qint64 DownX = 0;
    qint64 DownY = 0;
    qint64 LastX = 0;
    qint64 LastY = 0;
    QString DragConstrain;
    qint64 DraggingBand = 0;
    bool mbDidDrag = false;
    ReportUndoPtr moDragUndo;
    PrintItemPtr oHoverOverItem;
    BandPtr oMouseInBand;

    bool m_tracking = false;  // a press that MouseDown accepted is in progress
    QPointF m_pressPage;      // where that press was on the page, unrounded
    // The unrounded pointer of the last mouse event of the canvas's window.
    void watchPointerWindow();
    QPointF pointerPosition(const QMouseEvent& event) const;
    QPointer<QWindow> m_pointerWindow;
    QPointF m_windowPointer;
    quint64 m_windowPointerStamp = 0;
    bool m_windowPointerKnown = false;
    CanvasKeyState m_keys;
    std::shared_ptr<CanvasMenuPresenter> m_menuPresenter;
};

} // namespace OXB_PrintKit
