#include "PrefsTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include "LayoutChecks.h"
#include "ui/WindowFit.h"

extern QList<qint64> g_menuItemsRun;

TEST_F(PrefsTest, OpeningFillsTheControlsAndStoresNothing)
{
    engine().SetInterval(30);
    engine().SetEntryRoundTo(15);
    engine().SetWeekStart(2);
    engine().SetCheckForUpdates(true);
    engine().SetAppAnalyticsEnabled(false);
    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{}}]"));
    engine().SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"Admin\",\"publish\":true,\"mappings\":{}}]"));
    const QByteArray before = f->readPrefs();
    const qsizetype logLines = f->messages().size();
    clearEvents();

    ksPreferences* w = open();
    EXPECT_EQ(w->txtInterval()->text(), QStringLiteral("30"));
    EXPECT_EQ(w->txtCleanupDays()->text(), QStringLiteral("45"));
    EXPECT_EQ(w->txtQuality()->text(), QStringLiteral("70"));
    EXPECT_EQ(w->popWeekStart()->currentIndex(), 1);
    EXPECT_EQ(w->popRoundTo()->currentText(), QStringLiteral("15"));
    EXPECT_TRUE(w->chkCheckForUpdates()->isChecked());
    EXPECT_FALSE(w->chkAppAnalyticsEnabled()->isChecked());
    EXPECT_EQ(rowTexts(w->lstPublishTargets()), QStringList{QStringLiteral("Office")});
    EXPECT_EQ(rowTexts(w->lstActivities()), QStringList{QStringLiteral("Admin")});
    EXPECT_FALSE(w->Loading);
    EXPECT_EQ(w->TabPanel1()->currentIndex(), 0);
    EXPECT_FALSE(w->controlVisible(w->lstTargetSettings()));
    EXPECT_FALSE(w->controlVisible(w->chkActPublish()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wexmoor Zoruvudiror - Preferences"));
    EXPECT_EQ(w->size(), QSize(558, 535));
    EXPECT_EQ(w->TabPanel1()->geometry(), QRect(20, 20, 518, 475));
    const QRect screen = QGuiApplication::screens().first()->geometry();
    EXPECT_EQ(w->pos(), QPoint(screen.width() / 2 - 558 / 2, static_cast<int>(screen.height() * 0.1)));

    EXPECT_EQ(f->readPrefs(), before);
    EXPECT_EQ(f->messages().size(), logLines);
    EXPECT_EQ(events(), QStringList{QStringLiteral("page|Preferences")});
    EXPECT_TRUE(engine().WindowIsOpen(QStringLiteral("ksPreferences")));

    // A second use reaches the same window without opening it again.
    EXPECT_EQ(open(), w);
    EXPECT_EQ(events().size(), 1);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ksPreferences::Existing(), nullptr);
    EXPECT_FALSE(engine().WindowIsOpen(QStringLiteral("ksPreferences")));
    EXPECT_NE(open(), nullptr);
    EXPECT_EQ(events().count(QStringLiteral("page|Preferences")), 2);
}

TEST_F(PrefsTest, UnmatchedStoredChoicesSelectNoRow)
{
    engine().SetEntryRoundTo(45);
    engine().WeekStart = 0;
    ksPreferences* w = open();
    EXPECT_EQ(w->popRoundTo()->currentIndex(), -1);
    EXPECT_EQ(w->popWeekStart()->currentIndex(), -1);
}

namespace {
// Records, at the moment a box is shown, what the engine has stored then.
class SnoopingPrompter : public testsupport::RecordingPrompter {
public:
    std::function<void()> onBox;
    void ErrorBox(const QString& text, platform::MessageDialogSpec::Icon icon) override
    {
        if (onBox)
            onBox();
        RecordingPrompter::ErrorBox(text, icon);
    }
};
} // namespace

TEST_F(PrefsTest, NumberFieldsHoldTheirRangeAndStore)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        qint64 stored;
        const char* told; // part of the box shown, or nullptr for none
    };
    const Case cases[] = {
        {"quality", "5", "25", 25, "from 5 to 25, the lowest allowed"},
        {"quality", "0", "25", 25, "from 0 to 25, the lowest allowed"},
        {"quality", "101", "100", 100, "from 101 to 100, the highest allowed"},
        {"quality", "999", "100", 100, "from 999 to 100, the highest allowed"},
        {"quality", "80", "80", 80, nullptr},
        {"interval", "0", "2", 2, "\"Screenshot interval\" was changed from 0 to 2, the lowest allowed"},
        {"interval", "1", "2", 2, "from 1 to 2, the lowest allowed"},
        {"interval", "-5", "2", 2, "from -5 to 2, the lowest allowed"},
        {"interval", "1000000", "999", 999, "from 1000000 to 999, the highest allowed"},
        {"interval", "99999999999999999999999", "999", 999, "to 999, the highest allowed"},
        {"interval", "999", "999", 999, nullptr},
        {"interval", "050", "050", 50, nullptr},
        {"interval", " 40 ", " 40 ", 40, nullptr},
        {"cleanup", "0", "2", 2, "\"Cleanup screenshots\" was changed from 0 to 2, the lowest allowed"},
        {"cleanup", "1", "2", 2, "from 1 to 2"},
        {"cleanup", "120", "120", 120, nullptr},
    };
    SnoopingPrompter boxes;
    ksPreferences* w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        clearEvents();
        const QString field = QString::fromLatin1(c.field);
        QLineEdit* edit = field == QLatin1String("quality")    ? w->txtQuality()
                          : field == QLatin1String("interval") ? w->txtInterval()
                                                               : w->txtCleanupDays();
        const auto storedNow = [&] {
            return edit == w->txtQuality()    ? engine().GetQuality()
                   : edit == w->txtInterval() ? engine().GetInterval()
                                              : engine().GetCleanupDays();
        };
        const qint64 before = storedNow();
        qint64 storedAtBox = -1;
        boxes.onBox = [&] { storedAtBox = storedNow(); };
        const qsizetype told = boxes.messages().size();
        edit->setText(QString::fromLatin1(c.typed));
        if (edit == w->txtQuality())
            w->txtQuality_LostFocus();
        else if (edit == w->txtInterval())
            w->txtInterval_LostFocus();
        else
            w->txtCleanupDays_LostFocus();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(storedNow(), c.stored);
        const QStringList said = boxes.messages().mid(told);
        if (c.told) {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].contains(QString::fromLatin1(c.told))) << said[0].toStdString();
            // The user hears of it before the changed value is in force.
            EXPECT_EQ(storedAtBox, before);
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.value(0).toStdString();
        }
        const QString action = edit == w->txtQuality()    ? QStringLiteral("Quality")
                               : edit == w->txtInterval() ? QStringLiteral("Interval")
                                                          : QStringLiteral("Cleanup Days");
        EXPECT_EQ(events(), QStringList{QStringLiteral("event|%1|App|%2|Preferences-Set").arg(action).arg(c.stored)});
    }
    // What is typed stays as typed: no mask drops a character of it.
    w->txtInterval()->clear();
    QTest::keyClicks(w->txtInterval(), QStringLiteral("1e9"));
    EXPECT_EQ(w->txtInterval()->text(), QStringLiteral("1e9"));
    EXPECT_EQ(w->txtInterval()->placeholderText(), QStringLiteral("##"));
}

TEST_F(PrefsTest, AnEmptyOrUnreadableNumberFieldKeepsTheStoredValue)
{
    engine().SetInterval(30);
    engine().SetQuality(70);
    engine().SetCleanupDays(45);
    ksPreferences* w = open();
    QApplication::setActiveWindow(w);
    const QByteArray before = f->readPrefs();
    struct Case {
        const char* caption;
        QLineEdit* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"Cleanup screenshots", w->txtCleanupDays(), "", "45"}, {"Cleanup screenshots", w->txtCleanupDays(), "x5", "45"},
        {"Screenshot interval", w->txtInterval(), "", "30"},    {"Screenshot interval", w->txtInterval(), "  ", "30"},
        {"Screenshot quality", w->txtQuality(), "", "70"},      {"Screenshot quality", w->txtQuality(), "abc", "70"},
        // Not whole numbers: never read as the digits they begin with.
        {"Screenshot interval", w->txtInterval(), "1e9", "30"}, {"Cleanup screenshots", w->txtCleanupDays(), "12a", "45"},
        {"Screenshot quality", w->txtQuality(), "75.5", "70"},  {"Screenshot interval", w->txtInterval(), "-", "30"},
        {"Screenshot interval", w->txtInterval(), "0x10", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " '" + c.typed + "'");
        const qsizetype boxes = f->prompter.messages().size();
        // Cleared by the user, then left with a real focus change.
        c.field->setFocus();
        c.field->selectAll();
        QTest::keyClick(c.field, Qt::Key_Backspace);
        if (*c.typed)
            c.field->setText(QString::fromLatin1(c.typed));
        w->txtFocus()->setFocus();
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.shown));
        ASSERT_EQ(f->prompter.messages().size(), boxes + 1);
        const QString box = f->prompter.messages().last();
        EXPECT_TRUE(box.contains(QString::fromLatin1(c.caption))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("stays at %1").arg(QString::fromLatin1(c.shown)))) << box.toStdString();
        if (*c.typed && QString::fromLatin1(c.typed).trimmed().size()) {
            EXPECT_TRUE(box.contains(QStringLiteral("(%1) is not a whole number").arg(QString::fromLatin1(c.typed))))
                << box.toStdString();
        }
        EXPECT_EQ(f->prompter.messageIcons().last(), platform::MessageDialogSpec::Icon::Caution);
    }
    EXPECT_EQ(engine().GetCleanupDays(), 45);
    EXPECT_EQ(engine().GetInterval(), 30);
    EXPECT_EQ(engine().GetQuality(), 70);
    EXPECT_EQ(f->readPrefs(), before);

    // Closing the window while the cleared field has the focus keeps it too.
    w->txtCleanupDays()->setFocus();
    w->txtCleanupDays()->clear();
    w->close();
    EXPECT_EQ(engine().GetCleanupDays(), 45);
    EXPECT_EQ(f->readPrefs(), before);
}

TEST_F(PrefsTest, LeavingAnUnchangedFieldSendsItsEventButSavesNothing)
{
    ksPreferences* w = open();
    const QByteArray before = f->readPrefs();
    clearEvents();
    w->txtQuality_LostFocus();
    EXPECT_EQ(f->readPrefs(), before);
    EXPECT_EQ(events(), QStringList{QStringLiteral("event|Quality|App|70|Preferences-Set")});
}

TEST_F(PrefsTest, ClosingWithTheCursorInAFieldStoresTheTypedValue)
{
    ksPreferences* w = open();
    QApplication::setActiveWindow(w);
    w->txtInterval()->setFocus();
    w->txtInterval()->setText(QStringLiteral("120"));
    w->close();
    EXPECT_EQ(engine().GetInterval(), 120);
    EXPECT_TRUE(f->readPrefs().contains("120"));
}

TEST_F(PrefsTest, StorageEstimate)
{
    struct Case {
        const char* interval;
        qint64 days;
        qint64 low, high;
    };
    const Case cases[] = {{"60", 45, 11, 48}, {"30", 45, 23, 95}, {"300", 45, 2, 10}, {"2", 2, 15, 64},
                          {"999", 999, 15, 63}, {"060", 45, 11, 48}, {"0", 45, 11, 48}, {"", 45, 11, 48}};
    ksPreferences* w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        engine().SetCleanupDays(c.days);
        w->txtCleanupDays()->setText(QString::number(c.days));
        w->txtInterval()->setText(QString::fromLatin1(c.interval));
        // An empty or zero interval (never stored, but typed) is counted as
        // the smallest one rather than dividing by zero.
        if (QByteArray(c.interval).toInt() < 2) {
            w->CalculateStorageRequirements();
            EXPECT_TRUE(w->lblSpaceNeeded()->text().contains(QStringLiteral("every ") + QString::fromLatin1(c.interval)));
            continue;
        }
        w->CalculateStorageRequirements();
        EXPECT_EQ(w->lblSpaceNeeded()->text(),
                  QStringLiteral("Note: %1 days of screenshots every %2 seconds will take approximately %3 to %4 GB of "
                                 "storage space on your hard drive, depending on how much you use your Mac per day.")
                      .arg(c.days)
                      .arg(QString::fromLatin1(c.interval))
                      .arg(c.low)
                      .arg(c.high));
    }
}

TEST_F(PrefsTest, PopUpsAndSwitches)
{
    ksPreferences* w = open();
    clearEvents();
    w->popWeekStart()->setCurrentIndex(1);
    EXPECT_EQ(engine().WeekStart, 2);
    w->popWeekStart()->setCurrentIndex(0);
    EXPECT_EQ(engine().WeekStart, 1);
    w->popRoundTo()->setCurrentIndex(4);
    EXPECT_EQ(engine().GetEntryRoundTo(), 120);
    w->chkCheckForUpdates()->setChecked(!w->chkCheckForUpdates()->isChecked());
    const bool updates = w->chkCheckForUpdates()->isChecked();
    EXPECT_EQ(engine().GetCheckForUpdates(), updates);
    EXPECT_EQ(events(), (QStringList{QStringLiteral("event|Week Start|App|2|Preferences-Set"),
                                     QStringLiteral("event|Week Start|App|1|Preferences-Set"),
                                     QStringLiteral("event|Round To|App|120|Preferences-Set"),
                                     QStringLiteral("event|Check For Updates|App|%1|Preferences-Button")
                                         .arg(updates ? 1 : 0)}));

    // Switching analytics off is announced before it is stored, on after.
    clearEvents();
    struct Probe : AnalyticsSink {
        Engine* e;
        QStringList seen;
        void AddEvent(const QString& a, const QString&, const QString& v, const QString&) override
        {
            seen << a + QLatin1Char('=') + v + (e->GetAppAnalyticsEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        }
        void AddPageView(const QString&) override {}
    };
    auto probe = std::make_shared<Probe>();
    probe->e = &engine();
    engine().GA = probe;
    w->chkAppAnalyticsEnabled()->setChecked(false);
    w->chkAppAnalyticsEnabled()->setChecked(true);
    EXPECT_EQ(probe->seen, (QStringList{QStringLiteral("Allow App Analytics=0 on"), QStringLiteral("Allow App Analytics=1 on")}));
    engine().GA = f->analytics;
}

TEST_F(PrefsTest, CheckNowLogsAndRunsTheUpdateCheck)
{
    ksPreferences* w = open();
    clearEvents();
    w->btnCheckNow()->click();
    EXPECT_EQ(events(), QStringList{QStringLiteral("event|Check Now|App|1|Preferences-Button")});
    EXPECT_EQ(f->messages().last(), QStringLiteral("Button click: Check Now"));
    EXPECT_EQ(g_menuItemsRun, QList<qint64>{109});
}

TEST_F(PrefsTest, TabSwitchingClearsThePanesOfThePagesLeft)
{
    engine().SetPublishTargets(QStringLiteral("[{\"name\":\"Office\",\"tag\":\"Timesheet\",\"settings\":{\"a\":\"b\"}}]"));
    engine().SetActivities(QStringLiteral("[{\"id\":101,\"name\":\"Admin\",\"publish\":true,\"mappings\":{}}]"));
    ksPreferences* w = open();
    clearEvents();
    w->TabPanel1()->setCurrentIndex(1);
    ksPreferences::selectRow(w->lstPublishTargets(), 0);
    EXPECT_TRUE(w->controlVisible(w->lstTargetSettings()));
    EXPECT_TRUE(w->lstTargetSettings()->isVisible());

    w->TabPanel1()->setCurrentIndex(2);
    EXPECT_FALSE(w->controlVisible(w->lstTargetSettings()));
    ksPreferences::selectRow(w->lstActivities(), 0);
    EXPECT_TRUE(w->controlVisible(w->chkActPublish()));
    EXPECT_TRUE(w->chkActPublish()->isVisible());

    w->TabPanel1()->setCurrentIndex(1);
    EXPECT_FALSE(w->controlVisible(w->chkActPublish()));
    EXPECT_EQ(selectedRow(w->lstActivities()), -1);
    // The destination stays selected, its settings stay hidden until another
    // selection.
    EXPECT_EQ(selectedRow(w->lstPublishTargets()), 0);
    EXPECT_FALSE(w->controlVisible(w->lstTargetSettings()));

    w->TabPanel1()->setCurrentIndex(0);
    EXPECT_EQ(events(), (QStringList{QStringLiteral("page|Entry Publishing"), QStringLiteral("page|Activities"),
                                     QStringLiteral("page|Entry Publishing"), QStringLiteral("page|Application Settings")}));
    EXPECT_FALSE(w->lstActivities()->isVisible());
}

TEST_F(PrefsTest, ParkedControlsStayOutOfSight)
{
    ksPreferences* w = open();
    const QRect content(0, 0, w->width(), w->height());
    for (QWidget* c : {static_cast<QWidget*>(w->txtFocus()), static_cast<QWidget*>(w->cbAddTargetType()),
                       static_cast<QWidget*>(w->btnAddPublishTarget2()), static_cast<QWidget*>(w->Label13())})
        EXPECT_FALSE(content.intersects(c->geometry())) << c->objectName().toStdString();
    EXPECT_TRUE(w->lstPublishTargets_old()->isHidden());
    EXPECT_EQ(w->lstPublishTargets_old()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(w->lstPublishTargets_old()->CustomStyle());
    EXPECT_EQ(w->lstPublishTargets_old()->RowHeight(), 22);
    EXPECT_TRUE(w->lstPublishTargets_old()->Headers.isEmpty());
    EXPECT_TRUE(w->btnActivityActions()->isHidden());
    EXPECT_TRUE(w->btnPublishTargetActions()->isHidden());
}

TEST_F(PrefsTest, ResizesWithTheListsFollowing)
{
    ksPreferences* w = open();
    EXPECT_LT(w->minimumHeight(), 535);
    EXPECT_GT(w->maximumHeight(), 535);
    w->TabPanel1()->setCurrentIndex(1);
    const QRect list = w->lstPublishTargets()->geometry();
    const QRect settings = w->lstTargetSettings()->geometry();
    const QRect buttons = w->Rectangle2()->geometry();
    const QRect week = w->popWeekStart()->geometry();

    w->resize(700, 700);
    QApplication::sendPostedEvents();
    EXPECT_EQ(w->TabPanel1()->geometry(), QRect(20, 20, 518 + 142, 475 + 165));
    EXPECT_EQ(w->lstPublishTargets()->geometry(), list.adjusted(0, 0, 0, 165));
    EXPECT_EQ(w->lstTargetSettings()->geometry(), settings.adjusted(0, 0, 142, 165));
    EXPECT_EQ(w->Rectangle2()->geometry(), buttons.translated(0, 165));
    EXPECT_EQ(w->popWeekStart()->geometry(), week);

    // At the smallest size of its pages every control stays inside the tab panel.
    w->resize(558, ksPreferences::kMinimumHeight);
    QApplication::sendPostedEvents();
    for (QWidget* c : {static_cast<QWidget*>(w->lstActivities()), static_cast<QWidget*>(w->Rectangle1()),
                       static_cast<QWidget*>(w->Rectangle2()), static_cast<QWidget*>(w->lstTargetSettings()),
                       static_cast<QWidget*>(w->btnCheckNow()), static_cast<QWidget*>(w->lblSpaceNeeded())})
        EXPECT_TRUE(w->TabPanel1()->geometry().contains(c->geometry())) << c->objectName().toStdString();
    EXPECT_GT(w->lstPublishTargets()->height(), 100);
}

TEST_F(PrefsTest, FitsTheScreenAtScaleTwo)
{
    // 1600 x 1000 at scale factor 2: 800 x 500 points, a panel at the top.
    const QRect area(0, 12, 800, 488);
    auto old = ui::setAvailableAreaSource([area](const QWidget*) { return area; });
    ksPreferences* w = open();
    QApplication::sendPostedEvents(); // once shown, with its frame
    ui::setAvailableAreaSource(std::move(old));
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().y() << " " << w->frameGeometry().height();
    EXPECT_EQ(w->width(), 558);
    EXPECT_EQ(w->TabPanel1()->geometry().bottom(), w->height() - 41);
}

TEST_F(PrefsTest, EscapeAndCtrlWCloseStoringTheFieldBeingEdited)
{
    engine().SetInterval(30);
    engine().SetQuality(70);
    const struct {
        QKeySequence key;
        int interval;
    } cases[] = {{QKeySequence(Qt::Key_Escape), 45}, {QKeySequence(QStringLiteral("Ctrl+W")), 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        ksPreferences* w = open();
        QApplication::setActiveWindow(w);
        w->txtInterval()->setFocus();
        w->txtInterval()->selectAll();
        QTest::keyClicks(w->txtInterval(), QString::number(c.interval));
        QTest::keySequence(w->txtInterval(), c.key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ksPreferences::Existing(), nullptr);
        EXPECT_EQ(engine().GetInterval(), c.interval);
        EXPECT_FALSE(engine().WindowIsOpen(QStringLiteral("ksPreferences")));
    }
}

TEST_F(PrefsTest, ScrollsInAWindowSmallerThanItsPages)
{
    // 1280 x 720 at scale factor 2: 640 x 360 points.
    const QRect area(0, 0, 640, 360);
    auto old = ui::setAvailableAreaSource([area](const QWidget*) { return area; });
    ksPreferences* w = open();
    QApplication::sendPostedEvents();
    ui::setAvailableAreaSource(std::move(old));
    EXPECT_TRUE(area.contains(w->frameGeometry()));
    auto* scroll = w->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* body = scroll->widget();
    EXPECT_EQ(body->height(), ksPreferences::kMinimumHeight);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    // Every control of the first page can be scrolled to, whole.
    for (QWidget* c : {static_cast<QWidget*>(w->btnCheckNow()), static_cast<QWidget*>(w->chkCheckForUpdates()),
                       static_cast<QWidget*>(w->chkAppAnalyticsEnabled())}) {
        EXPECT_EQ(c->parentWidget(), body);
        EXPECT_TRUE(w->TabPanel1()->geometry().contains(c->geometry())) << c->objectName().toStdString();
    }
    scroll->ensureWidgetVisible(w->btnCheckNow());
    const QRect shown(w->btnCheckNow()->mapTo(scroll->viewport(), QPoint(0, 0)), w->btnCheckNow()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));

    // Made larger again, the body follows the window and the bars go.
    w->resize(700, 700);
    QApplication::sendPostedEvents();
    EXPECT_EQ(body->size(), QSize(700, 700));
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(PrefsTest, TabKeepsToVisibleControlsAndTheCtrlKeysSwitchPages)
{
    ksPreferences* w = open();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QList<QWidget*> firsts = {w->txtInterval(), w->popWeekStart(), w->lstActivities()};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        w->TabPanel1()->setCurrentIndex(page);
        firsts[page]->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(firsts[page]->hasFocus());
        // Round the page and beyond, both ways: the focus is always on a
        // control the user can see, inside the window.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (int i = 0; i < 25; ++i) {
                QWidget* from = QApplication::focusWidget();
                ASSERT_NE(from, nullptr);
                QTest::keyClick(from, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                QWidget* now = QApplication::focusWidget();
                ASSERT_NE(now, nullptr) << "after " << i << " presses";
                EXPECT_TRUE(now->isVisible()) << now->objectName().toStdString();
                const QRect inWindow(now->mapTo(w, QPoint(0, 0)), now->size());
                EXPECT_TRUE(w->rect().intersects(inWindow))
                    << now->objectName().toStdString() << " at " << inWindow.y();
            }
        }
    }
    // The focus sink still takes the focus when the window hands it over.
    w->txtFocus()->setFocus();
    EXPECT_TRUE(w->txtFocus()->hasFocus());

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from, to;
    } keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 0, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 1, 2},
        {Qt::Key_PageDown, Qt::ControlModifier, 2, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 1, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 0, 2},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString() + " from " + std::to_string(k.from));
        w->TabPanel1()->setCurrentIndex(k.from);
        // Wherever the focus is on the page: a field, a list, a pop-up.
        firsts[k.from]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(firsts[k.from], k.key, k.modifiers);
        EXPECT_EQ(w->TabPanel1()->currentIndex(), k.to);
    }
}

namespace {

// Shows the given pages on 1280 x 720 at scale 2 (640 x 360) and checks each
// as a user reads it: no control on another, none off its page, no text cut.
void expectPagesLaidOutOnASmallScreen(const QList<int>& pages)
{
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    ksPreferences* w = ksPreferences::Instance();
    QApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(w->frameGeometry()));
    for (int page : pages) {
        SCOPED_TRACE(w->TabPanel1()->tabText(page).toStdString());
        w->TabPanel1()->setCurrentIndex(page);
        QApplication::sendPostedEvents();
        layoutcheck::ExpectNoControlCoversAnother(w);
    }
}

} // namespace

TEST_F(PrefsTest, NoControlCoversAnotherOnTheSettingsPageOfASmallScreen)
{
    expectPagesLaidOutOnASmallScreen({0});
}

// Entry Publishing and Activities: the + and - buttons abut each other and
// the list above them, sharing no pixel.
TEST_F(PrefsTest, NoControlCoversAnotherOnTheListPagesOfASmallScreen)
{
    expectPagesLaidOutOnASmallScreen({1, 2});
}

TEST_F(PrefsTest, ARefusedTextNamesTheValueKeptAlsoWhenTheFileHoldsAnotherOne)
{
    // Values edited by hand out of range: the program runs with the nearest
    // allowed ones, and the file keeps its own.
    struct Case {
        QByteArray file;
        const char* field;
        const char* box;
    };
    const Case cases[] = {
        {"cleanupDays\t0\n", "txtCleanupDays", "it stays at 2 (the settings file holds 0, which is out of range and is read as 2)."},
        {"cleanupDays\t-5\n", "txtCleanupDays", "it stays at 2 (the settings file holds -5, which is out of range and is read as 2)."},
        {"interval\t5000\n", "txtInterval", "it stays at 999 (the settings file holds 5000, which is out of range and is read as 999)."},
        {"quality\t3\n", "txtQuality", "it stays at 25 (the settings file holds 3, which is out of range and is read as 25)."},
        {"cleanupDays\t30\n", "txtCleanupDays", "it stays at 30.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.constData());
        if (ksPreferences* old = ksPreferences::Existing()) {
            old->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        f->writePrefs(c.file + "checkForUpdates\t1\nentryRoundTo\t15\nweekStart\t1\nlastActivityID\t100\n");
        engine().InitSettings();
        const QByteArray before = f->readPrefs();
        ksPreferences* w = open();
        auto* field = w->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        const qsizetype boxes = f->prompter.messages().size();
        field->setText(QStringLiteral("abc"));
        if (field == w->txtCleanupDays())
            w->txtCleanupDays_LostFocus();
        else if (field == w->txtInterval())
            w->txtInterval_LostFocus();
        else
            w->txtQuality_LostFocus();
        ASSERT_EQ(f->prompter.messages().size(), boxes + 1);
        const QString box = f->prompter.messages().last();
        EXPECT_TRUE(box.contains(QString::fromLatin1(c.box))) << box.toStdString();
        EXPECT_EQ(f->readPrefs(), before);
    }
}
