#include "EntriesTestSupport.h"
#include "../common/WheelTurns.h"
#include "entries/EntryBrowserToolbar.h"
#include "entries/ksEntryBrowserHeader.h"
#include "ui/SegmentedControl.h"
#include "LayoutChecks.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class EntryBrowserTest : public ::testing::Test, public EntriesFixture {
protected:
    // n entries on Tuesday 5 March 2024 from 09:00, one every 20 minutes.
    void addDay(int n)
    {
        for (int i = 0; i < n; ++i)
            add(QDateTime(QDate(2024, 3, 5), QTime(9, 0)).addSecs(i * 1200).toString("yyyy-MM-dd HH:mm:ss"), 101,
                QStringLiteral("entry %1").arg(i), 0.25);
    }
    static QList<int> tops(ksEntryBrowser* w)
    {
        QList<int> out;
        for (ksEntryBrowserRow* r : w->Rows)
            out << r->y();
        return out;
    }
    static QStringList items(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

} // namespace

TEST_F(EntryBrowserTest, OpenBoundsAreTheMiddleQuarterOfTheScreen)
{
    EXPECT_EQ(ksEntryBrowser::OpenBounds(QSize(1920, 1080)), QRect(480, 270, 960, 540));
    EXPECT_EQ(ksEntryBrowser::OpenBounds(QSize(1366, 768)), QRect(341, 192, 683, 384));
}

TEST_F(EntryBrowserTest, OpensWithinTheAvailableArea)
{
    const struct {
        const char* what;
        QRect area;
    } cases[] = {
        // Smaller than the minimum size of 825 x 400.
        {"1280 x 720 at scale 2", QRect(0, 0, 640, 360)},
        {"a panel at the top", QRect(0, 27, 1024, 573)},
        {"a second screen to the right", QRect(1920, 0, 800, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect area = c.area;
        auto old = ui::setAvailableAreaSource([area](const QWidget*) { return area; });
        ksEntryBrowser* w = ksEntryBrowser::ShowEntryBrowser();
        QApplication::sendPostedEvents(); // once shown, with its frame
        ui::setAvailableAreaSource(std::move(old));
        EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
                                                       << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        EXPECT_LE(w->minimumWidth(), area.width());
        EXPECT_LE(w->minimumHeight(), area.height());
        // The content takes the window's width, its columns narrowed, and
        // does not scroll sideways.
        EXPECT_EQ(layoutcheck::sidewaysScroll(w->findChild<QScrollArea*>(QStringLiteral("scroll"))), 0);
        EXPECT_EQ(w->content()->width(), w->centralWidget()->width());
        EXPECT_TRUE(w->content()->rect().contains(w->popWeek()->geometry()));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(ksEntryBrowser::Existing(), nullptr);
    }
}

TEST_F(EntryBrowserTest, OneWindowOnePageViewUntilClosed)
{
    ksEntryBrowser* w = ksEntryBrowser::ShowEntryBrowser();
    EXPECT_EQ(w->windowTitle(), "Wexmoor Zoruvudiror - Entry Browser");
    EXPECT_TRUE(engine().WindowIsOpen("ksEntryBrowser"));
    const QRect placed = w->geometry();
    EXPECT_EQ(ksEntryBrowser::ShowEntryBrowser(), w);
    EXPECT_EQ(w->geometry(), placed);
    EXPECT_EQ(analytics->hits.filter("page|"), QStringList{"page|Entry Browser"});
    // Before a week is chosen: the note, no scroll bar, nothing to resize or repaint.
    EXPECT_FALSE(w->lblNoSelection()->isHidden());
    EXPECT_TRUE(w->ScrollBar1()->isHidden());
    setContentSize(w, QSize(1000, 600));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    EXPECT_FALSE(w->Header);
    EXPECT_FALSE(w->Publish);
    EXPECT_TRUE(w->ScrollBar1()->isHidden());
    EXPECT_TRUE(w->EntryBrowserToolbar1()->isHidden());
    EXPECT_EQ(w->popYear()->geometry(), QRect(10, 5, 84, 20));
    EXPECT_EQ(w->popWeek()->geometry(), QRect(159, 5, 211, 20));

    // Close Window: the mark goes, the next command opens a new window.
    ASSERT_TRUE(w->menuHandlers().Handle("CloseWindow"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ksEntryBrowser::Existing());
    EXPECT_FALSE(engine().WindowIsOpen("ksEntryBrowser"));
    ksEntryBrowser::ShowEntryBrowser();
    EXPECT_EQ(analytics->hits.filter("page|"), (QStringList{"page|Entry Browser", "page|Entry Browser"}));
}

TEST_F(EntryBrowserTest, ListsFillWithoutChoosingAWeek)
{
    add("2023-11-02 09:00:00", 101, "old");
    add("2024-03-06 09:00:00", 101, "a");
    add("2024-03-20 09:00:00", 101, "b");
    add("2024-04-02 09:00:00", 101, "c");
    ksEntryBrowser* w = open();
    EXPECT_EQ(items(w->popYear()), (QStringList{"2023", "2024"}));
    EXPECT_EQ(w->popYear()->currentIndex(), 0);
    EXPECT_EQ(items(w->popWeek()), QStringList{"2023-10-30 - 2023-11-05"});
    EXPECT_EQ(w->popWeek()->currentIndex(), -1);

    w->popYear()->setCurrentIndex(1);
    EXPECT_EQ(items(w->popMonth()), (QStringList{"03", "04"}));
    EXPECT_EQ(items(w->popWeek()), (QStringList{"2024-03-04 - 2024-03-10", "2024-03-18 - 2024-03-24"}));
    EXPECT_EQ(w->popWeek()->currentIndex(), -1);
    EXPECT_FALSE(w->Header);

    w->popMonth()->setCurrentIndex(1);
    EXPECT_EQ(w->popYear()->currentIndex(), 1);
    EXPECT_EQ(items(w->popWeek()), QStringList{"2024-04-01 - 2024-04-07"});
    EXPECT_EQ(w->popWeek()->itemData(0).toDouble(), entries::TotalSeconds(QDate(2024, 4, 1)));

    // The second month is kept by position; a year with one month falls back to the first.
    w->popYear()->setCurrentIndex(0);
    EXPECT_EQ(w->popMonth()->currentIndex(), 0);
    EXPECT_EQ(w->popMonth()->currentText(), "11");
    // A refresh while one runs changes nothing (it returns at once).
    w->RefreshDateLists();
    EXPECT_EQ(w->popYear()->currentIndex(), 0);
}

TEST_F(EntryBrowserTest, YearsAndMonthsAreReadAgainOnlyWhenTheyMayHaveChanged)
{
    add("2023-11-02 09:00:00", 101, "old");
    add("2024-03-06 09:00:00", 101, "a");
    add("2024-04-02 09:00:00", 101, "b");
    ksEntryBrowser* w = open();
    int yearFills = 0, monthFills = 0;
    QObject::connect(w->popYear()->model(), &QAbstractItemModel::rowsInserted, [&] { ++yearFills; });
    QObject::connect(w->popMonth()->model(), &QAbstractItemModel::rowsInserted, [&] { ++monthFills; });

    w->popYear()->setCurrentIndex(1);
    EXPECT_EQ(yearFills, 0);
    EXPECT_GT(monthFills, 0);
    EXPECT_EQ(items(w->popMonth()), (QStringList{"03", "04"}));
    monthFills = 0;
    w->popMonth()->setCurrentIndex(1);
    EXPECT_EQ(yearFills, 0);
    EXPECT_EQ(monthFills, 0);
    EXPECT_EQ(items(w->popWeek()), QStringList{"2024-04-01 - 2024-04-07"});
    EXPECT_EQ(w->popWeek()->currentIndex(), -1);

    // An entry saved meanwhile (here or in the screenshot browser) is listed at the next refresh.
    add("2025-01-08 09:00:00", 101, "new year");
    w->popMonth()->setCurrentIndex(0);
    EXPECT_EQ(items(w->popYear()), (QStringList{"2023", "2024", "2025"}));
    EXPECT_EQ(w->popYear()->currentIndex(), 1);
    EXPECT_EQ(w->popMonth()->currentIndex(), 0);

    // So is one written through another connection to time.db.
    auto other = platform::db::Database::create();
    other->DatabaseFile = db()->DatabaseFile;
    ASSERT_TRUE(other->Connect());
    other->SQLExecute("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES ('2024-07-09 09:00:00', 101, 'other', 0)");
    ASSERT_FALSE(other->Error()) << other->ErrorMessage().toStdString();
    other->Close();
    w->popMonth()->setCurrentIndex(1);
    EXPECT_EQ(items(w->popMonth()), (QStringList{"03", "04", "07"}));
    EXPECT_EQ(w->popMonth()->currentIndex(), 1);
    EXPECT_EQ(items(w->popWeek()), QStringList{"2024-04-01 - 2024-04-07"});
}

TEST_F(EntryBrowserTest, FailingWeekQueryKeepsYearsAndMonths)
{
    add("2024-03-06 09:00:00", 101, "a");
    ksEntryBrowser* w = open();
    ASSERT_EQ(w->popWeek()->count(), 1);
    // Years and months come from strftime, the weeks from date(): break only the latter.
    db()->SQLExecute("ALTER TABLE entries RENAME COLUMN duration TO hours");
    const int shownBefore = logWindowShown;
    w->RefreshDateLists();
    EXPECT_EQ(items(w->popYear()), QStringList{"2024"});
    EXPECT_EQ(items(w->popMonth()), QStringList{"03"});
    EXPECT_EQ(w->popWeek()->count(), 0);
    EXPECT_EQ(logWindowShown, shownBefore + 1);
    ASSERT_FALSE(prompter.messages().isEmpty());
    EXPECT_TRUE(prompter.messages().last().contains("duration"));
    EXPECT_EQ(prompter.messageIcons().last(), platform::MessageDialogSpec::Icon::Caution);
    db()->SQLExecute("ALTER TABLE entries RENAME COLUMN hours TO duration");
    w->RefreshDateLists();
    EXPECT_EQ(w->popWeek()->count(), 1);
}

TEST_F(EntryBrowserTest, GridLayoutOfThreeRows)
{
    add("2024-03-05 09:07:33", 102, "first", 0);
    add("2024-03-05 10:00:00", 101, "second", 1.5);
    add("2024-03-07 12:00:00", 103, "third", 0.3333);
    add("2024-03-11 00:00:00", 101, "next week", 1);
    ksEntryBrowser* w = open();
    chooseWeek(w, "2024-03-04 - 2024-03-10");

    EXPECT_TRUE(w->lblNoSelection()->isHidden());
    ASSERT_TRUE(w->Header);
    ASSERT_TRUE(w->Publish);
    EXPECT_EQ(w->Header->geometry(), QRect(0, 30, 866, 50));
    EXPECT_EQ(tops(w), (QList<int>{85, 120, 155}));
    for (ksEntryBrowserRow* r : w->Rows) {
        EXPECT_EQ(r->x(), 25);
        EXPECT_EQ(r->width(), 816);
        EXPECT_EQ(r->height(), 25);
    }
    EXPECT_EQ(inContentArea(w, w->Publish), QRect(0, 382, 881, 52));
    EXPECT_EQ(w->ScrollBar1()->maximum(), 190);
    EXPECT_EQ(w->ScrollBar1()->height(), 382);
    EXPECT_TRUE(w->ScrollBar1()->isHidden());

    ksEntryBrowserRow* first = w->Rows[0];
    EXPECT_EQ(first->txtDate()->text(), "2024-03-05");
    EXPECT_EQ(first->txtStartTime()->text().trimmed(), "09:07");
    EXPECT_EQ(first->txtEntry()->text(), "first");
    EXPECT_EQ(first->txtDuration()->text(), "");
    EXPECT_EQ(first->txtDuration()->placeholderText(), "Auto");
    EXPECT_EQ(first->popActivity()->currentText(), "Mail");
    EXPECT_EQ(w->Rows[1]->txtDuration()->text(), "1.5");
    EXPECT_EQ(w->Rows[2]->txtDuration()->text(), "0.3333");
    EXPECT_EQ(w->Rows[2]->popActivity()->currentText(), "Calls");
    EXPECT_EQ(w->Publish->PublishWeekStart, QDate(2024, 3, 4));
    EXPECT_EQ(w->Publish->WeekRows, w->WeekRows);
    // Filling saved nothing.
    EXPECT_TRUE(engine().AppLog.snapshot().filter("INSERT").isEmpty());

    // Header labels stand within 4 units of the controls under them (window coordinates).
    ksEntryBrowserHeader* h = w->Header;
    const QList<QWidget*> labels = {h->Label2(), h->Label3(), h->Label6(), h->Label4(), h->Label5(), h->Label7()};
    const QList<QWidget*> controls = {first->popActivity(), first->txtEntry(),    first->txtDate(),
                                      first->txtStartTime(), first->txtDuration(), first->btnView()};
    const QList<int> labelLefts = {27, 243, 503, 620, 705, 775};
    for (int i = 0; i < labels.size(); ++i) {
        const int l = labels[i]->mapTo(w->content(), QPoint(0, 0)).x();
        const int c = controls[i]->mapTo(w->content(), QPoint(0, 0)).x();
        EXPECT_EQ(l, labelLefts[i]) << i;
        EXPECT_LE(std::abs(l - c), 4) << i;
    }
    // Wider: the right-anchored labels and controls move together.
    setContentSize(w, QSize(1081, 434));
    for (int i = 0; i < labels.size(); ++i) {
        const int l = labels[i]->mapTo(w->content(), QPoint(0, 0)).x();
        const int c = controls[i]->mapTo(w->content(), QPoint(0, 0)).x();
        EXPECT_LE(std::abs(l - c), 4) << i;
    }
}

TEST_F(EntryBrowserTest, NineRowsScrollPastTheTop)
{
    addDay(9);
    ksEntryBrowser* w = open();
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_EQ(w->Rows.size(), 9);
    EXPECT_EQ(w->ScrollBar1()->maximum(), 400);
    EXPECT_FALSE(w->ScrollBar1()->isHidden());
    w->ScrollBar1()->setValue(400);
    EXPECT_EQ(w->Rows.last()->y(), -35);
    EXPECT_EQ(w->Rows.first()->y(), 85 - 400);
    EXPECT_EQ(w->Rows.first()->OriginalTop, 85);

    // Taller while scrolled up: the bar stays, the rows stay, the maximum stays.
    setContentSize(w, QSize(881, 900));
    EXPECT_EQ(w->ScrollBar1()->maximum(), 400);
    EXPECT_EQ(w->ScrollBar1()->height(), 900 - 52);
    EXPECT_EQ(inContentArea(w, w->Publish).y(), 900 - 52);
    EXPECT_FALSE(w->ScrollBar1()->isHidden());
    EXPECT_EQ(w->Rows.last()->y(), -35);

    // The wheel scrolls through the bar: the rows follow its new value.
    w->ScrollBar1()->setValue(0);
    EXPECT_EQ(w->Rows.first()->y(), 85);
    QWheelEvent wheel(QPointF(5, 5), w->ScrollBar1()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->ScrollBar1(), &wheel);
    ASSERT_GT(w->ScrollBar1()->value(), 0);
    EXPECT_EQ(w->Rows.first()->y(), 85 - w->ScrollBar1()->value());
    // Another week choice starts at the top again.
    w->ScrollBar1()->setValue(100);
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    w->popWeek()->setCurrentIndex(-1);
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    EXPECT_EQ(w->ScrollBar1()->value(), 0);
    EXPECT_EQ(tops(w).first(), 85);
    EXPECT_EQ(w->content()->findChildren<ksEntryBrowserHeader*>().size(), 1);
    EXPECT_EQ(w->findChildren<ksEntryBrowserPublish*>().size(), 1);
    EXPECT_EQ(w->content()->findChildren<ksEntryBrowserRow*>().size(), 9);
    EXPECT_EQ(modScreenshots::JobLists().size(), 9);
    EXPECT_FALSE(w->Updating);
}

TEST_F(EntryBrowserTest, EntriesWithoutAnActivityAreListedWithNoneChosen)
{
    add("2024-03-05 09:00:00", 0, "nothing chosen yet", 0.5);
    add("2024-03-05 10:00:00", 999, "activity since removed", 1);
    add("2024-03-05 11:00:00", 101, "coding", 1);
    ksEntryBrowser* w = open();
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_EQ(w->Rows.size(), 3);
    const QStringList texts = {"nothing chosen yet", "activity since removed", "coding"};
    const int chosen[] = {-1, -1, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->Rows[i]->txtEntry()->text(), texts[i]);
        EXPECT_EQ(w->Rows[i]->popActivity()->currentIndex(), chosen[i]);
    }
    EXPECT_EQ(w->Rows[0]->txtDuration()->text(), "0.5");

    // The user picks one: stored at once; a save without a pick keeps the id.
    w->Rows[0]->popActivity()->setCurrentIndex(w->Rows[0]->popActivity()->findText("Mail"));
    w->Rows[1]->txtEntry()->setText("edited");
    w->Rows[1]->DoSaveEntry();
    EXPECT_EQ(stored(), (QStringList{"2024-03-05 09:00:00|102|nothing chosen yet|0.5", "2024-03-05 10:00:00|999|edited|1",
                                     "2024-03-05 11:00:00|101|coding|1"}));
}

TEST_F(EntryBrowserTest, NoStoredActivitiesStillShowTheWeek)
{
    // The settings file was lost; time.db still has its activities.
    add("2024-03-05 09:00:00", 101, "coding", 1);
    engine().SetActivities("");
    ksEntryBrowser* w = open();
    EXPECT_NO_THROW(chooseWeek(w, "2024-03-04 - 2024-03-10"));
    ASSERT_EQ(w->Rows.size(), 1);
    EXPECT_EQ(items(w->Rows[0]->popActivity()), QStringList{"Manage Activities..."});
    EXPECT_EQ(w->Rows[0]->popActivity()->currentIndex(), -1);
    EXPECT_EQ(logWindowShown, 0);
    // A save keeps the entry's activity.
    w->Rows[0]->DoSaveEntry();
    EXPECT_EQ(stored(), QStringList{"2024-03-05 09:00:00|101|coding|1"});
}

TEST_F(EntryBrowserTest, DamagedActivitiesSettingStillShowsTheWeekAndIsLogged)
{
    add("2024-03-05 09:00:00", 101, "coding", 1);
    for (const char* damaged : {"[{\"id\": 101, \"name\": \"Coding\"", "{\"id\": 1}", "[{\"name\": \"no id\"}]"}) {
        SCOPED_TRACE(damaged);
        engine().SetActivities(QString::fromUtf8(damaged));
        ksEntryBrowser* w = open();
        EXPECT_NO_THROW(chooseWeek(w, "2024-03-04 - 2024-03-10"));
        ASSERT_EQ(w->Rows.size(), 1);
        EXPECT_FALSE(engine().AppLog.snapshot().filter("Activities could not be listed: ").isEmpty());
        // A save keeps the entry's activity.
        w->Rows[0]->DoSaveEntry();
        EXPECT_EQ(stored(), QStringList{"2024-03-05 09:00:00|101|coding|1"});
        w->close();
        delete w;
    }
}

TEST_F(EntryBrowserTest, WeekWhoseEntriesAreGoneShowsAnEmptyGrid)
{
    add("2024-03-05 09:00:00", 101, "removed after the lists were filled", 1);
    ksEntryBrowser* w = open();
    db()->SQLExecute("DELETE FROM entries");
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    EXPECT_TRUE(w->Rows.isEmpty());
    ASSERT_TRUE(w->Header);
    ASSERT_TRUE(w->Publish);
    EXPECT_EQ(w->ScrollBar1()->maximum(), 85);
    EXPECT_FALSE(w->ScrollBar1()->isHidden());
}

TEST_F(EntryBrowserTest, ActivityThatMatchesNoRowKeepsTheFillSelection)
{
    add("2024-03-05 09:00:00", 101, "x", 1);
    ksEntryBrowser* w = open();
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    // The activity leaves the list but stays in the table.
    engine().SetActivities(R"([{"name":"Mail","id":102},{"name":"Calls","id":103}])");
    modScreenshots::RefreshAllJobLists();
    w->popWeek()->setCurrentIndex(-1);
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_EQ(w->Rows.size(), 1);
    EXPECT_EQ(w->Rows[0]->popActivity()->currentIndex(), -1);
    EXPECT_EQ(w->Rows[0]->ActivityId(), 101);
}

TEST_F(EntryBrowserTest, SegmentsAndKeysChangeNothing)
{
    add("2024-03-05 09:00:00", 101, "x", 1);
    ksEntryBrowser* w = open();
    EXPECT_EQ(w->tbNavButtons()->SegmentCount(), 7);
    EXPECT_EQ(w->tbNavButtons()->width(), 7 * 47);
    w->activateWindow();
    w->tbNavButtons()->button(3)->click();
    EXPECT_FALSE(w->tbNavButtons()->Selected(3));
    QTest::keyClicks(w->txtNavKeys(), "abc");
    EXPECT_LE(w->txtNavKeys()->text().size(), 1);
    EXPECT_EQ(w->popWeek()->currentIndex(), -1);
    EXPECT_FALSE(w->Header);
}

TEST_F(EntryBrowserTest, DarkPaletteFillsHeaderWithTheWindowColour)
{
    add("2024-03-05 09:00:00", 101, "x", 1);
    ksEntryBrowser* w = open();
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    // What is drawn at a corner of each, where no control lies.
    const auto background = [](QWidget* area) { return area->grab().toImage().pixelColor(2, 2); };
    const QColor light = w->palette().color(QPalette::Window);
    EXPECT_EQ(background(w->content()), QColor(255, 255, 255));
    EXPECT_EQ(background(w->Header->Rectangle1()), QColor(255, 255, 255));
    EXPECT_EQ(background(w->Publish->Rectangle1()), light);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(dark);
    EXPECT_EQ(w->bgHeaderColor, QColor(30, 30, 30));
    EXPECT_EQ(background(w->content()), QColor(30, 30, 30));
    EXPECT_EQ(background(w->Header->Rectangle1()), QColor(30, 30, 30));
    EXPECT_EQ(background(w->Publish->Rectangle1()), QColor(30, 30, 30));
}

// The style keeps pictures of the controls it has drawn under their
// palette's key. A window whose controls had palettes of their own would
// leave pictures that no later window draws with behind in that cache at
// every opening; the next window draws with the palettes the last one had.
TEST_F(EntryBrowserTest, TheNextWindowDrawsWithThePalettesOfTheLastOne)
{
    addDay(3);
    const auto paletteKeys = [this] {
        ksEntryBrowser* w = open();
        chooseWeek(w, "2024-03-04 - 2024-03-10");
        w->FinishRows();
        w->grab();
        QSet<qint64> keys{w->palette().cacheKey()};
        for (const QWidget* c : w->findChildren<QWidget*>())
            keys << c->palette().cacheKey();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return keys;
    };
    const QSet<qint64> first = paletteKeys();
    ASSERT_EQ(ksEntryBrowser::Existing(), nullptr);
    const QSet<qint64> second = paletteKeys();
    EXPECT_TRUE(first.contains(second)) << (second - first).size() << " of " << second.size() << " palettes are new";
}

using testsupport::over;
using testsupport::turnWheel;

// The wheel scrolls the list wherever it is turned over it, by rows; a row's
// Activity pop-up takes the wheel only when it has the keyboard focus.
TEST_F(EntryBrowserTest, TheWheelScrollsTheListAndChangesOnlyAFocusedPopup)
{
    addDay(12);
    // A screen with room for the whole window (the offscreen one is 800 wide,
    // where the window would scroll its columns sideways).
    layoutcheck::FakeArea roomy(QRect(0, 0, 1600, 1000));
    ksEntryBrowser* w = open();
    w->show();
    QApplication::setActiveWindow(w);
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_EQ(w->Rows.size(), 12);
    ASSERT_FALSE(w->ScrollBar1()->isHidden());
    const QStringList before = stored();
    const int notch = QApplication::wheelScrollLines() * ui::kScrollLine;

    // Not even the wheel gives these pop-ups the focus.
    for (QComboBox* c : {w->Rows[0]->popActivity(), w->popYear(), w->popMonth(), w->popWeek(), w->Publish->popPublishTargets()})
        EXPECT_EQ(c->focusPolicy(), Qt::StrongFocus) << c->objectName().toStdString();

    struct Place {
        const char* what;
        QWidget* widget;
        QPoint at;
    };
    ksEntryBrowserRow* first = w->Rows[0];
    const Place places[] = {
        {"a row's Activity pop-up", first->popActivity(), QPoint(20, 8)},
        {"a row's text field", w->Rows[1]->txtEntry(), QPoint(20, 8)},
        {"a row's View button", w->Rows[2]->btnView(), QPoint(5, 5)},
        {"the gap between two rows", w->rowArea(), QPoint(400, 85 + ksEntryBrowser::kRowHeight + 4)},
        {"the column header", w->Header, QPoint(400, 20)},
        {"the scroll bar", w->ScrollBar1(), QPoint(5, 100)},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        w->ScrollBar1()->setValue(0);
        const QPoint pointer = over(p.widget, p.at);
        turnWheel(w, pointer, -120);
        EXPECT_EQ(w->ScrollBar1()->value(), notch);
        EXPECT_EQ(first->y(), 85 - notch);
        turnWheel(w, pointer, -60); // half a notch of a fine wheel
        EXPECT_EQ(w->ScrollBar1()->value(), notch + notch / 2);
        turnWheel(w, pointer, 240);
        EXPECT_EQ(w->ScrollBar1()->value(), 0);
        EXPECT_EQ(first->popActivity()->currentText(), "Coding");
    }
    // Over the pop-ups of the top line: neither a week change nor a scroll.
    const int week = w->popWeek()->currentIndex();
    turnWheel(w, over(w->popWeek(), QPoint(20, 8)), -120);
    turnWheel(w, over(w->popYear(), QPoint(20, 8)), -120);
    EXPECT_EQ(w->popWeek()->currentIndex(), week);
    EXPECT_EQ(w->Rows.size(), 12);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(engine().AppLog.snapshot().filter("INSERT").isEmpty());

    // The pop-up the user works in takes the turn and the entry is saved.
    first->popActivity()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->popActivity()->hasFocus());
    turnWheel(w, over(first->popActivity(), QPoint(20, 8)), -120);
    EXPECT_EQ(first->popActivity()->currentText(), "Mail");
    EXPECT_EQ(w->ScrollBar1()->value(), 0);
    EXPECT_EQ(stored().first(), "2024-03-05 09:00:00|102|entry 0|0.25");
    EXPECT_EQ(stored().mid(1), before.mid(1));
}

// Rows scrolled up go under the header and never over the pop-ups above it;
// the band they show in follows the window's size.
TEST_F(EntryBrowserTest, ScrolledRowsStayInTheListsBand)
{
    addDay(12);
    ksEntryBrowser* w = open();
    w->show();
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_EQ(w->Rows.size(), 12);
    EXPECT_EQ(w->RowBand(), QRect(0, 80, 866, 382 - 80));
    EXPECT_EQ(w->rowArea()->mask(), QRegion(w->RowBand()));

    const QRect topLine(0, 0, w->ScrollBar1()->x(), w->Header->y()); // the bar's handle moves
    const QRect pane = inContentArea(w, w->Publish);
    QWidget* area = w->centralWidget();
    const QImage cleanTop = area->grab(topLine).toImage();
    w->ScrollBar1()->setValue(300);
    const QImage cleanPane = area->grab(pane).toImage();
    // The second row at the pop-ups' height, then the first rows under the pane.
    w->ScrollBar1()->setValue(120 - 5);
    ASSERT_EQ(w->Rows[1]->y(), 5);
    EXPECT_EQ(area->grab(topLine).toImage(), cleanTop);
    // Rows under the publish pane: taller content shows them only above it.
    w->ScrollBar1()->setValue(0);
    EXPECT_EQ(area->grab(pane).toImage(), cleanPane);

    setContentSize(w, QSize(1000, 600));
    EXPECT_EQ(w->RowBand(), QRect(0, 80, 1000 - 15, 600 - 52 - 80));
    EXPECT_EQ(w->rowArea()->mask(), QRegion(w->RowBand()));
}

// Tab into a row that is scrolled out of the band brings it into view, at the
// top or at the bottom of the band.
TEST_F(EntryBrowserTest, FocusInAHiddenRowScrollsItIntoTheBand)
{
    addDay(12);
    ksEntryBrowser* w = open();
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the entry browser never became the active window";
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_EQ(w->Rows.size(), 12);
    const QRect band = w->RowBand();
    ksEntryBrowserRow* last = w->Rows.last();
    ASSERT_GT(last->geometry().bottom(), band.bottom());
    last->txtEntry()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([last] { return last->txtEntry()->hasFocus(); }))
        << "the last row's entry field never took the keyboard focus";
    EXPECT_TRUE(band.contains(last->geometry())) << last->y();
    ksEntryBrowserRow* first = w->Rows.first();
    first->txtDuration()->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(band.contains(first->geometry())) << first->y();
    // A row in view stays where it is.
    const int value = w->ScrollBar1()->value();
    first->txtEntry()->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(w->ScrollBar1()->value(), value);
}

// 1280 x 720 at scale 2 (640 x 360), a week chosen: no control on another,
// none off its area, no text cut.
TEST_F(EntryBrowserTest, NoControlCoversAnotherOnASmallScreen)
{
    add("2024-03-05 09:07:33", 102, "first", 0);
    add("2024-03-05 10:00:00", 101, "second", 1.5);
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    ksEntryBrowser* w = ksEntryBrowser::ShowEntryBrowser();
    QApplication::sendPostedEvents();
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    QApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(w->frameGeometry()));
    layoutcheck::ExpectNoControlCoversAnother(w);
}

TEST_F(EntryBrowserTest, ALongWeekShowsAScreenfulAtOnceAndTheOtherRowsInSteps)
{
    addDay(50);
    ksEntryBrowser* w = open();
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_TRUE(w->RowsPending());
    EXPECT_EQ(w->Rows.size(), ksEntryBrowser::kRowsPerStep);
    // The scroll bar is set for the whole week from the start.
    EXPECT_EQ(w->ScrollBar1()->maximum(), 85 + 50 * (ksEntryBrowser::kRowHeight + ksEntryBrowser::kRowGap));
    // Scrolled while rows are still being made: the later ones come where the scrolling puts them.
    w->ScrollBar1()->setValue(70);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->RowsPending(); }, 5000));
    ASSERT_EQ(w->Rows.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(w->Rows[i]->txtEntry()->text(), QStringLiteral("entry %1").arg(i));
        EXPECT_EQ(w->Rows[i]->y(), 85 + i * (ksEntryBrowser::kRowHeight + ksEntryBrowser::kRowGap) - 70);
    }

    // Tabbing goes through the rows in order and then to the pane, as when
    // every row is made at once.
    const auto owner = [w](QWidget* f) -> int {
        for (int i = 0; i < w->Rows.size(); ++i)
            if (w->Rows[i]->isAncestorOf(f))
                return i;
        return w->Publish->isAncestorOf(f) ? 1000 : -1;
    };
    QList<int> order;
    QWidget* f = w->Rows.first()->txtNavKeys();
    for (int steps = 0; steps < 2000 && (order.isEmpty() || f != w->Rows.first()->txtNavKeys()); ++steps, f = f->nextInFocusChain()) {
        if (f->focusPolicy() == Qt::NoFocus)
            continue;
        const int o = owner(f);
        if (o >= 0 && (order.isEmpty() || order.last() != o))
            order << o;
    }
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected << i;
    expected << 1000;
    EXPECT_EQ(order, expected);

    // Another choice while rows are still being made: the half-made week goes
    // whole, its rows too.
    w->popWeek()->setCurrentIndex(-1);
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_TRUE(w->RowsPending());
    w->popWeek()->setCurrentIndex(-1);
    chooseWeek(w, "2024-03-04 - 2024-03-10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->RowsPending(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(w->Rows.size(), 50);
    EXPECT_EQ(w->content()->findChildren<ksEntryBrowserRow*>().size(), 50);
    EXPECT_EQ(modScreenshots::JobLists().size(), 50);
}

// The start note shows its lines whole: at the design size, in a window at
// its minimum size (where the anchors leave the note 54 high for four lines)
// and on 1280 x 720 at scale 2 under a window manager, narrower still.
TEST_F(EntryBrowserTest, TheStartNoteShowsAllItsLines)
{
    ksEntryBrowser* w = ksEntryBrowser::ShowEntryBrowser();
    QApplication::sendPostedEvents();
    const int menuBar = w->centralWidget()->mapTo(w, QPoint(0, 0)).y();
    const struct {
        const char* what;
        QSize content;
    } cases[] = {
        {"the design size", QSize(881, 434)},
        {"the window's minimum size", QSize(825, 400 - menuBar)},
        {"1280 x 720 at scale 2 with a tray host at the side", QSize(623, 336 - menuBar)},
    };
    QLabel* note = w->lblNoSelection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setContentSize(w, c.content);
        ASSERT_EQ(w->centralWidget()->size(), c.content);
        EXPECT_LE(note->heightForWidth(note->width()), note->height()) << note->width() << " wide";
        EXPECT_TRUE(w->content()->rect().contains(note->geometry()));
        EXPECT_GE(note->y(), w->popWeek()->geometry().bottom()) << "on the pop-ups";
        layoutcheck::expectTextWhole(note);
    }
    // Back at the design size it is where it was designed to be.
    setContentSize(w, QSize(881, 434));
    EXPECT_EQ(note->geometry(), QRect(221, 153, 438, 107));
}

// 1280 x 720 at scale 2 (640 x 360), also with a tray host taking the left
// edge, a week of long entries chosen: every row shows its duration and View
// button and the publish bar its three controls; the content does not scroll
// sideways, only the rows scroll up and down, and the bar stays in view
// below them. A long entry shows from its start.
TEST_F(EntryBrowserTest, OnASmallScreenEveryColumnAndThePublishBarStayInView)
{
    const QString longText = QStringLiteral("Reviewed the quarterly figures with the team and noted what to do next");
    for (int i = 0; i < 12; ++i)
        add(QDateTime(QDate(2024, 3, 5), QTime(9, 0)).addSecs(i * 1200).toString("yyyy-MM-dd HH:mm:ss"), 101,
            QStringLiteral("%1 %2").arg(i).arg(longText), 0.25);
    const struct {
        const char* what;
        QRect area;
    } cases[] = {
        {"1280 x 720 at scale 2", QRect(0, 0, 640, 360)},
        {"with a tray host at the left edge", QRect(15, 0, 625, 360)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layoutcheck::FakeArea screen(c.area);
        ksEntryBrowser* w = ksEntryBrowser::ShowEntryBrowser();
        QApplication::sendPostedEvents();
        chooseWeek(w, "2024-03-04 - 2024-03-10");
        QApplication::sendPostedEvents();
        ASSERT_EQ(w->Rows.size(), 12);
        ASSERT_TRUE(c.area.contains(w->frameGeometry()));

        auto* body = w->findChild<QScrollArea*>(QStringLiteral("scroll"));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(layoutcheck::sidewaysScroll(body), 0) << "content " << w->content()->width() << " wide";
        EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << "the content scrolls, not only the rows";
        EXPECT_FALSE(w->ScrollBar1()->isHidden()) << "twelve rows need the list's bar";

        // Whole in the window, nothing of it cut off: in view.
        const auto expectInView = [w](const QWidget* control) {
            const QRect r = layoutcheck::inWindow(control, w);
            EXPECT_TRUE(w->rect().contains(r)) << layoutcheck::nameOf(control) << " at " << r.x() << "," << r.y();
            EXPECT_EQ(layoutcheck::shownInWindow(control, w), r) << layoutcheck::nameOf(control) << " is cut off";
        };
        const QRect band = w->RowBand();
        for (ksEntryBrowserRow* row : w->Rows) {
            // Rows below the band are scrolled to; every one has its columns
            // within the window's width.
            for (const QWidget* control : {static_cast<QWidget*>(row->txtDuration()), static_cast<QWidget*>(row->btnView())}) {
                const QRect r = layoutcheck::inWindow(control, w);
                EXPECT_TRUE(r.left() >= 0 && r.right() < w->width()) << layoutcheck::nameOf(control) << " at " << r.x();
            }
            EXPECT_GE(row->txtEntry()->width(), entries::kEntryColumnMinimum);
            if (band.contains(row->geometry())) {
                expectInView(row->txtDuration());
                expectInView(row->btnView());
            }
            EXPECT_EQ(row->txtEntry()->cursorPosition(), 0) << "shows the end of " << row->txtEntry()->text().toStdString();
        }
        const QRect pane = inContentArea(w, w->Publish);
        for (int value : {0, w->ScrollBar1()->maximum()}) {
            SCOPED_TRACE(value);
            w->ScrollBar1()->setValue(value);
            EXPECT_EQ(inContentArea(w, w->Publish), pane) << "the publish bar moved with the rows";
            expectInView(w->Publish->popPublishTargets());
            expectInView(w->Publish->btnCalculate());
            expectInView(w->Publish->btnPublish());
        }
        w->ScrollBar1()->setValue(0);
        layoutcheck::ExpectNoControlCoversAnother(w);
        // The header's titles stay over their columns.
        ksEntryBrowserRow* first = w->Rows.first();
        ksEntryBrowserHeader* h = w->Header;
        const QList<QWidget*> labels = {h->Label2(), h->Label3(), h->Label6(), h->Label4(), h->Label5(), h->Label7()};
        const QList<QWidget*> columns = {first->popActivity(), first->txtEntry(),    first->txtDate(),
                                         first->txtStartTime(), first->txtDuration(), first->btnView()};
        for (int i = 0; i < labels.size(); ++i)
            EXPECT_LE(std::abs(labels[i]->mapTo(w, QPoint(0, 0)).x() - columns[i]->mapTo(w, QPoint(0, 0)).x()), 4)
                << layoutcheck::nameOf(labels[i]);

        // Left after an edit at its end, the field shows the text's start again.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the entry browser never became the active window";
        first->txtEntry()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([first] { return first->txtEntry()->hasFocus(); }))
            << "the entry field never took the keyboard focus";
        first->txtEntry()->end(false);
        QTest::keyClicks(first->txtEntry(), " today");
        ASSERT_NE(first->txtEntry()->cursorPosition(), 0);
        first->txtDate()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([first] { return first->txtDate()->hasFocus(); }))
            << "the date field never took the keyboard focus";
        EXPECT_EQ(first->txtEntry()->cursorPosition(), 0);
        EXPECT_TRUE(first->txtEntry()->text().endsWith(" today"));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(ksEntryBrowser::Existing(), nullptr);
    }
}

// The note on entries publishing leaves out, on a small screen and at the
// default size: its whole text is read in its label, beside the publish
// bar's controls where there is room, else on a line of its own above them;
// the controls stay in view and nothing covers anything. A week without such
// entries gives the bar its own height back.
TEST_F(EntryBrowserTest, TheNoteOnEntriesLeftOutIsWholeAndTheBarStaysInView)
{
    addDay(12);
    add("2024-03-06 09:00:00", 999, "activity removed", 0.5);
    add("2024-03-06 10:00:00", 0, "no activity", 0.5);
    add("2024-03-12 09:00:00", 101, "next week", 0.5);
    const struct {
        const char* what;
        QRect area;
    } cases[] = {
        {"1280 x 720 at scale 2", QRect(0, 0, 640, 360)},
        {"with a tray host at the left edge", QRect(15, 0, 625, 360)},
        {"1280 x 720 at scale 1", QRect(0, 0, 1280, 720)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layoutcheck::FakeArea screen(c.area);
        ksEntryBrowser* w = ksEntryBrowser::ShowEntryBrowser();
        QApplication::sendPostedEvents();
        chooseWeek(w, "2024-03-04 - 2024-03-10");
        QApplication::sendPostedEvents();
        ASSERT_EQ(w->Rows.size(), 14);
        ASSERT_TRUE(c.area.contains(w->frameGeometry()));

        QLabel* note = w->Publish->lblLeftOut();
        ASSERT_FALSE(note->isHidden());
        ASSERT_EQ(note->text(), "2 entries have no known activity and are left out of publishing.");
        const QRect room = note->contentsRect();
        EXPECT_LE(note->heightForWidth(note->width()), note->height()) << "its lines do not fit";
        const QRect lines = note->fontMetrics().boundingRect(room, Qt::TextWordWrap, note->text());
        EXPECT_LE(lines.width(), room.width()) << "a line runs past its side";
        EXPECT_LE(lines.height(), room.height());
        EXPECT_TRUE(w->rect().contains(layoutcheck::inWindow(note, w)));
        EXPECT_EQ(layoutcheck::shownInWindow(note, w), layoutcheck::inWindow(note, w)) << "the note is cut off";
        for (const QWidget* control : {static_cast<QWidget*>(w->Publish->Label5()), static_cast<QWidget*>(w->Publish->popPublishTargets()),
                                       static_cast<QWidget*>(w->Publish->btnCalculate()), static_cast<QWidget*>(w->Publish->btnPublish())}) {
            const QRect r = layoutcheck::inWindow(control, w);
            EXPECT_TRUE(w->rect().contains(r)) << layoutcheck::nameOf(control) << " at " << r.x() << "," << r.y();
            EXPECT_EQ(layoutcheck::shownInWindow(control, w), r) << layoutcheck::nameOf(control) << " is cut off";
        }
        EXPECT_EQ(w->Publish->height(), w->publishRow()->height());
        EXPECT_FALSE(w->findChild<QScrollArea*>(QStringLiteral("scroll"))->verticalScrollBar()->isVisible());
        EXPECT_GE(w->RowBand().height(), 2 * ksEntryBrowser::kRowHeight) << "the rows have no room left";
        layoutcheck::ExpectNoControlCoversAnother(w);

        // A week whose entries are all published: the bar's own height.
        chooseWeek(w, "2024-03-11 - 2024-03-17");
        QApplication::sendPostedEvents();
        EXPECT_TRUE(w->Publish->lblLeftOut()->isHidden());
        EXPECT_EQ(w->publishRow()->height(), ksEntryBrowser::kPublishHeight);
        EXPECT_EQ(w->Publish->height(), ksEntryBrowser::kPublishHeight);

        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(ksEntryBrowser::Existing(), nullptr);
    }
}
