#pragma once
#include "platform/screen/ScreenSource.h"

#include <QByteArray>
#include <QMutex>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace platform::screen {

// The monitors of the screens of an X11 display (RandR 1.5 monitors, or the
// whole root window without RandR) and grabs of the root windows through
// MIT-SHM, with a plain GetImage where shared memory is not available. The
// screens are listed one after the other, each set to the right of the ones
// before it, as they are not one desktop. A display that cannot be opened, or
// whose connection broke, is opened again at the next displays(); problem()
// says why there are no displays meanwhile. The picture of a
// shared-memory grab uses the segment directly; each display size keeps its
// segment (pages included) between grabs, reused once the last copy of its
// picture is gone; a display that goes or changes size gives its segment
// back at the next displays(), and releaseIdleSegments() gives back all idle
// ones (for a program that stops capturing).
class X11ScreenSource : public ScreenSource {
public:
    explicit X11ScreenSource(const QByteArray& displayName = QByteArray());
    ~X11ScreenSource() override;
    X11ScreenSource(const X11ScreenSource&) = delete;
    X11ScreenSource& operator=(const X11ScreenSource&) = delete;

    bool isConnected() const;
    bool usesSharedMemory() const;

    QList<Display> displays() override;
    QImage grab(const Display& display) override;
    QString problem() const override;
    void releaseIdleSegments();
    void releaseIdle() override { releaseIdleSegments(); }

    struct Segment;

private:
    // One screen of the display, with the pixel layout of its root window.
    struct Screen {
        int number = 0;
        quint32 root = 0;
        QImage::Format format = QImage::Format_Invalid;
        int bitsPerPixel = 0;
        int scanlinePad = 32;
    };
    // Open the display (under the lock); the problem text says why not.
    bool connect();
    void disconnect();
    void setProblem(const QString& text);
    // The display's name as the user knows it: the one given, else $DISPLAY.
    QString displayText() const;
    const Screen* screenOf(const Display& display) const;
    QRect rootGeometry(const Screen& screen);
    QImage grabShared(const Screen& screen, const QRect& rect);
    QImage grabPlain(const Screen& screen, const QRect& rect);
    std::shared_ptr<Segment> acquireSegment(size_t bytes);
    static qsizetype bytesPerLine(const Screen& screen, int width);

    mutable QMutex m_mutex;
    QByteArray m_name;
    bool m_allScreens = true;
    QString m_problem;
    xcb_connection_t* m_connection = nullptr;
    std::vector<Screen> m_screens; // in list order: the named screen first
    bool m_shm = false;
    bool m_randr = false;
    std::vector<std::shared_ptr<Segment>> m_segments;
};

} // namespace platform::screen
