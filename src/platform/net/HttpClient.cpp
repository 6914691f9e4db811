#include "platform/net/HttpClient.h"
#include "platform/net/CurlSupport.h"

#include <QElapsedTimer>
#include <QMutex>

#include <algorithm>


namespace platform::net {

using detail::SigPipeGuard;

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QByteArray formUrlEncode(const QList<QPair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& f : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(f.first);
        out += '=';
        out += QUrl::toPercentEncoding(f.second);
    }
    return out;
}

struct HttpClient::Impl {
    CURL* handle = nullptr;
    QStringList caFiles;
    std::atomic<bool> aborted{false};
    const std::atomic<bool>* abortFlag = nullptr; // per exchange
    QMutex callbackMutex;
    std::function<void()> connected;

    // Per exchange.
    HttpResponse* response = nullptr;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool tooLarge = false;
    bool sinkRefused = false;
    std::function<bool(const char*, qint64)> sink;
    std::function<void(qint64, qint64)> progress;
    // The stall limit: the last time data moved either way.
    qint64 stallMs = 0;
    QElapsedTimer sinceData;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    bool stalled = false;

    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        self->sinceData.restart();
        if (self->maxBytes > 0 && self->received + qint64(n) > self->maxBytes) {
            self->tooLarge = true;
            return 0; // stops the transfer
        }
        self->received += qint64(n);
        if (self->sink) {
            if (!self->sink(data, qint64(n))) {
                self->sinkRefused = true;
                return 0;
            }
            return n;
        }
        self->response->body.append(data, qsizetype(n));
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        self->sinceData.restart();
        QByteArray line(data, qsizetype(n));
        line = line.trimmed();
        if (line.startsWith("HTTP/")) {
            // A new response (after 100 Continue or a redirect): its own headers.
            self->response->headers.clear();
        } else if (const int colon = line.indexOf(':'); colon > 0) {
            self->response->headers.append(QPair<QByteArray, QByteArray>(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
        }
        return n;
    }

    // The stall check: it counts from the last byte that moved (libcurl's
    // own low-speed check averages a rate, which cuts a slow trickle and
    // notices a stall after a burst late). libcurl calls this at least once
    // a second.
    static int onProgress(void* user, curl_off_t downTotal, curl_off_t down, curl_off_t, curl_off_t up)
    {
        auto* self = static_cast<Impl*>(user);
        if (self->isAborted())
            return 1;
        if (down != self->lastDown && self->progress)
            self->progress(qint64(down), qint64(downTotal));
        if (down != self->lastDown || up != self->lastUp) {
            self->lastDown = down;
            self->lastUp = up;
            self->sinceData.restart();
        } else if (self->stallMs > 0 && self->sinceData.elapsed() >= self->stallMs) {
            self->stalled = true;
            return 1;
        }
        return 0;
    }

    static int onPrereq(void* user, char*, char*, int, int)
    {
        auto* self = static_cast<Impl*>(user);
        std::function<void()> cb;
        {
            QMutexLocker lock(&self->callbackMutex);
            cb = self->connected;
        }
        if (cb)
            cb();
        return self->isAborted() ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
    }

    bool isAborted() const { return aborted.load() || (abortFlag && abortFlag->load()); }
};

// The curl handle, and curl's (and the TLS library's) set-up with it, comes
// with the first request: a client that never sends costs nothing.
HttpClient::HttpClient() : d(std::make_unique<Impl>()) {}

HttpClient::~HttpClient()
{
    if (d->handle)
        curl_easy_cleanup(d->handle);
}

void HttpClient::addCaCertificateFile(const QString& path)
{
    if (!d->caFiles.contains(path))
        d->caFiles << path;
}

void HttpClient::setConnectedCallback(std::function<void()> callback)
{
    QMutexLocker lock(&d->callbackMutex);
    d->connected = std::move(callback);
}

void HttpClient::abort()
{
    d->aborted.store(true);
}

void HttpClient::clearAbort()
{
    d->aborted.store(false);
}

HttpResponse HttpClient::perform(const HttpRequest& request)
{
    HttpResponse response;
    auto fail = [&](NetError e, const QString& text) {
        response.error = e;
        response.errorText = text;
        return response;
    };
    if (!d->handle) {
        detail::ensureCurlGlobalInit();
        d->handle = curl_easy_init();
    }
    if (!d->handle)
        return fail(NetError::Other, QStringLiteral("the HTTP client could not be created"));
    if (d->aborted.load() || (request.abortFlag && request.abortFlag->load()))
        return fail(NetError::Aborted, QStringLiteral("aborted"));
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || request.url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return fail(NetError::InvalidRequest, QStringLiteral("not an HTTP or HTTPS URL: ") + request.url.toDisplayString());
    if (request.method.isEmpty() || request.method.contains(' ') || request.method.contains('\r') || request.method.contains('\n'))
        return fail(NetError::InvalidRequest, QStringLiteral("bad request method"));
    // Names under the reserved "invalid" domain never resolve (RFC 6761): answer
    // at once instead of asking the resolver.
    {
        const QString host = request.url.host().toLower();
        if (host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"))) {
            response.curlCode = 6; // CURLE_COULDNT_RESOLVE_HOST
            return fail(NetError::HostNotFound, QStringLiteral("Could not resolve host: ") + request.url.host());
        }
    }

    CURL* h = d->handle;
    // A reset keeps the connection cache, so the next request to the same
    // host reuses the connection.
    curl_easy_reset(h);
    QString caError;
    if (!detail::applyTlsPolicy(h, "http,https", d->caFiles, &caError))
        return fail(NetError::TlsFailed, caError);

    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    const QByteArray method = request.method.toUpper();
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
        } else {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
        }
        if (method == "POST" || !request.body.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        }
    }

    curl_slist* headers = nullptr;
    // No "Expect: 100-continue" round trip for larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    const bool sendsBody = method != "GET" && method != "HEAD" && (method == "POST" || !request.body.isEmpty());
    const bool typed = std::any_of(request.headers.cbegin(), request.headers.cend(), [](const auto& hdr) {
        return hdr.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    // libcurl would label the body as a form of its own accord.
    if (sendsBody && !typed)
        headers = curl_slist_append(headers, "Content-Type:");
    for (const auto& hdr : request.headers) {
        if (hdr.first.isEmpty() || hdr.first.contains(':') || hdr.first.contains('\r') || hdr.first.contains('\n')
            || hdr.second.contains('\r') || hdr.second.contains('\n')) {
            curl_slist_free_all(headers);
            return fail(NetError::InvalidRequest, QStringLiteral("bad request header"));
        }
        const QByteArray line = hdr.second.isEmpty() ? hdr.first + ';' : hdr.first + ": " + hdr.second;
        headers = curl_slist_append(headers, line.constData());
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(qMax(0, request.timeoutMs)));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(0, request.connectTimeoutMs)));
    // The stall limit is the check in onProgress, which counts from the last
    // byte. libcurl's low-speed check ends a reply whose average falls under
    // its rate even while bytes keep coming: only a rate floor asked for
    // sets it.
    const int stallMs = request.stallTimeoutMs > 0 ? request.stallTimeoutMs : qMax(0, request.stallTimeoutSeconds) * 1000;
    if (request.lowSpeedBytesPerSecond > 0 && stallMs > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(request.lowSpeedBytesPerSecond));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(1, (stallMs + 999) / 1000)));
    }
    QByteArray user;
    QByteArray password;
    if (!request.username.isEmpty()) {
        // More than one scheme allowed: libcurl asks without credentials first
        // and answers the challenge of a 401 with them.
        user = request.username.toUtf8();
        password = request.password.toUtf8();
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    if (request.followRedirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        if (scheme == QLatin1String("https"))
            curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, d.get());
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, d.get());
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Impl::onPrereq);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, d.get());

    d->response = &response;
    d->maxBytes = request.maxResponseBytes;
    d->received = 0;
    d->tooLarge = false;
    d->sinkRefused = false;
    d->sink = request.bodySink;
    d->progress = request.downloadProgress;
    d->stallMs = stallMs;
    d->lastDown = 0;
    d->lastUp = 0;
    d->stalled = false;
    d->abortFlag = request.abortFlag;
    d->sinceData.start();
    CURLcode code;
    {
        SigPipeGuard guard;
        code = curl_easy_perform(h);
    }
    d->response = nullptr;
    d->sink = nullptr;
    d->progress = nullptr;
    const bool abortedByCaller = d->isAborted();
    d->abortFlag = nullptr;
    curl_slist_free_all(headers);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);

    response.curlCode = int(code);
    if (code != CURLE_OK) {
        NetError e = detail::mapCurlError(code);
        const bool tooLarge = code == CURLE_WRITE_ERROR && d->tooLarge;
        if (tooLarge)
            e = NetError::TooLarge;
        if (code == CURLE_WRITE_ERROR && d->sinkRefused)
            e = NetError::Other;
        QString text = QString::fromUtf8(curl_easy_strerror(code));
        if (errorBuffer[0])
            text += QStringLiteral(": ") + QString::fromUtf8(errorBuffer).trimmed();
        if (tooLarge)
            text = QStringLiteral("the response is larger than the %1 bytes allowed").arg(request.maxResponseBytes);
        if (code == CURLE_ABORTED_BY_CALLBACK && d->stalled) {
            e = NetError::Timeout;
            text = QStringLiteral("no data for %1 seconds").arg(double(d->stallMs) / 1000.0);
        }
        if (abortedByCaller)
            e = NetError::Aborted;
        response.status = 0;
        response.headers.clear();
        response.body.clear();
        return fail(e, text);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}

} // namespace platform::net
