#include "report/designer/canvas/DesignCanvas.h"

#include "platform/Prompter.h"
#include "platform/graphics/Graphics.h"
#include "report/data/DBInfo.h"
#include "report/data/DBWrapper.h"
#include "report/design/LineItem.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/texts/TextConstants.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace OXB_PrintKit {

namespace {
std::unique_ptr<QImage> g_scratchPicture;
std::unique_ptr<platform::Graphics> g_scratchGraphics;

qint64 trunc64(double v) { return static_cast<qint64>(std::trunc(v)); }
} // namespace

QImage* ScratchPicture() { return g_scratchPicture.get(); }
platform::Graphics* ScratchGraphics() { return g_scratchGraphics.get(); }

void CreateScratchGraphics()
{
    g_scratchGraphics.reset();
    g_scratchPicture = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
    g_scratchPicture->fill(Qt::white);
    g_scratchGraphics = std::make_unique<platform::Graphics>(*g_scratchPicture);
}

void PrintSelectionRect::Draw(platform::Graphics& g, double scale)
{
    g.setForeColor(QColor(0, 0, 0));
    const QRectF r = QRectF(Left(), Top(), Width(), Height()).normalized();
    g.DrawRect(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale);
}

// ---- lifecycle

DesignCanvas::DesignCanvas(QWidget* parent) : ScrollCanvas(parent)
{
    mTimerSelectionChanged = new QTimer(this);
    mTimerSelectionChanged->setInterval(10);
    mTimerConnection =
        connect(mTimerSelectionChanged, &QTimer::timeout, this, &DesignCanvas::SelectionChangedTimerAction);
    connect(this, &ScrollCanvas::Open, this, &DesignCanvas::handleOpen);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_menuPresenter = std::make_shared<QMenuPresenter>();
}

DesignCanvas::~DesignCanvas()
{
    Close();
    // Items keep a plain pointer to their canvas; the bands go with it.
    aroBands.clear();
    aroUndo.clear();
    aroRedo.clear();
}

void DesignCanvas::handleOpen()
{
    // Painted whole on every paint, opaque, without erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAutoFillBackground(false);
    CreateScratchGraphics();
    setAcceptDrops(true);
    update();
    Q_EMIT Open();
    Initialized = true;
}

void DesignCanvas::Close()
{
    if (mTimerConnection) {
        disconnect(mTimerConnection);
        mTimerConnection = {};
    }
}

void DesignCanvas::closeEvent(QCloseEvent* event)
{
    Close();
    ScrollCanvas::closeEvent(event);
}

void DesignCanvas::Beep()
{
    if (beeper)
        beeper();
    else
        QApplication::beep();
}

// ---- names

bool DesignCanvas::IsUniqueName(const PrintItem* item, const QString& name) const
{
    for (const BandPtr& band : aroBands)
        for (const PrintItemPtr& other : band->Items()) {
            if (other.get() == item || other->UID().isEmpty())
                continue;
            if (other->UID().compare(name, Qt::CaseInsensitive) == 0)
                return false;
        }
    return true;
}

QString DesignCanvas::GetUniqueName(const PrintItem* item, const QString& name) const
{
    return IDesigner::GetUniqueName(item, name); // one rule for every designer
}

// ---- painting

QRectF DesignCanvas::VisibleBounds() const
{
    return QRectF(double(std::llabs(xOrigin)), double(std::llabs(yOrigin)), width(), height());
}

void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::Graphics g(&painter, width(), height());
    g.setForeColor(QColor(0xA0, 0xAD, 0xCD));
    g.FillRect(0, 0, width(), height());
    iPageYOffset = 20;
    if (dPageWidth > width())
        iPageXOffset = 0;
    else
        iPageXOffset = trunc64((width() - dPageWidth) / 2.0);
    std::unique_ptr<platform::Graphics> page =
        g.Clip(double(iPageXOffset + xOrigin), double(iPageYOffset + yOrigin), dPageWidth, dPageHeight);
    page->setForeColor(QColor(255, 255, 255));
    page->FillRect(0, 0, dPageWidth, dPageHeight);
    Draw(*page);
    page->setPenWidth(1);
    page->setPenHeight(1);
    page->setForeColor(QColor(0, 0, 0));
    page->DrawRect(0, 0, dPageWidth, dPageHeight);
    page->setPenWidth(1);
    page->setPenHeight(1);
    page->setForeColor(QColor(0x66, 0xCC, 0xFF));
    page->DrawRect(double(trunc64(dLeftMargin)), double(trunc64(dTopMargin)),
                   double(trunc64(dPageWidth - dLeftMargin - dRightMargin)),
                   double(trunc64(dPageHeight - dTopMargin - dBottomMargin)));
}

void DesignCanvas::Draw(platform::Graphics& g)
{
    g.setForeColor(QColor(255, 255, 255));
    g.FillRect(0, 0, dPageWidth, dPageHeight);
    PrintBand::SortBandsByTop(aroBands);
    AdjustBands();
    qint64 counter = 0;
    bool drawn = false;
    for (qsizetype i = 0; i < aroBands.size(); ++i) {
        const BandPtr band = aroBands[i];
        if (band->Visible() || mShowInvisibleItems) {
            band->Index = counter;
            band->DrawPass1(g, QualityScale(), drawn);
            ++counter;
            drawn = true;
        }
    }
    drawn = false;
    for (qsizetype i = 0; i < aroBands.size(); ++i) {
        const BandPtr band = aroBands[i];
        if (band->Visible() || mShowInvisibleItems) {
            band->DrawPass2(g, QualityScale(), drawn);
            drawn = true;
        }
    }
    if (SelectionRectItem)
        SelectionRectItem->Draw(g, QualityScale());
}

void DesignCanvas::AdjustBands()
{
    if (aroBands.isEmpty())
        return;
    PrintBand::SortBandsByTop(aroBands);
    qint64 y = trunc64(dTopMargin);
    qint64 index = 0;
    for (const BandPtr& band : aroBands) {
        if (!band->Visible() && !mShowInvisibleItems)
            continue;
        band->setTop(double(y));
        band->Index = index++;
        y = trunc64(double(y) + band->Height());
    }
}

// ---- hit tests

qint64 DesignCanvas::InBandIndex(qint64 y) const
{
    for (qsizetype i = 0; i < aroBands.size(); ++i) {
        const BandPtr& band = aroBands[i];
        const double shifted = double(y - 10 * qint64(i));
        if (band->Top() <= shifted && shifted <= band->Bottom())
            return i;
    }
    return -1;
}

BandPtr DesignCanvas::InBand(qint64 y) const
{
    for (const BandPtr& band : aroBands) {
        if (double(y) >= band->Top() && double(y) <= band->Bottom() + 10.0 * double(band->Index + 1)) {
            if (band->Visible() || mShowInvisibleItems)
                return band;
        }
    }
    return nullptr;
}

PrintItemPtr DesignCanvas::InItem(qint64 x, qint64 y)
{
    if (!oMouseInBand)
        return nullptr;
    const BandPtr band = oMouseInBand;
    const qint64 bx = trunc64(double(x) - band->Left());
    const qint64 by = trunc64(double(y) - band->Top() - 10.0 * double(band->Index));
    Q_EMIT BandCoordinates(band->BandType(), bx, by);
    const PrintItemList& items = band->Items();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const PrintItemPtr& item = items[i];
        bool hit = false;
        if (item->isLine()) {
            hit = static_cast<const PrintLine&>(*item).InItem(bx, by);
        } else {
            const double m = item->Selected() ? 3.0 : 0.0;
            hit = item->Left() - m <= bx && bx <= item->Left() + item->Width() + m && item->Top() - m <= by &&
                  by <= item->Top() + item->Height() + m;
        }
        if (hit && (item->Visible() || mShowInvisibleItems))
            return item;
    }
    return nullptr;
}

qint64 DesignCanvas::OnHandle(qint64 y) const
{
    for (qsizetype i = 0; i < aroBands.size(); ++i) {
        const double bottom = aroBands[i]->Bottom() + 10.0 * double(i);
        if (bottom - 1.0 <= double(y) && double(y) <= bottom + 10.0)
            return i;
    }
    return -1;
}

QRectF DesignCanvas::SelectionBounds() const
{
    double minLeft = 100000, minTop = 100000, maxRight = 0, maxBottom = 0;
    for (const PrintItemPtr& item : SelectedItems()) {
        if (item->isBand())
            continue;
        minLeft = std::min(minLeft, item->Left());
        minTop = std::min(minTop, item->Top());
        maxRight = std::max(maxRight, item->Right());
        maxBottom = std::max(maxBottom, item->Bottom());
    }
    return QRectF(minLeft, minTop, maxRight - minLeft, maxBottom - minTop);
}

// ---- selection

PrintItemList DesignCanvas::SelectedItems() const
{
    PrintItemList out;
    for (const BandPtr& band : aroBands) {
        if (band->Selected())
            out.append(band);
        for (const PrintItemPtr& item : band->Items())
            if (item->Selected())
                out.append(item);
    }
    return out;
}

void DesignCanvas::raiseSelectionChanged() { Q_EMIT SelectionChanged(SelectedItems()); }

void DesignCanvas::ClearSelections()
{
    for (const PrintItemPtr& item : SelectedItems())
        item->setSelected(false);
    invalidate();
}

void DesignCanvas::DeselectAllItems()
{
    for (const BandPtr& band : aroBands)
        for (const PrintItemPtr& item : band->Items())
            item->setSelected(false);
}

void DesignCanvas::DeselectAnyBands()
{
    for (const BandPtr& band : aroBands)
        band->setSelected(false);
}

void DesignCanvas::SelectItem(const PrintItemPtr& item)
{
    DeselectAnyBands();
    DeselectAllItems();
    if (item)
        item->setSelected(true);
    raiseSelectionChanged();
}

void DesignCanvas::SelectItems(const PrintItemList& items)
{
    DeselectAnyBands();
    DeselectAllItems();
    for (const PrintItemPtr& item : items)
        if (item)
            item->setSelected(true);
    raiseSelectionChanged();
}

void DesignCanvas::SelectBand(const BandPtr& band)
{
    DeselectAnyBands();
    if (band)
        band->setSelected(true);
    raiseSelectionChanged();
}

void DesignCanvas::ToggleItemSelection(const PrintItemPtr& item)
{
    item->setSelected(!item->Selected());
    if (item->isBand())
        item->setLocked(true);
}

bool DesignCanvas::SelectionIncludesPrintField() const
{
    for (const PrintItemPtr& item : SelectedItems())
        if (item->Class() == ItemClass::Field)
            return true;
    return false;
}

bool DesignCanvas::SelectionIsOnlyBand() const
{
    for (const PrintItemPtr& item : SelectedItems())
        if (!item->isBand())
            return false;
    return true;
}

void DesignCanvas::SetupSelectionChangedTimer()
{
    mTimerSelectionChanged->setSingleShot(true);
    mTimerSelectionChanged->start();
}

void DesignCanvas::SelectionChangedTimerAction()
{
    mTimerSelectionChanged->stop();
    const PrintItemList items = SelectedItems();
    if (!items.isEmpty())
        Q_EMIT SelectionChanged(items);
}

void DesignCanvas::RefreshPList() { raiseSelectionChanged(); }

// ---- undo

ReportUndoPtr DesignCanvas::UndoSetup() const
{
    auto snapshot = std::make_shared<ReportUndo>();
    snapshot->Bands.reserve(aroBands.size());
    for (const BandPtr& band : aroBands)
        snapshot->Bands.append(band->Clone());
    if (oDBWrapper && oDBWrapper->oDBInfo)
        for (const auto& condition : oDBWrapper->oDBInfo->aroQueryConditions)
            if (condition)
                snapshot->QueryConditions.append(condition->Clone());
    snapshot->PageWidth = dPageWidth;
    snapshot->PageHeight = dPageHeight;
    snapshot->LeftMargin = dLeftMargin;
    snapshot->RightMargin = dRightMargin;
    snapshot->TopMargin = dTopMargin;
    snapshot->BottomMargin = dBottomMargin;
    return snapshot;
}

namespace {
// Each stack keeps the newest snapshots, about 25 of them.
void pushBounded(QVector<ReportUndoPtr>& stack, const ReportUndoPtr& snapshot)
{
    if (stack.size() - 1 > 24)
        stack.removeFirst();
    stack.append(snapshot);
}
} // namespace

void DesignCanvas::UndoAdd(const ReportUndoPtr& snapshot)
{
    pushBounded(aroUndo, snapshot);
    Q_EMIT UndoChanged();
}

void DesignCanvas::UndoAdd(const QString& action)
{
    ReportUndoPtr snapshot = UndoSetup();
    snapshot->Action = action;
    UndoAdd(snapshot);
}

void DesignCanvas::RedoAdd(const ReportUndoPtr& snapshot)
{
    pushBounded(aroRedo, snapshot);
    Q_EMIT UndoChanged();
}

void DesignCanvas::RestoreSnapshot(const ReportUndoPtr& snapshot)
{
    if (!snapshot)
        return;
    // Pending gesture state refers to the objects that are about to go.
    oHoverOverItem.reset();
    oMouseInBand.reset();
    moDragUndo.reset();
    mbDidDrag = false;
    BandList bands;
    bands.reserve(snapshot->Bands.size());
    for (const BandPtr& band : snapshot->Bands) {
        BandPtr copy = band->Clone();
        copy->setDesigner(this);
        for (const PrintItemPtr& item : copy->Items())
            item->setDesigner(this);
        bands.append(copy);
    }
    aroBands = bands;
    if (oDBWrapper && oDBWrapper->oDBInfo) {
        auto& conditions = oDBWrapper->oDBInfo->aroQueryConditions;
        conditions.clear();
        for (const auto& condition : snapshot->QueryConditions)
            conditions.append(condition->Clone());
    }
    SetNewPageSize(snapshot->PageWidth, snapshot->PageHeight, true);
    SetMargins(snapshot->LeftMargin, snapshot->RightMargin, snapshot->TopMargin, snapshot->BottomMargin, true);
    // The texts come back as high as the next drawing makes them.
    GrowTextsToALine();
    invalidate();
}

void DesignCanvas::Undo()
{
    if (aroUndo.isEmpty())
        return;
    const ReportUndoPtr entry = aroUndo.takeLast();
    ReportUndoPtr present = UndoSetup();
    present->Action = entry->Action;
    RedoAdd(present);
    RestoreSnapshot(entry);
}

void DesignCanvas::Redo()
{
    if (aroRedo.isEmpty())
        return;
    const ReportUndoPtr entry = aroRedo.takeLast();
    UndoAdd(entry->Action);
    RestoreSnapshot(entry);
}

// ---- page

void DesignCanvas::FindOrphanedItems(const QString& message)
{
    // An item past the band's right or bottom edge is pulled back inside; one
    // wider or taller than its band starts at the band's edge instead, so no
    // item ever lands left of or above the band.
    auto confined = [](double start, double size, double extent) {
        double v = start;
        if (v < 0)
            v = 0;
        if (v + size > extent)
            v = extent - size;
        return v < 0 ? 0.0 : v;
    };
    bool moved = false;
    for (const BandPtr& band : aroBands)
        for (const PrintItemPtr& item : band->Items()) {
            const double left = confined(item->Left(), item->Width(), band->Width());
            if (left != item->Left()) {
                item->setLeft(left);
                moved = true;
            }
            const double top = confined(item->Top(), item->Height(), band->Height());
            if (top != item->Top()) {
                item->setTop(top);
                moved = true;
            }
        }
    if (moved)
        platform::prompter().MessageBox(message);
    invalidate();
}

void DesignCanvas::SetNewPageSize(double width, double height, bool restoring)
{
    if (!restoring)
        UndoAdd(mStrings::Page_Size());
    dPageWidth = width;
    dPageHeight = height;
    SetExtent(trunc64(dPageWidth), trunc64(dPageHeight));
    // Bands span the printable width, as painting lays them out, so the
    // confinement below keeps items inside the area that is drawn.
    for (const BandPtr& band : aroBands)
        band->setWidth(dPageWidth - dLeftMargin - dRightMargin);
    // A restored snapshot's items are where they were when it was taken;
    // confining them here would measure them against margins that the
    // restore has not put back yet.
    if (!restoring)
        FindOrphanedItems(mStrings::Items_have_been_moved_to());
    raiseSelectionChanged();
}

void DesignCanvas::SetMargins(double left, double right, double top, double bottom, bool restoring)
{
    if (!restoring)
        UndoAdd(mStrings::Margins());
    dLeftMargin = left;
    dRightMargin = right;
    dTopMargin = top;
    dBottomMargin = bottom;
    SetExtent(trunc64(dPageWidth), trunc64(dPageHeight));
    for (const BandPtr& band : aroBands)
        band->setWidth(dPageWidth - dLeftMargin - dRightMargin);
    if (!restoring)
        FindOrphanedItems(mStrings::Items_have_been_moved_to());
    raiseSelectionChanged();
}

void DesignCanvas::Reset(double pageWidth, double pageHeight, double left, double right, double top, double bottom)
{
    dPageWidth = pageWidth;
    dPageHeight = pageHeight;
    dLeftMargin = left;
    dRightMargin = right;
    dTopMargin = top;
    dBottomMargin = bottom;
    SetExtent(trunc64(dPageWidth), trunc64(dPageHeight));
    for (const BandPtr& band : aroBands)
        band->setWidth(dPageWidth - dLeftMargin - dRightMargin);
    FindOrphanedItems(mStrings::Items_have_been_moved_to());
    raiseSelectionChanged();
}

} // namespace OXB_PrintKit
