#include "app/wScreenshots.h"

#include <QPointer>

wScreenshotsWindow::wScreenshotsWindow() : QWidget(nullptr, Qt::Window)
{
    Layout();
}

void wScreenshotsWindow::Layout()
{
    resize(258, 88);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("Kestrome"));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    setVisible(false);
}

wScreenshotsWindow* wScreenshots()
{
    static QPointer<wScreenshotsWindow> window;
    if (!window)
        window = new wScreenshotsWindow();
    return window;
}
