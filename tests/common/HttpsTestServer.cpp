#include "HttpsTestServer.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

QByteArray HttpTestRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QMap<QString, QString> HttpTestRequest::form() const
{
    QMap<QString, QString> out;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(k)), QString::fromUtf8(QByteArray::fromPercentEncoding(v)));
    }
    return out;
}

namespace {

EVP_PKEY* makeKey()
{
    return EVP_EC_gen("P-256");
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

bool writePem(const QString& path, X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(data, n) == n;
    BIO_free(bio);
    return ok;
}

bool readExactly(SSL* ssl, const std::atomic<bool>& stopping, QByteArray& buffer, qsizetype wanted)
{
    char chunk[16384];
    while (buffer.size() < wanted) {
        const int n = SSL_read(ssl, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, n);
            continue;
        }
        const int err = SSL_get_error(ssl, n);
        if ((err == SSL_ERROR_WANT_READ || (err == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK))) && !stopping)
            continue;
        return false;
    }
    return true;
}

} // namespace

struct HttpsTestServer::Impl {
    QTemporaryDir dir;
    QString caPath;
    SSL_CTX* ctx = nullptr;
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::thread> workers;
    std::vector<int> connectionFds;
    QList<HttpTestRequest> requests;
    int connections = 0;
    std::function<HttpTestResponse(const HttpTestRequest&)> handler;

    bool setUpTls(const QByteArray& certificateHost)
    {
        EVP_PKEY* caKey = makeKey();
        EVP_PKEY* serverKey = makeKey();
        if (!caKey || !serverKey)
            return false;
        X509* ca = makeCertificate(caKey, "Kestrome Test CA", nullptr, nullptr, 1);
        addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(ca, ca, NID_subject_key_identifier, "hash");
        X509_sign(ca, caKey, EVP_sha256());

        X509* server = makeCertificate(serverKey, "Kestrome test server", ca, caKey, 2);
        addExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(server, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(server, ca, NID_ext_key_usage, "serverAuth");
        addExtension(server, ca, NID_authority_key_identifier, "keyid");
        const QByteArray san = certificateHost.isEmpty() ? QByteArray("IP:127.0.0.1,DNS:localhost") : "DNS:" + certificateHost;
        addExtension(server, ca, NID_subject_alt_name, san.constData());
        X509_sign(server, caKey, EVP_sha256());

        caPath = QDir(dir.path()).filePath(QStringLiteral("test-ca.pem"));
        const bool written = writePem(caPath, ca);

        ctx = SSL_CTX_new(TLS_server_method());
        bool ok = written && ctx && SSL_CTX_use_certificate(ctx, server) == 1 && SSL_CTX_use_PrivateKey(ctx, serverKey) == 1;
        if (ctx)
            SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        X509_free(ca);
        X509_free(server);
        EVP_PKEY_free(caKey);
        EVP_PKEY_free(serverKey);
        return ok;
    }

    bool listenOnLoopback()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0)
            return false;
        int one = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd, 16) != 0)
            return false;
        socklen_t len = sizeof addr;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        return true;
    }

    void acceptLoop()
    {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            timeval tv{0, 200 * 1000};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            std::lock_guard lock(mutex);
            const int id = ++connections;
            connectionFds.push_back(fd);
            workers.emplace_back([this, fd, id] { serve(fd, id); });
            changed.notify_all();
        }
    }

    // Sleeps in short steps, so that stopping the server is not held up.
    void pause(int ms) const
    {
        for (int waited = 0; waited < ms && !stopping; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(qMin(10, ms - waited)));
    }

    void serve(int fd, int id)
    {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        int accepted = -1;
        while (!stopping) {
            accepted = SSL_accept(ssl);
            if (accepted == 1)
                break;
            const int err = SSL_get_error(ssl, accepted);
            if (!(err == SSL_ERROR_WANT_READ || (err == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK))))
                break;
        }
        QByteArray buffer;
        while (accepted == 1 && !stopping) {
            // Headers.
            qsizetype end = -1;
            while ((end = buffer.indexOf("\r\n\r\n")) < 0) {
                if (!readExactly(ssl, stopping, buffer, buffer.size() + 1))
                    goto done;
            }
            HttpTestRequest request;
            request.connection = id;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                request.headers.append(QPair<QByteArray, QByteArray>(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
                if (line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            buffer.remove(0, end + 4);
            if (!readExactly(ssl, stopping, buffer, length))
                break;
            request.body = buffer.left(length);
            buffer.remove(0, length);

            std::function<HttpTestResponse(const HttpTestRequest&)> h;
            {
                std::lock_guard lock(mutex);
                h = handler;
            }
            const HttpTestResponse response = h ? h(request) : HttpTestResponse();
            {
                std::lock_guard lock(mutex);
                requests.append(request);
                changed.notify_all();
            }
            pause(response.delayMs);
            if (response.dropConnection)
                break;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Test\r\n";
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            bool hasType = false;
            for (const auto& hdr : response.headers) {
                out += hdr.first + ": " + hdr.second + "\r\n";
                hasType = hasType || hdr.first.compare("content-type", Qt::CaseInsensitive) == 0;
            }
            if (!hasType)
                out += "Content-Type: text/plain; charset=utf-8\r\n";
            out += "\r\n";
            const qsizetype sent = response.stallAfterBytes < 0 ? response.body.size()
                                                                : qMin(response.stallAfterBytes, response.body.size());
            if (response.chunkBytes <= 0) {
                out += response.body.left(sent);
                if (SSL_write(ssl, out.constData(), int(out.size())) <= 0)
                    break;
            } else {
                if (SSL_write(ssl, out.constData(), int(out.size())) <= 0)
                    break;
                bool written = true;
                for (qsizetype at = 0; at < sent && written && !stopping; at += response.chunkBytes) {
                    if (at > 0)
                        pause(response.chunkIntervalMs);
                    const QByteArray piece = response.body.mid(at, qMin<qsizetype>(response.chunkBytes, sent - at));
                    written = SSL_write(ssl, piece.constData(), int(piece.size())) > 0;
                }
                if (!written)
                    break;
            }
            if (sent < response.body.size()) {
                // Silent until the client gives up (its end closes) or the server stops.
                char chunk[256];
                while (!stopping) {
                    const int n = SSL_read(ssl, chunk, sizeof chunk);
                    if (n > 0)
                        continue;
                    const int err = SSL_get_error(ssl, n);
                    if (!(err == SSL_ERROR_WANT_READ || (err == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK))))
                        break;
                }
                break;
            }
        }
    done:
        SSL_free(ssl); // no close_notify: a dropped connection ends abruptly
        ::shutdown(fd, SHUT_RDWR);
        std::lock_guard lock(mutex);
        for (int& f : connectionFds)
            if (f == fd)
                f = -1;
        ::close(fd);
    }

    void stop()
    {
        stopping = true;
        if (acceptThread.joinable())
            acceptThread.join();
        std::vector<std::thread> toJoin;
        {
            std::lock_guard lock(mutex);
            for (int fd : connectionFds)
                if (fd >= 0)
                    ::shutdown(fd, SHUT_RDWR);
            toJoin.swap(workers);
        }
        for (std::thread& t : toJoin)
            t.join();
        if (listenFd >= 0)
            ::close(listenFd);
        listenFd = -1;
        if (ctx)
            SSL_CTX_free(ctx);
        ctx = nullptr;
    }
};

HttpsTestServer::HttpsTestServer(const QByteArray& certificateHost) : d(std::make_unique<Impl>())
{
    // Answers written to a client that has gone must not end the test run.
    std::signal(SIGPIPE, SIG_IGN);
    if (d->dir.isValid() && d->setUpTls(certificateHost) && d->listenOnLoopback())
        d->acceptThread = std::thread([this] { d->acceptLoop(); });
}

HttpsTestServer::~HttpsTestServer()
{
    d->stop();
}

bool HttpsTestServer::isListening() const
{
    return d->acceptThread.joinable();
}

quint16 HttpsTestServer::port() const
{
    return d->port;
}

QString HttpsTestServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}

QUrl HttpsTestServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(d->port).arg(path));
}

QString HttpsTestServer::caFile() const
{
    return d->caPath;
}

void HttpsTestServer::setHandler(std::function<HttpTestResponse(const HttpTestRequest&)> handler)
{
    std::lock_guard lock(d->mutex);
    d->handler = std::move(handler);
}

QList<HttpTestRequest> HttpsTestServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int HttpsTestServer::connectionCount() const
{
    std::lock_guard lock(d->mutex);
    return d->connections;
}

bool HttpsTestServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d->requests.size() >= count; });
}

} // namespace testsupport
