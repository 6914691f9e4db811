#include "PrefsTestSupport.h"

#include <QComboBox>
#include <QTabWidget>

namespace {

platform::Dictionary settings(const QList<std::pair<QString, QVariant>>& entries)
{
    platform::Dictionary d;
    for (const auto& [k, v] : entries)
        d.setValue(k, v);
    return d;
}

} // namespace

class PublishTargetsPage : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        installBundles({{QStringLiteral("Timesheet"),
                         {{QStringLiteral("entry:publish")},
                          settings({{QStringLiteral("workspace"), QStringLiteral("main")}, {QStringLiteral("apiKey"), QString()}})}},
                        {QStringLiteral("Exporter"), {{QStringLiteral("entry:export")}, platform::Dictionary()}}});
    }
};

TEST_F(PublishTargetsPage, TheTypeComboOffersPublishingBundles)
{
    ksPreferences* w = open();
    ASSERT_EQ(w->cbAddTargetType()->count(), 1);
    EXPECT_EQ(w->cbAddTargetType()->itemText(0), QStringLiteral("Timesheet"));
}

TEST_F(PublishTargetsPage, AddingADestinationSeedsItsSettingsFromTheBundle)
{
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(1);
    clearEvents();
    f->prompter.queueInputAnswer(QStringLiteral("Timesheet|Office"));
    w->btnAddPublishTarget_Action();

    const auto boxes = f->prompter.inputBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, QStringLiteral("Select the type and enter a name for the new publish destination."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Add Publish Destination"));
    ASSERT_TRUE(boxes[0].list.has_value());
    EXPECT_EQ(*boxes[0].list, QStringList{QStringLiteral("Timesheet")});
    EXPECT_EQ(boxes[0].listLabel, QStringLiteral("Destination Type:"));
    EXPECT_EQ(boxes[0].valueLabel, QStringLiteral("Destination Name:"));

    EXPECT_EQ(rowTexts(w->lstPublishTargets()), QStringList{QStringLiteral("Office")});
    EXPECT_EQ(selectedRow(w->lstPublishTargets()), 0);
    EXPECT_EQ(engine().GetPublishTargets(),
              QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{\"workspace\":\"main\",\"apiKey\":\"\"}}]"));
    EXPECT_EQ(rowTexts(w->lstTargetSettings()), (QStringList{QStringLiteral("Workspace"), QStringLiteral("Api Key")}));
    EXPECT_EQ(events(), QStringList{QStringLiteral("event|Add Publish Target|App|1|Preferences-Button")});

    // The destination's settings are its own copy.
    w->selectedPublishTarget()->Settings.setValue(QStringLiteral("workspace"), QStringLiteral("other"));
    EXPECT_EQ(fakes[0].second.settings.Value(QStringLiteral("workspace")).toString(), QStringLiteral("main"));
}

TEST_F(PublishTargetsPage, AddingFailures)
{
    ksPreferences* w = open();
    // No type, or no name: the message, and no second prompt.
    for (const char* answer : {"|Office", "Timesheet|"}) {
        f->prompter.queueInputAnswer(QString::fromLatin1(answer));
        w->DoAddPublishTarget(QString());
    }
    EXPECT_EQ(f->prompter.messages(), (QStringList{QStringLiteral("Both a Destination Type and Destination Name are required."),
                                                   QStringLiteral("Both a Destination Type and Destination Name are required.")}));
    EXPECT_EQ(f->prompter.inputBoxes().size(), 2);

    // A type whose bundle is not loaded.
    f->prompter.queueInputAnswer(QStringLiteral("Gone|Office"));
    w->DoAddPublishTarget(QString());
    EXPECT_TRUE(f->messages().contains(QStringLiteral("Could not find the bundle named 'Gone'.")));
    EXPECT_EQ(f->logWindowShown, 1);
    EXPECT_EQ(w->lstPublishTargets()->topLevelItemCount(), 0);

    // A name cut at its first "|"; a duplicate in another case asks again,
    // with the chosen type as the field's default.
    f->prompter.queueInputAnswer(QStringLiteral("Timesheet|Acme|Billing"));
    w->DoAddPublishTarget(QString());
    EXPECT_EQ(rowTexts(w->lstPublishTargets()), QStringList{QStringLiteral("Acme")});
    f->prompter.queueInputAnswer(QStringLiteral("Timesheet|ACME"));
    f->prompter.queueAnswer(platform::DialogButton::Action);
    f->prompter.queueInputAnswer(QStringLiteral("Timesheet|Beta"));
    w->DoAddPublishTarget(QString());
    EXPECT_EQ(f->prompter.inputBoxes().last().defaultValue, QStringLiteral("Timesheet"));
    EXPECT_EQ(rowTexts(w->lstPublishTargets()), (QStringList{QStringLiteral("Acme"), QStringLiteral("Beta")}));
}

TEST_F(PublishTargetsPage, SettingsPaneShowsLabelsAndHidesTheTargetName)
{
    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{\"workspace\":\"w1\","
                                              "\"PUBLISHTARGETNAME\":\"x\",\"projectCode\":\"P\",\"URL\":\"u\",\"port\":8080}}]"));
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(1);
    ksPreferences::selectRow(w->lstPublishTargets(), 0);
    EXPECT_EQ(rowTexts(w->lstTargetSettings()),
              (QStringList{QStringLiteral("Workspace"), QStringLiteral("Project Code"), QStringLiteral(" U R L"), QStringLiteral("Port")}));
    EXPECT_EQ(rowTexts(w->lstTargetSettings(), 1), (QStringList{QStringLiteral("w1"), QStringLiteral("P"), QStringLiteral("u"), QStringLiteral("8080")}));
    EXPECT_EQ(w->lstTargetSettings()->topLevelItem(1)->data(0, Qt::UserRole).toString(), QStringLiteral("projectCode"));

    w->lstPublishTargets()->clearSelection();
    EXPECT_FALSE(w->controlVisible(w->lstTargetSettings()));
    EXPECT_EQ(w->lstTargetSettings()->topLevelItemCount(), 0);
}

TEST_F(PublishTargetsPage, EditingASetting)
{
    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{\"billable\":\"no\",\"port\":8080}}]"));
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(1);

    // Nothing selected: nothing asked.
    w->lstTargetSettings_DoubleClick();
    EXPECT_TRUE(f->prompter.inputBoxes().isEmpty());

    ksPreferences::selectRow(w->lstPublishTargets(), 0);
    ksPreferences::selectRow(w->lstTargetSettings(), 0);
    f->prompter.queueInputAnswer(QStringLiteral("TRUE"));
    w->lstTargetSettings_DoubleClick();
    ASSERT_EQ(f->prompter.inputBoxes().size(), 1);
    EXPECT_EQ(f->prompter.inputBoxes()[0].prompt, QStringLiteral("Enter a new value:"));
    EXPECT_EQ(f->prompter.inputBoxes()[0].defaultValue, QStringLiteral("no"));
    EXPECT_EQ(f->prompter.inputBoxes()[0].okCaption, QStringLiteral("Change"));
    EXPECT_EQ(w->lstTargetSettings()->topLevelItem(0)->text(1), QStringLiteral("TRUE"));
    EXPECT_EQ(engine().GetPublishTargets(),
              QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{\"billable\":true,\"port\":8080}}]"));

    // An empty answer keeps the old value; a number typed is stored as text.
    w->lstTargetSettings_DoubleClick();
    EXPECT_EQ(w->lstTargetSettings()->topLevelItem(0)->text(1), QStringLiteral("TRUE"));
    ksPreferences::selectRow(w->lstTargetSettings(), 1);
    f->prompter.queueInputAnswer(QStringLiteral("9090"));
    w->lstTargetSettings_DoubleClick();
    EXPECT_TRUE(engine().GetPublishTargets().contains(QStringLiteral("\"port\":\"9090\"")));
}

TEST_F(PublishTargetsPage, SecretSettingsAreMaskedAndAskedWithPasswordEcho)
{
    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{\"apiToken\":\"s3cr3t\"}}]"));
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(1);
    ksPreferences::selectRow(w->lstPublishTargets(), 0);
    ASSERT_EQ(w->lstTargetSettings()->topLevelItemCount(), 1);
    EXPECT_FALSE(w->lstTargetSettings()->topLevelItem(0)->text(1).contains(QStringLiteral("s3cr3t")));
    EXPECT_FALSE(w->lstTargetSettings()->topLevelItem(0)->text(1).isEmpty());

    ksPreferences::selectRow(w->lstTargetSettings(), 0);
    w->lstTargetSettings_DoubleClick(); // cancelled: kept
    EXPECT_TRUE(engine().GetPublishTargets().contains(QStringLiteral("s3cr3t")));
    secretAnswers << QStringLiteral("n3w");
    w->lstTargetSettings_DoubleClick();
    EXPECT_EQ(secretPrompts.size(), 2);
    EXPECT_TRUE(f->prompter.inputBoxes().isEmpty()); // never through the clear-text box
    EXPECT_TRUE(engine().GetPublishTargets().contains(QStringLiteral("\"apiToken\":\"n3w\"")));
    EXPECT_FALSE(w->lstTargetSettings()->topLevelItem(0)->text(1).contains(QStringLiteral("n3w")));
    for (const QString& line : f->messages())
        EXPECT_FALSE(line.contains(QStringLiteral("n3w")) || line.contains(QStringLiteral("s3cr3t"))) << line.toStdString();
}

TEST_F(PublishTargetsPage, RemovingADestinationKeepsTheMappings)
{
    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"A\",\"tag\":\"Timesheet\",\"settings\":{}},"
                                              "{\"name\":\"B\",\"tag\":\"Timesheet\",\"settings\":{}}]"));
    engine().SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"Admin\",\"publish\":true,\"mappings\":{\"A:Timesheet\":\"J1\"}}]"));
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(1);
    clearEvents();
    w->btnRemovePublishTarget_Action();
    EXPECT_EQ(events(), QStringList{QStringLiteral("event|Remove Publish Target|App|0|Preferences-Button")});

    ksPreferences::selectRow(w->lstPublishTargets(), 0);
    f->prompter.queueAnswer(platform::DialogButton::Action);
    w->btnRemovePublishTarget_Action();
    EXPECT_EQ(f->prompter.dialogs().last().message, QStringLiteral("Are you sure you want to remove the Publish Destination \"A\"?"));
    EXPECT_EQ(rowTexts(w->lstPublishTargets()), QStringList{QStringLiteral("B")});
    EXPECT_EQ(selectedRow(w->lstPublishTargets()), 0);
    EXPECT_TRUE(w->controlVisible(w->lstTargetSettings()));
    EXPECT_EQ(engine().GetPublishTargets(), QStringLiteral("[{\"name\":\"B\",\"tag\":\"Timesheet\",\"settings\":{}}]"));
    EXPECT_TRUE(engine().GetActivities().contains(QStringLiteral("\"A:Timesheet\":\"J1\"")));

    f->prompter.queueAnswer(platform::DialogButton::Action);
    w->btnRemovePublishTarget_Action();
    EXPECT_EQ(w->lstPublishTargets()->topLevelItemCount(), 0);
    EXPECT_FALSE(w->controlVisible(w->lstTargetSettings()));
    EXPECT_EQ(engine().GetPublishTargets(), QStringLiteral("{}"));
}
