#pragma once
#include <QDateTime>

namespace platform {

// The program's view of time. Tests install their own clock so that nothing
// waits on real time.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime now() const;
    // The same instant as milliseconds since the epoch, without the cost of a
    // local-time conversion.
    virtual qint64 msecsSinceEpoch() const;
    // Microseconds since the process started (the framework's Microseconds).
    virtual double microseconds() const;
    // A blocking pause (the framework's SleepMBS), in seconds.
    virtual void sleep(double seconds);
};

Clock& clock();
// Installs a clock (not owned) and returns the previous one; nullptr restores
// the system clock.
Clock* setClock(Clock* clock);

// The date and time in SQL form, "YYYY-MM-DD HH:MM:SS".
QString sqlDateTime(const QDateTime& dt);

} // namespace platform
