#include "bundles/ksBundleManager.h"

#include "bundles/ksBundleThread.h"
#include "bundles/ksHookGuard.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <exception>
#include <memory>

namespace {

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString exceptionText(const std::exception& e)
{
    if (const auto* re = dynamic_cast<const platform::RuntimeException*>(&e)) {
        const QString message = re->Message();
        return message.isEmpty() ? re->TypeName() : re->TypeName() + QStringLiteral(": ") + message;
    }
    return QString::fromUtf8(e.what());
}

// The hook on each of the bundles in turn, each given the previous one's
// result; on whichever thread runs it.
QString runHookOn(const QVector<ksBundlePtr>& bundles, const QString& hook, bool useCache)
{
    QString result;
    for (const ksBundlePtr& b : bundles) {
        // A program that quits starts no further hook.
        if (ksHookGuard::Stopping())
            break;
        // A failing bundle must not keep the bundles after it from running.
        try {
            result = b->RunHook(hook, useCache, result);
        } catch (const std::exception& e) {
            ksBundle::LogApp(QStringLiteral("Error running hook ") + hook + QStringLiteral(" of bundle ") + b->Name
                             + QStringLiteral(": ") + exceptionText(e));
        }
        QThread::yieldCurrentThread();
    }
    return result;
}

} // namespace

ksBundleManager::ksBundleManager(const QString& appFile, const QString& appDataFolder)
    : ksBundleManager(appFile, appDataFolder, BundleMaker())
{
}

ksBundleManager::ksBundleManager(const QString& appFile, const QString& appDataFolder, BundleMaker maker)
    : m_maker(std::move(maker))
{
    if (!m_maker)
        m_maker = [](const QString& infoPlist) { return std::make_shared<ksBundle>(infoPlist); };
    ksBundle::LogApp(QStringLiteral("1/3 No application bundle to check for this platform"));

    const QString shared = QDir(QFileInfo(appFile).absolutePath()).filePath(QStringLiteral("SharedSupport"));
    ksBundle::LogApp(QStringLiteral("2/3 Check for Bundles folder at ") + nativePath(shared));
    const QString sharedBundles = QDir(shared).filePath(QStringLiteral("Bundles"));
    if (QFileInfo::exists(shared) && QFileInfo::exists(sharedBundles)) {
        ksBundle::LogApp(QStringLiteral("- Found Bundles folder, scanning: ") + nativePath(sharedBundles));
        LoadBundles(sharedBundles);
    }

    if (!appDataFolder.isEmpty() && QFileInfo::exists(appDataFolder)) {
        ksBundle::LogApp(QStringLiteral("3/3 Check for Bundles folder at ") + nativePath(appDataFolder));
        const QString userBundles = QDir(appDataFolder).filePath(QStringLiteral("Bundles"));
        if (QFileInfo::exists(userBundles)) {
            ksBundle::LogApp(QStringLiteral("- Found Bundles folder, scanning: ") + nativePath(userBundles));
            LoadBundles(userBundles);
        }
    } else {
        ksBundle::LogApp(QStringLiteral("3/3 No appDataItem to check"));
    }
}

void ksBundleManager::LoadBundles(const QString& folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.exists() || entry.suffix().compare(QLatin1String("ksbundle"), Qt::CaseInsensitive) != 0)
            continue;
        const QString info = QDir(entry.absoluteFilePath()).filePath(QStringLiteral("info.plist"));
        if (!entry.isDir() || !QFileInfo::exists(info))
            continue;

        // One bundle that cannot be read must not cost the user the others.
        ksBundlePtr bundle;
        try {
            bundle = m_maker(info);
        } catch (const std::exception& e) {
            ksBundle::LogApp(QStringLiteral("Unable to load bundle: ") + nativePath(entry.absoluteFilePath())
                             + QStringLiteral(" (") + exceptionText(e) + QLatin1Char(')'));
            continue;
        }
        if (!bundle || !bundle->Loaded) {
            ksBundle::LogApp(QStringLiteral("Unable to load bundle: ") + nativePath(entry.absoluteFilePath()));
            continue;
        }
        for (qsizetype i = 0; i < Bundles.size(); ++i) {
            if (Bundles[i]->Name.compare(bundle->Name, Qt::CaseInsensitive) == 0) {
                ksBundle::LogApp(QStringLiteral("Unload bundle: ") + Bundles[i]->Name + QStringLiteral(" from ")
                                 + nativePath(Bundles[i]->BundleItem));
                Bundles.removeAt(i);
                break;
            }
        }
        Bundles.append(bundle);
        ksBundle::LogApp(QStringLiteral("Loaded bundle: ") + bundle->Name + QStringLiteral(" from ")
                         + nativePath(entry.absoluteFilePath()));
    }
}

ksBundlePtr ksBundleManager::BundleNamed(const QString& name) const
{
    const QString wanted = name.toLower();
    for (const ksBundlePtr& b : Bundles) {
        if (b->Name.toLower() == wanted)
            return b;
    }
    return nullptr;
}

QVector<ksBundlePtr> ksBundleManager::BundlesForHook(const QString& hook) const
{
    QVector<ksBundlePtr> out;
    for (const ksBundlePtr& b : Bundles) {
        if (b->HasHook(hook))
            out.append(b);
    }
    return out;
}

QString ksBundleManager::RunHook(const QString& hook, bool useCache)
{
    return runHookOn(BundlesForHook(hook), hook, useCache);
}

void ksBundleManager::StartHook(const QString& hook, bool useCache, std::function<void(const QString&)> done)
{
    // The list is taken here, on the main thread; the worker touches only
    // the bundles in it.
    const QVector<ksBundlePtr> bundles = BundlesForHook(hook);
    if (bundles.isEmpty()) {
        if (done)
            done(QString());
        return;
    }
    auto thread = std::make_shared<ksBundleThread>(
        [bundles, hook, useCache] { return runHookOn(bundles, hook, useCache); }, hook);
    thread->KeepMainThreadBudgets = true;
    ksBundleThread::StartThen(std::move(thread), [done = std::move(done)](ksBundleThread& finished) {
        if (done)
            done(finished.Result());
    });
}
