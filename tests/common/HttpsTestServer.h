#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

namespace testsupport {

struct HttpTestRequest {
    QByteArray method;
    QByteArray path; // with the query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int connection = 0; // 1 for the first connection accepted, 2 for the next ...

    QByteArray header(const QByteArray& name) const;
    // The fields of an application/x-www-form-urlencoded body, decoded.
    QMap<QString, QString> form() const;
};

struct HttpTestResponse {
    int status = 200;
    QByteArray body = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool dropConnection = false; // close without answering
    int delayMs = 0;             // before the answer
    // Streaming: the status line and headers go out at once, then the body in
    // pieces of chunkBytes with chunkIntervalMs between them (0: in one piece).
    int chunkBytes = 0;
    int chunkIntervalMs = 0;
    // Stops after this many bytes of the body (which Content-Length still
    // announces whole) and keeps the connection open without sending until the
    // client goes or the server stops; -1 never stalls.
    qsizetype stallAfterBytes = -1;
};

// An HTTPS server on 127.0.0.1 for tests, on a port of its own choosing. It
// makes a CA and a server certificate at start (for certificateHost, by default
// the address 127.0.0.1 and the name localhost) and writes the CA as a PEM file
// that clients add to their trust store. Every connection is served on its own
// thread; keep-alive is honoured.
class HttpsTestServer {
public:
    explicit HttpsTestServer(const QByteArray& certificateHost = QByteArray());
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    bool isListening() const;
    quint16 port() const;
    QString hostAndPort() const; // "127.0.0.1:<port>"
    QUrl url(const QString& path) const;
    QString caFile() const;

    // Called on a server thread for each request; the default answers 200 "OK".
    void setHandler(std::function<HttpTestResponse(const HttpTestRequest&)> handler);
    QList<HttpTestRequest> requests() const;
    int connectionCount() const;
    // Waits (without an event loop) until at least count requests have come.
    bool waitForRequests(int count, int timeoutMs = 10000) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace testsupport
