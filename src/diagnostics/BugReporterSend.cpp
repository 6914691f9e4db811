// How a report leaves the window: posted to the bug endpoint or saved to a file.
#include "diagnostics/BugReporter.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/NamedStrings.h"
#include "diagnostics/DiagnosticsSettings.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"
#include "platform/net/AsyncHttpClient.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QUrl>

namespace {

const QString kLineEnd = QStringLiteral("\n");

void appLog(const QString& message)
{
    if (App() && App()->Engine)
        App()->Engine->Log(QStringLiteral("APP"), message, false);
    else
        platform::DebugLog(message);
}

} // namespace

namespace {

QString programSetting(const QString& key, const QString& defaultValue)
{
    Kestrome* app = App();
    if (!app || !app->Engine || !app->Engine->Prefs)
        return defaultValue;
    const QString value = app->Engine->Prefs->Get(key, defaultValue).trimmed();
    return value.isEmpty() ? defaultValue : value;
}

// "https://" + host + path when host is a plain host[:port] and path a plain
// path; an empty URL otherwise.
QUrl endpointFrom(const QString& host, QString path)
{
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    if (!plainHost.match(host).hasMatch())
        return QUrl();
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    const QUrl url(QStringLiteral("https://") + host + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()
        || url.hasFragment())
        return QUrl();
    return url;
}

} // namespace

BugReporter::Settings diagnostics::bugReportSettingsFrom(const QString& url, const QString& probeSites)
{
    BugReporter::Settings built;
    // The build's address, when it is a plain https one; a path of its own
    // replaces the default path.
    const QString text = url.trimmed();
    const QUrl parsed(text, QUrl::StrictMode);
    if (!text.isEmpty() && parsed.isValid() && parsed.scheme() == QLatin1String("https") && parsed.userInfo().isEmpty()
        && !parsed.hasQuery() && !parsed.hasFragment()) {
        const QString host = parsed.host().contains(QLatin1Char(':')) ? u'[' + parsed.host() + u']' : parsed.host();
        const QString port = parsed.port() >= 0 ? u':' + QString::number(parsed.port()) : QString();
        const QString path = parsed.path(QUrl::FullyEncoded);
        if (!endpointFrom(host + port, path.isEmpty() ? built.endpointPath : path).isEmpty()) {
            built.endpointHost = host + port;
            if (!path.isEmpty() && path != QLatin1String("/"))
                built.endpointPath = path;
        }
    }
    built.probeSites = diagnostics::build::listItems(probeSites);
    return built;
}

BugReporter::Settings& BugReporter::settings()
{
    static Settings s = diagnostics::bugReportSettingsFrom(QString::fromUtf8(diagnostics::build::kBugReportURL),
                                                           QString::fromUtf8(diagnostics::build::kBugReportProbeSites));
    return s;
}

QString BugReporter::endpointUrl()
{
    // The report holds personal data and the whole log: HTTPS only.
    const QString host = programSetting(QStringLiteral("bugReportHost"), settings().endpointHost);
    const QString path = programSetting(QStringLiteral("bugReportPath"), settings().endpointPath);
    if (host.isEmpty())
        return QString();
    QUrl url = endpointFrom(host, path);
    if (url.isEmpty()) {
        if (settings().endpointHost.isEmpty()) {
            appLog(QStringLiteral("The bug report address in the settings is not usable (bugReportHost, bugReportPath); "
                                  "this build has no address of its own, so reports can only be saved"));
            return QString();
        }
        appLog(QStringLiteral("The bug report address in the settings is not usable (bugReportHost, bugReportPath); "
                              "the default is used"));
        url = endpointFrom(settings().endpointHost, settings().endpointPath);
    }
    return url.toString(QUrl::FullyEncoded);
}

QString BugReporter::NoEndpointMessage()
{
    if (!endpointUrl().isEmpty())
        return QString();
    return QStringLiteral("Bug reports are not sent: this build has no bug-report address (KS_BUGREPORT_URL is not "
                          "set), so no host is looked up and a report can only be saved to a file");
}

void BugReporter::CheckSending()
{
    // Without an address nothing is looked up: there is nowhere to send to.
    if (endpointUrl().isEmpty()) {
        m_SendButton->setText(kSave());
        return;
    }
    // At least three sites must answer; of a shorter list, all of them (a
    // build that names none sends without asking).
    const QStringList& sites = settings().probeSites;
    const int needed = int(qMin<qsizetype>(3, sites.size()));
    int answered = 0;
    // Every site is asked, also once the outcome is clear.
    for (const QString& site : sites)
        if (seams().lookupHost(site))
            ++answered;
    if (answered >= needed) {
        HaveInternet = true;
        m_SendButton->setText(kSend());
    } else {
        m_SendButton->setText(kSave());
    }
}

void BugReporter::SendButton_Action()
{
    if (m_descriptionRequired && m_iDescription->toPlainText().trimmed().isEmpty()) {
        platform::prompter().MessageBox(kFeatureRequestEmpty());
        m_Tab->setCurrentIndex(0);
        m_iDescription->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (seams().altKeyDown()) {
        DoSave();
        return;
    }
    // Read once per send: an unusable address in the settings is logged once.
    const QString endpoint = endpointUrl();
    if (!HaveInternet && !endpoint.isEmpty())
        DoSave();
    else
        sendTo(endpoint);
}

void BugReporter::DoSend()
{
    sendTo(endpointUrl());
}

void BugReporter::sendTo(const QString& endpoint)
{
    if (endpoint.isEmpty()) {
        platform::prompter().MessageBox(kNoBugReportAddress());
        DoSave();
        return;
    }
    const QStringList lines = MakeReport();
    platform::net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(endpoint);
    request.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    request.body = platform::net::formUrlEncode({{QStringLiteral("text"), lines.join(kLineEnd)}, {QStringLiteral("reason"), ReasonText}});
    m_sentTo = endpoint;
    m_sock->start(request);
}

int BugReporter::socketErrorCode(const platform::net::HttpResponse& response)
{
    using platform::net::NetError;
    switch (response.error) {
    case NetError::ConnectionLost:
        return 102;
    case NetError::HostNotFound:
        return 103;
    default:
        // libcurl's codes stay below 100.
        return response.curlCode > 0 ? response.curlCode : 1;
    }
}

void BugReporter::onSockFinished(const platform::net::HttpResponse& response)
{
    if (response.ok())
        sock_PageReceived(m_sentTo, response.status, response.body);
    else
        sock_Error(socketErrorCode(response));
}

void BugReporter::sock_Connected()
{
    m_Status->setText(QStringLiteral("Connected"));
}

void BugReporter::sock_PageReceived(const QString&, int httpStatus, const QByteArray& content)
{
    m_Status->setText(QStringLiteral("Page Received: ") + QString::number(httpStatus));
    if (content.left(2).compare("OK", Qt::CaseInsensitive) == 0) {
        closeWindow();
        return;
    }
    appLog(QStringLiteral("Bad response from bug reporting system"));
    appLog(QString::fromUtf8(content));
    platform::prompter().ErrorBox(QStringLiteral("Automated reporting system returned an error.") + kLineEnd + kLineEnd
                                    + QStringLiteral("Please click OK to save the report to a local file then send it to us manually."), platform::MessageDialogSpec::Icon::Caution);
    DoSave();
}

void BugReporter::sock_Error(int code)
{
    if (code == 102)
        return;
    if (code == 103) {
        HaveInternet = false;
        platform::prompter().ErrorBox(kInternetTrouble(), platform::MessageDialogSpec::Icon::Caution);
        DoSave();
        return;
    }
    m_Status->setText(QStringLiteral("Error: ") + QString::number(code));
    platform::prompter().ErrorBox(QStringLiteral("An error was encountered connecting to the automated reporting system.") + kLineEnd
                                    + kLineEnd
                                    + QStringLiteral("Please click OK to save the report to a local file then send it to us manually."), platform::MessageDialogSpec::Icon::Caution);
    DoSave();
}

void BugReporter::DoSave()
{
    const QString path = seams().saveFileDialog(this, QStringLiteral("Report.txt"));
    if (path.isEmpty())
        return;
    QByteArray data;
    for (const QString& line : MakeReport()) {
        data += line.toUtf8();
        data += kLineEnd.toUtf8();
    }
    // The report holds the user's name, network addresses and the whole log:
    // the file is private to the user (0600), also when it replaces one. A
    // write that fails (a full disk) leaves no half file and is not announced
    // as saved; the window stays open to try again.
    if (!platform::writeFileAtomically(path, data)) {
        platform::prompter().ErrorBox(kFailedToCreateTextFile(), platform::MessageDialogSpec::Icon::Caution);
        return;
    }
    QString saved = kFileSaved();
    saved.replace(QLatin1Char('%'), settings().supportEmail);
    platform::prompter().MessageBox(saved);
    closeWindow();
}

void BugReporter::CancelButton_Action()
{
    closeWindow();
}
