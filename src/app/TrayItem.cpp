#include "app/TrayItem.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/wScreenshots.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>

std::function<QIcon()> g_statusIconProvider;
std::function<QImage()> g_cameraPictureProvider;

namespace {
// A plain camera shape, for a build without the program's pictures.
QIcon fallbackIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    p.drawRoundedRect(QRectF(2, 9, 28, 19), 4, 4);
    p.drawRect(QRectF(10, 5, 12, 5));
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(QPointF(16, 18.5), 6, 6);
    return QIcon(pm);
}
} // namespace

Win32TrayItem::Win32TrayItem(QObject* parent) : QSystemTrayIcon(parent)
{
    // The tray menu is the icon's own context menu: an X11 tray shows it at
    // the icon on a right click, and a StatusNotifier panel reads it over
    // D-Bus and shows it itself. The program never places a pop-up of its
    // own, which a Wayland desktop could not put at the icon.
    if (Kestrome* app = App(); app && app->Engine && app->Engine->Win32TrayMenu)
        setContextMenu(app->Engine->Win32TrayMenu.get());
    connect(this, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Action(100);
        else if (reason == QSystemTrayIcon::Context)
            Action(101);
    });
}

void Win32TrayItem::Action(int cause)
{
    Kestrome* app = App();
    if (!app || !app->Engine)
        return;
    Engine& e = *app->Engine;
    if (cause == 100)
        e.DoMenuItem(103);
    // Cause 101: the desktop shows the context menu itself, and the menu
    // runs the chosen entry's command (Engine::CreateMenu).
}

EasyStatusItem::EasyStatusItem(const QImage& templatePicture, QMenu* menu, bool flag) : m_template(templatePicture)
{
    Q_UNUSED(menu);
    Q_UNUSED(flag);
    Win32Tray = new Win32TrayItem();
    Win32Tray->setIcon(g_statusIconProvider ? g_statusIconProvider() : fallbackIcon());
    Win32Tray->setToolTip(QStringLiteral("Kestrome"));
    Engine* e = App() ? App()->Engine.get() : nullptr;
    if (e)
        e->Tray = Win32Tray;

    // AddTrayItem
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        Win32Tray->show();
        m_added = true;
        platform::DebugLog(QStringLiteral("Tray icon is in the system tray"));
    }
    if (!m_added) {
        if (e && e->hooks.showLogWindow)
            e->hooks.showLogWindow();
        platform::prompter().ErrorBox(QStringLiteral("We are unable to create a tray icon for some reason. Code 8"), platform::MessageDialogSpec::Icon::Caution);
    }
    wScreenshots()->setVisible(false);
}

EasyStatusItem::~EasyStatusItem()
{
    // RemoveTrayItem
    if (Win32Tray) {
        Win32Tray->hide();
        Engine* e = App() ? App()->Engine.get() : nullptr;
        if (e && e->Tray == Win32Tray)
            e->Tray = nullptr;
        delete Win32Tray;
    }
}

void EasyStatusItem::SetImage(const QImage& picture)
{
    // The macOS menu-bar image; there is no menu-bar status item here.
    m_template = picture.copy();
}

void Engine::CreateStatusItem()
{
    StatusItem.reset();

    // The status-bar template picture: the camera drawing in black on a
    // transparent picture of 45 x 45.
    QImage mask(45, 45, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        if (g_cameraPictureProvider) {
            const QImage camera = g_cameraPictureProvider();
            if (!camera.isNull())
                p.drawImage(QPoint(5, 12), camera);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), Qt::black);
    }
    StatusItem = std::make_shared<EasyStatusItem>(mask, nullptr, true);
}
