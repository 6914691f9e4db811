#include "platform/System.h"

#include <QApplication>
#include <QMutex>
#include <QWidget>

namespace platform {
namespace {
QMutex g_mutex;
ProcessControl g_control;
} // namespace

int TransformProcessType(int mode)
{
    std::function<int(int)> f;
    {
        QMutexLocker lock(&g_mutex);
        f = g_control.transform;
    }
    return f ? f(mode) : 0;
}

void BringApplicationToFront()
{
    std::function<void()> f;
    {
        QMutexLocker lock(&g_mutex);
        f = g_control.toFront;
    }
    if (f) {
        f();
        return;
    }
    if (QWidget* w = QApplication::activeWindow())
        w->raise();
}

ProcessControl setProcessControl(ProcessControl control)
{
    QMutexLocker lock(&g_mutex);
    ProcessControl old = g_control;
    g_control = std::move(control);
    return old;
}

} // namespace platform
