#include "platform/DebugLog.h"

#include <QDebug>
#include <QMutex>
#include <QStringList>

namespace platform {
namespace {
QMutex& sinkMutex()
{
    static QMutex m;
    return m;
}
DebugLogSink& currentSink()
{
    static DebugLogSink s;
    return s;
}
} // namespace

void DebugLog(const QString& line)
{
    DebugLogSink sink;
    {
        QMutexLocker lock(&sinkMutex());
        sink = currentSink();
    }
    if (sink)
        sink(line);
    else
        qInfo().noquote() << line;
}

DebugLogSink setDebugLogSink(DebugLogSink sink)
{
    QMutexLocker lock(&sinkMutex());
    DebugLogSink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

struct DebugLogCapture::Impl {
    mutable QMutex mutex;
    QStringList lines;
    DebugLogSink previous;
};

DebugLogCapture::DebugLogCapture()
    : d(new Impl)
{
    Impl* impl = d;
    d->previous = setDebugLogSink([impl](const QString& line) {
        QMutexLocker lock(&impl->mutex);
        impl->lines << line;
    });
}

DebugLogCapture::~DebugLogCapture()
{
    setDebugLogSink(std::move(d->previous));
    delete d;
}

QStringList DebugLogCapture::lines() const
{
    QMutexLocker lock(&d->mutex);
    return d->lines;
}

void DebugLogCapture::clear()
{
    QMutexLocker lock(&d->mutex);
    d->lines.clear();
}

} // namespace platform
