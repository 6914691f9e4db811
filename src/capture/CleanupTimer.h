#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QThread;
class Engine;

namespace capture {

// One walk of the screenshot tree: day folders dated before the cut-off are
// deleted with everything in them, plain files on the year and month levels
// are deleted, and month and year folders left empty go too. In the day
// folders that stay, the temporary files of screenshot writes that never
// ended (the process was killed mid-write) are deleted, unless a write of
// this process uses the name now. A link is never
// followed: it counts as an entry of its own and deleting it removes the link.
// An entry that cannot be deleted is logged and the walk goes on.
struct CleanupResult {
    bool expiredDayDeleted = false;
    bool stopped = false; // the walk ended early on a stop request
    qint64 entriesDeleted = 0;
    qint64 failures = 0;
    qint64 leftoversRemoved = 0; // unfinished screenshot files (also in entriesDeleted)
};

struct CleanupOptions {
    // The day the capture tick writes into. Its day folder is never deleted,
    // and its month and year folders stay even while empty, since the tick
    // may have made them a moment ago and is about to make the day inside.
    QDate today;
    // Asked again whenever an empty month or year folder is about to go, so a
    // date change during a long walk protects the new day's folders as well.
    std::function<QDate()> currentDate;
    // Set from another thread to end the walk at the next entry.
    const std::atomic<bool>* stop = nullptr;
    // Entries handled between two yields of the walking thread.
    int sliceEntries = 256;
    // Only the unfinished files that writes cut off by the end of their
    // process left in the day folders go; nothing else is deleted or logged.
    bool leftoversOnly = false;
};

CleanupResult cleanScreenshotTree(const QString& root, const QDateTime& cutoff,
                                  const std::function<void(const QString&)>& log,
                                  const CleanupOptions& options = CleanupOptions());

} // namespace capture

// The retention clean-up timer: every four hours it deletes the day folders
// older than the retention setting and refreshes an open screenshot browser.
// The walk runs on a worker thread of its own; the timer's tick only starts it.
class CleanupTimer : public QTimer {
    Q_OBJECT
public:
    explicit CleanupTimer(QObject* parent = nullptr);
    ~CleanupTimer() override;

    // One clean-up run (the timer's Action event): logs the run, reads the
    // retention setting and starts the walk on the worker. A run that finds
    // the previous walk still going leaves it to finish.
    void Event_Action();

    // True while a walk is going on.
    bool passRunning() const;
    // Waits (processing no events) until the walk ends; false on time-out.
    bool waitForPass(int timeoutMs);
    // Ends a running walk at its next entry and waits for the worker.
    void stopPass();

    // At start-up: a walk on the worker that only removes what writes cut
    // off by the end of an earlier run left in the day folders; its lines
    // go to the engine's log.
    void RemoveLeftovers(Engine& engine);

    // What refreshes the screenshot browser's date lists; the browser sets it.
    static void setRefreshDateListsHook(std::function<void()> hook);

signals:
    // On the main thread, after a walk ended and the browser was refreshed.
    void passFinished(const capture::CleanupResult& result);

private:
    void startWalk(Engine* engine, const QString& root, const QDateTime& cutoff, capture::CleanupOptions options,
                   bool browserOpen);
    void finishPass(const capture::CleanupResult& result, bool refresh);

    QThread* m_worker = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop;
};
