#include "PrefsTestSupport.h"


#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

class MappingRows : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Tracker\",\"settings\":{}},"
                                                  "{\"name\":\"Home\",\"tag\":\"Plain\",\"settings\":{}},"
                                                  "{\"name\":\"Lost\",\"tag\":\"Missing\",\"settings\":{}}]"));
        engine().SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"Admin\",\"publish\":false,\"mappings\":"
                                              "{\"Office:Tracker\":\"design\",\"Lost:Missing\":\"L1\",\"Other:Tracker\":\"x\"}}]"));
        installBundles({{QStringLiteral("Tracker"), {{QStringLiteral("entry:listJobs")}, platform::Dictionary()}},
                        {QStringLiteral("Plain"), {{QStringLiteral("entry:publish")}, platform::Dictionary()}}});
    }
    ksPreferences* showAdmin()
    {
        ksPreferences* w = open();
        w->TabPanel1()->setCurrentIndex(2);
        ksPreferences::selectRow(w->lstActivities(), 0);
        return w;
    }
    ksPublishTranslation* row(ksPreferences* w, const QString& target)
    {
        for (ksPublishTranslation* r : w->PublishTranslations) {
            if (r->PublishTargetName == target)
                return r;
        }
        return nullptr;
    }
};

TEST_F(MappingRows, OneRowPerDestinationUnderTheCaption)
{
    cachedJobs.insert(QStringLiteral("Office"), QStringLiteral("A\r\n"));
    ksPreferences* w = showAdmin();
    ASSERT_EQ(w->PublishTranslations.size(), 3);
    // Rows follow the destination list's order (sorted by name).
    EXPECT_EQ(w->PublishTranslations[0]->PublishTargetName, QStringLiteral("Home"));
    const QLabel* caption = w->lblPublishTranslations();
    const int top = caption->y() + caption->height();
    for (int i = 0; i < 3; ++i) {
        const QRect g = w->PublishTranslations[i]->geometry();
        EXPECT_EQ(g, QRect(caption->x(), top + 30 * i, w->width() - 212 - 50, 25)) << i;
    }
    EXPECT_EQ(w->PublishTranslations[0]->lblLabel()->text(), QStringLiteral("Home:"));
    // An activity that does not publish still gets every row; showing it
    // stores nothing.
    EXPECT_FALSE(w->chkActPublish()->isChecked());

    // Another activity, or none, replaces the rows.
    w->DisplayActivity(nullptr);
    EXPECT_TRUE(w->PublishTranslations.isEmpty());
    EXPECT_FALSE(w->controlVisible(w->chkActPublish()));
}

TEST_F(MappingRows, TextFieldForBundlesWithoutAJobList)
{
    ksPreferences* w = showAdmin();
    const QString before = engine().GetActivities();
    ksPublishTranslation* plain = row(w, QStringLiteral("Home"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->txtValue()->isHidden());
    EXPECT_TRUE(plain->popMenu()->isHidden());
    EXPECT_EQ(plain->txtValue()->text(), QString());
    EXPECT_EQ(plain->txtValue()->placeholderText(), QStringLiteral("Blank for activity name"));
    EXPECT_FALSE(plain->tJobListTimer()->isActive());

    // A destination whose bundle is not loaded shows its mapping in a text
    // field and leaves it alone.
    ksPublishTranslation* lost = row(w, QStringLiteral("Lost"));
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->txtValue()->isHidden());
    EXPECT_EQ(lost->txtValue()->text(), QStringLiteral("L1"));
    EXPECT_EQ(engine().GetActivities(), before);
    EXPECT_FALSE(prepared.contains(QStringLiteral("Lost")));

    plain->txtValue()->setText(QStringLiteral("Home job"));
    plain->txtValue_LostFocus();
    EXPECT_TRUE(engine().GetActivities().contains(QStringLiteral("\"Home:Plain\":\"Home job\"")));
    // A mapping typed and not yet left is stored when the rows close.
    QApplication::setActiveWindow(w);
    plain = row(w, QStringLiteral("Home"));
    plain->txtValue()->setFocus();
    plain->txtValue()->setText(QStringLiteral("Typed"));
    w->TabPanel1()->setCurrentIndex(0);
    EXPECT_TRUE(w->PublishTranslations.isEmpty());
    EXPECT_TRUE(engine().GetActivities().contains(QStringLiteral("\"Home:Plain\":\"Typed\"")));
    // The mapping of another destination under the same bundle is kept.
    EXPECT_TRUE(engine().GetActivities().contains(QStringLiteral("\"Other:Tracker\":\"x\"")));
}

TEST_F(MappingRows, CachedJobListFillsThePopUpAndSelectsTheMappingIgnoringCase)
{
    cachedJobs.insert(QStringLiteral("Office"), QStringLiteral("Build\r\nDesign\r\nTest\r\n"));
    ksPreferences* w = showAdmin();
    ksPublishTranslation* office = row(w, QStringLiteral("Office"));
    ASSERT_TRUE(office);
    EXPECT_FALSE(office->popMenu()->isHidden());
    EXPECT_TRUE(started.isEmpty()); // no run, no progress window
    EXPECT_EQ(office->popMenu()->count(), 0);

    office->tJobListTimer_Action();
    EXPECT_EQ(office->popMenu()->count(), 4);
    EXPECT_EQ(office->popMenu()->itemText(3), QString());
    EXPECT_EQ(office->popMenu()->currentText(), QStringLiteral("Design"));
    EXPECT_FALSE(office->tJobListTimer()->isActive());
    // The list's own spelling is taken (the engine sees no change in a text
    // that differs only in case, so the settings keep the old spelling).
    EXPECT_EQ(office->Activity->Mappings.Value(QStringLiteral("Office:Tracker")).toString(), QStringLiteral("Design"));

    office->popMenu()->setCurrentIndex(3);
    EXPECT_TRUE(engine().GetActivities().contains(QStringLiteral("\"Office:Tracker\":\"\"")));
}

TEST_F(MappingRows, AnUnlistedMappingSelectsNothingAndStays)
{
    cachedJobs.insert(QStringLiteral("Office"), QStringLiteral("Build\r\nTest\r\n"));
    ksPreferences* w = showAdmin();
    const QString before = engine().GetActivities();
    ksPublishTranslation* office = row(w, QStringLiteral("Office"));
    ASSERT_TRUE(office);
    office->tJobListTimer_Action();
    EXPECT_EQ(office->popMenu()->currentIndex(), -1);
    EXPECT_EQ(engine().GetActivities(), before);
}

TEST_F(MappingRows, WithoutABundleForTheDestinationTheRowKeepsATextField)
{
    noBundleFor << QStringLiteral("Office");
    ksPreferences* w = showAdmin();
    ksPublishTranslation* office = row(w, QStringLiteral("Office"));
    ASSERT_TRUE(office);
    EXPECT_FALSE(office->txtValue()->isHidden());
    EXPECT_TRUE(office->popMenu()->isHidden());
    EXPECT_EQ(office->txtValue()->text(), QStringLiteral("design"));
}

TEST_F(MappingRows, TwoDestinationsOnOneBundleShareOneRun)
{
    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Tracker\",\"settings\":{}},"
                                              "{\"name\":\"Studio\",\"tag\":\"tracker\",\"settings\":{}}]"));
    ksPreferences* w = showAdmin();
    ASSERT_EQ(w->PublishTranslations.size(), 2);
    EXPECT_EQ(started, QStringList{QStringLiteral("Office / Tracker::entry:listJobs")});
    EXPECT_EQ(prepared, QStringList{QStringLiteral("Office")});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(w->PublishTranslations[0]->BundleThread, w->PublishTranslations[1]->BundleThread);

    // The pop-ups stay empty until the run completes.
    for (ksPublishTranslation* r : w->PublishTranslations) {
        r->tJobListTimer_Action();
        EXPECT_EQ(r->popMenu()->count(), 0);
    }
    runs[0]->finish(QStringLiteral("Design\r\n"));
    for (ksPublishTranslation* r : w->PublishTranslations) {
        r->tJobListTimer_Action();
        EXPECT_EQ(r->popMenu()->count(), 2);
    }
    EXPECT_EQ(w->PublishTranslations[0]->popMenu()->currentText(), QStringLiteral("Design"));

    // A finished run is not joined again: the next request asks afresh.
    w->DisplayActivity(nullptr);
    ksPreferences::selectRow(w->lstActivities(), -1);
    ksPreferences::selectRow(w->lstActivities(), 0);
    EXPECT_EQ(prepared.size(), 2);
}

