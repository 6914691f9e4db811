#include "platform/net/AsyncHttpClient.h"

#include <QMetaObject>

namespace platform::net {

AsyncHttpClient::AsyncHttpClient(QObject* parent) : QObject(parent), m_client(std::make_unique<HttpClient>())
{
    qRegisterMetaType<platform::net::HttpResponse>();
}

AsyncHttpClient::~AsyncHttpClient()
{
    m_client->abort();
    joinWorker();
}

void AsyncHttpClient::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void AsyncHttpClient::addCaCertificateFile(const QString& path)
{
    m_client->addCaCertificateFile(path);
}

void AsyncHttpClient::abort()
{
    if (m_running)
        m_client->abort();
}

void AsyncHttpClient::start(const HttpRequest& request)
{
    if (m_worker.joinable()) {
        // The earlier exchange's finished signal is dropped: only the latest counts.
        m_client->abort();
        joinWorker();
    }
    m_client->clearAbort();
    m_running = true;
    const quint64 generation = ++m_generation;
    m_client->setConnectedCallback([this, generation] {
        QMetaObject::invokeMethod(this, [this, generation] {
            if (generation == m_generation)
                Q_EMIT connected();
        }, Qt::QueuedConnection);
    });
    m_worker = std::thread([this, request, generation] {
        HttpResponse response = m_client->perform(request);
        QMetaObject::invokeMethod(this, [this, generation, response] {
            if (generation != m_generation)
                return;
            m_running = false;
            Q_EMIT finished(response);
        }, Qt::QueuedConnection);
    });
}

} // namespace platform::net
