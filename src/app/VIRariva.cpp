#include "app/VIRariva.h"

#include "platform/DebugLog.h"

#include <QMutex>

namespace VIRariva {
namespace {

QMutex& hookMutex()
{
    static QMutex m;
    return m;
}

std::function<void(const QString&)>& showHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void DebugLog(const QString& message, bool show)
{
    platform::DebugLog(message);
    if (!show)
        return;
    std::function<void(const QString&)> hook;
    {
        QMutexLocker lock(&hookMutex());
        hook = showHook();
    }
    if (hook)
        hook(message);
}

void setShowHook(std::function<void(const QString&)> hook)
{
    QMutexLocker lock(&hookMutex());
    showHook() = std::move(hook);
}

} // namespace VIRariva
