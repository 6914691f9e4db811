#include "ReportsTestSupport.h"

#include "ButtonsInView.h"
#include "LayoutChecks.h"
#include "report/design/winBandEditor.h"
#include "report/common/winImageViewer.h"
#include "report/common/winPreferences.h"
#include "report/design/winStyleEditor.h"
#include "report/designer/canvas/winDuplicateRight.h"
#include "report/designer/dlgDynamicParametersSetup.h"
#include "report/designer/inspector/dlgMargins.h"
#include "report/designer/inspector/winConstants.h"
#include "report/designer/inspector/winEditTextProperty.h"
#include "report/designer/inspector/winInput.h"
#include "report/designer/winDBConnection.h"
#include "report/designer/winDBFilter.h"
#include "report/designer/winDBRelations.h"
#include "report/preview/dlgParameterAskUser.h"
#include "ui/WindowFit.h"

#include "platform/db/SQLiteDatabase.h"
#include "report/common/PreferencesModule.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QAccessible>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace reportstest;

namespace {

OXB_DatabaseKit::ForeignKeyPtr findRelation(ksReports& w, const QString& name)
{
    auto keys = w.ctlDesigner()->oDBWrapper->ForeignKeys();
    if (!keys)
        return nullptr;
    for (const auto& k : *keys)
        if (k && k->Name == name)
            return k;
    return nullptr;
}

int countLog(const EngineFixture& f, const QString& text)
{
    int n = 0;
    for (const QString& m : f.messages())
        n += m.contains(text) ? 1 : 0;
    return n;
}

const QString kRelationLog = QStringLiteral("Error: Cannot create entries.activityId = activities.id relation in report");

} // namespace

TEST(ReportsWindow, OpensOverTheTimeDatabaseWithTheEntriesRelation)
{
    ReportsFixture f;
    ksReports* w = f.open();
    ASSERT_TRUE(w->ctlDesigner()->oDBWrapper);
    EXPECT_EQ(w->ctlDesigner()->oDBWrapper->SQLiteDatabaseFile(), f.dbPath());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wexmoor Zoruvudiror - Reports[*]"));
    EXPECT_EQ(w->ViewMode(), 0);
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_FALSE(w->pwStatus()->isVisible());

    auto key = findRelation(*w, QStringLiteral("entries.activityId = activities.id"));
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->ManualEntry);
    EXPECT_EQ(key->Table, QStringLiteral("entries"));
    EXPECT_EQ(key->ForeignColumn, QStringLiteral("id"));
    EXPECT_EQ(countLog(f, kRelationLog), 0);
    EXPECT_TRUE(f.analytics->hits.contains(QStringLiteral("page|Report Browser")));
}

TEST(ReportsWindow, ItsConnectionOnlyReadsAndNeverBlocksTheEngine)
{
    ReportsFixture f;
    ksReports* w = f.open();
    auto& wrapper = *w->ctlDesigner()->oDBWrapper;
    auto rs = wrapper.SQLSelect(QStringLiteral("SELECT count(*) FROM entries"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).toLongLong(), 3);

    wrapper.SQLExecute(QStringLiteral("DELETE FROM entries"));
    EXPECT_TRUE(wrapper.Error());
    // The engine keeps writing through its own connection while the window is open.
    f.engine().TimeDB->SQLExecute(
        QStringLiteral("INSERT INTO entries (dateTime, duration, activityId, entry) VALUES ('2024-03-07 10:00:00', 60, 2, 'x')"));
    EXPECT_FALSE(f.engine().TimeDB->Error()) << f.engine().TimeDB->ErrorMessage().toStdString();
    auto after = f.engine().TimeDB->SQLSelect(QStringLiteral("SELECT count(*) FROM entries"));
    EXPECT_EQ(after->IdxField(1).toLongLong(), 4);
}

TEST(ReportsWindow, RelationFollowsTheSchemaCaseOrIsLoggedWhenMissing)
{
    struct Case {
        const char* schema;
        const char* relation; // empty: none, and one log line
    } cases[] = {
        {"CREATE TABLE Entries (id INTEGER PRIMARY KEY, ActivityID INTEGER, entry TEXT);"
         "CREATE TABLE Activities (ID INTEGER PRIMARY KEY, name TEXT);",
         "Entries.ActivityID = Activities.ID"},
        {"CREATE TABLE entries (id INTEGER PRIMARY KEY, activityId INTEGER);"
         "CREATE TABLE activities (key INTEGER PRIMARY KEY, name TEXT);",
         ""},
        {"CREATE TABLE other (id INTEGER PRIMARY KEY);", ""},
    };
    for (const Case& c : cases) {
        ReportsFixture f;
        const QString path = QDir(f.folder()).filePath(QStringLiteral("other.db"));
        auto db = platform::db::Database::create();
        db->DatabaseFile = path;
        ASSERT_TRUE(db->CreateDatabaseFile());
        for (const QString& sql : QString::fromLatin1(c.schema).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            db->SQLExecute(sql);
        f.engine().TimeDB = db;
        ksReports* w = f.open();
        const QString relation = QString::fromLatin1(c.relation);
        SCOPED_TRACE(c.schema);
        if (relation.isEmpty()) {
            EXPECT_EQ(countLog(f, kRelationLog), 1);
            EXPECT_FALSE(findRelation(*w, QStringLiteral("entries.activityId = activities.id")));
        } else {
            EXPECT_TRUE(findRelation(*w, relation));
            EXPECT_EQ(countLog(f, kRelationLog), 0);
        }
    }
}

TEST(ReportsWindow, WindowsAreNumberedAndHoldTheirForegroundMarks)
{
    ReportsFixture f;
    const qint64 base = ksReports::LastReportWindowID();
    ksReports* first = f.open();
    ksReports* second = f.open();
    EXPECT_EQ(first->WindowID, base + 1);
    EXPECT_EQ(second->WindowID, base + 2);
    EXPECT_EQ(first->ForegroundMark(), QStringLiteral("ksReports") + QString::number(base + 1));
    EXPECT_TRUE(f.engine().WindowIsOpen(first->ForegroundMark()));
    EXPECT_TRUE(f.engine().WindowIsOpen(second->ForegroundMark()));

    const QString firstMark = first->ForegroundMark();
    EXPECT_TRUE(tryClose(first));
    EXPECT_FALSE(f.engine().WindowIsOpen(firstMark));
    EXPECT_TRUE(f.engine().WindowIsOpen(second->ForegroundMark()));

    ksReports* third = f.open();
    EXPECT_EQ(third->WindowID, base + 3); // numbers are never reused
    EXPECT_EQ(f.analytics->hits.count(QStringLiteral("page|Report Browser")), 3);
}

TEST(ReportsWindow, OpeningDocSkipsTheTimeDatabase)
{
    ReportsFixture f;
    ksReports::setOpeningDoc(true);
    ksReports* w = f.open();
    ksReports::setOpeningDoc(false);
    EXPECT_FALSE(w->ctlDesigner()->oDBWrapper);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vorlen Report Designer[*]"));
    EXPECT_EQ(countLog(f, kRelationLog), 0);
    EXPECT_EQ(f.analytics->hits.count(QStringLiteral("page|Report Browser")), 1);
}

TEST(ReportsWindow, CloseQuestionKeepsTheWindowUnlessSavedOrDiscarded)
{
    using platform::DialogButton;
    struct Case {
        const char* name;
        DialogButton answer;
        bool giveFile; // answer the save dialog with a path
        bool closes;
    } cases[] = {
        {"cancel", DialogButton::Cancel, false, false},
        {"dismissed", DialogButton::None, false, false},
        {"don't save", DialogButton::Alternate, false, true},
        {"save, dialog cancelled", DialogButton::Action, false, false},
        {"save to a file", DialogButton::Action, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsFixture f;
        FilePrompter prompts;
        ksReports* w = f.open();
        w->ctlDesigner()->MarkChanged();
        w->UpdateToolbar();
        ASSERT_TRUE(w->isWindowModified());
        prompts.queueAnswer(c.answer);
        const QString file = QDir(f.folder()).filePath(QStringLiteral("Week.vorlen_report"));
        if (c.giveFile)
            prompts.queueSaveAnswer(file);
        EXPECT_EQ(tryClose(w), c.closes);
        ASSERT_EQ(prompts.dialogs().size(), 1);
        const auto spec = prompts.dialogs().front();
        EXPECT_EQ(spec.message, QStringLiteral("Do you want to save changes to Untitled before closing?"));
        EXPECT_EQ(spec.actionCaption, QStringLiteral("Save"));
        EXPECT_EQ(spec.alternateCaption, QStringLiteral("Don't Save"));
        EXPECT_EQ(spec.cancelCaption, QStringLiteral("Cancel"));
        if (c.answer == DialogButton::Action) {
            ASSERT_EQ(prompts.saveDialogs().size(), 1);
            EXPECT_EQ(prompts.saveDialogs().front().suggestedName, QStringLiteral("MyReport"));
            EXPECT_EQ(prompts.saveDialogs().front().filter, QStringLiteral("VorlenDesigner (*.vorlen_report)"));
            EXPECT_TRUE(prompts.saveDialogs().front().confirmOverwrite);
        }
        EXPECT_EQ(QFile::exists(file), c.giveFile);
        EXPECT_EQ(f.engine().WindowIsOpen(w->ForegroundMark()), !c.closes);
    }
}

TEST(ReportsWindow, UnchangedReportClosesWithoutAQuestion)
{
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    EXPECT_TRUE(tryClose(w));
    EXPECT_TRUE(prompts.dialogs().isEmpty());
}

TEST(ReportsWindow, SwitchViewAndTheModeSegments)
{
    ReportsFixture f;
    ksReports* w = f.open();
    auto* surface = f.surfaces.back();
    const int lists = surface->objectLists;
    w->SwitchView(0); // already shown: nothing, the schema is not re-read
    EXPECT_EQ(surface->objectLists, lists);

    w->SwitchView(1);
    EXPECT_EQ(w->ppView()->currentIndex(), 1);
    EXPECT_EQ(w->tbModes()->checkedId(), 1);
    w->SwitchView(0);
    EXPECT_EQ(w->tbModes()->checkedId(), 0);
    EXPECT_FALSE(w->mdictWheres); // no run yet: nothing to hand back
    EXPECT_FALSE(w->SettingViewMode);

    w->SettingViewMode = true; // a segment event during a switch starts nothing
    w->tbModes_Action(1);
    EXPECT_EQ(w->ViewMode(), 0);
    w->SettingViewMode = false;
}

// However a mode segment is activated (a click, the accessibility "Press" or
// "Toggle" action, the space key), it does what a click does: Run Report
// runs the report on the run page, Edit Report goes back to the design.
TEST(ReportsWindow, EveryWayOfActivatingAModeSegmentSwitchesTheView)
{
    const auto accessible = [](const QString& action) {
        return [action](QAbstractButton* segment) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(segment);
            ASSERT_TRUE(iface);
            EXPECT_EQ(iface->text(QAccessible::Name), segment->text());
            QAccessibleActionInterface* actions = iface->actionInterface();
            ASSERT_TRUE(actions);
            ASSERT_TRUE(actions->actionNames().contains(action)) << actions->actionNames().join(' ').toStdString();
            actions->doAction(action);
            EXPECT_TRUE(iface->state().checked);
        };
    };
    struct Way {
        const char* name;
        std::function<void(QAbstractButton*)> activate;
    };
    const Way ways[] = {
        {"click", [](QAbstractButton* segment) { segment->click(); }},
        {"accessible press", accessible(QAccessibleActionInterface::pressAction())},
        {"accessible toggle", accessible(QAccessibleActionInterface::toggleAction())},
        {"space key", [](QAbstractButton* segment) { QTest::keyClick(segment, Qt::Key_Space); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ReportsFixture f(true);
        FilePrompter prompts;
        ksReports* w = f.open();
        auto* surface = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w->ctlDesigner()->GetDesigner());
        ASSERT_TRUE(surface);
        surface->Canvas()->AddField(QStringLiteral("entries.entry"));
        QSignalSpy finished(w->ctlPreview(), &PreviewCC::ReportFinished);
        QSignalSpy failed(w->ctlPreview(), &PreviewCC::ReportError);

        way.activate(w->tbModes()->button(1));
        EXPECT_EQ(w->ViewMode(), 1);
        EXPECT_EQ(w->ppView()->currentIndex(), 1);
        EXPECT_EQ(w->tbModes()->checkedId(), 1);
        EXPECT_TRUE(w->mdictWheres); // the run started
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000));
        EXPECT_EQ(failed.count(), 0);
        EXPECT_TRUE(w->ctlPreview()->ctlViewer()->Document());

        way.activate(w->tbModes()->button(0));
        EXPECT_EQ(w->ViewMode(), 0);
        EXPECT_EQ(w->ppView()->currentIndex(), 0);
        EXPECT_EQ(w->tbModes()->checkedId(), 0);
        EXPECT_TRUE(prompts.dialogs().empty());
    }
}

TEST(ReportsWindow, RunShowsTheRunViewWritesTheLastRunAndEventsRestoreTheStatus)
{
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    w->HandleRun();
    // The report over the test surface has no database field: the run stops
    // with its message and the design view returns.
    EXPECT_EQ(w->ViewMode(), 0);
    ASSERT_TRUE(w->mdictWheres);
    EXPECT_TRUE(w->mdictWheres->Value(QStringLiteral("RuntimeCache")).toBool());
    QFile last(QDir(PreferencesModule::AppDataDirectory()).filePath(QStringLiteral("LastReportRun.txt")));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_TRUE(last.readAll().contains("\"Bands\""));
    EXPECT_EQ(last.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    w->SwitchView(1); // any other failure leaves the run page as it is
    w->ctlPreview_ReportError(QStringLiteral("no rows"));
    EXPECT_EQ(w->ViewMode(), 1);
    EXPECT_FALSE(w->pwStatus()->isVisibleTo(w));
    EXPECT_TRUE(w->lblLoadStatus()->text().isEmpty());
    ASSERT_FALSE(prompts.dialogs().isEmpty());
    EXPECT_EQ(prompts.dialogs().back().message, QStringLiteral("Report Error"));
    EXPECT_EQ(prompts.dialogs().back().explanation, QStringLiteral("no rows"));

    w->ctlPreview_ReportCancelled();
    EXPECT_EQ(w->ViewMode(), 0);
}

TEST(ReportFileTypes, OneReportTypeAndItsFilter)
{
    ProjectFileTypes::_Initialize();
    const auto* type = ProjectFileTypes::VorlenDesigner();
    ASSERT_TRUE(type);
    ProjectFileTypes::_Initialize();
    EXPECT_EQ(ProjectFileTypes::VorlenDesigner(), type);
    EXPECT_EQ(type->Name, QStringLiteral("VorlenDesigner"));
    EXPECT_EQ(type->MacType, QStringLiteral("YYYY"));
    EXPECT_EQ(type->MacCreator, QStringLiteral("XXXX"));
    EXPECT_TRUE(type->Imported);
    EXPECT_EQ(type->Filter(), QStringLiteral("VorlenDesigner (*.vorlen_report)"));
}

TEST(ReportsWindow, SavedReportOpensIntoAnUnchangedWindowAndResetsOpeningDoc)
{
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Week.vorlen_report"));
    prompts.queueSaveAnswer(file);
    w->HandleSave();
    ASSERT_TRUE(QFile::exists(file));

    ksReports* other = f.open();
    prompts.openAnswers.push_back(file);
    other->HandleOpen();
    ASSERT_EQ(prompts.openDialogs.size(), 1);
    EXPECT_EQ(prompts.openDialogs.front().filter, QStringLiteral("VorlenDesigner (*.vorlen_report)"));
    EXPECT_EQ(prompts.openDialogs.front().title, QStringLiteral("Load Report"));
    EXPECT_FALSE(ksReports::OpeningDoc());
    EXPECT_EQ(other->ctlDesigner()->ReportName(), QStringLiteral("Week.vorlen_report"));
    EXPECT_FALSE(other->isWindowModified());

    // A missing file asks for one; cancelling changes nothing.
    other->OpenDocument(QDir(f.folder()).filePath(QStringLiteral("gone.vorlen_report")));
    EXPECT_EQ(prompts.openDialogs.size(), 2);
    EXPECT_FALSE(ksReports::OpeningDoc());
}

namespace {

// Shows the window as the program shows every window (fitted to a 640 x 360
// screen, 1280 x 720 at scale 2) and checks it as a user reads it.
void expectLaidOutOnASmallScreen(QWidget* w)
{
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    ui::FitEveryWindowOnShow();
    w->show();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    layoutcheck::ExpectNoControlCoversAnother(w);
    w->close();
    ui::FitEveryWindowOnShow(false);
}

using DialogFactory = std::pair<const char*, std::function<QWidget*()>>;

void expectEachLaidOutOnASmallScreen(const std::vector<DialogFactory>& dialogs)
{
    ReportsFixture f;
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> d(make());
        expectLaidOutOnASmallScreen(d.get());
    }
}

} // namespace

// The report engine's dialogs on 1280 x 720 at scale 2 (640 x 360): no
// control on another, none off its area, no text cut.
TEST(ReportsWindow, ItsDialogsLeaveNoControlCoveringAnotherOnASmallScreen)
{
    expectEachLaidOutOnASmallScreen({
        {"winPreferences", [] { return new winPreferences; }},
        {"dlgDynamicParametersSetup", [] { return new dlgDynamicParametersSetup; }},
        {"winInput", [] { return new OXB_PropertyListKit::winInput; }},
        {"dlgMargins", [] { return new OXB_PropertyListKit::dlgMargins; }},
        {"winEditTextProperty", [] { return new OXB_PropertyListKit::winEditTextProperty; }},
        {"winDBFilter", [] { return new winDBFilter; }},
        {"winDuplicateRight", [] { return new OXB_PrintKit::winDuplicateRight; }},
        {"dlgParameterAskUser", [] { return new dlgParameterAskUser; }},
        {"winImageViewer", [] { return new winImageViewer; }},
        {"winDBConnection", [] { return new winDBConnection; }},
    });
}

// The Reports window, in both its views, on a 640 x 360 screen.
TEST(ReportsWindow, LeavesNoControlCoveringAnotherOnASmallScreen)
{
    // Each view in a window of its own: the check closes the window.
    for (qint64 view : {0, 1}) {
        SCOPED_TRACE(view);
        ReportsFixture f;
        ksReports* w = f.open();
        w->SwitchView(view);
        expectLaidOutOnASmallScreen(w);
    }
}

// The style editor, the constants editor and the relations window on a
// 640 x 360 screen.
TEST(ReportsWindow, ItsEditorsLeaveNoControlCoveringAnotherOnASmallScreen)
{
    expectEachLaidOutOnASmallScreen({
        {"winStyleEditor", [] { return new OXB_PrintKit::winStyleEditor; }},
        {"winConstants", [] { return new OXB_PropertyListKit::winConstants; }},
        {"winDBRelations", [] { return new winDBRelations; }},
    });
}

// Every window the Reports window opens, on 1280 x 720 at scale 2 (640 x 360):
// its buttons lie wholly in view, none scrolled away or off the window, and a
// body that scrolls scrolls only up and down.
TEST(ReportsWindow, ItsWindowsKeepTheirButtonsInViewOnASmallScreen)
{
    // Filter and Add lie beside the field and the lists they act on.
    const QStringList scrolling{QStringLiteral("btnFilter"), QStringLiteral("btnAdd")};
    const std::vector<DialogFactory> windows{
        {"winStyleEditor", [] { return new OXB_PrintKit::winStyleEditor; }},
        {"winBandEditor", [] { return new OXB_PrintKit::winBandEditor; }},
        {"dlgMargins", [] { return new OXB_PropertyListKit::dlgMargins; }},
        {"winDBFilter", [] { return new winDBFilter; }},
        {"winDBRelations", [] { return new winDBRelations; }},
        {"winConstants", [] { return new OXB_PropertyListKit::winConstants; }},
        {"winImageViewer", [] { return new winImageViewer; }},
        {"winPreferences", [] { return new winPreferences; }},
        {"winEditTextProperty", [] { return new OXB_PropertyListKit::winEditTextProperty; }},
        {"winInput", [] { return new OXB_PropertyListKit::winInput; }},
        {"dlgParameterAskUser", [] { return new dlgParameterAskUser; }},
        {"dlgDynamicParametersSetup", [] { return new dlgDynamicParametersSetup; }},
        {"winDuplicateRight", [] { return new OXB_PrintKit::winDuplicateRight; }},
        {"winDBConnection", [] { return new winDBConnection; }},
    };
    ReportsFixture f;
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    ui::FitEveryWindowOnShow();
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> w(make());
        w->show();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        layoutcheck::ExpectButtonsInViewAndNoSidewaysScroll(w.get(), name == std::string("winDBRelations") ? scrolling : QStringList());
        w->close();
    }
    ui::FitEveryWindowOnShow(false);
}

namespace {

// The widgets Tab (or Shift+Tab) gives the focus to, from that widget round
// to it again (at most 200 presses).
QList<QWidget*> tabCycle(QWidget* from, bool backwards = false)
{
    QList<QWidget*> cycle;
    from->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != from)
        return cycle;
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == from)
            break;
        cycle << now;
    }
    return cycle;
}

} // namespace

// By keyboard alone: the Tab cycle of the window takes in both segments of the
// mode switch on either page, and, once a report has run, its page, whose
// keys then work without a click.
TEST(ReportsWindow, TabReachesBothModesAndThePageOfTheRunReport)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* surface = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w->ctlDesigner()->GetDesigner());
    ASSERT_TRUE(surface);
    surface->Canvas()->AddField(QStringLiteral("entries.entry"));
    QAbstractButton* edit = w->tbModes()->button(0);
    QAbstractButton* run = w->tbModes()->button(1);
    ZRP_VorlenViewer* page = w->ctlPreview()->ctlViewer();

    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "design page, Shift+Tab" : "design page, Tab");
        const QList<QWidget*> cycle = tabCycle(w->btnNewReport(), backwards);
        ASSERT_FALSE(cycle.isEmpty()) << "the button takes no focus";
        EXPECT_TRUE(cycle.contains(edit));
        EXPECT_TRUE(cycle.contains(run));
    }

    // Run Report by the keyboard: Tab to it, Space.
    QSignalSpy finished(w->ctlPreview(), &PreviewCC::ReportFinished);
    QSignalSpy failed(w->ctlPreview(), &PreviewCC::ReportError);
    w->btnNewReport()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 200 && QApplication::focusWidget() != run; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), run);
    QTest::keyClick(run, Qt::Key_Space);
    EXPECT_EQ(w->ViewMode(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000));
    ASSERT_EQ(failed.count(), 0);
    ASSERT_TRUE(page->Document());

    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "run page, Shift+Tab" : "run page, Tab");
        const QList<QWidget*> cycle = tabCycle(w->btnNewReport(), backwards);
        ASSERT_FALSE(cycle.isEmpty());
        EXPECT_TRUE(cycle.contains(edit));
        EXPECT_TRUE(cycle.contains(run));
        EXPECT_TRUE(cycle.contains(page));
    }
    // Reached by Tab, the page takes its keys.
    w->btnNewReport()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 200 && QApplication::focusWidget() != page; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page);
    EXPECT_EQ(page->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus) << "a click still gives it the focus";
    QScrollBar* down = page->VerticalScrollbar();
    ASSERT_TRUE(down);
    if (down->maximum() > down->minimum()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        EXPECT_EQ(down->value(), down->maximum());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        EXPECT_EQ(down->value(), down->minimum());
    }
    EXPECT_TRUE(prompts.dialogs().empty());
}

// Tab takes the buttons of the top row in the order they stand, from left to
// right (Shift+Tab from right to left), whether the row has room as designed
// or wraps in a narrow window.
TEST(ReportsWindow, TabTakesTheTopRowInTheOrderItStands)
{
    ReportsFixture f;
    ksReports* w = f.open();
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QList<QWidget*> row{w->btnNewReport(), w->btnOpenReport(), w->btnSaveReport(), w->btnPageSetup(),
                              w->btnPrint(),     w->btnStyles(),     w->btnFilterData(), w->btnBands(),
                              w->btnRelations()};
    auto names = [](const QList<QWidget*>& widgets) {
        QStringList out;
        for (QWidget* c : widgets)
            out << c->objectName();
        return out;
    };
    for (const int width : {1200, 560}) {
        SCOPED_TRACE(width);
        w->resize(width, w->height());
        QCoreApplication::processEvents();
        // Where each stands: by line, then from left to right.
        QList<QWidget*> standing = row;
        std::stable_sort(standing.begin(), standing.end(), [](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(a->window(), QPoint()), pb = b->mapTo(b->window(), QPoint());
            return pa.y() / 20 != pb.y() / 20 ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        EXPECT_EQ(names(standing), names(row)) << "the row's own order";
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
            QList<QWidget*> reached;
            for (QWidget* c : tabCycle(backwards ? w->btnRelations() : w->btnNewReport(), backwards))
                if (row.contains(c))
                    reached << c;
            QList<QWidget*> expected = standing.mid(1);
            if (backwards) {
                expected = standing;
                std::reverse(expected.begin(), expected.end());
                expected = expected.mid(1);
            }
            EXPECT_EQ(names(reached), names(expected));
        }
    }
}
