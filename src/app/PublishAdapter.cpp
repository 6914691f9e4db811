#include "app/PublishAdapter.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundle.h"
#include "bundles/ksBundleScript.h"
#include "entries/PublishBundle.h"

namespace {

class BundlePublish : public entries::PublishBundle {
public:
    explicit BundlePublish(std::shared_ptr<ksBundle> bundle) : m_bundle(std::move(bundle)) {}

    QString Name() const override { return m_bundle->Name; }
    void SetRecords(const platform::db::RecordSetPtr& records) override { m_bundle->Records = records; }
    void SetParams(const QString& startDate, const QString& endDate) override
    {
        if (m_bundle->Params.isNil())
            m_bundle->Params = platform::Dictionary();
        m_bundle->Params.Clear();
        m_bundle->Params.setValue(QStringLiteral("startDate"), startDate);
        m_bundle->Params.setValue(QStringLiteral("endDate"), endDate);
    }
    void SetExitCode(qint64 code) override { m_bundle->ExitCode = code; }
    void SetMsgBoxShown(bool shown) override { m_bundle->MsgBoxShown = shown; }
    HookRun RunHook(const QString& hook) override
    {
        if (m_bundle->HookScriptFile(hook).isEmpty())
            return HookRun::NoHook;
        if (m_bundle->IsRunning())
            return HookRun::Busy;
        m_bundle->RunHook(hook, false, QString());
        return HookRun::Ran;
    }
    bool ScriptError() const override { return m_bundle->ActiveScript && m_bundle->ActiveScript->ScriptError(); }
    qint64 ExitCode() const override { return m_bundle->ExitCode; }
    bool MsgBoxShown() const override { return m_bundle->MsgBoxShown; }

private:
    std::shared_ptr<ksBundle> m_bundle;
};

} // namespace

void InstallPublishBundles()
{
    entries::SetPublishBundleProvider([](const QString& target) -> entries::PublishBundlePtr {
        Kestrome* app = App();
        if (!app || !app->Engine)
            return nullptr;
        std::shared_ptr<ksBundle> bundle = app->Engine->GetPublishBundle(target);
        return bundle ? std::make_shared<BundlePublish>(std::move(bundle)) : nullptr;
    });
}
