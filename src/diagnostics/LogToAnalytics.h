#pragma once
#include "app/AnalyticsSink.h"
#include "platform/Dictionary.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWaitCondition>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace platform::net {
class HttpClient;
}

// The usage-analytics thread: queues event, page-view and timing hits
// (Measurement Protocol parameters) on the callers' threads and posts them
// from its own thread, one HTTPS POST per hit over one reused connection,
// while the user allows analytics. Every reply and every failure goes to the
// application log; a failure never ends the thread.
//
// Where hits go is fixed per build (KS_ANALYTICS_PROPERTY_ID,
// KS_ANALYTICS_COLLECT_URL): a build that names no property or no https
// collection address queues nothing and posts nothing.
class LogToAnalytics : public QThread, public AnalyticsSink {
public:
    // Values fixed per build (empty unless the build sets them); tests point
    // them elsewhere.
    struct Settings {
        QString propertyId;          // sent as "UA-" + propertyId
        QStringList developerAccounts;
        QString collectUrl;
    };
    static Settings& settings();
    // True when settings() name a property and an https collection address.
    static bool Configured();
    // The start-up log line of a build without analytics; empty when it has them.
    static QString NotConfiguredMessage();

    struct Options {
        std::chrono::milliseconds cycle{2000}; // the pause between two rounds of posts
        int maxQueued = 1000;                  // hits beyond this wait nowhere: they are dropped
        std::function<bool()> allowed;         // default: the engine's analytics switch and not offline
        std::function<void(const QString&)> log; // default: Engine.Log with "APP"
    };

    LogToAnalytics();
    explicit LogToAnalytics(Options options);
    // Quits and waits for the thread, aborting a post that is still running.
    ~LogToAnalytics() override;

    void AddEvent(const QString& action, const QString& category, const QString& value, const QString& label) override;
    void AddPageView(const QString& pageName) override;
    void AddTiming(const QString& category, const QString& variable, qint64 seconds, const QString& label);

    // Asks the thread to end after posting what is queued; returns at once.
    void Quit() override;
    // Waits at most timeoutMs for the thread to end; a post still running then
    // is aborted. True when the thread has ended.
    bool WaitStopped(int timeoutMs) override;
    // Quit, then WaitStopped.
    bool QuitAndWait(int timeoutMs);

    // Sent as "an" and first in the client-id recipe; empty unless set.
    QString AppName;

    // The client id: Base64 of the SHA-1 of the application name, user name,
    // host name, machine id and hardware UUID; computed once per process.
    static QString UserID(const QString& appName = QString());
    static QString ComputeUserID(const QString& appName);

    // Not shown anywhere at present.
    static QString kErrorSend(const QString& language = QString());

    // Hits waiting to be posted (tests).
    qsizetype queuedCount() const;

protected:
    void run() override;

private:
    platform::Dictionary CreateRequestDict();
    // Queues a hit of the common parameters and those that details adds;
    // nothing when the build names no destination (Configured()).
    void AddToQueue(const std::function<void(platform::Dictionary&)>& details);
    void PostData(const platform::Dictionary& hit);
    void writeLog(const QString& message);
    bool analyticsAllowed();

    Options m_options;
    std::unique_ptr<platform::net::HttpClient> m_client;
    mutable QMutex m_lock; // guards m_queue and m_done
    QWaitCondition m_wake;
    QVector<platform::Dictionary> m_queue;
    bool m_done = false;
    bool m_fullLogged = false;
    std::atomic<bool> m_disabledLogged{false}; // "App analytics disabled" is said once
};
