#pragma once
#include "AppTestSupport.h"
#include "prefs/PrefsBundles.h"
#include "prefs/ksPreferences.h"
#include "prefs/ksPublishTranslation.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// A real engine in a temporary application-data folder (settings file and
// time database), a private XDG_CONFIG_HOME for the autostart entries, no
// bundles unless a test installs some, and the preferences window closed at
// the end.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        f = std::make_unique<EngineFixture>();
        f->engine().InitSettings();
        f->engine().InitTimeDatabase();
        prefs::resetJobListRunsForTesting();
        oldCalls = prefs::setBundleCalls({});
        oldSecret = ksPreferences::setSecretPrompt([this](const QString& prompt, QWidget*) {
            secretPrompts << prompt;
            return secretAnswers.isEmpty() ? QString() : secretAnswers.takeFirst();
        });
    }
    void TearDown() override
    {
        if (ksPreferences* w = ksPreferences::Existing())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prefs::setBundleCalls(std::move(oldCalls));
        ksPreferences::setSecretPrompt(std::move(oldSecret));
        prefs::resetJobListRunsForTesting();
        f.reset();
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    Engine& engine() { return f->engine(); }
    ksPreferences* open() { return ksPreferences::Instance(); }
    QStringList events() const { return f->analytics->hits; }
    void clearEvents() { f->analytics->hits.clear(); }

    static QStringList rowTexts(const QTreeWidget* list, int column = 0)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    static int selectedRow(const QTreeWidget* list)
    {
        const auto items = list->selectedItems();
        return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
    }

    // Loaded bundles for the window: name -> (hooks, settings). The job list
    // of a bundle with "entry:listJobs" comes from jobLists (a cached result
    // when cachedJobs holds the bundle, else a started run that the test
    // finishes through runs).
    struct FakeBundle {
        QStringList hooks;
        platform::Dictionary settings;
    };
    void installBundles(QList<std::pair<QString, FakeBundle>> bundles)
    {
        fakes = std::move(bundles);
        prefs::BundleCalls calls;
        calls.bundlesForHook = [this](const QString& hook) {
            QStringList out;
            for (const auto& [name, b] : fakes) {
                if (b.hooks.contains(hook, Qt::CaseInsensitive))
                    out << name;
            }
            return out;
        };
        calls.bundleSettings = [this](const QString& n) -> std::optional<platform::Dictionary> {
            for (const auto& [name, b] : fakes) {
                if (name.compare(n, Qt::CaseInsensitive) == 0)
                    return b.settings;
            }
            return std::nullopt;
        };
        calls.bundleHasHook = [this](const QString& n, const QString& hook) {
            for (const auto& [name, b] : fakes) {
                if (name.compare(n, Qt::CaseInsensitive) == 0)
                    return b.hooks.contains(hook, Qt::CaseInsensitive);
            }
            return false;
        };
        calls.prepareJobList = [this](const QString& target) -> std::optional<QString> {
            prepared << target;
            if (noBundleFor.contains(target))
                return std::nullopt;
            return cachedJobs.value(target);
        };
        calls.startJobList = [this](const QString& target, const QString& label, const prefs::JobListRunPtr& run) {
            started << target + QStringLiteral(" / ") + label;
            runs << run;
            return true;
        };
        prefs::setBundleCalls(std::move(calls));
    }

    QTemporaryDir config;
    bool hadConfig = false;
    QByteArray oldConfig;
    std::unique_ptr<EngineFixture> f;
    prefs::BundleCalls oldCalls;
    ksPreferences::SecretPrompt oldSecret;
    QStringList secretPrompts;
    QStringList secretAnswers;

    QList<std::pair<QString, FakeBundle>> fakes;
    QHash<QString, QString> cachedJobs; // destination -> cached output
    QStringList noBundleFor;            // destinations whose bundle look-up fails
    QStringList prepared;
    QStringList started;
    QList<prefs::JobListRunPtr> runs;
};
