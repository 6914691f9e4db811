#pragma once
#include "platform/screen/ScreenSource.h"

#include <QByteArray>
#include <QMutex>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace platform::screen {

// The monitors of one X11 screen (RandR 1.5 monitors, or the whole root
// window without RandR) and grabs of the root window through MIT-SHM, with a
// plain GetImage where shared memory is not available. The picture of a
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

    bool isConnected() const { return m_connection != nullptr; }
    bool usesSharedMemory() const { return m_shm; }

    QList<Display> displays() override;
    QImage grab(const Display& display) override;
    void releaseIdleSegments();
    void releaseIdle() override { releaseIdleSegments(); }

    struct Segment;

private:
    QRect rootGeometry();
    QImage grabShared(const QRect& rect);
    QImage grabPlain(const QRect& rect);
    std::shared_ptr<Segment> acquireSegment(size_t bytes);
    qsizetype bytesPerLine(int width) const;

    QMutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    QImage::Format m_format = QImage::Format_Invalid;
    int m_bitsPerPixel = 0;
    int m_scanlinePad = 32;
    bool m_shm = false;
    bool m_randr = false;
    std::vector<std::shared_ptr<Segment>> m_segments;
};

} // namespace platform::screen
