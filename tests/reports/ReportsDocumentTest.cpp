// Reports window documents: run-time answers across opened reports, the save
// dialog's extension, the unsaved mark, the close question's name and the
// recovery copies written when the session ends.
#include "ui/WindowFit.h"
#include "FullDisk.h"
#include "ReportsTestSupport.h"

#include "report/data/QueryCondition.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "report/pages/Page.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QProgressBar>
#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include "app/MenuBars.h"
#include "report/designer/inspector/winConstants.h"
#include <QAction>
#include <QMenuBar>
#include <QTreeWidget>
#include "report/design/ReportImageStore.h"
#include <QImage>
#include <QTemporaryDir>
#include "report/designer/winDBConnection.h"
#include <QComboBox>
#include "report/designer/inspector/winInput.h"
#include "report/common/ccOKCancel.h"
#include "report/common/PreferencesModule.h"
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace reportstest;

namespace {

OXB_PrintKit::DesignCanvas* canvasOf(ksReports& w)
{
    auto* s = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w.ctlDesigner()->GetDesigner());
    return s ? s->Canvas() : nullptr;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the window's report and waits for its end; the document shown.
ZRP_Vorlen::DocumentPtr runReport(ksReports& w)
{
    QSignalSpy finished(w.ctlPreview(), &PreviewCC::ReportFinished);
    QSignalSpy failed(w.ctlPreview(), &PreviewCC::ReportError);
    w.HandleRun();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000));
    EXPECT_EQ(failed.count(), 0);
    return w.ctlPreview()->ctlViewer()->Document();
}

bool shows(const ZRP_Vorlen::DocumentPtr& doc, const QString& text)
{
    if (!doc)
        return false;
    for (qint64 i = 0; i < doc->PageCount(); ++i)
        for (const auto& item : doc->Page(i)->Items())
            if (ZRP_Vorlen::SearchItem(text, item.get()))
                return true;
    return false;
}

QStringList recoveryCopies()
{
    return QDir(ksReports::RecoveryFolder()).entryList({QStringLiteral("*.vorlen_report")}, QDir::Files);
}

// Marks the windows there are; windowsOpenedSince lists the Reports windows
// shown after, and leaves them to the fixture to close.
void markWindows()
{
    for (QWidget* t : QApplication::topLevelWidgets())
        t->setProperty("before", true);
}

QList<ksReports*> windowsOpenedSince(ReportsFixture& f)
{
    QList<ksReports*> opened;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ksReports*>(t); r && !r->property("before").toBool() && r->isVisible()) {
            opened << r;
            f.windows.push_back(r);
        }
    return opened;
}

} // namespace

TEST(ReportsDocuments, AReportOpenedAfterARunKeepsItsOwnConditions)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    // Report B: the entries of more than 500 seconds.
    const QString fileB = QDir(f.folder()).filePath(QStringLiteral("Long entries.vorlen_report"));
    {
        ksReports* b = f.open();
        ASSERT_TRUE(canvasOf(*b));
        canvasOf(*b)->AddField(QStringLiteral("entries.entry"));
        auto c = std::make_shared<OXB_DatabaseKit::QueryCondition>();
        c->Field = QStringLiteral("entries.duration");
        c->Operator = QStringLiteral(">");
        c->Value = QStringLiteral("500");
        c->Type = QStringLiteral("Integer");
        b->ctlDesigner()->oDBWrapper->oDBInfo->aroQueryConditions.append(c);
        prompts.queueSaveAnswer(fileB);
        b->HandleSave();
        ASSERT_TRUE(readAll(fileB).contains("\"WhereConditions\":[") || readAll(fileB).contains("\"WhereConditions\": ["));
    }

    // Report A, unfiltered, is run; then B is opened in the same window.
    ksReports* w = f.open();
    canvasOf(*w)->AddField(QStringLiteral("entries.entry"));
    EXPECT_TRUE(shows(runReport(*w), QStringLiteral("Proofread chapter two")));
    w->OpenDocument(fileB);
    EXPECT_EQ(w->ViewMode(), 0);
    EXPECT_FALSE(w->mdictWheres);
    const auto& conditions = w->ctlDesigner()->oDBWrapper->oDBInfo->aroQueryConditions;
    ASSERT_EQ(conditions.size(), 1);
    EXPECT_EQ(conditions.front()->Value, QStringLiteral("500"));

    // B's run filters, and back in the design view B's condition is still there.
    const ZRP_Vorlen::DocumentPtr filtered = runReport(*w);
    EXPECT_TRUE(shows(filtered, QStringLiteral("Drafted the quarterly summary")));
    EXPECT_FALSE(shows(filtered, QStringLiteral("Proofread chapter two")));
    w->HandleDesign();
    ASSERT_EQ(w->ctlDesigner()->oDBWrapper->oDBInfo->aroQueryConditions.size(), 1);
    w->ctlDesigner()->MarkChanged();
    w->HandleSave();
    EXPECT_FALSE(readAll(fileB).contains("\"WhereConditions\":{}"));
    EXPECT_TRUE(readAll(fileB).contains("500"));
}

TEST(ReportsDocuments, SaveDialogAddsTheReportExtensionAndAsksBeforeReplacing)
{
    using platform::DialogButton;
    struct Case {
        const char* name;
        const char* typed;       // the name given in the save dialog
        bool existing;           // the file with the extension exists before
        DialogButton answer;     // to the replace question
        const char* again;       // the save dialog's second answer ("" = Cancel)
        const char* written;     // the file expected to hold the report ("" = none new)
        int questions;
    } cases[] = {
        {"no extension", "Week", false, DialogButton::None, "", "Week.vorlen_report", 0},
        {"other suffix", "Q1.2026", false, DialogButton::None, "", "Q1.2026.vorlen_report", 0},
        {"extension typed", "Week.vorlen_report", false, DialogButton::None, "", "Week.vorlen_report", 0},
        {"extension in other case", "Week.VORLEN_REPORT", false, DialogButton::None, "", "Week.VORLEN_REPORT", 0},
        {"replace", "Week", true, DialogButton::Action, "", "Week.vorlen_report", 1},
        {"keep, choose another", "Week", true, DialogButton::Cancel, "Other", "Other.vorlen_report", 1},
        {"keep, then cancel", "Week", true, DialogButton::Cancel, "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsFixture f;
        FilePrompter prompts;
        ksReports* w = f.open();
        const QDir dir(f.folder());
        const QString existing = dir.filePath(QStringLiteral("Week.vorlen_report"));
        if (c.existing) {
            QFile old(existing);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old report");
        }
        prompts.queueSaveAnswer(dir.filePath(QLatin1String(c.typed)));
        if (*c.again)
            prompts.queueSaveAnswer(dir.filePath(QLatin1String(c.again)));
        prompts.queueAnswer(c.answer);
        w->HandleSaveAs();
        EXPECT_EQ(prompts.dialogs().size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(prompts.dialogs().front().message, QStringLiteral("\u201CWeek.vorlen_report\u201D already exists."));
            EXPECT_EQ(prompts.dialogs().front().actionCaption, QStringLiteral("Replace"));
        }
        // A file without the extension is never written.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Week"))));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Q1.2026"))));
        if (*c.written) {
            EXPECT_TRUE(readAll(dir.filePath(QLatin1String(c.written))).contains("\"Bands\""));
            EXPECT_EQ(w->ctlDesigner()->ReportName(), QLatin1String(c.written));
        } else {
            EXPECT_EQ(readAll(existing), QByteArray("old report"));
        }
        if (c.existing && c.answer != DialogButton::Action) {
            EXPECT_EQ(readAll(existing), QByteArray("old report"));
        }
        if (*c.again) {
            EXPECT_EQ(prompts.saveDialogs().back().suggestedName, QStringLiteral("Week.vorlen_report"));
        }
    }
}

TEST(ReportsDocuments, TitleCarriesTheUnsavedMarkAndTheCloseQuestionNamesTheReport)
{
    ReportsFixture f;
    FilePrompter prompts;
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtWarningMsg)
            warnings << m;
    });
    ksReports* w = f.open();
    w->show();
    w->ctlDesigner()->MarkChanged();
    w->UpdateToolbar();
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("[*]")));

    // Saved under a name: the title and the close question name it.
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Week.vorlen_report"));
    prompts.queueSaveAnswer(file);
    w->HandleSave();
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("Week.vorlen_report"))) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("[*]")));
    w->ctlDesigner()->MarkChanged();
    w->UpdateToolbar();
    prompts.queueAnswer(platform::DialogButton::Cancel);
    EXPECT_FALSE(tryClose(w));
    ASSERT_EQ(prompts.dialogs().size(), 1);
    EXPECT_EQ(prompts.dialogs().front().message,
              QStringLiteral("Do you want to save changes to Week.vorlen_report before closing?"));
    qInstallMessageHandler(previous);
    for (const QString& m : warnings)
        EXPECT_FALSE(m.contains(QStringLiteral("placeholder"))) << m.toStdString();
}

// The title names the report's data source the same way however the report
// came to the window: saved as a new report over time.db, opened from its
// file, and saved again after that (the file then holds the kind as the
// opened connection spells it).
TEST(ReportsDocuments, TheTitleSpellsTheDataSourceAlikeAfterSaveAndAfterOpen)
{
    ReportsFixture f;
    FilePrompter prompts;
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Week.vorlen_report"));
    const QString expected = QStringLiteral("Vorlen Designer (SQLite: time.db) - Week.vorlen_report[*]");
    ksReports* made = f.open();
    prompts.queueSaveAnswer(file);
    made->HandleSave();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(made->windowTitle(), expected) << "saved";

    ksReports* opened = f.open();
    opened->OpenDocument(file);
    EXPECT_EQ(opened->windowTitle(), expected) << "opened";
    opened->HandleSave();
    ksReports* reopened = f.open();
    reopened->OpenDocument(file);
    EXPECT_EQ(opened->windowTitle(), expected) << "saved after opening";
    EXPECT_EQ(reopened->windowTitle(), expected) << "opened after that";
}

// The session ends with the disk full: no empty copy is left to be offered
// as the report, and the log says the unsaved report was lost, and why.
TEST(ReportsDocuments, ARecoveryCopyThatCannotBeWrittenIsNoCopy)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    testsupport::FullDisk disk(256 * 1024, ksReports::RecoveryFolder());
    ASSERT_TRUE(disk.mounted());
    disk.fill();
    f.surfaces.back()->UndoAdd(QStringLiteral("Add Text"));
    w->UpdateToolbar();
    ASSERT_TRUE(w->isWindowModified());

    f.engine().SystemShuttingDown = true;
    EXPECT_TRUE(tryClose(w));
    f.engine().SystemShuttingDown = false;
    EXPECT_TRUE(prompts.dialogs().isEmpty());
    EXPECT_TRUE(recoveryCopies().isEmpty()) << recoveryCopies().join(u' ').toStdString();
    EXPECT_EQ(disk.entries(), QStringList{testsupport::FullDisk::fillerName()});
    bool logged = false;
    for (const QString& m : f.messages())
        logged = logged || (m.contains(QStringLiteral("lost")) && m.contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(logged) << f.messages().join(u'\n').toStdString();
}

TEST(ReportsDocuments, SessionEndWritesARecoveryCopyThatTheNextStartOffers)
{
    using platform::DialogButton;
    for (const DialogButton answer : {DialogButton::Action, DialogButton::Cancel, DialogButton::None}) {
        SCOPED_TRACE(int(answer));
        ReportsFixture f(true);
        FilePrompter prompts;
        ksReports* w = f.open();
        const QString saved = QDir(f.folder()).filePath(QStringLiteral("Week.vorlen_report"));
        prompts.queueSaveAnswer(saved);
        w->HandleSave();
        const QByteArray savedText = readAll(saved);
        canvasOf(*w)->AddField(QStringLiteral("activities.name"));
        w->UpdateToolbar();
        ASSERT_TRUE(w->isWindowModified());

        // The session ends: no question, the window closes, the copy is written.
        f.engine().SystemShuttingDown = true;
        EXPECT_TRUE(tryClose(w));
        EXPECT_TRUE(prompts.dialogs().isEmpty());
        f.engine().SystemShuttingDown = false;
        const QStringList copies = recoveryCopies();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(copies.front().startsWith(QStringLiteral("Week ")));
        const QString copy = QDir(ksReports::RecoveryFolder()).filePath(copies.front());
        EXPECT_TRUE(readAll(copy).contains("activities.name"));
        EXPECT_EQ(readAll(saved), savedText); // the user's own file is left as it was
        bool logged = false;
        for (const QString& m : f.messages())
            logged = logged || (m.contains(QStringLiteral("recovery copy")) && m.contains(copy));
        EXPECT_TRUE(logged);
        EXPECT_EQ(QFile(copy).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

        // The next start asks once, listing the copy.
        markWindows();
        prompts.queueAnswer(answer);
        ksReports::OfferRecoveredReportsAtStart();
        ASSERT_EQ(prompts.dialogs().size(), 1);
        EXPECT_TRUE(prompts.dialogs().front().explanation.contains(copies.front()));
        EXPECT_TRUE(prompts.dialogs().front().explanation.contains(QStringLiteral("Its recovery copy is in")));
        EXPECT_TRUE(prompts.dialogs().front().explanation.endsWith(QStringLiteral("Do you want to reopen it?")));
        EXPECT_EQ(QFile::exists(copy), answer == DialogButton::None);
        const QList<ksReports*> opened = windowsOpenedSince(f);
        if (answer == DialogButton::Action) {
            // Reopened as it was: its file, its name, its edit, unsaved.
            ASSERT_EQ(opened.size(), 1);
            ksReports* next = opened.front();
            EXPECT_EQ(next->ctlDesigner()->ReportName(), QStringLiteral("Week.vorlen_report"));
            EXPECT_EQ(next->ctlDesigner()->GetDesigner()->ReportPath(), saved);
            EXPECT_TRUE(next->isWindowModified());
            EXPECT_TRUE(next->ctlDesigner()->SaveReportText().contains(QStringLiteral("activities.name")));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
        // Asked once: a later start finds nothing more to offer (or, with no
        // answer, asks again).
        prompts.queueAnswer(DialogButton::Cancel);
        ksReports::OfferRecoveredReportsAtStart();
        EXPECT_EQ(prompts.dialogs().size(), answer == DialogButton::None ? 2 : 1);
    }
}

TEST(ReportsDocuments, TheStartOffersTheRecoveryCopiesInOneQuestion)
{
    using platform::DialogButton;
    for (const DialogButton answer : {DialogButton::Action, DialogButton::Cancel}) {
        SCOPED_TRACE(int(answer));
        ReportsFixture f(true);
        FilePrompter prompts;
        // Two sessions' worth of unsaved reports: one untitled, one saved before.
        const QString saved = QDir(f.folder()).filePath(QStringLiteral("Week.vorlen_report"));
        for (const bool named : {false, true}) {
            ksReports* w = f.open();
            if (named) {
                prompts.queueSaveAnswer(saved);
                w->HandleSave();
            }
            canvasOf(*w)->AddField(named ? QStringLiteral("activities.name") : QStringLiteral("entries.entry"));
            w->UpdateToolbar();
            f.engine().SystemShuttingDown = true;
            ASSERT_TRUE(tryClose(w));
            f.engine().SystemShuttingDown = false;
        }
        const QStringList copies = recoveryCopies();
        ASSERT_EQ(copies.size(), 2);
        markWindows();

        // No window is open for it: the start asks once, for both.
        prompts.queueAnswer(answer);
        ksReports::OfferRecoveredReportsAtStart();
        ASSERT_EQ(prompts.dialogs().size(), 1);
        const platform::MessageDialogSpec asked = prompts.dialogs().front();
        EXPECT_EQ(asked.message, QStringLiteral("2 reports were not saved when the last session ended."));
        EXPECT_TRUE(asked.explanation.contains(QStringLiteral("Their recovery copies are in")));
        EXPECT_TRUE(asked.explanation.endsWith(QStringLiteral("Do you want to reopen them?")));
        for (const QString& c : copies)
            EXPECT_TRUE(asked.explanation.contains(c)) << c.toStdString();
        EXPECT_TRUE(recoveryCopies().isEmpty());

        const QList<ksReports*> opened = windowsOpenedSince(f);
        if (answer == DialogButton::Action) {
            // Each in a Reports window of its own, unsaved, as it was, with
            // the title it had: the untitled one a new window's, the saved
            // one its file's as when opened.
            ASSERT_EQ(opened.size(), 2);
            QStringList paths;
            for (ksReports* r : opened) {
                EXPECT_TRUE(r->isWindowModified());
                const QString path = r->ctlDesigner()->GetDesigner()->ReportPath();
                paths << path;
                EXPECT_EQ(r->windowTitle(), path.isEmpty()
                                                ? QStringLiteral("Wexmoor Zoruvudiror - Reports[*]")
                                                : QStringLiteral("Vorlen Designer (SQLite: time.db) - Week.vorlen_report[*]"));
            }
            EXPECT_TRUE(paths.contains(saved));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
        // Asked once: nothing is left for a later start to offer.
        ksReports::OfferRecoveredReportsAtStart();
        EXPECT_EQ(prompts.dialogs().size(), 1);
    }
}

TEST(ReportsDocuments, InvalidFileBoxNamesTheFile)
{
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Broken.vorlen_report"));
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"Bands\":");
    broken.close();
    w->OpenDocument(file);
    ASSERT_FALSE(prompts.dialogs().isEmpty());
    EXPECT_EQ(prompts.dialogs().front().message, QStringLiteral("Invalid File"));
    EXPECT_TRUE(prompts.dialogs().front().explanation.contains(QDir::toNativeSeparators(file)))
        << prompts.dialogs().front().explanation.toStdString();
}

TEST(ReportsDocuments, ARunWithNoDataGoesBackToTheDesign)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    w->HandleRun(); // the new report holds no database field
    ASSERT_FALSE(prompts.dialogs().isEmpty());
    EXPECT_EQ(prompts.dialogs().back().explanation, PreviewCC::NoDataText());
    EXPECT_EQ(w->ViewMode(), 0);
    EXPECT_EQ(w->tbModes()->checkedId(), 0);
    EXPECT_FALSE(w->pwStatus()->isVisibleTo(w));

    // With a field it runs and stays on the run page.
    canvasOf(*w)->AddField(QStringLiteral("entries.entry"));
    EXPECT_TRUE(shows(runReport(*w), QStringLiteral("Proofread chapter two")));
    EXPECT_EQ(w->ViewMode(), 1);
}

TEST(ReportsDocuments, TheWindowStaysWithinTheAvailableScreenArea)
{
    ReportsFixture f;
    ksReports* w = f.open();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    EXPECT_TRUE(area.contains(w->geometry())) << area.width() << "x" << area.height();
    EXPECT_LE(w->width(), 1200);
    w->show();
    EXPECT_TRUE(area.contains(w->frameGeometry()));

    // A report's stored bounds wider than the screen are not applied; bounds
    // that fit are.
    w->ctlDesigner_WindowSuggestion(QRect(area.left() + 40, area.top() + 30, area.width() + 300, 500));
    EXPECT_TRUE(area.contains(w->geometry()));
    const QRect fits(area.left() + 20, area.top() + 20, 520, 420);
    w->ctlDesigner_WindowSuggestion(fits);
    EXPECT_EQ(w->geometry(), fits);

    // Resizing: the page panel and the status row follow the window.
    w->resize(600, 450);
    QCoreApplication::processEvents(); // the resize event reaches the layout
    EXPECT_TRUE(w->rect().contains(w->ppView()->geometry().translated(w->ppView()->parentWidget()->pos())));
    EXPECT_TRUE(w->lblBandCoordinates()->isVisibleTo(w));
    const QRect status = w->lblBandCoordinates()->geometry().translated(w->lblBandCoordinates()->parentWidget()->pos());
    EXPECT_LE(status.bottom(), w->height());
    EXPECT_LE(status.right(), w->width());

    // The pure fit: size cut to the area, the whole frame inside.
    using ui::FitWindowRect;
    const QRect a(0, 0, 1280, 690);
    EXPECT_EQ(FitWindowRect(QRect(100, 50, 1200, 719), QMargins(), a), QRect(80, 0, 1200, 690));
    EXPECT_EQ(FitWindowRect(QRect(-50, -20, 800, 600), QMargins(), a), QRect(0, 0, 800, 600));
    EXPECT_EQ(FitWindowRect(QRect(900, 100, 600, 400), QMargins(2, 30, 2, 2), a), QRect(678, 100, 600, 400));
}

TEST(ReportsDocuments, ConstantsEditorShowsTheApplicationMenuBarThroughItsSeam)
{
    using OXB_PropertyListKit::winConstants;
    {
        winConstants plain;
        EXPECT_FALSE(plain.menuBar()); // no application: no bar
        EXPECT_EQ(plain.lst()->geometry().top(), 0);
    }
    // As the application sets it.
    const auto previous = winConstants::setMenuBarFactory(
        [](QWidget* window) { return BuildMenuBar(MainMenuBar(), window, nullptr); });
    winConstants w;
    ASSERT_TRUE(w.menuBar());
    EXPECT_EQ(w.menuBar()->parentWidget(), &w);
    QStringList menus;
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_FALSE(menus.isEmpty());
    const int bar = w.menuBar()->height();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(w.lst()->geometry().top(), bar); // the rows start below the bar
    EXPECT_EQ(w.lst()->height(), 334);
    w.show();
    w.resize(w.width() + 100, w.height() + 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.menuBar()->width(), w.width());
    EXPECT_EQ(w.lst()->height(), 384);
    winConstants::setMenuBarFactory(previous);
}

TEST(ReportsDocuments, AReportOnAServerConnectionSaysSoAndItsCancelIsNoFailure)
{
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Server.vorlen_report"));
    QFile report(file);
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(R"({"Connection":{"db":"MySQL","host":"db.example","port":"3306","name":"sales","user":"bob"},"Bands":[]})");
    report.close();

    // The user looks at the connection window and presses Cancel.
    QStringList tips;
    bool connectEnabled = true;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != QLatin1String("winDBConnection"))
            return;
        for (QRadioButton* rb : d->findChildren<QRadioButton*>())
            if (!rb->isEnabled())
                tips << rb->toolTip();
        if (auto* connect = d->findChild<QPushButton*>(QStringLiteral("pbConnect")))
            connectEnabled = connect->isEnabled();
        if (auto* cancel = d->findChild<QPushButton*>(QStringLiteral("pbCancel")))
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    user.start();
    w->OpenDocument(file);
    user.stop();
    ASSERT_EQ(tips.size(), 5);
    EXPECT_TRUE(tips.contains(
        QStringLiteral("MySQL connections are not available: only SQLite database files can be opened.")));
    EXPECT_FALSE(connectEnabled);
    for (const auto& d : prompts.dialogs())
        EXPECT_NE(d.explanation, QStringLiteral("Couldn't connect to the database.")) << d.message.toStdString();
    EXPECT_TRUE(w->ctlDesigner()->ReportName().isEmpty());
}

TEST(ReportsDocuments, EMailAddressIsAskedInTheReportPrompt)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    canvasOf(*w)->AddField(QStringLiteral("entries.entry"));
    ASSERT_TRUE(runReport(*w));
    // Server details present, so the address is asked for; nothing is sent
    // because the prompt is cancelled in the end.
    PreferencesModule::SetPref(QStringLiteral("ServerAddress"), QStringLiteral("String"), QStringLiteral("127.0.0.1"));
    PreferencesModule::SetPref(QStringLiteral("ServerPort"), QStringLiteral("String"), QStringLiteral("2525"));
    PreferencesModule::SetPref(QStringLiteral("ServerUserName"), QStringLiteral("String"), QStringLiteral("me"));
    PreferencesModule::SetPref(QStringLiteral("ServerPassword"), QStringLiteral("String"), QStringLiteral("pw"));
    PreferencesModule::SetPref(QStringLiteral("LastEMailAddress"), QStringLiteral("String"), QStringLiteral("boss@example.com"));
    QStringList prompts_, presets;
    int step = 0;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* in = qobject_cast<OXB_PropertyListKit::winInput*>(QApplication::activeModalWidget());
        if (!in)
            return;
        if (step == 0) {
            prompts_ << in->lblPrompt()->text();
            presets << in->txtInput()->text();
            in->txtInput()->clear(); // a blank address is refused in the prompt
            QTest::mouseClick(in->ccOKCancelInstance()->pbLeft(), Qt::LeftButton);
            ++step;
        } else if (step == 1) {
            EXPECT_TRUE(in->isVisible());
            QTest::mouseClick(in->ccOKCancelInstance()->pbRight(), Qt::LeftButton);
            ++step;
        }
    });
    user.start();
    w->HandleExportEMailPDF();
    user.stop();
    EXPECT_EQ(step, 2);
    EXPECT_EQ(prompts_, QStringList{QStringLiteral("Input the email address to send this report to.")});
    EXPECT_EQ(presets, QStringList{QStringLiteral("boss@example.com")});
    ASSERT_FALSE(prompts.messages().isEmpty());
    EXPECT_TRUE(prompts.messages().back().endsWith(QStringLiteral("An email address is required to send the message.")));
    EXPECT_EQ(PreferencesModule::GetPref(QStringLiteral("LastEMailAddress")).toString(), QStringLiteral("boss@example.com"));
}

TEST(ReportsDocuments, ABlankFavouriteNameIsAskedAgainAndOnlyCancelAddsNothing)
{
    ReportsFixture f;
    FilePrompter prompts;
    winDBConnection w;
    w.show();
    w.LoadConnectionString(QStringLiteral("ODBC,DSN=Sales;UID=bob,bob"));
    ASSERT_TRUE(w.bbAddFavorite->isEnabled());
    // Typed answers in turn; a null text presses Cancel.
    QStringList answers{QStringLiteral("   "), QString(), QStringLiteral("Sales ODBC")};
    int asked = 0;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* in = qobject_cast<OXB_PropertyListKit::winInput*>(QApplication::activeModalWidget());
        if (!in || answers.isEmpty())
            return;
        ++asked;
        const QString a = answers.takeFirst();
        if (a.isNull()) {
            QTest::mouseClick(in->ccOKCancelInstance()->pbRight(), Qt::LeftButton);
            return;
        }
        in->txtInput()->setText(a);
        QTest::mouseClick(in->ccOKCancelInstance()->pbLeft(), Qt::LeftButton);
    });
    user.start();
    QTest::mouseClick(w.bbAddFavorite, Qt::LeftButton); // blank: asked again, then Cancel
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(w.pmFavorites->count(), 0);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().front().endsWith(QStringLiteral("You need to enter a name or select cancel")));
    QTest::mouseClick(w.bbAddFavorite, Qt::LeftButton);
    user.stop();
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(w.pmFavorites->count(), 1);
    EXPECT_EQ(w.pmFavorites->currentText(), QStringLiteral("Sales ODBC"));
}

TEST(ReportsDocuments, StoredPicturesAreNamedInTheReportPrompt)
{
    ReportsFixture f;
    FilePrompter prompts;
    QTemporaryDir sources;
    const QString photo = QDir(sources.path()).filePath(QStringLiteral("photo.png"));
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(photo, "PNG"));
    prompts.openAnswers.push_back(photo);
    // As the application installs it.
    const auto previous = OXB_PrintKit::setPictureNamePrompt([] { return OXB_PropertyListKit::winInput::AskPictureName(); });
    QStringList asked;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* in = qobject_cast<OXB_PropertyListKit::winInput*>(QApplication::activeModalWidget());
        if (!in)
            return;
        asked << in->lblPrompt()->text() + QLatin1Char('|') + in->ccOKCancelInstance()->pbLeft()->text();
        in->txtInput()->setText(QStringLiteral("Logo"));
        QTest::mouseClick(in->ccOKCancelInstance()->pbLeft(), Qt::LeftButton);
    });
    user.start();
    OXB_PrintKit::StoreImage();
    user.stop();
    OXB_PrintKit::setPictureNamePrompt(previous);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Please name this image|Store")});
    EXPECT_TRUE(prompts.inputBoxes().isEmpty()); // not the program's input box
    EXPECT_TRUE(QFile::exists(QDir(PreferencesModule::AppImageDirectory()).filePath(QStringLiteral("Logo.png"))));
}

TEST(ReportsDocuments, NarrowWindowsFlowTheButtonRowInsteadOfOverlapping)
{
    ReportsFixture f;
    ksReports* w = f.open();
    w->show();
    const QList<QWidget*> row{w->btnNewReport(), w->btnOpenReport(), w->btnSaveReport(), w->btnPageSetup(),
                              w->btnPrint(),     w->btnStyles(),     w->btnFilterData(), w->btnBands(),
                              w->btnRelations(), w->tbModes()->button(0)->parentWidget()};
    for (const int width : {1200, 960, 700, 500}) {
        SCOPED_TRACE(width);
        w->resize(width, 500);
        QCoreApplication::processEvents();
        const QWidget* body = w->ppView()->parentWidget();
        int lowest = 0;
        for (int i = 0; i < row.size(); ++i) {
            const QRect a = row[i]->geometry();
            EXPECT_GE(a.left(), 0);
            EXPECT_LE(a.right(), body->width()) << row[i]->objectName().toStdString();
            lowest = std::max(lowest, a.bottom());
            for (int j = i + 1; j < row.size(); ++j)
                EXPECT_FALSE(a.intersects(row[j]->geometry()))
                    << row[i]->objectName().toStdString() << " / " << row[j]->objectName().toStdString();
        }
        EXPECT_GT(w->ppView()->geometry().top(), lowest);
        EXPECT_LE(w->ppView()->geometry().bottom(), body->height());
    }
    // Wide again: the row as designed.
    w->resize(1200, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->btnFilterData()->geometry().topLeft(), QPoint(690, 8));
    EXPECT_EQ(w->ppView()->geometry().top(), 43);
}
