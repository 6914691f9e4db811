#include "report/preview/ccDate.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QFontMetrics>
#include <QTest>

namespace {

class FixedClock : public platform::Clock {
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

class CcDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.at = QDateTime(QDate(2019, 1, 10), QTime(9, 41, 5));
        previous = platform::setClock(&clock);
        picker.show();
    }
    void TearDown() override { platform::setClock(previous); }

    void openOn(const QDateTime& date)
    {
        picker.OpenDate = date;
        picker.DidShow();
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }
    // The cell that shows a day of the displayed month.
    ccDateLC* cellOfDay(int day) { return picker.LC(picker.PreviousMonth() + day - 1); }
    // Whether any pixel of a cell's picture has this colour.
    static bool hasColour(const ccDateLC* cell, QRgb rgb)
    {
        const QImage img = cell->Backdrop().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) == 255 && (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                    return true;
        return false;
    }

    FixedClock clock;
    platform::Clock* previous = nullptr;
    ccDate picker;
};

} // namespace

TEST_F(CcDateTest, MonthGridsMatchTheCalendar)
{
    struct Case { int year, month, firstCell, length; };
    // Months that begin on each weekday, Monday to Sunday, leap and common
    // Februaries, both ends of the 1980s range and the years past 2030.
    const Case cases[] = {
        {2024, 1, 0, 31},  {2024, 10, 1, 31}, {2024, 5, 2, 31}, {2024, 2, 3, 29},
        {2024, 3, 4, 31},  {2024, 6, 5, 30},  {2024, 9, 6, 30}, {2021, 2, 0, 28},
        {2019, 12, 6, 31}, {2019, 1, 1, 31},  {2020, 3, 6, 31}, {2019, 3, 4, 31},
        {2000, 2, 1, 29},  {1980, 1, 1, 31},  {2030, 1, 1, 31}, {2096, 2, 2, 29},
        {2099, 12, 1, 31}, {2031, 2, 5, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.year).arg(c.month).toStdString());
        picker.ScrollBar1()->setValue(ccDate::MonthIndexOf(QDate(c.year, c.month, 1)));
        EXPECT_EQ(picker.PreviousMonth(), c.firstCell);
        EXPECT_EQ(picker.NextMonth(), c.firstCell + c.length - 1);
        EXPECT_EQ(picker.PickedMonth(), c.month);
        EXPECT_EQ(picker.PickedYear(), c.year);
        EXPECT_EQ(picker.lblMonth()->text(), picker.Months()[c.month] + " " + QString::number(c.year));
        // Every cell against the calendar: the grid starts on the Monday on or
        // before the first of the month and runs day by day.
        const QDate first(c.year, c.month, 1);
        const QDate start = first.addDays(1 - first.dayOfWeek());
        for (int i = 0; i < 42; ++i) {
            const QDate d = start.addDays(i);
            EXPECT_EQ(picker.LC(i)->Name(), QString::number(d.day())) << "cell " << i;
            EXPECT_EQ(picker.LC(i)->DayEnabled(), d.month() == c.month) << "cell " << i;
        }
    }
}

TEST_F(CcDateTest, OpensOnTheGivenDateOrTodayAndNamesTheDays)
{
    openOn(QDateTime(QDate(2018, 3, 15), QTime(14, 20)));
    EXPECT_FALSE(picker.OpenDate.has_value());
    EXPECT_EQ(picker.ScrollBar1()->value(), 458);
    EXPECT_EQ(picker.PickedDate(), QDateTime(QDate(2018, 3, 15), QTime(14, 20)));
    EXPECT_EQ(picker.PickedDay(), 15);
    EXPECT_EQ(picker.lblMonth()->text(), QStringLiteral("Mars 2018"));
    EXPECT_EQ(picker.lblDate()->text(), QLocale().toString(QDate(2018, 3, 15), QLocale::ShortFormat));
    EXPECT_TRUE(picker.DateDuJour() == QDate(2019, 1, 10));

    picker.DidShow();  // no new date: today, with the time of day
    EXPECT_EQ(picker.PickedDate(), clock.at);
    EXPECT_EQ(picker.ScrollBar1()->value(), ccDate::MonthIndexOf(clock.at.date()));

    EXPECT_EQ(picker.Days().size(), 8);
    EXPECT_EQ(picker.Months().size(), 13);
    EXPECT_TRUE(picker.Days()[0].isEmpty());
    EXPECT_TRUE(picker.Months()[0].isEmpty());
    EXPECT_EQ(picker.Months()[12], QStringLiteral("Décembre"));
    const char* captions[7] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(picker.lblday(c)->text(), QString::fromLatin1(captions[c]));
    EXPECT_EQ(picker.lblday(5)->palette().color(QPalette::WindowText), QColor(0xFF, 0x66, 0x00));
    EXPECT_EQ(picker.lblday(6)->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
}

TEST_F(CcDateTest, DatesOutsideTheRangeOpenOnItsNearerEnd)
{
    openOn(QDateTime(QDate(1975, 6, 2), QTime(8, 0)));
    EXPECT_EQ(picker.ScrollBar1()->value(), 0);
    EXPECT_EQ(picker.lblMonth()->text(), QStringLiteral("Janvier 1980"));
    openOn(QDateTime(QDate(2150, 6, 2), QTime(8, 0)));
    EXPECT_EQ(picker.ScrollBar1()->value(), ccDate::kMaxMonthIndex);
    EXPECT_EQ(picker.lblMonth()->text(), QStringLiteral("Décembre 2099"));
    EXPECT_GT(ccDate::kMaxMonthIndex, 600);  // well past January 2030
}

TEST_F(CcDateTest, HeaderClicksStepAcrossYearEndsAndStopAtTheBounds)
{
    openOn(QDateTime(QDate(2019, 12, 20), QTime(0, 0)));
    struct Step { ccDateCanvas* (ccDate::*canvas)() const; const char* heading; };
    const Step steps[] = {
        {&ccDate::lblMonth_Next, "Janvier 2020"}, {&ccDate::lblMonth_Prev, "Décembre 2019"},
        {&ccDate::lblYaer_Next, "Décembre 2020"}, {&ccDate::lblMonth_Next, "Janvier 2021"},
        {&ccDate::lblYear_Prev, "Janvier 2020"},  {&ccDate::lblMonth_Prev, "Décembre 2019"},
        {&ccDate::lblToday, "Janvier 2019"},
    };
    for (const Step& s : steps) {
        click((picker.*s.canvas)());
        EXPECT_EQ(picker.lblMonth()->text(), QString::fromUtf8(s.heading));
    }
    // Browsing never changes the pick.
    EXPECT_EQ(picker.PickedDate(), QDateTime(QDate(2019, 12, 20), QTime(0, 0)));
    EXPECT_TRUE(hasColour(cellOfDay(10), 0xFF0000));  // today marked red

    picker.ScrollBar1()->setValue(0);
    click(picker.lblMonth_Prev());
    click(picker.lblYear_Prev());
    EXPECT_EQ(picker.ScrollBar1()->value(), 0);
    picker.ScrollBar1()->setValue(5);
    click(picker.lblYear_Prev());
    EXPECT_EQ(picker.ScrollBar1()->value(), 0);  // pinned, not out of range

    picker.ScrollBar1()->setValue(ccDate::kMaxMonthIndex - 3);
    click(picker.lblYaer_Next());
    EXPECT_EQ(picker.ScrollBar1()->value(), ccDate::kMaxMonthIndex);
    click(picker.lblMonth_Next());
    EXPECT_EQ(picker.ScrollBar1()->value(), ccDate::kMaxMonthIndex);
    EXPECT_EQ(picker.lblMonth()->text(), QStringLiteral("Décembre 2099"));
}

TEST_F(CcDateTest, ClickingADayPicksItWholeAndKeepsTheTimeOfDay)
{
    openOn(QDateTime(QDate(2019, 1, 31), QTime(16, 45)));
    EXPECT_TRUE(hasColour(cellOfDay(31), 0x0000FF));
    EXPECT_TRUE(hasColour(cellOfDay(10), 0xFF0000));

    // The 31st kept while February is shown: nothing rolls over into March.
    click(picker.lblMonth_Next());
    EXPECT_EQ(picker.lblMonth()->text(), QStringLiteral("Février 2019"));
    EXPECT_EQ(picker.WorkingDate(), QDate(2019, 2, 28));
    EXPECT_EQ(picker.PickedDate().date(), QDate(2019, 1, 31));
    for (int d = 1; d <= 28; ++d)
        EXPECT_FALSE(hasColour(cellOfDay(d), 0x0000FF)) << d;

    click(cellOfDay(14));
    EXPECT_EQ(picker.PickedDate(), QDateTime(QDate(2019, 2, 14), QTime(16, 45)));
    EXPECT_EQ(picker.lblDate()->text(), QLocale().toString(QDate(2019, 2, 14), QLocale::ShortFormat));
    EXPECT_TRUE(hasColour(cellOfDay(14), 0x0000FF));

    // Today picked: blue wins over red.
    click(picker.lblMonth_Prev());
    click(cellOfDay(10));
    EXPECT_TRUE(hasColour(cellOfDay(10), 0x0000FF));
    EXPECT_FALSE(hasColour(cellOfDay(10), 0xFF0000));
}

TEST_F(CcDateTest, ClickingANeighbouringMonthsDayMovesThere)
{
    openOn(QDateTime(QDate(2019, 1, 15), QTime(7, 0)));
    click(picker.LC(0));  // 31 December 2018, before the 1st of January
    EXPECT_EQ(picker.PickedDate(), QDateTime(QDate(2018, 12, 31), QTime(7, 0)));
    EXPECT_EQ(picker.lblMonth()->text(), QStringLiteral("Décembre 2018"));
    EXPECT_TRUE(hasColour(cellOfDay(31), 0x0000FF));

    click(picker.LC(41));  // a January day after December's last row
    EXPECT_EQ(picker.PickedDate().date(), QDate(2019, 1, 6));
    EXPECT_EQ(picker.lblMonth()->text(), QStringLiteral("Janvier 2019"));

    // At the lower bound the pick is taken but the month stays.
    openOn(QDateTime(QDate(1980, 1, 20), QTime(7, 0)));
    click(picker.LC(0));
    EXPECT_EQ(picker.PickedDate().date(), QDate(1979, 12, 31));
    EXPECT_EQ(picker.ScrollBar1()->value(), 0);
}

TEST_F(CcDateTest, DoubleClickConfirmsTheClickedDay)
{
    openOn(QDateTime(QDate(2019, 1, 15), QTime(7, 0)));
    QSignalSpy spy(&picker, &ccDate::NewDate);
    EXPECT_FALSE(picker.meclose);
    // Through the window, as a real double click arrives: press, release,
    // press with the double click.
    QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, cellOfDay(22)->mapTo(&picker, QPoint(15, 11)));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDateTime(), QDateTime(QDate(2019, 1, 22), QTime(7, 0)));
    EXPECT_TRUE(picker.meclose);
    QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, cellOfDay(23)->mapTo(&picker, QPoint(15, 11)),
                       QTest::mouseDoubleClickInterval * 2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toDateTime().date(), QDate(2019, 1, 23));
}

TEST_F(CcDateTest, ControlsSitOnTheirGrid)
{
    EXPECT_EQ(picker.size(), QSize(222, 201));
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(picker.LC(i)->geometry(), QRect(8 + 29 * (i % 7), 44 + 21 * (i / 7), 30, 22)) << i;
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(picker.lblday(c)->geometry(), QRect(9 + 29 * c, 22, 30, 22));
    EXPECT_FALSE(picker.ScrollBar1()->isVisible());
    EXPECT_EQ(picker.lblDate()->geometry(), QRect(0, 177, 222, 24));
    picker.resize(300, 201);
    EXPECT_EQ(picker.lblDate()->geometry(), QRect(0, 177, 300, 24));
    EXPECT_EQ(picker.LC(6)->geometry(), QRect(182, 44, 30, 22));
}

// Every caption of the month heading is shown whole ("Septembre 2030",
// "Décembre 2099"), right of the arrows and within the picker.
TEST_F(CcDateTest, TheMonthCaptionShowsEveryMonthWhole)
{
    const QRect caption = picker.lblMonth()->geometry();
    EXPECT_GT(caption.left(), picker.lblYaer_Next()->geometry().right());
    EXPECT_LE(caption.right(), picker.width() - 1);
    EXPECT_EQ(caption.top(), 8);
    EXPECT_GE(caption.width(), 90);
    const QFontMetrics metrics(picker.lblMonth()->font());
    EXPECT_TRUE(picker.lblMonth()->font().bold());
    for (int v = ccDate::kMinMonthIndex; v <= ccDate::kMaxMonthIndex; ++v) {
        picker.ScrollBar1()->setValue(v);
        const QString text = picker.lblMonth()->text();
        ASSERT_FALSE(text.isEmpty());
        ASSERT_LE(metrics.horizontalAdvance(text), picker.lblMonth()->contentsRect().width()) << text.toStdString();
        ASSERT_EQ(picker.lblMonth()->geometry(), caption) << "the heading does not move";
    }
}
