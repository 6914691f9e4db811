#pragma once
#include "platform/net/MimeMessage.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::net {

// How the connection to the mail server is secured.
enum class SmtpSecurity {
    StartTls,    // a plain connection upgraded with STARTTLS, which must succeed
    ImplicitTls, // TLS from the first byte ("smtps", usually port 465)
    None,        // no TLS at all; refused whenever a user name or password is set
};

struct SmtpSettings {
    QString host;
    int port = 587;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString userName;
    QString password; // never logged, never part of an error text
    int timeoutMs = 120000;       // the whole exchange
    int connectTimeoutMs = 15000; // name lookup, connection and TLS handshake
};

enum class SmtpError {
    None,
    InvalidRequest, // bad settings or message, refused before connecting
    HostNotFound,
    ConnectFailed,
    Timeout,
    TlsUnavailable, // the server offers no STARTTLS: nothing was sent
    TlsFailed,      // handshake failed or the certificate was refused
    AuthFailed,     // the server refused the user name or password
    Rejected,       // the server refused the sender, a recipient or the message
    ConnectionLost,
    Aborted,
    Other,
};

struct SmtpResult {
    SmtpError error = SmtpError::None;
    int curlCode = 0;
    int serverCode = 0; // the server's last reply code, 0 when none came
    QString errorText;  // for the user; empty on success

    bool ok() const { return error == SmtpError::None; }
};

// A synchronous SMTP client over libcurl, for worker threads. Each send opens
// its own connection. TLS is always TLS 1.2 or later with the peer's
// certificate and host name verified against the system trust store (plus
// added CA files); credentials only ever travel inside TLS. abort() may be
// called from any thread.
class SmtpClient {
public:
    SmtpClient();
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    // Sends the message bytes (CR LF lines) from the sender to the recipients.
    // The recipients must be plain addresses; the sender only has to be
    // usable in MAIL FROM (isUsableSender): a login such as "jdoe" is the
    // server's to accept or refuse.
    SmtpResult send(const SmtpSettings& settings, const QString& mailFrom, const QStringList& recipients,
                    const QByteArray& message);
    // Builds the message and sends it to its recipients.
    SmtpResult send(const SmtpSettings& settings, const MimeMessage& message);

    // Not while a send() is running.
    void addCaCertificateFile(const QString& path);
    // Makes a running send return SmtpError::Aborted soon, and every later one
    // at once, until clearAbort().
    void abort();
    void clearAbort();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Sends messages in the background for the main thread: send() queues a
// message and returns its number at once; a thread of its own sends the
// queued messages in turn, and each outcome arrives as the queued signal
// finished on the thread that owns this object. Destroying the object aborts
// the running send, drops the queue and waits for its thread, so no signal
// outlives it.
class SmtpSender : public QObject {
    Q_OBJECT
public:
    explicit SmtpSender(QObject* parent = nullptr);
    ~SmtpSender() override;

    quint64 send(const SmtpSettings& settings, const MimeMessage& message);
    // Before the first send().
    void addCaCertificateFile(const QString& path);
    bool isBusy() const;

Q_SIGNALS:
    void finished(quint64 id, const platform::net::SmtpResult& result);

private:
    struct Job {
        quint64 id;
        SmtpSettings settings;
        QString from;
        QStringList recipients;
        QByteArray bytes;
    };
    void workerLoop();

    SmtpClient m_client;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_quit = false;
    int m_pending = 0;
    quint64 m_nextId = 0;
    std::thread m_worker;
};

} // namespace platform::net

Q_DECLARE_METATYPE(platform::net::SmtpResult)
