#pragma once
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <memory>

// A PipeWire daemon of the test's own (a runtime folder of its own, no
// session manager) and, in it, a video source standing in for a
// compositor's screen-cast stream: it shows one colour and links itself to
// the first capture stream that appears, as a session manager would.
class PipeWireDaemon {
public:
    PipeWireDaemon();
    ~PipeWireDaemon();
    bool isRunning() const { return m_running; }
    QString socketPath() const;
    // A new connection to the daemon, as a portal's OpenPipeWireRemote gives.
    int connect() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_running = false;
};

class PipeWireProducer {
public:
    PipeWireProducer(const PipeWireDaemon& daemon, QSize size, QColor colour);
    // Shows the picture (its size is the stream's).
    PipeWireProducer(const PipeWireDaemon& daemon, const QImage& picture);
    ~PipeWireProducer();
    // The node id of the video source, once it is ready (0 if it failed).
    uint nodeId(int timeoutMs = 5000);
    void setColour(QColor colour);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
