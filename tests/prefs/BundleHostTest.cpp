#include "PrefsTestSupport.h"

#include "app/PublishTargets.h"
#include "bundles/ksBundleManager.h"
#include "prefs/PrefsBundleHost.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>

// A real bundle folder whose "entry:listJobs" hook prints three jobs, loaded
// by the bundle manager and run on a bundle thread.
TEST_F(PrefsTest, JobListFromARealBundle)
{
    QTemporaryDir bundles;
    ASSERT_TRUE(bundles.isValid());
    const QString folder = QDir(bundles.path()).filePath(QStringLiteral("Tracker.ksbundle"));
    QDir().mkpath(folder + QStringLiteral("/scripts"));
    {
        QFile plist(folder + QStringLiteral("/info.plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "\t<key>name</key>\n\t<string>Tracker</string>\n"
                    "\t<key>uuid</key>\n\t<string>1234-tracker</string>\n"
                    "\t<key>settings</key>\n\t<dict>\n\t\t<key>workspace</key>\n\t\t<string>w</string>\n\t</dict>\n"
                    "\t<key>hooks</key>\n\t<dict>\n"
                    "\t\t<key>entry:listJobs</key>\n\t\t<string>scripts/jobs.xs</string>\n"
                    "\t\t<key>entry:publish</key>\n\t\t<string>scripts/jobs.xs</string>\n"
                    "\t</dict>\n</dict>\n</plist>\n");
        QFile script(folder + QStringLiteral("/scripts/jobs.xs"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("PrintLn(\"Build\")\nPrintLn(\"Design \" + Setting(\"workspace\"))\nPrintLn(\"Test\")\n");
    }
    ksBundleManager manager(QDir(bundles.path()).filePath(QStringLiteral("kestrome")), QString());
    manager.LoadBundles(bundles.path());
    ASSERT_TRUE(manager.BundleNamed(QStringLiteral("tracker")));

    prefs::InstallBundleHost([&manager] { return &manager; }, [this, &manager](const QString& target, platform::Dictionary* laidSettings) -> ksBundlePtr {
        const auto laid = PublishTargets::LayOverBundle(engine().GetPublishTargets(), target, [&manager](const QString& tag) -> std::optional<platform::Dictionary> {
            const ksBundlePtr b = manager.BundleNamed(tag);
            return b ? std::optional<platform::Dictionary>(b->DeclaredSettings) : std::nullopt;
        });
        const ksBundlePtr b = laid ? manager.BundleNamed(laid->bundleName) : nullptr;
        if (b) {
            b->SetSettings(laid->settings);
            *laidSettings = laid->settings;
        }
        return b;
    });

    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Tracker\",\"settings\":{\"workspace\":\"Alpha\"}}]"));
    engine().SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"Admin\",\"publish\":true,\"mappings\":{\"Office:Tracker\":\"design alpha\"}}]"));
    ksPreferences* w = open();
    EXPECT_EQ(w->cbAddTargetType()->count(), 1);
    w->TabPanel1()->setCurrentIndex(2);
    ksPreferences::selectRow(w->lstActivities(), 0);
    ASSERT_EQ(w->PublishTranslations.size(), 1);
    ksPublishTranslation* r = w->PublishTranslations[0];
    EXPECT_FALSE(r->popMenu()->isHidden());
    ASSERT_TRUE(r->BundleThread);

    EXPECT_TRUE(QTest::qWaitFor([r] { return r->popMenu()->count() > 0; }, 10000));
    ASSERT_EQ(r->popMenu()->count(), 4);
    EXPECT_EQ(r->popMenu()->itemText(1), QStringLiteral("Design Alpha"));
    EXPECT_EQ(r->popMenu()->currentIndex(), 1);
    EXPECT_EQ(r->Activity->Mappings.Value(QStringLiteral("Office:Tracker")).toString(), QStringLiteral("Design Alpha"));

    // The next showing takes the list from the bundle's cache.
    w->DisplayActivity(nullptr);
    w->DisplayActivity(w->selectedActivity());
    ASSERT_EQ(w->PublishTranslations.size(), 1);
    ASSERT_TRUE(w->PublishTranslations[0]->BundleThread);
    EXPECT_TRUE(w->PublishTranslations[0]->BundleThread->isComplete());

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Progress windows close by themselves; do not leave them for other tests.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("wBundle"))
            top->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
