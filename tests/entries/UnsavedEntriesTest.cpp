#include "EntriesTestSupport.h"
#include "RefusingTimeDb.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::RefusingTimeDb;
using Cause = testsupport::RefusingTimeDb::Cause;

namespace {

const Cause kCauses[] = {Cause::FullDisk, Cause::Lock};
const QString kThisWeek = QStringLiteral("2024-03-04 - 2024-03-10");

// A week of three entries and one entry in the week after, shown in the
// window; each test step opens the window afresh.
class UnsavedEntriesTest : public ::testing::Test, public EntriesFixture {
protected:
    void showWeek()
    {
        closeWindow();
        db()->SQLExecute("DELETE FROM entries");
        add("2024-03-05 09:07:33", 102, "first", 0.5);
        add("2024-03-05 11:00:00", 101, "second", 1);
        add("2024-03-06 10:00:00", 103, "third", 2);
        add("2024-03-12 09:00:00", 101, "next week", 1);
        w = open();
        chooseWeek(w, kThisWeek);
        ASSERT_EQ(w->Rows.size(), 3);
    }
    void closeWindow()
    {
        if (w) {
            for (ksEntryBrowserRow* r : w->Rows)
                r->UpdatingEntry = true;
            delete w.data();
        }
    }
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
    // The user's edit of a row, left by Tab: a long text and 0.5 hours, and
    // where asked a new start time.
    void edit(ksEntryBrowserRow* r, const QString& text, const char* start = nullptr)
    {
        typeText(r->txtEntry(), text);
        typeText(r->txtDuration(), "0.5");
        if (start)
            typeText(r->txtStartTime(), QString::fromLatin1(start));
        loseFocus(r->txtDuration());
    }
    static bool marked(ksEntryBrowserRow* r)
    {
        bool tinted = true;
        for (QLineEdit* f : {r->txtEntry(), r->txtDate(), r->txtStartTime(), r->txtDuration()})
            tinted = tinted && f->palette().color(QPalette::Base) != r->palette().color(QPalette::Base)
                     && f->toolTip().startsWith("Not saved: ");
        return tinted;
    }
    static bool unmarked(ksEntryBrowserRow* r)
    {
        bool plain = true;
        for (QLineEdit* f : {r->txtEntry(), r->txtDate(), r->txtStartTime(), r->txtDuration()})
            plain = plain && f->palette().color(QPalette::Base) == r->palette().color(QPalette::Base) && f->toolTip().isEmpty();
        return plain;
    }
    QStringList told(qsizetype from) const { return prompter.messages().mid(from); }

    QPointer<ksEntryBrowser> w;
};

} // namespace

// After the box the text is on screen, marked as not saved; moving about
// tells nothing again while the fault lasts, another row's save fails
// silently, and the first save that works writes every row.
TEST_F(UnsavedEntriesTest, AFailedSaveKeepsTheTypingMarkedAndIsToldOnce)
{
    const struct {
        const char* name;
        const char* start; // a moved start time, else saved in place
        const char* shownAs;
        const char* storedAs;
    } edits[] = {
        {"saved in place", nullptr, "Tuesday 9:07", "2024-03-05 09:07:33"},
        {"moved", "10:15", "Tuesday 10:15", "2024-03-05 10:15:33"},
    };
    for (Cause cause : kCauses) {
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(RefusingTimeDb::name(cause)) + ", " + e.name);
            showWeek();
            const QStringList before = stored();
            ksEntryBrowserRow* first = w->Rows[0];
            ksEntryBrowserRow* second = w->Rows[1];
            const QString typed = testsupport::longTypedText("typed while refused");
            RefusingTimeDb fault(db(), cause);
            fault.begin();
            const qsizetype shown = prompter.messages().size();

            edit(first, typed, e.start);
            ASSERT_EQ(told(shown).size(), 1) << told(shown).join('\n').toStdString();
            EXPECT_TRUE(told(shown).first().startsWith(QStringLiteral("The entry for %1 could not be saved: %2.")
                                                           .arg(QString::fromLatin1(e.shownAs), fault.reason())))
                << told(shown).first().toStdString();
            EXPECT_FALSE(told(shown).first().contains("Error:"));
            EXPECT_EQ(first->txtEntry()->text(), typed);
            EXPECT_EQ(first->txtDuration()->text(), "0.5");
            EXPECT_TRUE(first->HasUnsavedEdit());
            EXPECT_TRUE(marked(first));
            EXPECT_TRUE(unmarked(second));
            // Nothing half-done is left holding time.db.
            EXPECT_FALSE(db()->inTransaction());
            EXPECT_FALSE(QFile::exists(db()->DatabaseFile + "-journal"));

            // Moving about the row and out of it again and again.
            for (int round = 0; round < 3; ++round)
                for (QLineEdit* f : {first->txtEntry(), first->txtDate(), first->txtStartTime(), first->txtDuration()})
                    loseFocus(f);
            // Another row's save meets the same fault: marked, not told again.
            const QString typedSecond = testsupport::longTypedText("second typed");
            edit(second, typedSecond);
            EXPECT_EQ(told(shown).size(), 1) << told(shown).join('\n').toStdString();
            EXPECT_TRUE(marked(first));
            EXPECT_TRUE(marked(second));
            EXPECT_EQ(second->txtEntry()->text(), typedSecond);

            fault.end();
            EXPECT_EQ(stored(), before);
            // The next save that works writes both rows.
            typeText(w->Rows[2]->txtEntry(), "third typed");
            loseFocus(w->Rows[2]->txtEntry());
            const QStringList now = stored();
            EXPECT_TRUE(now.contains(QString::fromLatin1(e.storedAs) + "|102|" + typed + "|0.5"));
            EXPECT_TRUE(now.contains("2024-03-05 11:00:00|101|" + typedSecond + "|0.5"));
            EXPECT_TRUE(now.contains("2024-03-06 10:00:00|103|third typed|2"));
            EXPECT_EQ(now.size(), 4) << "a moved entry leaves its old time";
            EXPECT_FALSE(first->HasUnsavedEdit());
            EXPECT_FALSE(second->HasUnsavedEdit());
            EXPECT_TRUE(unmarked(first));
            EXPECT_TRUE(unmarked(second));
            EXPECT_EQ(told(shown).size(), 1);

            // A later fault is told again.
            fault.begin();
            edit(first, testsupport::longTypedText("typed later"));
            EXPECT_EQ(told(shown).size(), 2);
            fault.end();
        }
    }
}

// The rows a fault refused are written by whatever saves next once time.db
// takes writes again: another row's save, another week, closing the window
// and quitting. Nobody is asked.
TEST_F(UnsavedEntriesTest, TheNextSaveThatCanWorkWritesEveryRefusedRow)
{
    enum class Next { AnotherRow, AnotherWeek, Close, Quit };
    const struct {
        const char* name;
        Next next;
    } nexts[] = {
        {"another row saved", Next::AnotherRow},
        {"another week shown", Next::AnotherWeek},
        {"the window closed", Next::Close},
        {"the program quits", Next::Quit},
    };
    for (Cause cause : kCauses) {
        for (const auto& n : nexts) {
            SCOPED_TRACE(std::string(RefusingTimeDb::name(cause)) + ", " + n.name);
            showWeek();
            const QString typed = testsupport::longTypedText("typed while refused");
            const qsizetype shown = prompter.messages().size();
            const qsizetype asked = prompter.dialogs().size();
            {
                RefusingTimeDb fault(db(), cause);
                fault.begin();
                edit(w->Rows[0], typed);
                edit(w->Rows[1], testsupport::longTypedText("second typed"), "11:30");
            }
            switch (n.next) {
            case Next::AnotherRow:
                typeText(w->Rows[2]->txtEntry(), "third typed");
                loseFocus(w->Rows[2]->txtEntry());
                break;
            case Next::AnotherWeek:
                chooseWeek(w, "2024-03-11 - 2024-03-17");
                ASSERT_EQ(w->Rows.size(), 1);
                EXPECT_EQ(w->Rows[0]->txtEntry()->text(), "next week");
                break;
            case Next::Close:
                w->close();
                EXPECT_FALSE(w && w->isVisible());
                break;
            case Next::Quit:
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                QCoreApplication::exec();
                break;
            }
            const QStringList now = stored();
            EXPECT_TRUE(now.contains("2024-03-05 09:07:33|102|" + typed + "|0.5"));
            EXPECT_TRUE(now.contains("2024-03-05 11:30:00|101|" + testsupport::longTypedText("second typed") + "|0.5"));
            EXPECT_FALSE(now.join('\n').contains("2024-03-05 11:00:00"));
            EXPECT_EQ(told(shown).size(), 1);
            EXPECT_EQ(prompter.dialogs().size(), asked);
            closeWindow();
        }
    }
}

// Closing the window or choosing another week while the rows still cannot
// be written asks first. Kept, the window and the week stay with the typing;
// let go, what was lost is in the log. A shutdown asks no one and logs it.
TEST_F(UnsavedEntriesTest, RowsThatStillCannotBeSavedGoOnlyWhenTheUserLetsThem)
{
    enum class Answer { Keep, LetGo, Shutdown };
    const struct {
        const char* name;
        bool closing; // else another week
        Answer answer;
        const char* logged;
    } cases[] = {
        {"closing, kept", true, Answer::Keep, nullptr},
        {"closing, let go", true, Answer::LetGo, "Not saved (the window was closed): the entry for 2024-03-05 09:07"},
        {"closing at shutdown", true, Answer::Shutdown, "Not saved (the session ended): the entry for 2024-03-05 09:07"},
        {"another week, kept", false, Answer::Keep, nullptr},
        {"another week, let go", false, Answer::LetGo, "Not saved (another week was shown): the entry for 2024-03-05 09:07"},
    };
    for (Cause cause : kCauses) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(RefusingTimeDb::name(cause)) + ", " + c.name);
            showWeek();
            const QStringList before = stored();
            const QString typed = testsupport::longTypedText("typed while refused");
            RefusingTimeDb fault(db(), cause);
            fault.begin();
            edit(w->Rows[0], typed);
            const qsizetype asked = prompter.dialogs().size();
            const qsizetype logged = messages().size();
            engine().SystemShuttingDown = c.answer == Answer::Shutdown;
            if (c.answer != Answer::Shutdown)
                prompter.queueAnswer(c.answer == Answer::Keep ? platform::DialogButton::Action : platform::DialogButton::Alternate);

            if (c.closing)
                w->close();
            else
                chooseWeek(w, "2024-03-11 - 2024-03-17");
            engine().SystemShuttingDown = false;

            const auto dialogs = prompter.dialogs().mid(asked);
            if (c.answer == Answer::Shutdown) {
                EXPECT_TRUE(dialogs.isEmpty());
            } else {
                ASSERT_EQ(dialogs.size(), 1);
                EXPECT_EQ(dialogs[0].message, "The entry for Tuesday 9:07 could not be saved: " + fault.reason() + ".");
                EXPECT_EQ(dialogs[0].defaultButton, platform::DialogButton::Action);
            }
            const QStringList lines = messages().mid(logged);
            if (c.answer == Answer::Keep) {
                EXPECT_TRUE(w->isVisible());
                EXPECT_EQ(w->popWeek()->currentText(), kThisWeek);
                ASSERT_EQ(w->Rows.size(), 3);
                EXPECT_EQ(w->Rows[0]->txtEntry()->text(), typed);
                EXPECT_TRUE(marked(w->Rows[0]));
                EXPECT_TRUE(lines.filter("Not saved").isEmpty());
                // Once the fault ends, the same step saves the row.
                fault.end();
                if (c.closing)
                    w->close();
                else
                    chooseWeek(w, "2024-03-11 - 2024-03-17");
                EXPECT_TRUE(stored().contains("2024-03-05 09:07:33|102|" + typed + "|0.5"));
            } else {
                if (c.closing) {
                    EXPECT_FALSE(w && w->isVisible());
                } else {
                    // Under a lock the other week cannot be read either: the
                    // week is shown again as time.db holds it.
                    for (ksEntryBrowserRow* r : w->Rows)
                        EXPECT_NE(r->txtEntry()->text(), typed);
                }
                const QStringList said = lines.filter(QString::fromLatin1(c.logged));
                ASSERT_EQ(said.size(), 1) << lines.join('\n').left(600).toStdString();
                EXPECT_TRUE(said[0].contains(typed));
                EXPECT_TRUE(said[0].contains(fault.reason()));
                fault.end();
                EXPECT_EQ(stored(), before);
            }
            EXPECT_EQ(prompter.dialogs().size(), asked + (c.answer == Answer::Shutdown ? 0 : 1));
            closeWindow();
        }
    }
}
