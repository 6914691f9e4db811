// The Reports window's menu bar, command availability, menu commands and
// buttons, and the HTML and print output of a document in the preview.
#include "FullDisk.h"
#include "ReportsTestSupport.h"

#include "platform/Variant.h"
#include "report/pages/Page.h"
#include "report/pages/GroupItem.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"
#include "report/preview/PreviewCC.h"
#include "report/render/ZRP_VorlenViewer.h"
#include "reports/mbReportDesigner.h"
#include "reports/ReportsToolbar.h"
#include "report/common/winImageViewer.h"
#include "report/design/PrintItem.h"
#include "report/common/PreferencesModule.h"
#include <QImage>
#include <QToolButton>
#include <QTreeWidget>
#include <nlohmann/json.hpp>
#include "report/designer/inspector/dlgMargins.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include <QLineEdit>
#include <QScreen>
#include "report/design/PrintBand.h"
#include "report/design/PrintText.h"
#include "report/design/DictStyles.h"
#include "report/design/winStyleEditor.h"
#include "ui/SegmentedControl.h"
#include <QCheckBox>
#include <QTreeWidget>
#include <QToolButton>
#include "report/designer/canvas/DesignCanvas.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/designer/panel/CanvasDesignSurface.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace reportstest;

namespace {

// A document of n pages, each page holding the text "Page <k> body".
ZRP_Vorlen::DocumentPtr makeDocument(int n, double width = 612, double height = 792)
{
    auto doc = std::make_shared<ZRP_Vorlen::Document>();
    for (int k = 1; k <= n; ++k) {
        auto page = std::make_shared<ZRP_Vorlen::Page>(width, height);
        page->Append(std::make_shared<ZRP_Vorlen::TextItem>(QStringLiteral("Page %1 body").arg(k), 72, 72, 300, 20));
        doc->AppendPage(page);
    }
    return doc;
}

QStringList enabledOf(ksReports& w, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names) {
        QAction* a = w.MenuItem(n);
        if (a && a->isEnabled())
            out << n;
    }
    return out;
}

const QStringList kRuled{
    "FileNewWindow", "FileNew", "FileOpen", "FileSave", "FileSaveAs", "FilePageSetup", "FilePrint", "FileExport",
    "ReportDesign", "ReportRun", "ReportBands", "ReportFilterData", "ReportConstants_Editor", "ToolsHTMLPageLinks",
    "ViewTextBorders", "EditUndo", "EditRedo"};

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportDesignerMenuBar, FortyFourUniqueNamesInFourMenus)
{
    ReportsFixture f;
    ksReports* a = f.open();
    ksReports* b = f.open();
    const auto& def = mbReportDesigner::Instance();
    EXPECT_EQ(def.entries.size(), 44);
    EXPECT_EQ(&def, &mbReportDesigner::Instance());
    QStringList menus;
    for (QAction* m : a->menuBar()->actions())
        menus << m->objectName();
    EXPECT_EQ(menus, (QStringList{"FileMenu", "EditMenu", "ViewMenu", "ReportMenu"}));
    for (const auto& e : def.entries) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(a->menuBar()->findChildren<QAction*>(e.name).size(), 1);
        ASSERT_TRUE(b->MenuItem(e.name));
        EXPECT_EQ(a->MenuItem(e.name)->shortcut(), b->MenuItem(e.name)->shortcut());
    }
    EXPECT_EQ(a->MenuItem("FileNew")->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(a->MenuItem("FileNewWindow")->shortcut(), QKeySequence("Ctrl+Shift+N"));
    EXPECT_EQ(a->MenuItem("ExportPDFinEMail")->text(), QStringLiteral("Email PDF\u2026"));
    QMenu* exportMenu = a->MenuItem("FileExport")->menu();
    ASSERT_TRUE(exportMenu);
    QStringList sub;
    for (QAction* x : exportMenu->actions())
        sub << x->objectName();
    EXPECT_EQ(sub, (QStringList{"ExportCSV", "ExportHTML", "ExportPDF", "FileExportSeparator", "ExportPDFinEMail"}));
    EXPECT_TRUE(exportMenu->actions()[3]->isSeparator());
    EXPECT_FALSE(a->MenuItem("EditCut")->isEnabled());
    EXPECT_FALSE(a->MenuItem("EditPaste")->isEnabled());
    EXPECT_FALSE(a->MenuItem("ViewTextBorders")->isChecked());
    EXPECT_FALSE(a->MenuItem("ViewInvisibleItems")->isChecked());
}

TEST(ReportsAvailability, TableForEveryRuledCommand)
{
    ReportsFixture f;
    // No data source.
    ksReports::setOpeningDoc(true);
    ksReports* none = f.open();
    ksReports::setOpeningDoc(false);
    none->EnableMenuItems();
    EXPECT_EQ(enabledOf(*none, kRuled), (QStringList{"FileNewWindow", "FileOpen", "ReportDesign", "ViewTextBorders"}));

    // Connected to time.db, fresh report, no run yet.
    ksReports* w = f.open();
    w->EnableMenuItems();
    EXPECT_EQ(enabledOf(*w, kRuled),
              (QStringList{"FileNewWindow", "FileNew", "FileOpen", "FileSave", "FileSaveAs", "FilePageSetup", "ReportDesign",
                           "ReportRun", "ReportBands", "ReportFilterData", "ReportConstants_Editor", "ToolsHTMLPageLinks",
                           "ViewTextBorders"}));
    EXPECT_EQ(w->MenuItem("EditUndo")->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(w->isWindowModified());

    // One edit: Undo names it and the mark is set; undone: Redo names it.
    auto* surface = f.surfaces.back();
    surface->UndoAdd(QStringLiteral("Add Text"));
    w->EnableMenuItems();
    EXPECT_TRUE(w->MenuItem("EditUndo")->isEnabled());
    EXPECT_EQ(w->MenuItem("EditUndo")->text(), QStringLiteral("Undo Add Text"));
    EXPECT_TRUE(w->isWindowModified());
    w->RunMenuItem("EditUndo");
    w->EnableMenuItems();
    EXPECT_FALSE(w->MenuItem("EditUndo")->isEnabled());
    EXPECT_TRUE(w->MenuItem("EditRedo")->isEnabled());
    EXPECT_EQ(w->MenuItem("EditRedo")->text(), QStringLiteral("Redo Add Text"));
    EXPECT_FALSE(w->isWindowModified());

    // A document in the preview enables Print and Export.
    w->ctlPreview()->ctlViewer()->setDocument(makeDocument(1));
    w->EnableMenuItems();
    EXPECT_TRUE(w->MenuItem("FilePrint")->isEnabled());
    EXPECT_TRUE(w->MenuItem("FileExport")->isEnabled());

    // The Text Borders mark follows the designer, however it was changed.
    w->ctlDesigner()->setShowBoundaries(false);
    w->EnableMenuItems();
    EXPECT_FALSE(w->MenuItem("ViewTextBorders")->isChecked());
    w->RunMenuItem("ViewTextBorders");
    EXPECT_TRUE(w->ctlDesigner()->ShowBoundaries());
    w->RunMenuItem("ViewTextBorders");
    EXPECT_FALSE(w->ctlDesigner()->ShowBoundaries());
    // The buttons are never disabled.
    for (QPushButton* b : {w->btnSaveReport(), w->btnPrint(), w->btnFilterData(), w->btnRelations()})
        EXPECT_TRUE(b->isEnabled());
}

TEST(ReportsAvailability, MenuShowAndShortcutOverrideRunThePass)
{
    ReportsFixture f;
    ksReports* w = f.open();
    QAction* print = w->MenuItem("FilePrint");
    print->setEnabled(true);
    Q_EMIT w->MenuItem("FileMenu")->menu()->aboutToShow();
    EXPECT_FALSE(print->isEnabled()); // no document: the pass disabled it
    print->setEnabled(true);
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_P, Qt::ControlModifier);
    QCoreApplication::sendEvent(w->lblLoadStatus(), &override);
    EXPECT_FALSE(print->isEnabled());
}

namespace {

// Answers every modal dialog that opens with Cancel (reject) and records its
// class, so commands that open the program's own dialogs can be run here.
class ModalAnswerer {
public:
    ModalAnswerer()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened << QString::fromLatin1(d->metaObject()->className());
                owners << (d->parentWidget() ? d->parentWidget()->window() : nullptr);
                d->reject();
            }
        });
        m_timer.start();
    }
    QStringList opened;
    QList<QWidget*> owners; // the window each dialog belongs to

private:
    QTimer m_timer;
};

qint64 itemCount(ksReports& w)
{
    qint64 n = 0;
    for (const auto& b : w.ctlDesigner()->Bands())
        n += b ? b->Items().size() : 0;
    return n;
}

// The n-th item of the design, counted over the bands in turn.
OXB_PrintKit::PrintItemPtr itemAt(ksReports& w, qint64 n)
{
    for (const auto& b : w.ctlDesigner()->Bands()) {
        if (!b)
            continue;
        if (n < b->Items().size())
            return b->Items().at(n);
        n -= b->Items().size();
    }
    return nullptr;
}

QSizeF designPage(ksReports& w)
{
    OXB_PrintKit::IDesignSurface* s = w.ctlDesigner()->GetDesigner();
    return QSizeF(s->GetWidth(), s->GetHeight());
}

nlohmann::ordered_json savedJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::ordered_json();
    return nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
}

QSizeF pageLayoutOf(const nlohmann::ordered_json& j)
{
    if (!j.is_object() || !j.contains("PageLayout"))
        return QSizeF();
    return QSizeF(j["PageLayout"].value("PageWidth", 0.0), j["PageLayout"].value("PageHeight", 0.0));
}

QSizeF savedPageLayout(const QString& path)
{
    return pageLayoutOf(savedJson(path));
}

// The orientation of a report file's printer set-up, "none" without one.
QString setupOrientationOf(const nlohmann::ordered_json& j)
{
    if (!j.is_object() || !j.contains("Setup"))
        return QStringLiteral("none");
    const std::string text = j["Setup"].value("SetupString", std::string());
    platform::PrinterSetup setup;
    setup.setSetupString(QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(text))));
    return setup.Landscape() ? QStringLiteral("landscape") : QStringLiteral("portrait");
}

QList<winImageViewer*> openImageViewers()
{
    QList<winImageViewer*> out;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<winImageViewer*>(t); v && v->isVisible())
            out << v;
    return out;
}

} // namespace

// The dialogs of the Reports window belong to it: they open over it and the
// window manager keeps them above it. Qt's Page Setup is one of them.
TEST(ReportsCommands, ItsDialogsBelongToTheReportsWindow)
{
    ReportsFixture f(true);
    ModalAnswerer modals;
    ksReports* w = f.open();
    ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
    ASSERT_TRUE(w->RunMenuItem(QStringLiteral("ReportBands")));
    ASSERT_EQ(modals.opened.size(), 2) << modals.opened.join(u',').toStdString();
    EXPECT_EQ(modals.opened[0], QStringLiteral("QPageSetupDialog"));
    for (QWidget* owner : modals.owners)
        EXPECT_EQ(owner, w);
}

TEST(ReportsCommands, EveryBoundCommandDoesItsJob)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ModalAnswerer modals;
    ksReports* w = f.open();
    OXB_PrintKit::DesignerCC* panel = w->ctlDesigner();
    const QStringList names = w->MenuHandlerNames();
    EXPECT_EQ(names.size(), 28);
    EXPECT_FALSE(names.contains("EditClear"));
    EXPECT_FALSE(names.contains("EditSelectAll"));
    QStringList checked;
    auto run = [&](const char* name) {
        checked << QLatin1String(name);
        return w->RunMenuItem(QLatin1String(name));
    };
    QTemporaryDir out;
    const QDir dir(out.path());

    // Design commands.
    const qint64 base = itemCount(*w);
    ASSERT_TRUE(run("ToolsHTMLPageLinks"));
    const qint64 withLinks = itemCount(*w);
    EXPECT_GT(withLinks, base);
    EXPECT_EQ(panel->UndoText(panel->UndoCount()), QStringLiteral("Insert HTML Page Control Links"));
    ASSERT_TRUE(run("EditUndo"));
    EXPECT_EQ(itemCount(*w), base);
    ASSERT_TRUE(run("EditRedo"));
    EXPECT_EQ(itemCount(*w), withLinks);
    ASSERT_TRUE(run("EditCopy")); // the links stay selected after they are added
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData());
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
    ASSERT_TRUE(run("EditPaste"));
    const qint64 pasted = itemCount(*w);
    EXPECT_GT(pasted, withLinks);
    ASSERT_TRUE(run("EditCut"));
    EXPECT_LT(itemCount(*w), pasted);
    const bool borders = panel->ShowBoundaries();
    ASSERT_TRUE(run("ViewTextBorders"));
    EXPECT_NE(panel->ShowBoundaries(), borders);
    const bool invisible = panel->ShowInvisibleItems();
    ASSERT_TRUE(run("ViewInvisibleItems"));
    EXPECT_NE(panel->ShowInvisibleItems(), invisible);

    double shown[4] = {-1, -1, -1, -1};
    w->MarginsDialog = [&](double& l, double& r, double& t, double& b) {
        shown[0] = l, shown[1] = r, shown[2] = t, shown[3] = b;
        l = 30, r = 31, t = 32, b = 33;
        return true;
    };
    const double oldLeft = panel->GetDesigner()->LeftMargin();
    ASSERT_TRUE(run("FileMargins"));
    EXPECT_EQ(shown[0], oldLeft);
    EXPECT_EQ(panel->GetDesigner()->LeftMargin(), 30);
    EXPECT_EQ(panel->GetDesigner()->BottomMargin(), 33);
    EXPECT_EQ(panel->UndoText(panel->UndoCount()), QStringLiteral("Margins"));
    EXPECT_TRUE(w->isWindowModified());

    int constants = 0, filters = 0;
    panel->ConstantsEditor = [&](const platform::Dictionary&) {
        ++constants;
        return std::optional<platform::Dictionary>();
    };
    panel->FilterEditor = [&](auto&&...) {
        ++filters;
        return std::optional<OXB_PrintKit::DesignerCC::Conditions>();
    };
    ASSERT_TRUE(run("ReportConstants_Editor"));
    EXPECT_EQ(constants, 1);
    ASSERT_TRUE(run("ReportBands"));
    ASSERT_TRUE(run("FilePreferences"));
    EXPECT_EQ(modals.opened, (QStringList{"OXB_PrintKit::winBandEditor", "winPreferences"}));

    int setups = 0;
    w->PageSetupDialog = [&](platform::PrinterSetup&) { return ++setups > 0; };
    ASSERT_TRUE(run("FilePageSetup"));
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(panel->PrinterSetup());

    const qint64 viewers = openImageViewers().size();
    ASSERT_TRUE(run("ToolsStoredImages"));
    const QList<winImageViewer*> shownViewers = openImageViewers();
    ASSERT_EQ(shownViewers.size(), viewers + 1);
    for (winImageViewer* v : shownViewers)
        v->close(); // it deletes itself

    // Run, and the commands on the document it shows.
    dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(panel->GetDesigner())->Canvas()->AddField(QStringLiteral("entries.entry"));
    QSignalSpy finished(w->ctlPreview(), &PreviewCC::ReportFinished);
    QSignalSpy failed(w->ctlPreview(), &PreviewCC::ReportError);
    ASSERT_TRUE(run("ReportRun"));
    EXPECT_EQ(w->ViewMode(), 1);
    EXPECT_TRUE(w->mdictWheres);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000))
        << modals.opened.join(' ').toStdString() << " / " << w->lblLoadStatus()->text().toStdString();
    ASSERT_EQ(failed.count(), 0) << failed.front().front().toString().toStdString();
    ASSERT_TRUE(w->ctlPreview()->ctlViewer()->Document());
    QStringList launched;
    w->ctlPreview()->setLauncher([&](const QString& path) { launched << path; });
    QString folderAsked;
    w->FolderDialog = [&](const QString& prompt) {
        folderAsked = prompt;
        return out.path();
    };
    ASSERT_TRUE(run("ExportHTML"));
    EXPECT_TRUE(QFile::exists(dir.filePath("page_1.html")));
    prompts.queueSaveAnswer(dir.filePath("rows.csv"));
    ASSERT_TRUE(run("ExportCSV"));
    EXPECT_TRUE(QFile(dir.filePath("rows.csv")).size() > 0);
    prompts.queueSaveAnswer(dir.filePath("rows.pdf"));
    ASSERT_TRUE(run("ExportPDF"));
    // Written in the background: the window goes on meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->ctlPreview()->PdfSaveRunning(); }, 20000));
    EXPECT_TRUE(QFile(dir.filePath("rows.pdf")).size() > 0);
    EXPECT_EQ(launched, (QStringList{out.path(), dir.filePath("rows.pdf")}));
    // Both exports have the save dialog ask before it replaces a file.
    ASSERT_GE(prompts.saveDialogs().size(), 2);
    for (const auto& request : prompts.saveDialogs().mid(prompts.saveDialogs().size() - 2))
        EXPECT_TRUE(request.confirmOverwrite) << request.suggestedName.toStdString();
    ASSERT_TRUE(run("ExportPDFinEMail")); // no mail server set: it says so
    ASSERT_FALSE(prompts.dialogs().isEmpty());
    EXPECT_EQ(prompts.dialogs().back().explanation, QStringLiteral("Use Preferences to fill in EMail Server Details."));
    int prints = 0;
    w->PrintDialog = [&](QPrinter&) {
        ++prints;
        return false;
    };
    ASSERT_TRUE(run("FilePrint"));
    EXPECT_EQ(prints, 1);
    ASSERT_TRUE(run("ReportDesign"));
    EXPECT_EQ(w->ViewMode(), 0);
    ASSERT_TRUE(run("ReportFilterData"));
    EXPECT_EQ(filters, 1);

    // Files and windows.
    const QString saved = dir.filePath("Week.vorlen_report");
    prompts.queueSaveAnswer(saved);
    ASSERT_TRUE(run("FileSave"));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(w->isWindowModified());
    prompts.queueSaveAnswer(dir.filePath("Copy"));
    ASSERT_TRUE(run("FileSaveAs"));
    EXPECT_TRUE(QFile::exists(dir.filePath("Copy.vorlen_report")));
    const int opens = prompts.openDialogs.size();
    ASSERT_TRUE(run("FileOpen")); // cancelled
    EXPECT_EQ(prompts.openDialogs.size(), opens + 1);

    // New (Ctrl+N) and New Window (Ctrl+Shift+N) each make a new window at +10, +10.
    const qint64 before = ksReports::LastReportWindowID();
    w->move(100, 50);
    ASSERT_TRUE(run("FileNew"));
    ASSERT_TRUE(run("FileNewWindow"));
    EXPECT_EQ(ksReports::LastReportWindowID(), before + 2);
    for (QWidget* tl : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ksReports*>(tl); r && r->WindowID > before) {
            f.windows.push_back(r);
            // +10, +10, as far as the screen's available area lets the window stand there.
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_TRUE(area.contains(r->frameGeometry()));
            EXPECT_EQ(r->pos().y(), 60);
            EXPECT_EQ(r->pos().x(), std::min(110, area.right() + 1 - r->frameGeometry().width()));
        }

    // Close Window: refused while a question is cancelled, then closes.
    panel->MarkChanged();
    w->UpdateToolbar();
    prompts.queueAnswer(platform::DialogButton::Cancel);
    ASSERT_TRUE(run("FileClose"));
    EXPECT_TRUE(f.engine().WindowIsOpen(w->ForegroundMark()));
    const QString mark = w->ForegroundMark();
    prompts.queueAnswer(platform::DialogButton::Alternate);
    ASSERT_TRUE(w->RunMenuItem("FileClose"));
    EXPECT_FALSE(f.engine().WindowIsOpen(mark));

    // Every bound command was checked above.
    QStringList unchecked = names;
    for (const QString& n : checked)
        unchecked.removeAll(n);
    EXPECT_TRUE(unchecked.isEmpty()) << unchecked.join(' ').toStdString();
}

// Report › Manage Stored Images... is there in every window, whatever the
// report, and each choice opens a window of its own, not modal, whose Add and
// Delete work on the stored-images folder.
TEST(ReportsCommands, StoredImagesOpensANewWindowEachTime)
{
    ReportsFixture f;
    FilePrompter prompts;
    ksReports::setOpeningDoc(true);
    ksReports* unbound = f.open(); // no data source
    ksReports::setOpeningDoc(false);
    unbound->EnableMenuItems();
    ASSERT_TRUE(unbound->MenuItem(QStringLiteral("ToolsStoredImages")));
    EXPECT_TRUE(unbound->MenuItem(QStringLiteral("ToolsStoredImages"))->isEnabled());

    ksReports* w = f.open();
    w->EnableMenuItems();
    QAction* item = w->MenuItem(QStringLiteral("ToolsStoredImages"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Manage Stored Images..."));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(w->MenuItem(QStringLiteral("ReportMenu"))->menu()->actions().contains(item));

    const QList<winImageViewer*> before = openImageViewers();
    item->trigger();
    item->trigger();
    QList<winImageViewer*> viewers = openImageViewers();
    for (winImageViewer* v : before)
        viewers.removeAll(v);
    ASSERT_EQ(viewers.size(), 2);
    EXPECT_NE(viewers[0], viewers[1]);
    for (winImageViewer* v : viewers) {
        EXPECT_EQ(v->windowModality(), Qt::NonModal);
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Manage Stored Images"));
    }

    // Add a picture in one, then delete it there.
    winImageViewer* v = viewers[0];
    const QList<QToolButton*> segments = v->segAddEditDelete1()->findChildren<QToolButton*>();
    ASSERT_EQ(segments.size(), 2);
    QTemporaryDir sources;
    const QString photo = QDir(sources.path()).filePath(QStringLiteral("photo.png"));
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(photo, "PNG"));
    prompts.openAnswers.push_back(photo);
    prompts.queueInputAnswer(QStringLiteral("Logo"));
    segments[0]->click();
    const QString stored = QDir(PreferencesModule::AppImageDirectory()).filePath(QStringLiteral("Logo.png"));
    EXPECT_TRUE(QFile::exists(stored));
    QStringList rows;
    for (int i = 0; i < v->lst()->topLevelItemCount(); ++i)
        rows << v->lst()->topLevelItem(i)->text(0);
    ASSERT_TRUE(rows.contains(QStringLiteral("Logo.png"))) << rows.join(' ').toStdString();
    v->lst()->setCurrentItem(v->lst()->topLevelItem(int(rows.indexOf(QStringLiteral("Logo.png")))));
    prompts.queueAnswer(platform::DialogButton::Alternate); // Delete
    segments[1]->click();
    EXPECT_FALSE(QFile::exists(stored));
    ASSERT_FALSE(prompts.dialogs().isEmpty());
    EXPECT_EQ(prompts.dialogs().back().defaultButton, platform::DialogButton::Cancel);
    for (int i = 0; i < v->lst()->topLevelItemCount(); ++i)
        EXPECT_NE(v->lst()->topLevelItem(i)->text(0), QStringLiteral("Logo.png"));

    for (winImageViewer* x : viewers)
        x->close(); // each deletes itself
}

TEST(ReportsCommands, ButtonsQueueOneEventPerRunAndStatusTexts)
{
    ReportsFixture f;
    ksReports::resetButtonEvents();
    ksReports* a = f.open();
    ksReports* b = f.open();
    int bandEditors = 0;
    a->btnBands()->click();
    a->btnBands()->click();
    b->btnBands()->click();
    for (auto* s : f.surfaces)
        bandEditors += s->bandEditors;
    EXPECT_EQ(bandEditors, 3); // the command runs on every press
    EXPECT_EQ(f.analytics->hits.count(QStringLiteral("event|Bands|App|0|Reports-Button")), 1);

    // Filter Data from the run view goes back to the design view first.
    int filterEditors = 0;
    a->ctlDesigner()->FilterEditor = [&](const auto&, auto&, const QStringList&) {
        ++filterEditors;
        EXPECT_EQ(a->ViewMode(), 0);
        return std::optional<OXB_PrintKit::DesignerCC::Conditions>();
    };
    a->SwitchView(1);
    a->btnFilterData()->click();
    EXPECT_EQ(a->ViewMode(), 0);
    EXPECT_EQ(filterEditors, 1);

    a->ctlDesigner()->MouseCoordinates(-5, 12);
    EXPECT_EQ(a->lblLoadStatus()->text(), QStringLiteral("(-5, 12)"));
    a->ctlDesigner()->BandCoordinates(QString(), 3, 4);
    EXPECT_EQ(a->lblBandCoordinates()->text(), QStringLiteral(" Band:   (3, 4)"));
    a->ctlDesigner()->BandCoordinates(QStringLiteral("Body"), 30, -4);
    EXPECT_EQ(a->lblBandCoordinates()->text(), QStringLiteral(" Band: Body  (30, -4)"));
}

TEST(ReportsHtmlExport, PageNamesArePaddedToThePageCount)
{
    ReportsFixture f;
    ksReports* w = f.open();
    int asked = 0;
    QTemporaryDir out;
    w->FolderDialog = [&](const QString&) {
        ++asked;
        return out.path();
    };
    w->HandleExportHTML(); // no document: no dialog
    EXPECT_EQ(asked, 0);

    w->ctlPreview()->ctlViewer()->setDocument(makeDocument(9));
    w->HandleExportHTML();
    w->ctlPreview()->ctlViewer()->setDocument(makeDocument(12));
    w->HandleExportHTML();
    QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 21); // page_1..page_9 stay beside page_01..page_12
    EXPECT_TRUE(files.contains("page_1.html"));
    EXPECT_TRUE(files.contains("page_01.html"));
    EXPECT_TRUE(files.contains("page_12.html"));
    QFile p12(QDir(out.path()).filePath("page_12.html"));
    ASSERT_TRUE(p12.open(QIODevice::ReadOnly));
    EXPECT_TRUE(p12.readAll().contains("Page 12 body"));
}

TEST(ReportsHtmlExport, AFailedPageWriteShowsOneMessageAndStops)
{
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    QTemporaryDir out;
    // page_2.html is a folder: it cannot be replaced by a page file.
    ASSERT_TRUE(QDir(out.path()).mkpath("page_2.html/keep"));
    w->FolderDialog = [&](const QString&) { return out.path(); };
    w->ctlPreview()->ctlViewer()->setDocument(makeDocument(3));
    w->HandleExportHTML();
    ASSERT_EQ(prompts.dialogs().size(), 1);
    EXPECT_EQ(prompts.dialogs().front().message, QStringLiteral("The HTML report could not be written."));
    EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath("page_1.html")));
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("page_3.html")));
}

// Ctrl+S and the HTML export on a full disk: the report file and the pages
// of the earlier export keep their bytes, each failure is told, and the
// window keeps its changed mark.
TEST(ReportsFullDisk, TheReportFileTheChangedMarkAndTheEarlierPagesStay)
{
    KS_RUN_IN_PRIVATE_MOUNTS();
    ReportsFixture f;
    FilePrompter prompts;
    ksReports* w = f.open();
    testsupport::FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const auto read = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    };
    const QString report = disk.filePath(QStringLiteral("Entries.vorlen_report"));
    prompts.queueSaveAnswer(report);
    f.surfaces.back()->UndoAdd(QStringLiteral("Add Text"));
    ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FileSave")));
    ASSERT_FALSE(w->isWindowModified());
    const QByteArray oldReport = read(report);
    ASSERT_TRUE(oldReport.startsWith('{'));
    const QStringList pages{QStringLiteral("page_1.html"), QStringLiteral("page_2.html")};
    for (const QString& page : pages) {
        QFile old(disk.filePath(page));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier " + page.toUtf8());
    }
    f.surfaces.back()->UndoAdd(QStringLiteral("Add Text"));
    w->EnableMenuItems();
    ASSERT_TRUE(w->isWindowModified());
    disk.fill();
    const QStringList files = disk.entries();

    ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FileSave")));
    EXPECT_TRUE(w->isWindowModified()) << "a failed save is not shown as saved";
    EXPECT_EQ(read(report), oldReport);
    ASSERT_EQ(prompts.dialogs().size(), 1);
    EXPECT_EQ(prompts.dialogs().back().message, QStringLiteral("The report could not be saved."));
    EXPECT_TRUE(prompts.dialogs().back().explanation.contains(QStringLiteral("No space left on device")))
        << prompts.dialogs().back().explanation.toStdString();

    w->FolderDialog = [&](const QString&) { return disk.path(); };
    w->ctlPreview()->ctlViewer()->setDocument(makeDocument(2));
    w->HandleExportHTML();
    ASSERT_EQ(prompts.dialogs().size(), 2);
    EXPECT_EQ(prompts.dialogs().back().message, QStringLiteral("The HTML report could not be written."));
    EXPECT_TRUE(prompts.dialogs().back().explanation.contains(QStringLiteral("No space left on device")))
        << prompts.dialogs().back().explanation.toStdString();
    for (const QString& page : pages)
        EXPECT_EQ(read(disk.filePath(page)), "earlier " + page.toUtf8());
    EXPECT_EQ(disk.entries(), files) << "no temporary file is left";
}

TEST(ReportsPrinting, RangeAndCopiesThroughQPrinter)
{
    ReportsFixture f;
    ksReports* w = f.open();
    QTemporaryDir out;
    w->ctlPreview()->ctlViewer()->setDocument(makeDocument(5));
    w->PageSetupDialog = [](platform::PrinterSetup&) { return true; };
    struct Case {
        int from, to, copies;
        QStringList pages; // in print order
    } cases[] = {
        {3, 99, 1, {"3", "4", "5"}},
        {1, 2, 2, {"1", "2", "1", "2"}},
        {0, 0, 1, {"1", "2", "3", "4", "5"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pdf = QDir(out.path()).filePath(QStringLiteral("p%1.pdf").arg(++n));
        w->PrintDialog = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setFromTo(c.from, c.to);
            printer.setCopyCount(c.copies);
            return true;
        };
        w->HandlePrint();
        const QString text = pdfText(pdf);
        QStringList printed;
        const QRegularExpression re(QStringLiteral("Page (\\d+) body"));
        for (auto it = re.globalMatch(text); it.hasNext();)
            printed << it.next().captured(1);
        EXPECT_EQ(printed, c.pages) << text.toStdString();
        // Page breaks only between pages: exactly one PDF page per printed page.
        EXPECT_EQ(text.count(QLatin1Char('\f')), c.pages.size());
    }
    // A cancelled print dialog writes nothing.
    const QString cancelled = QDir(out.path()).filePath("none.pdf");
    w->PrintDialog = [&](QPrinter& printer) {
        printer.setOutputFileName(cancelled);
        return false;
    };
    w->HandlePrint();
    EXPECT_FALSE(QFile::exists(cancelled));
}

// Page Setup gives a report without a set-up one of its own when confirmed;
// the report is marked only when the confirmed set-up differs from the one it
// holds.
TEST(ReportsPrinting, PageSetupCreatesTheReportsSetUpAndMarksOnlyWhenConfirmed)
{
    ReportsFixture f;
    ksReports* w = f.open();
    int maxResolution = 0;
    w->PageSetupDialog = [&](platform::PrinterSetup& setup) {
        maxResolution = setup.MaxVerticalResolution;
        return false;
    };
    w->HandlePrintSetup();
    EXPECT_EQ(maxResolution, ksReports::kPrintResolution);
    EXPECT_FALSE(w->ctlDesigner()->PrinterSetup()); // cancelled: the report keeps none
    EXPECT_FALSE(w->isWindowModified());
    w->PageSetupDialog = [](platform::PrinterSetup&) { return true; };
    w->HandlePrintSetup();
    ASSERT_TRUE(w->ctlDesigner()->PrinterSetup());
    EXPECT_EQ(w->ctlDesigner()->PrinterSetup()->MaxVerticalResolution, ksReports::kPrintResolution);
    EXPECT_FALSE(w->isWindowModified()); // confirmed as it was shown
    w->PageSetupDialog = [](platform::PrinterSetup& setup) {
        setup.setPrinterName(QStringLiteral("Office"));
        return true;
    };
    w->HandlePrintSetup();
    EXPECT_EQ(w->ctlDesigner()->PrinterSetup()->PrinterName(), QStringLiteral("Office"));
    EXPECT_TRUE(w->isWindowModified());
    w->UpdateToolbar(); // a later refresh keeps the mark
    EXPECT_TRUE(w->isWindowModified());
}

// Page Setup as the user meets it: the chosen page reaches the design and the
// saved file at once, as one undo step; Cancel leaves the report untouched,
// also a report without a set-up whose page the default one would not fit.
TEST(ReportsPrinting, ConfirmedPageSetupResizesTheDesignAndCancelChangesNothing)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    const QDir dir(f.folder());
    auto choose = [](QPageLayout::Orientation o) {
        return [o](platform::PrinterSetup& setup) {
            QPageLayout layout = setup.PageLayout();
            layout.setOrientation(o);
            setup.setPageLayout(layout);
            return true;
        };
    };
    const QString moved = QStringLiteral("Items have been moved to fit the new orientation");

    // Letter portrait → landscape.
    ksReports* w = f.open();
    OXB_PrintKit::DesignerCC* panel = w->ctlDesigner();
    ASSERT_EQ(designPage(*w), QSizeF(612, 792));
    w->PageSetupDialog = choose(QPageLayout::Landscape);
    ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
    EXPECT_EQ(designPage(*w), QSizeF(792, 612));
    EXPECT_TRUE(w->isWindowModified());
    ASSERT_EQ(panel->UndoCount(), 1);
    EXPECT_EQ(panel->UndoText(1), QStringLiteral("Page Size"));
    EXPECT_TRUE(prompts.messages().isEmpty()); // a wider page moves nothing
    const QString landscape = dir.filePath(QStringLiteral("Landscape.vorlen_report"));
    prompts.queueSaveAnswer(landscape);
    w->HandleSave();
    EXPECT_EQ(savedPageLayout(landscape), QSizeF(792, 612));

    // Back to portrait: the item beyond the new right edge is moved, with the
    // box, and one Undo brings page and item back.
    const qint64 itemsBefore = itemCount(*w);
    dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(panel->GetDesigner())->Canvas()->AddField(QStringLiteral("entries.entry"));
    ASSERT_EQ(itemCount(*w), itemsBefore + 1);
    OXB_PrintKit::PrintItemPtr item = itemAt(*w, itemsBefore);
    ASSERT_TRUE(item);
    item->setWidth(100);
    item->setLeft(560); // inside 720 points of band, beyond 540
    const qint64 undoBefore = panel->UndoCount();
    w->PageSetupDialog = choose(QPageLayout::Portrait);
    ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
    EXPECT_EQ(designPage(*w), QSizeF(612, 792));
    EXPECT_LE(itemAt(*w, itemsBefore)->Left() + 100, 540);
    EXPECT_EQ(prompts.messages(), QStringList{moved});
    EXPECT_EQ(panel->UndoCount(), undoBefore + 1);
    w->HandleUndo();
    EXPECT_EQ(designPage(*w), QSizeF(792, 612));
    EXPECT_EQ(itemAt(*w, itemsBefore)->Left(), 560);

    // That landscape report, saved without a set-up and opened in another
    // window: Cancel adds no set-up, moves nothing, shows no box, leaves no
    // mark and no undo step.
    w->HandleSave();
    QFile file(landscape);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(file.readAll().toStdString());
    file.close();
    ASSERT_TRUE(j.contains("Setup"));
    j.erase("Setup");
    const QString bare = dir.filePath(QStringLiteral("Bare.vorlen_report"));
    QFile out(bare);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(j.dump()));
    out.close();
    ksReports* other = f.open();
    other->OpenDocument(bare);
    ASSERT_EQ(designPage(*other), QSizeF(792, 612));
    ASSERT_FALSE(other->ctlDesigner()->PrinterSetup());
    ASSERT_FALSE(other->isWindowModified());
    const QString before = other->ctlDesigner()->BuildReportJSON().ToString();
    const qsizetype boxes = prompts.messages().size();
    other->PageSetupDialog = [](platform::PrinterSetup&) { return false; };
    ASSERT_TRUE(other->RunMenuItem(QStringLiteral("FilePageSetup")));
    EXPECT_FALSE(other->ctlDesigner()->PrinterSetup());
    EXPECT_EQ(other->ctlDesigner()->BuildReportJSON().ToString(), before);
    EXPECT_EQ(other->ctlDesigner()->UndoCount(), 0);
    EXPECT_FALSE(other->isWindowModified());
    EXPECT_EQ(prompts.messages().size(), boxes);
    other->UpdateToolbar(); // and a later refresh finds nothing to mark
    EXPECT_FALSE(other->isWindowModified());
}

// Undo and Redo of a confirmed Page Setup, from the keys, bring back the
// printer set-up that went with the design they restore: the one a save
// writes, printing uses and the next Page Setup starts from. Other steps carry
// the set-up through.
TEST(ReportsPrinting, UndoAndRedoOfPageSetupBringBackItsPrinterSetUp)
{
    struct Case {
        const char* name;
        bool portraitSetUpFirst; // else the report has no set-up
        QString before;
    };
    const Case cases[] = {
        {"a report without a set-up", false, QStringLiteral("none")},
        {"a report with a portrait set-up", true, QStringLiteral("portrait")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsFixture f(true);
        FilePrompter prompts;
        const QString file = QDir(f.folder()).filePath(QStringLiteral("Turned.vorlen_report"));
        ksReports* w = f.open();
        OXB_PrintKit::DesignerCC* panel = w->ctlDesigner();
        auto* canvas = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(panel->GetDesigner())->Canvas();
        // The orientation each Page Setup dialog opens on; it answers with the
        // chosen one, or cancels without one.
        QStringList opened;
        std::optional<QPageLayout::Orientation> choice;
        w->PageSetupDialog = [&](platform::PrinterSetup& setup) {
            opened << (setup.Landscape() ? QStringLiteral("landscape") : QStringLiteral("portrait"));
            if (!choice)
                return false;
            QPageLayout layout = setup.PageLayout();
            layout.setOrientation(*choice);
            setup.setPageLayout(layout);
            return true;
        };
        auto pageSetup = [&](std::optional<QPageLayout::Orientation> o) {
            choice = o;
            EXPECT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
        };
        auto written = [&] { return nlohmann::ordered_json::parse(panel->BuildReportJSON().ToString().toStdString()); };
        auto printsOn = [&] {
            const platform::PrinterSetupPtr setup = panel->PrinterSetup();
            return !setup ? QStringLiteral("none") : setup->Landscape() ? QStringLiteral("landscape") : QStringLiteral("portrait");
        };
        if (c.portraitSetUpFirst) {
            pageSetup(QPageLayout::Portrait);
            prompts.queueSaveAnswer(file);
            w->HandleSave(); // the saved design, set-up included, is the base
            ASSERT_EQ(setupOrientationOf(savedJson(file)), QStringLiteral("portrait"));
        }
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        auto undo = [&] { QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier); };
        auto redo = [&] { QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };
        auto expectDesign = [&](const QString& setup, QSizeF page) {
            const nlohmann::ordered_json j = written();
            EXPECT_EQ(setupOrientationOf(j), setup);
            EXPECT_EQ(pageLayoutOf(j), page);
            EXPECT_EQ(designPage(*w), page);
            EXPECT_EQ(printsOn(), setup);
        };
        const QSizeF portrait(612, 792), landscape(792, 612);
        expectDesign(c.before, portrait);

        pageSetup(QPageLayout::Landscape);
        expectDesign(QStringLiteral("landscape"), landscape);
        const qint64 items = itemCount(*w);
        canvas->AddField(QStringLiteral("entries.entry"));
        ASSERT_EQ(itemCount(*w), items + 1);

        undo(); // the field goes; the set-up stays
        EXPECT_EQ(itemCount(*w), items);
        expectDesign(QStringLiteral("landscape"), landscape);
        undo(); // the page setup goes
        expectDesign(c.before, portrait);
        opened.clear();
        pageSetup(std::nullopt);
        EXPECT_EQ(opened, QStringList{QStringLiteral("portrait")});

        redo();
        expectDesign(QStringLiteral("landscape"), landscape);
        opened.clear();
        pageSetup(std::nullopt);
        EXPECT_EQ(opened, QStringList{QStringLiteral("landscape")});
        redo(); // the field comes back on the landscape page
        EXPECT_EQ(itemCount(*w), items + 1);
        expectDesign(QStringLiteral("landscape"), landscape);

        undo();
        undo();
        if (!c.portraitSetUpFirst)
            prompts.queueSaveAnswer(file);
        w->HandleSave();
        EXPECT_EQ(setupOrientationOf(savedJson(file)), c.before);
        EXPECT_EQ(savedPageLayout(file), portrait);
    }
}

// A confirmed Page Setup is a step of the history like any other: undone
// back to the saved design, the window is unmarked and closes without the
// question; redone, it is marked again.
TEST(ReportsPrinting, UndoingAPageSetupBackToTheSavedDesignClearsTheMark)
{
    struct Case {
        const char* name;
        bool savedWithSetUp;
    };
    const Case cases[] = {
        {"saved without a set-up", false},
        {"saved with a portrait set-up", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsFixture f(true);
        FilePrompter prompts;
        ksReports* w = f.open();
        auto* canvas = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w->ctlDesigner()->GetDesigner())->Canvas();
        QPageLayout::Orientation choice = QPageLayout::Portrait;
        w->PageSetupDialog = [&](platform::PrinterSetup& setup) {
            QPageLayout layout = setup.PageLayout();
            layout.setOrientation(choice);
            setup.setPageLayout(layout);
            return true;
        };
        if (c.savedWithSetUp) {
            ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
        }
        prompts.queueSaveAnswer(QDir(f.folder()).filePath(QStringLiteral("Turned.vorlen_report")));
        w->HandleSave();
        ASSERT_FALSE(w->isWindowModified());
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));

        choice = QPageLayout::Landscape;
        ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
        EXPECT_EQ(designPage(*w), QSizeF(792, 612));
        EXPECT_TRUE(w->isWindowModified());

        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(designPage(*w), QSizeF(612, 792));
        EXPECT_FALSE(w->isWindowModified());
        EXPECT_FALSE(w->ctlDesigner()->IsChanged()); // closing has nothing to ask

        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(designPage(*w), QSizeF(792, 612));
        EXPECT_TRUE(w->isWindowModified());
    }
}

// A report opened in a window drops the set-up of the report shown before
// when it brings none of its own, so saving it writes none.
TEST(ReportsPrinting, AReportWithoutASetUpDoesNotTakeThePreviousOnes)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    const QDir dir(f.folder());
    const QString plain = dir.filePath(QStringLiteral("Plain.vorlen_report"));
    {
        ksReports* first = f.open();
        prompts.queueSaveAnswer(plain);
        first->HandleSave();
        ASSERT_FALSE(savedJson(plain).contains("Setup"));
    }
    ksReports* w = f.open();
    w->PageSetupDialog = [](platform::PrinterSetup& setup) {
        QPageLayout layout = setup.PageLayout();
        layout.setOrientation(QPageLayout::Landscape);
        setup.setPageLayout(layout);
        return true;
    };
    ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
    prompts.queueSaveAnswer(dir.filePath(QStringLiteral("Wide.vorlen_report")));
    w->HandleSave();
    ASSERT_FALSE(w->isWindowModified());
    w->OpenDocument(plain);
    EXPECT_FALSE(w->ctlDesigner()->PrinterSetup());
    EXPECT_EQ(designPage(*w), QSizeF(612, 792));
    w->ctlDesigner()->MarkChanged();
    w->HandleSave();
    const nlohmann::ordered_json saved = savedJson(plain);
    EXPECT_FALSE(saved.contains("Setup"));
    EXPECT_EQ(saved["PageLayout"]["PageWidth"].get<double>(), 612);
}

TEST(ReportsToolbar, FourteenNamedItemsFollowedByName)
{
    ReportsFixture f;
    ksReports* w = f.open();
    ReportsToolbar* bar = w->ReportsToolbar1();
    ASSERT_TRUE(bar);
    QStringList names;
    for (QAction* item : bar->Items()) {
        names << item->objectName();
        EXPECT_TRUE(item->isEnabled() || item->objectName() == "SaveReport") << item->objectName().toStdString();
        EXPECT_TRUE(item->icon().isNull());
    }
    EXPECT_EQ(names, (QStringList{"NewReport", "ToolItem1", "OpenReport", "SaveReport", "ToolItem2", "PageSetup", "Print",
                                  "ToolItem3", "Bands", "Relations", "Styles", "ToolItem4", "FlexSpaceDesign",
                                  "DesignFilterRun"}));
    using S = ReportsToolbar::ItemStyle;
    for (int i : {1, 4, 7, 11}) {
        EXPECT_EQ(ReportsToolbar::StyleOf(bar->Items()[i]), S::Separator);
        EXPECT_EQ(bar->Items()[i]->text(), QStringLiteral("Untitled"));
    }
    EXPECT_EQ(ReportsToolbar::StyleOf(bar->Items()[12]), S::FlexibleSpace);
    EXPECT_EQ(ReportsToolbar::StyleOf(bar->PageSetup), S::DropDown);
    EXPECT_FALSE(bar->PageSetup->menu());
    EXPECT_EQ(bar->SaveReport->text(), QStringLiteral("Save Report"));
    EXPECT_EQ(bar->ItemNamed(QStringLiteral("pagesetup")), bar->PageSetup);
    EXPECT_FALSE(bar->ItemNamed(QStringLiteral("Run")));
    EXPECT_FALSE(bar->ItemNamed(QStringLiteral("FilterData")));

    // Never shown, never enabled, however the window changes.
    w->show();
    w->SwitchView(1);
    w->SwitchView(0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->isEnabled());

    // Without a data source the update disables the commands that need one.
    ksReports::setOpeningDoc(true);
    ksReports* none = f.open();
    ksReports::setOpeningDoc(false);
    none->UpdateToolbar();
    ReportsToolbar* nb = none->ReportsToolbar1();
    for (QAction* item : {nb->NewReport, nb->Relations, nb->Bands, nb->PageSetup, nb->SaveReport})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    for (QAction* item : {nb->OpenReport, nb->Styles, nb->DesignFilterRun})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    // Connected: enabled again; Print follows a finished run's document.
    w->UpdateToolbar();
    EXPECT_TRUE(bar->Bands->isEnabled());
    EXPECT_TRUE(bar->SaveReport->isEnabled());
    w->ctlPreview_ReportFinished();
    EXPECT_FALSE(bar->Print->isEnabled());
    w->ctlPreview()->ctlViewer()->setDocument(makeDocument(1));
    w->ctlPreview_ReportFinished();
    EXPECT_TRUE(bar->Print->isEnabled());
}

TEST(ReportsCommands, StylesButtonOpensTheStyleEditorOnTheDesignPage)
{
    ReportsFixture f(true);
    ModalAnswerer modals;
    ksReports* w = f.open();
    w->show();
    QPushButton* styles = w->btnStyles();
    ASSERT_TRUE(styles);
    EXPECT_EQ(styles->text(), QStringLiteral("Styles"));
    EXPECT_TRUE(styles->isVisible());
    EXPECT_TRUE(styles->isEnabled());
    // It stands in the button row, clear of its neighbours.
    EXPECT_FALSE(styles->geometry().intersects(w->btnFilterData()->geometry()));
    EXPECT_FALSE(styles->geometry().intersects(w->btnPrint()->geometry()));
    w->SwitchView(1);
    QTest::mouseClick(styles, Qt::LeftButton);
    EXPECT_EQ(modals.opened, QStringList{"OXB_PrintKit::winStyleEditor"});
    EXPECT_EQ(w->ViewMode(), 0);
    EXPECT_FALSE(w->isWindowModified()) << "closed without a change, the report is as it was";
}

TEST(ReportsCommands, MarginsDialogChangesThePageMarginsAsOneUndoStep)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    w->show();
    OXB_PrintKit::IDesignSurface* surface = w->ctlDesigner()->GetDesigner();
    const double right = surface->RightMargin();
    const qint64 undo = w->ctlDesigner()->UndoCount();
    // The user types a new left margin, blanks the bottom one, presses Return
    // (refused), fills it in and presses Return again.
    QStringList shown;
    int step = 0;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* d = qobject_cast<OXB_PropertyListKit::dlgMargins*>(QApplication::activeModalWidget());
        if (!d)
            return;
        if (step == 0) {
            shown << d->txtLeft()->text() << d->txtRight()->text();
            d->txtLeft()->selectAll();
            QTest::keyClicks(d->txtLeft(), QStringLiteral("54"));
            d->txtBottom()->clear();
            QTest::keyClick(d->txtBottom(), Qt::Key_Return);
            step = 1;
        } else if (step == 1) {
            QTest::keyClicks(d->txtBottom(), QStringLiteral("18"));
            QTest::keyClick(d->txtBottom(), Qt::Key_Return);
            step = 2;
        }
    });
    user.start();
    w->HandleChangeMargins();
    user.stop();
    EXPECT_EQ(step, 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], QString::number(right, 'f', 1));
    ASSERT_EQ(prompts.dialogs().size(), 1); // the blank field, once
    EXPECT_EQ(prompts.dialogs().front().explanation, QStringLiteral("Invalid Margin"));
    EXPECT_EQ(surface->LeftMargin(), 54);
    EXPECT_EQ(surface->BottomMargin(), 18);
    EXPECT_EQ(surface->RightMargin(), right);
    EXPECT_EQ(w->ctlDesigner()->UndoCount(), undo + 1);
    EXPECT_TRUE(w->isWindowModified());
    w->HandleUndo();
    EXPECT_NE(surface->LeftMargin(), 54);

    // Escape changes nothing.
    QTimer escape;
    escape.setInterval(20);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<OXB_PropertyListKit::dlgMargins*>(QApplication::activeModalWidget()))
            QTest::keyClick(d, Qt::Key_Escape);
    });
    escape.start();
    const double left = surface->LeftMargin();
    const qint64 before = w->ctlDesigner()->UndoCount();
    w->HandleChangeMargins();
    escape.stop();
    EXPECT_EQ(surface->LeftMargin(), left);
    EXPECT_EQ(w->ctlDesigner()->UndoCount(), before);
}

namespace {

OXB_PrintKit::DesignCanvas* canvasIn(ksReports& w)
{
    auto* s = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(w.ctlDesigner()->GetDesigner());
    return s ? s->Canvas() : nullptr;
}

OXB_PrintKit::BandPtr headerOf(ksReports& w)
{
    for (const auto& b : w.ctlDesigner()->Bands())
        if (b && b->BandType() == QLatin1String("Header"))
            return b;
    return nullptr;
}

std::shared_ptr<OXB_PrintKit::PrintText> textWith(const OXB_PrintKit::BandPtr& band, const QString& data)
{
    for (const auto& item : band->Items())
        if (auto text = std::dynamic_pointer_cast<OXB_PrintKit::PrintText>(item))
            if (text->Data == data)
                return text;
    return nullptr;
}

// What a text item looks like.
QString lookOf(const OXB_PrintKit::PrintText& t)
{
    return QStringLiteral("%1 %2pt bold=%3 italic=%4 underline=%5 align=%6 fore=%7 fill=%8")
        .arg(t.TextFont).arg(t.TextSize).arg(t.Bold).arg(t.Italic).arg(t.Underline).arg(t.Alignment)
        .arg(t.ForeColor().name(QColor::HexArgb), t.FillColor().name(QColor::HexArgb));
}

// The items of the band that the last paste made (they are selected).
QList<std::shared_ptr<OXB_PrintKit::PrintText>> pastedTexts(ksReports& w)
{
    QList<std::shared_ptr<OXB_PrintKit::PrintText>> out;
    for (const auto& item : canvasIn(w)->SelectedItems())
        if (auto text = std::dynamic_pointer_cast<OXB_PrintKit::PrintText>(item))
            out << text;
    return out;
}

} // namespace

// A text item's own look (changed on the item, never saved into a style)
// travels with it: pasted into the same report, another window, and another
// window after the copied report was closed.
TEST(ReportsCommands, APastedTextItemLooksLikeTheCopiedOne)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* a = f.open();
    a->show();
    const auto title = textWith(headerOf(*a), QStringLiteral("Report Title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->TextSize, 16);
    EXPECT_TRUE(title->Bold);
    EXPECT_EQ(title->Alignment, 2);
    title->Italic = true;
    title->setForeColor(QColor(0xC0, 0x10, 0x20));
    const QString look = lookOf(*title);

    canvasIn(*a)->DeselectAllItems();
    canvasIn(*a)->SelectItem(title);
    ASSERT_TRUE(a->RunMenuItem(QStringLiteral("EditCopy")));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(QStringLiteral("VorlenClipboardType")));
    EXPECT_FALSE(data->data(QStringLiteral("VorlenClipboardType")).contains("\"DefaultStyle\""))
        << data->data(QStringLiteral("VorlenClipboardType")).toStdString();
    EXPECT_EQ(lookOf(*title), look);  // copying changes nothing of the original's look

    ASSERT_TRUE(a->RunMenuItem(QStringLiteral("EditPaste")));
    ASSERT_EQ(pastedTexts(*a).size(), 1);
    EXPECT_NE(pastedTexts(*a)[0], title);
    EXPECT_EQ(lookOf(*pastedTexts(*a)[0]), look);
    EXPECT_EQ(pastedTexts(*a)[0]->Data, QStringLiteral("Report Title"));

    ksReports* b = f.open();
    b->show();
    canvasIn(*b)->SelectBand(headerOf(*b));
    ASSERT_TRUE(b->RunMenuItem(QStringLiteral("EditPaste")));
    ASSERT_EQ(pastedTexts(*b).size(), 1);
    EXPECT_EQ(lookOf(*pastedTexts(*b)[0]), look);

    // The copied report closes (its changes thrown away); the clipboard still pastes the same look.
    prompts.queueAnswer(platform::DialogButton::Alternate);
    ASSERT_TRUE(tryClose(a));
    delete a;
    ksReports* c = f.open();
    c->show();
    canvasIn(*c)->SelectBand(headerOf(*c));
    ASSERT_TRUE(c->RunMenuItem(QStringLiteral("EditPaste")));
    ASSERT_EQ(pastedTexts(*c).size(), 1);
    EXPECT_EQ(lookOf(*pastedTexts(*c)[0]), look);
    EXPECT_EQ(pastedTexts(*c)[0]->Left(), 5);  // the copied place, 5 to the right and down
}

namespace {

QList<std::shared_ptr<OXB_PrintKit::PrintText>> textsOf(ksReports& w)
{
    QList<std::shared_ptr<OXB_PrintKit::PrintText>> out;
    for (const auto& b : w.ctlDesigner()->Bands())
        for (const auto& item : b->Items())
            if (auto text = std::dynamic_pointer_cast<OXB_PrintKit::PrintText>(item))
                out << text;
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

namespace {

// Puts a style "KsText" (Arial 10, regular) in the sheet, gives it to every
// text of the window's report, saves the report to file and opens it again.
void saveWithKsText(ReportsFixture& f, FilePrompter& prompts, ksReports& w, QString& file)
{
    using namespace OXB_PrintKit;
    auto ks = PrintStyle::Create();
    ks->Name = QStringLiteral("KsText");
    ks->Type = QStringLiteral("Text");
    ks->TextFont = QStringLiteral("Arial");
    ks->TextSize = 10;
    EnsureDictStyles().setValue(ks->Name, ks);
    const auto texts = textsOf(w);
    ASSERT_GE(texts.size(), 3);
    for (const auto& t : texts)
        t->ApplyStyle(ks);
    file = QDir(f.folder()).filePath(QStringLiteral("Styled.vorlen_report"));
    prompts.queueSaveAnswer(file);
    w.HandleSave();
    ASSERT_TRUE(QFile::exists(file));
    w.OpenDocument(file);
    ASSERT_EQ(textsOf(w).size(), texts.size());
}

// Styles, "KsText", Edit, Size 16 (or the size given), Bold, Save, Done, in
// the real style editor. False when the editor never came up.
bool editKsTextInTheStyleEditor(ksReports& w, const QString& size = QStringLiteral("16"))
{
    using namespace OXB_PrintKit;
    bool edited = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* e = qobject_cast<winStyleEditor*>(QApplication::activeModalWidget());
        if (!e || edited)
            return;
        edited = true;
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < e->lst()->topLevelItemCount(); ++i)
            if (e->lst()->topLevelItem(i)->text(0) == QLatin1String("KsText"))
                row = e->lst()->topLevelItem(i);
        ASSERT_TRUE(row);
        QTest::mouseClick(e->lst()->viewport(), Qt::LeftButton, Qt::NoModifier, e->lst()->visualItemRect(row).center());
        QTest::mouseClick(e->segAddEditDelete()->button(1), Qt::LeftButton);
        e->tfSize()->setFocus();
        e->tfSize()->selectAll();
        QTest::keyClick(e->tfSize(), Qt::Key_Backspace);
        QTest::keyClicks(e->tfSize(), size);
        QTest::mouseClick(e->cbBold(), Qt::LeftButton);
        QTest::mouseClick(e->btnSave(), Qt::LeftButton);
        QTest::mouseClick(e->btnDone(), Qt::LeftButton);
    });
    user.start();
    w.HandleStyles();
    user.stop();
    return edited;
}

// The "Styles" array of a saved report.
OXB_PrintKit::StyleDictionary savedStyles(const QByteArray& saved)
{
    const platform::JSONItem report = platform::JSONItem::parse(saved);
    return OXB_PrintKit::StyleDictionary::FromJSON(platform::JSONItem::fromVariant(report.Value(QStringLiteral("Styles"))), false);
}

// The style names the items of a saved report give, in file order.
QStringList savedItemStyleNames(const QByteArray& saved)
{
    static const QRegularExpression styleRef(QStringLiteral("\"style\"\\s*:\\s*\"([^\"]*)\""));
    QStringList named;
    for (auto it = styleRef.globalMatch(QString::fromUtf8(saved)); it.hasNext();)
        named << it.next().captured(1);
    return named;
}

} // namespace

// Styles, "KsText", Edit, Size 16, Bold, Save, Done: the texts that use the
// style show it, the window is marked, and the saved file keeps the name.
TEST(ReportsCommands, AStyleEditedInTheStyleEditorReachesItsItemsAndTheSavedFile)
{
    using namespace OXB_PrintKit;
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    w->show();
    QString file;
    ASSERT_NO_FATAL_FAILURE(saveWithKsText(f, prompts, *w, file));
    const auto texts = textsOf(*w);
    EXPECT_FALSE(w->isWindowModified());

    const QStringList sheetBefore = DictStyles()->Keys();

    ASSERT_TRUE(editKsTextInTheStyleEditor(*w));

    for (const auto& t : textsOf(*w)) {
        SCOPED_TRACE(t->Data.toStdString());
        EXPECT_EQ(t->VorlenStyle, QStringLiteral("KsText"));
        EXPECT_EQ(t->TextSize, 16);
        EXPECT_TRUE(t->Bold);
    }
    EXPECT_TRUE(w->isWindowModified());

    w->HandleSave();
    EXPECT_FALSE(w->isWindowModified());
    const QByteArray saved = fileBytes(file);
    const StyleDictionary styles = savedStyles(saved);
    ASSERT_TRUE(styles.HasKey(QStringLiteral("KsText"))) << saved.toStdString();
    EXPECT_EQ(styles.Lookup(QStringLiteral("KsText"))->TextSize, 16);
    EXPECT_TRUE(styles.Lookup(QStringLiteral("KsText"))->Bold);
    EXPECT_EQ(savedItemStyleNames(saved), QStringList(texts.size(), QStringLiteral("KsText")));

    // Opened again: the texts show the edited style, and Styles lists no
    // copy under a derived name.
    w->OpenDocument(file);
    for (const auto& t : textsOf(*w))
        EXPECT_EQ(t->TextSize, 16) << t->Data.toStdString();
    EXPECT_EQ(DictStyles()->Keys(), sheetBefore);
    EnsureDictStyles().Remove(QStringLiteral("KsText"));
}

// A style edit in the style editor is one "Styles" step of the history: Undo
// brings back the sheet's style with the items' looks, so a save keeps the
// style's name; Redo brings the edited style back to both. Undone with an
// earlier nudge, the items still name the style.
TEST(ReportsCommands, UndoAndRedoOfAStyleEditBringBackTheStyleWithItsItems)
{
    using namespace OXB_PrintKit;
    struct Case {
        const char* name;
        bool nudgeFirst;
    };
    const Case cases[] = {
        {"the style edit alone", false},
        {"a nudge, then the style edit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsFixture f(true);
        FilePrompter prompts;
        ksReports* w = f.open();
        QString file;
        ASSERT_NO_FATAL_FAILURE(saveWithKsText(f, prompts, *w, file));
        const qsizetype textCount = textsOf(*w).size();
        w->show();
        // The window takes the keys again once the editor has closed.
        auto activate = [&] {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            return QTest::qWaitForWindowActive(w);
        };
        ASSERT_TRUE(activate());
        DesignCanvas* canvas = canvasIn(*w);
        // The date has room on its right.
        std::shared_ptr<PrintText> date;
        for (const auto& t : textsOf(*w))
            if (t->Data == QLatin1String("Printed: //"))
                date = t;
        ASSERT_TRUE(date);
        const QString nudged = date->UID();
        auto leftOfNudged = [&] {
            for (const auto& t : textsOf(*w))
                if (t->UID() == nudged)
                    return t->Left();
            return -1.0;
        };
        const double savedLeft = leftOfNudged();
        const int steps = c.nudgeFirst ? 2 : 1;
        if (c.nudgeFirst) {
            canvas->SelectItem(date);
            canvas->setFocus();
            QTest::keyClick(canvas, Qt::Key_Right);
            ASSERT_EQ(leftOfNudged(), savedLeft + 1);
        }

        ASSERT_TRUE(editKsTextInTheStyleEditor(*w));
        w->EnableMenuItems();
        EXPECT_EQ(w->MenuItem(QStringLiteral("EditUndo"))->text(), QStringLiteral("Undo Styles"));
        ASSERT_TRUE(activate());

        // The sheet's style and the texts have these looks, and what a save
        // writes names the style with them for every text.
        auto expectWritten = [&](const QByteArray& written, qint64 size, bool bold) {
            const StyleDictionary styles = savedStyles(written);
            ASSERT_TRUE(styles.HasKey(QStringLiteral("KsText"))) << written.toStdString();
            EXPECT_EQ(styles.Lookup(QStringLiteral("KsText"))->TextSize, size);
            EXPECT_EQ(styles.Lookup(QStringLiteral("KsText"))->Bold, bold);
            EXPECT_EQ(savedItemStyleNames(written), QStringList(textCount, QStringLiteral("KsText")));
        };
        auto expectKsText = [&](qint64 size, bool bold) {
            const PrintStylePtr sheet = DictStyles()->Lookup(QStringLiteral("KsText"));
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->TextSize, size);
            EXPECT_EQ(sheet->Bold, bold);
            for (const auto& t : textsOf(*w)) {
                SCOPED_TRACE(t->Data.toStdString());
                EXPECT_EQ(t->VorlenStyle, QStringLiteral("KsText"));
                EXPECT_EQ(t->TextSize, size);
                EXPECT_EQ(t->Bold, bold);
            }
            expectWritten(w->ctlDesigner()->BuildReportJSON().ToString().toUtf8(), size, bold);
        };
        auto undo = [&] {
            for (int i = 0; i < steps; ++i)
                QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        };
        auto redo = [&] {
            for (int i = 0; i < steps; ++i)
                QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        };

        undo();
        EXPECT_EQ(leftOfNudged(), savedLeft);
        EXPECT_FALSE(w->isWindowModified()); // back to the saved design
        expectKsText(10, false);

        redo();
        EXPECT_EQ(leftOfNudged(), c.nudgeFirst ? savedLeft + 1 : savedLeft);
        EXPECT_TRUE(w->isWindowModified());
        expectKsText(16, true);

        // Saved once undone again, the file keeps the style's name.
        undo();
        ASSERT_TRUE(QFile::remove(file));
        w->HandleSave();
        expectWritten(fileBytes(file), 10, false);
        EnsureDictStyles().Remove(QStringLiteral("KsText"));
    }
}

namespace {

// The style sheet as it was, back when the test is done.
struct SheetKept {
    OXB_PrintKit::StyleSnapshot before = OXB_PrintKit::EnsureDictStyles().Snapshot();
    ~SheetKept()
    {
        OXB_PrintKit::StyleDictionary& sheet = OXB_PrintKit::EnsureDictStyles();
        sheet.Clear();
        for (const QString& name : before->Keys())
            sheet.setValue(name, before->Lookup(name)->Clone());
    }
};

// Styles, select the style, Edit, the change, Save, Done, in the real style
// editor. False when the editor never came up or did not list the style.
bool editInTheStyleEditor(ksReports& w, const QString& style, const std::function<void(OXB_PrintKit::winStyleEditor&)>& change)
{
    using namespace OXB_PrintKit;
    bool edited = false, listed = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* e = qobject_cast<winStyleEditor*>(QApplication::activeModalWidget());
        if (!e || edited)
            return;
        edited = true;
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < e->lst()->topLevelItemCount(); ++i)
            if (e->lst()->topLevelItem(i)->text(0) == style)
                row = e->lst()->topLevelItem(i);
        listed = row;
        if (row) {
            QTest::mouseClick(e->lst()->viewport(), Qt::LeftButton, Qt::NoModifier, e->lst()->visualItemRect(row).center());
            QTest::mouseClick(e->segAddEditDelete()->button(1), Qt::LeftButton);
            change(*e);
            QTest::mouseClick(e->btnSave(), Qt::LeftButton);
        }
        QTest::mouseClick(e->btnDone(), Qt::LeftButton);
    });
    user.start();
    w.HandleStyles();
    user.stop();
    return edited && listed;
}

} // namespace

// A new report's texts each carry a style of their own look: the title
// (16 pt, bold, centred), the date and the page number (right-aligned) keep
// their looks, and a style edited in the style editor restyles exactly the
// texts that show it, on a new report as on a saved one. The edit is one
// "Styles" step, and it is in the saved file and in the report opened again,
// in this run and in a new one (whose new report knows only the seed).
TEST(ReportsCommands, AStyleEditedOnANewReportReachesExactlyItsItemsAndTheSavedFile)
{
    using namespace OXB_PrintKit;
    const auto tickBold = [](winStyleEditor& e) { QTest::mouseClick(e.cbBold(), Qt::LeftButton); };
    const auto tickItalic = [](winStyleEditor& e) { QTest::mouseClick(e.cbItalic(), Qt::LeftButton); };
    struct Case {
        const char* name;
        const char* showing; // the text whose style is edited
        std::function<void(winStyleEditor&)> change;
        bool bold; // the edit makes bold, else italic
        bool field; // a field added first, which new items' DefaultStyle styles
    };
    const Case cases[] = {
        {"the date's style, Bold", "Printed: //", tickBold, true, false},
        {"the date's style, Italic", "Printed: //", tickItalic, false, false},
        {"the page number's style, Bold", "Page #### of %%%%", tickBold, true, false},
        {"the title's style, Italic", "Report Title", tickItalic, false, false},
        {"DefaultStyle, which a new field shows, Bold", "entries.entry", tickBold, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetKept kept;
        ReportsFixture f(true);
        FilePrompter prompts;
        ksReports* w = f.open();
        w->show();
        if (c.field) {
            canvasIn(*w)->AddField(QStringLiteral("entries.entry"));
            std::shared_ptr<PrintText> field;
            for (const auto& t : textsOf(*w))
                if (t->Data.contains(QLatin1String("entries.entry")))
                    field = t;
            ASSERT_TRUE(field);
            EXPECT_EQ(field->VorlenStyle, QStringLiteral("DefaultStyle"));
        }

        // The new report's texts as they start: their own looks, each under
        // a name of its own.
        const auto texts = textsOf(*w);
        const qsizetype count = c.field ? 4 : 3;
        ASSERT_EQ(texts.size(), count);
        QMap<QString, QString> looks, styles;
        std::shared_ptr<PrintText> edited;
        for (const auto& t : texts) {
            SCOPED_TRACE(t->Data.toStdString());
            looks[t->UID()] = lookOf(*t);
            styles[t->UID()] = t->VorlenStyle;
            if (t->Data.contains(QLatin1String(c.showing)))
                edited = t;
        }
        ASSERT_TRUE(edited);
        const auto title = textWith(headerOf(*w), QStringLiteral("Report Title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->TextSize, 16);
        EXPECT_TRUE(title->Bold);
        EXPECT_EQ(title->Alignment, 2);
        for (const auto& t : texts)
            if (t->Data == QLatin1String("Page #### of %%%%")) {
                EXPECT_EQ(t->Alignment, 3);
            }
        QSet<QString> distinct(styles.begin(), styles.end());
        EXPECT_EQ(distinct.size(), count) << "as many styles as looks";
        ASSERT_EQ(w->isWindowModified(), c.field);

        const QString style = edited->VorlenStyle;
        ASSERT_TRUE(editInTheStyleEditor(*w, style, c.change));
        EXPECT_TRUE(w->isWindowModified());
        w->EnableMenuItems();
        EXPECT_EQ(w->MenuItem(QStringLiteral("EditUndo"))->text(), QStringLiteral("Undo Styles"));
        for (const auto& t : textsOf(*w)) {
            SCOPED_TRACE(t->Data.toStdString());
            EXPECT_EQ(t->VorlenStyle, styles[t->UID()]);
            if (t != edited) {
                EXPECT_EQ(lookOf(*t), looks[t->UID()]) << "a text of another style";
                continue;
            }
            EXPECT_TRUE(c.bold ? t->Bold : t->Italic);
        }
        EXPECT_EQ(title->TextSize, 16);
        EXPECT_EQ(title->Alignment, 2);
        // Each text looks like the sheet style it names, the edited one too.
        for (const auto& t : textsOf(*w)) {
            SCOPED_TRACE(t->Data.toStdString());
            const PrintStylePtr named = DictStyles()->Lookup(t->VorlenStyle);
            ASSERT_TRUE(named) << t->VorlenStyle.toStdString();
            auto shown = std::static_pointer_cast<PrintText>(t->MakeClone());
            shown->ApplyStyle(named);
            EXPECT_EQ(lookOf(*shown), lookOf(*t)) << t->VorlenStyle.toStdString();
        }

        // Saved: the file has the edited style, named by its text.
        const QString file = QDir(f.folder()).filePath(QStringLiteral("New.vorlen_report"));
        prompts.queueSaveAnswer(file);
        w->HandleSave();
        ASSERT_FALSE(w->isWindowModified());
        const QByteArray saved = fileBytes(file);
        const StyleDictionary written = savedStyles(saved);
        const PrintStylePtr inFile = written.Lookup(edited->VorlenStyle);
        ASSERT_TRUE(inFile) << saved.toStdString();
        EXPECT_TRUE(c.bold ? inFile->Bold : inFile->Italic) << saved.toStdString();
        EXPECT_TRUE(savedItemStyleNames(saved).contains(edited->VorlenStyle));
        if (!c.field) {
            // The texts look like the styles they name, the edited one too.
            EXPECT_EQ(edited->VorlenStyle, style);
        }

        // Opened again in a window of its own: the edited text shows the
        // edit, the others the looks they had.
        for (const bool newRun : {false, true}) {
            SCOPED_TRACE(newRun ? "opened in a new run" : "opened in this run");
            if (newRun)
                ResetDictStyles();
            ksReports* again = f.open();
            again->OpenDocument(file);
            ASSERT_EQ(textsOf(*again).size(), count);
            for (const auto& t : textsOf(*again)) {
                SCOPED_TRACE(t->Data.toStdString());
                if (t->UID() != edited->UID()) {
                    EXPECT_EQ(lookOf(*t), looks[t->UID()]);
                    continue;
                }
                EXPECT_TRUE(c.bold ? t->Bold : t->Italic);
                EXPECT_EQ(lookOf(*t), lookOf(*edited));
            }
        }
    }
}

namespace {

// What the inspector shows of its selection: "<TextSize> bold=<Bold>".
QString inspectorLook(ksReports& w)
{
    auto* grid = qobject_cast<OXB_PropertyListKit::OXB_PropertyListCC*>(w.ctlDesigner()->PList());
    if (!grid)
        return QStringLiteral("no inspector");
    QString size = QStringLiteral("?"), bold = QStringLiteral("?");
    for (const auto& row : grid->Items()) {
        if (row->Caption == QLatin1String("TextSize"))
            size = row->Value.toString();
        else if (row->Caption == QLatin1String("Bold"))
            bold = row->Value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return size + QStringLiteral(" bold=") + bold;
}

} // namespace

// A text item selected while its style is edited: the inspector shows the
// style's new size and bold once the editor is done, the old ones after Undo
// and the new ones again after Redo, without another edit in between.
TEST(ReportsCommands, TheInspectorFollowsAStyleEditAndItsUndo)
{
    using namespace OXB_PrintKit;
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    QString file;
    ASSERT_NO_FATAL_FAILURE(saveWithKsText(f, prompts, *w, file));
    w->show();
    auto activate = [&] {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    };
    ASSERT_TRUE(activate());
    DesignCanvas* canvas = canvasIn(*w);
    const auto title = textWith(headerOf(*w), QStringLiteral("Report Title"));
    ASSERT_TRUE(title);
    canvas->SelectItem(title);
    canvas->setFocus();
    ASSERT_EQ(inspectorLook(*w), QStringLiteral("10 bold=false"));

    ASSERT_TRUE(editKsTextInTheStyleEditor(*w));
    EXPECT_EQ(inspectorLook(*w), QStringLiteral("16 bold=true"));

    ASSERT_TRUE(activate());
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textWith(headerOf(*w), QStringLiteral("Report Title"))->TextSize, 10);
    EXPECT_EQ(inspectorLook(*w), QStringLiteral("10 bold=false"));
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(textWith(headerOf(*w), QStringLiteral("Report Title"))->TextSize, 16);
    EXPECT_EQ(inspectorLook(*w), QStringLiteral("16 bold=true"));
    EnsureDictStyles().Remove(QStringLiteral("KsText"));
}

namespace {

// The value the inspector shows in the row of that caption.
QString inspectorValue(ksReports& w, const QString& caption)
{
    auto* grid = qobject_cast<OXB_PropertyListKit::OXB_PropertyListCC*>(w.ctlDesigner()->PList());
    if (!grid)
        return QStringLiteral("no inspector");
    for (const auto& row : grid->Items())
        if (row->Caption == caption)
            return row->Value.toString();
    return QStringLiteral("no row");
}

} // namespace

// A text whose style grows from 10 to 60 points grows to a line of the new
// font when it is drawn. The inspector shows that height as soon as the style
// editor is done, before anything is drawn, and drawing leaves it as it is;
// Undo shows the height the text had, Redo the grown one again.
TEST(ReportsCommands, TheInspectorShowsTheHeightAStyleEditGrowsATextTo)
{
    using namespace OXB_PrintKit;
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    QString file;
    ASSERT_NO_FATAL_FAILURE(saveWithKsText(f, prompts, *w, file));
    w->show();
    auto activate = [&] {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    };
    ASSERT_TRUE(activate());
    DesignCanvas* canvas = canvasIn(*w);
    auto title = [&] { return textWith(headerOf(*w), QStringLiteral("Report Title")); };
    ASSERT_TRUE(title());
    canvas->SelectItem(title());
    canvas->setFocus();
    canvas->grab(); // drawn once at 10 points
    const double before = title()->Height();
    const QString shownBefore = inspectorValue(*w, QStringLiteral("Height"));
    ASSERT_EQ(shownBefore, platform::numberToText(before));

    ASSERT_TRUE(editKsTextInTheStyleEditor(*w, QStringLiteral("60")));
    ASSERT_EQ(title()->TextSize, 60);
    const double grown = title()->Height();
    EXPECT_GT(grown, before + 40) << "a line of 60 points";
    EXPECT_EQ(inspectorValue(*w, QStringLiteral("Height")), platform::numberToText(grown));
    canvas->grab();
    EXPECT_EQ(title()->Height(), grown) << "drawing finds the text as high as a line already";
    EXPECT_EQ(inspectorValue(*w, QStringLiteral("Height")), platform::numberToText(grown));

    ASSERT_TRUE(activate());
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title()->TextSize, 10);
    EXPECT_EQ(title()->Height(), before);
    EXPECT_EQ(inspectorValue(*w, QStringLiteral("Height")), shownBefore);
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(title()->TextSize, 60);
    EXPECT_EQ(title()->Height(), grown);
    EXPECT_EQ(inspectorValue(*w, QStringLiteral("Height")), platform::numberToText(grown));
    EnsureDictStyles().Remove(QStringLiteral("KsText"));
}

namespace {

// What the user does in Qt's page set-up dialog before OK.
using PageSetupEdit = std::function<void(QPageSetupDialog&)>;

// Accepts each of Qt's page set-up dialogs as it comes up, as OK does, after
// the edit when one is given.
class PageSetupAccepter {
public:
    explicit PageSetupAccepter(PageSetupEdit edit = {}) : m_edit(std::move(edit))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
                ++accepted;
                if (m_edit)
                    m_edit(*d);
                d->accept();
            }
        });
        m_timer.start();
    }
    int accepted = 0;

private:
    PageSetupEdit m_edit;
    QTimer m_timer;
};

// In Qt's dialog: the margins shown in millimetres, the top one typed anew.
PageSetupEdit typeTopMarginMm(const QString& mm)
{
    return [mm](QPageSetupDialog& d) {
        auto* unit = d.findChild<QComboBox*>(QStringLiteral("unitCombo"));
        auto* top = d.findChild<QDoubleSpinBox*>(QStringLiteral("topMargin"));
        ASSERT_TRUE(unit && top) << "the dialog's unit and top margin fields";
        const int millimetres = unit->findData(QVariant::fromValue(QPageLayout::Millimeter));
        unit->setCurrentIndex(millimetres >= 0 ? millimetres : 0);
        top->setFocus();
        top->selectAll();
        QTest::keyClicks(top, mm);
        QTest::keyClick(top, Qt::Key_Tab);
    };
}

// The printer set-up a report definition carries, when it has one.
std::optional<platform::PrinterSetup> setupOf(const nlohmann::ordered_json& j)
{
    if (!j.is_object() || !j.contains("Setup"))
        return std::nullopt;
    const std::string text = j["Setup"].value("SetupString", std::string());
    platform::PrinterSetup setup;
    setup.setSetupString(QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(text))));
    return setup;
}

// Qt's dialog may keep a margin typed in millimetres in whole points.
constexpr double kOnePointMm = 25.4 / 72;

double topMarginMm(const platform::PrinterSetup& setup)
{
    return setup.PageLayout().margins(QPageLayout::Millimeter).top();
}

// Makes the header's title taller than its band, a little way down, as a
// larger style leaves it; confining it to the band would move it to the top.
std::shared_ptr<OXB_PrintKit::PrintText> overflowTitle(ksReports& w)
{
    const OXB_PrintKit::BandPtr header = headerOf(w);
    auto title = header ? textWith(header, QStringLiteral("Report Title")) : nullptr;
    if (title) {
        title->setHeight(header->Height() + 20);
        title->setTop(4);
    }
    return title;
}

} // namespace

// A report saved with its printer set-up and opened again, Page Setup
// confirmed: an OK that keeps the page records no step, moves nothing and
// shows no box, also with an item taller than its band; it marks the report
// only when the set-up a save writes differs. A new orientation is the
// "Page Size" step, and the box comes only when an item had to move.
TEST(ReportsPrinting, APageSetupOkChangesTheReportOnlyAsFarAsItsChoices)
{
    using Choice = std::function<void(platform::PrinterSetup&)>;
    const Choice nothing = [](platform::PrinterSetup&) {};
    const Choice printer = [](platform::PrinterSetup& setup) { setup.setPrinterName(QStringLiteral("Office")); };
    const Choice landscape = [](platform::PrinterSetup& setup) {
        QPageLayout layout = setup.PageLayout();
        layout.setOrientation(QPageLayout::Landscape);
        setup.setPageLayout(layout);
    };
    struct Case {
        const char* name;
        bool qtDialog; // Qt's own page set-up dialog, both times, else choose
        Choice choose;
        bool tallItem;
        bool step, marked, box;
        PageSetupEdit edit = {}; // in Qt's dialog, the second time
    };
    const Case cases[] = {
        {"OK unchanged", false, nothing, false, false, false, false},
        {"OK unchanged, an item taller than its band", false, nothing, true, false, false, false},
        {"OK unchanged in Qt's dialog, an item taller than its band", true, nothing, true, false, false, false},
        {"another printer, an item taller than its band", false, printer, true, false, true, false},
        {"landscape", false, landscape, false, true, true, false},
        {"landscape, an item taller than its band", false, landscape, true, true, true, true},
        {"top margin 20 mm in Qt's dialog", true, nothing, false, false, true, false, typeTopMarginMm("20")},
    };
    const QString moved = QStringLiteral("Items have been moved to fit the new orientation");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsFixture f(true);
        FilePrompter prompts;
        std::optional<PageSetupAccepter> qt;
        if (c.qtDialog)
            qt.emplace();
        const QString file = QDir(f.folder()).filePath(QStringLiteral("Set.vorlen_report"));
        const PageSetupEdit second = c.edit;
        std::optional<PageSetupAccepter> qtSecond;
        {
            ksReports* maker = f.open();
            if (!c.qtDialog)
                maker->PageSetupDialog = [](platform::PrinterSetup&) { return true; };
            ASSERT_TRUE(maker->RunMenuItem(QStringLiteral("FilePageSetup")));
            prompts.queueSaveAnswer(file);
            maker->HandleSave();
            ASSERT_TRUE(savedJson(file).contains("Setup"));
        }
        ksReports* w = f.open();
        w->OpenDocument(file);
        ASSERT_FALSE(w->isWindowModified());
        ASSERT_EQ(designPage(*w), QSizeF(612, 792));
        std::shared_ptr<OXB_PrintKit::PrintText> title;
        if (c.tallItem) {
            title = overflowTitle(*w);
            ASSERT_TRUE(title);
        }
        const QString before = w->ctlDesigner()->BuildReportJSON().ToString();
        const QString printerBefore = w->ctlDesigner()->PrinterSetup()->PrinterName();
        if (!c.qtDialog)
            w->PageSetupDialog = [&](platform::PrinterSetup& setup) {
                c.choose(setup);
                return true;
            };
        if (second) {
            qt.reset();
            qtSecond.emplace(second);
        }
        ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
        if (qt) {
            EXPECT_EQ(qt->accepted, 2);
        }
        if (qtSecond) {
            EXPECT_EQ(qtSecond->accepted, 1);
            ASSERT_TRUE(w->ctlDesigner()->PrinterSetup());
            EXPECT_NEAR(topMarginMm(*w->ctlDesigner()->PrinterSetup()), 20, kOnePointMm);
        }

        OXB_PrintKit::DesignerCC* panel = w->ctlDesigner();
        ASSERT_EQ(panel->UndoCount(), c.step ? 1 : 0);
        if (c.step) {
            EXPECT_EQ(panel->UndoText(1), QStringLiteral("Page Size"));
        }
        EXPECT_EQ(designPage(*w), c.step ? QSizeF(792, 612) : QSizeF(612, 792));
        EXPECT_EQ(w->isWindowModified(), c.marked);
        EXPECT_EQ(panel->IsChanged(), c.marked);
        EXPECT_EQ(prompts.messages(), c.box ? QStringList{moved} : QStringList{});
        if (title) {
            EXPECT_EQ(title->Top(), c.box ? 0 : 4);
        }
        if (!c.marked) {
            EXPECT_EQ(panel->BuildReportJSON().ToString(), before);
        }
        // The set-up the next print and save use is the one chosen.
        ASSERT_TRUE(panel->PrinterSetup());
        EXPECT_EQ(panel->PrinterSetup()->Landscape(), c.step);
        if (!c.qtDialog) {
            EXPECT_EQ(panel->PrinterSetup()->PrinterName(), c.marked && !c.step ? QStringLiteral("Office") : printerBefore);
        }
    }
}

// A new report has no set-up of its own: the Page Setup dialog opens on the
// default set-up. Confirmed without a change (also in Qt's own dialog) it
// marks nothing, records no step, shows no box and closing asks nothing, and
// the set-up is kept for the next save. Margins or a printer chosen mark the
// report as they do a saved one: no step, closing asks, and the save writes
// them.
TEST(ReportsPrinting, APageSetupOkOnANewReportMarksItOnlyForAChoice)
{
    using Choice = std::function<void(platform::PrinterSetup&)>;
    const Choice nothing = [](platform::PrinterSetup&) {};
    const Choice printer = [](platform::PrinterSetup& setup) { setup.setPrinterName(QStringLiteral("Office")); };
    const Choice topMargin = [](platform::PrinterSetup& setup) {
        QPageLayout layout = setup.PageLayout();
        layout.setTopMargin(20 * 72 / 25.4);
        setup.setPageLayout(layout);
    };
    struct Case {
        const char* name;
        bool qtDialog; // else choose, as the dialog would
        Choice choose;
        PageSetupEdit edit; // in Qt's dialog
        bool marked;
        double topMm; // of the set-up a save writes
        QString printer;
    };
    const Case cases[] = {
        {"OK unchanged", false, nothing, {}, false, 0, QString()},
        {"OK unchanged in Qt's dialog", true, nothing, {}, false, 0, QString()},
        {"top margin 0 to 20 mm in Qt's dialog", true, nothing, typeTopMarginMm("20"), true, 20, QString()},
        {"top margin 0 to 20 mm", false, topMargin, {}, true, 20, QString()},
        {"another printer", false, printer, {}, true, 0, QStringLiteral("Office")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsFixture f(true);
        FilePrompter prompts;
        std::optional<PageSetupAccepter> qt;
        if (c.qtDialog)
            qt.emplace(c.edit);
        ksReports* w = f.open();
        OXB_PrintKit::DesignerCC* panel = w->ctlDesigner();
        ASSERT_FALSE(panel->PrinterSetup());
        ASSERT_FALSE(w->isWindowModified());
        if (!c.qtDialog)
            w->PageSetupDialog = [&](platform::PrinterSetup& setup) {
                c.choose(setup);
                return true;
            };
        ASSERT_TRUE(w->RunMenuItem(QStringLiteral("FilePageSetup")));
        if (qt) {
            EXPECT_EQ(qt->accepted, 1);
        }
        EXPECT_EQ(panel->UndoCount(), 0);
        EXPECT_EQ(w->isWindowModified(), c.marked);
        EXPECT_EQ(panel->IsChanged(), c.marked);
        EXPECT_TRUE(prompts.messages().isEmpty());
        EXPECT_EQ(designPage(*w), QSizeF(612, 792));
        ASSERT_TRUE(panel->PrinterSetup());
        w->UpdateToolbar(); // and a later refresh keeps it so
        EXPECT_EQ(w->isWindowModified(), c.marked);

        // What a save writes: the set-up as chosen.
        const std::optional<platform::PrinterSetup> written =
            setupOf(nlohmann::ordered_json::parse(panel->BuildReportJSON().ToString().toStdString()));
        ASSERT_TRUE(written);
        EXPECT_NEAR(topMarginMm(*written), c.topMm, kOnePointMm);
        if (!c.qtDialog) {
            EXPECT_EQ(written->PrinterName(), c.printer);
        }

        if (!c.marked) {
            EXPECT_TRUE(tryClose(w));
            EXPECT_TRUE(prompts.dialogs().isEmpty());
            continue;
        }
        // Closing asks; kept open, the save writes the margins and unmarks.
        prompts.queueAnswer(platform::DialogButton::Cancel);
        EXPECT_FALSE(tryClose(w));
        ASSERT_EQ(prompts.dialogs().size(), 1);
        EXPECT_EQ(prompts.dialogs().front().message,
                  QStringLiteral("Do you want to save changes to Untitled before closing?"));
        const QString file = QDir(f.folder()).filePath(QStringLiteral("New.vorlen_report"));
        prompts.queueSaveAnswer(file);
        w->HandleSave();
        const std::optional<platform::PrinterSetup> saved = setupOf(savedJson(file));
        ASSERT_TRUE(saved);
        EXPECT_NEAR(topMarginMm(*saved), c.topMm, kOnePointMm);
        EXPECT_FALSE(w->isWindowModified());
    }
}

// Set Margins confirmed with the margins it showed, one of them rounded to
// the dialog's single decimal: nothing is recorded, marked or moved, even
// with an item taller than its band. A margin typed anew is one step.
TEST(ReportsCommands, MarginsOkWithTheMarginsShownChangesNothing)
{
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    w->show();
    OXB_PrintKit::IDesignSurface* surface = w->ctlDesigner()->GetDesigner();
    // Types into one field (none when null) and presses Return.
    using Field = QLineEdit* (OXB_PropertyListKit::dlgMargins::*)() const;
    auto confirm = [&](Field field, const QString& text) {
        bool shown = false;
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* d = qobject_cast<OXB_PropertyListKit::dlgMargins*>(QApplication::activeModalWidget());
            if (!d || shown)
                return;
            shown = true;
            QLineEdit* edit = field ? (d->*field)() : d->txtLeft();
            if (field) {
                edit->selectAll();
                QTest::keyClicks(edit, text);
            }
            QTest::keyClick(edit, Qt::Key_Return);
        });
        user.start();
        w->HandleChangeMargins();
        return shown;
    };
    using OXB_PropertyListKit::dlgMargins;
    ASSERT_TRUE(confirm(&dlgMargins::txtLeft, QStringLiteral("36.25")));
    ASSERT_EQ(surface->LeftMargin(), 36.25);
    prompts.queueSaveAnswer(QDir(f.folder()).filePath(QStringLiteral("Margins.vorlen_report")));
    w->HandleSave();
    ASSERT_FALSE(w->isWindowModified());
    const auto title = overflowTitle(*w);
    ASSERT_TRUE(title);
    const QString before = w->ctlDesigner()->BuildReportJSON().ToString();
    const qint64 undo = w->ctlDesigner()->UndoCount();

    ASSERT_TRUE(confirm(nullptr, QString()));
    EXPECT_EQ(surface->LeftMargin(), 36.25);
    EXPECT_EQ(w->ctlDesigner()->UndoCount(), undo);
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_FALSE(w->ctlDesigner()->IsChanged());
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(title->Top(), 4);
    EXPECT_EQ(w->ctlDesigner()->BuildReportJSON().ToString(), before);

    // Another margin typed anew; the rounded one stays as the report has it.
    ASSERT_TRUE(confirm(&dlgMargins::txtTop, QStringLiteral("80")));
    EXPECT_EQ(surface->TopMargin(), 80);
    EXPECT_EQ(surface->LeftMargin(), 36.25);
    EXPECT_EQ(w->ctlDesigner()->UndoCount(), undo + 1);
    EXPECT_EQ(w->ctlDesigner()->UndoText(undo + 1), QStringLiteral("Margins"));
    EXPECT_TRUE(w->isWindowModified());
}

// Styles, a right-aligned style that every text shows, Edit, a new name,
// Save, Done: the texts follow the style to its new name and keep their look
// on the canvas, in the run's pages and in the saved file, opened again; no
// style of a derived name appears. Undo brings the old name back with them.
TEST(ReportsCommands, RenamingAStyleKeepsTheLookOfItsItems)
{
    using namespace OXB_PrintKit;
    SheetKept kept;
    ReportsFixture f(true);
    FilePrompter prompts;
    ksReports* w = f.open();
    w->show();
    auto right = PrintStyle::Create();
    right->Name = QStringLiteral("KsRight");
    right->Type = QStringLiteral("Text");
    right->TextFont = QStringLiteral("Arial");
    right->TextSize = 10;
    right->TextAlign = QStringLiteral("Right");
    EnsureDictStyles().setValue(right->Name, right);
    canvasIn(*w)->AddField(QStringLiteral("entries.entry")); // something to run
    for (const auto& t : textsOf(*w))
        t->ApplyStyle(right);
    const QString file = QDir(f.folder()).filePath(QStringLiteral("Right.vorlen_report"));
    prompts.queueSaveAnswer(file);
    w->HandleSave();
    ASSERT_TRUE(QFile::exists(file));
    w->OpenDocument(file);
    const qsizetype count = textsOf(*w).size();
    ASSERT_GE(count, 3);
    for (const auto& t : textsOf(*w)) {
        ASSERT_EQ(t->VorlenStyle, QStringLiteral("KsRight"));
        ASSERT_EQ(t->Alignment, 3);
    }
    QStringList sheetAfter = DictStyles()->Keys();
    sheetAfter.removeAll(QStringLiteral("KsRight"));
    sheetAfter << QStringLiteral("KsRight0");
    sheetAfter.sort(Qt::CaseInsensitive);

    ASSERT_TRUE(editInTheStyleEditor(*w, QStringLiteral("KsRight"), [](winStyleEditor& e) {
        e.tfName()->setFocus();
        e.tfName()->selectAll();
        QTest::keyClicks(e.tfName(), QStringLiteral("KsRight0"));
    }));
    EXPECT_FALSE(DictStyles()->HasKey(QStringLiteral("KsRight")));
    ASSERT_TRUE(DictStyles()->HasKey(QStringLiteral("KsRight0")));
    EXPECT_TRUE(w->isWindowModified());
    auto expectRight = [&](const QString& style) {
        for (const auto& t : textsOf(*w)) {
            SCOPED_TRACE(t->Data.toStdString());
            EXPECT_EQ(t->VorlenStyle, style);
            EXPECT_EQ(t->Alignment, 3);
            EXPECT_EQ(t->TextSize, 10);
        }
    };
    expectRight(QStringLiteral("KsRight0"));

    // Undo puts the old name back on the texts and in the sheet; Redo the new.
    w->HandleUndo();
    expectRight(QStringLiteral("KsRight"));
    EXPECT_TRUE(DictStyles()->HasKey(QStringLiteral("KsRight")));
    EXPECT_FALSE(DictStyles()->HasKey(QStringLiteral("KsRight0")));
    w->HandleRedo();
    expectRight(QStringLiteral("KsRight0"));
    ASSERT_TRUE(DictStyles()->HasKey(QStringLiteral("KsRight0")));

    // The run's pages show the title right-aligned.
    QSignalSpy finished(w->ctlPreview(), &PreviewCC::ReportFinished);
    QSignalSpy failed(w->ctlPreview(), &PreviewCC::ReportError);
    w->HandleRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000));
    ASSERT_EQ(failed.count(), 0) << failed.front().front().toString().toStdString();
    const ZRP_Vorlen::DocumentPtr doc = w->ctlPreview()->ctlViewer()->Document();
    ASSERT_TRUE(doc);
    int titles = 0;
    QStringList shown;
    std::function<void(const ZRP_Vorlen::ItemPtr&)> walk = [&](const ZRP_Vorlen::ItemPtr& item) {
        if (const ZRP_Vorlen::TextItem* t = item->AsTextItem()) {
            shown << t->Text();
            if (t->Text() == QLatin1String("Report Title")) {
                ++titles;
                ASSERT_TRUE(t->Style() && t->Style()->HasKey(QStringLiteral("TextAlign")));
                EXPECT_EQ(t->Style()->TextAlign(), ZRP_Vorlen::TextAlignment::Right);
            }
        }
        if (auto g = std::dynamic_pointer_cast<ZRP_Vorlen::GroupItem>(item))
            for (const auto& child : g->Items())
                walk(child);
    };
    for (qint64 p = 0; p < doc->PageCount(); ++p)
        for (const auto& item : doc->Page(p)->Items())
            walk(item);
    EXPECT_GE(titles, 1) << shown.join(QLatin1Char('|')).toStdString();
    w->HandleDesign();

    // Saved: the texts name the renamed style, which the file holds with its
    // look, and the sheet has gained no style of a derived name.
    w->HandleSave();
    EXPECT_FALSE(w->isWindowModified());
    const QByteArray saved = fileBytes(file);
    const StyleDictionary written = savedStyles(saved);
    EXPECT_FALSE(written.HasKey(QStringLiteral("KsRight"))) << saved.toStdString();
    const PrintStylePtr inFile = written.Lookup(QStringLiteral("KsRight0"));
    ASSERT_TRUE(inFile) << saved.toStdString();
    EXPECT_EQ(inFile->TextAlign, QStringLiteral("Right"));
    EXPECT_EQ(savedItemStyleNames(saved), QStringList(count, QStringLiteral("KsRight0")));
    QStringList sheet = DictStyles()->Keys();
    sheet.sort(Qt::CaseInsensitive);
    EXPECT_EQ(sheet, sheetAfter);

    // Opened again: the same.
    w->OpenDocument(file);
    expectRight(QStringLiteral("KsRight0"));
}
