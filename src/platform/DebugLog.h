#pragma once
#include <QString>
#include <functional>

namespace platform {

// The system debug log. Every line goes through one sink; by default the sink
// writes to qInfo(). Tests install their own sink to capture what was written.
using DebugLogSink = std::function<void(const QString&)>;

void DebugLog(const QString& line);

// Installs a sink and returns the previous one. An empty function restores
// the default sink. Safe to call from any thread.
DebugLogSink setDebugLogSink(DebugLogSink sink);

// Captures debug-log lines for the lifetime of the object (tests).
class DebugLogCapture {
public:
    DebugLogCapture();
    ~DebugLogCapture();
    QStringList lines() const;
    void clear();
private:
    struct Impl;
    Impl* d;
};

} // namespace platform
