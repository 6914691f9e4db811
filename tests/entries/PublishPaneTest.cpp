#include "EntriesTestSupport.h"
#include "OtherProgram.h"
#include "RefusingTimeDb.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>
#include <gtest/gtest.h>

using entries::PublishBundle;

namespace {

const char* kTargets = R"([{"name":"Tracker","tag":"Fake","settings":{}},{"name":"Other","tag":"Fake","settings":{}}])";

class PublishPaneTest : public ::testing::Test, public EntriesFixture {
protected:
    PublishPaneTest()
    {
        engine().SetPublishTargets(kTargets);
        engine().SetEntryRoundTo(15);
        bundle = std::make_shared<FakeBundle>();
        entries::SetPublishBundleProvider([this](const QString& name) -> entries::PublishBundlePtr {
            asked << name;
            return provide ? bundle : nullptr;
        });
    }
    ksEntryBrowserPublish* show(const QString& week = "2024-03-04 - 2024-03-10")
    {
        w = open();
        chooseWeek(w, week);
        return w->Publish;
    }
    static QStringList items(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    QStringList recordKeys() const
    {
        QStringList out;
        if (!bundle->records)
            return out;
        for (bundle->records->MoveFirst(); !bundle->records->EOF_(); bundle->records->MoveNext())
            out << bundle->records->Field("dateTime").toString() + "=" + bundle->records->Field("duration").toString();
        return out;
    }

    ksEntryBrowser* w = nullptr;
    std::shared_ptr<FakeBundle> bundle;
    bool provide = true;
    QStringList asked;
};

} // namespace

TEST_F(PublishPaneTest, DestinationsAreRefilledWithoutSelection)
{
    add("2024-03-05 09:00:00", 101, "x", 1);
    ksEntryBrowserPublish* pane = show();
    EXPECT_EQ(items(pane->popPublishTargets()), (QStringList{"Tracker", "Other", "Manage Integrations..."}));
    EXPECT_EQ(pane->popPublishTargets()->currentIndex(), -1);
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    EXPECT_FALSE(pane->btnPublish()->isEnabled());

    engine().SetPublishTargets("");
    pane->RefreshPublishTargets();
    EXPECT_EQ(items(pane->popPublishTargets()), QStringList{"Manage Integrations..."});

    debugLog.clear();
    engine().SetPublishTargets("[{\"name\":\"Kept\"}, 17]");
    pane->RefreshPublishTargets();
    EXPECT_EQ(items(pane->popPublishTargets()), (QStringList{"Kept", "Manage Integrations..."}));
    EXPECT_FALSE(debugLog.lines().filter("Error loading publish destination preferences. Please check settings and try again.").isEmpty());
    engine().SetPublishTargets("not json");
    pane->RefreshPublishTargets();
    EXPECT_EQ(items(pane->popPublishTargets()), QStringList{"Manage Integrations..."});
    EXPECT_EQ(pane->popPublishTargets()->currentIndex(), -1);
    EXPECT_FALSE(pane->btnPublish()->isEnabled());
}

TEST_F(PublishPaneTest, ADamagedDestinationTextNeverReachesTheLog)
{
    add("2024-03-05 09:00:00", 101, "x", 1);
    ksEntryBrowserPublish* pane = show();
    // A bad escape (\q) right after a credential: the parser's own message
    // quotes the text around the error.
    const QString secret = "tok-9f3e77a1c2";
    engine().SetPublishTargets(R"([{"name":"Tracker","tag":"Fake","settings":{"token":")" + secret + R"(\q"}}])");
    debugLog.clear();
    const qsizetype logLines = messages().size();
    pane->RefreshPublishTargets();

    EXPECT_EQ(items(pane->popPublishTargets()), QStringList{"Manage Integrations..."});
    const QStringList lines = debugLog.lines() + messages().mid(logLines);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        EXPECT_FALSE(line.contains("\\q")) << line.toStdString();
    }
    // Where the text is damaged, so the user can find it.
    const int bad = int(engine().GetPublishTargets().indexOf("\\q"));
    EXPECT_FALSE(lines.filter(QStringLiteral("at byte %1").arg(bad + 2)).isEmpty()) << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.filter("Error loading publish destination preferences. Please check settings and try again.").isEmpty());
}

TEST_F(PublishPaneTest, ChoosingADestinationSetsTheButtons)
{
    add("2024-03-05 09:00:00", 101, "has a duration", 1);
    add("2024-03-05 10:00:00", 101, "no duration", 0);
    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    EXPECT_TRUE(pane->btnCalculate()->isEnabled());
    EXPECT_FALSE(pane->btnPublish()->isEnabled());
    w->Rows[1]->txtDuration()->setText("0.5");
    pane->popPublishTargets()->setCurrentIndex(1);
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
    EXPECT_EQ(ksEntryBrowserPublish::LastTargetIndex, 1);

    // The manage row opens the publishing preferences and goes back to the last choice.
    pane->popPublishTargets()->setCurrentIndex(2);
    EXPECT_EQ(preferencesTabs, QList<int>{1});
    EXPECT_EQ(pane->popPublishTargets()->currentIndex(), 1);
}

TEST_F(PublishPaneTest, EmptyWeekEnablesPublish)
{
    add("2024-03-05 09:00:00", 999, "left out", 1);
    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
    pane->btnCalculate_Action();
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
}

TEST_F(PublishPaneTest, NoDestinationOrNoBundleRunsNothing)
{
    add("2024-03-05 09:00:00", 101, "x", 1);
    ksEntryBrowserPublish* pane = show();
    // The manage row as the first choice restores "no selection".
    pane->popPublishTargets()->setCurrentIndex(2);
    EXPECT_EQ(pane->popPublishTargets()->currentIndex(), -1);
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
    pane->btnPublish()->click();
    EXPECT_EQ(prompter.messages().last(),
              "Please first select a destination to publish to.\n\nSelect \"Manage Integrations...\" to configure a new publish destination.");
    EXPECT_EQ(logWindowShown, 1);
    EXPECT_TRUE(asked.isEmpty());

    provide = false;
    pane->popPublishTargets()->setCurrentIndex(0);
    pane->btnPublish()->click();
    EXPECT_EQ(asked, QStringList{"Tracker"});
    EXPECT_EQ(prompter.messages().last(), "Could not load bundle for Tracker");
    EXPECT_TRUE(bundle->hooks.isEmpty());
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
}

TEST_F(PublishPaneTest, OutcomeTable)
{
    const QString kErrors = "One or more errors occurred. Please see the application log for more details.";
    const QString kUnknown = "An unknown error occurred. Please see the application log for more details.";
    struct Case {
        const char* name;
        PublishBundle::HookRun run;
        int exitCode; // what the script passes to ScriptComplete; 99: never called
        bool scriptError;
        bool scriptShowsBox;
        bool logWindow;
        QString logLine;
        QString box;
    };
    const Case cases[] = {
        {"published", PublishBundle::HookRun::Ran, 0, false, false, false, "Publishing complete.", "Publishing complete."},
        {"aborted", PublishBundle::HookRun::Ran, -1, false, false, false, "Publishing aborted by user or script.", ""},
        {"error code", PublishBundle::HookRun::Ran, 1, false, false, true, "", kErrors},
        {"error with own box", PublishBundle::HookRun::Ran, 1, false, true, true, "", ""},
        {"complete then failed", PublishBundle::HookRun::Ran, 0, true, false, true, "", kErrors},
        {"never completes", PublishBundle::HookRun::Ran, 99, false, false, true, "", kErrors},
        {"unknown code", PublishBundle::HookRun::Ran, 2, false, false, true, kUnknown, kUnknown},
        {"unknown code, own box", PublishBundle::HookRun::Ran, 2, false, true, true, kUnknown, ""},
        {"no hook", PublishBundle::HookRun::NoHook, 0, false, false, true, "Publishing did not run", kErrors},
        {"busy", PublishBundle::HookRun::Busy, 0, false, false, true, "Publishing did not run", kErrors},
    };
    add("2024-03-05 09:00:00", 101, "x", 1);
    ksEntryBrowserPublish* pane = show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What an earlier run left must not count: a finished run stored 0 before each case.
        bundle->exitCode = 0;
        bundle->msgBoxShown = true;
        bundle->run = c.run;
        bundle->scriptError = c.scriptError;
        bundle->script = [c](FakeBundle& b) {
            if (c.scriptShowsBox)
                b.msgBoxShown = true;
            if (c.exitCode != 99)
                b.exitCode = c.exitCode;
        };
        pane->popPublishTargets()->setCurrentIndex(-1);
        pane->popPublishTargets()->setCurrentIndex(0);
        ASSERT_TRUE(pane->btnPublish()->isEnabled());
        const int shown = logWindowShown;
        const int boxes = int(prompter.messages().size());
        const qsizetype lines = engine().AppLog.size();
        pane->btnPublish()->click();

        EXPECT_EQ(logWindowShown - shown, c.logWindow ? 1 : 0);
        const QStringList newLines = messages().mid(lines);
        if (c.logLine.isEmpty())
            EXPECT_TRUE(newLines.filter("Publishing").isEmpty() && newLines.filter("error occurred").isEmpty()) << newLines.join("|").toStdString();
        else
            EXPECT_TRUE(!newLines.filter(c.logLine).isEmpty()) << newLines.join("|").toStdString();
        const QStringList newBoxes = prompter.messages().mid(boxes);
        EXPECT_EQ(newBoxes, c.box.isEmpty() ? QStringList() : QStringList{c.box});
        EXPECT_FALSE(pane->btnPublish()->isEnabled());
    }
}

TEST_F(PublishPaneTest, WeekDatesAcrossYearAndMonthEnds)
{
    add("2019-12-31 09:00:00", 101, "x", 1);
    add("2024-02-27 09:00:00", 101, "y", 1);
    bundle->script = [](FakeBundle& b) { b.exitCode = 0; };
    ksEntryBrowserPublish* pane = show("2019-12-30 - 2020-01-05");
    pane->popPublishTargets()->setCurrentIndex(0);
    pane->btnPublish()->click();
    EXPECT_EQ(bundle->startDate, "2019-12-30");
    EXPECT_EQ(bundle->endDate, "2020-01-05");
    EXPECT_EQ(bundle->hooks, QStringList{"entry:publish"});

    w->popYear()->setCurrentIndex(w->popYear()->findText("2024"));
    chooseWeek(w, "2024-02-26 - 2024-03-03");
    w->Publish->popPublishTargets()->setCurrentIndex(0);
    w->Publish->btnPublish()->click();
    EXPECT_EQ(bundle->startDate, "2024-02-26");
    EXPECT_EQ(bundle->endDate, "2024-03-03");
}

TEST_F(PublishPaneTest, PublishesTheWeekAsItIsNow)
{
    add("2024-03-05 09:00:00", 101, "first", 0);
    add("2024-03-05 09:40:00", 101, "second", 0.5);
    bundle->script = [](FakeBundle& b) { b.exitCode = 0; };
    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    pane->btnCalculate()->click();
    // An edit after the week was shown.
    w->Rows[1]->txtDuration()->setText("2");
    w->Rows[1]->DoSaveEntry();
    pane->btnPublish()->click();
    EXPECT_EQ(recordKeys(), (QStringList{"2024-03-05 09:00:00=0.75", "2024-03-05 09:40:00=2"}));
    EXPECT_EQ(prompter.messages().last(), "Publishing complete.");
}

// What leaves the machine is what the window shows: after a save time.db
// refused, Publish saves the rows first, or sends nothing and says why.
TEST_F(PublishPaneTest, PublishAfterARefusedSaveSendsWhatTheWindowShowsOrNothing)
{
    using testsupport::RefusingTimeDb;
    for (RefusingTimeDb::Cause cause : {RefusingTimeDb::Cause::FullDisk, RefusingTimeDb::Cause::Lock}) {
        SCOPED_TRACE(RefusingTimeDb::name(cause));
        db()->SQLExecute("DELETE FROM entries");
        add("2024-03-05 09:00:00", 101, "first", 0.5);
        add("2024-03-05 09:40:00", 101, "second", 1);
        bundle->hooks.clear();
        bundle->records.reset();
        bundle->script = [](FakeBundle& b) { b.exitCode = 0; };
        ksEntryBrowserPublish* pane = show();
        pane->popPublishTargets()->setCurrentIndex(0);
        ASSERT_TRUE(pane->btnPublish()->isEnabled());

        const QString typed = testsupport::longTypedText("typed while refused");
        RefusingTimeDb fault(db(), cause);
        fault.begin();
        ksEntryBrowserRow* row = w->Rows[1];
        row->txtEntry()->setText(typed);
        row->txtEntry()->setModified(true);
        row->txtDuration()->setText("2");
        row->txtDuration()->setModified(true);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(row->txtDuration(), &out);
        const qsizetype shown = prompter.messages().size();

        pane->btnPublish()->click();
        EXPECT_TRUE(bundle->hooks.isEmpty());
        const QStringList told = prompter.messages().mid(shown);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].startsWith("The week was not published, because the entry for Tuesday 9:40 could not be saved: "
                                       + fault.reason() + "."))
            << told[0].toStdString();
        EXPECT_TRUE(pane->btnPublish()->isEnabled());

        // Once time.db takes writes again, the rows are saved and then sent.
        fault.end();
        pane->btnPublish()->click();
        EXPECT_EQ(bundle->hooks, QStringList{"entry:publish"});
        EXPECT_EQ(recordKeys(), (QStringList{"2024-03-05 09:00:00=0.5", "2024-03-05 09:40:00=2"}));
        ASSERT_TRUE(bundle->records);
        bundle->records->MoveFirst();
        bundle->records->MoveNext();
        EXPECT_EQ(bundle->records->Field("entry").toString(), typed);
        EXPECT_EQ(prompter.messages().last(), "Publishing complete.");
        EXPECT_FALSE(row->HasUnsavedEdit());
        w->close();
        delete w;
        w = nullptr;
    }
}

TEST_F(PublishPaneTest, EscapeNeverPublishes)
{
    add("2024-03-05 09:00:00", 101, "x", 1);
    bundle->script = [](FakeBundle& b) { b.exitCode = 0; };
    ksEntryBrowserPublish* pane = show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Chosen after the activation, whose refill clears the choice.
    pane->popPublishTargets()->setCurrentIndex(0);
    ASSERT_TRUE(pane->btnPublish()->isEnabled());
    for (QWidget* target : {static_cast<QWidget*>(pane->btnPublish()), static_cast<QWidget*>(pane->btnCalculate()),
                            static_cast<QWidget*>(pane->popPublishTargets()), static_cast<QWidget*>(w->Rows[0]->txtEntry()),
                            static_cast<QWidget*>(w)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    }
    EXPECT_EQ(pane->popPublishTargets()->currentIndex(), 0);
    EXPECT_TRUE(bundle->hooks.isEmpty());
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
    // A click does publish.
    pane->btnPublish()->click();
    EXPECT_EQ(bundle->hooks, QStringList{"entry:publish"});
}

TEST_F(PublishPaneTest, CalculateDurations)
{
    const QDate tue(2024, 3, 5), wed(2024, 3, 6), thu(2024, 3, 7);
    add("2024-03-05 09:00:00", 101, "40 minutes: three steps", 0);
    add("2024-03-05 09:40:00", 101, "kept", 0.5);
    add("2024-03-05 10:00:00", 101, "to the last screenshot", 0);
    add("2024-03-06 08:00:00", 101, "no folder that day", 0);
    add("2024-03-07 08:00:00", 101, "exactly two steps to the folder", 0);
    screenshot(tue, "9-0-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(9, 0)));
    screenshot(tue, "10-15-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(10, 15, 1)));
    screenshot(tue, "copied", QDateTime(tue, QTime(10, 5)));
    screenshot(thu, "8-30-00_disp-1_pos0x0.jpg", QDateTime(thu, QTime(8, 30)));
    Q_UNUSED(wed);

    ksEntryBrowserPublish* pane = show();
    w->Rows[3]->txtDuration()->setText(" "); // blanks are no empty field: left alone
    pane->popPublishTargets()->setCurrentIndex(0);
    ASSERT_TRUE(pane->btnCalculate()->isEnabled());
    pane->btnCalculate()->click();

    QStringList fields;
    for (ksEntryBrowserRow* r : w->Rows)
        fields << r->txtDuration()->text();
    // 10:00 to the capture at 10:15:00 is one step, though its file was
    // written a second later; the "copied" file is no capture.
    EXPECT_EQ(fields, (QStringList{"0.75", "0.5", "0.25", " ", "0.5"}));
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:00:00|101|40 minutes: three steps|0.75", "2024-03-05 09:40:00|101|kept|0.5",
                                     "2024-03-05 10:00:00|101|to the last screenshot|0.25",
                                     "2024-03-06 08:00:00|101|no folder that day|0",
                                     "2024-03-07 08:00:00|101|exactly two steps to the folder|0.5"}));
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    EXPECT_TRUE(pane->btnPublish()->isEnabled());

    // A day without a folder keeps its empty field; a step of 0 rounds with 15.
    w->Rows[3]->txtDuration()->setText("");
    w->Rows[0]->txtDuration()->setText("");
    engine().SetEntryRoundTo(0);
    pane->btnCalculate_Action();
    EXPECT_EQ(w->Rows[3]->txtDuration()->text(), "");
    EXPECT_EQ(w->Rows[0]->txtDuration()->text(), "0.75");
    engine().SetEntryRoundTo(60);
    w->Rows[0]->txtDuration()->setText("");
    pane->btnCalculate_Action();
    EXPECT_EQ(w->Rows[0]->txtDuration()->text(), "1");
}

TEST_F(PublishPaneTest, CalculateDurationsEndsAtTheLastCaptureMoment)
{
    // Captures every 30 s on two displays, each file written 1.1 s after its
    // moment, as the capture does; the last moment lies 15 min (Tuesday) and
    // 15 min 30 s (Wednesday) after the entry.
    const struct {
        QDate day;
        QTime last;
        const char* expected;
    } days[] = {{QDate(2024, 3, 5), QTime(15, 19, 0), "0.25"}, {QDate(2024, 3, 6), QTime(15, 19, 30), "0.5"}};
    for (const auto& d : days) {
        add(entries::SqlDate(d.day) + " 15:04:00", 101, "captured", 0);
        for (QTime t(15, 4, 0); t <= d.last; t = t.addSecs(30)) {
            const QString time = QStringLiteral("%1-%2-%3").arg(t.hour()).arg(t.minute()).arg(t.second());
            const QDateTime written = QDateTime(d.day, t).addMSecs(1100);
            screenshot(d.day, time + "_disp-1_pos0x0.jpg", written);
            screenshot(d.day, time + "_disp-2_pos1920x0.jpg", written.addMSecs(40));
        }
    }
    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    pane->btnCalculate()->click();
    ASSERT_EQ(w->Rows.size(), 2);
    EXPECT_EQ(w->Rows[0]->txtDuration()->text(), days[0].expected);
    EXPECT_EQ(w->Rows[1]->txtDuration()->text(), days[1].expected);
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 15:04:00|101|captured|0.25", "2024-03-06 15:04:00|101|captured|0.5"}));
}

TEST_F(PublishPaneTest, EntriesWithoutAKnownActivityAreListedButNeverPublished)
{
    add("2024-03-05 09:00:00", 101, "known", 1);
    add("2024-03-05 10:00:00", 0, "no activity", 1);
    add("2024-03-05 11:00:00", 999, "activity removed", 0.5);
    bundle->script = [](FakeBundle& b) { b.exitCode = 0; };
    ksEntryBrowserPublish* pane = show();
    // The browser lists all three; the pane says what publishing leaves out.
    ASSERT_EQ(w->Rows.size(), 3);
    EXPECT_FALSE(pane->lblLeftOut()->isHidden());
    EXPECT_EQ(pane->lblLeftOut()->text(), "2 entries have no known activity and are left out of publishing.");

    pane->popPublishTargets()->setCurrentIndex(0);
    pane->btnPublish()->click();
    EXPECT_EQ(recordKeys(), QStringList{"2024-03-05 09:00:00=1"});
    bundle->records->MoveFirst();
    EXPECT_EQ(bundle->records->Field("name").toString(), "Coding");
    EXPECT_EQ(bundle->records->Field("publish").toLongLong(), 1);
    EXPECT_EQ(prompter.messages().last(), "Publishing complete.");
    EXPECT_EQ(engine().AppLog.snapshot().filter("2 entries have no known activity").size(), 1);

    // An activity chosen for one of them: it goes with the next publication.
    const auto choose = [](QComboBox* menu, qint64 id) {
        for (int i = 0; i < menu->count(); ++i)
            if (menu->itemData(i).isValid() && menu->itemData(i).toLongLong() == id)
                menu->setCurrentIndex(i);
    };
    choose(w->Rows[1]->popActivity(), 102);
    ASSERT_EQ(stored().value(1), "2024-03-05 10:00:00|102|no activity|1");
    pane->popPublishTargets()->setCurrentIndex(1); // a destination chosen again enables "Publish Now"
    ASSERT_TRUE(pane->btnPublish()->isEnabled());
    pane->btnPublish()->click();
    EXPECT_EQ(recordKeys(), (QStringList{"2024-03-05 09:00:00=1", "2024-03-05 10:00:00=1"}));
    EXPECT_EQ(pane->lblLeftOut()->text(), "1 entry has no known activity and is left out of publishing.");
    // Nothing left out: no note.
    choose(w->Rows[2]->popActivity(), 103);
    ASSERT_EQ(stored().value(2), "2024-03-05 11:00:00|103|activity removed|0.5");
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    w->popWeek()->setCurrentIndex(-1);
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    EXPECT_TRUE(w->Publish->lblLeftOut()->isHidden());
    EXPECT_TRUE(w->Publish->lblLeftOut()->text().isEmpty());
}

// A bundle whose script ends when the test says: the pane starts it, tells
// nothing and keeps Publish off until it has ended, then tells the outcome
// of that run (not what the bundle holds by then, which another run may have
// left); a pane closed meanwhile still has its outcome told.
TEST_F(PublishPaneTest, TheOutcomeIsToldWhenTheScriptHasEnded)
{
    class DeferredBundle : public FakeBundle {
    public:
        void StartHook(const QString& hook, std::function<void(const RunResult&)> done) override
        {
            hooks << hook;
            pending = std::move(done);
        }
        std::function<void(const RunResult&)> pending;
    };
    auto deferred = std::make_shared<DeferredBundle>();
    bundle = deferred;
    add("2024-03-05 09:00:00", 101, "x", 1);
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "window closed during the run" : "window open");
        ksEntryBrowserPublish* pane = show();
        pane->popPublishTargets()->setCurrentIndex(-1);
        pane->popPublishTargets()->setCurrentIndex(0);
        ASSERT_TRUE(pane->btnPublish()->isEnabled());
        const qsizetype boxes = prompter.messages().size();
        pane->btnPublish()->click();
        ASSERT_TRUE(deferred->pending);
        EXPECT_EQ(prompter.messages().size(), boxes);
        EXPECT_FALSE(pane->btnPublish()->isEnabled());
        if (closeFirst) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Another run of the bundle failed after this one had ended.
        deferred->exitCode = entries::kError;
        deferred->scriptError = true;
        deferred->msgBoxShown = true;
        auto done = std::exchange(deferred->pending, nullptr);
        done(PublishBundle::RunResult{PublishBundle::HookRun::Ran, false, entries::kNoError, false});
        EXPECT_EQ(prompter.messages().mid(boxes), QStringList{"Publishing complete."});
    }
}

TEST_F(PublishPaneTest, CalculateDurationsLeavesAnEntryThatEndsBeforeItStartsWithoutDuration)
{
    // The day was captured until 10:00; an entry at 16:00 would come out as
    // six hours less than nothing.
    const QDate tue(2024, 3, 5), wed(2024, 3, 6);
    add("2024-03-05 09:00:00", 101, "to the next entry", 0);
    add("2024-03-05 16:00:00", 101, "after the last capture", 0);
    add("2024-03-06 09:00:00", 101, "a day that goes on", 0);
    add("2024-03-06 09:20:00", 101, "a minute after the last capture", 0);
    screenshot(tue, "10-0-0_disp-1_pos0x0.jpg", QDateTime(tue, QTime(10, 0)));
    screenshot(wed, "9-19-0_disp-1_pos0x0.jpg", QDateTime(wed, QTime(9, 19)));

    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    pane->btnCalculate()->click();

    QStringList fields;
    for (ksEntryBrowserRow* r : w->Rows)
        fields << r->txtDuration()->text();
    EXPECT_EQ(fields, (QStringList{"7", "", "0.5", ""}));
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:00:00|101|to the next entry|7", "2024-03-05 16:00:00|101|after the last capture|0",
                                     "2024-03-06 09:00:00|101|a day that goes on|0.5",
                                     "2024-03-06 09:20:00|101|a minute after the last capture|0"}));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join("\n").toStdString();
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
}

TEST_F(PublishPaneTest, CalculateDurationsEndsTheEntryBeforeASkippedLocalTimeThere)
{
    // Written in New York, read in Berlin: 02:30 on the day Berlin's clocks go
    // from 02:00 to 03:00 does not exist here, and is 01:30 UTC.
    TimeZoneScope zone("Europe/Berlin");
    const QDate day(2024, 3, 31);
    add("2024-03-31 01:00:00", 101, "before", 0);
    add("2024-03-31 02:30:00", 101, "skipped here", 0);
    add("2024-03-31 04:00:00", 101, "after", 0);
    screenshot(day, "5-0-0_disp-1_pos0x0.jpg", QDateTime(day, QTime(5, 0)));

    ksEntryBrowserPublish* pane = show("2024-03-25 - 2024-03-31");
    ASSERT_EQ(w->Rows.size(), 3);
    pane->popPublishTargets()->setCurrentIndex(0);
    pane->btnCalculate()->click();

    QStringList fields;
    for (ksEntryBrowserRow* r : w->Rows)
        fields << r->txtDuration()->text();
    EXPECT_EQ(fields, (QStringList{"1.5", "0.5", "1"}));
    EXPECT_EQ(stored(), (QStringList{"2024-03-31 01:00:00|101|before|1.5", "2024-03-31 02:30:00|101|skipped here|0.5",
                                     "2024-03-31 04:00:00|101|after|1"}));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join("\n").toStdString();
}

TEST_F(PublishPaneTest, CalculateDurationsBillsTheTimeThatPassedAcrossAClockChange)
{
    const struct {
        const char* zone;
        const char* day;
        const char* week;
        const char* from;
        const char* to;
        const char* hours;
    } cases[] = {
        {"Europe/Berlin", "2024-03-31", "2024-03-25 - 2024-03-31", "01:30", "03:30", "1"},       // spring: an hour skipped
        {"Europe/Berlin", "2024-10-27", "2024-10-21 - 2024-10-27", "01:30", "03:30", "3"},       // autumn: an hour repeated
        {"Europe/Berlin", "2024-10-27", "2024-10-21 - 2024-10-27", "02:30", "03:30", "2"},       // the first 02:30
        {"America/New_York", "2024-11-03", "2024-10-28 - 2024-11-03", "01:30", "03:30", "3"},    // the first 01:30 there too
        {"Australia/Lord_Howe", "2024-10-06", "2024-09-30 - 2024-10-06", "01:30", "03:30", "1.5"}, // half an hour skipped
        {"Australia/Lord_Howe", "2024-04-07", "2024-04-01 - 2024-04-07", "01:30", "03:30", "2.5"}, // half an hour repeated
        {"Europe/Berlin", "2024-03-05", "2024-03-04 - 2024-03-10", "01:30", "03:30", "2"},       // an ordinary day
        {"America/New_York", "2024-03-05", "2024-03-04 - 2024-03-10", "23:00", "23:59", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day + " " + c.from);
        TimeZoneScope zone(c.zone);
        db()->SQLExecute("DELETE FROM entries");
        const QString day = QString::fromLatin1(c.day);
        add(day + " " + c.from + ":00", 101, "worked", 0);
        add(day + " " + c.to + ":00", 101, "no end", 0);
        ksEntryBrowserPublish* pane = show(QString::fromLatin1(c.week));
        ASSERT_EQ(w->Rows.size(), 2);
        pane->popPublishTargets()->setCurrentIndex(0);
        pane->btnCalculate()->click();
        EXPECT_EQ(w->Rows[0]->txtDuration()->text(), QString::fromLatin1(c.hours));
        EXPECT_EQ(stored().first(), day + " " + c.from + ":00|101|worked|" + c.hours);
        w->close();
        delete w;
        w = nullptr;
    }
}

namespace {

int countCommit(void* commits)
{
    ++*static_cast<int*>(commits);
    return 0; // go on with the commit
}

} // namespace

TEST_F(PublishPaneTest, CalculateDurationsSavesTheWeekInOneTransaction)
{
    // Entries every 20 minutes on Tuesday, the last ending at the day's capture.
    const QDate tue(2024, 3, 5);
    for (int i = 0; i < 6; ++i)
        add(QDateTime(tue, QTime(9, 0)).addSecs(i * 1200).toString("yyyy-MM-dd HH:mm:ss"), 101, QStringLiteral("entry %1").arg(i), 0);
    screenshot(tue, "11-0-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(11, 0)));
    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    ASSERT_TRUE(pane->btnCalculate()->isEnabled());

    int commits = 0;
    sqlite3_commit_hook(db()->handle(), countCommit, &commits);
    pane->btnCalculate()->click();
    sqlite3_commit_hook(db()->handle(), nullptr, nullptr);

    EXPECT_EQ(commits, 1);
    EXPECT_EQ(stored().filter("|0.5").size(), 6) << stored().join('\n').toStdString();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_FALSE(db()->inTransaction());
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    EXPECT_TRUE(pane->btnPublish()->isEnabled());
    // The rows count as saved: leaving a field unchanged writes nothing more.
    for (ksEntryBrowserRow* r : w->Rows)
        EXPECT_FALSE(r->HasUnsavedEdit());
}

namespace {

int refuseCommit(void*)
{
    return 1; // the commit becomes a rollback
}

// Six entries 20 minutes apart from 09:00 on Tuesday, the last ending at the
// day's capture at 11:00: each one gets 0.5 hours.
void addSixEntries(EntriesFixture& f)
{
    const QDate tue(2024, 3, 5);
    for (int i = 0; i < 6; ++i)
        f.add(QDateTime(tue, QTime(9, 0)).addSecs(i * 1200).toString("yyyy-MM-dd HH:mm:ss"), 101, QStringLiteral("entry %1").arg(i), 0);
    f.screenshot(tue, "11-0-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(11, 0)));
}

QStringList durationFields(const ksEntryBrowser* w)
{
    QStringList out;
    for (const ksEntryBrowserRow* r : w->Rows)
        out << r->txtDuration()->text();
    return out;
}

void loseFocus(QWidget* field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

} // namespace

// A row the database refuses is told by its own save and left as that save
// leaves it; the rows before and after it are saved, all in one commit.
TEST_F(PublishPaneTest, CalculateDurationsGoesOnPastARowTheDatabaseRefuses)
{
    const struct {
        const char* name;
        const char* moveTo; // a start typed into the refused row, not yet saved
        const char* trigger;
        const char* keyAfterRetry; // where the refused row is stored once the database takes it
    } cases[] = {
        {"saved in place", nullptr,
         "CREATE TRIGGER refuse BEFORE UPDATE ON entries WHEN NEW.dateTime = '2024-03-05 10:00:00' "
         "BEGIN SELECT RAISE(ABORT, 'disk refused the row'); END",
         "2024-03-05 10:00:00"},
        {"moved by its save", "10:05",
         "CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.dateTime = '2024-03-05 10:05:00' "
         "BEGIN SELECT RAISE(ABORT, 'disk refused the row'); END",
         "2024-03-05 10:05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db()->SQLExecute("DELETE FROM entries");
        addSixEntries(*this);
        ksEntryBrowserPublish* pane = show();
        ASSERT_EQ(w->Rows.size(), 6);
        // The second row has a move pending too: its save moves it, and that stays.
        w->Rows[1]->txtStartTime()->setText("09:25");
        if (c.moveTo)
            w->Rows[3]->txtStartTime()->setText(c.moveTo);
        db()->SQLExecute(c.trigger);
        ASSERT_FALSE(db()->Error()) << db()->ErrorMessage().toStdString();
        pane->popPublishTargets()->setCurrentIndex(0);
        ASSERT_TRUE(pane->btnCalculate()->isEnabled());
        const qsizetype shown = prompter.messages().size();

        int commits = 0;
        sqlite3_commit_hook(db()->handle(), countCommit, &commits);
        pane->btnCalculate()->click();
        sqlite3_commit_hook(db()->handle(), nullptr, nullptr);

        EXPECT_EQ(commits, 1);
        EXPECT_FALSE(db()->inTransaction());
        EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:00:00|101|entry 0|0.5", "2024-03-05 09:25:00|101|entry 1|0.5",
                                         "2024-03-05 09:40:00|101|entry 2|0.5", "2024-03-05 10:00:00|101|entry 3|0",
                                         "2024-03-05 10:20:00|101|entry 4|0.5", "2024-03-05 10:40:00|101|entry 5|0.5"}));
        // Told once, by the refused row's save.
        const QStringList told = prompter.messages().mid(shown);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told.first().contains("disk refused the row")) << told.first().toStdString();
        // The refused row shows what it tried to save, under the key it has in time.db.
        EXPECT_EQ(durationFields(w), (QStringList{"0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}));
        EXPECT_EQ(w->Rows[1]->StoredKey(), "2024-03-05 09:25:00");
        EXPECT_EQ(w->Rows[3]->StoredKey(), "2024-03-05 10:00:00");
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(w->Rows[i]->HasUnsavedEdit(), i == 3) << i;
        // The run is complete: the week can be published.
        EXPECT_FALSE(pane->btnCalculate()->isEnabled());
        EXPECT_TRUE(pane->btnPublish()->isEnabled());

        // The same row saved outside the run fails the same way, and is not
        // told again while the fault is the same.
        const QStringList storedAfterRun = stored();
        w->Rows[3]->DoSaveEntry();
        EXPECT_EQ(stored(), storedAfterRun);
        EXPECT_EQ(prompter.messages().size(), shown + 1);
        EXPECT_EQ(w->Rows[3]->txtDuration()->text(), "0.5");
        EXPECT_EQ(w->Rows[3]->StoredKey(), "2024-03-05 10:00:00");
        EXPECT_TRUE(w->Rows[3]->HasUnsavedEdit());

        // Once the database takes it, the next save of a row writes it too.
        db()->SQLExecute("DROP TRIGGER refuse");
        w->Rows[0]->txtEntry()->setModified(true);
        loseFocus(w->Rows[0]->txtEntry());
        EXPECT_EQ(w->Rows[3]->StoredKey(), c.keyAfterRetry);
        EXPECT_TRUE(stored().contains(QString::fromLatin1(c.keyAfterRetry) + "|101|entry 3|0.5")) << stored().join('\n').toStdString();
        EXPECT_EQ(stored().size(), 6);
        EXPECT_FALSE(w->Rows[3]->HasUnsavedEdit());
        w->close();
        delete w;
        w = nullptr;
    }
}

// When the run's transaction itself fails, nothing of the run stays: neither
// in time.db nor in the rows, and the user is told once.
TEST_F(PublishPaneTest, CalculateDurationsThatCannotCommitChangesNothing)
{
    addSixEntries(*this);
    ksEntryBrowserPublish* pane = show();
    // The second row has a move pending: the rollback takes the move back too.
    w->Rows[1]->txtStartTime()->setText("09:25");
    const QStringList before = stored();

    const struct {
        const char* name;
        const char* trigger; // nullptr: the commit is refused
        const char* told;
    } cases[] = {
        {"the commit refused", nullptr, "The durations could not be saved, and nothing was changed"},
        // The database drops the whole transaction with the last row's failure.
        {"the transaction dropped",
         "CREATE TRIGGER refuse AFTER UPDATE ON entries WHEN NEW.dateTime = '2024-03-05 10:40:00' "
         "BEGIN SELECT RAISE(ROLLBACK, 'disk refused the transaction'); END",
         "disk refused the transaction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trigger) {
            db()->SQLExecute(c.trigger);
            ASSERT_FALSE(db()->Error()) << db()->ErrorMessage().toStdString();
        } else {
            sqlite3_commit_hook(db()->handle(), refuseCommit, nullptr);
        }
        const qsizetype shown = prompter.messages().size();
        pane->popPublishTargets()->setCurrentIndex(0);
        ASSERT_TRUE(pane->btnCalculate()->isEnabled());
        pane->btnCalculate()->click();
        sqlite3_commit_hook(db()->handle(), nullptr, nullptr);

        EXPECT_EQ(stored(), before);
        EXPECT_FALSE(db()->inTransaction());
        const QStringList told = prompter.messages().mid(shown);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told.first().contains(c.told)) << told.first().toStdString();
        EXPECT_EQ(durationFields(w), (QStringList{"", "", "", "", "", ""}));
        EXPECT_EQ(w->Rows[1]->StoredKey(), "2024-03-05 09:20:00");
        // The week is not calculated: it can be calculated again, not published.
        EXPECT_TRUE(pane->btnCalculate()->isEnabled());
        EXPECT_FALSE(pane->btnPublish()->isEnabled());
        if (c.trigger)
            db()->SQLExecute("DROP TRIGGER refuse");
    }

    // Once the database takes it, the same run saves every row, the move included.
    pane->btnCalculate()->click();
    EXPECT_EQ(w->Rows[1]->StoredKey(), "2024-03-05 09:25:00");
    EXPECT_EQ(stored().filter("|0.5").size(), 6) << stored().join('\n').toStdString();
    EXPECT_FALSE(stored().join(' ').contains("09:20:00"));
}

// Another program holding time.db (a backup or an sqlite3 shell reading it,
// or a program in the middle of its own change): the run waits for it once,
// is told once, and leaves time.db free at once for that program and others:
// no transaction, no journal, nothing of the run stored or shown.
TEST_F(PublishPaneTest, CalculateDurationsAgainstABusyTimeDbWaitsOnceAndLeavesItFree)
{
    const struct {
        const char* name;
        bool reading; // else writing
    } cases[] = {
        {"another program reading", true},
        {"another program writing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db()->SQLExecute("DELETE FROM entries");
        addSixEntries(*this);
        ksEntryBrowserPublish* pane = show();
        ASSERT_EQ(w->Rows.size(), 6);
        // A move pending in the second row: taken back with the rest.
        w->Rows[1]->txtStartTime()->setText("09:25");
        const QStringList before = stored();
        const QString journal = db()->DatabaseFile + "-journal";

        testsupport::OtherProgram other(db()->DatabaseFile);
        ASSERT_EQ(c.reading ? other.holdRead() : other.holdWrite(), SQLITE_OK) << other.error().toStdString();
        pane->popPublishTargets()->setCurrentIndex(0);
        ASSERT_TRUE(pane->btnCalculate()->isEnabled());
        const qsizetype shown = prompter.messages().size();
        int waits = 0;
        {
            testsupport::BusyWaits busy(db()->handle(), 5000);
            pane->btnCalculate()->click();
            waits = busy.count();
        }

        EXPECT_EQ(waits, 1) << "the window waits for the other program once";
        EXPECT_FALSE(db()->inTransaction());
        EXPECT_FALSE(QFile::exists(journal));
        // Right after the box, any other program can begin a write (a commit
        // waits only for the reader), and the other program can write and commit.
        if (c.reading) {
            testsupport::OtherProgram third(db()->DatabaseFile);
            EXPECT_EQ(third.run("BEGIN IMMEDIATE; UPDATE entries SET entry = entry"), SQLITE_OK) << third.error().toStdString();
            EXPECT_EQ(third.run("ROLLBACK"), SQLITE_OK);
        }
        EXPECT_EQ(other.run("UPDATE entries SET entry = entry"), SQLITE_OK) << other.error().toStdString();
        EXPECT_EQ(other.release(), SQLITE_OK) << other.error().toStdString();

        const QStringList told = prompter.messages().mid(shown);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_EQ(told.first(), "The durations could not be saved, and nothing was changed: another program is using the time database.");
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(durationFields(w), (QStringList{"", "", "", "", "", ""}));
        EXPECT_EQ(w->Rows[1]->StoredKey(), "2024-03-05 09:20:00");
        EXPECT_TRUE(pane->btnCalculate()->isEnabled());
        EXPECT_FALSE(pane->btnPublish()->isEnabled());

        // Once the other program is done, the same run saves the week.
        pane->btnCalculate()->click();
        EXPECT_EQ(prompter.messages().size(), shown + 1);
        EXPECT_EQ(stored().filter("|0.5").size(), 6) << stored().join('\n').toStdString();
        EXPECT_EQ(w->Rows[1]->StoredKey(), "2024-03-05 09:25:00");
        EXPECT_FALSE(db()->inTransaction());
        w->close();
        delete w;
        w = nullptr;
    }
}

// A failure other than the database's ends the run where it occurs: the rows
// saved before it stay saved and committed, nothing after it is touched, and
// the buttons keep their state.
TEST_F(PublishPaneTest, CalculateDurationsEndsAtAFailureOtherThanTheDatabases)
{
    // The database refuses a row, and at the same time the time-entry store
    // goes away, so the next row's save fails as a program fault.
    const auto takeStore = [](sqlite3_context* ctx, int, sqlite3_value**) {
        static_cast<Engine*>(sqlite3_user_data(ctx))->TimeEntries = nullptr;
        sqlite3_result_null(ctx);
    };
    ASSERT_EQ(sqlite3_create_function_v2(db()->handle(), "take_store", 0, SQLITE_UTF8, &engine(), takeStore, nullptr, nullptr,
                                         nullptr),
              SQLITE_OK);
    const std::shared_ptr<modScreenshots::TimeEntries> taken = engine().TimeEntries;
    addSixEntries(*this);
    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    db()->SQLExecute("CREATE TRIGGER refuse BEFORE UPDATE ON entries WHEN NEW.dateTime = '2024-03-05 09:40:00' "
                     "BEGIN SELECT take_store(); SELECT RAISE(ABORT, 'disk refused the row'); END");
    ASSERT_FALSE(db()->Error());
    testsupport::RecordingPrompter boxes;
    int commits = 0;
    sqlite3_commit_hook(db()->handle(), countCommit, &commits);
    EXPECT_THROW(pane->btnCalculate_Action(), platform::NilObjectException);
    sqlite3_commit_hook(db()->handle(), nullptr, nullptr);
    ASSERT_FALSE(engine().TimeEntries);
    engine().TimeEntries = taken;

    // Told once: the refused row, as its save ended with the run.
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].startsWith("The entry for Tuesday 9:40 could not be saved: ")) << boxes.messages()[0].toStdString();
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(db()->inTransaction());
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:00:00|101|entry 0|0.5", "2024-03-05 09:20:00|101|entry 1|0.5",
                                     "2024-03-05 09:40:00|101|entry 2|0", "2024-03-05 10:00:00|101|entry 3|0",
                                     "2024-03-05 10:20:00|101|entry 4|0", "2024-03-05 10:40:00|101|entry 5|0"}));
    // The row whose save failed shows no duration time.db does not hold.
    EXPECT_EQ(durationFields(w), (QStringList{"0.5", "0.5", "0.5", "", "", ""}));
    EXPECT_FALSE(w->Rows[0]->HasUnsavedEdit());
    EXPECT_FALSE(w->Rows[1]->HasUnsavedEdit());
    EXPECT_TRUE(w->Rows[2]->HasUnsavedEdit());
    EXPECT_FALSE(w->Rows[3]->HasUnsavedEdit());
    EXPECT_TRUE(pane->btnCalculate()->isEnabled());
    EXPECT_FALSE(pane->btnPublish()->isEnabled());

    // Run again, it calculates that row too; the refused row keeps its
    // pending save for the next focus loss.
    db()->SQLExecute("DROP TRIGGER refuse");
    pane->btnCalculate()->click();
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:00:00|101|entry 0|0.5", "2024-03-05 09:20:00|101|entry 1|0.5",
                                     "2024-03-05 09:40:00|101|entry 2|0", "2024-03-05 10:00:00|101|entry 3|0.5",
                                     "2024-03-05 10:20:00|101|entry 4|0.5", "2024-03-05 10:40:00|101|entry 5|0.5"}));
    EXPECT_EQ(durationFields(w), (QStringList{"0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}));
    EXPECT_TRUE(w->Rows[2]->HasUnsavedEdit());
}

TEST_F(PublishPaneTest, CalculateDurationsCoversRowsStillToBeMade)
{
    // More entries than the first screenful; Calculate chosen before the
    // other rows are made.
    const QDate tue(2024, 3, 5);
    const int n = ksEntryBrowser::kRowsPerStep * 2 + 5;
    for (int i = 0; i < n; ++i)
        add(QDateTime(tue, QTime(6, 0)).addSecs(i * 900).toString("yyyy-MM-dd HH:mm:ss"), 101, QStringLiteral("entry %1").arg(i), 0);
    screenshot(tue, "23-59-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(23, 59)));
    ksEntryBrowserPublish* pane = show();
    ASSERT_TRUE(w->RowsPending());
    pane->popPublishTargets()->setCurrentIndex(0);
    ASSERT_TRUE(pane->btnCalculate()->isEnabled());
    pane->btnCalculate()->click();
    EXPECT_FALSE(w->RowsPending());
    ASSERT_EQ(w->Rows.size(), n);
    // Every entry but the last ends at the next one, 15 minutes on.
    EXPECT_EQ(stored().filter("|0.25").size(), n - 1) << stored().join('\n').toStdString();
    EXPECT_EQ(w->Rows[n - 2]->txtDuration()->text(), "0.25");
}

TEST_F(PublishPaneTest, CalculateDurationsReadsLargeDayFoldersOnAWorker)
{
    // Every day folder counts as large here: its names are read on a worker,
    // and the durations arrive when they are read.
    const qint64 threshold = ksEntryBrowserPublish::DayFolderWorkerBytes;
    ksEntryBrowserPublish::DayFolderWorkerBytes = -1;
    const QDate tue(2024, 3, 5), thu(2024, 3, 7);
    add("2024-03-05 09:00:00", 101, "to the next entry", 0);
    add("2024-03-05 09:40:00", 101, "to the last capture", 0);
    add("2024-03-07 08:00:00", 101, "thursday", 0);
    add("2024-03-12 08:00:00", 101, "the next week", 0);
    screenshot(tue, "9-0-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(9, 0)));
    screenshot(tue, "10-15-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(10, 15, 1)));
    screenshot(tue, "9-59-00_disp-1_pos0x0.jpg", QDateTime(tue, QTime(11, 0))); // written late: the name counts
    screenshot(thu, "8-30-00_disp-1_pos0x0.jpg", QDateTime(thu, QTime(8, 30)));
    screenshot(QDate(2024, 3, 12), "9-0-00_disp-1_pos0x0.jpg", QDateTime(QDate(2024, 3, 12), QTime(9, 0)));
    const QStringList before = stored();

    const auto fields = [this] {
        QStringList out;
        for (ksEntryBrowserRow* r : w->Rows)
            out << r->txtDuration()->text();
        return out;
    };

    // Another week chosen while the names are read: nothing arrives in it.
    ksEntryBrowserPublish* pane = show();
    pane->popPublishTargets()->setCurrentIndex(0);
    ASSERT_TRUE(pane->btnCalculate()->isEnabled());
    pane->btnCalculate()->click();
    EXPECT_FALSE(pane->btnCalculate()->isEnabled()); // no second run meanwhile
    chooseWeek(w, "2024-03-11 - 2024-03-17");
    QTest::qWait(200);
    EXPECT_EQ(fields(), QStringList{""});
    EXPECT_EQ(stored(), before);

    chooseWeek(w, "2024-03-04 - 2024-03-10");
    pane = w->Publish; // each week has a pane of its own
    pane->popPublishTargets()->setCurrentIndex(0);
    ASSERT_TRUE(pane->btnCalculate()->isEnabled());
    pane->btnCalculate()->click();
    // The click returns before the folders are read: nothing is filled in yet.
    EXPECT_EQ(fields(), (QStringList{"", "", ""}));
    EXPECT_EQ(stored(), before);
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    EXPECT_FALSE(pane->btnPublish()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->btnPublish()->isEnabled(); }, 30000));
    // The same results as read in the click: 40 minutes, 35 minutes to the
    // capture at 10:15 and 30 minutes, in steps of 15.
    EXPECT_EQ(fields(), (QStringList{"0.75", "0.75", "0.5"}));
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:00:00|101|to the next entry|0.75", "2024-03-05 09:40:00|101|to the last capture|0.75",
                                     "2024-03-07 08:00:00|101|thursday|0.5", "2024-03-12 08:00:00|101|the next week|0"}));
    EXPECT_FALSE(pane->btnCalculate()->isEnabled());
    ksEntryBrowserPublish::DayFolderWorkerBytes = threshold;
}
