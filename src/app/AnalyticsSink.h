#pragma once
#include <QString>

// Where the engine queues usage-analytics hits (the analytics thread).
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void AddEvent(const QString& action, const QString& category, const QString& value, const QString& label) = 0;
    virtual void AddPageView(const QString& pageName) = 0;
};
