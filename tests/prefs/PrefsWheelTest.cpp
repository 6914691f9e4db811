// The wheel over the preferences' pop-ups, which are saved as soon as they
// change: only the pop-up the user works in takes it.
#include "PrefsTestSupport.h"
#include "WheelTurns.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

using testsupport::over;
using testsupport::turnWheel;

TEST_F(PrefsTest, TheWheelOverAnUnfocusedPopUpStoresNothing)
{
    engine().SetEntryRoundTo(15);
    engine().SetWeekStart(1);
    ksPreferences* w = open();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    for (int page = 0; page < w->TabPanel1()->count() && !w->popRoundTo()->isVisible(); ++page)
        w->TabPanel1()->setCurrentIndex(page);
    ASSERT_TRUE(w->popRoundTo()->isVisible());
    ASSERT_TRUE(w->popWeekStart()->isVisible());
    w->TabPanel1()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QByteArray before = f->readPrefs();
    ASSERT_FALSE(before.isEmpty());

    for (QComboBox* popup : {w->popRoundTo(), w->popWeekStart()}) {
        SCOPED_TRACE(popup->objectName().toStdString());
        ASSERT_FALSE(popup->hasFocus());
        const int index = popup->currentIndex();
        for (int angle : {-120, 120, -120}) {
            turnWheel(w, over(popup, QPoint(10, popup->height() / 2)), angle);
            EXPECT_EQ(popup->currentIndex(), index);
            EXPECT_FALSE(popup->hasFocus());
        }
    }
    EXPECT_EQ(engine().GetEntryRoundTo(), 15);
    EXPECT_EQ(engine().WeekStart, 1);
    EXPECT_EQ(f->readPrefs(), before);

    // Tabbed to, the pop-up takes the turn, and the choice is saved at once.
    w->popRoundTo()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(w->popRoundTo()->hasFocus());
    turnWheel(w, over(w->popRoundTo(), QPoint(10, w->popRoundTo()->height() / 2)), -120);
    EXPECT_EQ(engine().GetEntryRoundTo(), 30);
    EXPECT_NE(f->readPrefs(), before);
}
