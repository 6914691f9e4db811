#include "update/TembraUpdateWindow.h"
#include "update/BinaryInformation.h"
#include "update/HTTPSockets.h"
#include "update/Tembra.h"
#include "update/TembraLocale.h"
#include "update/UpdateChecker.h"
#include "update/UpdateInformation.h"
#include "update/UpdateInitiater.h"
#include "update/ZipShell.h"

#include "platform/Prompter.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace Tembra {

namespace {
QPointer<TembraUpdateWindow> g_window;

// The surface the window's controls lie on; the window paints it.
class UpdateWindowBody : public QWidget {
public:
    explicit UpdateWindowBody(std::function<void(QWidget*)> paint) : m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override { m_paint(this); }

private:
    std::function<void(QWidget*)> m_paint;
};
} // namespace

// ---- NotesViewer

NotesViewer::NotesViewer(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        if (OpenUrlHook())
            OpenUrlHook()(url);
        else
            QDesktopServices::openUrl(url);
    });
}

QVariant NotesViewer::loadResource(int, const QUrl&)
{
    return QVariant(); // nothing is fetched, from the network or from disk
}

std::function<void(const QUrl&)>& NotesViewer::OpenUrlHook()
{
    static std::function<void(const QUrl&)> hook;
    return hook;
}

// ---- the window

int& TembraUpdateWindow::TimeoutMs()
{
    static int ms = 5000;
    return ms;
}

TembraUpdateWindow* TembraUpdateWindow::Existing()
{
    return g_window.data();
}

TembraUpdateWindow* TembraUpdateWindow::Instance()
{
    if (g_window)
        return g_window.data();
    auto* w = new TembraUpdateWindow();
    g_window = w;
    w->show();
    return w;
}

TembraUpdateWindow::TembraUpdateWindow() : QDialog(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TembraLocale::kWindowTitle());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(800, 600);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(false);
    auto* body = new UpdateWindowBody([this](QWidget* b) { paintBody(b); });
    body->setObjectName(QStringLiteral("body"));
    m_body = body;
    scroll->setWidget(m_body);
    layout->addWidget(scroll);

    auto place = [](QWidget* w, int left, int top, int width, int height) { w->setGeometry(left, top, width, height); };
    hvNotes = new NotesViewer(m_body);
    place(hvNotes, 149, 84, 631, 445);
    btnOK = new QPushButton(TembraLocale::kInstallButton(), m_body);
    place(btnOK, 630, 555, 150, 20);
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnCancel = new QPushButton(TembraLocale::kRemindMeLaterButton(), m_body);
    place(btnCancel, 468, 555, 150, 20);
    btnCancel->setAutoDefault(false);
    btnSkipVersion = new QPushButton(TembraLocale::kSkipVersionButton(), m_body);
    place(btnSkipVersion, 149, 555, 150, 20);
    btnSkipVersion->setAutoDefault(false);
    lblMain = new QLabel(QStringLiteral("Untitled"), m_body);
    place(lblMain, 149, 14, 631, 20);
    QFont bold = lblMain->font();
    bold.setBold(true);
    lblMain->setFont(bold);
    lblSecondary = new QLabel(QStringLiteral("Untitled"), m_body);
    place(lblSecondary, 149, 39, 631, 25);
    lblSecondary->setWordWrap(true);
    Label1 = new QLabel(TembraLocale::kReleaseNotesLabel(), m_body);
    place(Label1, 149, 64, 631, 20);
    QFont smallBold = Label1->font();
    smallBold.setBold(true);
    smallBold.setPointSizeF(smallBold.pointSizeF() * 0.85);
    Label1->setFont(smallBold);
    lblInstallMessage = new QLabel(TembraLocale::kDownloadingMessage(), m_body);
    place(lblInstallMessage, 149, 555, 294, kInstallMessageHeight);
    lblInstallMessage->setWordWrap(true);
    lblInstallMessage->hide();
    pbProgress = new QProgressBar(m_body);
    place(pbProgress, 20, 555, 117, 20);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    pbProgress->hide();
    shZipper = new ZipShell(this);
    shZipper->Mode = 1;
    lblVersions = new QLabel(TembraLocale::kVersionsLabel(), m_body);
    place(lblVersions, 20, 64, 117, 20);
    lblVersions->setFont(smallBold);
    pumUpdates = new QComboBox(m_body);
    place(pumUpdates, 36, 87, 101, 20);
    tmrTimeout = new QTimer(this);
    tmrTimeout->setSingleShot(true);
    tmrTimeout->setInterval(TimeoutMs());
    hsSocket = new HTTPSocketAsync(this);

    for (QLabel* l : {lblMain, lblSecondary, Label1, lblInstallMessage, lblVersions}) {
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    setTabOrder(hvNotes, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnSkipVersion);
    setTabOrder(btnSkipVersion, pumUpdates);

    connect(btnOK, &QPushButton::clicked, this, &TembraUpdateWindow::HandleOKButton);
    connect(btnCancel, &QPushButton::clicked, this, &TembraUpdateWindow::Cancel);
    connect(btnSkipVersion, &QPushButton::clicked, this, &TembraUpdateWindow::btnSkipVersion_Action);
    connect(pumUpdates, &QComboBox::currentIndexChanged, this, [this](int) { pumUpdates_Change(); });
    connect(tmrTimeout, &QTimer::timeout, this, &TembraUpdateWindow::tmrTimeout_Action);
    connect(hsSocket, &HTTPSocketAsync::ReceiveProgress, this, &TembraUpdateWindow::hsSocket_ReceiveProgress);
    connect(hsSocket, &HTTPSocketAsync::Error, this, &TembraUpdateWindow::hsSocket_Error);
    connect(hsSocket, &HTTPSocketAsync::FileReceived, this, &TembraUpdateWindow::hsSocket_FileReceived);
    connect(shZipper, &ZipShell::DecompressCompleted, this, &TembraUpdateWindow::shZipper_DecompressCompleted);
    connect(shZipper, &ZipShell::Error, this, &TembraUpdateWindow::shZipper_Error);
    connect(shZipper, &ZipShell::DecompressProgress, this, &TembraUpdateWindow::shZipper_DecompressProgress);

    // Open: the install button goes left of the remind-me-later button, the
    // row of buttons and the window grow by 10 pixels.
    btnOK->move(468, 555);
    btnCancel->move(630, 555);
    for (QWidget* w : std::initializer_list<QWidget*>{btnCancel, btnOK, btnSkipVersion, pumUpdates})
        w->resize(w->width(), 30);
    setFixedSize(800, kBodyHeight);
    m_body->setFixedSize(800, kBodyHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ui::FitToScreen(this);
}

TembraUpdateWindow::~TembraUpdateWindow()
{
    finishClose();
}

QString TembraUpdateWindow::AppName()
{
    if (mAppName.isEmpty())
        mAppName = TembraLocale::kThisApplication();
    return mAppName;
}

void TembraUpdateWindow::setBackgroundImage(const QImage& image)
{
    mBackgroundImage = image;
    m_body->update();
}

void TembraUpdateWindow::paintBody(QWidget* body)
{
    QPainter p(body);
    if (!mBackgroundImage.isNull())
        p.drawImage(QRect(0, 0, body->width(), body->height()), mBackgroundImage);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    const QRect notes = hvNotes->geometry();
    p.drawRect(notes.left() - 1, notes.top() - 1, notes.width() + 1, notes.height() + 1);
}

void TembraUpdateWindow::ChangeBackgroudImage(const std::shared_ptr<UpdateInformation>& update)
{
    bool transparent = update ? update->UseTransparency : true;
    QImage picture = update ? update->Image() : QImage();
    if (picture.isNull() && m_checker) {
        picture = m_checker->DefaultImage;
        transparent = m_checker->DefaultUseTransparency;
    }
    if (!picture.isNull() && transparent) {
        QImage half(picture.size(), QImage::Format_ARGB32_Premultiplied);
        half.fill(Qt::transparent);
        QPainter p(&half);
        p.setOpacity(0.5);
        p.drawImage(0, 0, picture);
        p.end();
        picture = half;
    }
    setBackgroundImage(picture);
}

void TembraUpdateWindow::setCurrentUpdate(const std::shared_ptr<UpdateInformation>& update)
{
    if (mCurrentUpdate)
        mCurrentUpdate->disconnect(this);
    mCurrentUpdate = update;
    if (!update)
        return;
    connect(update.get(), &UpdateInformation::ImageReceived, this, [this](UpdateInformation* sender) {
        if (mCurrentUpdate && sender == mCurrentUpdate.get())
            ChangeBackgroudImage(mCurrentUpdate);
    });
    connect(update.get(), &UpdateInformation::ReleaseNotesReceived, this, [this](UpdateInformation* sender) {
        if (mCurrentUpdate && sender == mCurrentUpdate.get())
            DisplayVersionInfo(mCurrentUpdate);
    });
}

void TembraUpdateWindow::ChooseUpdate(const std::shared_ptr<UpdateChecker>& checker, std::vector<std::shared_ptr<UpdateInformation>> updates)
{
    m_checker = checker;
    m_stage = Stage::ChoosingUpdate;
    std::stable_sort(updates.begin(), updates.end(), [](const auto& a, const auto& b) { return a->VersionAsDouble() > b->VersionAsDouble(); });
    {
        const QSignalBlocker block(pumUpdates);
        for (const auto& u : updates) {
            pumUpdates->addItem(u->Version);
            m_updates.push_back(u);
        }
        pumUpdates->setCurrentIndex(-1);
    }
    pumUpdates->setCurrentIndex(0);
    if (updates.size() == 1) {
        lblVersions->hide();
        pumUpdates->hide();
    }
}

std::shared_ptr<UpdateInformation> TembraUpdateWindow::selectedRowUpdate() const
{
    const int row = pumUpdates->currentIndex();
    if (row < 0 || row >= int(m_updates.size()))
        return nullptr;
    return m_updates[size_t(row)];
}

void TembraUpdateWindow::pumUpdates_Change()
{
    setCurrentUpdate(nullptr);
    if (pumUpdates->currentIndex() < 0) {
        if (pumUpdates->count() > 0)
            pumUpdates->setCurrentIndex(0);
        return;
    }
    const auto update = selectedRowUpdate();
    if (!update)
        return;
    DisplayVersionInfo(update);
    setCurrentUpdate(update);
}

void TembraUpdateWindow::DisplayVersionInfo(const std::shared_ptr<UpdateInformation>& update)
{
    setAppName(update->AppName);
    QString secondary;
    if (pumUpdates->count() == 1)
        secondary = TembraLocale::kSecondaryNoticeOne().replace(QLatin1String("<<NewVersion>>"), update->Version);
    else
        secondary = TembraLocale::kSecondaryNoticeMultiple();
    lblMain->setText(TembraLocale::kMainNotice().replace(QLatin1String("<<AppName>>"), AppName()));
    secondary.replace(QLatin1String("<<ThisVersion>>"), AppVersionString());
    lblSecondary->setText(secondary);
    ChangeBackgroudImage(update);
    hvNotes->setHtml(update->DisplayReleaseNotes());
}

void TembraUpdateWindow::btnSkipVersion_Action()
{
    const auto update = selectedRowUpdate();
    if (!update || !m_checker)
        return;
    try {
        if (!update->MinimumRequiredVersion.isEmpty()
            && VersionToDouble(AppVersionString()) < VersionToDouble(update->MinimumRequiredVersion)) {
            platform::prompter().ErrorBox(QStringLiteral("Skip version:\n\n")
                                              + TembraLocale::kCannotSkipVersionsMessage().replace(QLatin1String("<<Version>>"),
                                                                                                    update->MinimumRequiredVersion),
                                          platform::MessageDialogSpec::Icon::Caution);
            return;
        }
    } catch (const platform::RuntimeException& e) {
        Log(QStringLiteral("TembraUpdateWindow: ") + e.Message());
        return;
    }
    m_checker->IgnoreVersion(update->Version);
    if (pumUpdates->count() == 1) {
        m_selectedUpdate.reset();
        CancelUpdate();
        close();
        return;
    }
    const int row = pumUpdates->currentIndex();
    {
        const QSignalBlocker block(pumUpdates);
        m_updates.erase(m_updates.begin() + row);
        pumUpdates->removeItem(row);
        pumUpdates->setCurrentIndex(-1);
    }
    pumUpdates->setCurrentIndex(0);
}

void TembraUpdateWindow::reject()
{
    // Escape is the cancel button.
    if (btnCancel->isVisible() && btnCancel->isEnabled())
        Cancel();
}

void TembraUpdateWindow::Cancel()
{
    m_stage = Stage::Cancelled;
    m_selectedUpdate.reset();
    if (m_initiater) {
        m_initiater->Cancel();
        m_initiater.reset();
    }
    m_replacementFolder.clear();
    CancelUpdate();
    hsSocket->Disconnect();
    stopHashCheck();
    if (shZipper->IsRunning())
        shZipper->Close();
    tmrTimeout->stop();
    if (m_checker && m_checker->QuitOnCancelIfRequired && !m_checker->DryRun()
        && m_checker->Result() == UpdateChecker::RequiredUpdateOffered) {
        QuitApplication();
        // Whether or not the quit went on, this window is done.
        close();
        return;
    }
    close();
}

void TembraUpdateWindow::FitInstallMessage()
{
    // As tall as its wrapped text: an error of several lines is read whole.
    // The window grows below it where the row of buttons leaves no room.
    const int needed = std::max(kInstallMessageHeight, lblInstallMessage->heightForWidth(lblInstallMessage->width()));
    lblInstallMessage->resize(lblInstallMessage->width(), needed);
    const int bottom = std::max(kBodyHeight, lblInstallMessage->geometry().bottom() + 1 + 10);
    if (bottom != m_body->height()) {
        m_body->setFixedSize(m_body->width(), bottom);
        setFixedSize(width(), bottom);
        ui::FitToScreen(this);
    }
}

void TembraUpdateWindow::ShowError(const QString& message)
{
    const QString text = message.trimmed().isEmpty() ? TembraLocale::kGenericErrorMessage() : message;
    lblInstallMessage->setText(text);
    FitInstallMessage();
    lblInstallMessage->show();
    pbProgress->hide();
    btnOK->setEnabled(false);
    btnCancel->setText(TembraLocale::kTryLaterButton());
    btnCancel->show();
    btnSkipVersion->hide();
    m_stage = Stage::ShowingError;
}

std::shared_ptr<BinaryInformation> TembraUpdateWindow::UserSelectsBinary(const std::shared_ptr<UpdateInformation>& update)
{
    return update ? update->PlatformBinarySameBitness() : nullptr;
}

bool TembraUpdateWindow::UserConfirmsRequiredPayment(const std::shared_ptr<UpdateInformation>& update)
{
    if (!update->RequiresPayment)
        return true;
    platform::MessageDialogSpec spec;
    spec.message = TembraLocale::kPaymentRequiredMessage();
    spec.actionCaption = TembraLocale::kProceedButton();
    spec.cancelVisible = true;
    return platform::prompter().MessageDialog(spec) != platform::DialogButton::Cancel;
}

void TembraUpdateWindow::HandleOKButton()
{
    if (m_stage == Stage::ChoosingUpdate) {
        m_selectedUpdate.reset();
        m_selectedBinary.reset();
        const auto update = selectedRowUpdate();
        const auto binary = UserSelectsBinary(update);
        if (!binary)
            return;
        if (!UserConfirmsRequiredPayment(update))
            return;
        m_selectedUpdate = update;
        m_selectedBinary = binary;
        btnOK->setEnabled(false);
        btnCancel->setText(TembraLocale::kStopButton());
        btnSkipVersion->hide();
        pbProgress->show();
        lblInstallMessage->show();
        pumUpdates->setEnabled(false);
        m_stage = Stage::Downloading;
        if (m_checker && m_checker->DryRun()) {
            lblInstallMessage->setText(TembraLocale::kDryRunMessage());
            return;
        }
        lblInstallMessage->setText(TembraLocale::kDownloadingMessage());
        const QString fileName = binary->FileName();
        if (!IsPlainFileName(fileName) || !IsPlainFileName(update->AppName) || !IsPlainFileName(binary->ExecutableName)) {
            Log(QStringLiteral("TembraUpdateWindow: the update names a file that is not a plain file name"));
            ShowError(QString());
            return;
        }
        const QString folder = GetTemporaryFolder();
        if (folder.isEmpty()) {
            ShowError(QString());
            return;
        }
        m_deleteOnCancel << folder;
        m_downloadFile = folder + QLatin1Char('/') + fileName;
        m_deleteOnClose << m_downloadFile;
        hsSocket->Get(binary->URL, m_downloadFile);
        tmrTimeout->setInterval(TimeoutMs());
        tmrTimeout->start();
        return;
    }
    if (m_stage == Stage::ReadyToInstall && !m_replacementFolder.isEmpty()) {
        // The application object alone holds what installs at quit; a quit
        // that the user refuses drops it, and the next press hands over a new
        // one.
        auto handOver = std::make_shared<UpdateInitiater>();
        handOver->ReplacementAppFolder = m_replacementFolder;
        handOver->ReplacementExecutableName = m_replacementExecutable;
        if (m_initiater) {
            m_initiater->Cancel();
            m_initiater.reset();
        }
        m_handOverCancelled = handOver->CancelledFlag();
        StartUpdate(handOver);
        QuitApplication();
    }
}

void TembraUpdateWindow::hsSocket_ReceiveProgress(qint64 received, qint64 total)
{
    if (m_stage == Stage::Cancelled)
        return;
    if (total > 1000) {
        const qint64 divisor = qMax<qint64>(1, total / 1000);
        total /= divisor;
        received /= divisor;
    }
    pbProgress->setMaximum(int(total));
    pbProgress->setValue(int(qMin(received, total < 0 ? received : total)));
    tmrTimeout->start();
}

void TembraUpdateWindow::tmrTimeout_Action()
{
    hsSocket->Disconnect();
    ShowError(TembraLocale::kTimedOutMessage());
}

void TembraUpdateWindow::hsSocket_Error(const QString& message, qint64 number)
{
    tmrTimeout->stop();
    const QString text = message.isEmpty() ? TembraLocale::kGenericErrorMessage() : message;
    ShowError(text + QStringLiteral("  (") + QString::number(number) + QLatin1Char(')'));
}

void TembraUpdateWindow::hsSocket_FileReceived(const QString&, qint64 status, const QString& file)
{
    if (m_stage == Stage::Cancelled)
        return;
    pbProgress->setRange(0, 0); // no measured progress while the file is processed
    tmrTimeout->stop();
    if (status != 200) {
        ShowError(QString());
        return;
    }
    if (!m_selectedBinary) {
        ShowError(TembraLocale::kBadDownloadMessage());
        return;
    }
    // Reading a large download takes seconds: the file is checked on a worker.
    stopHashCheck();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_hashStop = stop;
    const quint64 generation = ++m_hashGeneration;
    const QString expected = m_selectedBinary->Hash;
    m_hashWorker = std::thread([this, file, expected, stop, generation] {
        const bool matches = HashMatches(file, expected, stop.get());
        QMetaObject::invokeMethod(this, [this, file, matches, generation] {
            if (generation != m_hashGeneration)
                return;
            stopHashCheck();
            hashChecked(matches, file);
        }, Qt::QueuedConnection);
    });
}

void TembraUpdateWindow::stopHashCheck()
{
    if (!m_hashWorker.joinable())
        return;
    ++m_hashGeneration; // a result still on its way is dropped
    if (m_hashStop)
        m_hashStop->store(true);
    m_hashWorker.join();
}

void TembraUpdateWindow::hashChecked(bool matches, const QString& file)
{
    if (m_stage == Stage::Cancelled || !m_selectedUpdate)
        return;
    if (!matches) {
        ShowError(TembraLocale::kBadDownloadMessage());
        return;
    }
    lblInstallMessage->setText(TembraLocale::kProcessingFileMessage());
    const QString programFolder = QFileInfo(TrueExecutableFile()).absolutePath();
    const QString unpack = programFolder + QLatin1Char('/') + m_selectedUpdate->AppName + QStringLiteral("- decompressed");
    DeleteRecursive(unpack);
    m_deleteOnCancel << unpack;
    m_unpackFolder = unpack;
    // The unpacking runs on the zip shell's worker; Stop stays at hand.
    shZipper->Decompress(file, unpack);
}

void TembraUpdateWindow::shZipper_DecompressProgress(qint64 written, qint64 total)
{
    if (m_stage != Stage::Downloading || total <= 0)
        return;
    const qint64 divisor = qMax<qint64>(1, total / 1000);
    pbProgress->setRange(0, int(total / divisor));
    pbProgress->setValue(int(qMin(written, total) / divisor));
}

void TembraUpdateWindow::shZipper_DecompressCompleted(const QString& archive, const QString& destination)
{
    DeleteRecursive(archive);
    QDir().rmdir(QFileInfo(archive).absolutePath()); // the download folder, once empty
    if (m_stage == Stage::Cancelled)
        return;
    const QDir dest(destination);
    if (dest.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) || !m_selectedUpdate) {
        ShowError(QString());
        return;
    }
    DeleteDSStoreRecursive(destination);
    QString found;
    for (const QFileInfo& e : dest.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (e.fileName().startsWith(QLatin1Char('.')) || e.fileName().startsWith(QLatin1Char('_')))
            continue;
        found = e.absoluteFilePath();
        break;
    }
    if (found.isEmpty()) {
        ShowError(QString());
        return;
    }
    // The new version's folder must hold the program it names.
    const QFileInfo program(found + QLatin1Char('/') + m_selectedBinary->ExecutableName);
    if (!QFileInfo(found).isDir() || !program.isFile() || program.isSymLink()) {
        Log(QStringLiteral("TembraUpdateWindow: the unpacked update does not hold its program ") + m_selectedBinary->ExecutableName);
        ShowError(QString());
        return;
    }
    m_initiater = std::make_shared<UpdateInitiater>();
    m_replacementFolder = found;
    m_replacementExecutable = m_selectedBinary->ExecutableName;
    m_initiater->ReplacementAppFolder = found;
    m_initiater->ReplacementExecutableName = m_selectedBinary->ExecutableName;
    btnOK->setEnabled(true);
    btnOK->setText(TembraLocale::kQuitButton());
    btnCancel->show();
    btnCancel->setText(TembraLocale::kCancelButton());
    pbProgress->hide();
    lblInstallMessage->show();
    lblInstallMessage->setText(TembraLocale::kReadyMessage());
    m_stage = Stage::ReadyToInstall;
}

void TembraUpdateWindow::shZipper_Error()
{
    if (m_stage != Stage::Cancelled)
        ShowError(QString());
}

void TembraUpdateWindow::closeEvent(QCloseEvent* event)
{
    // Closing is not cancelling (the dialog's own close would reject).
    finishClose();
    event->accept();
}

void TembraUpdateWindow::finishClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (g_window == this)
        g_window = nullptr;
    tmrTimeout->stop();
    hsSocket->Disconnect();
    stopHashCheck();
    shZipper->Close(); // an unpack still running stops and takes back what it wrote
    // The unpacked update stays only for an install that still stands: one
    // handed over at the second press and not withdrawn since. Closed any
    // other way (cancelled, failed, or with the application quitting before
    // the second press) the window removes it, with the download folder.
    const bool installing = m_stage != Stage::Cancelled && m_handOverCancelled && !*m_handOverCancelled;
    for (const QString& item : m_deleteOnCancel)
        if (!(installing && item == m_unpackFolder))
            DeleteRecursive(item);
    for (const QString& item : m_deleteOnClose)
        DeleteRecursive(item);
    setCurrentUpdate(nullptr);
    // Only the second press installs: an initiater that was not handed over
    // goes without installing.
    if (m_initiater)
        m_initiater->Cancel();
    m_initiater.reset();
}

} // namespace Tembra
