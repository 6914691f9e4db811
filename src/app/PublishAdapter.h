#pragma once

// Lets the entry browser's publish pane publish through the loaded bundles:
// the publish bundle of a target comes from Engine::GetPublishBundle.
void InstallPublishBundles();
