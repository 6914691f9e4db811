#pragma once
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

namespace platform::screen {

// One entry of the monitor list.
struct Display {
    int index = 0;     // position in the list, from 0
    QRect geometry;    // desktop coordinates in physical pixels
    bool primary = false;
    QString name;
    // Of an X11 display: the X screen it belongs to, and what was added to
    // its place in that screen's root window to set it beside the displays
    // of the screens before it (geometry is the place with it).
    int screen = 0;
    QPoint screenOffset;
};

// Where screenshots come from. The program uses the X11 desktop; tests install
// a source of their own.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // The displays in a stable order, the primary one first. Empty when there
    // is no desktop to capture. May be called from any thread (the capture
    // thread lists and grabs).
    virtual QList<Display> displays() = 0;
    // A picture of the whole display at its physical pixel size, or a null
    // image when it cannot be taken. May be called from any thread.
    virtual QImage grab(const Display& display) = 0;
    // Capture has stopped for a while: memory kept for the next grab may go.
    virtual void releaseIdle() {}
    // True while the source cannot list its displays yet because it still
    // waits for an answer (the desktop portal), so an empty list does not
    // mean that there is nothing to capture.
    virtual bool starting() const { return false; }
    // Why the source lists no displays, in words for the program's log
    // ("Screen capture: cannot open the X display :0"); empty when it knows
    // of nothing wrong. A source that could not reach its desktop tries
    // again at the next displays().
    virtual QString problem() const { return QString(); }
};

// The source in force: the one installed with setScreenSource, otherwise the
// desktop's own (made on first use): in a Wayland session the desktop portal,
// else the X11 desktop of $DISPLAY.
ScreenSource& screenSource();
// Installs a source (not owned) and returns the previous one; nullptr restores
// the default.
ScreenSource* setScreenSource(ScreenSource* source);

// A source for an X11 display. An empty name means $DISPLAY. Every screen of
// the display is captured, the one the name gives first; a name with a screen
// number (":1.1", also as $DISPLAY) picks that screen alone. A display that cannot be opened
// gives no displays until a later displays() opens it.
std::unique_ptr<ScreenSource> createX11ScreenSource(const QByteArray& displayName = QByteArray());

// What the program gives the portal source of a Wayland session, set before
// the first call of screenSource(). The callbacks run on the application's
// thread.
struct PortalHooks {
    QString restoreToken; // private: never logged
    std::function<void(const QString& token)> tokenChanged;
    std::function<void(const QString& message)> unavailable;
};
void setPortalHooks(PortalHooks hooks);

} // namespace platform::screen
