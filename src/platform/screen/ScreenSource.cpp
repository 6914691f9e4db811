#include "platform/screen/ScreenSource.h"

#include <QMutex>

namespace platform::screen {

namespace {
QMutex& sourceMutex()
{
    static QMutex m;
    return m;
}
ScreenSource* g_installed = nullptr;
std::unique_ptr<ScreenSource> g_default;
} // namespace

ScreenSource& screenSource()
{
    QMutexLocker lock(&sourceMutex());
    if (g_installed)
        return *g_installed;
    if (!g_default)
        g_default = createX11ScreenSource();
    return *g_default;
}

ScreenSource* setScreenSource(ScreenSource* source)
{
    QMutexLocker lock(&sourceMutex());
    ScreenSource* previous = g_installed;
    g_installed = source;
    return previous;
}

} // namespace platform::screen
