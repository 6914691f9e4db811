#include "EntriesTestSupport.h"
#include "OtherProgram.h"
#include "entries/DurationText.h"
#include "TypedDurations.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class EntryRowTest : public ::testing::Test, public EntriesFixture {
protected:
    EntryRowTest()
    {
        add("2024-03-05 09:07:33", 102, "first", 0.5);
        add("2024-03-05 11:00:00", 101, "second", 1);
        w = open();
        chooseWeek(w, "2024-03-04 - 2024-03-10");
        EXPECT_EQ(w->Rows.size(), 2);
        row = w->Rows.value(0);
    }
    // What the user's typing leaves: the text, marked as changed.
    static void typeText(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        field->setModified(true);
    }
    static void loseFocus(QWidget* field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
    int inserts() const { return int(const_cast<EntryRowTest*>(this)->engine().AppLog.snapshot().filter("INSERT INTO entries").size()); }

    ksEntryBrowser* w = nullptr;
    ksEntryBrowserRow* row = nullptr;
};

} // namespace

TEST_F(EntryRowTest, SaveInPlaceKeepsTheSeconds)
{
    ASSERT_TRUE(row);
    typeText(row->txtEntry(), "changed");
    const struct {
        const char* duration;
        double stored;
        const char* shown; // the field afterwards
    } durations[] = {{"1.5x", 0.5, "0.5"}, {"", 0, ""},          {"abc", 0, ""},
                     {"1:30", 1.5, "1:30"}, {"0.3333", 0.3333, "0.3333"}, {"2", 2, "2"}};
    for (const auto& d : durations) {
        typeText(row->txtDuration(), d.duration);
        loseFocus(row->txtDuration());
        EXPECT_EQ(stored().first(), QStringLiteral("2024-03-05 09:07:33|102|changed|%1").arg(d.stored)) << d.duration;
        // Never a stored value beside a text that says something else.
        EXPECT_EQ(row->txtDuration()->text(), QString::fromLatin1(d.shown)) << d.duration;
    }
    EXPECT_EQ(stored().size(), 2);
    // Leaving a field without a change writes nothing, whichever field.
    const int before = inserts();
    modScreenshots::LogStatementsKSW = true;
    for (QLineEdit* field : {row->txtEntry(), row->txtDate(), row->txtStartTime(), row->txtDuration()})
        loseFocus(field);
    EXPECT_EQ(inserts(), before);
    // A change does, once.
    typeText(row->txtEntry(), "changed again");
    loseFocus(row->txtEntry());
    EXPECT_EQ(inserts(), before + 1);
    loseFocus(row->txtEntry());
    EXPECT_EQ(inserts(), before + 1);
    // The window going to the back (a message box, another window) is no focus loss of the field.
    typeText(row->txtEntry(), "pending");
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(row->txtEntry(), &out);
    }
    EXPECT_EQ(inserts(), before + 1);
    // While the grid fills a row nothing is saved.
    row->UpdatingEntry = true;
    loseFocus(row->txtEntry());
    EXPECT_EQ(inserts(), before + 1);
}

TEST_F(EntryRowTest, TabbingThroughARowWritesOnlyWhatWasChanged)
{
    // Every write of the entries table, counted by the database itself.
    db()->SQLExecute("CREATE TABLE writes(n INTEGER)");
    db()->SQLExecute("CREATE TRIGGER w1 AFTER INSERT ON entries BEGIN INSERT INTO writes VALUES (1); END");
    db()->SQLExecute("CREATE TRIGGER w2 AFTER UPDATE ON entries BEGIN INSERT INTO writes VALUES (1); END");
    const auto writes = [this] {
        auto rs = db()->SQLSelect("SELECT COUNT(*) FROM writes");
        return rs ? rs->IdxField(1).toLongLong() : -1;
    };
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Real keys: from the text field through date, start time and duration
    // to the View button and back.
    row->txtEntry()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(row->txtEntry()->hasFocus());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row->btnView());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), row->txtEntry());
    EXPECT_EQ(writes(), 0);

    // Typed into the duration, then on through the row: one write.
    row->txtDuration()->setFocus(Qt::TabFocusReason);
    row->txtDuration()->selectAll();
    QTest::keyClicks(row->txtDuration(), "0:45");
    QTest::keyClick(row->txtDuration(), Qt::Key_Tab);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|first|0.75");
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(writes(), 1);
    // Closing the window with the focus in an unchanged field writes nothing either.
    row->txtEntry()->setFocus(Qt::TabFocusReason);
    w->close();
    EXPECT_EQ(writes(), 1);
}

TEST_F(EntryRowTest, MoveStoresUnderTheNewTimeAndDeletesTheOld)
{
    typeText(row->txtStartTime(), "10:15");
    loseFocus(row->txtStartTime());
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 10:15:33|102|first|0.5", "2024-03-05 11:00:00|101|second|1"}));
    EXPECT_EQ(row->EntryDateTime, QDateTime(QDate(2024, 3, 5), QTime(10, 15, 33)));
    // Later saves use the new key.
    typeText(row->txtEntry(), "again");
    loseFocus(row->txtEntry());
    EXPECT_EQ(stored().first(), "2024-03-05 10:15:33|102|again|0.5");
    // A new day.
    typeText(row->txtDate(), "2024-03-06");
    loseFocus(row->txtDate());
    EXPECT_EQ(stored().last(), "2024-03-06 10:15:33|102|again|0.5");
    EXPECT_EQ(stored().size(), 2);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(EntryRowTest, MoveOntoAnotherEntryIsRefused)
{
    add("2024-03-05 10:00:33", 103, "occupant", 2);
    typeText(row->txtStartTime(), "10:00");
    loseFocus(row->txtStartTime());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains("2024-03-05 10:00:33"));
    EXPECT_EQ(prompter.messageIcons().first(), platform::MessageDialogSpec::Icon::Caution);
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:07:33|102|first|0.5", "2024-03-05 10:00:33|103|occupant|2",
                                     "2024-03-05 11:00:00|101|second|1"}));
    EXPECT_EQ(row->EntryDateTime, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 33)));
    // A row that holds nothing is no entry: the move takes its place.
    db()->SQLExecute("UPDATE entries SET entry = '', duration = 0, activityId = 0 WHERE dateTime = '2024-03-05 10:00:33'");
    loseFocus(row->txtStartTime());
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 10:00:33|102|first|0.5", "2024-03-05 11:00:00|101|second|1"}));
}

TEST_F(EntryRowTest, MoveIsOneTransaction)
{
    db()->SQLExecute("CREATE TRIGGER keep BEFORE DELETE ON entries BEGIN SELECT RAISE(ABORT, 'entries are kept'); END");
    typeText(row->txtStartTime(), "10:15");
    loseFocus(row->txtStartTime());
    // The delete failed: the insert under the new time went with it.
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:07:33|102|first|0.5", "2024-03-05 11:00:00|101|second|1"}));
    EXPECT_EQ(row->EntryDateTime, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 33)));
    EXPECT_FALSE(db()->inTransaction());
    EXPECT_TRUE(messages().filter("entries are kept").size() >= 1);
}

// A save while another program holds time.db: it waits for that program
// once, tells the user once, stores nothing, and leaves no transaction (and
// no lock) behind; the edit stays to be saved, and the next save that works
// (not a mere focus move, which would wait again) writes it.
TEST_F(EntryRowTest, ASaveAgainstABusyTimeDbWaitsOnceAndLeavesItFree)
{
    const struct {
        const char* name;
        bool reading; // else writing
        bool move;    // a changed start time, else a changed text
    } cases[] = {
        {"saved in place, another program reading", true, false},
        {"saved in place, another program writing", false, false},
        {"moved, another program reading", true, true},
        {"moved, another program writing", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = stored();
        QLineEdit* field = c.move ? row->txtStartTime() : row->txtEntry();
        typeText(field, c.move ? "10:15" : "changed");
        const qsizetype shown = prompter.messages().size();

        testsupport::OtherProgram other(db()->DatabaseFile);
        ASSERT_EQ(c.reading ? other.holdRead() : other.holdWrite(), SQLITE_OK) << other.error().toStdString();
        int waits = 0;
        {
            testsupport::BusyWaits busy(db()->handle(), 5000);
            loseFocus(field);
            waits = busy.count();
        }
        EXPECT_EQ(waits, 1);
        EXPECT_FALSE(db()->inTransaction());
        EXPECT_FALSE(QFile::exists(db()->DatabaseFile + "-journal"));
        EXPECT_EQ(other.run("UPDATE entries SET entry = entry"), SQLITE_OK) << other.error().toStdString();
        EXPECT_EQ(other.release(), SQLITE_OK) << other.error().toStdString();
        const QStringList told = prompter.messages().mid(shown);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told.first().contains("could not be saved: another program is using the time database."))
            << told.first().toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(row->StoredKey(), "2024-03-05 09:07:33");
        EXPECT_TRUE(row->HasUnsavedEdit());

        // Once the other program is done, leaving the field again tries
        // nothing; the next save, here of the other row, writes the edit too.
        loseFocus(field);
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(row->HasUnsavedEdit());
        typeText(w->Rows[1]->txtEntry(), "second");
        loseFocus(w->Rows[1]->txtEntry());
        EXPECT_EQ(prompter.messages().size(), shown + 1);
        EXPECT_FALSE(row->HasUnsavedEdit());
        EXPECT_EQ(stored().first(), c.move ? "2024-03-05 10:15:33|102|first|0.5" : "2024-03-05 09:07:33|102|changed|0.5");
        // Back to the entry as it was.
        typeText(row->txtStartTime(), "09:07");
        typeText(row->txtEntry(), "first");
        loseFocus(field);
        ASSERT_EQ(stored(), before);
    }
}

TEST_F(EntryRowTest, UnreadableDateStoresNothing)
{
    for (const char* date : {"2024-02-30", "2024-03-05 ", "5.3.2024"}) {
        typeText(row->txtDate(), date);
        loseFocus(row->txtDate());
        EXPECT_EQ(prompter.messages().last(), "Date format incorrect, please check date and time values") << date;
        EXPECT_EQ(prompter.messageIcons().last(), platform::MessageDialogSpec::Icon::Caution) << date;
        EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|first|0.5") << date;
        EXPECT_EQ(row->txtDate()->text(), QString::fromUtf8(date));
    }
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(EntryRowTest, RefillKeepsTheActivityById)
{
    ASSERT_EQ(row->popActivity()->currentText(), "Mail");
    const int before = inserts();
    modScreenshots::LogStatementsKSW = true;
    engine().SetActivities(R"([{"name":"Calls","id":103},{"name":"Coding","id":101},{"name":"Mail","id":102}])");
    EXPECT_EQ(row->popActivity()->currentText(), "Mail");
    EXPECT_EQ(inserts(), before); // a refill saves nothing
    // Mail goes away: the pop-up shows none, a save keeps the entry's activity.
    engine().SetActivities(R"([{"name":"Calls","id":103},{"name":"Coding","id":101}])");
    EXPECT_EQ(row->popActivity()->currentIndex(), -1);
    row->DoSaveEntry();
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|first|0.5");
    // A user's choice is saved and becomes the row's activity.
    row->popActivity()->setCurrentIndex(0);
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|103|first|0.5");
    EXPECT_EQ(row->OldActivityIdx, 0);
}

TEST_F(EntryRowTest, ManageActivitiesOpensPreferencesAndRestores)
{
    QComboBox* pop = row->popActivity();
    const int manage = pop->count() - 1;
    ASSERT_EQ(pop->itemText(manage), "Manage Activities...");
    pop->setCurrentIndex(manage);
    EXPECT_EQ(preferencesTabs, QList<int>{2});
    EXPECT_EQ(pop->currentText(), "Mail");
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|first|0.5");

    // An entry whose activity is not in the list: nothing to restore, and the
    // save that follows keeps its activity rather than storing 0.
    engine().SetActivities(R"([{"name":"Calls","id":103},{"name":"manage activities...","id":555}])");
    ASSERT_EQ(pop->currentIndex(), -1);
    pop->setCurrentIndex(1); // an activity named like the manage row
    EXPECT_EQ(preferencesTabs, (QList<int>{2, 2}));
    EXPECT_EQ(pop->currentIndex(), -1);
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|first|0.5");
}

TEST_F(EntryRowTest, EscapeSavesOnceAndKeepsTheFocusInTheRow)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    row->txtEntry()->setFocus();
    ASSERT_TRUE(row->txtEntry()->hasFocus());
    modScreenshots::LogStatementsKSW = true;
    const int before = inserts();
    typeText(row->txtEntry(), "typed");
    QTest::keyClick(row->txtEntry(), Qt::Key_Escape);
    EXPECT_TRUE(row->txtNavKeys()->hasFocus());
    EXPECT_EQ(inserts(), before + 1);
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|typed|0.5");
    QTest::keyClicks(row->txtNavKeys(), "xyz");
    EXPECT_LE(row->txtNavKeys()->text().size(), 1);
    EXPECT_EQ(inserts(), before + 1);
}

TEST_F(EntryRowTest, ViewSavesThenJumps)
{
    typeText(row->txtEntry(), "viewed");
    row->btnView()->click();
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|viewed|0.5");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith("The entry could not be found in your current screenshot library.\n\n"));
    EXPECT_TRUE(prompter.messages().first().endsWith("start date or time for this entry."));
    // A note on what the library holds, not an error: the plain box.
    EXPECT_EQ(prompter.messageIcons().first(), platform::MessageDialogSpec::Icon::None);

    QDateTime asked;
    QString text;
    entries::Hooks().jumpToScreenshot = [&](const QDateTime& m, const QString& t) {
        asked = m;
        text = t;
        return true;
    };
    row->btnView()->click();
    EXPECT_EQ(asked, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 33)));
    EXPECT_EQ(text, "viewed");
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(EntryRowTest, DurationThatDoesNotReadKeepsTheStoredOne)
{
    ASSERT_TRUE(row);
    // Refused: letters, a broken h:mm, more than a day.
    for (const char* typed : {"abc", "x1", "h1.5", ":30", "1:75", "1.5:30", "24.01", "24:01", "25", "99999999", "1e5", "-25"}) {
        SCOPED_TRACE(typed);
        const qsizetype boxes = prompter.messages().size();
        typeText(row->txtEntry(), QStringLiteral("text with %1").arg(typed));
        typeText(row->txtDuration(), typed);
        loseFocus(row->txtDuration());
        // The other fields are saved; the duration stays as stored and is shown again.
        EXPECT_EQ(stored().first(), QStringLiteral("2024-03-05 09:07:33|102|text with %1|0.5").arg(typed));
        EXPECT_EQ(row->txtDuration()->text(), "0.5");
        ASSERT_EQ(prompter.messages().size(), boxes + 1);
        EXPECT_EQ(prompter.messages().last(), entries::DurationRefusedMessage(typed));
        EXPECT_EQ(prompter.messageIcons().last(), platform::MessageDialogSpec::Icon::Caution);
        EXPECT_TRUE(prompter.messages().last().contains(QStringLiteral("\"%1\"").arg(typed)));
    }
    // Taken: the shared reading up to a whole day, and the empty field (Auto).
    const struct {
        const char* typed;
        const char* stored;
    } taken[] = {{"24", "24"}, {"24:00", "24"}, {"23:59", "23.9833"}, {" 1:30 ", "1.5"}, {"1.5h", "1.5"}, {"", "0"}};
    for (const auto& t : taken) {
        SCOPED_TRACE(t.typed);
        const qsizetype boxes = prompter.messages().size();
        typeText(row->txtDuration(), t.typed);
        loseFocus(row->txtDuration());
        EXPECT_TRUE(stored().first().endsWith(QStringLiteral("|%1").arg(t.stored))) << stored().first().toStdString();
        EXPECT_EQ(prompter.messages().size(), boxes);
    }
    // What is stored now (nothing: Auto) is what a later refusal keeps.
    typeText(row->txtDuration(), "many");
    loseFocus(row->txtDuration());
    EXPECT_TRUE(stored().first().endsWith("|0"));
    EXPECT_EQ(row->txtDuration()->text(), "");
}

TEST_F(EntryRowTest, NegativeAndExponentDurationsGetTheBoxOfADurationTooLong)
{
    ASSERT_TRUE(row);
    const struct {
        const char* typed;
        bool refused;       // the box "25" gets, the stored 0.5 kept and shown again
        const char* stored; // the duration stored afterwards
    } cases[] = {
        {"-1", true, "0.5"}, {"1e1", true, "0.5"}, {"25", true, "0.5"},
        {"-0", false, "0"},  // no time at all, as "0"
        {" 1.5 ", false, "1.5"},
        {"1,5", false, "1.5"}, // a decimal comma is a decimal point
        {"1,2,5", true, "0.5"}, // but only one separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeText(row->txtDuration(), "0.5");
        loseFocus(row->txtDuration());
        const qsizetype boxes = prompter.messages().size();
        typeText(row->txtDuration(), c.typed);
        loseFocus(row->txtDuration());
        EXPECT_EQ(stored().first(), QStringLiteral("2024-03-05 09:07:33|102|first|%1").arg(c.stored));
        if (c.refused) {
            ASSERT_EQ(prompter.messages().size(), boxes + 1);
            EXPECT_EQ(prompter.messages().last(), entries::DurationRefusedMessage(c.typed));
            EXPECT_EQ(prompter.messageIcons().last(), platform::MessageDialogSpec::Icon::Caution);
            EXPECT_EQ(row->txtDuration()->text(), "0.5");
        } else {
            EXPECT_EQ(prompter.messages().size(), boxes);
            EXPECT_EQ(row->txtDuration()->text(), QString::fromLatin1(c.typed));
        }
    }
}

// Typed with real keys and left with Tab, in every locale: the same reading
// as the screenshot browser's (the same table), the field keeping what was
// typed, and a box quoting a text that does not read as typed.
TEST_F(EntryRowTest, TypedDurationReadsTheDecimalCommaAsTheScreenshotBrowserDoes)
{
    ASSERT_TRUE(row);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    for (const QLocale& locale : typeddurations::kLocales) {
        typeddurations::DefaultLocale scoped(locale);
        for (const typeddurations::Case& c : typeddurations::kCases) {
            const QString typed = QString::fromLatin1(c.typed);
            SCOPED_TRACE(locale.name().toStdString() + " \"" + c.typed + "\"");
            typeText(row->txtDuration(), "0.75");
            loseFocus(row->txtDuration());
            ASSERT_EQ(stored().first(), "2024-03-05 09:07:33|102|first|0.75");
            row->txtDuration()->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(row->txtDuration()->hasFocus());
            row->txtDuration()->selectAll();
            const qsizetype boxes = prompter.messages().size();
            QTest::keyClicks(row->txtDuration(), typed);
            EXPECT_EQ(row->txtDuration()->text(), typed);
            QTest::keyClick(row->txtDuration(), Qt::Key_Tab);
            ASSERT_FALSE(row->txtDuration()->hasFocus());
            EXPECT_EQ(stored().first(), QStringLiteral("2024-03-05 09:07:33|102|first|%1").arg(c.stored));
            const QStringList said = prompter.messages().mid(boxes);
            if (c.refused) {
                ASSERT_EQ(said.size(), 1);
                EXPECT_EQ(said[0], entries::DurationRefusedMessage(typed));
                EXPECT_EQ(row->txtDuration()->text(), "0.75");
            } else {
                EXPECT_TRUE(said.isEmpty()) << said.value(0).toStdString();
                EXPECT_EQ(row->txtDuration()->text(), typed);
            }
        }
    }
}

TEST_F(EntryRowTest, AnEditInTheFocusedFieldIsSavedWhenTheWindowCloses)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ksEntryBrowserRow* second = w->Rows.value(1);
    ASSERT_TRUE(second);
    second->txtDuration()->setFocus();
    ASSERT_TRUE(second->txtDuration()->hasFocus());
    second->txtDuration()->selectAll();
    QTest::keyClicks(second->txtDuration(), "2:15");
    w->close();
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:07:33|102|first|0.5", "2024-03-05 11:00:00|101|second|2.25"}));
}

TEST_F(EntryRowTest, AnEditInTheFocusedFieldIsSavedAtQuit)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    row->txtEntry()->setFocus();
    ASSERT_TRUE(row->txtEntry()->hasFocus());
    QTest::keyClick(row->txtEntry(), Qt::Key_End); // the text shows from its start
    QTest::keyClicks(row->txtEntry(), " and more");
    // The program's quit: the event loop ends with the field still focused.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|first and more|0.5");
}

TEST_F(EntryRowTest, StartTimeShowsNoMaskCharacters)
{
    ASSERT_TRUE(row);
    EXPECT_EQ(row->txtStartTime()->displayText().trimmed(), "09:07");
    row->txtStartTime()->clear();
    EXPECT_FALSE(row->txtStartTime()->displayText().contains('_'));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    row->txtStartTime()->setFocus();
    row->txtStartTime()->setCursorPosition(0);
    QTest::keyClicks(row->txtStartTime(), "1030");
    EXPECT_EQ(row->txtStartTime()->displayText().trimmed(), "10:30");
    EXPECT_EQ(row->txtStartTime()->text().trimmed(), "10:30");
}

TEST_F(EntryRowTest, AnEditInTheFocusedFieldIsSavedBeforeAnotherWeekIsShown)
{
    add("2024-03-12 09:00:00", 101, "next week", 1);
    w->RefreshDateLists(); // lists the new week
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    row = w->Rows.value(0);
    ASSERT_TRUE(row);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    row->txtEntry()->setFocus();
    ASSERT_TRUE(row->txtEntry()->hasFocus());
    QTest::keyClick(row->txtEntry(), Qt::Key_End); // the text shows from its start
    QTest::keyClicks(row->txtEntry(), " typed");
    chooseWeek(w, "2024-03-11 - 2024-03-17");
    EXPECT_EQ(stored().first(), "2024-03-05 09:07:33|102|first typed|0.5");
    ASSERT_EQ(w->Rows.size(), 1);
    EXPECT_EQ(w->Rows.first()->txtEntry()->text(), "next week");
}

// A time.db written in another zone: 02:30 on the day Berlin's clocks go from
// 02:00 to 03:00 is a time the local zone does not have.
TEST(EntryRowSkippedTime, AnEntryAtALocalTimeTheZoneSkipsIsSavedUnderItsStoredKey)
{
    TimeZoneScope zone("Europe/Berlin");
    EntriesFixture f;
    f.add("2024-03-31 01:00:00", 101, "before", 0);
    f.add("2024-03-31 02:30:00", 102, "written in New York", 0);
    f.add("2024-03-31 04:00:00", 101, "after", 0);
    ksEntryBrowser* w = f.open();
    EntriesFixture::chooseWeek(w, "2024-03-25 - 2024-03-31");
    ASSERT_EQ(w->Rows.size(), 3);
    ksEntryBrowserRow* row = w->Rows[1];
    EXPECT_EQ(row->txtDate()->text(), "2024-03-31");
    EXPECT_EQ(row->txtStartTime()->text().trimmed(), "02:30");

    const auto edit = [](QLineEdit* field, const QString& text) {
        field->setText(text);
        field->setModified(true);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    };
    edit(row->txtEntry(), "edited");
    edit(row->txtDuration(), "0.75");
    EXPECT_TRUE(f.prompter.messages().isEmpty()) << f.prompter.messages().join("\n").toStdString();
    EXPECT_EQ(f.stored(), (QStringList{"2024-03-31 01:00:00|101|before|0", "2024-03-31 02:30:00|102|edited|0.75",
                                       "2024-03-31 04:00:00|101|after|0"}));

    // Moved to a time the zone has: stored there, and gone from the old key.
    edit(row->txtStartTime(), "05:00");
    EXPECT_TRUE(f.prompter.messages().isEmpty());
    EXPECT_EQ(f.stored(), (QStringList{"2024-03-31 01:00:00|101|before|0", "2024-03-31 04:00:00|101|after|0",
                                       "2024-03-31 05:00:00|102|edited|0.75"}));
    edit(row->txtEntry(), "again");
    EXPECT_EQ(f.stored().last(), "2024-03-31 05:00:00|102|again|0.75");

    // Moving an entry into the skipped hour is still refused.
    edit(w->Rows[0]->txtStartTime(), "02:45");
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_EQ(f.prompter.messages().last(), "Date format incorrect, please check date and time values");
    EXPECT_EQ(f.stored().first(), "2024-03-31 01:00:00|101|before|0");
}
