#pragma once
// The start both entry benchmarks share: a program with its settings, a new
// time.db in a temporary application-data folder and three activities, in
// the settings and in the activities table.
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/CaptureSetup.h"
#include "platform/DebugLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

inline Engine& startEntriesBenchProgram(const QTemporaryDir& dir, Kestrome& app)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    platform::setDebugLogSink([](const QString&) {});
    app.Engine = std::make_unique<Engine>();
    Engine& e = *app.Engine;
    e.InitSettings();
    e.InitTimeDatabase();
    capture::CreateStores(e);
    e.WeekStart = 2;
    e.SetActivities(R"([{"name":"Coding","id":101},{"name":"Mail","id":102},{"name":"Calls","id":103}])");
    e.TimeDB->SQLExecute("INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES (101, 'Coding', 1, '', 0, ''), "
                         "(102, 'Mail', 0, '', 0, ''), (103, 'Calls', 0, '', 0, '')");
    return e;
}
