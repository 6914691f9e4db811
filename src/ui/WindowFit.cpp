#include "ui/WindowFit.h"

#include "ui/Anchors.h"
#include "ui/WheelGuard.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMetaObject>
#include <QMutex>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace ui {
namespace {

QMutex& sourceMutex()
{
    static QMutex m;
    return m;
}

AvailableAreaSource& sourceSlot()
{
    static AvailableAreaSource s;
    return s;
}

// Clamps the leading edge of an extent into [low, high - extent], preferring
// the low edge when the extent does not fit (the title bar stays reachable).
int clampEdge(int edge, int extent, int low, int highExclusive)
{
    const int last = highExclusive - extent;
    if (edge > last)
        edge = last;
    if (edge < low)
        edge = low;
    return edge;
}

constexpr const char* kCentreProperty = "ks_centreOverOwner";
constexpr const char* kFramedProperty = "ks_fittedInFrame";
constexpr const char* kPlacedProperty = "ks_placedOverOwner";
// The frame and size the last fit went by: once framed, a window is fitted
// again only when the window system's frame (or its size) differs.
constexpr const char* kFitFrameProperty = "ks_fitFrame";
constexpr const char* kFitSizeProperty = "ks_fitSize";
// Where PlaceBeside puts the window's frame (its top left corner, and the
// offset as the most the frame may be cut by), and the size it started from.
constexpr const char* kBesideProperty = "ks_placedBeside";
constexpr const char* kBesideSizeProperty = "ks_placedBesideSize";
// The strip along the bottom of a scrolling window that stays in view.
constexpr const char* kBottomRowName = "bottomRow";

void noteFit(QWidget* window, const QMargins& frame)
{
    window->setProperty(kFitFrameProperty, QVariant::fromValue(frame));
    window->setProperty(kFitSizeProperty, window->size());
}

bool fittedWith(const QWidget* window, const QMargins& frame)
{
    const QVariant f = window->property(kFitFrameProperty);
    return f.isValid() && f.value<QMargins>() == frame && window->property(kFitSizeProperty).toSize() == window->size();
}

bool isDialog(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Dialog || type == Qt::Sheet || qobject_cast<const QDialog*>(w) != nullptr;
}

// The window a dialog belongs to, while it is on the screen.
QWidget* ownerOf(const QWidget* dialog)
{
    QWidget* parent = dialog->parentWidget();
    if (!parent)
        return nullptr;
    parent = parent->window();
    return parent->isVisible() && !parent->isMinimized() ? parent : nullptr;
}

// Puts the window's client area at client. A window the window system knows
// already is placed by its client area (its frame follows); before that,
// move() places the frame, which the window manager honours when it maps it.
void placeClient(QWidget* window, const QRect& client, const QMargins& frame)
{
    if (window->testAttribute(Qt::WA_WState_Created)) {
        if (window->geometry() != client)
            window->setGeometry(client);
        return;
    }
    if (window->size() != client.size())
        window->resize(client.size());
    window->move(client.topLeft() - QPoint(frame.left(), frame.top()));
}

void placeBeside(QWidget* window)
{
    const QRect beside = window->property(kBesideProperty).toRect();
    const QMargins frame = WindowFrameMargins(window);
    QRect client(beside.topLeft() + QPoint(frame.left(), frame.top()),
                 window->property(kBesideSizeProperty).toSize());
    const QRect area = AvailableArea(window);
    if (!area.isEmpty()) {
        // As large as the area holds it; then a frame that runs past the
        // right or bottom edge gives up as much of its size as the offset, so
        // that it still stands off the other window. FitToScreen pushes in
        // what then still runs past.
        client.setSize(client.size().boundedTo(QSize(qMax(1, area.width() - frame.left() - frame.right()),
                                                     qMax(1, area.height() - frame.top() - frame.bottom()))));
        const int pastRight = client.right() + frame.right() - area.right();
        if (pastRight > 0)
            client.setWidth(qMax(window->minimumWidth(), client.width() - qMin(pastRight, beside.width())));
        const int pastBottom = client.bottom() + frame.bottom() - area.bottom();
        if (pastBottom > 0)
            client.setHeight(qMax(window->minimumHeight(), client.height() - qMin(pastBottom, beside.height())));
    }
    placeClient(window, client, frame);
    FitToScreen(window);
}

// Fits the window again, where its frame or size differ from those it was
// fitted with, unless it was resized meanwhile (by the program or the user)
// since expected was taken.
void refit(QWidget* window, const QSize& expected, bool last)
{
    if (!window->isVisible() || window->size() != expected)
        return;
    if (last)
        window->setProperty(kFramedProperty, true);
    if (fittedWith(window, WindowFrameMargins(window)))
        return; // placed with this very frame already
    if (window->property(kCentreProperty).toBool())
        CenterOverOwner(window);
    else if (window->property(kBesideProperty).isValid())
        placeBeside(window);
    else
        FitToScreen(window);
    if (last) {
        window->setProperty(kCentreProperty, QVariant());
        window->setProperty(kBesideProperty, QVariant());
        window->setProperty(kBesideSizeProperty, QVariant());
    }
}

// Fits the window once more right after it shows, where the window system
// tells its frame at once, and when it is first painted, that is once the
// window manager has framed and mapped it: only then is its frame known.
class FitOnShow : public QObject {
public:
    FitOnShow(QWidget* window, bool shown) : QObject(window), m_shown(shown)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }
    static constexpr const char* kName = "ks_fitOnShow";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return QObject::eventFilter(watched, event);
        QPointer<QWidget> window = static_cast<QWidget*>(watched);
        const QSize now = window->size();
        if (event->type() == QEvent::Show) {
            m_shown = true;
            QMetaObject::invokeMethod(
                window, [window, now] { if (window) refit(window, now, false); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide) {
            m_shown = false;
        } else if (event->type() == QEvent::Paint && m_shown) {
            window->removeEventFilter(this);
            deleteLater();
            QMetaObject::invokeMethod(
                window, [window, now] { if (window) refit(window, now, true); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_shown;
};

// A scroll area named "scroll", without a frame or focus of its own, whose
// widget follows its size.
QScrollArea* plainScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    return scroll;
}

// A window whose layout needs more room than the area has: its largest
// part that does not scroll yet (not the row of buttons) is put in a
// scroll area in its place, then the next largest, until the content fits
// the area or no such part is left; so the window can be as small as the
// area and the rest of it stays in view, however often it is fitted. Qt's
// own dialogs (Page Setup) are made this way. A message box is never made
// to scroll: it wraps its text within the screen itself, and its text in a
// scroll area would be cut to the width of its buttons.
void scrollLargestParts(QWidget* window, const QRect& area, const QMargins& frame)
{
    QLayout* layout = window->layout();
    // A main window's parts are docked, not laid out in a row.
    if (!layout || qobject_cast<QMainWindow*>(window) || qobject_cast<QMessageBox*>(window)
        || layout->sizeConstraint() == QLayout::SetFixedSize)
        return;
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    for (;;) {
        const QSize content = ContentMinimumSize(window);
        if (content.width() <= room.width() && content.height() <= room.height())
            return;
        QWidget* largest = nullptr;
        int largestArea = 0;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* w = layout->itemAt(i)->widget();
            if (!w || w->isHidden() || qobject_cast<QDialogButtonBox*>(w) || qobject_cast<QAbstractScrollArea*>(w)
                || w->objectName() == QLatin1String(kBottomRowName))
                continue;
            const QSize m = w->minimumSizeHint().expandedTo(w->minimumSize());
            if (m.width() * m.height() > largestArea) {
                largestArea = m.width() * m.height();
                largest = w;
            }
        }
        if (!largest)
            return;
        // The scroll area takes the part's place and is passed over from now on.
        auto* scroll = plainScrollArea(window);
        delete layout->replaceWidget(largest, scroll);
        scroll->setWidget(largest);
        scroll->show();
        layout->activate();
    }
}

// How much wider the window must be so that none of its scroll areas that
// scroll up and down also scrolls sideways only because its vertical scroll
// bar takes part of its width. Only a window with such a scroll area is laid
// out at its size first: any other is left as it is, so that a window that
// places its controls on a part by its design size after being fitted
// (anchored to that part's edges) finds the part still at that size.
int widthForScrollBars(QWidget* window)
{
    QList<QScrollArea*> areas;
    for (QScrollArea* scroll : window->findChildren<QScrollArea*>(QStringLiteral("scroll"))) {
        if (scroll->widget() && scroll->widgetResizable() && scroll->isVisibleTo(window)
            && scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            areas << scroll;
    }
    if (areas.isEmpty())
        return 0;
    if (QLayout* layout = window->layout())
        layout->activate();
    int wider = 0;
    for (QScrollArea* scroll : areas) {
        const QWidget* content = scroll->widget();
        const QSize need = content->minimumSizeHint().expandedTo(content->minimumSize());
        const QSize room = scroll->maximumViewportSize();
        if (need.height() <= room.height())
            continue;
        const int bar = scroll->verticalScrollBar()->sizeHint().width();
        wider = qMax(wider, need.width() + bar - room.width());
    }
    return wider;
}

void refitWhenFramed(QWidget* window)
{
    // Once fitted in its real frame, the window is the user's to move.
    if (window->property(kFramedProperty).toBool())
        return;
    if (!window->findChild<QObject*>(QLatin1String(FitOnShow::kName), Qt::FindDirectChildrenOnly))
        new FitOnShow(window, window->isVisible());
}

} // namespace

QRect FitWindowRect(const QRect& client, const QMargins& frame, const QRect& area)
{
    if (area.isEmpty())
        return client;
    const int roomW = qMax(1, area.width() - frame.left() - frame.right());
    const int roomH = qMax(1, area.height() - frame.top() - frame.bottom());
    const int w = qMax(1, qMin(client.width(), roomW));
    const int h = qMax(1, qMin(client.height(), roomH));
    const int frameW = w + frame.left() + frame.right();
    const int frameH = h + frame.top() + frame.bottom();
    const int fx = clampEdge(client.x() - frame.left(), frameW, area.left(), area.left() + area.width());
    const int fy = clampEdge(client.y() - frame.top(), frameH, area.top(), area.top() + area.height());
    return QRect(fx + frame.left(), fy + frame.top(), w, h);
}

AvailableAreaSource setAvailableAreaSource(AvailableAreaSource source)
{
    QMutexLocker lock(&sourceMutex());
    AvailableAreaSource old = std::move(sourceSlot());
    sourceSlot() = std::move(source);
    return old;
}

QRect AvailableArea(const QWidget* window)
{
    {
        QMutexLocker lock(&sourceMutex());
        if (sourceSlot())
            return sourceSlot()(window);
    }
    QScreen* screen = nullptr;
    if (window) {
        screen = QGuiApplication::screenAt(window->frameGeometry().center());
        if (!screen)
            screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins WindowFrameMargins(const QWidget* window)
{
    if (!window)
        return QMargins();
    if (window->isVisible()) {
        // The window system's own figure (under X11 the window manager's
        // _NET_FRAME_EXTENTS), which the widget's frame geometry only
        // follows after its next move.
        if (const QWindow* handle = window->windowHandle()) {
            const QMargins real = handle->frameMargins();
            if (!real.isNull())
                return real;
        }
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        const QMargins real(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                            outer.bottom() - inner.bottom());
        if (!real.isNull())
            return real;
    }
    // Not shown yet (or no frame known): allow for a title bar, so that the
    // bottom edge does not run off the screen once the frame is added. The
    // offscreen platform knows its frame once the window shows.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QMargins();
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(0, qMax(0, title), 0, 0);
}

QRect CenteredWindowRect(const QSize& client, const QMargins& frame, const QRect& over)
{
    const int frameW = client.width() + frame.left() + frame.right();
    const int frameH = client.height() + frame.top() + frame.bottom();
    const int fx = over.x() + CenteredEdge(over.width(), frameW);
    const int fy = over.y() + CenteredEdge(over.height(), frameH);
    return QRect(QPoint(fx + frame.left(), fy + frame.top()), client);
}

QSize ContentMinimumSize(const QWidget* window)
{
    if (!window || !window->layout())
        return QSize(0, 0);
    const QSize m = window->layout()->totalMinimumSize();
    return QSize(qMax(0, m.width()), qMax(0, m.height()));
}

void FitToScreen(QWidget* window)
{
    if (!window)
        return;
    WheelGuard::Install();
    window = window->window();
    refitWhenFramed(window);
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return;
    const QMargins frame = WindowFrameMargins(window);
    // pos() is where the frame starts, also before the window is shown.
    const QRect client(window->pos() + QPoint(frame.left(), frame.top()), window->size());
    scrollLargestParts(window, area, frame);
    QRect fitted = FitWindowRect(client, frame, area);
    // Never smaller than the content needs: such a window keeps that size,
    // its title bar on the screen.
    const QSize content = ContentMinimumSize(window).boundedTo(window->maximumSize());
    if (fitted.width() < content.width() || fitted.height() < content.height()) {
        const QSize size = fitted.size().expandedTo(content);
        fitted = FitWindowRect(QRect(fitted.topLeft(), size), frame, area);
        fitted.setSize(size);
    }
    // A window made narrower takes the height its wrapped text then needs
    // (a message box's text wraps to the new width).
    if (fitted.width() < client.width() && qobject_cast<QMessageBox*>(window) && window->layout()
        && window->layout()->hasHeightForWidth()) {
        const int h = window->layout()->totalHeightForWidth(fitted.width());
        if (h > fitted.height()) {
            if (window->maximumHeight() < h)
                window->setMaximumHeight(h);
            const QSize size(fitted.width(), h);
            fitted = FitWindowRect(QRect(fitted.topLeft(), size), frame, area);
            fitted.setSize(size);
        }
    }
    if (fitted != client) {
        const QSize minimum = window->minimumSize();
        if (minimum.width() > fitted.width() || minimum.height() > fitted.height())
            window->setMinimumSize(qMin(minimum.width(), fitted.width()), qMin(minimum.height(), fitted.height()));
        placeClient(window, fitted, frame);
    }
    // Where the body now scrolls up and down and the screen has room, the
    // window grows by its scroll bar rather than scrolling sideways as well.
    if (const int wider = widthForScrollBars(window); wider > 0) {
        const QSize size(qMin(fitted.width() + wider, window->maximumWidth()), fitted.height());
        const QRect more = FitWindowRect(QRect(fitted.topLeft(), size), frame, area);
        if (more.width() > fitted.width()) {
            placeClient(window, more, frame);
            if (QLayout* layout = window->layout())
                layout->activate();
        }
    }
    noteFit(window, frame);
}

void CenterOverOwner(QWidget* dialog)
{
    if (!dialog)
        return;
    dialog = dialog->window();
    const QWidget* owner = ownerOf(dialog);
    // The owner's frame as the window system has it (the widget's own frame
    // geometry may not know it yet).
    const QRect over = owner ? owner->geometry().marginsAdded(WindowFrameMargins(owner)) : AvailableArea(dialog);
    if (!over.isEmpty()) {
        const QMargins frame = WindowFrameMargins(dialog);
        placeClient(dialog, CenteredWindowRect(dialog->size(), frame, over), frame);
    }
    FitToScreen(dialog);
}

void PlaceBeside(QWidget* window, const QWidget* other, const QPoint& offset)
{
    if (!window || !other)
        return;
    window = window->window();
    other = other->window();
    // The other window's frame as the window system has it; of a hidden
    // window, the frame it had last.
    const QRect over =
        other->isVisible() ? other->geometry().marginsAdded(WindowFrameMargins(other)) : other->frameGeometry();
    window->setProperty(kBesideProperty, QRect(over.topLeft() + offset, QSize(qMax(0, offset.x()), qMax(0, offset.y()))));
    window->setProperty(kBesideSizeProperty, window->size());
    placeBeside(window);
}

QWidget* ScrollingBody(QWidget* window, const QSize& minimum, int bottomRow)
{
    WheelGuard::Install();
    bottomRow = qMax(0, bottomRow);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = plainScrollArea(window);
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("body"));
    const QSize bodyMinimum(minimum.width(), qMax(0, minimum.height() - bottomRow));
    body->setMinimumSize(bodyMinimum);
    scroll->setWidget(body);
    layout->addWidget(scroll);
    // As large as the window now, so that controls placed on it by their
    // designed rectangles keep their margins as the window changes size.
    const QSize above(window->width(), qMax(0, window->height() - bottomRow));
    scroll->resize(above);
    body->resize(above.expandedTo(bodyMinimum));
    if (bottomRow > 0) {
        auto* row = new QWidget(window);
        row->setObjectName(QLatin1String(kBottomRowName));
        row->setFixedHeight(bottomRow);
        layout->addWidget(row);
        row->setGeometry(0, above.height(), window->width(), bottomRow);
    }
    return body;
}

QWidget* BottomRow(const QWidget* window)
{
    return window ? window->findChild<QWidget*>(QLatin1String(kBottomRowName), Qt::FindDirectChildrenOnly) : nullptr;
}

namespace {
class FitAllOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow())
            return false;
        if (event->type() == QEvent::Hide) {
            // As a dialog does: placed anew each time it shows, unless the
            // program places it.
            if (w->property(kPlacedProperty).toBool()) {
                w->setProperty(kPlacedProperty, QVariant());
                w->setAttribute(Qt::WA_Moved, false);
            }
            return false;
        }
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool)
            return false;
        // A dialog the program did not place goes over its owner; Qt's own
        // placement would follow, and it puts the client area where the
        // frame belongs. Its size may still change as it shows (a message
        // box sizes itself then): once painted, it is centred again.
        if (isDialog(w) && !w->testAttribute(Qt::WA_Moved)) {
            w->setProperty(kCentreProperty, true);
            w->setProperty(kPlacedProperty, true);
            CenterOverOwner(w);
        } else {
            FitToScreen(w);
        }
        return false;
    }
};
} // namespace

void FitEveryWindowOnShow(bool on)
{
    static QPointer<FitAllOnShow> filter;
    if (!on) {
        delete filter;
        return;
    }
    if (filter || !QCoreApplication::instance())
        return;
    filter = new FitAllOnShow(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void AddCloseKeys(QWidget* window)
{
    if (!window)
        return;
    const QKeySequence ctrlW(QStringLiteral("Ctrl+W"));
    bool haveCtrlW = false;
    const QList<QAction*> actions = window->findChildren<QAction*>();
    for (const QAction* a : actions)
        haveCtrlW = haveCtrlW || a->shortcuts().contains(ctrlW);
    // A dialog's own Escape handling already closes it as Cancel.
    QList<QKeySequence> keys;
    if (!qobject_cast<QDialog*>(window))
        keys << QKeySequence(Qt::Key_Escape);
    // A second shortcut for the menu's key would make both ambiguous.
    if (!haveCtrlW)
        keys << ctrlW;
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [window] { window->close(); });
    }
}

} // namespace ui
