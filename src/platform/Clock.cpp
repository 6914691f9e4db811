#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace platform {
namespace {
QElapsedTimer& processTimer()
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}
Clock& systemClock()
{
    static Clock c;
    return c;
}
std::atomic<Clock*> g_clock{nullptr};
// Start the process timer as early as possible.
[[maybe_unused]] const bool g_started = (processTimer(), true);
} // namespace

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 Clock::msecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

double Clock::microseconds() const
{
    return static_cast<double>(processTimer().nsecsElapsed()) / 1000.0;
}

void Clock::sleep(double seconds)
{
    if (seconds > 0)
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

Clock& clock()
{
    Clock* c = g_clock.load();
    return c ? *c : systemClock();
}

Clock* setClock(Clock* c)
{
    Clock* old = g_clock.exchange(c);
    return old ? old : &systemClock();
}

QString sqlDateTime(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace platform
