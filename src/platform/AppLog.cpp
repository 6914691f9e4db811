#include "platform/AppLog.h"

#include "platform/DebugLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {
QMutex& hooksLock()
{
    static QMutex lock;
    return lock;
}

AppLogHooks& installed()
{
    static AppLogHooks hooks;
    return hooks;
}

// A copy, so that a hook runs without the lock held (it may log again).
AppLogHooks current()
{
    QMutexLocker lock(&hooksLock());
    return installed();
}
} // namespace

AppLogHooks setAppLogHooks(AppLogHooks hooks)
{
    QMutexLocker lock(&hooksLock());
    AppLogHooks previous = std::move(installed());
    installed() = std::move(hooks);
    return previous;
}

void AppLog(const QString& line)
{
    const AppLogHooks hooks = current();
    if (hooks.log)
        hooks.log(line);
    else
        DebugLog(line);
}

void ShowAppLogWindow()
{
    const AppLogHooks hooks = current();
    if (hooks.showWindow)
        hooks.showWindow();
}

} // namespace platform
