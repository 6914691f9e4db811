#pragma once
#include "platform/Dictionary.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What the preferences window needs of the bundle host, as plain calls that
// the program wires to its bundle manager (and tests fake).
namespace prefs {

inline constexpr char kHookPublish[] = "entry:publish";
inline constexpr char kHookListJobs[] = "entry:listJobs";

// One "entry:listJobs" run, shared by every mapping row that waits for the
// same bundle. Written by the thread that runs the hook, read by the rows'
// timers on the main thread.
class JobListRun {
public:
    bool isComplete() const;
    QString result() const;
    // The run's output; marks it complete.
    void finish(const QString& result);
    // The run ended without a result (its script raised): it never completes,
    // and the next row starts a run of its own.
    void abandon();
    bool isAbandoned() const;

private:
    mutable QMutex m_mutex;
    bool m_complete = false;
    bool m_abandoned = false;
    QString m_result;
};
using JobListRunPtr = std::shared_ptr<JobListRun>;

struct BundleCalls {
    // Names of the loaded bundles that have the hook, in load order.
    std::function<QStringList(const QString& hook)> bundlesForHook;
    // A copy of the settings of the loaded bundle of that name (names compare
    // ignoring case); nullopt when none is loaded.
    std::function<std::optional<platform::Dictionary>(const QString& bundleName)> bundleSettings;
    // Whether the loaded bundle of that name has the hook; false when none is
    // loaded.
    std::function<bool(const QString& bundleName, const QString& hook)> bundleHasHook;
    // Prepares the bundle of the destination for a run (the engine's publish
    // bundle look-up, which lays the destination's settings over the bundle's)
    // and gives the bundle's cached "entry:listJobs" output for the empty
    // input: empty when nothing is cached, nullopt when no bundle came back.
    std::function<std::optional<QString>(const QString& targetName)> prepareJobList;
    // Runs "entry:listJobs" (cache allowed, empty input) of the bundle just
    // prepared for the destination on a bundle thread, with the progress window
    // labelled progressLabel. The thread calls run->finish(output) when the
    // hook returns (run->abandon() when it raised). False when nothing started.
    std::function<bool(const QString& targetName, const QString& progressLabel, const JobListRunPtr& run)> startJobList;
};

// The calls in force; every member may be empty (no bundles are loaded).
BundleCalls& bundleCalls();
// Installs calls and returns the previous ones.
BundleCalls setBundleCalls(BundleCalls calls);

// Convenience forms over bundleCalls() with the empty-member defaults.
QStringList BundlesForHook(const QString& hook);
std::optional<platform::Dictionary> BundleSettings(const QString& bundleName);
bool BundleHasHook(const QString& bundleName, const QString& hook);

// The job list of a destination served by bundleName: a run already under way
// for that bundle is shared; otherwise the bundle is prepared and its cached
// list taken (a completed run), or a new run is started. nullptr when no
// bundle came back or no run could start. Main thread only.
JobListRunPtr RequestJobList(const QString& targetName, const QString& bundleName);

// Forgets the runs under way (tests).
void resetJobListRunsForTesting();

} // namespace prefs
