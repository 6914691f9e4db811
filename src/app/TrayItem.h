#pragma once
#include <QImage>
#include <QSystemTrayIcon>
#include <functional>

class QMenu;

// The program's icon in the system tray. A left click opens the screenshot
// browser; the tray menu is the icon's context menu, which the desktop shows
// at the icon (an X11 tray on a right click, a StatusNotifier panel through
// the menu Qt exports over D-Bus).
class Win32TrayItem : public QSystemTrayIcon {
    Q_OBJECT
public:
    explicit Win32TrayItem(QObject* parent = nullptr);
    // Cause 100: left button; 101: right button (the desktop shows the menu).
    void Action(int cause);
};

// Creates, owns and removes the tray item. On macOS it would also be the
// menu-bar status item; here the template picture is kept but not shown.
class EasyStatusItem {
public:
    EasyStatusItem(const QImage& templatePicture, QMenu* menu, bool flag);
    ~EasyStatusItem();
    EasyStatusItem(const EasyStatusItem&) = delete;
    EasyStatusItem& operator=(const EasyStatusItem&) = delete;
    void SetImage(const QImage& picture);

    Win32TrayItem* Win32Tray = nullptr;
    bool added() const { return m_added; }

private:
    QImage m_template;
    bool m_added = false;
};

// The picture of the program's tray icon, and the camera drawing the
// status-bar template is made from. The pictures module sets these.
extern std::function<QIcon()> g_statusIconProvider;
extern std::function<QImage()> g_cameraPictureProvider;
