// The canvas's input layer: hover tracking, presses, drag steps (moving,
// resizing, the rubber band, band edges), releases and the keys.
#include "report/designer/canvas/DesignCanvas.h"

#include "report/design/LineItem.h"
#include "report/design/PrintText.h"
#include "report/texts/TextConstants.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QWindow>
#include <cmath>

namespace OXB_PrintKit {

namespace {
qint64 trunc64(double v) { return static_cast<qint64>(std::trunc(v)); }
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
} // namespace

// ---- Qt events

// Pointer positions are fractions of a pixel at a fractional scale factor;
// the page counts in whole units. Every position is rounded on its own, the
// press's included, so that a drag moves by the whole units between where
// the press was and where the pointer is: a drag of some way and the same way
// back, in one gesture or in several, ends where it began. Summing each
// event's own rounded step instead would gain or lose a unit per event.
//
// Qt hands a widget its mouse positions already rounded to whole logical
// pixels; the event its window gets first still holds the fraction, so the
// canvas watches its window's mouse events and takes the position from there.

void DesignCanvas::watchPointerWindow()
{
    QWindow* handle = window() ? window()->windowHandle() : nullptr;
    if (handle == m_pointerWindow)
        return;
    if (m_pointerWindow)
        m_pointerWindow->removeEventFilter(this);
    m_pointerWindow = handle;
    m_windowPointerKnown = false;
    if (handle)
        handle->installEventFilter(this);
}

bool DesignCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pointerWindow) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<const QMouseEvent*>(event);
            m_windowPointer = e->position();
            m_windowPointerStamp = e->timestamp();
            m_windowPointerKnown = true;
            break;
        }
        default:
            break;
        }
    }
    return ScrollCanvas::eventFilter(watched, event);
}

QPointF DesignCanvas::pointerPosition(const QMouseEvent& event) const
{
    const QPointF given = event.position();
    if (!m_windowPointerKnown || !m_pointerWindow || m_windowPointerStamp != event.timestamp() ||
        window()->windowHandle() != m_pointerWindow)
        return given;
    const QPointF p = m_windowPointer - QPointF(mapTo(window(), QPoint(0, 0)));
    // Only what the rounding took away (less than a pixel, whichever way
    // Qt mapped it to the widget): anything else is another event's.
    if (std::abs(p.x() - given.x()) >= 1.0 || std::abs(p.y() - given.y()) >= 1.0)
        return given;
    return p;
}

void DesignCanvas::showEvent(QShowEvent* event)
{
    ScrollCanvas::showEvent(event);
    watchPointerWindow();
}

void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    m_keys.setShift(event->modifiers() & Qt::ShiftModifier);
    watchPointerWindow();
    if (m_tracking) // a second button while one press is being tracked
        return;
    const QPointF f = pointerPosition(*event);
    const QPoint p(qRound(f.x()), qRound(f.y()));
    const bool contextual = event->button() == Qt::RightButton;
    m_tracking = MouseDown(p.x(), p.y(), contextual);
    // Where the press was on the page, unrounded.
    m_pressPage = f - QPointF(double(xOrigin + iPageXOffset), double(yOrigin + iPageYOffset));
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    m_keys.setShift(event->modifiers() & Qt::ShiftModifier);
    watchPointerWindow();
    const QPointF f = pointerPosition(*event);
    QPoint p(qRound(f.x()), qRound(f.y()));
    if (m_tracking) {
        // Along an axis on which the pointer has not gone a whole unit from
        // the press, it is still at the press: a press whose pointer shakes
        // by a pixel moves nothing and records no step.
        const QPointF page = f - QPointF(double(xOrigin + iPageXOffset), double(yOrigin + iPageYOffset));
        if (std::abs(page.x() - m_pressPage.x()) < 1.0)
            p.setX(int(DownX + xOrigin + iPageXOffset));
        if (std::abs(page.y() - m_pressPage.y()) < 1.0)
            p.setY(int(DownY + yOrigin + iPageYOffset));
        MouseDrag(p.x(), p.y());
    } else if (event->buttons() == Qt::NoButton) {
        MouseMove(p.x(), p.y());
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    m_keys.setShift(event->modifiers() & Qt::ShiftModifier);
    if (!m_tracking)
        return;
    m_tracking = false;
    const QPointF f = pointerPosition(*event);
    MouseUp(qRound(f.x()), qRound(f.y()));
}

void DesignCanvas::leaveEvent(QEvent* event)
{
    MouseExit();
    ScrollCanvas::leaveEvent(event);
}

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    m_keys.setShift(event->modifiers() & Qt::ShiftModifier);
    m_keys.press(event->key());
    // The arrows move the selected items; with no item selected (a band
    // alone does not move) they scroll the layout, as the page keys always do.
    const int key = event->key();
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    bool itemSelected = false;
    for (const PrintItemPtr& item : SelectedItems())
        itemSelected = itemSelected || !item->isBand();
    if (!(arrow && itemSelected) && ScrollByKey(*event)) {
        event->accept();
        return;
    }
    KeyDown();
    event->accept();
}

void DesignCanvas::keyReleaseEvent(QKeyEvent* event)
{
    m_keys.setShift(event->modifiers() & Qt::ShiftModifier);
    if (!event->isAutoRepeat())
        m_keys.release(event->key());
    event->accept();
}

void DesignCanvas::focusOutEvent(QFocusEvent* event)
{
    // The releases of keys held now go elsewhere.
    m_keys.clear();
    ScrollCanvas::focusOutEvent(event);
}

// ---- the handlers

void DesignCanvas::MouseMove(qint64 ex, qint64 ey)
{
    const qint64 x = pageX(ex);
    const qint64 y = pageY(ey);
    Q_EMIT MouseCoordinates(x, y);
    if (aroBands.isEmpty())
        return;
    const QRectF area(dLeftMargin, dTopMargin, dPageWidth - dLeftMargin - dRightMargin,
                      10.0 * double(aroBands.size()) + aroBands.last()->Bottom());
    const bool inside = double(x) >= area.left() && double(x) < area.left() + area.width() &&
                        double(y) >= area.top() && double(y) < area.top() + area.height();
    if (!inside) {
        DraggingBand = -1;
        oMouseInBand.reset();
        oHoverOverItem.reset();
        setCursor(Qt::ArrowCursor);
        return;
    }
    DraggingBand = OnHandle(y);
    setCursor(DraggingBand >= 0 ? Qt::SizeVerCursor : Qt::ArrowCursor);
    oMouseInBand = InBand(y);
    if (!oMouseInBand) {
        oHoverOverItem.reset();
        return;
    }
    oHoverOverItem = InItem(x, y);
    if (!oHoverOverItem || !oHoverOverItem->Selected())
        return;
    const QString h = oHoverOverItem->OnItemSizingHandle(x, y);
    if (same(h, "UpperLeft") || same(h, "LowerRight"))
        setCursor(Qt::SizeFDiagCursor);
    else if (same(h, "UpperRight") || same(h, "LowerLeft"))
        setCursor(Qt::SizeBDiagCursor);
    else if (same(h, "LineLeft") || same(h, "LineRight"))
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
}

bool DesignCanvas::MouseDown(qint64 ex, qint64 ey, bool contextual)
{
    setFocus(Qt::MouseFocusReason);
    const qint64 x = pageX(ex);
    const qint64 y = pageY(ey);
    LastX = DownX = x;
    LastY = DownY = y;
    if (contextual)
        return false;
    // Every press starts its own gesture: a snapshot left by an earlier
    // press that never dragged is not carried over.
    moDragUndo.reset();
    mbDidDrag = false;
    if (oHoverOverItem) {
        const PrintItemPtr item = oHoverOverItem;
        DragType = QStringLiteral("Dragging");
        DeselectAnyBands();
        const QString h = item->OnItemSizingHandle(x, y);
        if (!h.isEmpty()) {
            moDragUndo = UndoSetup();
            moDragUndo->Action = QStringLiteral("Resize Item(s)");
            DragType = h;
            return true;
        }
        moDragUndo = UndoSetup();
        moDragUndo->Action = QStringLiteral("Move Item(s)");
        if (m_keys.shift()) {
            ToggleItemSelection(item);
        } else if (!item->Selected()) {
            ClearSelections();
            ToggleItemSelection(item);
        }
        // The item's own box on the canvas; the full paint follows.
        const BandPtr band = std::static_pointer_cast<PrintBand>(item->Band());
        double ox = double(iPageXOffset + xOrigin), oy = double(iPageYOffset + yOrigin);
        if (band) {
            ox += band->Left();
            oy += band->Top() + 10.0 * double(band->Index);
        }
        update(QRect(int(trunc64(ox + item->Left() - 2)), int(trunc64(oy + item->Top() - 2)),
                     int(trunc64(item->Width() + 4)), int(trunc64(item->Height() + 4))));
        return true;
    }
    if (DraggingBand < 0 || DraggingBand >= aroBands.size()) {
        DragType = QStringLiteral("Selection");
        if (!m_keys.shift())
            ClearSelections();
        auto rect = std::make_shared<PrintSelectionRect>(this);
        rect->setLeft(double(x));
        rect->setTop(double(y));
        rect->setWidth(0);
        rect->setHeight(0);
        SelectionRectItem = rect;
        DraggingBand = -1;
        return true;
    }
    UndoAdd(QStringLiteral("Resize Band"));
    DragType = QStringLiteral("Band");
    aroBands[DraggingBand]->UpdateMinimumHeight();
    return true;
}

void DesignCanvas::MouseDrag(qint64 ex, qint64 ey)
{
    const qint64 x = pageX(ex);
    const qint64 y = pageY(ey);
    Q_EMIT MouseCoordinates(x, y);
    if (x == LastX && y == LastY)
        return;
    mbDidDrag = true;
    qint64 dx = std::llabs(x - LastX);
    qint64 dy = std::llabs(y - LastY);
    QString direction;
    if (y < LastY) {
        dy = -dy;
        direction = QStringLiteral("Up");
    } else {
        direction = QStringLiteral("Down");
    }
    if (x < LastX) {
        dx = -dx;
        direction += QStringLiteral("Left");
    } else {
        direction += QStringLiteral("Right");
    }
    if (same(DragType, "Band")) {
        if (DraggingBand >= 0 && DraggingBand < aroBands.size()) {
            BandResize(x, y);
            const BandPtr footer = GetBandByType(QStringLiteral("Footer"));
            const QRectF moving(0, oMouseInBand ? oMouseInBand->Bottom() : double(y), width(),
                                footer ? footer->Height() : 0.0);
            ScrollAdjust(dx, dy, direction, moving);
        }
    } else if (same(DragType, "Dragging")) {
        DragItems(x, y, dx, dy);
        ScrollAdjust(dx, dy, direction, std::nullopt);
    } else if (same(DragType, "UpperRight") || same(DragType, "LowerRight")) {
        ResizeItemRight(DragType, dx, dy);
        ScrollAdjust(dx, dy, direction, std::nullopt);
    } else if (same(DragType, "UpperLeft") || same(DragType, "LowerLeft")) {
        ResizeItemLeft(DragType, dx, dy);
        ScrollAdjust(dx, dy, direction, std::nullopt);
    } else if (same(DragType, "LineLeft") || same(DragType, "LineRight")) {
        ResizeLine(DragType, dx, dy);
        ScrollAdjust(dx, dy, direction, std::nullopt);
    } else if (same(DragType, "Selection")) {
        HandleSelection(x, y, dx, dy, direction);
    }
    LastX = x;
    LastY = y;
    invalidate();
}

void DesignCanvas::MouseUp(qint64, qint64)
{
    DragConstrain.clear();
    if (same(DragType, "Selection"))
        SelectionRectItem.reset();
    if (DraggingBand < 0 && SelectedItems().isEmpty() && oMouseInBand)
        oMouseInBand->setSelected(true);
    DragType.clear();
    DraggingBand = -1;
    // One step per gesture: the press's snapshot is pushed when this press
    // really dragged, and dropped either way.
    if (moDragUndo && mbDidDrag)
        UndoAdd(moDragUndo);
    moDragUndo.reset();
    mbDidDrag = false;
    raiseSelectionChanged();
    invalidate();
}

void DesignCanvas::MouseExit()
{
    oMouseInBand.reset();
    oHoverOverItem.reset();
}

bool DesignCanvas::KeyDown()
{
    if (SelectedItems().isEmpty()) {
        invalidate();
        return true;
    }
    if (m_keys.isHeld(Qt::Key_Backspace) || m_keys.isHeld(Qt::Key_Delete)) {
        DeleteSelection();
    } else if (m_keys.isHeld(Qt::Key_Up)) {
        UndoAdd(mStrings::Nudge_Up());
        NudgeItems(QStringLiteral("up"));
    } else if (m_keys.isHeld(Qt::Key_Down)) {
        UndoAdd(mStrings::Nudge_Down());
        NudgeItems(QStringLiteral("down"));
    } else if (m_keys.isHeld(Qt::Key_Right)) {
        UndoAdd(mStrings::Nudge_Right());
        NudgeItems(QStringLiteral("right"));
    } else if (m_keys.isHeld(Qt::Key_Left)) {
        UndoAdd(mStrings::Nudge_Left());
        NudgeItems(QStringLiteral("left"));
    }
    invalidate();
    return true;
}

void DesignCanvas::NudgeItems(const QString& direction)
{
    for (const PrintItemPtr& item : SelectedItems()) {
        if (item->isBand() || item->Locked())
            continue;
        const PrintItemPtr band = item->Band();
        if (!band)
            continue;
        if (same(direction, "right")) {
            if (item->Left() + item->Width() < band->Width())
                item->Move(QStringLiteral("Right"), 1, trunc64(band->Width()));
        } else if (same(direction, "left")) {
            if (item->Left() > 0)
                item->Move(QStringLiteral("Left"), -1, trunc64(item->Left()));
        } else if (same(direction, "down")) {
            if (item->Top() + item->Height() < band->Height())
                item->Move(QStringLiteral("Down"), 1, trunc64(band->Height()));
        } else if (same(direction, "up")) {
            if (item->Top() > 0)
                item->Move(QStringLiteral("Up"), -1, 0);
        }
    }
    raiseSelectionChanged();
}

// ---- dragging

void DesignCanvas::lockAxis(qint64 dx)
{
    if (m_keys.shift() && DragConstrain.isEmpty())
        DragConstrain = dx != 0 ? QStringLiteral("width") : QStringLiteral("height");
}

void DesignCanvas::DragItems(qint64, qint64, qint64 dx, qint64 dy)
{
    PrintBand::SortBandsByTop(aroBands);
    lockAxis(dx);
    if (!same(DragConstrain, "height")) {
        for (const PrintItemPtr& item : SelectedItems()) {
            if (item->Locked() || item->isBand())
                continue;
            item->setLeft(item->Left() + double(dx));
            if (item->isLine()) {
                auto& line = static_cast<PrintLine&>(*item);
                line.X2 += double(dx);
            }
        }
    }
    if (same(DragConstrain, "width"))
        return;
    for (const PrintItemPtr& item : SelectedItems()) {
        if (item->Locked() || item->isBand())
            continue;
        PrintLine* line = item->isLine() ? static_cast<PrintLine*>(item.get()) : nullptr;
        item->setTop(item->Top() + double(dy));
        if (line)
            line->setY2(line->Y2() + double(dy));
        const BandPtr band = std::static_pointer_cast<PrintBand>(item->Band());
        if (!band)
            continue;
        const qsizetype i = aroBands.indexOf(band);
        BandPtr target;
        if (item->Top() < -10.0) {
            if (i < 1)
                continue;
            target = aroBands[i - 1];
            const double t = double(trunc64(target->Height()));
            if (line)
                line->setY2(t - double(trunc64(line->Top() - line->Y2())));
            item->setTop(t);
        } else if (item->Top() > band->Height()) {
            if (i < 0 || i == aroBands.size() - 1)
                continue;
            target = aroBands[i + 1];
            if (line)
                line->setY2(-10.0 - double(trunc64(line->Top() - line->Y2())));
            item->setTop(-10.0);
        } else {
            continue;
        }
        if (band->RemoveItem(item))
            target->AppendItem(item);
    }
}

void DesignCanvas::ScrollAdjust(qint64 dx, qint64 dy, const QString& direction, const std::optional<QRectF>& moving)
{
    if (aroBands.isEmpty())
        return;
    PrintBand::SortBandsByTop(aroBands);
    const QRectF m = moving ? *moving : SelectionBounds();
    const QRectF v = VisibleBounds();
    const double limitHeight =
        DraggingBand == -1 ? aroBands.last()->Bottom() : dPageHeight - dTopMargin - dBottomMargin;
    const QRectF l(dLeftMargin, dTopMargin, dPageWidth - dLeftMargin - dRightMargin, limitHeight);
    const auto right = [](const QRectF& r) { return r.x() + r.width(); };
    const auto bottom = [](const QRectF& r) { return r.y() + r.height(); };
    if (direction.contains(QLatin1String("Left"), Qt::CaseInsensitive) && m.x() < v.x() && m.x() >= l.x())
        ScrollBy(dx, 0);
    if (direction.contains(QLatin1String("Right"), Qt::CaseInsensitive) && right(m) > right(v) && right(m) <= right(l))
        ScrollBy(dx, 0);
    if (direction.contains(QLatin1String("Up"), Qt::CaseInsensitive) && m.y() < v.y() && m.y() >= l.y())
        ScrollBy(0, dy);
    if (direction.contains(QLatin1String("Down"), Qt::CaseInsensitive) && bottom(m) > bottom(v) &&
        bottom(m) <= bottom(l))
        ScrollBy(0, dy);
}

// ---- resizing

qint64 DesignCanvas::minimumHeight(const PrintItem& item) const
{
    if (!item.isText())
        return 10;
    return GetTextHeight(static_cast<const PrintText&>(item));
}

void DesignCanvas::ResizeItemLeft(const QString& handle, qint64 dx, qint64 dy)
{
    const PrintItemList items = SelectedItems();
    lockAxis(dx);
    for (const PrintItemPtr& item : items) {
        if (item->isBand())
            continue;
        const double m = double(minimumHeight(*item));
        const PrintItemPtr band = item->Band();
        if (!same(DragConstrain, "height")) {
            if (dx <= 0) {
                if (item->Left() >= 0) {
                    const double r = double(trunc64(item->Right()));
                    item->setLeft(std::max(item->Left() + double(dx), 0.0));
                    item->setWidth(r - item->Left());
                }
            } else if (item->Width() >= 10) {
                const double r = item->Right();
                item->setLeft(std::min(item->Left() + double(dx), r - 10.0));
                item->setWidth(std::max(item->Width() - double(dx), 10.0));
            } else {
                item->setWidth(10);
            }
        }
        if (same(DragConstrain, "width"))
            continue;
        if (same(handle, "UpperLeft")) {
            if (dy <= 0) {
                const double b = double(trunc64(item->Bottom()));
                item->setTop(std::max(item->Top() + double(dy), 0.0));
                item->setHeight(b - item->Top());
            } else if (item->Height() >= m) {
                const double b = item->Bottom();
                item->setTop(std::min(item->Top() + double(dy), b - m));
                item->setHeight(std::max(item->Height() - double(dy), m));
            } else {
                item->setHeight(m);
            }
        } else if (same(handle, "LowerLeft")) {
            if (dy <= 0)
                item->setHeight(std::max(item->Height() + double(dy), m));
            else if (band)
                item->setHeight(std::min(item->Height() + double(dy), band->Height() - item->Top()));
        }
    }
}

void DesignCanvas::ResizeItemRight(const QString& handle, qint64 dx, qint64 dy)
{
    const PrintItemList items = SelectedItems();
    lockAxis(dx);
    for (const PrintItemPtr& item : items) {
        if (item->isBand())
            continue;
        const double m = double(minimumHeight(*item));
        const PrintItemPtr band = item->Band();
        if (!same(DragConstrain, "height")) {
            if (dx <= 0) {
                if (item->Width() > 10)
                    item->setWidth(std::max(item->Width() + double(dx), 10.0));
                else
                    item->setWidth(10);
            } else if (band) {
                item->setWidth(std::min(item->Width() + double(dx), band->Width() - item->Left()));
            }
        }
        if (same(DragConstrain, "width"))
            continue;
        if (same(handle, "UpperRight")) {
            if (dy <= 0) {
                const double b = double(trunc64(item->Bottom()));
                item->setTop(std::max(item->Top() + double(dy), 0.0));
                item->setHeight(b - item->Top());
            } else if (item->Height() > m) {
                const double b = item->Bottom();
                item->setTop(std::min(item->Top() + double(dy), b - m));
                item->setHeight(std::max(item->Height() - double(dy), m));
            } else {
                item->setTop(item->Bottom() - m);
            }
        } else if (same(handle, "LowerRight")) {
            if (dy <= 0) {
                if (item->Height() > m)
                    item->setHeight(std::max(item->Height() + double(dy), m));
            } else if (band) {
                item->setHeight(std::min(item->Height() + double(dy), band->Height() - item->Top()));
            }
        }
    }
}

void DesignCanvas::ResizeLine(const QString& handle, qint64 dx, qint64 dy)
{
    for (const PrintItemPtr& item : SelectedItems()) {
        if (!item->isLine())
            continue;
        auto& line = static_cast<PrintLine&>(*item);
        if (same(handle, "LineLeft")) {
            line.setLeft(line.Left() + double(dx));
            line.setTop(line.Top() + double(dy));
        } else if (same(handle, "LineRight")) {
            line.X2 += double(dx);
            line.setY2(line.Y2() + double(dy));
        }
    }
}

void DesignCanvas::BandResize(qint64, qint64 y)
{
    if (y == LastY)
        return;
    if (DraggingBand < 0 || DraggingBand >= aroBands.size())
        return;
    const double lowest = dPageHeight - dBottomMargin;
    const double stackBottom = aroBands.last()->Bottom();
    const double s = double(trunc64(double(std::llabs(LastY - y))));
    const BandPtr band = aroBands[DraggingBand];
    const auto shiftLater = [&](double by) {
        for (qsizetype i = DraggingBand + 1; i < aroBands.size(); ++i)
            aroBands[i]->setTop(aroBands[i]->Top() + by);
    };
    if (LastY < y) {
        if (stackBottom < lowest) {
            const double g = double(trunc64(std::min(s, lowest - stackBottom)));
            band->setHeight(band->Height() + g);
            shiftLater(g);
        }
    } else {
        if (band->Height() - s >= band->MinimumHeight) {
            band->setHeight(band->Height() - s);
            shiftLater(-s);
        } else if (band->Height() < band->MinimumHeight) {
            const double g = band->MinimumHeight - band->Height();
            band->setHeight(band->MinimumHeight);
            shiftLater(g);
        }
    }
    invalidate();
}

// ---- the rubber band

void DesignCanvas::UpdateSelectionRectangle(qint64 dx, qint64 dy)
{
    if (!SelectionRectItem)
        return;
    if (dx != 0)
        SelectionRectItem->setWidth(SelectionRectItem->Width() + double(dx));
    if (dy != 0)
        SelectionRectItem->setHeight(SelectionRectItem->Height() + double(dy));
}

void DesignCanvas::HandleSelection(qint64, qint64, qint64 dx, qint64 dy, const QString& direction)
{
    if (!SelectionRectItem)
        return;
    UpdateSelectionRectangle(dx, dy);
    const PrintItem& s = *SelectionRectItem;
    const double left = std::min(s.Left(), s.Right());
    const double top = std::min(s.Top(), s.Bottom());
    const double w = std::abs(s.Width());
    const double h = std::min(std::abs(s.Height()), dPageHeight - double(std::llabs(DownY)));
    const QRectF r(left, top, w, h);
    ScrollAdjust(dx, dy, direction, r);
    DeselectAllItems();
    for (const BandPtr& band : aroBands) {
        const QRectF br(double(trunc64(r.x() - band->Left())),
                        double(trunc64(r.y() - band->Top() - 10.0 * double(band->Index))), r.width(), r.height());
        for (const PrintItemPtr& item : band->Items())
            if (item->Intersects(br) && (item->Visible() || mShowInvisibleItems))
                item->setSelected(true);
    }
}

} // namespace OXB_PrintKit
