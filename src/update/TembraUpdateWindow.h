#pragma once
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Tembra {

class BinaryInformation;
class HTTPSocketAsync;
class UpdateChecker;
class UpdateInformation;
class UpdateInitiater;
class ZipShell;

// The release notes: HTML shown without a browser engine. Nothing is loaded
// (no pictures, no style sheets, local or remote), no script runs, and only
// http(s) links open, in the desktop's browser.
class NotesViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit NotesViewer(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // How a link is opened; tests replace it.
    static std::function<void(const QUrl&)>& OpenUrlHook();
};

// The update window: the offered versions with their notes, and the download,
// check, unpacking and hand-over of the one the user installs.
class TembraUpdateWindow : public QDialog {
    Q_OBJECT
public:
    enum class Stage : qint64 { ChoosingUpdate = 0, Downloading = 1, ReadyToInstall = 2, ShowingError = 3, Cancelled = 4 };

    // The open window, or a new one (shown at once).
    static TembraUpdateWindow* Instance();
    // The open window, or nullptr.
    static TembraUpdateWindow* Existing();
    ~TembraUpdateWindow() override;

    void ChooseUpdate(const std::shared_ptr<UpdateChecker>& checker, std::vector<std::shared_ptr<UpdateInformation>> updates);
    void Cancel();

    QString AppName();
    void setAppName(const QString& name) { mAppName = name; }
    Stage CurrentStage() const { return m_stage; }
    std::shared_ptr<UpdateInformation> SelectedUpdate() const { return m_selectedUpdate; }
    std::shared_ptr<UpdateInformation> CurrentUpdate() const { return mCurrentUpdate; }
    std::shared_ptr<UpdateChecker> Checker() const { return m_checker; }
    std::shared_ptr<UpdateInitiater> Initiater() const { return m_initiater; }
    QImage BackgroundImage() const { return mBackgroundImage; }
    QStringList DeleteOnCancel() const { return m_deleteOnCancel; }
    QStringList DeleteOnClose() const { return m_deleteOnClose; }
    QString DownloadFile() const { return m_downloadFile; }
    // How long a download may go without progress.
    static int& TimeoutMs();

    // The controls.
    NotesViewer* hvNotes = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSkipVersion = nullptr;
    QLabel* lblMain = nullptr;
    QLabel* lblSecondary = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblInstallMessage = nullptr;
    QProgressBar* pbProgress = nullptr;
    ZipShell* shZipper = nullptr;
    QLabel* lblVersions = nullptr;
    QComboBox* pumUpdates = nullptr;
    QTimer* tmrTimeout = nullptr;
    HTTPSocketAsync* hsSocket = nullptr;

    void HandleOKButton();
    void ShowError(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    static constexpr int kBodyHeight = 610;           // the designed window height
    static constexpr int kInstallMessageHeight = 30;  // two lines
    TembraUpdateWindow();
    void FitInstallMessage();
    void setCurrentUpdate(const std::shared_ptr<UpdateInformation>& update);
    void setBackgroundImage(const QImage& image);
    void ChangeBackgroudImage(const std::shared_ptr<UpdateInformation>& update);
    void DisplayVersionInfo(const std::shared_ptr<UpdateInformation>& update);
    std::shared_ptr<UpdateInformation> selectedRowUpdate() const;
    std::shared_ptr<BinaryInformation> UserSelectsBinary(const std::shared_ptr<UpdateInformation>& update);
    bool UserConfirmsRequiredPayment(const std::shared_ptr<UpdateInformation>& update);
    void pumUpdates_Change();
    void btnSkipVersion_Action();
    void tmrTimeout_Action();
    void hsSocket_ReceiveProgress(qint64 received, qint64 total);
    void hsSocket_Error(const QString& message, qint64 number);
    void hsSocket_FileReceived(const QString& url, qint64 status, const QString& file);
    void shZipper_DecompressCompleted(const QString& archive, const QString& destination);
    void hashChecked(bool matches, const QString& file);
    void stopHashCheck();
    void shZipper_DecompressProgress(qint64 written, qint64 total);
    void shZipper_Error();
    void finishClose();

    // The controls lie on a body of the designed size; in a window made
    // smaller to fit the screen, the body scrolls.
    QWidget* m_body = nullptr;
    void paintBody(QWidget* body);

    Stage m_stage = Stage::ChoosingUpdate;
    std::shared_ptr<UpdateChecker> m_checker;
    std::vector<std::shared_ptr<UpdateInformation>> m_updates; // the rows' records
    std::shared_ptr<UpdateInformation> mCurrentUpdate;
    std::shared_ptr<UpdateInformation> m_selectedUpdate;
    std::shared_ptr<BinaryInformation> m_selectedBinary;
    std::shared_ptr<UpdateInitiater> m_initiater;
    QString m_replacementFolder; // what the second press hands over
    QString m_replacementExecutable;
    QString m_unpackFolder;
    // The check of the downloaded file runs on a worker.
    std::thread m_hashWorker;
    std::shared_ptr<std::atomic<bool>> m_hashStop;
    quint64 m_hashGeneration = 0;
    // Set by the hand-over; tells at close whether the install still stands.
    std::shared_ptr<const bool> m_handOverCancelled;
    QString mAppName;
    QImage mBackgroundImage;
    QStringList m_deleteOnCancel;
    QStringList m_deleteOnClose;
    QString m_downloadFile;
    bool m_closed = false;
    bool m_changing = false;
};

} // namespace Tembra
