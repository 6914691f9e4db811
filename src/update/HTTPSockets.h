#pragma once
#include "platform/net/HttpClient.h"

#include <QObject>
#include <QString>
#include <memory>
#include <thread>

namespace Tembra {

// Prepares an address for a request: credentials written before the host
// ("https://user:pass@host/...") are taken out; the rest is returned.
struct PreparedUrl {
    QString url;
    QString username;
    QString password;
    bool hasCredentials = false;
};
PreparedUrl TakeCredentials(const QString& url);
// The updater talks HTTPS only.
bool IsHttpsUrl(const QString& url);

// The synchronous feed socket: GET with a time-out in seconds, the status of
// the last request, and the resolution of "Location" chains. Only HTTPS
// addresses are requested; credentials written into the address go only to
// the server that asks for them (a 401 challenge), never before.
class HTTPSSocket {
public:
    HTTPSSocket();
    ~HTTPSSocket();

    bool ForceSecure = false;

    // The body, empty when the request failed or timed out.
    QByteArray Get(const QString& url, qint64 timeoutSeconds);
    int HTTPStatusCode() const { return m_status; }
    // Why the last request gave no usable reply, as libcurl or the socket
    // tells it: a transport failure, an address refused, a status that is not
    // a success, or where a chain of redirects ended; empty otherwise.
    QString ErrorText() const { return m_errorText; }
    // Follows "Location" headers with HEAD requests, at most limit hops (when
    // 1 or more); a relative value is taken against the address it came
    // from, and only HTTPS addresses are followed.
    QString GetRedirectAddress(const QString& url, qint64 timeoutSeconds, qint64 limit);

    QString Username() const { return m_username; }

private:
    platform::net::HttpRequest prepare(QString url, const QByteArray& method, qint64 timeoutSeconds);
    platform::net::HttpClient m_client;
    int m_status = 0;
    QString m_errorText;
    QString m_username;
    QString m_password;
};

// The asynchronous socket of the updater: the feed in the background, the
// pictures and release notes of updates, and the download of a binary into
// a file. One request at a time; a new Get ends the running one. Events come
// on the thread that owns the socket.
class HTTPSocketAsync : public QObject {
    Q_OBJECT
public:
    explicit HTTPSocketAsync(QObject* parent = nullptr);
    ~HTTPSocketAsync() override;

    void Get(const QString& url);
    void Get(const QString& url, const QString& filePath);
    void Disconnect();
    bool IsRunning() const { return m_running; }
    // The largest download accepted, in bytes.
    qint64 MaxDownloadBytes = qint64(2) * 1024 * 1024 * 1024;
    // A download gives up once its rate stays below the floor for this long.
    int DownloadStallSeconds = 30;
    int DownloadLowSpeedBytesPerSecond = 1024;
    // A page (the feed, pictures, notes): the whole exchange, and the part of
    // it that makes the connection.
    int PageTimeoutSeconds = 120;
    int ConnectTimeoutSeconds = 15;

Q_SIGNALS:
    void PageReceived(const QString& url, qint64 status, const QByteArray& content);
    void FileReceived(const QString& url, qint64 status, const QString& filePath);
    void ReceiveProgress(qint64 received, qint64 total);
    void Error(const QString& message, qint64 errorNumber);

private:
    void start(const QString& url, const QString& filePath);
    void join();

    std::unique_ptr<platform::net::HttpClient> m_client;
    std::thread m_worker;
    bool m_running = false;
    quint64 m_generation = 0;
};

} // namespace Tembra
