#pragma once
#include "bundles/ksBundle.h"

#include <QString>
#include <functional>

class ksBundleManager;

namespace prefs {

// Wires the preferences window to the bundle host: the loaded bundles of the
// manager, the engine's look-up of a destination's bundle (which lays the
// destination's settings over the bundle's), "entry:listJobs" runs on a
// ksBundleThread followed by a wBundle progress window, and the activities
// list that the progress window disables while a run is under way.
void InstallBundleHost(std::function<ksBundleManager*()> manager,
                       std::function<ksBundlePtr(const QString& targetName)> publishBundle);

} // namespace prefs
