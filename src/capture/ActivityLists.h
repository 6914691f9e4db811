#pragma once
#include <QList>
#include <QPointer>
#include <functional>

class QComboBox;
class QObject;

// The activity pop-up menus: filled from the activities setting, one row per
// activity (the row's data is the activity id) and a last row
// "Manage Activities...", and refilled together whenever the activities change.
namespace modScreenshots {

// True while a pop-up is being filled; the pop-ups' change handlers ignore
// changes while it is set. Main thread only.
extern bool RefreshingJobs;

// Fills the pop-up and registers it for refills. The activity that was
// selected is selected again by its id (no row when it is gone), and a
// selected "Manage Activities..." row stays selected. An empty activities
// text (nothing stored yet) lists no activities, only the manage row. Throws
// UnsupportedFormatException for an activities text that is not a JSON array
// of objects with "name" and "id", before the pop-up is touched.
void ListJobs(QComboBox* menu);
// Takes the pop-up out of the registry; an unregistered one changes nothing.
void JobListClosed(QComboBox* menu);
// Tells every watcher, then refills every registered pop-up.
void RefreshAllJobLists();
// Calls changed whenever the activities change (each RefreshAllJobLists),
// for as long as context lives: for what else is shown from the activities.
// Main thread only.
void WatchActivities(QObject* context, std::function<void()> changed);

// The registered pop-ups, in the order of their first fill (tests).
QList<QComboBox*> JobLists();

} // namespace modScreenshots
