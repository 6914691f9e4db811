#include "reports/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace reportsui {

QRect AvailableArea(const QWidget* window, const QPoint& at)
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect FitInto(const QRect& bounds, const QRect& area, const QSize& minimum, const QMargins& frame)
{
    if (area.isEmpty())
        return bounds;
    const QRect room = area.marginsRemoved(frame);
    const int w = std::max(minimum.width(), std::min(bounds.width(), room.width()));
    const int h = std::max(minimum.height(), std::min(bounds.height(), room.height()));
    // The top-left corner first, so that a window larger than the area (its
    // minimum size) keeps its title bar reachable.
    const int x = std::max(room.left(), std::min(bounds.left(), room.left() + room.width() - w));
    const int y = std::max(room.top(), std::min(bounds.top(), room.top() + room.height() - h));
    return QRect(x, y, w, h);
}

void FitToAvailableScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect g = window->geometry();
    const QRect f = window->frameGeometry();
    const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    const QRect area = AvailableArea(window, g.center());
    const QRect fitted = FitInto(g, area, window->minimumSize(), frame);
    if (fitted != g)
        window->setGeometry(fitted);
}

} // namespace reportsui
