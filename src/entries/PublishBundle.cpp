#include "entries/PublishBundle.h"

#include <QMutex>
#include <QStringList>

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

PublishableWeek PublishableEntries(const platform::db::RecordSetPtr& week)
{
    PublishableWeek out;
    if (!week)
        return out;
    // The week's columns are those of entries, then those of activities (the
    // second "id" is the activity's own), then publish once more. The joined
    // activity id is null when no activities row matched.
    const QStringList columns = week->columns();
    qsizetype activityKey = -1;
    for (qsizetype i = 0, ids = 0; i < columns.size(); ++i)
        if (columns[i].compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && ++ids == 2) {
            activityKey = i;
            break;
        }
    QVector<QVector<QVariant>> kept;
    kept.reserve(week->rows().size());
    for (const QVector<QVariant>& row : week->rows()) {
        const bool known = activityKey >= 0 && activityKey < row.size() && row[activityKey].isValid() && !row[activityKey].isNull();
        if (known)
            kept << row;
        else
            ++out.leftOut;
    }
    out.records = std::make_shared<platform::db::RecordSet>(columns, std::move(kept));
    return out;
}

QString LeftOutNote(qint64 leftOut)
{
    if (leftOut <= 0)
        return QString();
    if (leftOut == 1)
        return QStringLiteral("1 entry has no known activity and is left out of publishing.");
    return QString::number(leftOut) + QStringLiteral(" entries have no known activity and are left out of publishing.");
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
