// The Reports window's history with the real canvas and real keys: the
// unsaved mark and the close question against the saved design, Undo and
// Redo from the Edit menu's shortcuts, and the editors that change the
// report outside the history.
#include "ReportsTestSupport.h"

#include "app/MenuBars.h"
#include "report/common/ccOKCancel.h"
#include "report/design/PrintText.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/inspector/winConstants.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "report/designer/winDBRelations.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace reportstest;
using namespace OXB_PrintKit;

namespace historytest {

DesignCanvas* historyCanvasOf(ksReports& w)
{
    auto* s = dynamic_cast<CanvasDesignSurface*>(w.ctlDesigner()->GetDesigner());
    return s ? s->Canvas() : nullptr;
}

// The item with that UID, looked up afresh: a restore replaces the objects.
PrintItemPtr itemNamed(ksReports& w, const QString& uid)
{
    for (const auto& band : w.ctlDesigner()->Bands())
        for (const auto& item : band->Items())
            if (item->UID() == uid)
                return item;
    return nullptr;
}

QString uidOfText(ksReports& w, const QString& data)
{
    for (const auto& band : w.ctlDesigner()->Bands())
        for (const auto& item : band->Items())
            if (auto text = std::dynamic_pointer_cast<PrintText>(item); text && text->Data == data)
                return text->UID();
    return QString();
}

// A new report saved to a real file and opened from it into a shown,
// active window of the real designer.
struct SavedReport {
    ReportsFixture f{true};
    FilePrompter prompts;
    ksReports* w = nullptr;
    QString file;

    SavedReport()
    {
        ksReports* maker = f.open();
        file = QDir(f.folder()).filePath(QStringLiteral("Week.vorlen_report"));
        prompts.queueSaveAnswer(file);
        maker->HandleSave();
        w = f.open();
        w->OpenDocument(file);
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
    }

    DesignCanvas* canvas() { return historyCanvasOf(*w); }

    // Where an item's point (in item coordinates) is on the canvas.
    QPoint at(const PrintItemPtr& item, double x, double y)
    {
        DesignCanvas* c = canvas();
        const BandPtr band = std::dynamic_pointer_cast<PrintBand>(item->Band());
        return QPoint(int(c->xOrigin + c->iPageXOffset + band->Left() + item->Left() + x),
                      int(c->yOrigin + c->iPageYOffset + band->Top() + 10 * band->Index + item->Top() + y));
    }
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(p), QPointF(canvas()->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &e);
    }
    void click(QPoint p)
    {
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void keys(Qt::Key key, int times, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(canvas(), key, mods);
    }
    void undo(int times) { keys(Qt::Key_Z, times, Qt::ControlModifier); }
    void redo(int times) { keys(Qt::Key_Z, times, Qt::ControlModifier | Qt::ShiftModifier); }
    // Selects an item with a click and gives the canvas the keys.
    void select(const QString& uid)
    {
        const PrintItemPtr item = itemNamed(*w, uid);
        ASSERT_TRUE(item);
        // Inside, away from the corner handles.
        click(at(item, 20, 5));
        canvas()->setFocus();
        ASSERT_TRUE(item->Selected());
    }
    double leftOf(const QString& uid)
    {
        const PrintItemPtr item = itemNamed(*w, uid);
        return item ? item->Left() : -1;
    }
    // Closes the window the way the user does; the close question, if one
    // comes, goes unanswered and the window stays. True when it asked.
    bool closeAsks()
    {
        const qsizetype before = prompts.dialogs().size();
        const bool closed = tryClose(w);
        const bool asked = prompts.dialogs().size() > before;
        EXPECT_EQ(closed, !asked);
        return asked;
    }
};

} // namespace historytest

using namespace historytest;

// Nudged further than the history reaches and undone as far as it goes: the
// design still differs from the file, so the mark stays and closing asks.
// A stale Undo (a screen reader) past the base changes nothing.
TEST(ReportsHistory, UndoingPastTheHistoryLeavesTheReportUnsaved)
{
    SavedReport r;
    const QString date = uidOfText(*r.w, QStringLiteral("Printed: //"));
    ASSERT_FALSE(date.isEmpty());
    const double saved = r.leftOf(date);
    EXPECT_FALSE(r.w->isWindowModified());
    r.select(date);
    r.keys(Qt::Key_Right, 27);
    EXPECT_EQ(r.leftOf(date), saved + 27);
    r.undo(30);
    EXPECT_EQ(r.w->ctlDesigner()->UndoCount(), 0);
    const double base = r.leftOf(date);
    EXPECT_GT(base, saved); // the oldest steps are gone with the bound
    r.w->EnableMenuItems();
    EXPECT_FALSE(r.w->MenuItem(QStringLiteral("EditUndo"))->isEnabled());
    EXPECT_TRUE(r.w->isWindowModified());
    EXPECT_TRUE(r.closeAsks());

    ASSERT_TRUE(r.w->RunMenuItem(QStringLiteral("EditUndo")));
    EXPECT_EQ(r.leftOf(date), base);
    EXPECT_EQ(r.w->ctlDesigner()->UndoCount(), 0);
    r.w->EnableMenuItems();
    EXPECT_TRUE(r.w->MenuItem(QStringLiteral("FileSave"))->isEnabled());
    // The next edit can still be undone.
    r.select(date);
    r.keys(Qt::Key_Right, 1);
    r.undo(1);
    EXPECT_EQ(r.leftOf(date), base);
    EXPECT_TRUE(r.w->isWindowModified());
}

// Back to the saved design through Undo, away through Redo and back again:
// the mark and the close question follow; after a save the saved design is
// the new reference.
TEST(ReportsHistory, TheMarkFollowsTheDesignBackToTheSavedOne)
{
    SavedReport r;
    const QString date = uidOfText(*r.w, QStringLiteral("Printed: //"));
    const double saved = r.leftOf(date);
    r.select(date);
    r.keys(Qt::Key_Right, 3);
    EXPECT_TRUE(r.w->isWindowModified());
    r.undo(3);
    EXPECT_EQ(r.leftOf(date), saved);
    EXPECT_FALSE(r.w->isWindowModified());
    r.redo(1);
    EXPECT_EQ(r.leftOf(date), saved + 1);
    EXPECT_TRUE(r.w->isWindowModified());
    EXPECT_TRUE(r.closeAsks());
    r.undo(1);
    EXPECT_FALSE(r.w->isWindowModified());

    // Saved two steps on: unmarked; one more nudge marks, its undo unmarks.
    r.redo(2);
    EXPECT_TRUE(r.w->isWindowModified());
    r.w->HandleSave();
    EXPECT_FALSE(r.w->isWindowModified());
    r.select(date);
    r.keys(Qt::Key_Right, 1);
    EXPECT_TRUE(r.w->isWindowModified());
    r.undo(1);
    EXPECT_EQ(r.leftOf(date), saved + 2);
    EXPECT_FALSE(r.w->isWindowModified());
    EXPECT_FALSE(r.closeAsks());
}

// A drag undone and then another edit: the undone drag is no longer offered,
// and Redo does not bring the deleted item back.
TEST(ReportsHistory, ANewEditAfterUndoEndsTheRedo)
{
    SavedReport r;
    const QString date = uidOfText(*r.w, QStringLiteral("Printed: //"));
    const QString page = uidOfText(*r.w, QStringLiteral("Page #### of %%%%"));
    ASSERT_FALSE(page.isEmpty());
    const double saved = r.leftOf(date);
    r.select(date);
    const PrintItemPtr item = itemNamed(*r.w, date);
    r.drag(r.at(item, 30, 5), r.at(item, 50, 5));
    ASSERT_EQ(r.leftOf(date), saved + 20);
    r.undo(1);
    EXPECT_EQ(r.leftOf(date), saved);
    r.w->EnableMenuItems();
    EXPECT_EQ(r.w->MenuItem(QStringLiteral("EditRedo"))->text(), QStringLiteral("Redo Move Item(s)"));

    r.select(page);
    r.keys(Qt::Key_Delete, 1);
    ASSERT_FALSE(itemNamed(*r.w, page));
    r.w->EnableMenuItems();
    QAction* redo = r.w->MenuItem(QStringLiteral("EditRedo"));
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
    r.redo(1);
    r.w->RunMenuItem(QStringLiteral("EditRedo")); // a stale menu state too
    EXPECT_FALSE(itemNamed(*r.w, page));
    EXPECT_EQ(r.leftOf(date), saved);
    r.undo(1);
    EXPECT_TRUE(itemNamed(*r.w, page)); // the delete is the step to undo
}

namespace historytest {

// Runs step on each modal dialog of type D that comes up, until it returns true.
template <typename D>
class WhenModal {
public:
    explicit WhenModal(std::function<bool(D&)> step) : m_step(std::move(step))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget()); d && !m_done)
                m_done = m_step(*d);
            // A dialog the steps cannot finish fails the test instead of hanging it.
            if (m_clock.elapsed() > 5000)
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->done(QDialog::Rejected);
        });
        m_clock.start();
        m_timer.start();
    }
    bool done() const { return m_done; }

private:
    std::function<bool(D&)> m_step;
    bool m_done = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace historytest

// OK in the relations and the constants editors changes the report outside
// the history; the window is marked at once, as after Filter Data.
TEST(ReportsHistory, RelationsAndConstantsOkMarkTheWindow)
{
    {
        SavedReport r;
        const qsizetype keys = r.w->ctlDesigner()->oDBWrapper->ForeignKeys()->size();
        ASSERT_GT(keys, 0);
        WhenModal<winDBRelations> user([](winDBRelations& d) {
            if (d.cbLimit->isChecked())
                d.cbLimit->click(); // the report's own tables are none yet
            if (d.lbRelations->topLevelItemCount() == 0)
                return false;
            d.lbRelations->topLevelItem(0)->setSelected(true);
            d.btnDelete->click();
            d.ccOKCancel1->pbLeft()->click();
            return true;
        });
        r.w->btnRelations()->click();
        EXPECT_TRUE(user.done());
        EXPECT_EQ(r.w->ctlDesigner()->oDBWrapper->ForeignKeys()->size(), keys - 1);
        EXPECT_TRUE(r.w->isWindowModified());
        EXPECT_TRUE(r.closeAsks());
    }
    {
        SavedReport r;
        WhenModal<OXB_PropertyListKit::winConstants> user([](OXB_PropertyListKit::winConstants& d) {
            d.btnAdd()->click();
            d.lst()->closePersistentEditor(d.lst()->topLevelItem(0), 0);
            d.ccOKCancel1()->pbLeft()->click();
            return true;
        });
        ASSERT_TRUE(r.w->RunMenuItem(QStringLiteral("ReportConstants_Editor")));
        EXPECT_TRUE(user.done());
        EXPECT_EQ(r.w->ctlDesigner()->oDBWrapper->Constants().Count(), 1);
        EXPECT_TRUE(r.w->isWindowModified());
        EXPECT_TRUE(r.closeAsks());
    }
}

// Close Window (Ctrl+W) in the constants editor's menu bar closes it as
// Escape does: nothing is kept.
TEST(ReportsHistory, CloseWindowInTheConstantsEditorCancelsIt)
{
    using OXB_PropertyListKit::winConstants;
    const auto previous = winConstants::setMenuBarFactory(
        [](QWidget* window) { return BuildMenuBar(MainMenuBar(), window, nullptr); });
    SavedReport r;
    struct Case {
        const char* name;
        std::function<void(winConstants&)> close;
    } cases[] = {
        {"Ctrl+W", [](winConstants& d) { QTest::keyClick(d.lst(), Qt::Key_W, Qt::ControlModifier); }},
        {"the menu item", [](winConstants& d) {
             QAction* item = d.menuBar()->findChild<QAction*>(QStringLiteral("FileClose"));
             ASSERT_TRUE(item);
             item->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int shown = 0;
        WhenModal<winConstants> user([&](winConstants& d) {
            if (!d.isActiveWindow())
                return false;
            ++shown;
            d.btnAdd()->click();
            d.lst()->closePersistentEditor(d.lst()->topLevelItem(0), 0);
            c.close(d);
            return true;
        });
        QElapsedTimer clock;
        clock.start();
        r.w->HandleConstants();
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(r.w->ctlDesigner()->oDBWrapper->Constants().Count(), 0);
        EXPECT_FALSE(r.w->isWindowModified());
    }
    winConstants::setMenuBarFactory(previous);
}
