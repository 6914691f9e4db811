#pragma once
#include "bundles/ksBundle.h"

#include <QString>
#include <QVector>
#include <functional>

// Finds the bundles beside the program ("SharedSupport/Bundles") and those of
// the user ("Bundles" in the application-data folder), loads them, and runs a
// hook across every bundle that has it. One instance, made by the engine at
// start-up; used on the main thread (the scripts of StartHook run elsewhere).
class ksBundleManager {
public:
    // appFile: the program's executable file. appDataFolder: the user's
    // application-data folder; the empty text when there is none.
    ksBundleManager(const QString& appFile, const QString& appDataFolder);
    // Makes the bundle of one "info.plist"; the default constructs a ksBundle.
    using BundleMaker = std::function<ksBundlePtr(const QString& infoPlist)>;
    ksBundleManager(const QString& appFile, const QString& appDataFolder, BundleMaker maker);

    // Every bundle that loaded, at most one per name (case ignored), in load
    // order; a bundle that replaced an earlier one of its name stands last.
    QVector<ksBundlePtr> Bundles;

    // The first bundle whose name equals name, case ignored; null when none.
    ksBundlePtr BundleNamed(const QString& name) const;
    // The bundles that have the hook, in load order (a new list).
    QVector<ksBundlePtr> BundlesForHook(const QString& hook) const;
    // Loads every bundle folder directly inside folder.
    void LoadBundles(const QString& folder);
    // Runs the hook on every bundle that has it, each given the previous
    // bundle's result (the first the empty text); returns the last result. A
    // bundle whose run fails is logged and passes the text on unchanged.
    QString RunHook(const QString& hook, bool useCache);
    // Runs the hook as RunHook does, one bundle after the other, but on a
    // worker that keeps the main thread's step and time budgets, and returns
    // at once: the program goes on while the scripts run or wait (their boxes
    // and prompts come to the main thread; quitting stops them). done, when
    // given, gets the last result on the main thread once the last bundle has
    // ended; at once when no bundle has the hook.
    void StartHook(const QString& hook, bool useCache, std::function<void(const QString&)> done = {});

private:
    BundleMaker m_maker;
};
