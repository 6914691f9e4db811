#include "ui/WindowFit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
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

// Fits the window once more right after it first shows, with the frame the
// window system gave it.
class FitOnShow : public QObject {
public:
    explicit FitOnShow(QWidget* window) : QObject(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }
    static constexpr const char* kName = "ks_fitOnShow";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            deleteLater();
            // A window that was resized meanwhile (by the program or the
            // user) is left as it is now.
            const QSize shown = window->size();
            QMetaObject::invokeMethod(
                window,
                [window, shown] {
                    if (window && window->isVisible() && window->size() == shown)
                        FitToScreen(window);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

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

void FitToScreen(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    if (!window->isVisible()
        && !window->findChild<QObject*>(QLatin1String(FitOnShow::kName), Qt::FindDirectChildrenOnly))
        new FitOnShow(window);
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return;
    const QMargins frame = WindowFrameMargins(window);
    // pos() is where the frame starts, also before the window is shown.
    const QPoint framePos = window->pos();
    const QRect client(framePos + QPoint(frame.left(), frame.top()), window->size());
    const QRect fitted = FitWindowRect(client, frame, area);
    if (fitted == client)
        return;
    const QSize minimum = window->minimumSize();
    if (minimum.width() > fitted.width() || minimum.height() > fitted.height())
        window->setMinimumSize(qMin(minimum.width(), fitted.width()), qMin(minimum.height(), fitted.height()));
    if (fitted.size() != client.size())
        window->resize(fitted.size());
    if (fitted.topLeft() != client.topLeft())
        window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

namespace {
class FitAllOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow())
            return false;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool)
            FitToScreen(w);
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
