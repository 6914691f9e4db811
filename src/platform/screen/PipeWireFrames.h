#pragma once
#include <QImage>
#include <QList>
#include <QSize>
#include <functional>
#include <memory>

namespace platform::screen {

// Video streams of one PipeWire remote (the file descriptor a screen-cast
// portal opened), one per display. Each stream keeps the newest buffer it was
// sent, so a picture can be taken at any moment, also when the screen has not
// changed for a long time and the compositor sends nothing new. Nothing is
// copied until a picture is asked for.
class PipeWireFrames {
public:
    // Takes over the descriptor. A remote that cannot be connected gives an
    // object whose isConnected() is false. `ended` is called (on PipeWire's
    // thread, once) when the connection fails or every stream has ended.
    PipeWireFrames(int fd, const QList<uint>& nodes, std::function<void()> ended = {});
    ~PipeWireFrames();
    PipeWireFrames(const PipeWireFrames&) = delete;
    PipeWireFrames& operator=(const PipeWireFrames&) = delete;

    bool isConnected() const;
    // The picture the stream at `index` shows now, waiting up to timeoutMs for
    // its first frame; a null image when it has none (or the stream failed).
    QImage frame(int index, int timeoutMs);
    // The stream's frame size in pixels once the format is agreed, else empty.
    QSize frameSize(int index) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace platform::screen
