// What a user types for a publish destination in the preferences window is
// what the bundle's publish script reads: the real preferences window, the
// real entry browser's "Publish Now", a real bundle whose script logs the
// settings it was given.
#include "AppTestSupport.h"
#include "../bundles/BundleTestSupport.h"
#include "app/PublishAdapter.h"
#include "bundles/ksBundle.h"
#include "bundles/ksBundleManager.h"
#include "capture/ActivityLists.h"
#include "capture/CaptureSetup.h"
#include "capture/TimeEntries.h"
#include "entries/EntryBrowserHooks.h"
#include "entries/PublishBundle.h"
#include "entries/ksEntryBrowser.h"
#include "entries/ksEntryBrowserPublish.h"
#include "prefs/PrefsBundleHost.h"
#include "prefs/PrefsBundles.h"
#include "prefs/ksPreferences.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Double-clicks the settings row of that setting.
void doubleClickSetting(QTreeWidget* list, const QString& key)
{
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
            row = list->topLevelItem(i);
    ASSERT_TRUE(row) << key.toStdString();
    list->setCurrentItem(row);
    ASSERT_TRUE(list->isVisible()) << key.toStdString();
    // The list's own double-click signal, which the window's handler takes.
    Q_EMIT list->itemDoubleClicked(row, 1);
}

QStringList scriptLines(Engine& e)
{
    QStringList out;
    for (const QString& line : e.AppLog.snapshot()) {
        const qsizetype at = line.indexOf(QStringLiteral("[Script] got "));
        if (at >= 0)
            out << line.mid(at + 13);
    }
    return out;
}

// Settings, time.db and the stores, as after start-up, with the activity
// Coding (101) in time.db.
void startWithCoding(Engine& e)
{
    e.InitSettings();
    e.InitTimeDatabase();
    capture::CreateStores(e);
    e.TimeDB->SQLExecute(QStringLiteral("INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES (101, 'Coding', 1, '{}', 0, '')"));
}

TEST(PublishSettings, TypedValuesReachThePublishScriptAndDefaultsStay)
{
    QTemporaryDir config;
    const testsupport::EnvScope configHome("XDG_CONFIG_HOME", config.path().toUtf8().constData());
    {
        EngineFixture f;
        Engine& e = f.engine();
        startWithCoding(e);
        e.SetActivities(QStringLiteral(R"([{"name":"Coding","id":101}])"));
        e.WeekStart = 2;
        e.TimeEntries->SetEntry(QStringLiteral("2024-03-05 09:00:00"), 101, QStringLiteral("design"), 1.5);
        e.TimeDB->SQLExecute(QStringLiteral("COMMIT"));

        // The bundle declares three settings; the user types two of them.
        const QString bundle = QDir(f.folder()).filePath(QStringLiteral("Bundles/Sheet.ksbundle"));
        bundletest::makeBundle(bundle, QStringLiteral("Sheet"),
                               {{QStringLiteral("entry:publish"), QStringLiteral("publish.xs")}}, {},
                               {{QStringLiteral("Workspace"), QString()},
                                {QStringLiteral("Project Name"), QString()},
                                {QStringLiteral("Base URL"), QStringLiteral("https://127.0.0.1:9/api")}});
        bundletest::writeFile(QDir(bundle).filePath(QStringLiteral("publish.xs")),
                              "Log(\"got Workspace=\" + Setting(\"Workspace\"))\n"
                              "Log(\"got Project Name=\" + Setting(\"Project Name\"))\n"
                              "Log(\"got Base URL=\" + Setting(\"Base URL\"))\n"
                              "Log(\"got workspace=\" + Setting(\"workspace\"))\n"
                              "Log(\"got projectName=\" + Setting(\"projectName\"))\n"
                              "Log(\"got baseURL=\" + Setting(\"baseURL\"))\n"
                              "Log(\"got target=\" + Setting(\"publishTargetName\"))\n"
                              "ScriptComplete(kNoError)\n");
        e.BundleManager = std::make_shared<ksBundleManager>(QCoreApplication::applicationFilePath(), f.folder());
        ASSERT_TRUE(e.BundleManager->BundleNamed(QStringLiteral("Sheet")));

        // Wired as the program wires them at start.
        auto manager = [&e] { return e.BundleManager.get(); };
        prefs::InstallBundleHost(manager, [&e](const QString& name, platform::Dictionary* laid) { return e.GetPublishBundle(name, laid); });
        InstallPublishBundles();

        // Preferences: "+", type and name, then the two values.
        ksPreferences* prefsWindow = ksPreferences::Instance();
        prefsWindow->show();
        prefsWindow->TabPanel1()->setCurrentIndex(1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(prefsWindow));
        f.prompter.queueInputAnswer(QStringLiteral("Sheet|Work"));
        prefsWindow->btnAddPublishTarget()->click();
        QTreeWidget* settings = prefsWindow->lstTargetSettings();
        ASSERT_EQ(settings->topLevelItemCount(), 3);
        f.prompter.queueInputAnswer(QStringLiteral("Main"));
        doubleClickSetting(settings, QStringLiteral("Workspace"));
        f.prompter.queueInputAnswer(QStringLiteral("P1"));
        doubleClickSetting(settings, QStringLiteral("Project Name"));
        ASSERT_EQ(f.prompter.inputBoxes().size(), 3);
        EXPECT_EQ(e.GetPublishTargets(),
                  QStringLiteral(R"([{"name":"Work","tag":"Sheet","settings":{"Workspace":"Main","Project Name":"P1","Base URL":"https://127.0.0.1:9/api"}}])"));

        // The entry browser: the week, the destination, "Publish Now".
        ksEntryBrowser* browser = ksEntryBrowser::Instance();
        browser->show();
        const int week = browser->popWeek()->findText(QStringLiteral("2024-03-04 - 2024-03-10"));
        ASSERT_GE(week, 0);
        browser->popWeek()->setCurrentIndex(week);
        ksEntryBrowserPublish* pane = browser->Publish;
        ASSERT_TRUE(pane);
        pane->popPublishTargets()->setCurrentIndex(pane->popPublishTargets()->findText(QStringLiteral("Work")));
        ASSERT_TRUE(pane->btnPublish()->isEnabled());
        pane->btnPublish()->click();
        // Under the names the bundle declares and under their converted names.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scriptLines(e).size() >= 7; }, 30000)) << scriptLines(e).join('\n').toStdString();
        EXPECT_EQ(scriptLines(e), (QStringList{QStringLiteral("Workspace=Main"), QStringLiteral("Project Name=P1"),
                                               QStringLiteral("Base URL=https://127.0.0.1:9/api"), QStringLiteral("workspace=Main"),
                                               QStringLiteral("projectName=P1"), QStringLiteral("baseURL=https://127.0.0.1:9/api"),
                                               QStringLiteral("target=Work")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.prompter.messages().contains(QStringLiteral("Publishing complete.")); }, 30000))
            << f.prompter.messages().join('\n').toStdString();

        // A second destination of the bundle, added after the publication,
        // starts from the bundle's own defaults, not from the first one's values.
        f.prompter.queueInputAnswer(QStringLiteral("Sheet|Home"));
        prefsWindow->btnAddPublishTarget()->click();
        QStringList values;
        for (int i = 0; i < settings->topLevelItemCount(); ++i)
            values << settings->topLevelItem(i)->data(0, Qt::UserRole).toString() + QLatin1Char('=') + settings->topLevelItem(i)->text(1);
        EXPECT_EQ(values, (QStringList{QStringLiteral("Workspace="), QStringLiteral("Project Name="),
                                       QStringLiteral("Base URL=https://127.0.0.1:9/api")}));
        const QString targets = e.GetPublishTargets();
        EXPECT_TRUE(targets.contains(QStringLiteral(R"({"name":"Home","tag":"Sheet","settings":{"Workspace":"","Project Name":"","Base URL":"https://127.0.0.1:9/api"}})")))
            << targets.toStdString();

        browser->close();
        delete browser;
        for (QComboBox* m : modScreenshots::JobLists())
            modScreenshots::JobListClosed(m);
        prefsWindow->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prefs::setBundleCalls({});
        entries::SetPublishBundleProvider({});
        entries::Hooks() = {};
    }
}

// The publish pane's note on entries without a known activity follows the
// activities while the entry browser stays open. Here time.db lacks the row
// of a listed activity (Review, 102); the next save of the activities in
// the preferences window writes it, and the note counts again.
TEST(PublishSettings, TheLeftOutNoteFollowsTheActivitiesChangedInPreferences)
{
    QTemporaryDir config;
    const testsupport::EnvScope configHome("XDG_CONFIG_HOME", config.path().toUtf8().constData());
    {
        EngineFixture f;
        Engine& e = f.engine();
        startWithCoding(e);
        e.SetActivities(QStringLiteral(R"([{"name":"Coding","id":101},{"name":"Review","id":102}])"));
        e.WeekStart = 2;
        e.TimeEntries->SetEntry(QStringLiteral("2024-03-05 09:00:00"), 101, QStringLiteral("design"), 1.5);
        e.TimeEntries->SetEntry(QStringLiteral("2024-03-05 11:00:00"), 102, QStringLiteral("review a"), 1);
        e.TimeEntries->SetEntry(QStringLiteral("2024-03-06 09:00:00"), 102, QStringLiteral("review b"), 1);
        e.TimeEntries->SetEntry(QStringLiteral("2024-03-07 09:00:00"), 0, QStringLiteral("no activity"), 1);
        e.TimeDB->SQLExecute(QStringLiteral("COMMIT"));

        ksEntryBrowser* browser = ksEntryBrowser::Instance();
        browser->show();
        const int week = browser->popWeek()->findText(QStringLiteral("2024-03-04 - 2024-03-10"));
        ASSERT_GE(week, 0);
        browser->popWeek()->setCurrentIndex(week);
        ASSERT_TRUE(browser->Publish);
        EXPECT_EQ(browser->Publish->lblLeftOut()->text(),
                  QStringLiteral("3 entries have no known activity and are left out of publishing."));

        // Preferences, while the browser stays open: "+" and a name.
        ksPreferences* prefsWindow = ksPreferences::Instance();
        prefsWindow->show();
        prefsWindow->TabPanel1()->setCurrentIndex(2);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(prefsWindow));
        f.prompter.queueInputAnswer(QStringLiteral("Meeting"));
        prefsWindow->btnAddActivity()->click();
        ASSERT_EQ(prefsWindow->lstActivities()->topLevelItemCount(), 3);

        ksEntryBrowserPublish* pane = browser->Publish;
        EXPECT_EQ(pane->lblLeftOut()->text(), QStringLiteral("1 entry has no known activity and is left out of publishing."));
        EXPECT_FALSE(pane->lblLeftOut()->isHidden());
        // The week's rows were not built again for it.
        EXPECT_EQ(browser->Publish, pane);

        browser->close();
        delete browser;
        for (QComboBox* m : modScreenshots::JobLists())
            modScreenshots::JobListClosed(m);
        prefsWindow->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
