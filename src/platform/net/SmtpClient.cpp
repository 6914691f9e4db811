#include "platform/net/SmtpClient.h"
#include "platform/net/CurlSupport.h"

#include <QMetaObject>
#include <QUrl>
#include <cstring>

namespace platform::net {

namespace {

QString settingsError(const SmtpSettings& s)
{
    if (s.host.trimmed().isEmpty())
        return QStringLiteral("No mail server is set.");
    if (s.port <= 0 || s.port > 65535)
        return QStringLiteral("The mail server port %1 is not valid.").arg(s.port);
    if (!isSafeHeaderValue(s.userName) || !isSafeHeaderValue(s.password))
        return QStringLiteral("The user name or password holds a line break.");
    if (s.security == SmtpSecurity::None && (!s.userName.isEmpty() || !s.password.isEmpty()))
        return QStringLiteral("The mail server's user name and password are only sent over a secure connection; "
                              "choose STARTTLS or TLS for the server.");
    return QString();
}

SmtpError mapError(CURLcode code, int serverCode)
{
    switch (code) {
    case CURLE_OK:
        return SmtpError::None;
    case CURLE_USE_SSL_FAILED:
        return SmtpError::TlsUnavailable;
    case CURLE_LOGIN_DENIED:
        return SmtpError::AuthFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return SmtpError::InvalidRequest;
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UPLOAD_FAILED:
    case CURLE_RECV_ERROR:
        if (serverCode >= 400)
            return serverCode == 535 || serverCode == 534 || serverCode == 530 ? SmtpError::AuthFailed : SmtpError::Rejected;
        return SmtpError::ConnectionLost;
    default:
        break;
    }
    switch (detail::mapCurlError(code)) {
    case NetError::HostNotFound:
        return SmtpError::HostNotFound;
    case NetError::ConnectFailed:
        return SmtpError::ConnectFailed;
    case NetError::Timeout:
        return SmtpError::Timeout;
    case NetError::TlsFailed:
        return SmtpError::TlsFailed;
    case NetError::ConnectionLost:
        return SmtpError::ConnectionLost;
    case NetError::Aborted:
        return SmtpError::Aborted;
    case NetError::InvalidRequest:
        return SmtpError::InvalidRequest;
    default:
        return SmtpError::Other;
    }
}

QString describe(SmtpError e, const SmtpSettings& s, int serverCode)
{
    const QString server = QStringLiteral("%1:%2").arg(s.host).arg(s.port);
    switch (e) {
    case SmtpError::TlsUnavailable:
        return QStringLiteral("The mail server %1 offers no secure connection (STARTTLS); nothing was sent.").arg(server);
    case SmtpError::TlsFailed:
        return QStringLiteral("No secure connection to the mail server %1 could be made (its certificate may not be trusted).").arg(server);
    case SmtpError::AuthFailed:
        return QStringLiteral("The mail server %1 refused the user name or password.").arg(server);
    case SmtpError::Rejected:
        return QStringLiteral("The mail server %1 refused the message (reply %2).").arg(server).arg(serverCode);
    case SmtpError::HostNotFound:
        return QStringLiteral("The mail server %1 was not found.").arg(s.host);
    case SmtpError::ConnectFailed:
        return QStringLiteral("The mail server %1 could not be reached.").arg(server);
    case SmtpError::Timeout:
        return QStringLiteral("The mail server %1 did not answer in time.").arg(server);
    case SmtpError::ConnectionLost:
        return QStringLiteral("The connection to the mail server %1 was lost.").arg(server);
    case SmtpError::Aborted:
        return QStringLiteral("Sending was cancelled.");
    default:
        return QStringLiteral("The message could not be sent through %1.").arg(server);
    }
}

} // namespace

struct SmtpClient::Impl {
    QStringList caFiles;
    std::atomic<bool> aborted{false};
    // Per send.
    const QByteArray* message = nullptr;
    qsizetype offset = 0;

    static size_t onRead(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (self->aborted.load())
            return CURL_READFUNC_ABORT;
        const qsizetype left = self->message->size() - self->offset;
        const size_t n = std::min<size_t>(size * count, size_t(left));
        std::memcpy(buffer, self->message->constData() + self->offset, n);
        self->offset += qsizetype(n);
        return n;
    }
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Impl*>(user)->aborted.load() ? 1 : 0;
    }
};

SmtpClient::SmtpClient() : d(std::make_unique<Impl>())
{
    detail::ensureCurlGlobalInit();
}

SmtpClient::~SmtpClient() = default;

void SmtpClient::addCaCertificateFile(const QString& path)
{
    if (!d->caFiles.contains(path))
        d->caFiles << path;
}

void SmtpClient::abort()
{
    d->aborted.store(true);
}

void SmtpClient::clearAbort()
{
    d->aborted.store(false);
}

SmtpResult SmtpClient::send(const SmtpSettings& settings, const MimeMessage& message)
{
    QString error;
    const QByteArray bytes = message.toBytes(&error);
    if (bytes.isEmpty()) {
        SmtpResult r;
        r.error = SmtpError::InvalidRequest;
        r.errorText = error;
        return r;
    }
    return send(settings, message.from.address, message.recipients(), bytes);
}

SmtpResult SmtpClient::send(const SmtpSettings& settings, const QString& mailFrom, const QStringList& recipients,
                            const QByteArray& message)
{
    SmtpResult result;
    auto fail = [&result](SmtpError e, const QString& text) {
        result.error = e;
        result.errorText = text;
        return result;
    };
    if (d->aborted.load())
        return fail(SmtpError::Aborted, QStringLiteral("Sending was cancelled."));
    const QString problem = settingsError(settings);
    if (!problem.isEmpty())
        return fail(SmtpError::InvalidRequest, problem);
    // The sender may be a login ("jdoe"): the server judges it; only what
    // would break the MAIL FROM line is refused.
    if (!isUsableSender(mailFrom))
        return fail(SmtpError::InvalidRequest, senderProblem(mailFrom));
    if (recipients.isEmpty())
        return fail(SmtpError::InvalidRequest, QStringLiteral("The message has no recipient."));
    for (const QString& r : recipients)
        if (!isPlainMailAddress(r))
            return fail(SmtpError::InvalidRequest, QStringLiteral("The recipient address \"%1\" is not a valid e-mail address.").arg(r.simplified()));

    QUrl url;
    url.setScheme(settings.security == SmtpSecurity::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(settings.host.trimmed(), QUrl::StrictMode);
    url.setPort(settings.port);
    if (!url.isValid() || url.host().isEmpty())
        return fail(SmtpError::InvalidRequest, QStringLiteral("The mail server name \"%1\" is not valid.").arg(settings.host.simplified()));

    CURL* h = curl_easy_init();
    if (!h)
        return fail(SmtpError::Other, QStringLiteral("The mail client could not start."));
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(h, &curl_easy_cleanup);

    QString caError;
    if (!detail::applyTlsPolicy(h, settings.security == SmtpSecurity::ImplicitTls ? "smtps" : "smtp", d->caFiles, &caError))
        return fail(SmtpError::TlsFailed, caError);

    const QByteArray urlText = url.toEncoded();
    curl_easy_setopt(h, CURLOPT_URL, urlText.constData());
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // STARTTLS must succeed; without it nothing, credentials least of all, goes out.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(settings.security == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));

    const QByteArray user = settings.userName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (!user.isEmpty() || !password.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = '<' + mailFrom.toUtf8() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients)
        rcpt = curl_slist_append(rcpt, ('<' + r.toLatin1() + '>').constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);

    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Impl::onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, d.get());
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, d.get());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(qMax(0, settings.timeoutMs)));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(0, settings.connectTimeoutMs)));

    d->message = &message;
    d->offset = 0;
    CURLcode code;
    {
        detail::SigPipeGuard guard;
        code = curl_easy_perform(h);
    }
    d->message = nullptr;
    curl_slist_free_all(rcpt);

    long serverCode = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &serverCode);
    result.curlCode = int(code);
    result.serverCode = int(serverCode);
    if (code == CURLE_OK)
        return result;
    SmtpError e = mapError(code, result.serverCode);
    if (d->aborted.load())
        e = SmtpError::Aborted;
    QString text = describe(e, settings, result.serverCode);
    // libcurl's own detail names the step and the server's reply; it never
    // holds the password. For a server without STARTTLS it only says again
    // what the text above says.
    if (errorBuffer[0] && e != SmtpError::TlsUnavailable)
        text += QStringLiteral(" (") + QString::fromUtf8(errorBuffer).trimmed() + QLatin1Char(')');
    return fail(e, text);
}

// ---- SmtpSender ----

SmtpSender::SmtpSender(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<platform::net::SmtpResult>();
}

SmtpSender::~SmtpSender()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_jobs.clear();
    }
    m_client.abort();
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void SmtpSender::addCaCertificateFile(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client.addCaCertificateFile(path);
}

bool SmtpSender::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending > 0;
}

quint64 SmtpSender::send(const SmtpSettings& settings, const MimeMessage& message)
{
    QString error;
    const QByteArray bytes = message.toBytes(&error);
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 id = ++m_nextId;
    if (bytes.isEmpty()) {
        SmtpResult refused;
        refused.error = SmtpError::InvalidRequest;
        refused.errorText = error;
        QMetaObject::invokeMethod(this, [this, id, refused] { Q_EMIT finished(id, refused); }, Qt::QueuedConnection);
        return id;
    }
    m_jobs.push_back(Job{id, settings, message.from.address, message.recipients(), bytes});
    ++m_pending;
    if (!m_worker.joinable())
        m_worker = std::thread([this] { workerLoop(); });
    m_wake.notify_one();
    return id;
}

void SmtpSender::workerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_quit)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const SmtpResult result = m_client.send(job.settings, job.from, job.recipients, job.bytes);
        QMetaObject::invokeMethod(this, [this, id = job.id, result] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                --m_pending;
            }
            Q_EMIT finished(id, result);
        }, Qt::QueuedConnection);
    }
}

} // namespace platform::net
