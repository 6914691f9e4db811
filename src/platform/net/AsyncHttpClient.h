#pragma once
#include "platform/net/HttpClient.h"

#include <QObject>
#include <memory>
#include <thread>

namespace platform::net {

// The asynchronous form of HttpClient for the main thread: start() returns at
// once, the exchange runs on a thread of its own, and the outcome arrives as
// queued signals on the thread that owns this object. One exchange at a time;
// starting another aborts and replaces the running one. Destroying the object
// aborts a running exchange and waits for its thread, so no signal outlives it.
class AsyncHttpClient : public QObject {
    Q_OBJECT
public:
    explicit AsyncHttpClient(QObject* parent = nullptr);
    ~AsyncHttpClient() override;

    void start(const HttpRequest& request);
    void abort();
    bool isRunning() const { return m_running; }
    // Applies to the next start().
    void addCaCertificateFile(const QString& path);

Q_SIGNALS:
    // The connection stands (TLS included) and the request is about to go out.
    void connected();
    // Sent once per start(), failures and aborts included, unless a later
    // start() replaced that exchange.
    void finished(const platform::net::HttpResponse& response);

private:
    void joinWorker();

    std::unique_ptr<HttpClient> m_client;
    std::thread m_worker;
    bool m_running = false;
    quint64 m_generation = 0;
};

} // namespace platform::net
