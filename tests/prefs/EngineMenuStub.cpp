// The tray commands belong to the program's top level, which these tests do
// not link; the preferences window only asks for the update check (109).
#include "app/Engine.h"

#include <QList>

QList<qint64> g_menuItemsRun;

void Engine::DoMenuItem(qint64 tag)
{
    g_menuItemsRun << tag;
}
