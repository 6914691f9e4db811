#include "app/Carbon.h"
#include "app/Engine.h"
#include "app/Kestrome.h"

qint64 Carbon::SystemVersionAsInt()
{
    return 0;
}

void WorkspaceNotifications::GotNotification(const QString& name)
{
    Engine* e = App() ? App()->Engine.get() : nullptr;
    if (!e)
        return;
    e->Log(QStringLiteral("APP"), QStringLiteral("WorkspaceNotification: ") + name, false);
    if (name.compare(QLatin1String("NSWorkspaceWillPowerOffNotification"), Qt::CaseInsensitive) == 0)
        e->SystemShuttingDown = true;
}
