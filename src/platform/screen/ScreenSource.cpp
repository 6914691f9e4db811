#include "platform/screen/ScreenSource.h"
#include "platform/screen/PortalScreenSource.h"

#include <QCoreApplication>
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
PortalHooks g_portalHooks;

std::unique_ptr<ScreenSource> createDefaultSource()
{
    if (!isWaylandSession())
        return createX11ScreenSource();
    // X11 cannot see what Wayland windows show: its pictures would be black.
    PortalScreenSource::Options options;
    options.restoreToken = g_portalHooks.restoreToken;
    options.tokenChanged = g_portalHooks.tokenChanged;
    options.unavailable = g_portalHooks.unavailable;
    auto source = std::make_unique<PortalScreenSource>(std::move(options));
    // The portal thread ends with the application, not with the static
    // objects after it.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        PortalScreenSource* p = source.get();
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [p] { p->shutdown(); });
    }
    return source;
}
} // namespace

ScreenSource& screenSource()
{
    QMutexLocker lock(&sourceMutex());
    if (g_installed)
        return *g_installed;
    if (!g_default)
        g_default = createDefaultSource();
    return *g_default;
}

ScreenSource* setScreenSource(ScreenSource* source)
{
    QMutexLocker lock(&sourceMutex());
    ScreenSource* previous = g_installed;
    g_installed = source;
    return previous;
}

void setPortalHooks(PortalHooks hooks)
{
    QMutexLocker lock(&sourceMutex());
    g_portalHooks = std::move(hooks);
}

} // namespace platform::screen
