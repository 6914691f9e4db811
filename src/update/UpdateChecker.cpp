#include "update/UpdateChecker.h"
#include "update/FeedSignature.h"
#include "update/HTTPSockets.h"
#include "update/Tembra.h"
#include "update/TembraException.h"
#include "update/TembraLocale.h"
#include "update/TembraUpdateWindow.h"
#include "update/UpdateSettings.h"

#include "platform/AtomicFile.h"
#include "report/texts/ReportTexts.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Tembra {

namespace {
std::vector<std::shared_ptr<UpdateChecker>>& asyncCheckers()
{
    static std::vector<std::shared_ptr<UpdateChecker>> list;
    return list;
}

const QByteArray kMarker = "TEMBRA ";

struct KeepAlive : QObject {
    std::shared_ptr<UpdateChecker> checker;
};
} // namespace

UpdateChecker::UpdateChecker(const QString& prefFolder, const QString& prefFileName)
{
    if (prefFolder.isEmpty())
        throw platform::NilObjectException(QStringLiteral("The settings folder is missing."));
    PrefFile = QDir(prefFolder).filePath(prefFileName);
    LoadPrefs();
}

UpdateChecker::~UpdateChecker()
{
    SavePrefs();
    if (AsyncHTTP) {
        AsyncHTTP->disconnect(this);
        AsyncHTTP->Disconnect();
    }
}

bool UpdateChecker::HasFeed(const QString& url, const QString& publicKey)
{
    return !url.trimmed().isEmpty() && !publicKey.trimmed().isEmpty();
}

namespace {
QString g_testFeedURL;
QString g_testPublicKey;
} // namespace

int& UpdateChecker::DefaultTimeoutSeconds()
{
    static int seconds = 50;
    return seconds;
}

void UpdateChecker::SetBuildFeedForTesting(const QString& url, const QString& publicKey)
{
    g_testFeedURL = url;
    g_testPublicKey = publicKey;
}

QString UpdateChecker::BuildFeedURL()
{
    if (!g_testFeedURL.isEmpty())
        return g_testFeedURL;
    return QString::fromUtf8(settings::kFeedURL).trimmed();
}

QString UpdateChecker::BuildPublicKey()
{
    if (!g_testPublicKey.isEmpty())
        return g_testPublicKey;
    return QString::fromLatin1(settings::kServerPublicRSAKey).trimmed();
}

bool UpdateChecker::BuildHasFeed()
{
    return HasFeed(BuildFeedURL(), BuildPublicKey());
}

QString UpdateChecker::kNoUpdateFeedMessage(const QString& language)
{
    static const QString text = QStringLiteral("This build of the program has no update feed, so it cannot check for updates.");
    return reporttexts::GetLocalizedString(QStringLiteral("UpdateChecker.kNoUpdateFeedMessage"), text, language);
}

bool UpdateChecker::UpdateWindowIsOpen()
{
    return TembraUpdateWindow::Existing() != nullptr;
}

bool UpdateChecker::OSIsSupported()
{
    const QFileInfo exe(TrueExecutableFile());
    const QFileInfo folder(exe.absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        platform::DebugLog(QStringLiteral("Tembra.UpdateChecker.OSIsSupported: the program's folder is not writable: ") + folder.absoluteFilePath());
        return false;
    }
    for (const char* tool : {"flock", "setsid", "cp", "mv"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            platform::DebugLog(QStringLiteral("Tembra.UpdateChecker.OSIsSupported: Tool not available: ") + QLatin1String(tool));
            return false;
        }
    }
    return QFileInfo(QStringLiteral("/bin/sh")).isExecutable();
}

bool UpdateChecker::IsAllowed(qint64 flag) const
{
    const qint64 mask = qint64(AllowedInteraction);
    if (flag == 0)
        return mask == 0;
    return (mask & flag) == flag;
}

bool UpdateChecker::HandleError(const QString& text)
{
    Log(QStringLiteral("UpdateChecker: HandleError: ") + text);
    platform::prompter().ErrorBox(QStringLiteral("UpdateChecker.HandleError:") + text, platform::MessageDialogSpec::Icon::Caution);
    if (!IsAllowed(8)) {
        mResult = Failed;
        return false;
    }
    platform::MessageDialogSpec spec;
    spec.message = TembraLocale::kErrorOccurredMessage();
    spec.explanation = text;
    spec.actionCaption = TembraLocale::kTryAgainButton();
    spec.cancelVisible = true;
    spec.cancelCaption = TembraLocale::kLaterButton();
    spec.alternateVisible = false;
    const bool again = platform::prompter().MessageDialog(spec) == platform::DialogButton::Action;
    if (!again)
        mResult = Failed;
    return again;
}

void UpdateChecker::Execute()
{
    Log(QStringLiteral("UpdateChecker: Execute"));
    if (!Precheck()) {
        Log(QStringLiteral("UpdateChecker: Precheck failed"));
        return;
    }
    FetchAndProcess();
}

void UpdateChecker::ExecuteAsync()
{
    Log(QStringLiteral("UpdateChecker: ExecuteAsync"));
    if (!Precheck()) {
        Log(QStringLiteral("UpdateChecker: Precheck failed"));
        return;
    }
    FetchAsync();
}

bool UpdateChecker::Precheck()
{
    if (UpdateWindowIsOpen()) {
        mResult = WindowAlreadyOpen;
        Log(QStringLiteral("Update already in progress"));
        return false;
    }
    LastError.reset();
    if (!OSIsSupported()) {
        mResult = UnsupportedOS;
        Log(QStringLiteral("UnsupportedOS"));
        return false;
    }
    mDryRun = false;
    if (UpdateURL.trimmed().isEmpty()) {
        Log(QStringLiteral("kErrorMissingUpdateURL"));
        throw TembraException(TembraException::kErrorMissingUpdateURL(), QStringLiteral("Tembra.UpdateChecker.Precheck"));
    }
    return true;
}

void UpdateChecker::FetchAndProcess()
{
    Log(QStringLiteral("UpdateChecker: FetchAndProcess"));
    QString address = UpdateURL;
    QString redirectNote;
    if (AllowRedirection) {
        HTTPSSocket resolver;
        address = resolver.GetRedirectAddress(address, TimeoutSeconds, 5);
        redirectNote = resolver.ErrorText();
        if (!redirectNote.isEmpty())
            Log(QStringLiteral("UpdateChecker: redirects: ") + redirectNote);
    }
    for (;;) {
        HTTPSSocket socket;
        const QByteArray body = socket.Get(address, TimeoutSeconds);
        QString reason = socket.ErrorText();
        if (!reason.isEmpty())
            Log(QStringLiteral("UpdateChecker: request failed: ") + reason);
        if (socket.HTTPStatusCode() == 404) {
            Log(QStringLiteral("UpdateChecker: 404 error"));
            mResult = FeedNotFound;
            return;
        }
        if (!redirectNote.isEmpty())
            reason = reason.isEmpty() ? redirectNote : redirectNote + QLatin1Char(' ') + reason;
        if (!ProcessRaw(body, reason))
            break;
    }
    Log(QStringLiteral("UpdateChecker: ProcessRaw failed"));
}

void UpdateChecker::FetchAsync()
{
    Log(QStringLiteral("UpdateChecker: FetchAsync"));
    if (!AllowRedirection)
        throw TembraException(QStringLiteral("AllowRedirection must be set to True when using asynchrous operations"),
                              QStringLiteral("Tembra.UpdateChecker.FetchAsync"));
    GetAsyncHTTPSocket()->Get(UpdateURL);
    mResult = RequestRunning;
    auto& list = asyncCheckers();
    if (std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }) == list.end()) {
        try {
            list.push_back(shared_from_this());
        } catch (const std::bad_weak_ptr&) {
            // A checker not held by a shared pointer lives as long as its owner keeps it.
        }
    }
}

HTTPSocketAsync* UpdateChecker::GetAsyncHTTPSocket()
{
    if (!AsyncHTTP) {
        AsyncHTTP = new HTTPSocketAsync(this);
        AsyncHTTP->PageTimeoutSeconds = int(qBound(qint64(1), TimeoutSeconds, qint64(3600)));
        connect(AsyncHTTP, &HTTPSocketAsync::PageReceived, this, &UpdateChecker::AsyncHTTP_PageReceived);
        connect(AsyncHTTP, &HTTPSocketAsync::Error, this, &UpdateChecker::AsyncHTTP_Error);
    }
    return AsyncHTTP;
}

void UpdateChecker::removeFromAsyncCheckers()
{
    auto& list = asyncCheckers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            // Released once the handler has finished. Its dialogs run event
            // loops of their own, which carry out queued calls but no deferred
            // deletion: a holder deleted later outlives them.
            auto* holder = new KeepAlive;
            holder->checker = *it;
            list.erase(it);
            holder->deleteLater();
            return;
        }
    }
}

int UpdateChecker::AsyncCheckerCount()
{
    return int(asyncCheckers().size());
}

void UpdateChecker::AsyncHTTP_PageReceived(const QString&, qint64 status, const QByteArray& body)
{
    Log(QStringLiteral("UpdateChecker: AsyncHTTP_PageReceived: ") + QString::fromUtf8(body));
    removeFromAsyncCheckers();
    if (status == 404) {
        mResult = FeedNotFound;
        Q_EMIT ExecuteAsyncComplete();
        return;
    }
    QString reason;
    if (status < 200 || status >= 300)
        reason = QStringLiteral("The server answered with HTTP status %1.").arg(status);
    if (ProcessRaw(body, reason))
        FetchAsync();
    else
        Q_EMIT ExecuteAsyncComplete();
}

void UpdateChecker::AsyncHTTP_Error(const QString& message, qint64 number)
{
    const QString className = QStringLiteral("RuntimeException");
    Log(QStringLiteral("UpdateChecker: AsyncHTTP_Error: ") + className + QLatin1Char(' ') + message);
    removeFromAsyncCheckers();
    platform::RuntimeException error(message, number);
    if (message.isEmpty())
        error.setMessage(QStringLiteral("An exception of type ") + className + QStringLiteral(" has occurred"));
    LastError = error;
    // Told as the synchronous check tells a reply that brought nothing, with
    // the transport's own reason under it.
    const QString text = message.isEmpty() ? TembraLocale::kErrorNoUpdateData()
                                           : TembraLocale::kErrorNoUpdateData() + QLatin1Char('\n') + message;
    if (HandleError(text))
        FetchAsync();
    else
        Q_EMIT ExecuteAsyncComplete();
}

void UpdateChecker::SeparatePacket(const QByteArray& packet, QByteArray& firstLine, QByteArray& rest)
{
    qsizetype i = 0;
    while (i < packet.size() && packet[i] != '\r' && packet[i] != '\n')
        ++i;
    if (i >= packet.size()) {
        firstLine = packet;
        rest.clear();
        return;
    }
    firstLine = packet.left(i);
    qsizetype after = i + 1;
    if (packet[i] == '\r' && after < packet.size() && packet[after] == '\n')
        ++after;
    rest = packet.mid(after);
}

std::vector<QByteArray> UpdateChecker::SignedForms(const QByteArray& rest)
{
    QByteArray lf = rest;
    lf.replace("\r\n", "\n");
    lf.replace('\r', '\n');
    QByteArray cr = lf;
    cr.replace('\n', '\r');
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    return {rest, lf, cr, crlf};
}

bool UpdateChecker::ProcessRaw(const QByteArray& packet, const QString& reason)
{
    const auto withReason = [&reason](const QString& text) { return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason; };
    if (packet.isEmpty())
        return HandleError(withReason(TembraLocale::kErrorNoUpdateData()));
    QByteArray firstLine;
    QByteArray rest;
    SeparatePacket(packet, firstLine, rest);
    if (!firstLine.startsWith(kMarker))
        return HandleError(withReason(TembraLocale::kErrorIncorrectPacketMarker()));
    const QByteArray signature = QByteArray::fromHex(firstLine.mid(kMarker.size()).trimmed());
    bool verified = false;
    QString why;
    for (const QByteArray& form : SignedForms(rest)) {
        if (VerifyFeedSignature(form, signature, ServerPublicRSAKey, &why)) {
            verified = true;
            break;
        }
    }
    if (!verified) {
        Log(QStringLiteral("UpdateChecker: signature check: ") + why);
        return HandleError(withReason(TembraLocale::kErrorIncorrectPacketSignature()));
    }
    return !ProcessUpdateData(QString::fromUtf8(rest));
}

bool UpdateChecker::ProcessUpdateData(const QString& data)
{
    std::vector<std::shared_ptr<UpdateInformation>> kept;
    try {
        Log(QStringLiteral("ProcessUpdateData: ") + data);
        mResult = NoUpdate;
        const Json parsed = Json::parse(data.toStdString());
        const double running = mDryRun ? -1 : VersionToDouble(AppVersionString());
        bool requiredFound = false;
        if (!parsed.is_array() && !parsed.is_object())
            throw platform::TypeMismatchException(QStringLiteral("The update data is not a list of updates."));
        if (parsed.is_object() && !parsed.empty())
            throw platform::TypeMismatchException(QStringLiteral("The update data is an object, not a list of updates."));
        for (const Json& element : parsed) {
            if (!element.is_object())
                throw platform::TypeMismatchException(QStringLiteral("An update entry is not an object."));
            QString token;
            if (const auto it = element.find("Security Token"); it != element.end()) {
                if (it->is_string())
                    token = QString::fromStdString(it->get<std::string>());
                else if (!it->is_null())
                    token = QString::fromStdString(it->dump());
            }
            if (token.isEmpty())
                throw TembraException(TembraLocale::kMissingReason() + QStringLiteral(" security token"),
                                      QStringLiteral("Tembra.UpdateChecker.ProcessUpdateData"));
            auto record = std::make_shared<UpdateInformation>(element);
            const auto binary = (sizeof(void*) == 4 && Allow32bitTo64bitUpdates) ? record->PlatformBinaryAny()
                                                                                   : record->PlatformBinarySameBitness();
            if (!binary)
                continue;
            // A version stands on one line: the version reader would take the
            // first line that reads, while the window and the install script
            // show and pass on the whole text.
            for (const QString& v : {record->Version, record->MinimumRequiredVersion})
                if (v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')))
                    throw TembraException(QStringLiteral("Version is not properly formatted: ") + v,
                                          QStringLiteral("Tembra.UpdateChecker.ProcessUpdateData"));
            if (record->StageCode() < AllowedStage)
                continue;
            if (running >= record->VersionAsDouble())
                continue;
            const bool required = !record->MinimumRequiredVersion.isEmpty() && VersionToDouble(record->MinimumRequiredVersion) > running;
            if (required)
                requiredFound = true;
            if (!required && HonorIgnored && IgnoreVersionsPref.contains(record->Version)) {
                mResult = OnlyIgnoredUpdates;
                continue;
            }
            kept.push_back(record);
        }
        if (kept.empty())
            return true;
        mResult = requiredFound ? RequiredUpdateOffered : UpdatesOffered;
        if (IsAllowed(128)) {
            TembraUpdateWindow* window = TembraUpdateWindow::Instance();
            window->ChooseUpdate(shared_from_this(), kept);
        }
        return true;
    } catch (const platform::RuntimeException& e) {
        platform::DebugLog(e.Message());
        QString text = TembraLocale::kErrorBadUpdateData();
        if (!e.Message().isEmpty())
            text += QStringLiteral(" - ") + e.Message();
        return !HandleError(text);
    } catch (const std::bad_weak_ptr&) {
        platform::DebugLog(QStringLiteral("UpdateChecker: a checker must be made with std::make_shared"));
        return !HandleError(TembraLocale::kErrorBadUpdateData());
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        platform::DebugLog(message);
        QString text = TembraLocale::kErrorBadUpdateData();
        if (!message.isEmpty())
            text += QStringLiteral(" - ") + message;
        return !HandleError(text);
    }
}

void UpdateChecker::TestUpdate(const QString& updateData)
{
    Log(QStringLiteral("TestUpdate"));
    if (UpdateWindowIsOpen()) {
        mResult = WindowAlreadyOpen;
        return;
    }
    mDryRun = true;
    while (!ProcessUpdateData(updateData)) {
    }
}

void UpdateChecker::IgnoreVersion(const QString& version)
{
    if (version.isEmpty() || IgnoreVersionsPref.contains(version))
        return;
    Log(QStringLiteral("UpdateChecker: IgnoreVersion ") + version);
    IgnoreVersionsPref << version;
}

void UpdateChecker::ResetIgnored()
{
    IgnoreVersionsPref.clear();
}

void UpdateChecker::LoadPrefs()
{
    Log(QStringLiteral("UpdateChecker: LoadPrefs"));
    if (!QFileInfo::exists(PrefFile)) {
        Log(QStringLiteral("UpdateChecker: File not found"));
        return;
    }
    // A file that does not read as the settings object is kept aside under a
    // new name and the check goes on with the defaults; left in place, it
    // would fail every later check the same way.
    QString why;
    QStringList list;
    bool loaded = false;
    QFile f(PrefFile);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("it cannot be read: ") + f.errorString();
    } else {
        const QByteArray text = f.readAll();
        f.close();
        try {
            const Json json = Json::parse(text.toStdString());
            if (!json.is_object()) {
                why = QStringLiteral("it does not hold a JSON object");
            } else if (const auto it = json.find("IgnoreVersionsPref"); it == json.end() || (it->is_object() && it->empty())) {
                loaded = true;
            } else if (!it->is_array()) {
                why = QStringLiteral("IgnoreVersionsPref is not a list");
            } else {
                for (const Json& v : *it)
                    list << (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
                loaded = true;
            }
        } catch (const std::exception& e) {
            why = QStringLiteral("it is not JSON (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
    }
    if (!loaded) {
        const QString aside = platform::setFileAside(PrefFile);
        if (aside.isEmpty())
            Log(QStringLiteral("UpdateChecker: the updater settings file ") + PrefFile + QStringLiteral(" is unreadable (") + why
                + QStringLiteral(") and could not be set aside; the defaults are used"));
        else
            Log(QStringLiteral("UpdateChecker: the updater settings file was unreadable (") + why + QStringLiteral("); it is kept as ")
                + aside + QStringLiteral(" and the defaults are used"));
        IgnoreVersionsPref.clear();
        return;
    }
    IgnoreVersionsPref = list;
    Log(QStringLiteral("UpdateChecker: Prefs loaded"));
}

void UpdateChecker::SavePrefs()
{
    Log(QStringLiteral("SavePrefs"));
    Json json = Json::object();
    Json list = Json::array();
    for (const QString& v : IgnoreVersionsPref)
        list.push_back(v.toStdString());
    json["IgnoreVersionsPref"] = list;
    QString why;
    if (!platform::writeFileAtomically(PrefFile, QByteArray::fromStdString(json.dump(2)), &why))
        Log(QStringLiteral("SavePrefs: the updater settings cannot be written: ") + why);
}

} // namespace Tembra
