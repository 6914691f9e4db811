// How a report leaves the window: posted to the bug endpoint or saved to a file.
#include "diagnostics/BugReporter.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"
#include "platform/net/AsyncHttpClient.h"

#include <QLabel>
#include <QPushButton>
#include <QSaveFile>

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

QString BugReporter::endpointUrl()
{
    // The report holds personal data and the whole log: HTTPS only.
    return QStringLiteral("https://") + settings().endpointHost + QStringLiteral("/bugreporter.php");
}

void BugReporter::CheckSending()
{
    int answered = 0;
    // Every site is asked, also once the outcome is clear.
    for (const QString& site : settings().probeSites)
        if (seams().lookupHost(site))
            ++answered;
    if (answered >= 3) {
        HaveInternet = true;
        m_SendButton->setText(kSend());
    } else {
        m_SendButton->setText(kSave());
    }
}

void BugReporter::SendButton_Action()
{
    if (seams().altKeyDown() || !HaveInternet)
        DoSave();
    else
        DoSend();
}

void BugReporter::DoSend()
{
    const QStringList lines = MakeReport();
    platform::net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(endpointUrl());
    request.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    request.body = platform::net::formUrlEncode({{QStringLiteral("text"), lines.join(kLineEnd)}, {QStringLiteral("reason"), ReasonText}});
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
        sock_PageReceived(endpointUrl(), response.status, response.body);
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
    platform::prompter().MessageBox(QStringLiteral("Automated reporting system returned an error.") + kLineEnd + kLineEnd
                                    + QStringLiteral("Please click OK to save the report to a local file then send it to us manually."));
    DoSave();
}

void BugReporter::sock_Error(int code)
{
    if (code == 102)
        return;
    if (code == 103) {
        HaveInternet = false;
        platform::prompter().MessageBox(kInternetTrouble());
        DoSave();
        return;
    }
    m_Status->setText(QStringLiteral("Error: ") + QString::number(code));
    platform::prompter().MessageBox(QStringLiteral("An error was encountered connecting to the automated reporting system.") + kLineEnd
                                    + kLineEnd
                                    + QStringLiteral("Please click OK to save the report to a local file then send it to us manually."));
    DoSave();
}

void BugReporter::DoSave()
{
    const QString path = seams().saveFileDialog(this, QStringLiteral("Report.txt"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        platform::prompter().MessageBox(kFailedToCreateTextFile());
        return;
    }
    QByteArray data;
    for (const QString& line : MakeReport()) {
        data += line.toUtf8();
        data += kLineEnd.toUtf8();
    }
    // A write that fails (a full disk) leaves no half file and is not
    // announced as saved; the window stays open to try again.
    if (file.write(data) != data.size() || !file.commit()) {
        platform::prompter().MessageBox(kFailedToCreateTextFile());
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
