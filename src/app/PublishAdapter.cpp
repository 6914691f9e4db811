#include "app/PublishAdapter.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundle.h"
#include "bundles/ksBundleThread.h"
#include "entries/PublishBundle.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// The bundles whose publication runs on a worker; the main thread's only.
QSet<const ksBundle*>& publishing()
{
    static QSet<const ksBundle*> set;
    return set;
}

class BundlePublish : public entries::PublishBundle, public std::enable_shared_from_this<BundlePublish> {
public:
    BundlePublish(std::shared_ptr<ksBundle> bundle, platform::Dictionary settings)
        : m_bundle(std::move(bundle)), m_settings(std::move(settings))
    {
    }

    QString Name() const override { return m_bundle->Name; }
    // While a script of the bundle runs, nothing it reads changes under it
    // (the run asked for then is refused as busy). The hook reads its own
    // copy of the records; the caller keeps moving in the one it has.
    void SetRecords(const platform::db::RecordSetPtr& records) override
    {
        if (busy())
            return;
        m_bundle->Records = records ? std::make_shared<platform::db::RecordSet>(*records) : nullptr;
    }
    void SetParams(const QString& startDate, const QString& endDate) override
    {
        if (busy())
            return;
        if (m_bundle->Params.isNil())
            m_bundle->Params = platform::Dictionary();
        m_bundle->Params.Clear();
        m_bundle->Params.setValue(QStringLiteral("startDate"), startDate);
        m_bundle->Params.setValue(QStringLiteral("endDate"), endDate);
    }
    void SetExitCode(qint64 code) override
    {
        m_last.exitCode = code;
        if (!busy())
            m_bundle->ExitCode = code;
    }
    void SetMsgBoxShown(bool shown) override
    {
        m_last.msgBoxShown = shown;
        if (!busy())
            m_bundle->MsgBoxShown = shown;
    }
    HookRun RunHook(const QString& hook) override
    {
        if (m_bundle->HookScriptFile(hook).isEmpty())
            return HookRun::NoHook;
        if (m_bundle->IsRunning())
            return HookRun::Busy;
        ksBundle::RunOutcome outcome;
        m_bundle->RunHookWith(m_settings, hook, false, QString(), &outcome);
        keep(outcome);
        return m_last.run;
    }
    // The script runs on a worker with the budgets it would have on the main
    // thread; its boxes and prompts come to the main thread, and nothing
    // there waits for its requests.
    void StartHook(const QString& hook, std::function<void(const RunResult&)> done) override
    {
        if (m_bundle->HookScriptFile(hook).isEmpty()) {
            done(RunResult{HookRun::NoHook});
            return;
        }
        if (busy()) {
            done(RunResult{HookRun::Busy});
            return;
        }
        publishing().insert(m_bundle.get());
        auto thread = std::make_shared<ksBundleThread>(m_bundle, hook, false, QString());
        thread->KeepMainThreadBudgets = true;
        // This target's settings, for this run only: another target asked
        // for meanwhile does not reach the running script.
        thread->RunSettings = m_settings;
        // The outcome was taken on the worker as the script ended; the
        // bundle's own fields may belong to another run by now.
        const std::weak_ptr<BundlePublish> self = weak_from_this();
        ksBundleThread::StartThen(std::move(thread), [self, done = std::move(done)](ksBundleThread& finished) {
            publishing().remove(finished.Bundle.get());
            const RunResult result = toResult(finished.Outcome());
            if (const auto me = self.lock())
                me->m_last = result;
            done(result);
        });
    }
    // Of the last run made through this object.
    bool ScriptError() const override { return m_last.scriptError; }
    qint64 ExitCode() const override { return m_last.exitCode; }
    bool MsgBoxShown() const override { return m_last.msgBoxShown; }

private:
    bool busy() const { return publishing().contains(m_bundle.get()) || m_bundle->IsRunning(); }
    static RunResult toResult(const ksBundle::RunOutcome& o)
    {
        if (o.refused)
            return RunResult{HookRun::Busy};
        if (!o.scriptRan)
            return RunResult{HookRun::NoHook};
        return RunResult{HookRun::Ran, o.scriptError, o.exitCode, o.msgBoxShown};
    }
    void keep(const ksBundle::RunOutcome& o) { m_last = toResult(o); }

    std::shared_ptr<ksBundle> m_bundle;
    // The target's settings laid over the bundle's own; every run brings them.
    const platform::Dictionary m_settings;
    // The outcome of the last run made through this object, as the caller
    // set it until a run has ended.
    RunResult m_last;
};

} // namespace

void InstallPublishBundles()
{
    entries::SetPublishBundleProvider([](const QString& target) -> entries::PublishBundlePtr {
        Kestrome* app = App();
        if (!app || !app->Engine)
            return nullptr;
        platform::Dictionary settings;
        std::shared_ptr<ksBundle> bundle = app->Engine->GetPublishBundle(target, &settings);
        return bundle ? std::make_shared<BundlePublish>(std::move(bundle), std::move(settings)) : nullptr;
    });
}
