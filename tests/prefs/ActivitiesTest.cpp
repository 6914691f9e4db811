#include "PrefsTestSupport.h"
#include "OtherProgram.h"
#include "prefs/ActivityRows.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>

namespace {

QString activitiesJson(const QStringList& names)
{
    QStringList parts;
    qint64 id = 101;
    for (const QString& n : names)
        parts << QStringLiteral("{\"id\":%1,\"name\":\"%2\",\"publish\":true,\"mappings\":{}}").arg(id++).arg(n);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

qint64 dbActivityCount(Engine& e)
{
    auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM activities"));
    return rs ? rs->IdxField(1).toLongLong() : -1;
}

} // namespace

TEST_F(PrefsTest, StoredActivitiesComeBackSortedAndAreWrittenInRowOrder)
{
    engine().SetActivities(activitiesJson({QStringLiteral("Zeta"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    ksPreferences* w = open();
    EXPECT_EQ(rowTexts(w->lstActivities()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Zeta")}));
    const QString json = w->ActivitiesToJson();
    EXPECT_TRUE(json.startsWith(QStringLiteral("[{\"id\":102,\"name\":\"Alpha\"")));
    EXPECT_LT(json.indexOf(QStringLiteral("Beta")), json.indexOf(QStringLiteral("Zeta")));
    // Every listed activity's database row is written.
    EXPECT_EQ(dbActivityCount(engine()), 3);
}

TEST_F(PrefsTest, UnreadableStoredTextsLeaveTheListsEmpty)
{
    engine().SetActivities(QStringLiteral("word"));
    ksPreferences* w = open();
    EXPECT_EQ(w->lstActivities()->topLevelItemCount(), 0);
    EXPECT_FALSE(w->Loading);
    w->ActivitiesFromJson(QStringLiteral("[{\"name\":\"No id\"},{\"id\":7,\"name\":\"Kept\"}]"));
    EXPECT_FALSE(w->Loading);
    EXPECT_EQ(rowTexts(w->lstActivities()), QStringList{QStringLiteral("Kept")});
    EXPECT_TRUE(f->messages().contains(QStringLiteral("Skipped a stored activity without an id or a name.")));
}

TEST_F(PrefsTest, AddingAnActivity)
{
    engine().SetActivities(activitiesJson({QStringLiteral("Zeta")}));
    ASSERT_EQ(engine().GetLastActivityId(), 100);
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(2);
    clearEvents();
    f->prompter.queueInputAnswer(QStringLiteral("Alpha"));
    w->btnAddActivity_Action();

    const auto boxes = f->prompter.inputBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, QStringLiteral("Enter a name for the new activity."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Add Activity"));
    EXPECT_EQ(boxes[0].okCaption, QStringLiteral("Create"));
    EXPECT_EQ(rowTexts(w->lstActivities()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zeta")}));
    EXPECT_EQ(selectedRow(w->lstActivities()), 0);
    // Zeta has 101 already, although the counter says 100.
    EXPECT_EQ(engine().GetLastActivityId(), 102);
    ASSERT_TRUE(w->selectedActivity());
    EXPECT_EQ(w->selectedActivity()->ID, 102);
    EXPECT_TRUE(w->selectedActivity()->Publish);
    EXPECT_TRUE(w->controlVisible(w->chkActPublish()));
    EXPECT_TRUE(engine().GetActivities().contains(QStringLiteral("{\"id\":102,\"name\":\"Alpha\",\"publish\":true,\"mappings\":{}}")));
    EXPECT_EQ(events(), (QStringList{QStringLiteral("event|Add Activity|App|1|Preferences-Button"),
                                     QStringLiteral("event|Added Activity|App|1|Preferences-Set")}));
}

// A counter behind time.db (the settings file started afresh, or an older
// copy restored): "+" gives an id that no activity row and no entry carries,
// and stores the counter as it; the entries keep their activity.
TEST_F(PrefsTest, ANewActivityNeverTakesAnIdThatTimeDbCarries)
{
    struct Case {
        const char* name;
        qint64 counter;
        qint64 entryActivity;    // 0: no entry
        qint64 activityRow;      // 0: no activities row
        qint64 expected;
    };
    const Case cases[] = {
        {"entries of 103, counter 100", 100, 103, 0, 104},
        {"an activities row of 107, counter 100", 100, 103, 107, 108},
        {"counter ahead of time.db", 120, 103, 107, 121},
        {"empty time.db", 100, 0, 0, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown(); // a fresh settings file and time.db for each case
        SetUp();
        ASSERT_EQ(engine().GetLastActivityId(), 100);
        engine().SetLastActivityId(c.counter);
        ASSERT_EQ(engine().GetLastActivityId(), c.counter);
        if (c.entryActivity)
            engine().TimeDB->SQLExecute(QStringLiteral("INSERT INTO entries (dateTime, duration, activityId, entry) "
                                                       "VALUES ('2024-03-05 09:00:00', 1, %1, 'booked')").arg(c.entryActivity));
        if (c.activityRow)
            engine().TimeDB->SQLExecute(QStringLiteral("INSERT INTO activities (id, name, publish, mappings) "
                                                       "VALUES (%1, 'Old', 1, '{}')").arg(c.activityRow));
        ASSERT_FALSE(engine().TimeDB->Error()) << engine().TimeDB->ErrorMessage().toStdString();

        ksPreferences* w = open();
        w->TabPanel1()->setCurrentIndex(2);
        f->prompter.queueInputAnswer(QStringLiteral("Writing"));
        w->btnAddActivity()->click();

        ASSERT_TRUE(w->selectedActivity());
        EXPECT_EQ(w->selectedActivity()->ID, c.expected);
        EXPECT_EQ(engine().GetLastActivityId(), c.expected);
        EXPECT_TRUE(engine().GetActivities().contains(QStringLiteral("{\"id\":%1,\"name\":\"Writing\"").arg(c.expected)));
        EXPECT_TRUE(f->readPrefs().contains(QByteArray("lastActivityID\t") + QByteArray::number(c.expected) + "\n"))
            << f->readPrefs().constData();
        auto rs = engine().TimeDB->SQLSelect(QStringLiteral("SELECT name FROM activities WHERE id = %1").arg(c.expected));
        ASSERT_TRUE(rs && !rs->EOF_());
        EXPECT_EQ(rs->IdxField(1).toString(), QStringLiteral("Writing"));
        if (c.entryActivity) {
            auto entry = engine().TimeDB->SQLSelect(QStringLiteral("SELECT activityId FROM entries"));
            ASSERT_TRUE(entry && !entry->EOF_());
            EXPECT_EQ(entry->IdxField(1).toLongLong(), c.entryActivity);
        }
    }
}

TEST_F(PrefsTest, AddingADuplicateNameInAnotherCaseAsksAgain)
{
    engine().SetActivities(activitiesJson({QStringLiteral("Meeting")}));
    ksPreferences* w = open();
    const QString before = engine().GetActivities();

    // meeting -> name-used box -> Cancel: nothing added.
    f->prompter.queueInputAnswer(QStringLiteral("meeting"));
    w->DoAddActivity(QString());
    ASSERT_EQ(f->prompter.dialogs().size(), 1);
    EXPECT_EQ(f->prompter.dialogs()[0].message, QStringLiteral("That name has already been used, please enter a unique name."));
    EXPECT_EQ(f->prompter.dialogs()[0].actionCaption, QStringLiteral("Enter New Name"));
    EXPECT_EQ(f->prompter.dialogs()[0].icon, platform::MessageDialogSpec::Icon::Caution);
    EXPECT_EQ(w->lstActivities()->topLevelItemCount(), 1);
    EXPECT_EQ(engine().GetActivities(), before);
    EXPECT_EQ(engine().GetLastActivityId(), 100);

    // MEETING -> box -> Enter New Name -> "Meeting " (trailing blank) is new.
    f->prompter.queueInputAnswer(QStringLiteral("MEETING"));
    f->prompter.queueAnswer(platform::DialogButton::Action);
    f->prompter.queueInputAnswer(QStringLiteral("Meeting "));
    w->DoAddActivity(QString());
    EXPECT_EQ(f->prompter.inputBoxes().size(), 3);
    EXPECT_EQ(rowTexts(w->lstActivities()), (QStringList{QStringLiteral("Meeting"), QStringLiteral("Meeting ")}));

    // Cancel on the prompt adds nothing.
    w->DoAddActivity(QString());
    EXPECT_EQ(w->lstActivities()->topLevelItemCount(), 2);
}

TEST_F(PrefsTest, RemovingAnActivityMovesTheSelection)
{
    struct Case {
        int remove;
        QStringList left;
        int selected;
    };
    const Case cases[] = {
        {0, {QStringLiteral("B"), QStringLiteral("C")}, 0},
        {1, {QStringLiteral("A"), QStringLiteral("C")}, 0},
        {2, {QStringLiteral("A"), QStringLiteral("B")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        engine().SetActivities(activitiesJson({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        ksPreferences* w = open();
        w->TabPanel1()->setCurrentIndex(2);
        ksPreferences::selectRow(w->lstActivities(), c.remove);
        clearEvents();
        f->prompter.queueAnswer(platform::DialogButton::Action);
        w->btnRemoveActivity_Action();
        EXPECT_EQ(rowTexts(w->lstActivities()), c.left);
        EXPECT_EQ(selectedRow(w->lstActivities()), c.selected);
        ASSERT_TRUE(w->selectedActivity());
        EXPECT_EQ(w->selectedActivity()->Activity, c.left[c.selected]);
        EXPECT_FALSE(engine().GetActivities().contains(QStringLiteral("\"") + QString(QChar('A' + c.remove)) + QStringLiteral("\"")));
        EXPECT_EQ(events(), QStringList{QStringLiteral("event|Remove Activity|App|1|Preferences-Button")});
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // No database row is deleted.
    EXPECT_EQ(dbActivityCount(engine()), 3);
}

TEST_F(PrefsTest, RemovingTheOnlyActivityOrNoneOrDeclining)
{
    engine().SetActivities(activitiesJson({QStringLiteral("Only")}));
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(2);

    clearEvents();
    w->btnRemoveActivity_Action();
    EXPECT_EQ(events(), QStringList{QStringLiteral("event|Remove Activity|App|0|Preferences-Button")});
    EXPECT_TRUE(f->prompter.dialogs().isEmpty());

    ksPreferences::selectRow(w->lstActivities(), 0);
    f->prompter.queueAnswer(platform::DialogButton::Cancel);
    w->btnRemoveActivity_Action();
    ASSERT_EQ(f->prompter.dialogs().size(), 1);
    EXPECT_EQ(f->prompter.dialogs()[0].message, QStringLiteral("Are you sure you want to remove the activity \"Only\"?"));
    EXPECT_EQ(f->prompter.dialogs()[0].icon, platform::MessageDialogSpec::Icon::Question);
    EXPECT_EQ(w->lstActivities()->topLevelItemCount(), 1);

    f->prompter.queueAnswer(platform::DialogButton::Action);
    w->btnRemoveActivity_Action();
    EXPECT_EQ(w->lstActivities()->topLevelItemCount(), 0);
    EXPECT_FALSE(w->controlVisible(w->chkActPublish()));
    EXPECT_FALSE(w->controlVisible(w->lblPublishTranslations()));
    EXPECT_EQ(engine().GetActivities(), QStringLiteral("{}"));
}

TEST_F(PrefsTest, PublishSwitchStoresForTheSelectedActivityOnly)
{
    engine().SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"A\",\"publish\":false,\"mappings\":{}},"
                                          "{\"id\":102,\"name\":\"B\",\"publish\":true,\"mappings\":{}}]"));
    ksPreferences* w = open();
    w->TabPanel1()->setCurrentIndex(2);
    const QString before = engine().GetActivities();
    ksPreferences::selectRow(w->lstActivities(), 0);
    EXPECT_FALSE(w->chkActPublish()->isChecked());
    EXPECT_EQ(engine().GetActivities(), before); // showing stores nothing

    ksPreferences::selectRow(w->lstActivities(), 1);
    w->chkActPublish()->setChecked(false);
    EXPECT_EQ(engine().GetActivities(), QStringLiteral("[{\"id\":101,\"name\":\"A\",\"publish\":false,\"mappings\":{}},"
                                                       "{\"id\":102,\"name\":\"B\",\"publish\":false,\"mappings\":{}}]"));
    auto rs = engine().TimeDB->SQLSelect(QStringLiteral("SELECT publish FROM activities WHERE id = 102"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 0);
}

TEST_F(PrefsTest, ContextMenuOfTheHiddenActionsButtons)
{
    ksPreferences* w = open();
    QMenu menu;
    EXPECT_FALSE(w->btnActivityActions_ConstructContextualMenu(&menu, 0, 0));
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Rename Activity..."));
}

TEST_F(PrefsTest, AFailingDatabaseWriteDoesNotStopTheSave)
{
    engine().SetActivities(activitiesJson({QStringLiteral("A"), QStringLiteral("B")}));
    ksPreferences* w = open();
    engine().TimeDB->SQLExecute(QStringLiteral("DROP TABLE activities"));
    const QString json = w->ActivitiesToJson();
    EXPECT_TRUE(json.contains(QStringLiteral("\"A\"")) && json.contains(QStringLiteral("\"B\"")));
    EXPECT_EQ(f->messages().filter(QStringLiteral("Activity Set Error: ")).size(), 2);
    EXPECT_FALSE(engine().TimeDB->inTransaction());
}

// The activity rows written from Preferences and at start, while another
// program holds time.db: one wait for it, told once, nothing written, and no
// transaction (or lock) left for a later save to commit; once the other
// program is done, the same step writes them.
TEST_F(PrefsTest, ActivityRowsAgainstABusyTimeDbWaitOnceAndLeaveItFree)
{
    engine().SetActivities(activitiesJson({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    const struct {
        const char* name;
        bool reading; // else writing
        bool atStart; // else from Preferences
    } cases[] = {
        {"from Preferences, another program reading", true, false},
        {"from Preferences, another program writing", false, false},
        {"at start, another program reading", true, true},
        {"at start, another program writing", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ksPreferences* w = c.atStart ? nullptr : open();
        const auto write = [&] {
            if (w)
                w->ActivitiesToJson();
            else
                prefs::AddMissingActivityRows(engine());
        };
        engine().TimeDB->SQLExecute(QStringLiteral("DELETE FROM activities"));
        ASSERT_FALSE(engine().TimeDB->Error());
        const qsizetype shown = f->prompter.messages().size();

        testsupport::OtherProgram other(f->dbPath());
        ASSERT_EQ(c.reading ? other.holdRead("activities") : other.holdWrite(), SQLITE_OK) << other.error().toStdString();
        int waits = 0;
        {
            testsupport::BusyWaits busy(engine().TimeDB->handle(), 5000);
            write();
            waits = busy.count();
        }
        EXPECT_EQ(waits, 1);
        EXPECT_FALSE(engine().TimeDB->inTransaction());
        EXPECT_FALSE(QFile::exists(f->dbPath() + QStringLiteral("-journal")));
        EXPECT_EQ(other.run("INSERT INTO activities (id, name) VALUES (900, 'other'); DELETE FROM activities WHERE id = 900"),
                  SQLITE_OK)
            << other.error().toStdString();
        EXPECT_EQ(other.release(), SQLITE_OK) << other.error().toStdString();
        const QStringList told = f->prompter.messages().mid(shown);
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(told.first(), QStringLiteral("The activities could not be written to time.db, and time.db was not changed: "
                                               "database is locked"));
        EXPECT_EQ(dbActivityCount(engine()), 0);

        write();
        EXPECT_EQ(dbActivityCount(engine()), 3);
        EXPECT_EQ(f->prompter.messages().size(), shown + 1);
        EXPECT_FALSE(engine().TimeDB->inTransaction());
        if (w)
            w->close();
    }
}
