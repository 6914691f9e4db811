#include "entries/PublishBundle.h"

#include <QMutex>

namespace entries {

namespace {
QMutex g_providerMutex;
PublishBundleProvider& providerSlot()
{
    static PublishBundleProvider provider;
    return provider;
}
} // namespace

PublishBundleProvider SetPublishBundleProvider(PublishBundleProvider provider)
{
    QMutexLocker lock(&g_providerMutex);
    PublishBundleProvider old = std::move(providerSlot());
    providerSlot() = std::move(provider);
    return old;
}

PublishBundleProvider GetPublishBundleProvider()
{
    QMutexLocker lock(&g_providerMutex);
    return providerSlot();
}

PublishOutcome EvaluatePublishRun(PublishBundle::HookRun run, bool scriptError, qint64 exitCode, bool msgBoxShown)
{
    PublishOutcome out;
    const QString kErrors = QStringLiteral("One or more errors occurred. Please see the application log for more details.");
    if (run != PublishBundle::HookRun::Ran) {
        out.kind = PublishOutcome::Kind::Failed;
        out.showLogWindow = true;
        out.logLine = run == PublishBundle::HookRun::Busy
                          ? QStringLiteral("Publishing did not run: a script of the publish bundle is still running.")
                          : QStringLiteral("Publishing did not run: the publish bundle has no \"entry:publish\" script.");
        out.messageBox = kErrors;
        return out;
    }
    if (scriptError || exitCode == kError) {
        out.kind = PublishOutcome::Kind::Failed;
        out.showLogWindow = true;
        if (!msgBoxShown)
            out.messageBox = kErrors;
        return out;
    }
    if (exitCode == kNoError) {
        out.kind = PublishOutcome::Kind::Published;
        out.logLine = QStringLiteral("Publishing complete.");
        out.messageBox = out.logLine;
        return out;
    }
    if (exitCode == kSilentError) {
        out.kind = PublishOutcome::Kind::Aborted;
        out.logLine = QStringLiteral("Publishing aborted by user or script.");
        return out;
    }
    out.kind = PublishOutcome::Kind::Unknown;
    out.showLogWindow = true;
    out.logLine = QStringLiteral("An unknown error occurred. Please see the application log for more details.");
    if (!msgBoxShown)
        out.messageBox = out.logLine;
    return out;
}

} // namespace entries
