#include "app/Engine.h"
#include "app/PublishTargets.h"
#include "bundles/ksBundle.h"
#include "bundles/ksBundleManager.h"

std::shared_ptr<ksBundle> Engine::GetPublishBundle(const QString& name, platform::Dictionary* laidSettings)
{
    std::shared_ptr<ksBundle> bundle;
    const auto laid = PublishTargets::LayOverBundle(GetPublishTargets(), name, [&](const QString& bundleName) -> std::optional<platform::Dictionary> {
        bundle = BundleManager ? BundleManager->BundleNamed(bundleName) : nullptr;
        if (!bundle)
            return std::nullopt;
        return bundle->DeclaredSettings;
    });
    if (!laid)
        return nullptr;
    // A table of its own for this target: the bundle's declared defaults stay
    // as they are for the next target and for new destinations. A running
    // hook keeps the table it started with.
    bundle->SetSettings(laid->settings);
    if (laidSettings)
        *laidSettings = laid->settings;
    return bundle;
}
