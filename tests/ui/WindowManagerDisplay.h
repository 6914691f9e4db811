#pragma once
// A private X display with a real window manager (Xvfb and openbox) for the
// tests that need one, and what the X server says about a window's frame:
// the window manager's _NET_FRAME_EXTENTS and the client's place on the
// root window, read with xprop and xwininfo, never from Qt.
#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

namespace wmtest {

class WindowManagerDisplay {
public:
    ~WindowManagerDisplay();
    // Starts Xvfb with one screen of the given size on a free display and
    // openbox on it; waits (generously) until openbox manages the screen.
    bool start(int width, int height, QString* error);
    void stop();
    QString name() const { return m_name; }

private:
    bool startOnce(int width, int height, QString* error);

    int m_server = 0;  // process ids
    int m_manager = 0;
    QString m_name;
};

// The display the tests run on, when it was started.
bool displayRunning();
void setDisplayRunning(bool running);

// The frame the window manager put around an X window: the client's place on
// the root window grown by _NET_FRAME_EXTENTS. Empty while the window is not
// mapped or not framed yet.
std::optional<QRect> frameOf(unsigned long window);
std::optional<QMargins> frameExtentsOf(unsigned long window);
// The window manager's work area (_NET_WORKAREA of the first desktop).
QRect workArea();
// The window an X window is transient for (WM_TRANSIENT_FOR), 0 for none.
unsigned long transientFor(unsigned long window);

} // namespace wmtest
