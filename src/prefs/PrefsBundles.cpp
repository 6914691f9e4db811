#include "prefs/PrefsBundles.h"

#include <QHash>

namespace prefs {

bool JobListRun::isComplete() const
{
    QMutexLocker lock(&m_mutex);
    return m_complete;
}

QString JobListRun::result() const
{
    QMutexLocker lock(&m_mutex);
    return m_result;
}

void JobListRun::finish(const QString& result)
{
    QMutexLocker lock(&m_mutex);
    m_result = result;
    m_complete = true;
}

void JobListRun::abandon()
{
    QMutexLocker lock(&m_mutex);
    m_abandoned = true;
}

bool JobListRun::isAbandoned() const
{
    QMutexLocker lock(&m_mutex);
    return m_abandoned;
}

namespace {

BundleCalls& slot()
{
    static BundleCalls calls;
    return calls;
}

// Runs under way, by bundle name in lower case.
QHash<QString, std::weak_ptr<JobListRun>>& runsUnderWay()
{
    static QHash<QString, std::weak_ptr<JobListRun>> runs;
    return runs;
}

} // namespace

BundleCalls& bundleCalls()
{
    return slot();
}

BundleCalls setBundleCalls(BundleCalls calls)
{
    BundleCalls old = std::move(slot());
    slot() = std::move(calls);
    return old;
}

QStringList BundlesForHook(const QString& hook)
{
    return slot().bundlesForHook ? slot().bundlesForHook(hook) : QStringList();
}

std::optional<platform::Dictionary> BundleSettings(const QString& bundleName)
{
    return slot().bundleSettings ? slot().bundleSettings(bundleName) : std::nullopt;
}

bool BundleHasHook(const QString& bundleName, const QString& hook)
{
    return slot().bundleHasHook && slot().bundleHasHook(bundleName, hook);
}

JobListRunPtr RequestJobList(const QString& targetName, const QString& bundleName)
{
    const QString key = bundleName.toLower();
    auto& runs = runsUnderWay();
    if (JobListRunPtr running = runs.value(key).lock()) {
        // While a run is under way its bundle is not prepared again: that
        // would change the settings the script is reading.
        if (!running->isComplete() && !running->isAbandoned())
            return running;
    }
    runs.remove(key);

    if (!slot().prepareJobList)
        return nullptr;
    const std::optional<QString> cached = slot().prepareJobList(targetName);
    if (!cached)
        return nullptr;
    auto run = std::make_shared<JobListRun>();
    if (!cached->isEmpty()) {
        run->finish(*cached);
        return run;
    }
    if (!slot().startJobList)
        return nullptr;
    runs.insert(key, run);
    if (!slot().startJobList(targetName, bundleName + QStringLiteral("::") + QString::fromLatin1(kHookListJobs), run)) {
        runs.remove(key);
        return nullptr;
    }
    return run;
}

void resetJobListRunsForTesting()
{
    runsUnderWay().clear();
}

} // namespace prefs
