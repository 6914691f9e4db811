#pragma once
#include "prefs/PrefsRecords.h"

class Engine;

// The activities table of the time database, which the entries join on
// activities.id = entries.activityId, written from the activities setting.
namespace prefs {

// Writes the row of each activity (its id, name, publish flag and mappings),
// all in one transaction. A failing write is logged by the engine and the
// others go on. When the transaction cannot be begun or committed (another
// program holds time.db), nothing is written, no transaction stays open, and
// the user is told once. Nothing without an open time database.
void WriteActivityRows(Engine& engine, const QList<ActivityPtr>& activities);

// Adds the activities of the setting whose id the table lacks, with the
// setting's ids; rows already there are left as they are and none is
// removed. Returns how many were added.
int AddMissingActivityRows(Engine& engine);

} // namespace prefs
