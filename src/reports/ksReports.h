#pragma once
#include "app/MenuBars.h"
#include "platform/Dictionary.h"
#include "platform/Prompter.h"
#include "report/designer/panel/DesignerCC.h"
#include "report/designer/panel/IDesignSurface.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class PreviewCC;
class winImageViewer;
class QAction;
class QMenuBar;
class QPrinter;
class QSplitter;
namespace OXB_PrintKit {
class ccOXB_Scroller;
class DesignCanvas;
class CanvasDesignSurface;
class GridPropertyInspector;
} // namespace OXB_PrintKit
namespace OXB_PropertyListKit { class OXB_PropertyListCC; }
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class ReportsToolbar;
class QStackedWidget;
namespace ui { class Anchors; }

// The Reports window: the report designer and runner over the program's time
// database. It binds time.db (read only) to its designer panel, opens and
// saves report files, runs the designed report in its preview panel and
// forwards the exports. Every request makes a new window.
class ksReports : public QWidget {
    Q_OBJECT
public:
    // Makes the design surface of a new window for tests; without one (the
    // program) every window works on the real canvas, tree and inspector.
    using SurfaceFactory = std::function<std::unique_ptr<OXB_PrintKit::IDesignSurface>()>;
    static void setSurfaceFactory(SurfaceFactory factory);

    // Builds the window hidden and runs its Open event; the creator shows it.
    explicit ksReports(QWidget* parent = nullptr);
    ~ksReports() override;

    // ---- shared properties
    static qint64 LastReportWindowID();
    static void setLastReportWindowID(qint64 id);
    static bool OpeningDoc();
    static void setOpeningDoc(bool on);

    // ---- per window
    qint64 WindowID = 0;
    std::optional<platform::Dictionary> mdictWheres;
    bool SettingViewMode = false;
    // "ksReports" followed by WindowID.
    QString ForegroundMark() const;

    // ---- controls
    OXB_PrintKit::DesignerCC* ctlDesigner() const { return m_ctlDesigner; }
    // The canvas host and the property inspector; null over a test surface.
    OXB_PrintKit::ccOXB_Scroller* designHost() const { return m_host.get(); }
    OXB_PropertyListKit::OXB_PropertyListCC* propertyGrid() const { return m_grid; }
    PreviewCC* ctlPreview() const { return m_ctlPreview; }
    QStackedWidget* ppView() const { return m_ppView; }
    QButtonGroup* tbModes() const { return m_tbModes; }
    QProgressBar* pwStatus() const { return m_pwStatus; }
    QLabel* lblLoadStatus() const { return m_lblLoadStatus; }
    QLabel* lblBandCoordinates() const { return m_lblBandCoordinates; }
    QPushButton* btnNewReport() const { return m_btnNewReport; }
    QPushButton* btnOpenReport() const { return m_btnOpenReport; }
    QPushButton* btnSaveReport() const { return m_btnSaveReport; }
    QPushButton* btnPageSetup() const { return m_btnPageSetup; }
    QPushButton* btnPrint() const { return m_btnPrint; }
    QPushButton* btnFilterData() const { return m_btnFilterData; }
    QPushButton* btnBands() const { return m_btnBands; }
    QPushButton* btnRelations() const { return m_btnRelations; }
    QPushButton* btnStyles() const { return m_btnStyles; }
    // Kept hidden and disabled; the window follows some items' enabled state.
    ReportsToolbar* ReportsToolbar1() const { return m_toolbar; }

    // ---- window events
    // True keeps the window open.
    bool CancelClose(bool appQuitting);

    // ---- commands
    void HandleRun();
    void HandleDesign();
    void SwitchView(qint64 mode);
    qint64 ViewMode() const;
    void tbModes_Action(qint64 segment);
    void HandleExportCSV();
    void HandleExportPDF();
    void HandleExportEMailPDF();
    // Returns the new window (shown).
    ksReports* HandleNewWindow();
    void HandleOpen();
    void OpenDocument(const QString& file);
    void HandleSave();
    void HandleSaveAs();
    void HandleExportHTML();
    void HandlePrint();
    void HandlePrintSetup();
    // Sets the contents-changed mark from the designer.
    void UpdateToolbar();
    // The report's name as the title and the questions show it: the file's
    // name, or "Untitled" for a report that has none yet.
    QString DocumentName() const;
    // Sets the window title; the unsaved mark follows it.
    void SetTitle(const QString& title);

    // ---- recovery copies (unsaved reports at the end of a session)
    // The folder of the recovery copies, in the report data folder.
    static QString RecoveryFolder();
    // Writes the report to a new recovery copy and logs where; the copy's
    // path, or empty when it could not be written.
    QString WriteRecoveryCopy();
    // Asks once whether to reopen the recovery copies left by an earlier
    // session, at the start of the program; each copy is removed once
    // reopened or declined. The copies reopen in Reports windows of their own.
    static void OfferRecoveredReportsAtStart();

    // ---- design commands
    void HandleBands();
    void HandleConstants();
    void HandleDataFilter();
    void HandleHTMLLinks();
    void HandleInvisibleItems();
    void HandleRedo();
    void HandleRelations();
    void HandleTextBorders();
    void HandleUndo();
    // The page margins in the margins dialog; confirmed margins are one undo step.
    void HandleChangeMargins();
    // The report engine's preferences (field sorting, the e-mail server).
    void HandlePreferences();
    // The style editor, over the styles rebuilt from the report's bands.
    void HandleStyles();
    // Opens a new stored-images window, not modal; returns it (shown).
    winImageViewer* HandleStoredImages();
    // Sets the enabled flag of the first toolbar item bearing each name
    // (compared without case); names that no item bears are skipped.
    void SetToolbarItem(const QStringList& names, bool enabled);
    void SetToolbarItem(const QString& name, bool enabled);

    // ---- menu bar
    QMenuBar* menuBar() const { return m_menuBar; }
    // The item of that name in this window's bar, at any depth; null for none.
    QAction* MenuItem(const QString& name) const;
    // The enabling pass: enabled states, check marks, the Undo and Redo texts.
    void EnableMenuItems();
    // Runs the handler bound to the item; false when none is bound.
    bool RunMenuItem(const QString& name);
    // The names with a bound handler.
    QStringList MenuHandlerNames() const { return m_handlerNames; }

    // ---- button presses: once per run, one analytics event per button
    void ButtonPressed(QPushButton* button);
    static void resetButtonEvents();

    // ---- dialog seams (tests answer them; the defaults show Qt's dialogs)
    // The folder chosen for the HTML pages; empty on Cancel.
    std::function<QString(const QString& prompt)> FolderDialog;
    // The page set-up dialog on a set-up; true when confirmed.
    std::function<bool(platform::PrinterSetup& setup)> PageSetupDialog;
    // The print dialog on a printer made from the set-up: true to print, with
    // the range (0 = all) and copy count left in the printer.
    std::function<bool(QPrinter& printer)> PrintDialog;
    // The margins dialog on the four margins in points; true when confirmed.
    std::function<bool(double& left, double& right, double& top, double& bottom)> MarginsDialog;
    // Print resolution in dots per inch.
    static constexpr int kPrintResolution = 300;

    // ---- designer events
    QString ctlDesigner_AskSaveFileName(const QString& suggestedName);
    void ctlDesigner_WindowSuggestion(const QRect& bounds);

    // ---- preview events
    void ctlPreview_ReportFinished();
    void ctlPreview_ReportCancelled();
    void ctlPreview_ReportError(const QString& message);

    // The connection string of time.db's data source, for tests: the file the
    // window reads.
    static QString TimeDatabaseFile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    // Where the window is too narrow for the button row as designed, the
    // buttons and the view switch flow into further rows instead of lying on
    // top of each other; the page panel starts below them.
    void layoutTopRow();
    void Open();
    void Close();
    void bindTimeDatabase();
    void addEntriesRelation(OXB_DatabaseKit::DBWrapper& wrapper);
    void AddMenuHandlers();
    OXB_PrintKit::DesignCanvas* canvas() const;
    QString showOpenDialog() const;
    // The chosen save path with the report extension; asks before replacing
    // the file that the added extension names. Empty: nothing chosen.
    QString withReportExtension(QString path, const platform::SaveFileRequest& request);
    bool openRecoveredReport(const QString& copy);

    // Destroyed in reverse order, after the panel (which refers to them).
    std::unique_ptr<OXB_PrintKit::ccOXB_Scroller> m_host;
    std::unique_ptr<OXB_PrintKit::IDesignSurface> m_surface;
    std::shared_ptr<OXB_PrintKit::GridPropertyInspector> m_inspector;
    OXB_PropertyListKit::OXB_PropertyListCC* m_grid = nullptr; // a child widget
    ui::Anchors* m_anchors = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_modes = nullptr;
    QMenuBar* m_menuBar = nullptr;
    MenuHandlers m_handlers;
    QStringList m_handlerNames;
    QStackedWidget* m_ppView = nullptr;
    OXB_PrintKit::DesignerCC* m_ctlDesigner = nullptr;
    PreviewCC* m_ctlPreview = nullptr;
    QButtonGroup* m_tbModes = nullptr;
    QProgressBar* m_pwStatus = nullptr;
    QLabel* m_lblLoadStatus = nullptr;
    QLabel* m_lblBandCoordinates = nullptr;
    QPushButton* m_btnNewReport = nullptr;
    QPushButton* m_btnOpenReport = nullptr;
    QPushButton* m_btnSaveReport = nullptr;
    QPushButton* m_btnPageSetup = nullptr;
    QPushButton* m_btnPrint = nullptr;
    QPushButton* m_btnFilterData = nullptr;
    QPushButton* m_btnBands = nullptr;
    QPushButton* m_btnRelations = nullptr;
    QPushButton* m_btnStyles = nullptr;
    ReportsToolbar* m_toolbar = nullptr;
    bool m_closed = false;
};
