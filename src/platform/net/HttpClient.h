#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

namespace platform::net {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One HTTP(S) request. Headers are sent as given; the client labels no body
// of its own accord, so a body without a Content-Type header goes without
// one. A body is sent for every method that has one (an empty POST sends an
// empty body).
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HeaderList headers;
    QByteArray body;
    int timeoutMs = 60000;        // the whole exchange; 0 waits without limit
    int connectTimeoutMs = 15000; // name lookup, connection and TLS handshake
    // Gives up once no byte at all has moved, either way, for this many
    // milliseconds (a reply that trickles in slowly but never stops that long
    // is read to its end); 0 has no such limit. Looked at about once a
    // second while nothing moves.
    int stallTimeoutMs = 0;
    // The same limit in whole seconds; stallTimeoutMs, when set, takes its
    // place.
    int stallTimeoutSeconds = 0;
    // A rate floor on top of the stall limit, for a download that must keep a
    // pace: gives up once less than this many bytes a second have moved for
    // the stall limit's time (libcurl's low-speed check). 0 has none, and a
    // slow reply that never stops is read to its end.
    int lowSpeedBytesPerSecond = 0;
    // Credentials given only when the server asks for them (a 401 answer
    // with a Basic or Digest challenge), never before; empty for none.
    QString username;
    QString password;
    bool followRedirects = false; // at most 5, never from HTTPS down to HTTP
    qint64 maxResponseBytes = 64 * 1024 * 1024;
    // When set, the body goes here chunk by chunk instead of into the
    // response's body (maxResponseBytes still applies); false stops the
    // transfer. Called on the transferring thread.
    std::function<bool(const char* data, qint64 size)> bodySink;
    // Called on the transferring thread whenever more of the body has come:
    // bytes received so far and the length announced (0 when unknown).
    std::function<void(qint64 received, qint64 total)> downloadProgress;
    // A flag of the caller's that, once set (from any thread), ends the
    // exchange as abort() does: at once when it is set before, within about a
    // second during the wait. Must outlive perform().
    const std::atomic<bool>* abortFlag = nullptr;
};

// Why an exchange did not produce a response.
enum class NetError {
    None,
    InvalidRequest, // bad URL, unsupported scheme
    HostNotFound,   // the name did not resolve
    ConnectFailed,  // nothing answered at the address
    ConnectionLost, // the peer closed or reset the connection mid-way
    Timeout,
    TlsFailed,      // handshake failed or the certificate was refused
    Aborted,
    TooLarge,
    Other,
};

struct HttpResponse {
    NetError error = NetError::None;
    int curlCode = 0;
    QString errorText;   // empty on success
    int status = 0;      // the HTTP status of the final response
    HeaderList headers;  // of the final response, in arrival order
    QByteArray body;

    bool ok() const { return error == NetError::None; }
    // The first header of that name, ignoring case; empty when missing.
    QByteArray header(const QByteArray& name) const;
};

// "application/x-www-form-urlencoded" body of the pairs, in their order.
QByteArray formUrlEncode(const QList<QPair<QString, QString>>& fields);

// A synchronous HTTP(S) client over one libcurl handle; the connection is kept
// and reused by later requests to the same host. One client belongs to one
// thread at a time; abort() may be called from any thread.
//
// TLS: the peer certificate and the host name are always verified and TLS 1.2
// is the lowest version accepted. The trust store is the system's, plus the
// CA files added for the whole process or for this client.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse perform(const HttpRequest& request);

    // Trusts the CA certificates of a PEM file as well as the system's.
    void addCaCertificateFile(const QString& path);
    // Called on the transferring thread once the connection (with its TLS
    // handshake) stands and before the request is sent.
    void setConnectedCallback(std::function<void()> callback);

    // Makes a running perform() return NetError::Aborted soon, and every later
    // one at once, until clearAbort().
    void abort();
    void clearAbort();

    // CA files trusted by every client of the process (tests add their own CA).
    static void addTrustedCaCertificateFile(const QString& path);
    static void clearTrustedCaCertificateFiles();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform::net

Q_DECLARE_METATYPE(platform::net::HttpResponse)
