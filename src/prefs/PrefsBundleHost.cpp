#include "prefs/PrefsBundleHost.h"

#include "bundles/ksBundleManager.h"
#include "bundles/ksBundleThread.h"
#include "bundles/wBundle.h"
#include "prefs/PrefsBundles.h"
#include "prefs/ksPreferences.h"

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QTreeWidget>

namespace prefs {

void InstallBundleHost(std::function<ksBundleManager*()> manager,
                       std::function<ksBundlePtr(const QString& targetName, platform::Dictionary* laidSettings)> publishBundle)
{
    // The bundle prepared last for each destination, for the run that follows,
    // with the destination's settings as they were laid over it then.
    struct Prepared {
        std::weak_ptr<ksBundle> bundle;
        std::optional<platform::Dictionary> settings;
    };
    auto prepared = std::make_shared<QHash<QString, Prepared>>();

    BundleCalls calls;
    calls.bundlesForHook = [manager](const QString& hook) {
        QStringList names;
        if (ksBundleManager* m = manager ? manager() : nullptr) {
            for (const ksBundlePtr& b : m->BundlesForHook(hook))
                names << b->Name;
        }
        return names;
    };
    calls.bundleSettings = [manager](const QString& name) -> std::optional<platform::Dictionary> {
        ksBundleManager* m = manager ? manager() : nullptr;
        const ksBundlePtr b = m ? m->BundleNamed(name) : nullptr;
        if (!b)
            return std::nullopt;
        // What the bundle declares, not what the last publication laid over it.
        platform::Dictionary copy;
        if (!b->DeclaredSettings.isNil()) {
            const QVector<QVariant> keys = b->DeclaredSettings.Keys();
            const QVector<QVariant> values = b->DeclaredSettings.Values();
            for (qsizetype i = 0; i < keys.size(); ++i)
                copy.setValue(keys[i], values[i]);
        }
        return copy;
    };
    calls.bundleHasHook = [manager](const QString& name, const QString& hook) {
        ksBundleManager* m = manager ? manager() : nullptr;
        const ksBundlePtr b = m ? m->BundleNamed(name) : nullptr;
        return b && b->HasHook(hook);
    };
    calls.prepareJobList = [publishBundle, prepared](const QString& target) -> std::optional<QString> {
        platform::Dictionary laid;
        const ksBundlePtr b = publishBundle ? publishBundle(target, &laid) : nullptr;
        if (!b)
            return std::nullopt;
        // The table laid for this destination goes with its run, so neither a
        // hook of the bundle running now nor a destination asked for before
        // the job list starts changes what the job list reads.
        prepared->insert(target.toLower(), Prepared{b, laid});
        return b->GetHookCache(QString::fromLatin1(kHookListJobs), true, QString());
    };
    calls.startJobList = [prepared](const QString& target, const QString& label, const JobListRunPtr& run) {
        const Prepared p = prepared->take(target.toLower());
        const ksBundlePtr b = p.bundle.lock();
        if (!b || !run)
            return false;
        auto thread = std::make_shared<ksBundleThread>(b, QString::fromLatin1(kHookListJobs), true, QString());
        thread->RunSettings = p.settings;
        auto* progress = new wBundle();
        progress->Label1()->setText(label);
        progress->BundleThread = thread;
        ksBundleThread::StartThen(std::move(thread), [run](ksBundleThread& finished) { run->finish(finished.Result()); });
        return true;
    };
    setBundleCalls(std::move(calls));

    wBundle::ActivitiesList = []() -> QWidget* {
        ksPreferences* w = ksPreferences::Existing();
        return w ? w->lstActivities() : nullptr;
    };
}

} // namespace prefs
