#include "app/Engine.h"
#include "app/PublishTargets.h"
#include "bundles/ksBundle.h"
#include "bundles/ksBundleManager.h"

std::shared_ptr<ksBundle> Engine::GetPublishBundle(const QString& name)
{
    std::shared_ptr<ksBundle> bundle;
    const auto tag = PublishTargets::LayOverBundle(GetPublishTargets(), name, [&](const QString& bundleName) -> std::optional<platform::Dictionary> {
        bundle = BundleManager ? BundleManager->BundleNamed(bundleName) : nullptr;
        if (!bundle)
            return std::nullopt;
        return bundle->Settings;
    });
    return tag ? bundle : nullptr;
}
