#include "report/preview/ccTime.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

QString shown(const QComboBox* p) { return p->currentIndex() < 0 ? QStringLiteral("-") : p->currentText(); }

} // namespace

TEST(CcTime, SetTimeShowsTheTimeAndHandsItBackIn24HourForm)
{
    struct Case {
        qint64 hour, minute;
        bool is24;
        const char *hourRow, *minuteRow, *ampmRow, *label;
        qint64 outHour, outMinute;
    };
    const qint64 huge = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {0, 0, false, "12", "0", "AM", "12:00 AM", 0, 0},
        {12, 30, false, "12", "30", "PM", "12:30 PM", 12, 30},
        {23, 5, false, "11", "5", "PM", "11:05 PM", 23, 5},
        {9, 7, false, "9", "7", "AM", "09:07 AM", 9, 7},
        {0, 5, true, "0", "5", nullptr, "00:05", 0, 5},
        {17, 45, true, "17", "45", nullptr, "17:45", 17, 45},
        // Values no row stands for select nothing and read as 0, as shown.
        {24, 10, true, "-", "10", nullptr, "00:10", 0, 10},
        {-1, 5, true, "-", "5", nullptr, "00:05", 0, 5},
        {7, 60, true, "7", "-", nullptr, "07:00", 7, 0},
        {24, 0, false, "-", "0", "PM", "00:00 PM", 0, 0},
        {huge, -huge, false, "-", "-", "PM", "00:00 PM", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ccTime t;
        // Start from another time so that every field has to change.
        t.SetTime(6, 20, !c.is24);
        t.SetTime(c.hour, c.minute, c.is24);
        EXPECT_EQ(shown(t.pmHour()), QString::fromLatin1(c.hourRow));
        EXPECT_EQ(shown(t.pmMinutes()), QString::fromLatin1(c.minuteRow));
        if (c.ampmRow) {
            EXPECT_EQ(shown(t.pmAMPM()), QString::fromLatin1(c.ampmRow));
        }
        EXPECT_EQ(t.lblTime()->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(t.pmHour()->count(), c.is24 ? 24 : 12);
        EXPECT_EQ(t.pmAMPM()->isVisibleTo(&t), !c.is24);
        EXPECT_EQ(t.lblAMPM()->isEnabled(), !c.is24);
        qint64 h = -99, m = -99;
        t.GetTime(h, m);
        EXPECT_EQ(h, c.outHour);
        EXPECT_EQ(m, c.outMinute);
    }
}

TEST(CcTime, BeforeTheFirstSetTimeNothingIsChosen)
{
    ccTime t;
    qint64 h = -1, m = -1;
    t.GetTime(h, m);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(t.pmHour()->count(), 0);
    EXPECT_EQ(t.pmMinutes()->count(), 60);
    EXPECT_EQ(t.pmMinutes()->itemText(5), QStringLiteral("5"));
    EXPECT_EQ(t.lblTime()->text(), QStringLiteral("*"));

    // Choosing AM with no hour still reports the (unchanged) time.
    QSignalSpy spy(&t, &ccTime::NewTime);
    t.pmAMPM()->setCurrentIndex(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 0);
    EXPECT_EQ(t.lblTime()->text(), QStringLiteral("00:00 AM"));
}

TEST(CcTime, KeysOnThePopupsChangeTheTime)
{
    ccTime t;
    t.show();
    t.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
    t.SetTime(15, 5, false);  // 3:05 PM
    QSignalSpy spy(&t, &ccTime::NewTime);

    struct Step { QComboBox* (ccTime::*popup)() const; Qt::Key key; qint64 hour, minute; const char* label; };
    const Step steps[] = {
        {&ccTime::pmAMPM, Qt::Key_Up, 3, 5, "03:05 AM"},      // PM to AM turns 15 into 3
        {&ccTime::pmHour, Qt::Key_Home, 0, 5, "12:05 AM"},    // "12" with AM is midnight
        {&ccTime::pmAMPM, Qt::Key_Down, 12, 5, "12:05 PM"},   // "12" with PM is noon
        {&ccTime::pmHour, Qt::Key_Down, 13, 5, "01:05 PM"},
        {&ccTime::pmHour, Qt::Key_End, 23, 5, "11:05 PM"},
        {&ccTime::pmMinutes, Qt::Key_Down, 23, 6, "11:06 PM"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        QComboBox* p = (t.*s.popup)();
        p->setFocus();
        QTest::keyClick(p, s.key);
        qint64 h = -1, m = -1;
        t.GetTime(h, m);
        EXPECT_EQ(h, s.hour);
        EXPECT_EQ(m, s.minute);
        EXPECT_EQ(t.lblTime()->text(), QString::fromLatin1(s.label));
    }
    EXPECT_EQ(spy.count(), 6);

    // Tab runs through the pop-ups only: hour, minute, AM/PM.
    t.pmHour()->setFocus();
    QTest::keyClick(t.pmHour(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), t.pmMinutes());
    QTest::keyClick(t.pmMinutes(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), t.pmAMPM());

    // Switching to 24-hour mode rebuilds the hours and hides AM/PM.
    t.SetTime(23, 6, true);
    EXPECT_EQ(t.pmHour()->count(), 24);
    EXPECT_FALSE(t.pmAMPM()->isVisible());
    EXPECT_EQ(t.lblTime()->text(), QStringLiteral("23:06"));
    t.pmHour()->setFocus();
    QTest::keyClick(t.pmHour(), Qt::Key_Home);
    qint64 h = -1, m = -1;
    t.GetTime(h, m);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(t.lblTime()->text(), QStringLiteral("00:06"));
}
