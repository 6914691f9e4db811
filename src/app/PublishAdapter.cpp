#include "app/PublishAdapter.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundle.h"
#include "bundles/ksBundleScript.h"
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

class BundlePublish : public entries::PublishBundle {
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
        if (!busy())
            m_bundle->ExitCode = code;
    }
    void SetMsgBoxShown(bool shown) override
    {
        if (!busy())
            m_bundle->MsgBoxShown = shown;
    }
    HookRun RunHook(const QString& hook) override
    {
        if (m_bundle->HookScriptFile(hook).isEmpty())
            return HookRun::NoHook;
        if (m_bundle->IsRunning())
            return HookRun::Busy;
        m_bundle->RunHookWith(m_settings, hook, false, QString());
        return HookRun::Ran;
    }
    // The script runs on a worker with the budgets it would have on the main
    // thread; its boxes and prompts come to the main thread, and nothing
    // there waits for its requests.
    void StartHook(const QString& hook, std::function<void(HookRun)> done) override
    {
        if (m_bundle->HookScriptFile(hook).isEmpty()) {
            done(HookRun::NoHook);
            return;
        }
        if (busy()) {
            done(HookRun::Busy);
            return;
        }
        publishing().insert(m_bundle.get());
        auto thread = std::make_shared<ksBundleThread>(m_bundle, hook, false, QString());
        thread->KeepMainThreadBudgets = true;
        // This target's settings, for this run only: another target asked
        // for meanwhile does not reach the running script.
        thread->RunSettings = m_settings;
        ksBundleThread::StartThen(std::move(thread), [done = std::move(done)](ksBundleThread& finished) {
            publishing().remove(finished.Bundle.get());
            done(HookRun::Ran);
        });
    }
    bool ScriptError() const override { return m_bundle->ActiveScript && m_bundle->ActiveScript->ScriptError(); }
    qint64 ExitCode() const override { return m_bundle->ExitCode; }
    bool MsgBoxShown() const override { return m_bundle->MsgBoxShown; }

private:
    bool busy() const { return publishing().contains(m_bundle.get()) || m_bundle->IsRunning(); }

    std::shared_ptr<ksBundle> m_bundle;
    // The target's settings laid over the bundle's own; every run brings them.
    const platform::Dictionary m_settings;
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
