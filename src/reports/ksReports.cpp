#include "reports/ksReports.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/common/PreferencesModule.h"
#include "report/common/modGlobals.h"
#include "report/data/DBWrapper.h"
#include "report/data/ForeignKey.h"
#include "report/data/TableViewInfo.h"
#include "report/design/DictStyles.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/panel/CanvasDesignSurface.h"
#include "platform/graphics/Graphics.h"
#include "report/pages/Page.h"
#include "report/pages/Render.h"
#include "report/render/GraphicsRenderer.h"
#include "report/render/HTMLRenderer.h"
#include "report/render/ZRP_VorlenViewer.h"
#include "report/preview/PreviewCC.h"
#include "report/texts/ReportTexts.h"
#include "reports/ProjectFileTypes.h"
#include "reports/ReportsToolbar.h"
#include "ui/WindowFit.h"
#include "reports/mbReportDesigner.h"
#include "report/common/winImageViewer.h"
#include "report/common/winPreferences.h"
#include "report/design/ReportImageStore.h"
#include "report/design/winStyleEditor.h"
#include "report/designer/inspector/dlgMargins.h"
#include "report/designer/canvas/DesignCanvas.h"
#include "ui/Anchors.h"
#include "ui/SegmentedControl.h"

#include <QAbstractEventDispatcher>
#include <QButtonGroup>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QDateTime>
#include <QMetaObject>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

using OXB_PrintKit::DesignerCC;
using reporttexts::Text;

namespace {

qint64 g_lastReportWindowID = 0;

// A segment of the view switch. Qt keeps only the focused button of a button
// group in the Tab cycle (it takes Tab away from the others whenever one
// takes the focus); both views are Tab stops here, so that the keyboard
// reaches "Run Report" as it reaches every other button.
class ModeSegment : public ui::SegmentButton {
public:
    using ui::SegmentButton::SegmentButton;

protected:
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
};
bool g_openingDoc = false;

// The title of a Reports window over the time database with an untitled report.
QString ownTitle() { return QStringLiteral("Wexmoor Zoruvudiror - Reports"); }

ksReports::SurfaceFactory& surfaceFactory()
{
    static ksReports::SurfaceFactory factory;
    return factory;
}

::Engine* engine()
{
    Kestrome* app = App();
    return app && app->Engine ? app->Engine.get() : nullptr;
}

} // namespace

void ksReports::setSurfaceFactory(SurfaceFactory factory) { surfaceFactory() = std::move(factory); }

qint64 ksReports::LastReportWindowID() { return g_lastReportWindowID; }
void ksReports::setLastReportWindowID(qint64 id) { g_lastReportWindowID = id; }
bool ksReports::OpeningDoc() { return g_openingDoc; }
void ksReports::setOpeningDoc(bool on) { g_openingDoc = on; }

QString ksReports::ForegroundMark() const { return QStringLiteral("ksReports") + QString::number(WindowID); }

QString ksReports::TimeDatabaseFile()
{
    ::Engine* e = engine();
    return e && e->TimeDB ? e->TimeDB->DatabaseFile : QString();
}

ksReports::ksReports(QWidget* parent) : QWidget(parent, Qt::Window)
{
    if (surfaceFactory()) {
        m_surface = surfaceFactory()();
    } else {
        m_host = std::make_unique<OXB_PrintKit::ccOXB_Scroller>();
        auto surface = std::make_unique<OXB_PrintKit::CanvasDesignSurface>(m_host.get());
        m_grid = new OXB_PropertyListKit::OXB_PropertyListCC();
        m_inspector = std::make_shared<OXB_PrintKit::GridPropertyInspector>(m_grid, surface.get());
        m_host->setPropertyList(m_inspector);
        m_surface = std::move(surface);
    }
    if (!m_surface)
        throw platform::NilObjectException(QStringLiteral("The Reports window has no design surface."));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    Open();
}

ksReports::~ksReports()
{
    if (!m_closed)
        Close();
    // The panel refers to the surface and the host: it goes first.
    if (m_ctlPreview)
        m_ctlPreview->KillThread();
    delete m_ctlDesigner;
    m_ctlDesigner = nullptr;
    delete m_grid; // the panel held the inspector without owning it
    m_grid = nullptr;
    m_inspector.reset();
    m_surface.reset();
    m_host.reset();
}

void ksReports::Layout()
{
    SetTitle(Text(QStringLiteral("mStrings.Vorlen_Report_Designer")));
    setMinimumSize(500, 400);
    setMaximumSize(32000, 32000);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    // The menu bar on top; the controls on a body of the design size below it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = mbReportDesigner::Instance().Build(this);
    layout->setMenuBar(m_menuBar);
    m_body = new QWidget(this);
    layout->addWidget(m_body);
    m_anchors = new ui::Anchors(m_body);
    m_anchors->resizeContainer(QSize(1200, 700));
    resize(1200, 700 + m_menuBar->sizeHint().height());
    // The design size where the screen has room for it; less where it has not.
    ui::FitToScreen(this);

    auto button = [this](const QString& text, int left, int width, int lock) {
        auto* b = new QPushButton(text, m_body);
        b->setObjectName(QStringLiteral("btn") + QString(text).remove(QLatin1Char(' ')));
        b->setAutoDefault(false);
        b->setDefault(false);
        m_anchors->place(b, QRect(left, 8, width, 20), ui::LockTop | lock);
        return b;
    };
    m_btnNewReport = button(QStringLiteral("New Report"), 20, 98, ui::LockLeft);
    m_btnOpenReport = button(QStringLiteral("Open Report"), 130, 109, ui::LockLeft);
    m_btnSaveReport = button(QStringLiteral("Save Report"), 251, 102, ui::LockLeft);
    m_btnPageSetup = button(QStringLiteral("Page Setup"), 379, 92, ui::LockLeft);
    m_btnPrint = button(QStringLiteral("Print"), 483, 64, ui::LockLeft);
    // The style editor's button stands in the row, left of Filter Data, and
    // Tab reaches it there: the buttons are made in the row's order.
    m_btnStyles = button(QStringLiteral("Styles"), 606, 72, ui::LockRight);
    m_btnFilterData = button(QStringLiteral("Filter Data"), 690, 93, ui::LockRight);
    m_btnBands = button(QStringLiteral("Bands"), 795, 74, ui::LockRight);
    m_btnRelations = button(QStringLiteral("Relations"), 881, 86, ui::LockRight);
    // The toolbar is made with the window and never shown.
    m_toolbar = new ReportsToolbar(this);
    m_toolbar->setObjectName(QStringLiteral("ReportsToolbar1"));
    m_toolbar->setVisible(false);
    m_toolbar->setEnabled(false);

    // The two views as one segmented control.
    auto* modes = new QWidget(m_body);
    m_modes = modes;
    m_tbModes = new QButtonGroup(this);
    m_tbModes->setExclusive(true);
    const QStringList segments{QStringLiteral("Edit Report"), QStringLiteral("Run Report")};
    for (int i = 0; i < segments.size(); ++i) {
        auto* seg = new ModeSegment(modes);
        seg->setText(segments[i]);
        seg->setGeometry(i * 96, 0, 92, 24);
        m_tbModes->addButton(seg, i);
    }
    m_tbModes->button(0)->setChecked(true);
    m_anchors->place(modes, QRect(979, 7, 192, 24), ui::LockTop | ui::LockRight);
    connect(m_tbModes, &QButtonGroup::idClicked, this, [this](int id) { tbModes_Action(id); });

    m_ppView = new QStackedWidget(m_body);
    m_anchors->place(m_ppView, QRect(20, 43, 1160, 620), ui::LockAll);
    m_ctlDesigner = new DesignerCC(m_surface.get());
    m_ctlDesigner->setFocusPolicy(Qt::NoFocus);
    m_ctlPreview = new PreviewCC();
    // The design page: the panel, which places the property inspector at its
    // right behind its own splitter.
    if (m_grid)
        OXB_PrintKit::ConnectDesignerPanel(*m_ctlDesigner, *m_host, m_grid);
    m_ppView->addWidget(m_ctlDesigner);
    m_ppView->addWidget(m_ctlPreview);
    m_ppView->setCurrentIndex(0);

    m_pwStatus = new QProgressBar(m_body);
    m_pwStatus->setRange(0, 0);
    m_pwStatus->setTextVisible(false);
    m_anchors->place(m_pwStatus, QRect(2, 677, 16, 16), ui::LockLeft | ui::LockBottom);
    m_pwStatus->setVisible(false);
    m_lblLoadStatus = new QLabel(m_body);
    // The load status takes the width up to the band coordinates, so that the
    // two never lie on each other when the window is narrow.
    m_anchors->place(m_lblLoadStatus, QRect(20, 676, 918, 17), ui::LockLeft | ui::LockRight | ui::LockBottom);
    m_lblBandCoordinates = new QLabel(m_body);
    m_anchors->place(m_lblBandCoordinates, QRect(950, 676, 230, 17), ui::LockRight | ui::LockBottom);

    // Designer events.
    m_ctlDesigner->LoadStatusUpdate = [this](const QString& text) { m_lblLoadStatus->setText(text); };
    m_ctlDesigner->TitleChange = [this](const QString& title) { SetTitle(title); };
    m_ctlDesigner->AskSaveFileName = [this](const QString& name) { return ctlDesigner_AskSaveFileName(name); };
    m_ctlDesigner->WindowSuggestion = [this](const QRect& r) { ctlDesigner_WindowSuggestion(r); };
    m_ctlDesigner->PerformUpdateToolbar = [this] { UpdateToolbar(); };
    m_ctlDesigner->UndoChanged = [this] { UpdateToolbar(); };
    m_ctlDesigner->MouseCoordinates = [this](qint64 x, qint64 y) {
        m_lblLoadStatus->setText(QStringLiteral("(%1, %2)").arg(x).arg(y));
    };
    m_ctlDesigner->BandCoordinates = [this](const QString& band, qint64 x, qint64 y) {
        m_lblBandCoordinates->setText(QStringLiteral(" Band: ") + band + QStringLiteral("  (%1, %2)").arg(x).arg(y));
    };
    // The window keeps every table, view and field the data source accepts.
    m_ctlDesigner->FieldAddCheck = [](const QString&, const QString&) { return false; };
    m_ctlDesigner->TableViewAddCheck = [](const QString&) { return false; };
    m_ctlDesigner->WindowBounds = [this] { return geometry(); };
    m_ctlDesigner->Open();

    // Preview events.
    connect(m_ctlPreview, &PreviewCC::ReportFinished, this, &ksReports::ctlPreview_ReportFinished);
    connect(m_ctlPreview, &PreviewCC::ReportCancelled, this, &ksReports::ctlPreview_ReportCancelled);
    connect(m_ctlPreview, &PreviewCC::ReportError, this, &ksReports::ctlPreview_ReportError);

    // Buttons: each press queues its analytics event once per run, then runs its command.
    const QList<std::pair<QPushButton*, std::function<void()>>> buttons{
        {m_btnNewReport, [this] { HandleNewWindow(); }},
        {m_btnOpenReport, [this] { HandleOpen(); }},
        {m_btnSaveReport, [this] { HandleSave(); }},
        {m_btnPageSetup, [this] { HandlePrintSetup(); }},
        {m_btnPrint, [this] { HandlePrint(); }},
        {m_btnFilterData, [this] { HandleDataFilter(); }},
        {m_btnBands, [this] { HandleBands(); }},
        {m_btnRelations, [this] { HandleRelations(); }},
        {m_btnStyles, [this] { HandleStyles(); }},
    };
    for (const auto& entry : buttons) {
        QPushButton* b = entry.first;
        const std::function<void()> run = entry.second;
        connect(b, &QPushButton::clicked, this, [this, b, run] {
            ButtonPressed(b);
            run();
        });
    }

    AddMenuHandlers();
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &ksReports::EnableMenuItems);
    for (QAction* a : m_menuBar->findChildren<QAction*>()) {
        if (a->isSeparator() || a->menu() || a->objectName().isEmpty())
            continue;
        const QString name = a->objectName();
        addAction(a); // the shortcuts work wherever the focus is in this window
        connect(a, &QAction::triggered, this, [this, name] {
            if (!RunMenuItem(name))
                RunStandardMenuCommand(name);
        });
    }
    // Shortcuts are checked against the enabled states: refresh them first.
    qApp->installEventFilter(this);
    layoutTopRow();
}

namespace {
QSet<QString>& buttonEventsSent()
{
    static QSet<QString> sent;
    return sent;
}
} // namespace

void ksReports::resetButtonEvents() { buttonEventsSent().clear(); }

void ksReports::ButtonPressed(QPushButton* button)
{
    const QString key = button->objectName();
    if (buttonEventsSent().contains(key))
        return;
    buttonEventsSent().insert(key); // set first: a failure below never queues it twice
    if (::Engine* e = engine(); e && e->GA)
        e->GA->AddEvent(button->text(), QStringLiteral("App"), QStringLiteral("0"), QStringLiteral("Reports-Button"));
}


void ksReports::Open()
{
    g_lastReportWindowID += 1;
    WindowID = g_lastReportWindowID;
    ::Engine* e = engine();
    if (e && e->GA)
        e->GA->AddPageView(QStringLiteral("Report Browser"));
    if (e)
        e->MakeForeground(true, ForegroundMark());
    try {
        OXB_PrintKit::StylesLoad();
    } catch (const std::exception& ex) {
        // A broken style sheet file must not keep the window from opening.
        if (e)
            e->Log(QStringLiteral("APP"), QStringLiteral("Report styles not loaded: ") + QString::fromUtf8(ex.what()), false);
    }
    if (g_openingDoc)
        return;
    bindTimeDatabase();
}

void ksReports::bindTimeDatabase()
{
    auto wrapper = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("SQLite"));
    wrapper->setSQLiteDatabaseFile(TimeDatabaseFile());
    // The reports' own connection: read only, never the engine's, so a long
    // report never holds a lock that a capture or an entry save waits for.
    if (wrapper->Connect())
        wrapper->SQLExecute(QStringLiteral("PRAGMA query_only = ON"));
    m_ctlDesigner->NewConnection(wrapper);
    SetTitle(ownTitle());
    addEntriesRelation(*wrapper);
}

void ksReports::addEntriesRelation(OXB_DatabaseKit::DBWrapper& wrapper)
{
    OXB_DatabaseKit::TableViewInfoPtr entries, activities;
    OXB_DatabaseKit::FieldInfoPtr activityId, id;
    for (const auto& table : wrapper.ListTablesAndViews()) {
        if (!table)
            continue;
        if (table->Name.compare(QStringLiteral("entries"), Qt::CaseInsensitive) == 0) {
            entries = table;
            for (const auto& f : table->ListFields())
                if (f && f->FieldName.compare(QStringLiteral("activityId"), Qt::CaseInsensitive) == 0)
                    activityId = f;
        }
        if (table->Name.compare(QStringLiteral("activities"), Qt::CaseInsensitive) == 0) {
            activities = table;
            for (const auto& f : table->ListFields())
                if (f && f->FieldName.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
                    id = f;
        }
    }
    if (entries && activityId && activities && id) {
        auto key = std::make_shared<OXB_DatabaseKit::ForeignKey>();
        key->Table = entries->Name;
        key->Column = activityId->FieldName;
        key->ForeignTable = activities->Name;
        key->ForeignColumn = id->FieldName;
        key->ManualEntry = true;
        key->CreateName();
        wrapper.ForeignKeysAppend(key);
    } else if (::Engine* e = engine()) {
        e->Log(QStringLiteral("APP"), QStringLiteral("Error: Cannot create entries.activityId = activities.id relation in report"),
               false);
    }
}

void ksReports::Close()
{
    m_closed = true;
    if (::Engine* e = engine())
        e->MakeForeground(false, ForegroundMark());
}

bool ksReports::CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting);
    ::Engine* e = engine();
    const bool changed = isWindowModified() || m_ctlDesigner->IsChanged();
    if (changed && e && e->SystemShuttingDown) {
        // The session ends (logout, shutdown): nobody is there to answer, and
        // a kill follows. The report goes to a recovery copy instead.
        WriteRecoveryCopy();
    } else if (changed) {
        QString message = Text(QStringLiteral("mStrings.Do_you_want_to_save_changes_Before_Closing"));
        message.replace(QStringLiteral("%1"), DocumentName());
        const qint64 answer = modGlobals::Alert(modGlobals::AlertTypes::Caution, message,
                                                Text(QStringLiteral("mStrings.Do_you_want_to_save_chan_2")),
                                                Text(QStringLiteral("mStrings.Save")), Text(QStringLiteral("mStrings.Cancel")),
                                                Text(QStringLiteral("mStrings.Dont_Save")), this);
        if (answer == modGlobals::kAlertAction) {
            if (!m_ctlDesigner->SaveReport())
                return true; // cancelled or failed: nothing may be lost
        } else if (answer != modGlobals::kAlertAlternate) {
            return true; // Cancel, or the question closed without an answer
        }
    }
    OXB_PrintKit::StyledBandList bands;
    for (const auto& b : m_ctlDesigner->Bands())
        bands.append(b);
    try {
        OXB_PrintKit::BuildStyles(bands, false);
    } catch (const std::exception& ex) {
        if (::Engine* e = engine())
            e->Log(QStringLiteral("APP"), QStringLiteral("Report styles not kept: ") + QString::fromUtf8(ex.what()), false);
    }
    return false;
}

void ksReports::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (CancelClose(false)) {
        event->ignore();
        return;
    }
    m_ctlPreview->KillThread();
    Close();
    event->accept();
}

void ksReports::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(198, 198, 198));
    p.drawLine(0, height() - 28, width(), height() - 28);
}

// ---- views and runs

qint64 ksReports::ViewMode() const { return m_ppView->currentIndex(); }

void ksReports::HandleDesign() { SwitchView(0); }

void ksReports::SwitchView(qint64 mode)
{
    if (m_ppView->currentIndex() == mode)
        return;
    if (mode < 0 || mode >= m_ppView->count())
        return;
    SettingViewMode = true;
    m_ppView->setCurrentIndex(int(mode));
    if (QAbstractButton* seg = m_tbModes->button(int(mode)))
        seg->setChecked(true);
    if (m_ppView->currentIndex() != 0) {
        SettingViewMode = false;
        return;
    }
    m_ctlPreview->KillThread();
    // The conditions handed back are those the run left: they keep the
    // answers its prompt was given.
    if (mdictWheres)
        mdictWheres = m_ctlDesigner->RuntimeCache();
    m_ctlDesigner->RescanSchema(true);
    if (mdictWheres)
        m_ctlDesigner->setRuntimeCache(*mdictWheres);
    SettingViewMode = false;
}

void ksReports::tbModes_Action(qint64 segment)
{
    if (SettingViewMode)
        return;
    if (segment == 0)
        HandleDesign();
    else if (segment == 1)
        HandleRun();
}

void ksReports::HandleRun()
{
    const QString previousStatus = m_lblLoadStatus->text();
    const bool previousWheel = m_pwStatus->isVisible();
    const qint64 previousView = ViewMode();
    m_ctlPreview->ctlViewer()->setDocument(nullptr);
    m_lblBandCoordinates->setText(QString());
    m_lblLoadStatus->setText(QStringLiteral("Running report..."));
    m_pwStatus->setVisible(true);
    try {
        SwitchView(1);
        mdictWheres = m_ctlDesigner->RuntimeCache();
        platform::JSONItem definition = m_ctlDesigner->BuildReportJSON();
        const QString folder = PreferencesModule::AppDataDirectory();
        if (!folder.isEmpty()) {
            // The latest run's definition, for support; nobody reads it back.
            // It names the report's database, so it is the user's alone.
            platform::writeFileAtomically(QDir(folder).filePath(QStringLiteral("LastReportRun.txt")),
                                          definition.ToString().toUtf8());
        }
        m_ctlPreview->LoadReportJSON(m_ctlDesigner->oDBWrapper, definition);
    } catch (const std::exception& ex) {
        // A step that failed before the preview took the run: put the status back.
        m_pwStatus->setVisible(previousWheel);
        m_lblLoadStatus->setText(previousStatus);
        SwitchView(previousView);
        modGlobals::MessageBox(QStringLiteral("Report Error"), QString::fromUtf8(ex.what()), this);
    }
}

void ksReports::ctlPreview_ReportFinished()
{
    SetToolbarItem(QStringLiteral("Print"),
                   m_ctlDesigner->oDBWrapper != nullptr && m_ctlPreview->ctlViewer()->Document() != nullptr);
    m_pwStatus->setVisible(false);
    m_lblLoadStatus->setText(QString());
}

void ksReports::ctlPreview_ReportCancelled()
{
    HandleDesign();
    m_pwStatus->setVisible(false);
    m_lblLoadStatus->setText(QString());
}

void ksReports::ctlPreview_ReportError(const QString& message)
{
    modGlobals::MessageBox(QStringLiteral("Report Error"), message, this);
    m_pwStatus->setVisible(false);
    m_lblLoadStatus->setText(QString());
    // Nothing was run: the user goes back to the design, where the report
    // gets the field it lacks, instead of an empty run page.
    if (PreviewCC::IsNoDataText(message))
        HandleDesign();
}

void ksReports::HandleExportCSV() { m_ctlPreview->SaveAsCSV(); }
void ksReports::HandleExportPDF() { m_ctlPreview->SaveAsPDF(); }
void ksReports::HandleExportEMailPDF() { m_ctlPreview->EMailPDF(); }

// ---- report documents

QString ksReports::showOpenDialog() const
{
    platform::OpenFileRequest request;
    request.title = Text(QStringLiteral("mStrings.Load_Report"));
    request.parent = const_cast<ksReports*>(this);
    if (const auto* type = ProjectFileTypes::VorlenDesigner())
        request.filter = type->Filter();
    return platform::prompter().OpenFileDialog(request);
}

ksReports* ksReports::HandleNewWindow()
{
    auto* w = new ksReports();
    // Just below and to the right of this window, frame to frame, and whole
    // on the screen.
    ui::PlaceBeside(w, this, QPoint(10, 10));
    w->show();
    return w;
}

namespace {
// Sets OpeningDoc for its lifetime and clears it however the scope is left.
struct OpeningDocScope {
    OpeningDocScope() { ksReports::setOpeningDoc(true); }
    ~OpeningDocScope() { ksReports::setOpeningDoc(false); }
};
} // namespace

void ksReports::HandleOpen()
{
    const QString file = showOpenDialog();
    if (file.isEmpty())
        return;
    OpeningDocScope opening;
    if (!isWindowModified()) {
        OpenDocument(file);
    } else {
        auto* w = new ksReports();
        w->OpenDocument(file);
        w->show();
    }
}

void ksReports::OpenDocument(const QString& file)
{
    QString path = file;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        path = showOpenDialog();
        if (path.isEmpty())
            return;
    }
    OpeningDocScope opening;
    // The run-time answers kept from the last run belong to the report they
    // were taken from: the design view must not hand them to this one.
    mdictWheres.reset();
    m_ctlDesigner->OpenReport(path);
    SwitchView(0);
    setWindowModified(false);
}

void ksReports::HandleSave()
{
    if (!m_ctlDesigner->oDBWrapper)
        return;
    SwitchView(0);
    m_ctlDesigner->SaveReport();
}

void ksReports::HandleSaveAs()
{
    SwitchView(0);
    m_ctlDesigner->SaveReportAs();
}

QString ksReports::ctlDesigner_AskSaveFileName(const QString& suggestedName)
{
    platform::SaveFileRequest request;
    request.prompt = Text(QStringLiteral("mStrings.Save_Report_As"));
    request.suggestedName = suggestedName;
    request.title = Text(QStringLiteral("mStrings.Save_Report"));
    if (const auto* type = ProjectFileTypes::VorlenDesigner())
        request.filter = type->Filter();
    request.confirmOverwrite = true; // a report file is never replaced unasked
    return withReportExtension(platform::prompter().SaveFileDialog(request), request);
}

namespace {
QString reportExtension()
{
    const auto* type = ProjectFileTypes::VorlenDesigner();
    QString ext = type ? type->Extensions.section(QLatin1Char(';'), 0, 0).trimmed() : QString();
    if (ext.isEmpty())
        ext = QStringLiteral(".vorlen_report");
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    return ext;
}
} // namespace

QString ksReports::withReportExtension(QString path, const platform::SaveFileRequest& request)
{
    // The Open dialog lists report files only: a name without the extension
    // would save a file that cannot be opened again.
    const QString ext = reportExtension();
    while (!path.isEmpty() && !path.endsWith(ext, Qt::CaseInsensitive)) {
        path += ext;
        if (!QFileInfo::exists(path))
            return path;
        // The dialog asked about the name as typed; this is another file.
        const QString message = QStringLiteral("\u201C%1\u201D already exists.").arg(QFileInfo(path).fileName());
        const qint64 answer = modGlobals::Alert(modGlobals::AlertTypes::Caution, message,
                                                QStringLiteral("Do you want to replace it?"), QStringLiteral("Replace"),
                                                Text(QStringLiteral("mStrings.Cancel")), QString(), this);
        if (answer == modGlobals::kAlertAction)
            return path;
        // Not replaced: choose again, starting from the name given.
        platform::SaveFileRequest again = request;
        again.suggestedName = QFileInfo(path).fileName();
        path = platform::prompter().SaveFileDialog(again);
    }
    return path;
}

QString ksReports::DocumentName() const
{
    const QString name = m_ctlDesigner->ReportName();
    return name.trimmed().isEmpty() ? QStringLiteral("Untitled") : name;
}

void ksReports::SetTitle(const QString& title)
{
    // Qt shows the unsaved mark in place of the placeholder.
    setWindowTitle(title.contains(QLatin1String("[*]")) ? title : title + QStringLiteral("[*]"));
}

void ksReports::ctlDesigner_WindowSuggestion(const QRect& bounds)
{
    // The report's stored bounds, where the screen holding the window has
    // room for them; the window stays within the screen's available area
    // (less its panels) either way.
    const QPoint corner = geometry().topLeft();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect s = screen->geometry();
        if (s.left() <= corner.x() && corner.x() <= s.left() + s.width() && s.top() <= corner.y()
            && corner.y() <= s.top() + s.height()) {
            if (screen->availableGeometry().contains(bounds))
                setGeometry(bounds);
            break;
        }
    }
    ui::FitToScreen(this);
}

void ksReports::SetToolbarItem(const QStringList& names, bool enabled)
{
    for (const QString& name : names)
        SetToolbarItem(name, enabled);
}

void ksReports::SetToolbarItem(const QString& name, bool enabled)
{
    if (QAction* item = m_toolbar ? m_toolbar->ItemNamed(name) : nullptr)
        item->setEnabled(enabled);
}

void ksReports::UpdateToolbar()
{
    const bool connected = m_ctlDesigner->oDBWrapper != nullptr;
    SetToolbarItem({QStringLiteral("NewReport"), QStringLiteral("Run"), QStringLiteral("Relations"), QStringLiteral("Bands"),
                    QStringLiteral("PageSetup"), QStringLiteral("FilterData")},
                   connected);
    SetToolbarItem(QStringLiteral("SaveReport"), connected && m_ctlDesigner->UndoCount() >= 0);
    // The panel's own changed mark: recorded edits and edits outside the undo
    // history (constants, relations) alike.
    setWindowModified(m_ctlDesigner->IsChanged());
}

// ---- HTML export

void ksReports::HandleExportHTML()
{
    const ZRP_Vorlen::DocumentPtr doc = m_ctlPreview->ctlViewer()->Document();
    if (!doc)
        return;
    const QString prompt = QStringLiteral("Select a folder to export the HTML report");
    const QString kind = QStringLiteral("HTML export folder");
    const QString folder = FolderDialog ? FolderDialog(prompt)
                                        : QFileDialog::getExistingDirectory(
                                              this, prompt, platform::fileDialogStartFolder(QString(), kind));
    if (!FolderDialog)
        platform::rememberFileDialogFolder(kind, folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const qint64 n = doc->PageCount();
    if (n == 0)
        return;
    const int digits = int(QString::number(n).size());
    const QDir dir(folder);
    for (qint64 i = 0; i < n; ++i) {
        const ZRP_Vorlen::PagePtr page = doc->Page(i);
        if (!page)
            continue;
        ZRP_Vorlen::View view;
        view.Scale = 1.0;
        view.ViewWidth = qint64(page->Width());
        view.ViewHeight = qint64(page->Height());
        const QString path = dir.filePath(QStringLiteral("page_%1.html").arg(i + 1, digits, 10, QLatin1Char('0')));
        try {
            // A page file of an earlier export is replaced by the renderer's
            // save only once the new page is written whole: a failed export
            // leaves it as it was.
            ZRP_Vorlen::HTMLRenderer renderer(path);
            page->Render(&renderer, view);
        } catch (const std::exception& ex) {
            // One message for the page that failed; the pages before it stay.
            modGlobals::MessageBox(Text(QStringLiteral("ksReports.HTML_export_failed")), QString::fromUtf8(ex.what()), this);
            return;
        }
    }
}

// ---- page set-up and printing

namespace {

void takeFromPrinter(const QPrinter& printer, platform::PrinterSetup& setup)
{
    setup.setPageLayout(printer.pageLayout());
    setup.setPrinterName(printer.printerName());
    setup.setResolution(printer.resolution());
}

// Qt's page set-up dialog, transient for the Reports window it serves. Shown,
// when given, gets what the dialog opens with, as an OK without a change
// gives it back.
bool showPageSetup(platform::PrinterSetup& setup, QWidget* window, platform::PrinterSetup* shown = nullptr)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(setup.PageLayout());
    if (!setup.PrinterName().isEmpty())
        printer.setPrinterName(setup.PrinterName());
    QPageSetupDialog dialog(&printer, window);
    if (shown) {
        *shown = setup;
        takeFromPrinter(printer, *shown);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    takeFromPrinter(printer, setup);
    return true;
}

} // namespace

void ksReports::HandlePrint()
{
    const ZRP_Vorlen::DocumentPtr doc = m_ctlPreview->ctlViewer()->Document();
    if (!doc || doc->PageCount() == 0)
        return;
    platform::PrinterSetupPtr setup = m_ctlDesigner->PrinterSetup();
    if (!setup) {
        // A set-up for this print only; the report keeps none.
        setup = std::make_shared<platform::PrinterSetup>();
        setup->MaxHorizontalResolution = kPrintResolution;
        setup->MaxVerticalResolution = kPrintResolution;
        if (!(PageSetupDialog ? PageSetupDialog(*setup) : showPageSetup(*setup, this)))
            return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrintResolution);
    printer.setPageLayout(setup->PageLayout());
    printer.setFullPage(true); // page point 0 is the paper's corner
    if (!setup->PrinterName().isEmpty())
        printer.setPrinterName(setup->PrinterName());
    printer.setFromTo(0, 0);
    printer.setCopyCount(1);
    const bool go = PrintDialog ? PrintDialog(printer) : [&] {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!go)
        return;
    // The copies are made here, so the printer must not repeat them.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    const int firstChosen = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int lastChosen = printer.toPage() > 0 ? printer.toPage() : int(doc->PageCount());
    const qint64 first = firstChosen - 1;
    const qint64 last = std::min<qint64>(lastChosen, doc->PageCount()) - 1;
    if (first > last)
        return;
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer)) {
        modGlobals::MessageBox(Text(QStringLiteral("ksReports.Print_failed")),
                               Text(QStringLiteral("ksReports.Printer_not_started")), this);
        return;
    }
    platform::Graphics g(&painter, paper.width(), paper.height());
    for (int copy = 1; copy <= copies; ++copy) {
        for (qint64 p = first; p <= last; ++p) {
            const ZRP_Vorlen::PagePtr page = doc->Page(p);
            if (page && page->Width() > 0 && page->Height() > 0) {
                ZRP_Vorlen::View view;
                view.ViewLeft = 0;
                view.ViewTop = 0;
                view.ViewWidth = qint64(page->Width());
                view.ViewHeight = qint64(page->Height());
                view.Scale = std::min(paper.width() / page->Width(), paper.height() / page->Height());
                ZRP_Vorlen::GraphicsRenderer renderer(g);
                page->Render(&renderer, view);
            }
            if (!(p == last && copy == copies))
                printer.newPage();
        }
    }
    painter.end();
}

void ksReports::HandlePrintSetup()
{
    // The dialog works on a copy of the report's set-up (a new one when the
    // report has none), so Cancel leaves the report exactly as it was.
    const platform::PrinterSetupPtr current = m_ctlDesigner->PrinterSetup();
    auto setup = current ? std::make_shared<platform::PrinterSetup>(*current) : std::make_shared<platform::PrinterSetup>();
    setup->MaxHorizontalResolution = kPrintResolution;
    setup->MaxVerticalResolution = kPrintResolution;
    platform::PrinterSetup shown = *setup;
    if (!(PageSetupDialog ? PageSetupDialog(*setup) : showPageSetup(*setup, this, &shown)))
        return;
    // A new page size is one undo step, with the items that no longer fit
    // moved; the same page keeps the design as it is, and an OK that changed
    // nothing of what the dialog showed leaves the report unmarked.
    m_ctlDesigner->ConfirmPrinterSetup(setup, shown);
    UpdateToolbar();
}

// ---- design commands

OXB_PrintKit::DesignCanvas* ksReports::canvas() const
{
    auto* surface = dynamic_cast<OXB_PrintKit::CanvasDesignSurface*>(m_ctlDesigner->GetDesigner());
    return surface ? surface->Canvas() : nullptr;
}

void ksReports::HandleBands() { m_ctlDesigner->EditBands(); }

void ksReports::HandleChangeMargins()
{
    OXB_PrintKit::IDesignSurface* surface = m_ctlDesigner->GetDesigner();
    if (!surface)
        return;
    double left = surface->LeftMargin();
    double right = surface->RightMargin();
    double top = surface->TopMargin();
    double bottom = surface->BottomMargin();
    const bool confirmed = MarginsDialog ? MarginsDialog(left, right, top, bottom) : [&] {
        OXB_PropertyListKit::dlgMargins dialog(this);
        return dialog.Display(left, right, top, bottom);
    }();
    if (!confirmed)
        return;
    // A field left as it was shown gives the margin rounded to the decimal
    // shown: that is the margin the report has, not a new one. The margins
    // the report has already leave nothing to record, mark or move.
    auto held = [](double& margin, double current) {
        if (margin == OXB_PropertyListKit::dlgMargins::AsShown(current))
            margin = current;
    };
    held(left, surface->LeftMargin());
    held(right, surface->RightMargin());
    held(top, surface->TopMargin());
    held(bottom, surface->BottomMargin());
    if (left == surface->LeftMargin() && right == surface->RightMargin() && top == surface->TopMargin()
        && bottom == surface->BottomMargin())
        return;
    surface->SetMargins(left, right, top, bottom, false); // recorded as one undo step
    UpdateToolbar();
}

void ksReports::HandlePreferences()
{
    winPreferences dialog(this);
    dialog.exec();
}

void ksReports::HandleStyles()
{
    HandleDesign();
    OXB_PrintKit::StyledBandList bands;
    for (const auto& b : m_ctlDesigner->Bands())
        bands.append(b);
    try {
        OXB_PrintKit::BuildStyles(bands, false);
    } catch (const std::exception& ex) {
        modGlobals::MessageBox(Text(QStringLiteral("mStrings.Styles")), QString::fromUtf8(ex.what()), this);
        return;
    }
    // The editor changes the sheet's records in place: the step needs copies
    // of the entries as they were.
    const OXB_PrintKit::StyleSnapshot before = OXB_PrintKit::EnsureDictStyles().Snapshot();
    OXB_PrintKit::winStyleEditor editor(this);
    editor.Display();
    if (editor.ChangedStyles().isEmpty())
        return;
    // One "Styles" step of the history, then the items of a renamed style
    // follow its new name and the items of the styles edited take them as
    // they are now; the mark follows the history. Items of other styles keep
    // the looks they were given.
    m_ctlDesigner->StylesEdited(editor.ChangedStyles(), *before, editor.RenamedStyles());
    m_surface->Invalidate();
    // The inspector shows the selected items as they look now.
    if (auto* c = canvas())
        c->RefreshPList();
}
void ksReports::HandleConstants() { m_ctlDesigner->EditConstants(); }

winImageViewer* ksReports::HandleStoredImages()
{
    // The window adds pictures through the report items' image store.
    OXB_PrintKit::InstallImageStore();
    auto* viewer = new winImageViewer(); // deletes itself when closed
    viewer->show();
    return viewer;
}

void ksReports::HandleDataFilter()
{
    HandleDesign();
    m_ctlDesigner->EditDataFilter();
}

void ksReports::HandleHTMLLinks() { m_ctlDesigner->AddHTMLLinks(); }
void ksReports::HandleRelations() { m_ctlDesigner->EditRelations(); }

void ksReports::HandleUndo()
{
    m_ctlDesigner->Undo();
    if (auto* c = canvas())
        c->RefreshPList();
}

void ksReports::HandleRedo()
{
    m_ctlDesigner->Redo();
    if (auto* c = canvas())
        c->RefreshPList();
}

void ksReports::HandleInvisibleItems()
{
    if (QAction* item = MenuItem(QStringLiteral("ViewInvisibleItems")))
        m_ctlDesigner->setShowInvisibleItems(item->isChecked());
    m_ctlDesigner->update();
    m_surface->Invalidate();
}

void ksReports::HandleTextBorders()
{
    if (QAction* item = MenuItem(QStringLiteral("ViewTextBorders")))
        m_ctlDesigner->setShowBoundaries(item->isChecked());
    m_ctlDesigner->update();
    m_surface->Invalidate();
}

// ---- menu bar

QAction* ksReports::MenuItem(const QString& name) const
{
    if (!m_menuBar)
        throw platform::NilObjectException(QStringLiteral("The Reports window has no menu bar."));
    return m_menuBar->findChild<QAction*>(name);
}

bool ksReports::RunMenuItem(const QString& name)
{
    if (!m_handlers.Has(name))
        return false;
    return m_handlers.Handle(name);
}

void ksReports::AddMenuHandlers()
{
    auto bind = [this](const char* name, std::function<void()> run) {
        const QString n = QLatin1String(name);
        m_handlerNames << n;
        m_handlers.Add(n, [run] {
            run();
            return true;
        });
    };
    bind("FileNewWindow", [this] { HandleNewWindow(); });
    bind("FileNew", [this] { HandleNewWindow(); });
    bind("FileOpen", [this] { HandleOpen(); });
    bind("FileSave", [this] { HandleSave(); });
    bind("FileSaveAs", [this] { HandleSaveAs(); });
    bind("ExportCSV", [this] { HandleExportCSV(); });
    bind("ExportHTML", [this] { HandleExportHTML(); });
    bind("ExportPDF", [this] { HandleExportPDF(); });
    bind("ExportPDFinEMail", [this] { HandleExportEMailPDF(); });
    bind("FilePrint", [this] { HandlePrint(); });
    bind("FilePageSetup", [this] { HandlePrintSetup(); });
    bind("FileMargins", [this] { HandleChangeMargins(); });
    bind("FilePreferences", [this] { HandlePreferences(); });
    bind("FileClose", [this] { close(); });
    bind("EditUndo", [this] { HandleUndo(); });
    bind("EditRedo", [this] { HandleRedo(); });
    bind("EditCut", [this] {
        if (auto* c = canvas())
            c->HandleEditCut();
    });
    bind("EditCopy", [this] {
        if (auto* c = canvas())
            c->HandleEditCopy();
    });
    bind("EditPaste", [this] {
        if (auto* c = canvas())
            c->HandleEditPaste();
    });
    bind("ViewTextBorders", [this] {
        // The mark toggles from what the designer shows, whether or not the
        // menu has been opened since the designer last changed it.
        QAction* item = MenuItem(QStringLiteral("ViewTextBorders"));
        item->setChecked(!m_ctlDesigner->ShowBoundaries());
        HandleTextBorders();
    });
    bind("ViewInvisibleItems", [this] {
        QAction* item = MenuItem(QStringLiteral("ViewInvisibleItems"));
        item->setChecked(!m_ctlDesigner->ShowInvisibleItems());
        HandleInvisibleItems();
    });
    bind("ReportDesign", [this] { HandleDesign(); });
    bind("ReportRun", [this] { HandleRun(); });
    bind("ReportBands", [this] { HandleBands(); });
    bind("ReportConstants_Editor", [this] { HandleConstants(); });
    bind("ToolsHTMLPageLinks", [this] { HandleHTMLLinks(); });
    bind("ReportFilterData", [this] { HandleDataFilter(); });
    bind("ToolsStoredImages", [this] { HandleStoredImages(); });
}

void ksReports::EnableMenuItems()
{
    auto set = [this](const char* name, bool on) {
        if (QAction* a = MenuItem(QLatin1String(name)))
            a->setEnabled(on);
    };
    const auto& db = m_ctlDesigner->oDBWrapper;
    const bool connected = db != nullptr;
    const bool schemaLoaded = connected && db->oDBInfo && db->oDBInfo->IsSchemaLoaded();
    const bool documentShown = m_ctlPreview->ctlViewer()->Document() != nullptr;
    const qint64 undoCount = m_ctlDesigner->UndoCount();
    const qint64 redoCount = m_ctlDesigner->RedoCount();

    set("FileNewWindow", true);
    set("FileNew", schemaLoaded);
    set("FileOpen", true);
    const bool canSave = connected && undoCount >= 0;
    set("FileSave", canSave);
    set("FileSaveAs", schemaLoaded || canSave);
    set("FilePageSetup", schemaLoaded);
    set("FileMargins", schemaLoaded);
    set("FilePreferences", true);
    set("FilePrint", schemaLoaded && documentShown);
    set("FileExport", schemaLoaded && documentShown);
    set("ReportDesign", true);
    set("ReportRun", schemaLoaded);
    set("ReportBands", schemaLoaded);
    set("ReportFilterData", schemaLoaded);
    set("ReportConstants_Editor", schemaLoaded);
    set("ToolsHTMLPageLinks", schemaLoaded);
    set("ViewTextBorders", true);
    if (QAction* a = MenuItem(QStringLiteral("ViewTextBorders")))
        a->setChecked(m_ctlDesigner->ShowBoundaries());
    if (QAction* a = MenuItem(QStringLiteral("ViewInvisibleItems")))
        a->setChecked(m_ctlDesigner->ShowInvisibleItems());
    QAction* copy = MenuItem(QStringLiteral("EditCopy"));
    QAction* cut = MenuItem(QStringLiteral("EditCut"));
    QAction* paste = MenuItem(QStringLiteral("EditPaste"));
    if (auto* c = canvas(); c && copy && cut && paste)
        c->CopyCutPasteState(copy, cut, paste);
    const QString undo = Text(QStringLiteral("mStrings.Undo"));
    const QString redo = Text(QStringLiteral("mStrings.Redo"));
    if (QAction* a = MenuItem(QStringLiteral("EditUndo"))) {
        a->setEnabled(undoCount > 0);
        a->setText(undoCount > 0 ? undo + QLatin1Char(' ') + m_ctlDesigner->UndoText(undoCount) : undo);
    }
    if (QAction* a = MenuItem(QStringLiteral("EditRedo"))) {
        a->setEnabled(redoCount >= 0);
        a->setText(redoCount >= 0 ? redo + QLatin1Char(' ') + m_ctlDesigner->RedoText(redoCount) : redo);
    }
}

void ksReports::layoutTopRow()
{
    if (!m_body || !m_modes || !m_btnStyles)
        return;
    const bool clear = m_btnStyles->geometry().left() > m_btnPrint->geometry().right() + 8
                       && m_modes->geometry().left() > m_btnRelations->geometry().right();
    if (clear)
        return; // the anchored row as designed
    const QList<QWidget*> row{m_btnNewReport, m_btnOpenReport, m_btnSaveReport, m_btnPageSetup, m_btnPrint,
                              m_btnStyles,    m_btnFilterData, m_btnBands,      m_btnRelations, m_modes};
    const int width = m_body->width();
    int x = 20, y = 8, rows = 1;
    for (QWidget* c : row) {
        if (x > 20 && x + c->width() > width - 20) {
            x = 20;
            y += 28;
            ++rows;
        }
        c->move(x, c == m_modes ? y - 1 : y);
        x += c->width() + 12;
    }
    QRect page = m_ppView->geometry();
    page.setTop(page.top() + (rows - 1) * 28);
    m_ppView->setGeometry(page);
}

bool ksReports::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        // The anchored layout first, then the row; the anchors' own pass
        // would undo the row, so the event ends here.
        m_anchors->apply();
        layoutTopRow();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        // Shortcuts fire only for enabled items: bring the states up to date.
        EnableMenuItems();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- recovery copies

namespace {
bool g_offeringRecovery = false;

QString recoveryLog(const QString& text)
{
    if (::Engine* e = engine())
        e->Log(QStringLiteral("APP"), text, false);
    else
        qInfo().noquote() << text;
    return text;
}

// The members a recovery copy adds to the report definition.
const QString kRecoveredFrom = QStringLiteral("RecoveredFrom");
const QString kRecoveredName = QStringLiteral("RecoveredName");
} // namespace

QString ksReports::RecoveryFolder()
{
    const QString base = PreferencesModule::AppDataDirectory();
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Recovery"));
}

QString ksReports::WriteRecoveryCopy()
{
    const QString folder = RecoveryFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        recoveryLog(QStringLiteral("Unsaved report \"%1\" lost: the recovery folder cannot be made").arg(DocumentName()));
        return QString();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray text;
    try {
        platform::JSONItem definition = m_ctlDesigner->BuildReportJSON();
        definition.setValue(kRecoveredFrom, m_ctlDesigner->GetDesigner()->ReportPath());
        definition.setValue(kRecoveredName, m_ctlDesigner->ReportName());
        text = definition.toUtf8(false);
    } catch (const std::exception& ex) {
        recoveryLog(QStringLiteral("Unsaved report \"%1\" lost: %2").arg(DocumentName(), QString::fromUtf8(ex.what())));
        return QString();
    }
    const QString ext = reportExtension();
    QString base = DocumentName();
    if (base.endsWith(ext, Qt::CaseInsensitive))
        base.chop(ext.size());
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("%1 %2%3").arg(base, stamp, ext));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 %2 (%3)%4").arg(base, stamp).arg(n).arg(ext));
    platform::SafeSaveFile f(path);
    if (!f.open(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !f.write(text) || !f.commit()) {
        recoveryLog(QStringLiteral("Unsaved report \"%1\" lost: %2 cannot be written (%3)")
                        .arg(DocumentName(), path, f.errorString()));
        return QString();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    recoveryLog(QStringLiteral("Session ending: unsaved report \"%1\" written to the recovery copy %2").arg(DocumentName(), path));
    return path;
}

void ksReports::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ui::FitToScreen(this);
}

void ksReports::OfferRecoveredReportsAtStart()
{
    if (g_offeringRecovery)
        return;
    const QString folder = RecoveryFolder();
    if (folder.isEmpty())
        return;
    const QFileInfoList copies = QDir(folder).entryInfoList({QLatin1Char('*') + reportExtension()}, QDir::Files,
                                                            QDir::Time | QDir::Reversed);
    if (copies.isEmpty())
        return;
    g_offeringRecovery = true;
    struct Reset {
        ~Reset() { g_offeringRecovery = false; }
    } reset;
    QStringList lines;
    for (const QFileInfo& c : copies)
        lines << QStringLiteral("\u2022 ") + c.fileName();
    const bool one = copies.size() == 1;
    const QString message = one ? QStringLiteral("A report was not saved when the last session ended.")
                                : QStringLiteral("%1 reports were not saved when the last session ended.").arg(copies.size());
    const QString explanation =
        (one ? QStringLiteral("Its recovery copy is in %1:\n%2\n\nDo you want to reopen it?")
             : QStringLiteral("Their recovery copies are in %1:\n%2\n\nDo you want to reopen them?"))
            .arg(QDir::toNativeSeparators(folder), lines.join(QLatin1Char('\n')));
    const qint64 answer = modGlobals::Alert(modGlobals::AlertTypes::Question, message, explanation,
                                            QStringLiteral("Reopen"), QStringLiteral("Discard"), QString(), nullptr);
    if (answer == modGlobals::kAlertNone)
        return; // no answer: they are offered again next time
    for (const QFileInfo& c : copies) {
        const QString copy = c.absoluteFilePath();
        if (answer == modGlobals::kAlertAction) {
            // Each copy into a Reports window of its own.
            ksReports* target = nullptr;
            {
                OpeningDocScope opening;
                target = new ksReports();
                target->show();
            }
            if (!target->openRecoveredReport(copy)) {
                recoveryLog(QStringLiteral("The recovery copy %1 did not open; it is kept").arg(copy));
                continue;
            }
        }
        if (!QFile::remove(copy))
            recoveryLog(QStringLiteral("The recovery copy %1 cannot be removed").arg(copy));
    }
}

bool ksReports::openRecoveredReport(const QString& copy)
{
    QString from, name;
    {
        QFile f(copy);
        if (f.open(QIODevice::ReadOnly) && f.size() <= OXB_PrintKit::DesignerCC::kMaxReportFileBytes) {
            try {
                const platform::JSONItem j = platform::JSONItem::parse(f.readAll());
                from = j.Lookup(kRecoveredFrom, QString()).toString();
                name = j.Lookup(kRecoveredName, QString()).toString();
            } catch (const std::exception&) {
                // OpenReport says what is wrong with the file.
            }
        }
    }
    OpeningDocScope opening;
    mdictWheres.reset();
    const bool ok = m_ctlDesigner->OpenReport(copy);
    SwitchView(0);
    if (!ok)
        return false;
    // The report continues where it was: its own file (if it had one), its
    // name, and unsaved.
    m_ctlDesigner->GetDesigner()->setReportPath(from);
    m_ctlDesigner->GetDesigner()->setReportName(name);
    // The title it had: an untitled report over the time database has the
    // title of a new Reports window, any other the designer's.
    const auto& source = m_ctlDesigner->oDBWrapper;
    const bool overTimeDatabase = source && source->Type.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0
                                  && QFileInfo(source->SQLiteDatabaseFile()) == QFileInfo(TimeDatabaseFile());
    if (name.trimmed().isEmpty() && overTimeDatabase)
        SetTitle(ownTitle());
    else
        m_ctlDesigner->UpdateWindowTitle(name);
    m_ctlDesigner->MarkChanged();
    UpdateToolbar();
    return true;
}
