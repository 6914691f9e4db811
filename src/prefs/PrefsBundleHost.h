#pragma once
#include "bundles/ksBundle.h"

#include <QString>
#include <functional>

class ksBundleManager;

namespace prefs {

// Wires the preferences window to the bundle host: the loaded bundles of the
// manager, the engine's look-up of a destination's bundle (which hands back,
// in laidSettings, the destination's settings laid over the bundle's: the
// job-list run for that destination brings them), "entry:listJobs" runs on a
// ksBundleThread followed by a wBundle progress window, and the activities
// list that the progress window disables while a run is under way.
void InstallBundleHost(std::function<ksBundleManager*()> manager,
                       std::function<ksBundlePtr(const QString& targetName, platform::Dictionary* laidSettings)> publishBundle);

} // namespace prefs
