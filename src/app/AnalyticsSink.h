#pragma once
#include <QString>

// Where the engine queues usage-analytics hits (the analytics thread).
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void AddEvent(const QString& action, const QString& category, const QString& value, const QString& label) = 0;
    virtual void AddPageView(const QString& pageName) = 0;
    // Asks the sender to finish its turn and stop; nothing waits here.
    virtual void Quit() {}
    // Waits at most timeoutMs for the sender to stop; true when it has.
    virtual bool WaitStopped(int timeoutMs) { return true; }
};
