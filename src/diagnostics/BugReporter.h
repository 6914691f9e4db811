#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
namespace platform::net {
class AsyncHttpClient;
struct HttpResponse;
} // namespace platform::net
namespace ui {
class Anchors;
}

// The report window for bug reports, feature requests, unhandled exceptions
// and native crashes, and the shared entry points that open it. Each report
// builds a new window, fills it, and shows it modally on the main thread; the
// report leaves as an HTTPS form post to the bug endpoint or as a text file
// the user saves.
class BugReporter : public QDialog {
    Q_OBJECT
public:
    explicit BugReporter(QWidget* parent = nullptr);
    ~BugReporter() override;

    // ---- values that are fixed per build; tests point them elsewhere
    struct Settings {
        // The defaults of the program settings "bugReportHost" (host[:port])
        // and "bugReportPath": the host and path of the build setting
        // KS_BUGREPORT_URL. Without it the host is empty: no report is sent.
        QString endpointHost;
        QString endpointPath = QStringLiteral("/bugreporter.php");
        // The sites the connectivity check looks up (KS_BUGREPORT_PROBE_SITES).
        QStringList probeSites;
        QString supportEmail = QStringLiteral("support@wexmoor.example");
        // Where the crash hooks leave their record; empty: "LastCrash.record"
        // in the application-data folder.
        QString crashRecordPath;
    };
    static Settings& settings();
    // The bug endpoint: "https://" + host + path, from the program settings
    // "bugReportHost" and "bugReportPath" (defaults above). A host that is no
    // plain host[:port] is not used: the default is, and the log says so.
    // Empty when neither names a host.
    static QString endpointUrl();
    // The start-up log line of a build without a bug-report address; empty
    // when it has one.
    static QString NoEndpointMessage();

    // ---- what the window asks of the system; tests replace these
    struct Seams {
        std::function<void(BugReporter&)> showModal;            // default: exec()
        std::function<void(int)> exitProcess;                    // default: ends the process at once
        std::function<bool()> altKeyDown;                        // default: the keyboard's state now
        std::function<bool(const QString&)> lookupHost;          // default: the system resolver
        std::function<QString(QWidget*, const QString&)> saveFileDialog; // suggested name in, path out (empty: cancelled)
    };
    static Seams& seams();

    // ---- instance properties
    bool HaveInternet = false;
    QString iDetails;
    QString ReasonText;

    // ---- controls
    QLabel* Status() const { return m_Status; }
    QPushButton* SendButton() const { return m_SendButton; }
    QPushButton* CancelButton() const { return m_CancelButton; }
    QTimer* Timer1() const { return m_Timer1; }
    platform::net::AsyncHttpClient* sock() const { return m_sock; }
    QTimer* AutoSendTimer() const { return m_AutoSendTimer; }
    QTabWidget* Tab() const { return m_Tab; }
    QPlainTextEdit* iDescription() const { return m_iDescription; }
    QLabel* StaticText4() const { return m_StaticText4; }
    QLabel* StepLabel() const { return m_StepLabel; }
    QPlainTextEdit* iSteps() const { return m_iSteps; }
    QLabel* Reason() const { return m_Reason; }
    QLineEdit* iName() const { return m_iName; }
    QLabel* LabelName() const { return m_LabelName; }
    QLineEdit* iCompany() const { return m_iCompany; }
    QLabel* LabelCompany() const { return m_LabelCompany; }
    QLineEdit* iEmail() const { return m_iEmail; }
    QLabel* LabelEmail() const { return m_LabelEmail; }
    QLineEdit* iComputer() const { return m_iComputer; }
    QLabel* LabelComputer() const { return m_LabelComputer; }
    QLineEdit* iProduct() const { return m_iProduct; }
    QLabel* LabelProduct() const { return m_LabelProduct; }
    QComboBox* iClassification() const { return m_iClassification; }
    QLabel* LabelClassification() const { return m_LabelClassification; }
    QLabel* LabelComment() const { return m_LabelComment; }
    QPlainTextEdit* iComment() const { return m_iComment; }

    // ---- instance methods
    void CheckSending();
    static QString DateString(const QDateTime& date);
    void DisableSteps();
    // Send and Save refuse an empty description (blanks only count as
    // empty), say why and put the focus in it: a feature request is nothing
    // but its text.
    void RequireDescription() { m_descriptionRequired = true; }
    void DoSave();
    void DoSend();
    QString log(const QString& line);
    QStringList MakeReport();
    // Shows text as the reason above the description; a text longer than the
    // reason's room makes it taller and moves the description below it down.
    void SetReason(const QString& text);
    void SetClassificationBugReport();
    void SetClassificationFeatureRequest();
    // The exception is none for bug reports and feature requests.
    void SetDetails(const std::exception* exception);

    // ---- shared methods
    static void init();
    static bool UnhandledException(const std::exception& exception);
    static void ShowExceptionReporter(const QString& message);
    static void showBugReport();
    static void showFeatureRequest();
    static void SetCompanyName(const QString& name, bool readOnly);
    static void SetEmailAddress(const QString& address, bool readOnly);
    static void SetCustomData(const QString& text);
    static QString FormatMemory(double bytes);
    static QString GetExceptionName(const std::exception& exception);
    static QString GetObjectClassName(const std::exception& object);
    static void FixLinuxButtons(QWidget* window);
    // The C++-exception hook: a report, then the process ends with code 1.
    static void CppExceptionHookFired();
    // Offers the crash record that the previous run left, once; false when there was none.
    static bool OfferCrashRecord();
    // A copy of the line with the values of secret-looking keys masked.
    static QString MaskSecrets(const QString& line);
    // Whether the reserve block is held (set by init, dropped by each exception report).
    static bool HasReserve();

    // ---- texts
    static QString kBugReporterTitle(const QString& language = QString());
    static QString kCancel(const QString& language = QString());
    static QString kClassification(const QString& language = QString());
    static QString kClassificationApplicationFreezed(const QString& language = QString());
    static QString kClassificationBug(const QString& language = QString());
    static QString kClassificationCrash(const QString& language = QString());
    static QString kClassificationDataLoss(const QString& language = QString());
    static QString kClassificationFeatureOrder(const QString& language = QString());
    static QString kClassificationFeatureRequest(const QString& language = QString());
    static QString kClassificationImportantBug(const QString& language = QString());
    static QString kClassificationNotSet(const QString& language = QString());
    static QString kClassificationPerformance(const QString& language = QString());
    static QString kClassificationSecurityProblem(const QString& language = QString());
    static QString kClassificationUsability(const QString& language = QString());
    static QString kClassificationUserInterface(const QString& language = QString());
    static QString kClassificationWish(const QString& language = QString());
    static QString kCompanyLabel(const QString& language = QString());
    static QString kComputer(const QString& language = QString());
    static QString kContinueExplanation(const QString& language = QString());
    static QString kContinueLabel(const QString& language = QString());
    static QString kContinueQuestion(const QString& language = QString());
    static QString kDescription(const QString& language = QString());
    static QString kEmailLabel(const QString& language = QString());
    static QString kFailedToCreateTextFile(const QString& language = QString());
    static QString kFeatureRequest(const QString& language = QString());
    static QString kFeatureRequestEmpty(const QString& language = QString());
    static QString kFileSaved(const QString& language = QString());
    static QString kInternetTrouble(const QString& language = QString());
    static QString kNoBugReportAddress(const QString& language = QString());
    static QString kNameLabel(const QString& language = QString());
    static QString kProblemDescription(const QString& language = QString());
    static QString kProduct(const QString& language = QString());
    static QString kquitLabel(const QString& language = QString());
    static QString kReasonBugReport(const QString& language = QString());
    static QString kReasonCrash(const QString& language = QString());
    static QString kReasonException(const QString& language = QString());
    static QString kReasonFeature(const QString& language = QString());
    static QString kReproduce(const QString& language = QString());
    static QString kSave(const QString& language = QString());
    static QString kSend(const QString& language = QString());
    static QString kShowdetails(const QString& language = QString());
    static QString kSubject(const QString& language = QString());
    static QString kTabPanelApplicationDetails(const QString& language = QString());
    static QString kTabPanelDescription(const QString& language = QString());
    static QString kTabPanelYourDetails(const QString& language = QString());

    // ---- event handlers
    void SendButton_Action();
    void CancelButton_Action();
    void Timer1_Action();
    void sock_Connected();
    void sock_Error(int code);
    void sock_PageReceived(const QString& url, int httpStatus, const QByteArray& content);
    void AutoSendTimer_Action();
    void Tab_Change();
    void Tab_Open();
    void iName_Open();
    void iCompany_Open();
    void iEmail_Open();
    void iComputer_Open();
    void iProduct_Open();
    void Event_Open();

    // The socket error code for a failed exchange: 102 for a connection the
    // server dropped, 103 for a host name that did not resolve, else libcurl's
    // code (never 102 or 103).
    static int socketErrorCode(const platform::net::HttpResponse& response);

protected:
    void reject() override;

private:
    void CreateControls();
    // Posts the report to endpoint; without one, says so and offers to save.
    void sendTo(const QString& endpoint);
    void onSockFinished(const platform::net::HttpResponse& response);
    void closeWindow();
    static void showModal(BugReporter& window);
    static void exitProcess(int code);

    ui::Anchors* m_anchors = nullptr;
    ui::Anchors* m_bottomAnchors = nullptr; // the status line and the buttons, below the body
    ui::Anchors* m_panel0Anchors = nullptr;
    int m_reasonExtra = 0; // how much taller than designed the reason is
    ui::Anchors* m_panel1Anchors = nullptr;
    QLabel* m_Status = nullptr;
    QPushButton* m_SendButton = nullptr;
    QPushButton* m_CancelButton = nullptr;
    QTimer* m_Timer1 = nullptr;
    platform::net::AsyncHttpClient* m_sock = nullptr;
    QTimer* m_AutoSendTimer = nullptr;
    QTabWidget* m_Tab = nullptr;
    QPlainTextEdit* m_iDescription = nullptr;
    QLabel* m_StaticText4 = nullptr;
    QLabel* m_StepLabel = nullptr;
    QPlainTextEdit* m_iSteps = nullptr;
    QLabel* m_Reason = nullptr;
    QLineEdit* m_iName = nullptr;
    QLabel* m_LabelName = nullptr;
    QLineEdit* m_iCompany = nullptr;
    QLabel* m_LabelCompany = nullptr;
    QLineEdit* m_iEmail = nullptr;
    QLabel* m_LabelEmail = nullptr;
    QLineEdit* m_iComputer = nullptr;
    QLabel* m_LabelComputer = nullptr;
    QLineEdit* m_iProduct = nullptr;
    QLabel* m_LabelProduct = nullptr;
    QComboBox* m_iClassification = nullptr;
    QLabel* m_LabelClassification = nullptr;
    QLabel* m_LabelComment = nullptr;
    QPlainTextEdit* m_iComment = nullptr;
    bool m_descriptionRequired = false;
    QString m_sentTo; // where the report in flight was posted
};

namespace diagnostics {
// The values that BugReporter::settings() starts with, from the build's
// report address (an https URL; its host[:port] and a path of its own, else
// the default path; any other address gives no host) and its ";"-separated
// probe sites.
BugReporter::Settings bugReportSettingsFrom(const QString& url, const QString& probeSites);
} // namespace diagnostics
