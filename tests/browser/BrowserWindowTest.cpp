#include "AppTestSupport.h"
#include "FullDisk.h"
#include "OtherProgram.h"
#include "../capture/CaptureTestSupport.h"
#include "../common/WheelTurns.h"
#include "LayoutChecks.h"
#include "TypedDurations.h"
#include "ui/WindowFit.h"
#include "browser/ksBrowser.h"
#include "browser/ksBrowserModel.h"
#include "capture/ActivityLists.h"
#include "capture/CleanupTimer.h"
#include "capture/ScreenshotStore.h"
#include "capture/Servicetimer.h"
#include "capture/TimeEntries.h"
#include "capture/Zoruvudiror.h"
#include "entries/DurationText.h"
#include "ui/Anchors.h"
#include "ui/ProjectPictures.h"
#include "ui/SegmentedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>
#include <gtest/gtest.h>

namespace {

// A day folder of real JPEG files below the engine's screenshot tree, with
// modification times in capture order.
class DayFolder {
public:
    DayFolder(const QString& root, const QDate& date) : m_path(capture::dayFolderPath(root, date)), m_date(date)
    {
        QDir().mkpath(m_path);
    }
    // One file per display: (x, y, width, height), colour by display number.
    void add(const QTime& time, const QVector<QRect>& displays)
    {
        static const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < displays.size(); ++i) {
            const QRect& d = displays[i];
            const QString name = capture::screenshotFileName(time, time.second() ? 1 : 60, i + 1, d.x(), d.y());
            QImage img(d.size(), QImage::Format_RGB32);
            img.fill(colours[i % 3]);
            const QString path = m_path + QLatin1Char('/') + name;
            EXPECT_TRUE(img.save(path, "JPG", 80));
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            f.setFileTime(QDateTime(m_date, QTime(0, 0)).addSecs(++m_order), QFileDevice::FileModificationTime);
        }
    }
    void addMinutes(const QTime& from, int count, const QVector<QRect>& displays = {QRect(0, 0, 64, 36)})
    {
        for (int i = 0; i < count; ++i)
            add(from.addSecs(60 * i), displays);
    }
    QString path() const { return m_path; }

private:
    QString m_path;
    QDate m_date;
    qint64 m_order = 0;
};

class BrowserWindowTest : public ::testing::Test, public EngineFixture {
public:
    BrowserWindowTest()
    {
        engine().InitSettings();
        engine().InitTimeDatabase();
        engine().TimeEntries = std::make_shared<modScreenshots::TimeEntries>();
        engine().Zoruvudiror = std::make_shared<modScreenshots::Zoruvudiror>();
        engine().SetActivities(QStringLiteral(R"([{"name":"Coding","id":101},{"name":"Mail","id":102}])"));
        engine().TimeDB->SQLExecute("INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES "
                                    "(101, 'Coding', 1, '', 0, ''), (102, 'Mail', 0, '', 0, '')");
        ksBrowser::ResetOnceOnlyRecordsForTesting();
        analytics->hits.clear();
    }
    ~BrowserWindowTest() override
    {
        if (ksBrowser* b = ksBrowser::Existing())
            delete b;
        ksBrowser::ShowActivitiesPreferences = nullptr;
    }

    QString root() const { return QDir(folder()).filePath(QStringLiteral("Zoruvudiror")); }
    DayFolder day(const QDate& date) { return DayFolder(root(), date); }

    ksBrowser* open()
    {
        ksBrowser* b = ksBrowser::Instance();
        return b;
    }
    QString entryRow(const QString& key, const QString& columns = QStringLiteral("activityId, entry, duration"))
    {
        auto rs = engine().TimeDB->SQLSelect(QStringLiteral("SELECT %1 FROM entries WHERE dateTime = '%2'").arg(columns, key));
        if (!rs || rs->EOF_())
            return QStringLiteral("<none>");
        QStringList parts;
        for (qint64 i = 1; i <= rs->FieldCount(); ++i)
            parts << rs->IdxField(i).toString();
        return parts.join(QLatin1Char('|'));
    }
    qint64 entryCount()
    {
        auto rs = engine().TimeDB->SQLSelect(QStringLiteral("SELECT count(*) FROM entries"));
        return rs ? rs->IdxField(1).toLongLong() : -1;
    }
    QStringList eventsWith(const QString& action) const
    {
        QStringList out;
        for (const QString& h : analytics->hits)
            if (h.startsWith(QStringLiteral("event|") + action + QLatin1Char('|')))
                out << h;
        return out;
    }
    static qint64 minuteOf(const QDate& d, const QTime& t)
    {
        return ksSlider::MinuteNumber(ksSlider::TotalSeconds(QDateTime(d, t)));
    }
};

const QDate kDay(2024, 3, 7);

} // namespace

TEST_F(BrowserWindowTest, OpeningShowsTheFirstMomentOfTheNewestDay)
{
    day(QDate(2023, 12, 30)).addMinutes(QTime(8, 0), 2);
    day(QDate(2024, 2, 28)).addMinutes(QTime(8, 0), 2);
    DayFolder d = day(kDay);
    d.add(QTime(9, 0), {QRect(0, 0, 320, 180), QRect(320, 0, 320, 180)});
    d.addMinutes(QTime(9, 1), 479);
    day(QDate(2024, 3, 2)).addMinutes(QTime(8, 0), 1);

    ksBrowser* b = open();
    EXPECT_TRUE(engine().WindowIsOpen(QStringLiteral("ksBrowser")));
    EXPECT_EQ(b->popYear()->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(b->popMonth()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(b->popDay()->currentText(), QStringLiteral("7"));
    EXPECT_EQ(b->popDay()->itemText(1), QStringLiteral("2"));
    EXPECT_EQ(b->Images.size(), 481);
    EXPECT_EQ(b->ImageIndex, 1);
    EXPECT_EQ(b->ImageDateTime, QDateTime(kDay, QTime(9, 0)));
    EXPECT_EQ(b->OriginalImages.size(), 2);
    EXPECT_EQ(b->lblFilename()->text(), QStringLiteral("1/480: 2 displays"));
    QStringList rows;
    for (int i = 0; i < b->popDisplay()->count(); ++i)
        rows << b->popDisplay()->itemText(i);
    EXPECT_EQ(rows, (QStringList{"All", "1", "2"}));
    // Timeline over the day in minutes.
    EXPECT_EQ(b->TimelineSlider()->Minimum(), minuteOf(kDay, QTime(9, 0)));
    EXPECT_EQ(b->TimelineSlider()->Maximum(), minuteOf(kDay, QTime(16, 59)));
    EXPECT_EQ(b->TimelineSlider()->Value(), minuteOf(kDay, QTime(9, 0)));
    EXPECT_EQ(b->TimelineSlider()->LargeChange(), 4);
    EXPECT_FALSE(b->tPlay()->isActive());
    EXPECT_FALSE(b->BrowserToolbar1()->isVisible());
    EXPECT_EQ(b->popYear()->y(), 5);
    // At the window's smallest width the timeline has a row of its own.
    ASSERT_EQ(b->width(), 800);
    EXPECT_EQ(b->TimelineSlider()->geometry(), QRect(20, 33, 760, 22));
    EXPECT_EQ(b->ImageView()->y(), 59);
    EXPECT_FALSE(b->ImageView()->pixmap().isNull());
    EXPECT_TRUE(analytics->hits.contains(QStringLiteral("page|Screenshot Browser")));
    EXPECT_EQ(eventsWith(QStringLiteral("Width")).size(), 1);
    EXPECT_EQ(ksBrowser::Instance(), b); // one window at a time
}

TEST_F(BrowserWindowTest, DayListingHasTheOrderOfSortChildren)
{
    DayFolder d = day(kDay);
    d.addMinutes(QTime(9, 0), 3, {QRect(0, 0, 16, 16), QRect(16, 0, 16, 16)});
    // Ties in time: ordered by name, numbers by value.
    const QDateTime tie(kDay, QTime(12, 0));
    for (const char* name : {"10-0-00_disp-1_pos0x0.jpg", "9-59-00_disp-1_pos0x0.jpg", "B.txt", "a.txt", "9-59-00_disp-10_pos0x0.jpg",
                             "9-59-00_disp-2_pos0x0.jpg"}) {
        QFile f(d.path() + QLatin1Char('/') + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.setFileTime(tie, QFileDevice::FileModificationTime);
    }
    QDir().mkpath(d.path() + QStringLiteral("/sub"));
    QStringList expected;
    for (const QString& p : modScreenshots::SortChildren(d.path(), QStringLiteral("CreationDate")))
        expected << QFileInfo(p).fileName();
    EXPECT_EQ(ksBrowserModel::DayFileNames(d.path()), expected);
    EXPECT_EQ(expected.size(), 13);
    EXPECT_TRUE(ksBrowserModel::DayFileNames(d.path() + QStringLiteral("/missing")).isEmpty());
}

TEST_F(BrowserWindowTest, DateListsAreNewestFirstByNumberAndFoldersOnly)
{
    for (int y : {2017, 2018, 2019})
        QDir().mkpath(root() + QStringLiteral("/%1/1/1").arg(y));
    for (int m : {2, 10})
        QDir().mkpath(root() + QStringLiteral("/2019/%1/1").arg(m));
    QFile stray(root() + QStringLiteral("/2020"));
    stray.open(QIODevice::WriteOnly);
    stray.close();

    ksBrowser* b = open();
    QStringList years, months;
    for (int i = 0; i < b->popYear()->count(); ++i)
        years << b->popYear()->itemText(i);
    for (int i = 0; i < b->popMonth()->count(); ++i)
        months << b->popMonth()->itemText(i);
    EXPECT_EQ(years, (QStringList{"2019", "2018", "2017"}));
    EXPECT_EQ(months, (QStringList{"10", "2", "1"}));
    EXPECT_EQ(b->lblFilename()->text(), QStringLiteral("No images"));
    EXPECT_FALSE(b->UpdatingEntry);

    // The selection is kept by position: the third-newest stays third-newest.
    b->popYear()->setCurrentIndex(2);
    EXPECT_EQ(b->popYear()->currentText(), QStringLiteral("2017"));
    QDir().mkpath(root() + QStringLiteral("/2021/1/1"));
    b->RefreshDateLists();
    EXPECT_EQ(b->popYear()->currentText(), QStringLiteral("2018"));
}

TEST_F(BrowserWindowTest, MissingTreeIsLoggedAndReentryIsRefused)
{
    ksBrowser* b = open();
    EXPECT_TRUE(messages().contains(QStringLiteral("RefreshDateLists:: folder doesn't exist")));
    EXPECT_TRUE(messages().contains(QStringLiteral("GetImage:: no image sets")) || b->Images.isEmpty());
    EXPECT_EQ(b->popYear()->count(), 0);
    EXPECT_FALSE(b->UpdatingEntry);
    b->Event_Activate();
    EXPECT_TRUE(messages().contains(QStringLiteral("Browser.Activate:: folder doesn't exist or doesn't contain enough images")));
    const QWidget* content = b->centralWidget();
    const QLabel* label = b->lblNoScreenshots();
    EXPECT_EQ(label->x(), ui::CenteredEdge(content->width(), label->width()));
    EXPECT_EQ(label->y(), ui::CenteredEdge(content->height(), 57));
    EXPECT_NE(label->y(), 264);

    // A tree with a single year folder is the tree of every first year: it
    // passes, and the keys get their field.
    QDir().mkpath(root() + QStringLiteral("/2024"));
    const qsizetype before = messages().size();
    b->Event_Activate();
    EXPECT_EQ(messages().mid(before).count(QStringLiteral("Browser.Activate:: folder doesn't exist or doesn't contain enough images")), 0);
    // Nothing to save without a moment.
    b->txtEntry()->setText(QStringLiteral("lost"));
    b->txtEntry_LostFocus();
    EXPECT_EQ(entryCount(), 0);
}

TEST_F(BrowserWindowTest, SliderRangeReachesAnEarlierDayAndAOneMinuteDay)
{
    day(QDate(2024, 3, 8)).addMinutes(QTime(9, 0), 3);
    day(kDay).addMinutes(QTime(7, 0), 2);
    DayFolder oneMinute = day(QDate(2024, 3, 6));
    oneMinute.add(QTime(12, 0, 0), {QRect(0, 0, 64, 36)});
    oneMinute.add(QTime(12, 0, 30), {QRect(0, 0, 64, 36)});

    ksBrowser* b = open();
    ksTimelineSlider* s = b->TimelineSlider();
    ASSERT_EQ(b->popDay()->currentText(), QStringLiteral("8"));
    b->popDay()->setCurrentIndex(1); // the 7th, earlier than the old minimum: two passes
    EXPECT_EQ(s->Minimum(), minuteOf(kDay, QTime(7, 0)));
    EXPECT_EQ(s->Maximum(), minuteOf(kDay, QTime(7, 1)));
    EXPECT_EQ(s->LargeChange(), 0);

    const qint64 m = minuteOf(QDate(2024, 3, 6), QTime(12, 0));
    // All moments in one minute: the range cannot be met; the earlier minimum
    // lay above it.
    b->popDay()->setCurrentIndex(2);
    EXPECT_EQ(s->Value(), m);
    EXPECT_EQ(s->Minimum(), m);
    EXPECT_EQ(s->Maximum(), m + 1);
    EXPECT_EQ(b->Images.size(), 3);
    EXPECT_EQ(eventsWith(QStringLiteral("Day Select")).size(), 2);
}

TEST_F(BrowserWindowTest, SteppingByOneTenAndFiftyStopsAtBothEnds)
{
    day(kDay).addMinutes(QTime(9, 0), 40);
    ksBrowser* b = open();
    ASSERT_EQ(b->Images.size(), 41);

    EXPECT_FALSE(b->GoPrev());
    EXPECT_FALSE(b->GoPrevVeryFast());
    EXPECT_TRUE(b->GoNextVeryFast());
    EXPECT_EQ(b->ImageIndex, 40);
    EXPECT_FALSE(b->GoNext());
    EXPECT_FALSE(b->GoNextVeryFast());
    EXPECT_TRUE(b->GoPrevVeryFast());
    EXPECT_EQ(b->ImageIndex, 1);

    b->ImageIndex = 35;
    b->btnNextFaster()->click();
    EXPECT_EQ(b->ImageIndex, 40);
    b->btnNextFaster()->click(); // at the end: no move, no second event
    EXPECT_EQ(b->ImageIndex, 40);
    EXPECT_EQ(eventsWith(QStringLiteral("Next Faster")).size(), 1);
    b->ImageIndex = 7;
    b->tbNavButtons_Action(1); // the segment pushes the back-10 button
    EXPECT_EQ(b->ImageIndex, 1);
    EXPECT_EQ(b->ImageDateTime, QDateTime(kDay, QTime(9, 0)));
    EXPECT_EQ(b->TimelineSlider()->Value(), minuteOf(kDay, QTime(9, 0)));
    b->tbNavButtons_Action(2); // back 1 from the first: nothing, but the first click is counted
    EXPECT_EQ(b->ImageIndex, 1);
    EXPECT_EQ(eventsWith(QStringLiteral("Previous")).size(), 1);
    b->tbNavButtons_Action(4);
    EXPECT_EQ(b->ImageIndex, 2);
    EXPECT_EQ(b->lblFilename()->text(), QStringLiteral("2/40"));

    // Keys: arrows and page keys step, others are logged.
    EXPECT_TRUE(b->txtNavKeys_KeyDown(ksBrowser::KeyText(Qt::Key_PageDown, QString())));
    EXPECT_EQ(b->ImageIndex, 40);
    EXPECT_TRUE(b->txtNavKeys_KeyDown(ksBrowser::KeyText(Qt::Key_Left, QString())));
    EXPECT_TRUE(b->txtNavKeys_KeyDown(ksBrowser::KeyText(Qt::Key_Left, QString())));
    EXPECT_EQ(b->ImageIndex, 38);
    EXPECT_FALSE(b->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_FALSE(b->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_EQ(messages().count(QStringLiteral("Unknown key: 32")), 2);
    EXPECT_EQ(eventsWith(QStringLiteral("KeyDown")),
              (QStringList{"event|KeyDown|App|12|ScreenshotBrowser-NavKeys", "event|KeyDown|App|28|ScreenshotBrowser-NavKeys",
                           "event|KeyDown|App|32|ScreenshotBrowser"}));
}

TEST_F(BrowserWindowTest, TimelineValueShowsTheMomentAtOrBeforeIt)
{
    DayFolder d = day(kDay);
    d.add(QTime(9, 0), {QRect(0, 0, 64, 36)});
    d.add(QTime(9, 1), {QRect(0, 0, 64, 36)});
    d.add(QTime(9, 5), {QRect(0, 0, 64, 36)});
    ksBrowser* b = open();
    b->TimelineSlider()->SetValue(minuteOf(kDay, QTime(9, 3)));
    EXPECT_EQ(b->ImageIndex, 2);
    EXPECT_EQ(b->ImageDateTime, QDateTime(kDay, QTime(9, 1)));
    b->TimelineSlider()->SetValue(minuteOf(kDay, QTime(9, 5)));
    EXPECT_EQ(b->ImageIndex, 3);
    b->TimelineSlider()->setEnabled(false);
    b->TimelineSlider()->SetValue(minuteOf(kDay, QTime(9, 0)));
    EXPECT_EQ(b->ImageIndex, 3);
}

TEST_F(BrowserWindowTest, EntryIsSavedOnFocusLossAndActivityChange)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    ksBrowser* b = open();
    const QString key = QStringLiteral("2024-03-07 09:00:00");
    ASSERT_EQ(b->popActivity()->count(), 3);
    EXPECT_EQ(b->popActivity()->currentIndex(), -1);

    // Entering and leaving an empty field writes nothing.
    b->txtEntry_LostFocus();
    EXPECT_EQ(entryRow(key), QStringLiteral("<none>"));

    QTest::keyClicks(b->txtEntry(), QStringLiteral("Fixing bugs!"));
    QTest::keyClicks(b->txtDuration(), QStringLiteral("1:30"));
    b->txtDuration_LostFocus();
    EXPECT_EQ(entryRow(key), QStringLiteral("0|Fixing bugs!|1.5"));
    b->txtEntry_LostFocus();
    EXPECT_TRUE(analytics->hits.contains(QStringLiteral("event|Entry|App|12|ScreenshotBrowser-TextBox")));
    EXPECT_TRUE(analytics->hits.contains(QStringLiteral("event|Duration|App|1:30|ScreenshotBrowser-TextBox")));

    b->popActivity()->setCurrentIndex(1);
    EXPECT_EQ(entryRow(key), QStringLiteral("102|Fixing bugs!|1.5"));
    EXPECT_EQ(b->OldActivityIdx, 1);
    EXPECT_TRUE(analytics->hits.contains(QStringLiteral("event|Activity Select|App|1|ScreenshotBrowser-ListBox")));

    // "Manage Activities..." opens the activities and saves nothing.
    int shown = 0;
    ksBrowser::ShowActivitiesPreferences = [&] { ++shown; };
    b->txtDuration()->setText(QStringLiteral("2.25"));
    b->popActivity()->setCurrentIndex(2);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(b->popActivity()->currentIndex(), 1);
    EXPECT_EQ(entryRow(key), QStringLiteral("102|Fixing bugs!|1.5"));

    // The next moment shows its own (empty) entry; coming back shows the stored one.
    EXPECT_TRUE(b->GoNext());
    EXPECT_EQ(b->txtEntry()->text(), QString());
    EXPECT_EQ(b->txtDuration()->text(), QString());
    EXPECT_EQ(b->popActivity()->currentIndex(), -1);
    EXPECT_EQ(entryCount(), 1); // loading saved nothing
    EXPECT_TRUE(b->GoPrev());
    EXPECT_EQ(b->txtEntry()->text(), QStringLiteral("Fixing bugs!"));
    EXPECT_EQ(b->txtDuration()->text(), QStringLiteral("1.5"));
    EXPECT_EQ(b->popActivity()->currentIndex(), 1);
}

TEST_F(BrowserWindowTest, FocusLeavingTheFieldSavesAndEscapeMovesTheFocus)
{
    day(kDay).addMinutes(QTime(9, 0), 2);
    ksBrowser* b = open();
    b->Show();
    QApplication::setActiveWindow(b);
    b->txtEntry()->setFocus();
    QTest::keyClicks(b->txtEntry(), QStringLiteral("typed"));
    b->txtEntry_KeyDown(ksBrowser::KeyText(Qt::Key_Escape, QString()));
    ASSERT_TRUE(QTest::qWaitFor([b] { return b->txtNavKeys()->hasFocus(); }))
        << "Escape did not move the keyboard focus to the moment keys";
    EXPECT_EQ(entryRow(QStringLiteral("2024-03-07 09:00:00"), QStringLiteral("entry")), QStringLiteral("typed"));
}

TEST_F(BrowserWindowTest, JumpToAnEntryTriesTheNextMinuteOnce)
{
    DayFolder d = day(kDay);
    d.add(QTime(9, 0, 0), {QRect(0, 0, 64, 36)});
    d.add(QTime(9, 0, 40), {QRect(0, 0, 64, 36)});
    d.add(QTime(9, 5, 0), {QRect(0, 0, 64, 36)});
    day(QDate(2024, 3, 8)).addMinutes(QTime(10, 0), 2);
    engine().TimeEntries->SetEntry(QStringLiteral("2024-03-07 09:00:40"), 101, QStringLiteral("Review"), 0.5);
    engine().TimeEntries->SetEntry(QStringLiteral("2024-03-07 09:05:00"), 102, QStringLiteral("Last one"), 0);

    ksBrowser* b = open();
    ASSERT_EQ(b->popDay()->currentText(), QStringLiteral("8"));
    EXPECT_TRUE(b->DoJumpTo(QDateTime(kDay, QTime(9, 0, 40)), QStringLiteral("REVIEW")));
    EXPECT_EQ(b->ImageDateTime, QDateTime(kDay, QTime(9, 0, 40)));
    EXPECT_EQ(b->txtDuration()->text(), QStringLiteral("0.5"));
    // The moment of that second exists: no minute is guessed.
    EXPECT_FALSE(messages().contains(QStringLiteral("Check next entry")));
    EXPECT_TRUE(b->DoJumpTo(QDateTime(kDay, QTime(9, 5)), QStringLiteral("Last one")));
    EXPECT_EQ(b->ImageIndex, 3);
    EXPECT_TRUE(b->DoJumpTo(QDateTime(kDay, QTime(9, 0)), QString()));

    EXPECT_FALSE(b->DoJumpTo(QDateTime(kDay, QTime(9, 0)), QStringLiteral("Nowhere")));
    EXPECT_TRUE(messages().contains(QStringLiteral("Check next entry")));
    EXPECT_EQ(messages().last(), QStringLiteral("Entry not found"));

    const qsizetype before = messages().size();
    EXPECT_FALSE(b->DoJumpTo(QDateTime(QDate(2022, 1, 1), QTime(9, 0)), QStringLiteral("x")));
    const QStringList after = messages().mid(before);
    EXPECT_EQ(after.size(), 1);
    EXPECT_EQ(after.value(0), QStringLiteral("DoJumpTo(2022-01-01 09:00:00; x)"));
}

TEST_F(BrowserWindowTest, MissingFileIsReportedOnceAndStopsPlaying)
{
    DayFolder d = day(kDay);
    d.add(QTime(9, 0), {QRect(0, 0, 64, 36), QRect(64, 0, 64, 36)});
    d.add(QTime(9, 1), {QRect(0, 0, 64, 36), QRect(64, 0, 64, 36)});
    ksBrowser* b = open();
    ASSERT_TRUE(QFile::remove(d.path() + QStringLiteral("/9-1-00_disp-2_pos64x0.jpg")));
    b->btnPlay()->click();
    EXPECT_TRUE(b->tPlay()->isActive());
    EXPECT_TRUE(analytics->hits.contains(QStringLiteral("event|Play|App|1|ScreenshotBrowser-Button")));

    b->tPlay_Action();
    EXPECT_EQ(b->ImageIndex, 2);
    // The box and the log name the file.
    const QString missing = QStringLiteral("Image file not found: ") + d.path() + QStringLiteral("/9-1-00_disp-2_pos64x0.jpg");
    EXPECT_EQ(prompter.messages(), (QStringList{missing}));
    EXPECT_TRUE(messages().contains(missing));
    EXPECT_EQ(logWindowShown, 1);
    EXPECT_EQ(b->OriginalImages.size(), 1);
    EXPECT_FALSE(b->tPlay()->isActive());
    EXPECT_FALSE(b->btnPlay()->isChecked());
    // What was found is still shown: the first display.
    EXPECT_FALSE(b->ImageView()->pixmap().isNull());
}

TEST_F(BrowserWindowTest, PlayingStopsAtTheLastMoment)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    ksBrowser* b = open();
    b->tbNavButtons_Action(3);
    EXPECT_TRUE(b->tPlay()->isActive());
    b->tPlay_Action();
    b->tPlay_Action();
    EXPECT_EQ(b->ImageIndex, 3);
    EXPECT_TRUE(b->tPlay()->isActive());
    b->tPlay_Action();
    EXPECT_EQ(b->ImageIndex, 3);
    EXPECT_FALSE(b->tPlay()->isActive());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(BrowserWindowTest, DisplayChoiceShowsOneDisplay)
{
    DayFolder d = day(kDay);
    d.add(QTime(9, 0), {QRect(0, 0, 320, 180), QRect(320, 0, 320, 180)});
    d.add(QTime(9, 1), {QRect(0, 0, 320, 180)});
    ksBrowser* b = open();
    b->popDisplay()->setCurrentIndex(2);
    EXPECT_EQ(b->ShowDisplay, 2);
    const QImage one = b->DrawImageSet(640, 360);
    EXPECT_EQ(one.size(), QSize(640, 360));
    EXPECT_GT(QColor(one.pixel(320, 180)).green(), 200); // display 2 alone, enlarged
    EXPECT_TRUE(b->GoNext());
    EXPECT_EQ(b->popDisplay()->currentIndex(), 0); // the next moment has one display
    EXPECT_EQ(b->ShowDisplay, 2);
    EXPECT_TRUE(eventsWith(QStringLiteral("Display Select")).size() == 1);
}

TEST_F(BrowserWindowTest, ResizingRedrawsAndTheTimelineEndsBeforeTheDisplayLabel)
{
    day(kDay).addMinutes(QTime(9, 0), 2, {QRect(0, 0, 640, 360)});
    ksBrowser* b = open();
    b->Show();
    b->resize(1001, 700);
    QApplication::sendPostedEvents();
    EXPECT_LT(b->TimelineSlider()->geometry().right(), b->lblDisplay()->x());
    EXPECT_GT(b->TimelineSlider()->width(), 0);
    const QSize shown = b->ImageView()->pixmap().size();
    EXPECT_LE(shown.width(), b->ImageView()->width() - 20);
    EXPECT_LE(shown.height(), b->ImageView()->height() - 20);
    b->txtEntry()->setText(QStringLiteral("typing"));
    b->Event_Resizing();
    EXPECT_EQ(b->txtEntry()->text(), QStringLiteral("typing"));
}

TEST_F(BrowserWindowTest, AppearanceGivesTheWhitePicturesInTheDark)
{
    const auto previous = ProjectPictures::setLookups(
        {[](const QStringList& files) -> PicturePtr {
             QImage img(2, 2, QImage::Format_ARGB32);
             img.fill(files.join(QString()).contains(QStringLiteral("_white")) ? Qt::white : Qt::black);
             return std::make_shared<const Picture>(QList<QImage>{img});
         },
         {}});
    ProjectPictures::resetCacheForTesting();
    const QPalette original = QApplication::palette();
    ksBrowser* b = open();
    EXPECT_EQ(QColor(b->tbNavButtons()->Icon(3).pixel(0, 0)), QColor(Qt::black));

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    b->AppearanceChanged();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(QColor(b->tbNavButtons()->Icon(i).pixel(0, 0)), QColor(Qt::white)) << i;
    QApplication::setPalette(original);
    b->AppearanceChanged();
    EXPECT_EQ(QColor(b->tbNavButtons()->Icon(6).pixel(0, 0)), QColor(Qt::black));

    ProjectPictures::setLookups(previous);
    ProjectPictures::resetCacheForTesting();
}

TEST_F(BrowserWindowTest, CloseWindowClosesAndCleanupRefreshOnlyWhileOpen)
{
    day(kDay).addMinutes(QTime(9, 0), 2);
    ksBrowser* b = open();
    EXPECT_FALSE(b->menuHandlers().Has(QStringLiteral("EditCopy")));
    ASSERT_NE(b->CloseWindow(), nullptr);
    EXPECT_EQ(b->CloseWindow()->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    ASSERT_NE(b->EditMenu(), nullptr);
    EXPECT_NE(b->EditSelectAll(), nullptr);
    EXPECT_EQ(b->MenuItem(QStringLiteral("NoSuchItem")), nullptr);
    EXPECT_TRUE(b->menuHandlers().Handle(QStringLiteral("CloseWindow")));
    EXPECT_FALSE(engine().WindowIsOpen(QStringLiteral("ksBrowser")));
    EXPECT_EQ(ksBrowser::Existing(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ksBrowser* again = open();
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(engine().WindowIsOpen(QStringLiteral("ksBrowser")));
    EXPECT_TRUE(again->menuHandlers().Handle(QStringLiteral("FileClose")));
    EXPECT_FALSE(engine().WindowIsOpen(QStringLiteral("ksBrowser")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(BrowserWindowTest, CleanupRefreshesTheDateListsOfTheOpenWindow)
{
    day(QDate(2024, 3, 5)).addMinutes(QTime(9, 0), 1);
    day(kDay).addMinutes(QTime(9, 0), 1);
    ksBrowser* b = open();
    ASSERT_EQ(b->popDay()->count(), 2);
    engine().SetCleanupDays(1); // the clock stands on 7 March: the 5th is past
    CleanupTimer timer;
    int finished = 0;
    QObject::connect(&timer, &CleanupTimer::passFinished, &timer, [&finished] { ++finished; });
    timer.Event_Action();
    // The walk runs on its worker; the refresh arrives on this thread.
    ASSERT_TRUE(timer.waitForPass(60000));
    for (int i = 0; i < 100 && finished == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(finished, 1);
    EXPECT_FALSE(QDir(root() + QStringLiteral("/2024/3/5")).exists());
    EXPECT_EQ(b->popDay()->count(), 1);
    EXPECT_EQ(b->popDay()->currentText(), QStringLiteral("7"));
}

TEST_F(BrowserWindowTest, CleanupKeepsTheDayOnShowWithItsPictures)
{
    // The 3rd expires; the 6th is on show, after it in the list. Choosing
    // again by position would land on the 7th.
    day(QDate(2024, 3, 3)).addMinutes(QTime(9, 0), 1);
    day(QDate(2024, 3, 6)).addMinutes(QTime(9, 0), 3);
    day(kDay).addMinutes(QTime(9, 0), 1);
    ksBrowser* b = open();
    ASSERT_EQ(b->popDay()->count(), 3);
    b->popDay()->setCurrentIndex(1);
    ASSERT_EQ(b->popDay()->currentText(), QStringLiteral("6"));
    ASSERT_EQ(b->Images.size(), 4);
    b->ImageIndex = 3;
    const ImageSet* listed = b->Images.constData();
    engine().SetCleanupDays(2);
    CleanupTimer timer;
    int finished = 0;
    QObject::connect(&timer, &CleanupTimer::passFinished, &timer, [&finished] { ++finished; });
    timer.Event_Action();
    ASSERT_TRUE(timer.waitForPass(60000));
    for (int i = 0; i < 100 && finished == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(finished, 1);
    ASSERT_FALSE(QDir(root() + QStringLiteral("/2024/3/3")).exists());
    EXPECT_EQ(b->popDay()->count(), 2);
    EXPECT_EQ(b->popDay()->currentText(), QStringLiteral("6"));
    // The day was not listed again: same pictures, same moment.
    EXPECT_EQ(b->Images.constData(), listed);
    EXPECT_EQ(b->ImageIndex, 3);
}

TEST_F(BrowserWindowTest, ChangesMadeWhileUpdatingAreIgnoredAndRestoreClearsTheFocus)
{
    DayFolder d = day(kDay);
    d.addMinutes(QTime(9, 0), 2, {QRect(0, 0, 32, 18), QRect(32, 0, 32, 18)});
    day(QDate(2024, 3, 6)).addMinutes(QTime(9, 0), 2);
    ksBrowser* b = open();
    analytics->hits.clear();
    const QVector<ImageSet> before = b->Images;
    b->UpdatingEntry = true;
    b->popDay()->setCurrentIndex(1);
    b->popDisplay()->setCurrentIndex(1);
    b->popActivity()->setCurrentIndex(0);
    b->txtEntry_LostFocus();
    b->txtDuration_LostFocus();
    b->UpdatingEntry = false;
    EXPECT_TRUE(analytics->hits.isEmpty());
    EXPECT_EQ(b->Images.size(), before.size());
    EXPECT_EQ(b->ShowDisplay, 0);
    EXPECT_EQ(entryCount(), 0);

    b->Show();
    QApplication::setActiveWindow(b);
    b->txtEntry()->setFocus();
    QWindowStateChangeEvent restored(Qt::WindowMinimized);
    QApplication::sendEvent(b, &restored);
    EXPECT_EQ(b->focusWidget() && b->focusWidget()->hasFocus() ? b->focusWidget() : nullptr, nullptr);
}

namespace {
// Answers the message box by asking the browser for its date lists again,
// as a clean-up run arriving while the box is open would.
class ReenteringPrompter : public testsupport::RecordingPrompter {
public:
    void MessageBox(const QString& text) override
    {
        RecordingPrompter::MessageBox(text);
        if (ksBrowser* b = ksBrowser::Existing())
            b->RefreshDateLists();
    }
};
} // namespace

TEST_F(BrowserWindowTest, RefreshWhileARefreshRunsIsRefusedOnce)
{
    DayFolder d = day(kDay);
    d.addMinutes(QTime(9, 1), 2);
    // Listed, but there is no picture behind it.
    ASSERT_TRUE(QFile::link(d.path() + QStringLiteral("/gone"), d.path() + QStringLiteral("/9-0-00_disp-1_pos0x0.jpg")));
    ksBrowser* b = open();
    EXPECT_EQ(b->Images.size(), 4);

    ReenteringPrompter reentering;
    b->TimelineSlider()->SetMinimum(0); // the refresh sets the range and so shows 9:00
    b->RefreshDateLists();
    EXPECT_EQ(reentering.messages().value(0), QStringLiteral("Image file not found: ") + d.path() + QStringLiteral("/9-0-00_disp-1_pos0x0.jpg"));
    EXPECT_TRUE(messages().contains(QStringLiteral("RefreshDateLists:: already running")));
    EXPECT_FALSE(b->UpdatingEntry);
    const qsizetype before = messages().size();
    b->RefreshDateLists();
    EXPECT_FALSE(messages().mid(before).contains(QStringLiteral("RefreshDateLists:: already running")));
}

// ------------------------------------------------------------------ typing is kept

namespace {
// Types into a field as the user does, so the field counts as edited.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}
} // namespace

TEST_F(BrowserWindowTest, TypingIsSavedByEveryPathThatShowsAnotherMomentOrClosesTheWindow)
{
    day(QDate(2023, 12, 30)).addMinutes(QTime(8, 0), 1);
    day(QDate(2024, 2, 28)).addMinutes(QTime(8, 0), 1);
    day(QDate(2024, 3, 6)).addMinutes(QTime(8, 0), 1);
    day(kDay).addMinutes(QTime(9, 0), 3);
    const QString key = QStringLiteral("2024-03-07 09:01:00");

    struct Path {
        const char* name;
        bool duration; // typed into the duration field, else into the entry
        std::function<void(ksBrowser*)> act;
    };
    const auto key_ = [](Qt::Key k) { return [k](ksBrowser* b) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : b->txtEntry(), k); }; };
    const Path paths[] = {
        {"down arrow", false, key_(Qt::Key_Down)},
        {"up arrow", false, key_(Qt::Key_Up)},
        {"page down", false, key_(Qt::Key_PageDown)},
        {"page up", false, key_(Qt::Key_PageUp)},
        {"down arrow in the duration", true, key_(Qt::Key_Down)},
        {"next button", false, [](ksBrowser* b) { b->btnNext()->click(); }},
        {"back 10 button", false, [](ksBrowser* b) { b->btnPreviousFaster()->click(); }},
        {"forward 50 button", true, [](ksBrowser* b) { b->btnNextVeryFast()->click(); }},
        {"navigation segment", false, [](ksBrowser* b) { b->tbNavButtons_Action(2); }},
        {"timeline", false, [](ksBrowser* b) { b->TimelineSlider()->SetValue(minuteOf(kDay, QTime(9, 0))); }},
        {"play tick", false, [](ksBrowser* b) { b->tPlay_Action(); }},
        {"display pop-up", false, [](ksBrowser* b) { b->popDisplay()->setCurrentIndex(1); }},
        {"day pop-up", false, [](ksBrowser* b) { b->popDay()->setCurrentIndex(1); }},
        {"month pop-up", true, [](ksBrowser* b) { b->popMonth()->setCurrentIndex(1); }},
        {"year pop-up", false, [](ksBrowser* b) { b->popYear()->setCurrentIndex(1); }},
        {"jump from the entry browser", false,
         [](ksBrowser* b) { b->DoJumpTo(QDateTime(QDate(2024, 3, 6), QTime(8, 0)), QString()); }},
        {"closing the window", false, [](ksBrowser* b) { b->menuHandlers().Handle(QStringLiteral("CloseWindow")); }},
        {"quitting", true,
         [](ksBrowser*) {
             // The program's quit ends the main loop and closes no window.
             QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
             EXPECT_EQ(QCoreApplication::exec(), 0);
         }},
    };
    int n = 0;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        engine().TimeEntries->DeleteEntry(key);
        engine().TimeDB->SQLExecute(QStringLiteral("COMMIT"));
        ksBrowser* b = open();
        b->Show();
        QApplication::setActiveWindow(b);
        ASSERT_TRUE(b->DoJumpTo(QDateTime(kDay, QTime(9, 1)), QString()));
        ASSERT_EQ(b->ImageIndex, 2);
        const QString typed = path.duration ? QStringLiteral("%1:15").arg(++n % 20) : QStringLiteral("typed %1").arg(++n);
        typeInto(path.duration ? b->txtDuration() : b->txtEntry(), typed);
        ASSERT_EQ((path.duration ? b->txtDuration() : b->txtEntry())->text(), typed);

        QPointer<ksBrowser> alive(b);
        path.act(b);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        if (path.duration)
            EXPECT_EQ(entryRow(key, QStringLiteral("duration")), QString::number(n % 20 + 0.25)) << typed.toStdString();
        else
            EXPECT_EQ(entryRow(key, QStringLiteral("entry")), typed);
        if (alive)
            delete alive.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BrowserWindowTest, DurationThatDoesNotReadOrExceedsADayIsRefusedAndTheStoredOneKept)
{
    day(kDay).addMinutes(QTime(9, 0), 2);
    const QString key = QStringLiteral("2024-03-07 09:00:00");
    struct Case {
        const char* text;
        const char* stored; // the duration column afterwards
        bool refused;
    };
    const Case cases[] = {
        {"1:30", "1.5", false},   {"1.5", "1.5", false},   {"24", "24", false},      {"24:00", "24", false},
        {"0:20", "0.3333", false}, {"", "0", false},        {" 2 ", "2", false},      {".5", "0.5", false},
        {"24:01", "0.75", true},  {"25", "0.75", true},    {"99999999", "0.75", true},
        {"99999999999999999999999", "0.75", true},          {"1:75", "0.75", true},   {"abc", "0.75", true},
        {"1.5h", "1.5", false},   {".", "0.75", true},     {":", "0.75", true},      {"1:", "0.75", true},
        {"x1", "0.75", true},
    };
    ksBrowser* b = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine().TimeEntries->SetEntry(key, 101, QStringLiteral("Before"), 0.75);
        engine().TimeDB->SQLExecute(QStringLiteral("COMMIT"));
        b->RefreshImage(true);
        const qsizetype boxes = prompter.messages().size();
        // Set, not typed: typing is the table of TypedDuration... below.
        b->txtDuration()->setText(QString::fromLatin1(c.text));
        b->txtDuration()->setModified(true);
        b->txtDuration_LostFocus();
        EXPECT_EQ(entryRow(key, QStringLiteral("entry, duration")), QStringLiteral("Before|") + QLatin1String(c.stored));
        const QStringList said = prompter.messages().mid(boxes);
        if (c.refused) {
            ASSERT_EQ(said.size(), 1);
            EXPECT_EQ(said[0], entries::DurationRefusedMessage(QString::fromLatin1(c.text)));
            EXPECT_EQ(b->txtDuration()->text(), QStringLiteral("0.75")); // the field shows what is stored
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.value(0).toStdString();
        }
    }

    // Typed, then stepped away: the text and the move go through, the
    // duration is refused once.
    engine().TimeEntries->SetEntry(key, 101, QStringLiteral("Before"), 0.75);
    engine().TimeDB->SQLExecute(QStringLiteral("COMMIT"));
    b->RefreshImage(true);
    b->Show();
    QApplication::setActiveWindow(b);
    typeInto(b->txtEntry(), QStringLiteral("After"));
    typeInto(b->txtDuration(), QStringLiteral("99999999"));
    const qsizetype boxes = prompter.messages().size();
    QTest::keyClick(b->txtDuration(), Qt::Key_Down);
    EXPECT_EQ(b->ImageIndex, 2);
    EXPECT_EQ(entryRow(key, QStringLiteral("entry, duration")), QStringLiteral("After|0.75"));
    EXPECT_EQ(prompter.messages().size() - boxes, 1);
}

// Typed with real keys and left with Tab, in every locale: the field shows
// every key as typed, a decimal comma is a decimal point, and a text that
// does not read is refused with a box that quotes it as typed.
TEST_F(BrowserWindowTest, TypedDurationShowsEveryKeyAndReadsTheDecimalCommaInEveryLocale)
{
    day(kDay).addMinutes(QTime(9, 0), 2);
    const QString key = QStringLiteral("2024-03-07 09:00:00");
    ksBrowser* b = open();
    b->Show();
    QApplication::setActiveWindow(b);
    for (const QLocale& locale : typeddurations::kLocales) {
        typeddurations::DefaultLocale scoped(locale);
        for (const typeddurations::Case& c : typeddurations::kCases) {
            const QString typed = QString::fromLatin1(c.typed);
            SCOPED_TRACE(locale.name().toStdString() + " \"" + c.typed + "\"");
            engine().TimeEntries->SetEntry(key, 101, QStringLiteral("Before"), typeddurations::kBefore);
            engine().TimeDB->SQLExecute(QStringLiteral("COMMIT"));
            b->RefreshImage(true);
            ASSERT_EQ(b->txtDuration()->text(), QStringLiteral("0.75"));
            b->txtDuration()->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([b] { return b->txtDuration()->hasFocus(); }))
                << "the duration field never took the keyboard focus";
            b->txtDuration()->selectAll();
            const qsizetype boxes = prompter.messages().size();
            QTest::keyClicks(b->txtDuration(), typed);
            EXPECT_EQ(b->txtDuration()->text(), typed); // no key dropped
            QTest::keyClick(b->txtDuration(), Qt::Key_Tab);
            ASSERT_FALSE(b->txtDuration()->hasFocus());
            EXPECT_DOUBLE_EQ(entryRow(key, QStringLiteral("duration")).toDouble(), c.stored);
            EXPECT_EQ(entryRow(key, QStringLiteral("activityId, entry")), QStringLiteral("101|Before"));
            const QStringList said = prompter.messages().mid(boxes);
            if (c.refused) {
                ASSERT_EQ(said.size(), 1);
                EXPECT_EQ(said[0], entries::DurationRefusedMessage(typed));
                EXPECT_TRUE(said[0].contains(QLatin1Char('"') + typed.trimmed() + QLatin1Char('"')));
                EXPECT_EQ(b->txtDuration()->text(), QStringLiteral("0.75"));
            } else {
                EXPECT_TRUE(said.isEmpty()) << said.value(0).toStdString();
                EXPECT_EQ(b->txtDuration()->text(), typed);
            }
        }
    }
}

// ------------------------------------------------------------------ a box while the list is refilled

namespace {
// Answers "Image file not found" as a clean-up run arriving while the box is
// open would: the day is deleted and the date lists are refilled.
class CleanupDuringBoxPrompter : public testsupport::RecordingPrompter {
public:
    explicit CleanupDuringBoxPrompter(QString dayFolder) : m_day(std::move(dayFolder)) {}
    void MessageBox(const QString& text) override
    {
        RecordingPrompter::MessageBox(text);
        QDir(m_day).removeRecursively();
        if (ksBrowser* b = ksBrowser::Existing())
            b->RefreshDateLists();
    }

private:
    QString m_day;
};
} // namespace

TEST_F(BrowserWindowTest, MissingFileBoxDuringACleanupLeavesTheRefilledDayShown)
{
    const QVector<QRect> two{QRect(0, 0, 64, 36), QRect(64, 0, 64, 36)};
    DayFolder earlier = day(QDate(2024, 3, 6));
    earlier.add(QTime(8, 0), two);
    DayFolder d = day(kDay);
    d.add(QTime(9, 0), two);
    d.add(QTime(9, 1), two);
    ksBrowser* b = open();
    ASSERT_EQ(b->popDay()->currentText(), QStringLiteral("7"));
    ASSERT_TRUE(QFile::remove(d.path() + QStringLiteral("/9-1-00_disp-1_pos0x0.jpg")));

    CleanupDuringBoxPrompter cleanup(d.path());
    EXPECT_TRUE(b->GoNext());
    EXPECT_EQ(cleanup.messages().size(), 1);
    // Only what the refill loaded: the moment of the day that is left, with
    // its two pictures, and not the second file of the deleted moment on top.
    EXPECT_EQ(b->popDay()->currentText(), QStringLiteral("6"));
    EXPECT_EQ(b->Images.size(), 2);
    EXPECT_EQ(b->ImageDateTime, QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
    EXPECT_EQ(b->OriginalImages.size(), 2);
    EXPECT_FALSE(b->UpdatingEntry);
}

// ------------------------------------------------------------------ before the first capture

TEST_F(BrowserWindowTest, NoScreenshotsTextIsShownUntilThereIsAMoment)
{
    struct Tree {
        const char* name;
        std::function<void()> make;
    };
    const Tree trees[] = {
        {"no screenshot folder", [] {}},
        {"an empty screenshot folder", [this] { QDir().mkpath(root()); }},
        {"a day folder without files", [this] { QDir().mkpath(root() + QStringLiteral("/2024/3/7")); }},
    };
    for (const Tree& t : trees) {
        SCOPED_TRACE(t.name);
        QDir(root()).removeRecursively();
        t.make();
        ksBrowser* b = open();
        b->Show();
        QApplication::sendPostedEvents();
        const QLabel* label = b->lblNoScreenshots();
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->x(), ui::CenteredEdge(b->centralWidget()->width(), label->width()));
        EXPECT_TRUE(b->ImageView()->geometry().contains(label->geometry()));
        // Nothing lies on top of it.
        EXPECT_EQ(b->centralWidget()->childAt(label->geometry().center()), label);
        delete b;
    }

    // The first capture arrives; re-opening shows it and not the text.
    day(kDay).addMinutes(QTime(9, 0), 2);
    ksBrowser* b = open();
    b->Show();
    EXPECT_FALSE(b->lblNoScreenshots()->isVisible());
    EXPECT_FALSE(b->ImageView()->pixmap().isNull());
}

TEST_F(BrowserWindowTest, ArrowAndPageKeysStepAsSoonAsTheWindowIsShown)
{
    // The tree of a first day: one year folder.
    day(kDay).addMinutes(QTime(9, 0), 60);
    ksBrowser* b = open();
    b->Show();
    QApplication::setActiveWindow(b);
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    const struct {
        Qt::Key key;
        qint64 index;
    } presses[] = {{Qt::Key_Down, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2}, {Qt::Key_Up, 1},
                   {Qt::Key_PageDown, 51}, {Qt::Key_PageUp, 1}, {Qt::Key_Right, 2}};
    for (const auto& p : presses) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, p.key);
        EXPECT_EQ(b->ImageIndex, p.index) << QKeySequence(p.key).toString().toStdString() << " in "
                                          << focused->objectName().toStdString();
    }
}

// ------------------------------------------------------------------ top row layout

TEST_F(BrowserWindowTest, NoControlCoversAnotherAtAnyWidth)
{
    day(kDay).addMinutes(QTime(9, 0), 2, {QRect(0, 0, 640, 360)});
    ksBrowser* b = open();
    b->Show();
    QApplication::sendPostedEvents();
    const int opened = b->width();
    QWidget* content = b->centralWidget();
    int previousWidth = -1, previousSlider = -1;
    bool previousOwnRow = false;
    bool previousCrowded = false;
    // Below its minimum width only where a small screen lowered it (the
    // window fits the screen first): 640 is 1280 pixels at scale 2.
    b->setMinimumWidth(0);
    for (int width : {640, 720, 800, 801, 935, 986, 1001, opened, 1536, 2048, 3000}) {
        SCOPED_TRACE(width);
        b->resize(width, 700);
        QApplication::sendPostedEvents();
        ASSERT_EQ(b->width(), width);
        QList<QWidget*> shown;
        for (QWidget* w : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->geometry().intersects(content->rect()))
                shown << w;
        ASSERT_GE(shown.size(), 12);
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " and " << shown[j]->objectName().toStdString();
        // The entry field keeps a usable width; the activity pop-up gives up
        // its own first, and has all of it as soon as there is room.
        EXPECT_GE(b->txtEntry()->width(), ksBrowser::kEntryMinimumWidth);
        if (width >= 800) {
            EXPECT_EQ(b->popActivity()->width(), 230);
        }
        EXPECT_GE(b->popActivity()->width(), ksBrowser::kActivityMinimumWidth);
        // A click on the display pop-up reaches it, and its label is readable.
        EXPECT_EQ(content->childAt(b->popDisplay()->geometry().center()), b->popDisplay());
        EXPECT_GE(b->lblDisplay()->width(), b->lblDisplay()->sizeHint().width());
        // The timeline takes the room that is left: every point of width. Where
        // that is too little to use it, it has a row of its own above the
        // picture, as wide as the window.
        const QRect slider = b->TimelineSlider()->geometry();
        EXPECT_GE(slider.width(), ksBrowser::kTimelineMinimumWidth);
        const bool ownRow = slider.top() > b->popDay()->geometry().bottom();
        if (width <= 935 || width >= 1536) {
            EXPECT_EQ(ownRow, width <= 935);
        }
        // Too narrow for the display label beside the date pop-ups: the label
        // and its pop-up lead the timeline's row.
        const bool crowded = b->lblDisplay()->y() > b->popDay()->geometry().bottom();
        if (width == 640) {
            EXPECT_TRUE(crowded);
        }
        if (width >= 800) {
            EXPECT_FALSE(crowded);
        }
        if (crowded) {
            EXPECT_EQ(b->lblDisplay()->x(), b->popYear()->x());
            EXPECT_GT(slider.left(), b->popDisplay()->geometry().right());
            EXPECT_EQ(slider.right(), content->width() - 1 - b->popYear()->x());
            EXPECT_LT(slider.bottom(), b->ImageView()->y());
        } else if (ownRow) {
            EXPECT_EQ(slider.left(), b->popYear()->x());
            EXPECT_EQ(slider.right(), content->width() - 1 - b->popYear()->x());
            EXPECT_LT(slider.bottom(), b->ImageView()->y());
        } else {
            EXPECT_GT(slider.left(), b->popDay()->geometry().right());
            EXPECT_EQ(b->ImageView()->y(), ksBrowser::kImageTop);
        }
        if (previousWidth > 0 && width > previousWidth && ownRow == previousOwnRow && crowded == previousCrowded) {
            EXPECT_EQ(slider.width() - previousSlider, width - previousWidth);
        }
        previousWidth = width;
        previousSlider = slider.width();
        previousOwnRow = ownRow;
        previousCrowded = crowded;
    }
}

// Opened on 1280 x 720 at scale 2 (640 x 360): no control on another, none
// off its area, no text cut.
TEST_F(BrowserWindowTest, NoControlCoversAnotherOnASmallScreen)
{
    day(kDay).addMinutes(QTime(9, 0), 2, {QRect(0, 0, 640, 360)});
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    ksBrowser* b = open();
    b->Show();
    QApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(b->frameGeometry()));
    // The picture runs to the window's edges, its frame one point past them.
    layoutcheck::ExpectNoControlCoversAnother(b, {b->ImageView()});
}

// Tabbing through Entry and Duration, as a user does on the way elsewhere, is
// no change: nothing is written for a moment without an entry, nor again for
// one with an entry. Typing is.
TEST_F(BrowserWindowTest, TabbingThroughUnchangedFieldsWritesNothing)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    ksBrowser* b = open();
    b->Show();
    QApplication::setActiveWindow(b);
    b->txtEntry()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([b] { return b->txtEntry()->hasFocus(); })) << "the entry field never took the keyboard focus";
    // Every write to the table, counted by the database itself.
    engine().TimeDB->SQLExecute(QStringLiteral(
        "CREATE TEMP TABLE writes (n INTEGER); "
        "CREATE TEMP TRIGGER entries_inserted AFTER INSERT ON main.entries BEGIN INSERT INTO writes VALUES (1); END; "
        "CREATE TEMP TRIGGER entries_updated AFTER UPDATE ON main.entries BEGIN INSERT INTO writes VALUES (1); END;"));
    const auto writes = [this] {
        auto rs = engine().TimeDB->SQLSelect(QStringLiteral("SELECT count(*) FROM writes"));
        return rs ? rs->IdxField(1).toLongLong() : -1;
    };
    ASSERT_EQ(writes(), 0);
    const auto tabThrough = [&] {
        b->txtEntry()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b->txtEntry(), Qt::Key_Tab);
        EXPECT_TRUE(b->txtDuration()->hasFocus());
        QTest::keyClick(b->txtDuration(), Qt::Key_Tab);
        EXPECT_FALSE(b->txtDuration()->hasFocus());
    };

    tabThrough();
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(entryCount(), 0);

    // Typed, then tabbed away: written once.
    b->txtEntry()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(b->txtEntry(), QStringLiteral("Review"));
    QTest::keyClick(b->txtEntry(), Qt::Key_Tab);
    QTest::keyClicks(b->txtDuration(), QStringLiteral("0.5"));
    QTest::keyClick(b->txtDuration(), Qt::Key_Tab);
    EXPECT_EQ(entryRow(QStringLiteral("2024-03-07 09:00:00")), QStringLiteral("0|Review|0.5"));
    const qint64 typed = writes();
    EXPECT_EQ(typed, 2);

    // Away and back: the stored entry is shown, and tabbing through it again
    // writes nothing.
    EXPECT_TRUE(b->GoNext());
    EXPECT_TRUE(b->GoPrev());
    ASSERT_EQ(b->txtEntry()->text(), QStringLiteral("Review"));
    tabThrough();
    EXPECT_EQ(writes(), typed);
    EXPECT_EQ(entryCount(), 1);
}

// The wheel turned over a pop-up the user is not working in changes nothing:
// not the moment's activity (which would be saved), not the day.
TEST_F(BrowserWindowTest, TheWheelChangesOnlyAFocusedPopup)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    day(QDate(2024, 3, 6)).addMinutes(QTime(9, 0), 2);
    ksBrowser* b = open();
    b->Show();
    QApplication::setActiveWindow(b);
    b->txtEntry()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([b] { return b->txtEntry()->hasFocus(); })) << "the entry field never took the keyboard focus";
    ASSERT_EQ(b->popActivity()->currentIndex(), -1);
    const int dayIndex = b->popDay()->currentIndex();
    for (QComboBox* c : {b->popActivity(), b->popDay(), b->popYear(), b->popMonth(), b->popDisplay()}) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_EQ(c->focusPolicy(), Qt::StrongFocus);
        const int before = c->currentIndex();
        testsupport::turnWheel(b, testsupport::over(c, QPoint(10, 8)), -120);
        EXPECT_EQ(c->currentIndex(), before);
        EXPECT_FALSE(c->hasFocus());
    }
    EXPECT_EQ(b->popDay()->currentIndex(), dayIndex);
    EXPECT_EQ(entryCount(), 0);

    // In the pop-up the user tabbed to, the wheel chooses, and the choice is saved.
    b->popActivity()->setFocus(Qt::TabFocusReason);
    testsupport::turnWheel(b, testsupport::over(b->popActivity(), QPoint(10, 8)), -120);
    EXPECT_EQ(b->popActivity()->currentIndex(), 0);
    EXPECT_EQ(entryCount(), 1);
}

// The night summer time ends in Berlin, captured by the real capture timer
// at a one-minute interval: the browser lists every moment of both passes
// over 2:00 to 2:59 in the order they were taken, and the slider reaches
// each one of them.
TEST_F(BrowserWindowTest, AutumnNightShowsEveryMomentOfBothPassesOnTheSlider)
{
    testsupport::TimeZoneScope berlin("Europe/Berlin");
    const QDateTime start(QDate(2024, 10, 27), QTime(1, 50), Qt::OffsetFromUTC, 7200);
    const QDateTime end(QDate(2024, 10, 27), QTime(3, 10), Qt::OffsetFromUTC, 3600);
    testsupport::FakeClock night(start.toLocalTime());
    FakeScreenSource screens;
    screens.add(QRect(0, 0, 64, 36));
    screens.add(QRect(64, 0, 64, 36), QSize(), Qt::darkRed);
    Servicetimer::ResetForTests();
    Servicetimer timer;
    const QString dayFolder = root() + "/2024/10/27";
    QStringList taken; // the instant of each moment, in capture order
    for (QDateTime t = start; t <= end; t = t.addSecs(60)) {
        const QStringList before = QDir(dayFolder).entryList(QDir::Files);
        timer.Event_Action();
        ASSERT_TRUE(timer.waitForIdle());
        // The file time a real clock gives them.
        for (const QString& name : QDir(dayFolder).entryList(QDir::Files))
            if (!before.contains(name)) {
                QFile f(dayFolder + '/' + name);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.setFileTime(t, QFileDevice::FileModificationTime);
            }
        taken << t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        night.advance(60);
    }
    ASSERT_EQ(taken.size(), 141);

    ksBrowser* b = open();
    b->show();
    ASSERT_EQ(b->Images.size(), 142);
    QStringList listed;
    double previous = -1;
    for (qsizetype i = 1; i < b->Images.size(); ++i) {
        const ImageSet& set = b->Images[i];
        EXPECT_EQ(set.Images.size(), 2) << i;
        listed << set.Time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const double seconds = *ksBrowserModel::MomentSeconds(set);
        EXPECT_GT(seconds, previous) << i;
        previous = seconds;
    }
    // Every moment at the minute of its own instant (the second pass's names
    // carry second 1), in capture order.
    EXPECT_EQ(listed, taken);
    EXPECT_EQ(ksBrowserModel::SqlDateTime(b->Images[11].Time), "2024-10-27 02:00:00");
    EXPECT_EQ(ksBrowserModel::SqlDateTime(b->Images[71].Time), "2024-10-27 02:00:01");

    // The second pass lies in the hour after the first, the rest of the
    // night one hour further on.
    ksTimelineSlider* s = b->TimelineSlider();
    const qint64 first = minuteOf(QDate(2024, 10, 27), QTime(1, 50));
    EXPECT_EQ(s->Minimum(), first);
    EXPECT_EQ(s->Maximum(), first + 140);
    QSet<qint64> reached;
    for (qint64 v = s->Minimum(); v <= s->Maximum(); ++v) {
        s->SetValue(v);
        reached.insert(b->ImageIndex);
    }
    EXPECT_EQ(reached.size(), 141);
    EXPECT_FALSE(reached.contains(0));
    // The first moment of the second pass has a minute of its own.
    s->SetValue(first + 70);
    EXPECT_EQ(b->lblFilename()->text().section(':', 0, 0), QStringLiteral("71/141"));
}

// ------------------------------------------------------------------ saves that time.db refuses

namespace {

// A fault that makes time.db refuse writes, and its end.
struct WriteFault {
    const char* name;
    QString userWords; // the reason the box gives
    std::function<void()> start;
    std::function<void()> end;
};

ksBrowser* openAt901()
{
    ksBrowser* b = ksBrowser::Instance();
    b->Show();
    QApplication::setActiveWindow(b);
    if (!b->DoJumpTo(QDateTime(kDay, QTime(9, 1)), QString()))
        return nullptr;
    return b;
}

// Typing the database refused: after the one box the fields still show it
// and are still unsaved; the window's activation and reloads leave them
// alone; once the fault ends, the next save writes it under its own moment.
void checkRefusedTypingIsKept(BrowserWindowTest& t, const WriteFault& fault)
{
    const QString key = QStringLiteral("2024-03-07 09:01:00");
    struct Way {
        const char* name;
        std::function<void(ksBrowser*)> save;
    };
    const Way ways[] = {
        {"another field's focus change",
         [](ksBrowser* b) {
             b->txtEntry()->setFocus();
             b->txtNavKeys()->setFocus();
         }},
        {"another moment", [](ksBrowser* b) { EXPECT_TRUE(b->GoNext()); }},
        {"closing the window", [](ksBrowser* b) { b->menuHandlers().Handle(QStringLiteral("CloseWindow")); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(std::string(fault.name) + ", then " + way.name);
        t.engine().TimeDB->SQLExecute(QStringLiteral("DELETE FROM entries"));
        const qsizetype boxesBefore = t.prompter.messages().size();
        ksBrowser* b = openAt901();
        ASSERT_NE(b, nullptr);

        fault.start();
        typeInto(b->txtEntry(), QStringLiteral("Call with Ada"));
        b->txtDuration()->setFocus(); // leaving the entry field saves: refused, the box
        b->Event_Activate();          // the window's activation once the box is gone
        EXPECT_TRUE(b->txtDuration()->hasFocus()) << "the focus did not go back to where the user was typing";
        QTest::keyClicks(b->txtDuration(), QStringLiteral("0.5"));
        b->txtNavKeys()->setFocus(); // leaving the duration saves: refused, no second box
        b->Event_Activate();
        b->RefreshImage(true);

        const QStringList boxes = t.prompter.messages().mid(boxesBefore);
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("The entry for 9:01 could not be saved: ") + fault.userWords + u'.'))
            << boxes.first().toStdString();
        EXPECT_EQ(t.logWindowShown, 0);
        EXPECT_EQ(b->txtEntry()->text(), QStringLiteral("Call with Ada"));
        EXPECT_EQ(b->txtDuration()->text(), QStringLiteral("0.5"));
        EXPECT_TRUE(b->txtEntry()->isModified() && b->txtDuration()->isModified());
        EXPECT_EQ(b->UnsavedEntryKeys(), QStringList{key});

        fault.end();
        QPointer<ksBrowser> alive(b);
        way.save(b);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(t.entryRow(key), QStringLiteral("0|Call with Ada|0.5"));
        EXPECT_EQ(t.entryCount(), 1);
        EXPECT_EQ(t.prompter.messages().size(), boxesBefore + 1);
        if (alive) {
            EXPECT_TRUE(alive->UnsavedEntryKeys().isEmpty());
            delete alive.data();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

TEST_F(BrowserWindowTest, TypingThatALockedDatabaseRefusesIsKeptAndSavedLater)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    // Another program's lock is waited for only briefly here.
    engine().TimeDB->setBusyTimeout(50);
    testsupport::OtherProgram other(dbPath());
    const WriteFault faults[] = {
        {"a lock held by another program", QStringLiteral("another program is using the time database"),
         [&] { ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK) << other.error().toStdString(); },
         [&] { ASSERT_EQ(other.release(), SQLITE_OK); }},
        // The program's own transaction, whose COMMIT waits for a reader.
        {"a COMMIT that a reader holds up", QStringLiteral("another program is using the time database"),
         [&] {
             ASSERT_EQ(other.holdRead(), SQLITE_OK) << other.error().toStdString();
             engine().TimeDB->SQLExecute(QStringLiteral("BEGIN"));
         },
         [&] { ASSERT_EQ(other.release(), SQLITE_OK); }},
    };
    for (const WriteFault& fault : faults)
        checkRefusedTypingIsKept(*this, fault);
    EXPECT_FALSE(engine().TimeDB->inTransaction());
}

TEST_F(BrowserWindowTest, TypingThatAFullDiskRefusesIsKeptAndSavedLater)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    day(kDay).addMinutes(QTime(9, 0), 3);
    // time.db on a small disk of its own.
    testsupport::FullDisk disk(1024 * 1024);
    ASSERT_TRUE(disk.mounted());
    engine().TimeDB->Close();
    ASSERT_TRUE(QFile::copy(dbPath(), disk.filePath(QStringLiteral("time.db"))));
    engine().TimeDB->DatabaseFile = disk.filePath(QStringLiteral("time.db"));
    ASSERT_TRUE(engine().TimeDB->Connect());
    const WriteFault fault{"a full disk", QStringLiteral("the disk is full"), [&] { disk.fill(); },
                           [&] { ASSERT_TRUE(QFile::remove(disk.filePath(testsupport::FullDisk::fillerName()))); }};
    checkRefusedTypingIsKept(*this, fault);
}

// An entry still unsaved when the user steps to another moment stays with
// its own moment: the fields show the next moment's entry, typing there is
// that moment's, coming back shows the unsaved typing, and once the lock
// ends both are written, each under its own moment.
TEST_F(BrowserWindowTest, AnUnsavedEntryStaysWithItsOwnMoment)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    engine().TimeEntries->SetEntry(QStringLiteral("2024-03-07 09:02:00"), 102, QStringLiteral("Stored"), 0.25);
    engine().TimeDB->setBusyTimeout(50);
    testsupport::OtherProgram other(dbPath());
    ksBrowser* b = openAt901();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(other.holdWrite(), SQLITE_OK);

    typeInto(b->txtEntry(), QStringLiteral("First"));
    b->popActivity()->setCurrentIndex(0); // saves: refused
    ASSERT_EQ(b->UnsavedEntryKeys(), QStringList{QStringLiteral("2024-03-07 09:01:00")});
    ASSERT_TRUE(b->GoNext());
    EXPECT_EQ(b->txtEntry()->text(), QStringLiteral("Stored"));
    EXPECT_FALSE(b->txtEntry()->isModified());
    typeInto(b->txtEntry(), QStringLiteral("Second"));
    b->txtNavKeys()->setFocus();
    EXPECT_EQ(b->UnsavedEntryKeys(),
              (QStringList{QStringLiteral("2024-03-07 09:01:00"), QStringLiteral("2024-03-07 09:02:00")}));
    ASSERT_TRUE(b->GoPrev());
    EXPECT_EQ(b->txtEntry()->text(), QStringLiteral("First"));
    EXPECT_EQ(b->popActivity()->currentIndex(), 0);
    EXPECT_TRUE(b->txtEntry()->isModified());
    EXPECT_EQ(prompter.messages().size(), 1) << prompter.messages().join(u'\n').toStdString();
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("The entry for 9:01 could not be saved")));

    ASSERT_EQ(other.release(), SQLITE_OK);
    b->txtEntry()->setFocus();
    b->txtNavKeys()->setFocus();
    EXPECT_TRUE(b->UnsavedEntryKeys().isEmpty());
    EXPECT_EQ(entryRow(QStringLiteral("2024-03-07 09:01:00")), QStringLiteral("101|First|0"));
    EXPECT_EQ(entryRow(QStringLiteral("2024-03-07 09:02:00")), QStringLiteral("102|Second|0.25"));
    EXPECT_EQ(entryCount(), 2);
}

// A duration that does not read keeps the one in force also while time.db
// cannot be read: the one the fields were filled with, not 0.
TEST_F(BrowserWindowTest, ARefusedDurationWhileTimeDbIsLockedKeepsTheStoredOne)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    const QString key = QStringLiteral("2024-03-07 09:01:00");
    engine().TimeEntries->SetEntry(key, 101, QStringLiteral("Before"), 0.75);
    engine().TimeDB->setBusyTimeout(50);
    testsupport::OtherProgram other(dbPath());
    ksBrowser* b = openAt901();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->txtDuration()->text(), QStringLiteral("0.75"));
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK) << other.error().toStdString();

    typeInto(b->txtDuration(), QStringLiteral("abc"));
    typeInto(b->txtEntry(), QStringLiteral("After")); // leaving the duration saves: refused twice
    b->txtNavKeys()->setFocus();
    EXPECT_EQ(b->txtDuration()->text(), QStringLiteral("0.75"));
    EXPECT_EQ(b->UnsavedEntryKeys(), QStringList{key});

    ASSERT_EQ(other.release(), SQLITE_OK);
    b->txtEntry()->setFocus();
    b->txtNavKeys()->setFocus();
    EXPECT_TRUE(b->UnsavedEntryKeys().isEmpty());
    EXPECT_EQ(entryRow(key), QStringLiteral("101|After|0.75"));
}

// Closing the window or quitting while an entry still cannot be written
// asks first; the answer keeps the window (or the program) and the typing,
// or goes on and the log says what was lost. A shutdown asks no one.
TEST_F(BrowserWindowTest, ClosingOrQuittingWithAnEntryThatCannotBeWrittenAsks)
{
    day(kDay).addMinutes(QTime(9, 0), 3);
    engine().TimeDB->setBusyTimeout(50);
    testsupport::OtherProgram other(dbPath());
    struct Case {
        const char* name;
        platform::DialogButton answer;
        std::function<bool(ksBrowser*)> leave; // true: the window or the program went
        bool asked, left;
        QString caption;
        QString durationTyped = QString(); // typed after the refused save, and not saved
    };
    const auto shutdown = [this](ksBrowser* b) {
        engine().SystemShuttingDown = true;
        const bool left = b->SaveBeforeQuit(false);
        engine().SystemShuttingDown = false;
        return left;
    };
    const Case cases[] = {
        {"close, don't", platform::DialogButton::Action, [](ksBrowser* b) { return b->close(); }, true, false,
         QStringLiteral("Close Anyway")},
        {"close anyway", platform::DialogButton::Alternate, [](ksBrowser* b) { return b->close(); }, true, true,
         QStringLiteral("Close Anyway")},
        {"exit, don't", platform::DialogButton::Action, [](ksBrowser* b) { return b->SaveBeforeQuit(true); }, true,
         false, QStringLiteral("Exit Anyway")},
        {"exit anyway", platform::DialogButton::Alternate, [](ksBrowser* b) { return b->SaveBeforeQuit(true); }, true,
         true, QStringLiteral("Exit Anyway")},
        {"shutdown", platform::DialogButton::None, shutdown, false, true, QString()},
        // A duration that does not read gives no box at a shutdown either.
        {"shutdown, a duration typed since", platform::DialogButton::None, shutdown, false, true, QString(),
         QStringLiteral("0.50.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ksBrowser* b = openAt901();
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(other.holdWrite(), SQLITE_OK);
        typeInto(b->txtEntry(), QStringLiteral("Typed for %1").arg(QLatin1String(c.name)));
        b->txtNavKeys()->setFocus();
        ASSERT_EQ(b->UnsavedEntryKeys().size(), 1);
        if (!c.durationTyped.isEmpty())
            typeInto(b->txtDuration(), c.durationTyped);

        const qsizetype dialogsBefore = prompter.dialogs().size();
        const qsizetype boxesBefore = prompter.messages().size();
        prompter.queueAnswer(c.answer);
        QPointer<ksBrowser> alive(b);
        EXPECT_EQ(c.leave(b), c.left);
        ASSERT_EQ(prompter.dialogs().size(), dialogsBefore + (c.asked ? 1 : 0));
        EXPECT_EQ(prompter.messages().size(), boxesBefore) << prompter.messages().join(u'\n').toStdString();
        if (c.asked) {
            const platform::MessageDialogSpec spec = prompter.dialogs().last();
            EXPECT_EQ(spec.message, QStringLiteral("The entry for 9:01 could not be saved: another program is using the time database."));
            EXPECT_EQ(spec.alternateCaption, c.caption);
        }
        const QString lost = QStringLiteral("The entry of 2024-03-07 09:01:00 could not be saved (another program is using "
                                            "the time database) and is lost: activity 0, duration 0, text \"Typed for %1\"")
                                 .arg(QLatin1String(c.name));
        if (alive && c.left)
            alive->SaveBeforeQuit(false); // the quit's own save at the end of the main loop
        EXPECT_EQ(messages().count(lost), c.left ? 1 : 0) << messages().join(u'\n').toStdString();
        if (alive && !c.left) {
            EXPECT_EQ(alive->txtEntry()->text(), QStringLiteral("Typed for %1").arg(QLatin1String(c.name)));
            EXPECT_EQ(alive->UnsavedEntryKeys().size(), 1);
        }
        ASSERT_EQ(other.release(), SQLITE_OK);
        if (alive)
            delete alive.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ------------------------------------------------------------------ a held key

namespace {
// Notes what the window shows as each key press reaches the field: the
// state left by the press before it.
class PressWatch : public QObject {
public:
    explicit PressWatch(ksBrowser* b) : m_b(b) {}
    struct Seen {
        qint64 index;
        qint64 slider;
        QString caption;
        QDateTime time;
        qint64 pictures;
    };
    QVector<Seen> seen;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            seen.push_back({m_b->ImageIndex, m_b->TimelineSlider()->Value(), m_b->lblFilename()->text(), m_b->ImageDateTime,
                            m_b->PicturesMade()});
        return false;
    }

private:
    ksBrowser* m_b;
};
} // namespace

TEST_F(BrowserWindowTest, ABurstOfKeyPressesEndsOnItsMomentWithOnePicture)
{
    DayFolder d = day(kDay);
    d.addMinutes(QTime(9, 0), 30);
    // Where the burst ends: a moment of two displays, so that its picture is
    // told from the others by its shape.
    d.add(QTime(9, 30), {QRect(0, 0, 64, 36), QRect(64, 0, 64, 36)});
    d.addMinutes(QTime(9, 31), 9);
    ksBrowser* b = open();
    b->Show();
    QApplication::sendPostedEvents();
    ASSERT_EQ(b->Images.size(), 41);
    typeInto(b->txtEntry(), QStringLiteral("before the burst"));

    struct Burst {
        const char* name;
        QVector<Qt::Key> keys;
        qint64 ends;
    };
    // 30 right arrows from the first moment; then page down, 21 up arrows
    // and page up, and back from the first moment to the 31st.
    QVector<Qt::Key> rights(30, Qt::Key_Right);
    QVector<Qt::Key> mixed{Qt::Key_PageDown};
    mixed += QVector<Qt::Key>(21, Qt::Key_Up);
    mixed += QVector<Qt::Key>{Qt::Key_PageUp, Qt::Key_Down};
    const Burst bursts[] = {{"30 right arrows", rights, 31}, {"page keys and arrows", mixed, 2}, {"again", rights, 32}};
    qint64 from = 1;
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.name);
        PressWatch watch(b);
        b->txtFocus()->installEventFilter(&watch);
        const qint64 made = b->PicturesMade();
        // Delivered at once, as a queue of presses is after a picture that took long.
        for (Qt::Key k : burst.keys)
            QCoreApplication::postEvent(b->txtFocus(), new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier));
        for (int i = 0; i < 10 && (b->PicturePending() || watch.seen.size() < burst.keys.size()); ++i)
            QCoreApplication::processEvents();
        b->txtFocus()->removeEventFilter(&watch);
        ASSERT_EQ(watch.seen.size(), burst.keys.size());
        EXPECT_FALSE(b->PicturePending());
        EXPECT_EQ(b->ImageIndex, burst.ends);
        // Each press moved the position and the time at once, and no picture
        // was made in between.
        qint64 index = from;
        for (qsizetype i = 0; i < burst.keys.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(watch.seen[i].index, index);
            EXPECT_EQ(watch.seen[i].time, b->Images[index].Time);
            EXPECT_EQ(watch.seen[i].slider, minuteOf(kDay, b->Images[index].Time.time()));
            EXPECT_TRUE(watch.seen[i].caption.startsWith(QStringLiteral("%1/40").arg(index)));
            EXPECT_EQ(watch.seen[i].pictures, made);
            const Qt::Key k = burst.keys[i];
            const qint64 step = k == Qt::Key_PageDown ? 50 : k == Qt::Key_PageUp ? -50 : k == Qt::Key_Right || k == Qt::Key_Down ? 1 : -1;
            index = std::clamp<qint64>(index + step, 1, 40);
        }
        EXPECT_EQ(b->PicturesMade() - made, 1);
        // The one picture is of the moment the burst led to.
        EXPECT_EQ(b->ImageDateTime, b->Images[burst.ends].Time);
        EXPECT_EQ(b->OriginalImages.size(), b->Images[burst.ends].Displays.size());
        const QSize shown = b->ImageView()->pixmap().deviceIndependentSize().toSize();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.width() > 3 * shown.height(), burst.ends == 31) << shown.width() << "x" << shown.height();
        from = burst.ends;
    }
    // What was typed before the first press was saved for its own moment.
    EXPECT_EQ(entryRow(QStringLiteral("2024-03-07 09:00:00"), QStringLiteral("entry")), QStringLiteral("before the burst"));
    EXPECT_EQ(b->txtEntry()->text(), QString());
}

// ------------------------------------------------------------------ the display choice

TEST_F(BrowserWindowTest, AMomentWithoutTheChosenDisplayIsDrawnWholeAndSaysSo)
{
    const QVector<QRect> two{QRect(0, 0, 320, 180), QRect(320, 0, 320, 180)};
    DayFolder d = day(kDay);
    d.add(QTime(9, 0), two);
    d.add(QTime(9, 1), {QRect(0, 0, 320, 180)}); // a display unplugged
    d.add(QTime(9, 2), {QRect(0, 0, 320, 180)});
    d.add(QTime(9, 3), two);
    ksBrowser* b = open();
    b->popDisplay()->setCurrentIndex(2);
    ASSERT_EQ(b->ShowDisplay, 2);
    const qsizetype logged = messages().size();

    const auto drawn = [b] {
        const QImage img = b->DrawImageSet(640, 360);
        // Red: display 1 at the left; green: display 2.
        return QStringLiteral("%1x%2 %3").arg(img.width()).arg(img.height()).arg(QColor(img.pixel(100, img.height() / 2)).green() > 200 ? "green" : "red");
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        qint64 moment;
        int row;          // the pop-up's row
        qint64 chosen;    // ShowDisplay
        const char* picture;
    };
    const Step steps[] = {
        {"display 2 chosen", [] {}, 1, 2, 2, "640x360 green"},
        {"a moment of one display", [b] { b->GoNext(); }, 2, 0, 2, "640x360 red"},
        {"by a key", [b] { b->DoKey(ksBrowser::KeyText(Qt::Key_Right, QString())); QApplication::sendPostedEvents(); }, 3, 0, 2, "640x360 red"},
        {"display 2 again: the choice is back", [b] { b->GoNext(); }, 4, 2, 2, "640x360 green"},
        {"back to one display", [b] { b->GoPrev(); }, 3, 0, 2, "640x360 red"},
        // "All" is the row on show, and choosing it takes effect.
        {"All chosen", [b] { Q_EMIT b->popDisplay()->activated(0); }, 3, 0, 0, "640x360 red"},
        {"two displays, all of them", [b] { b->GoNext(); }, 4, 0, 0, "640x180 red"},
        {"display 1 chosen", [b] { b->popDisplay()->setCurrentIndex(1); }, 4, 1, 1, "640x360 red"},
        {"display 1 chosen again", [b] { Q_EMIT b->popDisplay()->activated(1); }, 4, 1, 1, "640x360 red"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(b->ImageIndex, s.moment);
        EXPECT_EQ(b->popDisplay()->currentIndex(), s.row);
        EXPECT_EQ(b->ShowDisplay, s.chosen);
        EXPECT_EQ(drawn(), QString::fromLatin1(s.picture));
    }
    for (const QString& line : messages().mid(logged))
        EXPECT_FALSE(line.contains(QStringLiteral("Error rendering")) || line.contains(QStringLiteral("Nothing to draw"))) << line.toStdString();
    // The choice that took effect and the one that was already in force.
    EXPECT_EQ(eventsWith(QStringLiteral("Display Select")),
              (QStringList{"event|Display Select|App|2|ScreenshotBrowser-ListBox", "event|Display Select|App|0|ScreenshotBrowser-ListBox",
                           "event|Display Select|App|1|ScreenshotBrowser-ListBox"}));
}

// ------------------------------------------------------------------ a clean-up takes the day on show

TEST_F(BrowserWindowTest, CleanupOfTheDayOnShowShowsWhatTheWindowNames)
{
    // The 3rd is on show, with two displays side by side; the clean-up takes
    // it, and the window names the 7th.
    struct Case {
        const char* name;
        std::function<void()> today;
        const char* day;
        const char* caption;
        bool picture; // the 7th's first moment, of one display
    };
    const Case cases[] = {
        {"today with captures", [this] { day(kDay).addMinutes(QTime(9, 0), 2); }, "7", "1/2", true},
        {"today's folder before its first capture", [this] { QDir().mkpath(root() + QStringLiteral("/2024/3/7")); }, "7",
         "No images", false},
        {"no day left", [] {}, "", "No images", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        day(QDate(2024, 3, 3)).add(QTime(8, 0), {QRect(0, 0, 64, 36), QRect(64, 0, 64, 36)});
        c.today();
        ksBrowser* b = open();
        b->Show();
        b->popDay()->setCurrentIndex(b->popDay()->count() - 1);
        ASSERT_EQ(b->popDay()->currentText(), QStringLiteral("3"));
        QApplication::sendPostedEvents();
        ASSERT_EQ(b->OriginalImages.size(), 2);
        engine().SetCleanupDays(2);
        CleanupTimer timer;
        int finished = 0;
        QObject::connect(&timer, &CleanupTimer::passFinished, &timer, [&finished] { ++finished; });
        timer.Event_Action();
        ASSERT_TRUE(timer.waitForPass(60000));
        for (int i = 0; i < 100 && finished == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(finished, 1);
        ASSERT_FALSE(QDir(root() + QStringLiteral("/2024/3/3")).exists());
        EXPECT_EQ(b->popDay()->currentText(), QString::fromLatin1(c.day));
        EXPECT_EQ(b->lblFilename()->text(), QString::fromLatin1(c.caption));
        const QSize shown = b->ImageView()->pixmap().deviceIndependentSize().toSize();
        if (c.picture) {
            EXPECT_EQ(b->ImageDateTime, QDateTime(kDay, QTime(9, 0)));
            EXPECT_EQ(b->OriginalImages.size(), 1);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_LT(shown.width(), 3 * shown.height()) << "the picture of the deleted day is still shown";
        } else {
            EXPECT_TRUE(b->OriginalImages.isEmpty());
            EXPECT_TRUE(shown.isEmpty()) << "the picture of the deleted day is still shown";
            EXPECT_TRUE(b->lblNoScreenshots()->isVisible());
        }
        delete b;
    }
}
