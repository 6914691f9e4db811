#pragma once
#include "platform/Dictionary.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

namespace platform::net {
class HttpClient;
}

// The HTTPS client behind a script HTTP handle: a base URL taken from a bundle
// setting and the request headers that go with every request. Every request
// goes over TLS with the peer and host verified: a URL that names "http" is
// sent as "https" (port 443 unless it names one); nothing falls back to plain
// HTTP.
class ksHttps {
public:
    ksHttps();
    ~ksHttps();
    ksHttps(const ksHttps&) = delete;
    ksHttps& operator=(const ksHttps&) = delete;

    static constexpr qint64 kOverallCapSeconds = 600;

    QString BaseURL;
    // Header name -> value; names ignore case. An empty value sends nothing.
    platform::Dictionary RequestHeadersCache;

    // The request URL of a path on this handle: base + "/" + path, neither
    // side trimmed. A query (or fragment) of the base URL stays at the end:
    // the path joins the base's path, and a query of the path itself comes
    // first, the base's after it with "&".
    QString RequestURL(const QString& path) const;
    // The URL as it is sent (https), or an empty QUrl when it cannot be.
    static QUrl SecureURL(const QString& url);
    // The URL as log lines show it: without user name, password or query.
    static QString LoggableURL(const QString& url);

    // Sends the request and returns the body of the response, whatever its
    // status; nothing when no response came (no connection, TLS refused,
    // time-out). timeoutSeconds <= 0 waits without a limit; otherwise the
    // request is given up once no byte has moved for that many seconds (or
    // the connection takes longer), however slowly the bytes before came,
    // and whatever happens after max(kOverallCapSeconds, ten times the
    // time-out). A POST with a blank
    // content type sends no Content-Type header unless the cached headers
    // hold one.
    // abortFlag, when given, ends the request (with nothing) once it is set,
    // from any thread: a script that is stopped does not wait on.
    std::optional<QByteArray> Send(const QByteArray& method, const QString& url, qint64 timeoutSeconds,
                                   const QString& contentType = QString(), const QByteArray& body = QByteArray(),
                                   const std::atomic<bool>* abortFlag = nullptr);

    // How long one second of a script's time-out lasts: 1000 ms, shorter in
    // tests (0 or less restores it).
    static void SetSecondForTests(qint64 milliseconds);

private:
    static std::atomic<qint64> s_secondMs;
    std::unique_ptr<platform::net::HttpClient> m_client;
};
