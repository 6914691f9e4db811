// The activities table of time.db at start: the settings' activities are
// given rows where the table lacks them, so that the entries booked to them
// are published.
#include "AppTestSupport.h"
#include "entries/PublishBundle.h"
#include "entries/ksEntryBrowser.h"
#include "entries/ksEntryBrowserPublish.h"
#include "capture/TimeEntries.h"
#include "app/modScreenshots.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QByteArray kSettings =
    "appAnalyticsEnabled\t-1\ncheckForUpdates\t-1\nfirstRun\t0\nweekStart\t2\nEntryRoundTo\t15\nlastActivityID\t103\n"
    "publishTargets\t[{\"name\":\"Tracker\",\"tag\":\"Fake\",\"settings\":{}}]\n"
    "activities\t[{\"name\":\"Coding\",\"id\":101,\"publish\":true,\"mappings\":{\"Tracker:Fake\":\"J-7\"}},"
    "{\"name\":\"Mail\",\"id\":102,\"publish\":false},{\"name\":\"Calls\",\"id\":103}]\n";

// Records what the publish pane hands over.
class RecordingBundle : public entries::PublishBundle {
public:
    QString Name() const override { return QStringLiteral("Fake"); }
    void SetRecords(const platform::db::RecordSetPtr& r) override { records = r; }
    void SetParams(const QString&, const QString&) override {}
    void SetExitCode(qint64 c) override { exitCode = c; }
    void SetMsgBoxShown(bool) override {}
    HookRun RunHook(const QString&) override
    {
        exitCode = entries::kNoError;
        return HookRun::Ran;
    }
    bool ScriptError() const override { return false; }
    qint64 ExitCode() const override { return exitCode; }
    bool MsgBoxShown() const override { return false; }

    platform::db::RecordSetPtr records;
    qint64 exitCode = entries::kError;
};

// The rows as "id|name|publish|mappings|tag|meta", by id.
QStringList activityRows(Engine& e)
{
    QStringList out;
    auto rs = e.TimeDB->SQLSelect(QStringLiteral("SELECT id, name, publish, mappings, tag, meta FROM activities ORDER BY id"));
    if (!rs)
        return {QStringLiteral("no table")};
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        QStringList fields;
        for (int i = 1; i <= 6; ++i)
            fields << rs->IdxField(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// A new start of the program over the fixture's folder.
void start(EngineFixture& f)
{
    f.app.Engine = std::make_unique<Engine>();
    f.app.Engine->GA = f.analytics;
    f.app.Engine->hooks.showLogWindow = [] {};
    f.app.Engine->Init();
}

void closeBrowser()
{
    if (ksEntryBrowser* w = ksEntryBrowser::Existing()) {
        w->close();
        delete w;
    }
    for (QComboBox* m : modScreenshots::JobLists())
        modScreenshots::JobListClosed(m);
}

} // namespace

// Settings restored, time.db not: the first start makes time.db with the
// settings' activities, and the publish pane counts their entries as known.
TEST(StartActivities, ANewTimeDatabaseGetsTheActivitiesOfTheSettings)
{
    EngineFixture f;
    f.writePrefs(kSettings);
    ASSERT_FALSE(QFile::exists(f.dbPath()));
    start(f);
    Engine& e = f.engine();
    EXPECT_EQ(activityRows(e), (QStringList{QStringLiteral("101|Coding|1|{\"Tracker:Fake\":\"J-7\"}||"),
                                            QStringLiteral("102|Mail|0|{}||"), QStringLiteral("103|Calls|1|{}||")}));
    EXPECT_EQ(f.messages().filter(QStringLiteral("time.db lacks")),
              QStringList{QStringLiteral("time.db lacks 3 of the activities in the settings; adding them")});

    e.TimeEntries->SetEntry(QStringLiteral("2024-03-05 09:00:00"), 101, QStringLiteral("coding"), 1);
    e.TimeEntries->SetEntry(QStringLiteral("2024-03-05 10:00:00"), 102, QStringLiteral("mail"), 0.5);
    e.TimeEntries->SetEntry(QStringLiteral("2024-03-05 11:00:00"), 999, QStringLiteral("not in the settings"), 0.25);

    auto bundle = std::make_shared<RecordingBundle>();
    entries::SetPublishBundleProvider([bundle](const QString&) -> entries::PublishBundlePtr { return bundle; });
    ksEntryBrowserPublish::LastTargetIndex = -1;
    ksEntryBrowser* w = ksEntryBrowser::Instance();
    const int week = w->popWeek()->findText(QStringLiteral("2024-03-04 - 2024-03-10"));
    ASSERT_GE(week, 0);
    w->popWeek()->setCurrentIndex(week);
    ksEntryBrowserPublish* pane = w->Publish;
    ASSERT_TRUE(pane);
    // Only the entry of an activity the settings do not list is left out.
    EXPECT_EQ(pane->lblLeftOut()->text(), QStringLiteral("1 entry has no known activity and is left out of publishing."));

    pane->popPublishTargets()->setCurrentIndex(0);
    ASSERT_TRUE(pane->btnPublish()->isEnabled());
    pane->btnPublish()->click();
    ASSERT_TRUE(bundle->records);
    QStringList published;
    for (bundle->records->MoveFirst(); !bundle->records->EOF_(); bundle->records->MoveNext())
        published << bundle->records->Field("entry").toString() + QLatin1Char('|') + bundle->records->Field("name").toString();
    EXPECT_EQ(published, (QStringList{QStringLiteral("coding|Coding"), QStringLiteral("mail|Mail")}));

    closeBrowser();
    entries::SetPublishBundleProvider({});
}

// A time.db that lacks one of the settings' activities gets it at the next
// start; the rows there, also one the settings do not list, stay as they are.
TEST(StartActivities, AMissingActivityIsAddedAndTheOtherRowsAreKept)
{
    EngineFixture f;
    f.writePrefs(kSettings);
    start(f);
    Engine& e = f.engine();
    e.TimeDB->SQLExecute(QStringLiteral("DELETE FROM activities WHERE id = 102"));
    e.TimeDB->SQLExecute(QStringLiteral("UPDATE activities SET name = 'Renamed', publish = 0, mappings = '', tag = 4, meta = 'm' WHERE id = 101"));
    e.TimeDB->SQLExecute(QStringLiteral("INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES (500, 'Old', 1, '{}', 0, '')"));
    ASSERT_FALSE(e.TimeDB->Error()) << e.TimeDB->ErrorMessage().toStdString();

    start(f);
    const QStringList expected = {QStringLiteral("101|Renamed|0||4|m"), QStringLiteral("102|Mail|0|{}||"),
                                  QStringLiteral("103|Calls|1|{}||"), QStringLiteral("500|Old|1|{}|0|")};
    EXPECT_EQ(activityRows(f.engine()), expected);
    EXPECT_EQ(f.messages().filter(QStringLiteral("time.db lacks")),
              QStringList{QStringLiteral("time.db lacks 1 of the activities in the settings; adding it")});

    // Nothing missing: nothing written, nothing said.
    start(f);
    EXPECT_EQ(activityRows(f.engine()), expected);
    EXPECT_TRUE(f.messages().filter(QStringLiteral("time.db lacks")).isEmpty());
}
