#pragma once
#include "platform/screen/ScreenSource.h"

#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace platform::screen {

class PortalClient;
struct PortalShared;

// Screenshots on a Wayland desktop through the desktop portal. The screen-cast
// portal is used where the running portal offers it: the user allows the
// recording of the monitors once, and the restore token the portal gives back
// lets later starts record without asking again; a PipeWire stream per monitor
// then gives one frame per display at each grab. Where the portal has no
// screen cast, or its screen cast fails to start (the user's refusal aside),
// the screenshot portal takes the whole desktop once per capture moment and
// the picture is cut into the displays by their geometry. The log says once
// which of the two is used, and why screenshots stand in for the screen cast.
//
// The portal is asked on a thread of the source's own, so displays() does not
// wait for its first answer: until the user has answered (or when the answer is no, or
// there is no portal) the source lists no displays and nothing is captured.
// A refusal or a missing portal is reported once through `unavailable`.
// A screenshot the portal fails to give (its answer a failure other than the
// user's refusal, or a picture file that is not the user's own plain file)
// stops nothing: problem() says what failed, and from then on each
// displays() asks the portal again (waiting for its answer up to the grab
// time-out) until a screenshot comes.
class PortalScreenSource : public ScreenSource {
public:
    // Retrying: the last screenshot failed; the next displays() asks again.
    enum class State { Starting, Ready, Retrying, Unavailable, Stopped };
    enum class Path { None, ScreenCast, Screenshot };

    struct Options {
        // The bus of the portal; empty means the session bus.
        QString busAddress;
        // The restore token an earlier run was given. Private: never logged.
        QString restoreToken;
        // The display list the X11 source gives (XWayland), used to number,
        // name and place the portal's pictures the same way. Unset: the X11
        // source of $DISPLAY where there is one.
        std::function<QList<Display>()> x11Displays;
        // Called on the application's thread (or the caller's thread when
        // there is no application object) whenever the portal gave a new
        // restore token, and once when screenshots cannot be taken.
        std::function<void(const QString& token)> tokenChanged;
        std::function<void(const QString& message)> unavailable;
        // How long a grab (and, while retrying, displays()) waits for the
        // portal's picture.
        int grabTimeoutMs = 10000;
    };

    explicit PortalScreenSource(Options options);
    ~PortalScreenSource() override;
    PortalScreenSource(const PortalScreenSource&) = delete;
    PortalScreenSource& operator=(const PortalScreenSource&) = delete;

    QList<Display> displays() override;
    QImage grab(const Display& display) override;
    bool starting() const override { return state() == State::Starting; }
    QString problem() const override;

    State state() const;
    Path path() const;
    // Waits until the portal has answered (Ready, Retrying or Unavailable),
    // for tests and the benchmark; true when the source is ready.
    bool waitUntilSettled(int timeoutMs);
    // Ends the screen cast and the portal thread; grabs then give null images.
    void shutdown();

    // The texts the user is shown.
    static QString refusedMessage();
    static QString missingPortalMessage();
    static QString failedMessage();
    static QString endedMessage();

private:
    std::shared_ptr<PortalShared> m_shared;
    int m_grabTimeoutMs = 10000;
    std::unique_ptr<QThread> m_thread;
    PortalClient* m_client = nullptr; // lives on m_thread
    QMutex m_shutdownMutex;
};

// True when the program runs in a Wayland session: XDG_SESSION_TYPE is
// "wayland" or WAYLAND_DISPLAY is set.
bool isWaylandSession();

} // namespace platform::screen
