#include "diagnostics/LogToAnalytics.h"

#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "diagnostics/SystemInformation.h"
#include "diagnostics/TextLookup.h"
#include "platform/DebugLog.h"
#include "platform/Variant.h"
#include "platform/net/HttpClient.h"
#include "ui/ParseParams.h"
#include "diagnostics/DiagnosticsSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <atomic>

namespace {

QMutex& userIdMutex()
{
    static QMutex m;
    return m;
}
QString& userIdSlot()
{
    static QString id;
    return id;
}

} // namespace

QString LogToAnalytics::kErrorSend(const QString& language)
{
    return diagnostics::localizedText(QStringLiteral("LogToAnalytics.kErrorSend"),
                                      QStringLiteral("There was a problem with sending data to Google Analytics!  Do you want to "
                                                     "continue sending data to Google Analytics?"),
                                      language);
}

LogToAnalytics::Settings& LogToAnalytics::settings()
{
    static Settings s = [] {
        Settings built;
        built.propertyId = QString::fromUtf8(diagnostics::build::kAnalyticsPropertyId).trimmed();
        built.collectUrl = QString::fromUtf8(diagnostics::build::kAnalyticsCollectURL).trimmed();
        built.developerAccounts = diagnostics::build::listItems(QString::fromUtf8(diagnostics::build::kAnalyticsDeveloperAccounts));
        return built;
    }();
    return s;
}

bool LogToAnalytics::Configured()
{
    const Settings& s = settings();
    if (s.propertyId.trimmed().isEmpty())
        return false;
    const QUrl url(s.collectUrl, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString LogToAnalytics::NotConfiguredMessage()
{
    if (Configured())
        return QString();
    return QStringLiteral("No usage analytics: this build names no analytics property and https collection address "
                          "(KS_ANALYTICS_PROPERTY_ID and KS_ANALYTICS_COLLECT_URL are not set), so nothing is sent");
}

LogToAnalytics::LogToAnalytics() : LogToAnalytics(Options{}) {}

LogToAnalytics::LogToAnalytics(Options options)
    : m_options(std::move(options)), m_client(std::make_unique<platform::net::HttpClient>())
{
}

LogToAnalytics::~LogToAnalytics()
{
    QuitAndWait(3000);
    if (isRunning()) {
        m_client->abort();
        wait();
    }
}

// ------------------------------------------------------------------ client id

QString LogToAnalytics::ComputeUserID(const QString& appName)
{
    using namespace diagnostics;
    const QString recipe = appName + SystemInformation::UserName() + SystemInformation::HostName() + SystemInformation::MachineID(15)
                           + SystemInformation::MacUUID();
    return QString::fromLatin1(QCryptographicHash::hash(recipe.toUtf8(), QCryptographicHash::Sha1).toBase64());
}

QString LogToAnalytics::UserID(const QString& appName)
{
    QMutexLocker lock(&userIdMutex());
    if (userIdSlot().isEmpty())
        userIdSlot() = ComputeUserID(appName);
    return userIdSlot();
}

// ------------------------------------------------------------------ recording

platform::Dictionary LogToAnalytics::CreateRequestDict()
{
    using namespace diagnostics;
    platform::Dictionary hit;
    hit.setValue(QStringLiteral("v"), QStringLiteral("1"));
    hit.setValue(QStringLiteral("tid"), QStringLiteral("UA-") + settings().propertyId);
    hit.setValue(QStringLiteral("cid"), UserID(AppName));
    hit.setValue(QStringLiteral("ul"), QLocale().bcp47Name());
    hit.setValue(QStringLiteral("an"), AppName);
    hit.setValue(QStringLiteral("av"), AppInfo::kShortVersion.section(QLatin1Char(' '), 0, 0));
    hit.setValue(QStringLiteral("cd1"), QString::number(SystemInformation::MacMajorVersion()));
    const QString user = SystemInformation::UserName();
    bool developer = false;
    for (const QString& account : settings().developerAccounts)
        developer = developer || account.compare(user, Qt::CaseInsensitive) == 0;
    hit.setValue(QStringLiteral("cd2"), developer ? QStringLiteral("development") : QStringLiteral("production"));
    return hit;
}

void LogToAnalytics::AddEvent(const QString& action, const QString& category, const QString& value, const QString& label)
{
    AddToQueue([&](platform::Dictionary& hit) {
        hit.setValue(QStringLiteral("t"), QStringLiteral("event"));
        hit.setValue(QStringLiteral("ec"), category);
        hit.setValue(QStringLiteral("ea"), action);
        if (!label.isEmpty())
            hit.setValue(QStringLiteral("el"), label);
        if (!value.isEmpty())
            hit.setValue(QStringLiteral("ev"), value);
    });
}

void LogToAnalytics::AddPageView(const QString& pageName)
{
    AddToQueue([&](platform::Dictionary& hit) {
        hit.setValue(QStringLiteral("t"), QStringLiteral("pageview"));
        hit.setValue(QStringLiteral("dp"),
                     QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QLatin1Char('/') + pageName);
    });
}

void LogToAnalytics::AddTiming(const QString& category, const QString& variable, qint64 seconds, const QString& label)
{
    AddToQueue([&](platform::Dictionary& hit) {
        hit.setValue(QStringLiteral("t"), QStringLiteral("timing"));
        hit.setValue(QStringLiteral("utc"), category);
        hit.setValue(QStringLiteral("utv"), variable);
        hit.setValue(QStringLiteral("utt"), QString::number(seconds * 1000));
        if (!label.isEmpty())
            hit.setValue(QStringLiteral("utl"), label);
    });
}

void LogToAnalytics::AddToQueue(const std::function<void(platform::Dictionary&)>& details)
{
    // A build without a destination builds no hit at all.
    if (!Configured())
        return;
    platform::Dictionary hit = CreateRequestDict();
    details(hit);
    bool logFull = false;
    {
        QMutexLocker lock(&m_lock);
        if (m_queue.size() >= m_options.maxQueued) {
            logFull = !m_fullLogged;
            m_fullLogged = true;
        } else {
            m_queue.append(hit);
        }
    }
    if (logFull)
        writeLog(QStringLiteral("GA: the queue is full; hits are dropped until it empties"));
}

qsizetype LogToAnalytics::queuedCount() const
{
    QMutexLocker lock(&m_lock);
    return m_queue.size();
}

// ------------------------------------------------------------------ the thread

void LogToAnalytics::Quit()
{
    QMutexLocker lock(&m_lock);
    m_done = true;
    m_wake.wakeAll();
}

bool LogToAnalytics::WaitStopped(int timeoutMs)
{
    if (!isRunning())
        return true;
    if (wait(QDeadlineTimer(qMax(0, timeoutMs))))
        return true;
    // A post that hangs must not hold up the quit: abort it (the abort takes
    // effect within a second) and give the thread that long to end.
    m_client->abort();
    return wait(QDeadlineTimer(2000));
}

bool LogToAnalytics::QuitAndWait(int timeoutMs)
{
    Quit();
    return WaitStopped(timeoutMs);
}

void LogToAnalytics::run()
{
    for (;;) {
        QVector<platform::Dictionary> hits;
        {
            QMutexLocker lock(&m_lock);
            if (m_done)
                break;
            // Quit wakes the pause early; what is queued by then is still posted.
            m_wake.wait(&m_lock, QDeadlineTimer(m_options.cycle.count()));
            hits.swap(m_queue);
            m_fullLogged = false;
        }
        for (const platform::Dictionary& hit : hits) {
            try {
                PostData(hit);
            } catch (const std::exception& e) {
                writeLog(QStringLiteral("GA: a hit could not be posted: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                writeLog(QStringLiteral("GA: a hit could not be posted"));
            }
            QThread::yieldCurrentThread();
        }
    }
}

bool LogToAnalytics::analyticsAllowed()
{
    if (m_options.allowed)
        return m_options.allowed();
    Kestrome* app = App();
    if (!app || !app->Engine)
        return false;
    return app->Engine->GetAppAnalyticsEnabled() && !app->Engine->SystemOffline;
}

void LogToAnalytics::writeLog(const QString& message)
{
    if (m_options.log) {
        m_options.log(message);
        return;
    }
    Kestrome* app = App();
    if (app && app->Engine)
        app->Engine->Log(QStringLiteral("APP"), message, false);
    else
        platform::DebugLog(message);
}

void LogToAnalytics::PostData(const platform::Dictionary& hit)
{
    if (!Configured())
        return;
    if (!analyticsAllowed()) {
        if (!m_disabledLogged.exchange(true))
            writeLog(QStringLiteral("App analytics disabled"));
        return;
    }
    QList<QPair<QString, QString>> fields;
    for (qint64 i = 0; i < hit.Count(); ++i)
        fields.append({platform::variantToText(hit.Key(i)), platform::variantToText(hit.ValueAt(i))});
    const QString logData = ParseParams::ToParamsString(hit);

    platform::net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(settings().collectUrl);
    request.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    request.body = platform::net::formUrlEncode(fields);
    request.timeoutMs = 30000;
    const platform::net::HttpResponse response = m_client->perform(request);
    if (!response.ok()) {
        writeLog(QStringLiteral("GA: ") + logData + QStringLiteral("; error: ") + response.errorText);
        return;
    }
    QByteArray body = response.body;
    body.replace('\r', ' ');
    body.replace('\n', ' ');
    body.replace('\f', ' ');
    writeLog(QStringLiteral("GA: ") + logData + QStringLiteral("; result: ") + QString::fromUtf8(body));
}
