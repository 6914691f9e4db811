#include "update/HTTPSockets.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace Tembra {

namespace {
const QByteArray kCacheControl = "private, no-cache, max-age=0";

void addNoCache(platform::net::HttpRequest& r)
{
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray(kCacheControl)));
    r.headers.append(qMakePair(QByteArray("Pragma"), QByteArray("no-cache")));
}
} // namespace

PreparedUrl TakeCredentials(const QString& url)
{
    static const QRegularExpression credentials(QStringLiteral("^(https?://)([^:/\\x20@]+):([^:/\\x20@]*)@(.*)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    PreparedUrl out;
    out.url = url;
    const QRegularExpressionMatch m = credentials.match(url);
    if (!m.hasMatch())
        return out;
    out.username = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
    out.password = QUrl::fromPercentEncoding(m.captured(3).toUtf8());
    out.url = m.captured(1) + m.captured(4);
    out.hasCredentials = true;
    return out;
}

bool IsHttpsUrl(const QString& url)
{
    const QUrl u(url.trimmed());
    return u.isValid() && u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !u.host().isEmpty();
}

// ---- HTTPSSocket

HTTPSSocket::HTTPSSocket() = default;
HTTPSSocket::~HTTPSSocket() = default;

platform::net::HttpRequest HTTPSSocket::prepare(QString url, const QByteArray& method, qint64 timeoutSeconds)
{
    const PreparedUrl p = TakeCredentials(url);
    m_username = p.username;
    m_password = p.password;
    QString target = p.url.trimmed();
    if (ForceSecure && target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        target = QStringLiteral("https://") + target.mid(7);
    platform::net::HttpRequest r;
    r.method = method;
    r.url = QUrl(target);
    r.timeoutMs = int(qBound<qint64>(qint64(1), timeoutSeconds, qint64(3600)) * 1000);
    r.connectTimeoutMs = qMin(r.timeoutMs, 15000);
    r.maxResponseBytes = 16 * 1024 * 1024;
    addNoCache(r);
    // Given only when the server asks, and only inside TLS, which IsHttpsUrl
    // makes sure of before anything is sent.
    r.username = m_username;
    r.password = m_password;
    return r;
}

namespace {
QString statusReason(const platform::net::HttpResponse& response)
{
    if (response.status >= 200 && response.status < 300)
        return QString();
    QString text = QStringLiteral("The server answered with HTTP status %1").arg(response.status);
    const QByteArray location = response.header("Location");
    if (response.status >= 300 && response.status < 400 && !location.isEmpty())
        text += QStringLiteral(", a redirect to ") + QString::fromUtf8(location) + QStringLiteral(" that is not followed here");
    return text + QLatin1Char('.');
}
} // namespace

QByteArray HTTPSSocket::Get(const QString& url, qint64 timeoutSeconds)
{
    m_status = 0;
    m_errorText.clear();
    platform::net::HttpRequest r = prepare(url, "GET", timeoutSeconds);
    if (!IsHttpsUrl(r.url.toString())) {
        m_errorText = QStringLiteral("Only HTTPS addresses are requested, not ") + r.url.toDisplayString(QUrl::RemoveUserInfo);
        return QByteArray();
    }
    const platform::net::HttpResponse response = m_client.perform(r);
    if (!response.ok()) {
        m_errorText = response.errorText;
        return QByteArray();
    }
    m_status = response.status;
    m_errorText = statusReason(response);
    return response.body;
}

QString HTTPSSocket::GetRedirectAddress(const QString& url, qint64 timeoutSeconds, qint64 limit)
{
    m_errorText.clear();
    if (url.isEmpty())
        return QString();
    QString current = url;
    const bool limited = limit >= 1;
    qint64 counter = limit;
    for (int guard = 0; guard < 100; ++guard) {
        platform::net::HttpRequest r = prepare(current, "HEAD", timeoutSeconds);
        if (!IsHttpsUrl(r.url.toString())) {
            m_errorText = QStringLiteral("Only HTTPS addresses are requested, not ") + r.url.toDisplayString(QUrl::RemoveUserInfo);
            break;
        }
        const platform::net::HttpResponse response = m_client.perform(r);
        if (!response.ok()) {
            m_errorText = response.errorText;
            break;
        }
        const QString location = QString::fromUtf8(response.header("Location")).trimmed();
        if (location.isEmpty())
            break;
        // A relative value is taken against the address that gave it.
        const QString next = r.url.resolved(QUrl(location)).toString();
        if (!IsHttpsUrl(next)) {
            m_errorText = QStringLiteral("The address redirects to ") + QUrl(next).toDisplayString(QUrl::RemoveUserInfo)
                          + QStringLiteral(", which is not followed: only HTTPS addresses are.");
            break; // never away from HTTPS
        }
        current = next;
        if (limited && --counter <= 0) {
            m_errorText = QStringLiteral("The address redirected %1 times, the most that is followed.").arg(limit);
            break;
        }
    }
    return current.trimmed();
}

// ---- HTTPSocketAsync

HTTPSocketAsync::HTTPSocketAsync(QObject* parent) : QObject(parent), m_client(std::make_unique<platform::net::HttpClient>()) {}

HTTPSocketAsync::~HTTPSocketAsync()
{
    m_client->abort();
    join();
}

void HTTPSocketAsync::join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void HTTPSocketAsync::Disconnect()
{
    ++m_generation; // whatever the running request still reports is dropped
    m_client->abort();
    join();
    m_running = false;
}

void HTTPSocketAsync::Get(const QString& url)
{
    start(url, QString());
}

void HTTPSocketAsync::Get(const QString& url, const QString& filePath)
{
    start(url, filePath);
}

void HTTPSocketAsync::start(const QString& url, const QString& filePath)
{
    Disconnect();
    m_client->clearAbort();
    const quint64 generation = ++m_generation;
    const PreparedUrl p = TakeCredentials(url);
    QPointer<HTTPSocketAsync> self(this);
    auto post = [this, self, generation](std::function<void()> f) {
        QMetaObject::invokeMethod(this, [self, generation, f] {
            if (self && generation == self->m_generation)
                f();
        }, Qt::QueuedConnection);
    };
    if (!IsHttpsUrl(p.url)) {
        post([this] { Q_EMIT Error(QStringLiteral("Only HTTPS addresses are requested"), 0); });
        return;
    }
    platform::net::HttpRequest r;
    r.method = "GET";
    r.url = QUrl(p.url.trimmed());
    r.timeoutMs = 0; // a download may take long; a rate below the floor ends it
    r.connectTimeoutMs = qMax(1, ConnectTimeoutSeconds) * 1000;
    r.followRedirects = true; // at most 5, all HTTPS
    addNoCache(r);
    if (p.hasCredentials)
        r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Basic " + (p.username + QLatin1Char(':') + p.password).toUtf8().toBase64())));

    std::shared_ptr<QFile> file;
    if (!filePath.isEmpty()) {
        file = std::make_shared<QFile>(filePath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QString why = file->errorString();
            post([this, why] { Q_EMIT Error(QStringLiteral("The download file cannot be written: ") + why, 0); });
            return;
        }
        r.maxResponseBytes = MaxDownloadBytes;
        r.stallTimeoutSeconds = qMax(1, DownloadStallSeconds);
        r.lowSpeedBytesPerSecond = qMax(1, DownloadLowSpeedBytesPerSecond);
        r.bodySink = [file](const char* data, qint64 size) { return file->write(data, size) == size; };
        r.downloadProgress = [post, this](qint64 received, qint64 total) {
            post([this, received, total] { Q_EMIT ReceiveProgress(received, total); });
        };
    } else {
        r.maxResponseBytes = 32 * 1024 * 1024;
        r.timeoutMs = qMax(1, PageTimeoutSeconds) * 1000;
        r.connectTimeoutMs = qMin(r.connectTimeoutMs, r.timeoutMs);
    }
    m_running = true;
    const QString requested = url;
    m_worker = std::thread([this, r, file, post, requested, filePath] {
        const platform::net::HttpResponse response = m_client->perform(r);
        bool writeFailed = false;
        if (file) {
            writeFailed = !file->flush();
            file->close();
        }
        post([this, response, requested, filePath, writeFailed] {
            m_running = false;
            if (!response.ok()) {
                Q_EMIT Error(response.errorText, response.curlCode);
                return;
            }
            if (writeFailed) {
                Q_EMIT Error(QStringLiteral("The download file cannot be written"), 0);
                return;
            }
            if (filePath.isEmpty())
                Q_EMIT PageReceived(requested, response.status, response.body);
            else
                Q_EMIT FileReceived(requested, response.status, filePath);
        });
    });
}

} // namespace Tembra
