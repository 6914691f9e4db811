#pragma once
#include <QDateTime>
#include <QString>
#include <QTimer>
#include <functional>

namespace capture {

// One walk of the screenshot tree: day folders dated before the cut-off are
// deleted with everything in them, plain files on the year and month levels
// are deleted, and month and year folders left empty go too. A link is never
// followed: it counts as an entry of its own and deleting it removes the link.
// An entry that cannot be deleted is logged and the walk goes on.
struct CleanupResult {
    bool expiredDayDeleted = false;
    qint64 entriesDeleted = 0;
    qint64 failures = 0;
};
CleanupResult cleanScreenshotTree(const QString& root, const QDateTime& cutoff,
                                  const std::function<void(const QString&)>& log);

} // namespace capture

// The retention clean-up timer: every four hours it deletes the day folders
// older than the retention setting and refreshes an open screenshot browser.
class CleanupTimer : public QTimer {
    Q_OBJECT
public:
    explicit CleanupTimer(QObject* parent = nullptr);

    // One clean-up run (the timer's Action event).
    void Event_Action();

    // What refreshes the screenshot browser's date lists; the browser sets it.
    static void setRefreshDateListsHook(std::function<void()> hook);
};
