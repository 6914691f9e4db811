#pragma once
#include "platform/Dictionary.h"
#include "platform/json/JSONItem.h"
#include "platform/net/SmtpClient.h"
#include "report/pages/Types.h"

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class BusyWheel;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;
class ZRP_VorlenViewer;
namespace ui { class Anchors; }
namespace OXB_DatabaseKit {
class DBWrapper;
class QueryCondition;
using QueryConditionPtr = std::shared_ptr<QueryCondition>;
} // namespace OXB_DatabaseKit
namespace ReportRun {
class DataArrayZRP;
class ZRP_Thread;
} // namespace ReportRun

Q_DECLARE_METATYPE(ZRP_Vorlen::DocumentPtr)

// The run object of one report run as the preview uses it. It is made on the
// main thread; CreateReport runs on a worker thread and talks to the main
// thread only through the thread's UpdateUI ("msg" with progress texts,
// "error" with a failure text), touching no widget. It checks
// thread.StopRequested() as it goes (or sets the thread's stop hook) and
// returns or throws soon after a stop was asked for; the pages of a stopped
// run are dropped. An exception it does not handle becomes the run's
// three-line failure text.
class IReportRun {
public:
    virtual ~IReportRun() = default;
    // True when some body or break band holds a database field.
    virtual bool ReportCanRun() = 0;
    // True when some condition of the data source's schema is asked at run time.
    virtual bool HasDynamicVariables() = 0;
    // The data source given when the run object was made (may be null).
    virtual std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper() const = 0;
    // Runs the report over the database; the pages in order (none is no pages).
    virtual QList<ZRP_Vorlen::PagePtr> CreateReport(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                                    ReportRun::ZRP_Thread& thread) = 0;
    // The same over rows held in memory.
    virtual QList<ZRP_Vorlen::PagePtr> CreateReport(const std::shared_ptr<ReportRun::DataArrayZRP>& rows,
                                                    ReportRun::ZRP_Thread& thread) = 0;
};
using IReportRunPtr = std::shared_ptr<IReportRun>;

// Makes the run object for a data source (null for a run over in-memory rows)
// and a report definition. When no data source is given it reads no
// conditions; when one is given and its schema has no conditions yet, it adds
// the definition's "WhereConditions" to the schema's list.
using ReportRunFactory = std::function<IReportRunPtr(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                                      const platform::JSONItem& definition)>;

// The report preview panel: it runs a report on a worker thread (asking its
// run-time parameters first), shows the pages with paging and zoom, and saves
// or e-mails the shown document.
class PreviewCC : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCC(QWidget* parent = nullptr);
    ~PreviewCC() override;

    // The factory every new preview starts with (the program installs the
    // report run's); a preview may be given its own.
    static void setDefaultRunFactory(ReportRunFactory factory);
    void setRunFactory(ReportRunFactory factory) { m_runFactory = std::move(factory); }

    // ---- seams for the dialogs this panel opens (tests answer them)
    // The parameter prompt: true after a confirmed OK.
    using ParameterPrompt = std::function<bool(const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions,
                                               const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, QWidget* parent)>;
    void setParameterPrompt(ParameterPrompt prompt) { m_parameterPrompt = std::move(prompt); }
    // The e-mail address prompt, preset with the last address; nullopt on Cancel.
    using AddressPrompt = std::function<std::optional<QString>(const QString& preset)>;
    void setAddressPrompt(AddressPrompt prompt) { m_addressPrompt = std::move(prompt); }
    // Opens a saved file or folder with the desktop's default application.
    using Launcher = std::function<void(const QString& path)>;
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    // Shows the report settings window modally.
    void setPreferencesWindow(std::function<void()> show) { m_showPreferences = std::move(show); }

    // ---- properties
    IReportRunPtr oReport;
    bool bMailSent = false;

    // ---- controls
    ZRP_VorlenViewer* ctlViewer() const { return m_ctlViewer; }
    QScrollBar* vScroll() const { return m_vScroll; }
    QScrollBar* hScroll() const { return m_hScroll; }
    ReportRun::ZRP_Thread* rptThread() const { return m_rptThread; }
    QTimer* tmrReportDone() const { return m_tmrReportDone; }
    QTimer* tmrStartReport() const { return m_tmrStartReport; }
    QWidget* cvsMessage() const { return m_cvsMessage; }
    BusyWheel* ProgressWheel1() const { return m_progressWheel1; }
    QLabel* Label2() const { return m_label2; }
    QLabel* lblMsg() const { return m_lblMsg; }
    QLabel* Label3() const { return m_label3; }
    QComboBox* pmSize() const { return m_pmSize; }
    QLabel* lblNoDocument() const { return m_lblNoDocument; }
    QLabel* lblMaxPages() const { return m_lblMaxPages; }
    QLineEdit* txtPageNumber() const { return m_txtPageNumber; }
    QPushButton* pbPrev() const { return m_pbPrev; }
    QPushButton* pbNext() const { return m_pbNext; }
    ReportRun::ZRP_Thread* rptThreadNoDatabase() const { return m_rptThreadNoDatabase; }
    platform::net::SmtpSender* sock_email() const { return m_sockEmail; }
    // Whether the page bar is shown (it is private to the panel).
    bool PageControlsVisible() const;
    // The PDF save runs in the background (SaveAsPDF returns at once): true
    // while it runs, its progress in the bar over the page; the window stays
    // usable meanwhile. Closing the panel stops it, and nothing is written.
    bool PdfSaveRunning() const { return m_pdfSave != nullptr; }
    QProgressBar* pdfProgress() const { return m_pdfProgress; }
    // Stops every PDF save of the program that still runs and waits until
    // it ended (nothing is written by a stopped one): run when the program
    // quits.
    static void StopPdfSaves();
    struct PdfSave; // one save in the background (the panel's own)

    // ---- handlers
    void ctlViewer_Open();
    void ctlViewer_ObjectSelected(const ZRP_Vorlen::ItemPtr& item, const ZRP_Vorlen::GroupPtr& group);
    void rptThread_UIUpdate(const platform::Dictionary& update);
    void rptThread_HandleEvent(const QString& name);
    void tmrReportDone_Action();
    void tmrStartReport_Action();
    void pmSize_Change();
    void pmSize_Open();
    // Key text as the key event gives it; returns false: the field gets every key.
    bool txtPageNumber_KeyDown(const QString& key);
    void txtPageNumber_GotFocus();
    void pbPrev_Action();
    void pbNext_Action();
    void rptThreadNoDatabase_UIUpdate(const platform::Dictionary& update);
    void rptThreadNoDatabase_HandleEvent(const QString& name) { rptThread_HandleEvent(name); }
    void sock_email_Error(int code);
    void sock_email_ServerError(int code, const QString& text);
    void sock_email_MessageSent();

    // ---- public methods
    void EMailPDF();
    void KillThread();
    void LoadReportJSON(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                        const std::optional<platform::JSONItem>& definition,
                        const platform::Dictionary& constants = platform::Dictionary());
    void LoadReportJSONWithDrillDown(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                     const std::optional<platform::JSONItem>& definition,
                                     const QVector<OXB_DatabaseKit::QueryConditionPtr>& drillDown,
                                     const platform::Dictionary& constants = platform::Dictionary());
    void MakeNoDBReport(const std::shared_ptr<ReportRun::DataArrayZRP>& rows, const platform::JSONItem& definition);
    void SaveAsCSV();
    void SaveAsPDF();

    // The ReportError text of a report that has no database field to run with.
    static QString NoDataText();
    // The same for a definition whose database field lies in a body or break
    // band that is hidden (an empty band is saved hidden): that band is named.
    static QString NoDataText(const platform::JSONItem& definition);
    // The second of these, for that field and band type.
    static QString HiddenDataBandText(const QString& field, const QString& band);
    // Whether a ReportError text is one of these: nothing was run.
    static bool IsNoDataText(const QString& message);
    // After a confirmed prompt: each run-time condition keeps its answer's
    // text as its value, and a pop-up left at ALL an empty value.
    static void RememberAnswers(const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions);
    // The three-line failure text of a run that raised an exception.
    static QString FailureText(const std::exception& e);

Q_SIGNALS:
    void ObjectSelected(const ZRP_Vorlen::ItemPtr& item, const ZRP_Vorlen::GroupPtr& group);
    void ReportCancelled();
    void ReportError(const QString& message);
    void ReportFinished();
    // A background PDF save ended: saved into path, or not (with the reason,
    // also shown to the user; empty when it was stopped).
    void PdfSaveEnded(bool saved, const QString& pathOrReason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks where to save the shown document: the path, with the document in
    // doc, or the empty text when the user cancels or nothing is shown.
    QString askSavePath(const QString& suggestedName, ZRP_Vorlen::DocumentPtr& doc) const;
    // Asks where to save the shown document and writes it there with the
    // renderer made for that path; the path written, or empty (cancelled,
    // nothing to save, or failed with a message).
    QString saveDocument(const QString& suggestedName, const QString& kind,
                         const std::function<std::unique_ptr<ZRP_Vorlen::IRenderer>(const QString&)>& makeRenderer);
    void CreateReport();
    void DisplayPage();
    void showMessagePanel();
    // Sizes the message panel and its lines to their texts and fonts.
    void layoutMessagePanel();
    void hideMessagePanel();
    void selectDefaultZoom();
    void stopAndJoin(ReportRun::ZRP_Thread* thread);
    void handleUpdate(const platform::Dictionary& update, bool noDatabase);
    void dispatchUpdate(const platform::Dictionary& update, bool noDatabase);
    static void appendAndSend(ReportRun::ZRP_Thread& thread, const ZRP_Vorlen::DocumentPtr& doc,
                              const QList<ZRP_Vorlen::PagePtr>& pages);
    static void sendFailure(ReportRun::ZRP_Thread& thread, const std::exception& e);
    void smtpFinished(quint64 id, const platform::net::SmtpResult& result);
    void pdfSaveEnded(const std::shared_ptr<PdfSave>& save);
    void showPdfProgress();
    IReportRunPtr makeRun(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const platform::JSONItem& definition);

    ui::Anchors* m_anchors = nullptr;
    ZRP_VorlenViewer* m_ctlViewer = nullptr;
    QScrollBar* m_vScroll = nullptr;
    QScrollBar* m_hScroll = nullptr;
    ReportRun::ZRP_Thread* m_rptThread = nullptr;
    QTimer* m_tmrReportDone = nullptr;
    QTimer* m_tmrStartReport = nullptr;
    QWidget* m_cvsMessage = nullptr;
    BusyWheel* m_progressWheel1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_lblMsg = nullptr;
    QLabel* m_label3 = nullptr;
    QComboBox* m_pmSize = nullptr;
    QLabel* m_lblNoDocument = nullptr;
    QWidget* m_cvsPageControls = nullptr;
    QLabel* m_lblMaxPages = nullptr;
    QLineEdit* m_txtPageNumber = nullptr;
    QPushButton* m_pbPrev = nullptr;
    QPushButton* m_pbNext = nullptr;
    ReportRun::ZRP_Thread* m_rptThreadNoDatabase = nullptr;
    platform::net::SmtpSender* m_sockEmail = nullptr;

    std::shared_ptr<ReportRun::DataArrayZRP> moDataSource;
    ReportRunFactory m_runFactory;
    ParameterPrompt m_parameterPrompt;
    AddressPrompt m_addressPrompt;
    Launcher m_launcher;
    std::function<void()> m_showPreferences;
    bool m_mailWaitsForPassword = false;
    // The PDF save of this panel that runs, or null.
    std::shared_ptr<PdfSave> m_pdfSave;
    QProgressBar* m_pdfProgress = nullptr;
    QTimer* m_tmrPdfProgress = nullptr;

    // Updates that arrived while a handler was still at work (a modal box
    // shown from ReportError runs the event loop): handled after it, in order.
    bool m_inUpdate = false;
    std::deque<std::pair<platform::Dictionary, bool>> m_pendingUpdates;
};
