#include "AppTestSupport.h"
#include "DiagnosticsTestSupport.h"
#include "diagnostics/LogToAnalytics.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

using testsupport::HttpsTestServer;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

// An analytics thread that posts to a local HTTPS server and logs into a list.
class AnalyticsFixture {
public:
    explicit AnalyticsFixture(std::chrono::milliseconds cycle = std::chrono::milliseconds(20))
        : m_settings(LogToAnalytics::settings())
    {
        platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
        LogToAnalytics::settings().propertyId = QStringLiteral("73019264-5");
        LogToAnalytics::settings().collectUrl = server.url(QStringLiteral("/collect")).toString();
        LogToAnalytics::settings().developerAccounts = {QStringLiteral("Dev-Account")};
        LogToAnalytics::Options options;
        options.cycle = cycle;
        options.allowed = [this] { return allowed.load(); };
        options.log = [this](const QString& line) {
            QMutexLocker lock(&mutex);
            logLines << line;
        };
        ga = std::make_unique<LogToAnalytics>(options);
    }
    ~AnalyticsFixture()
    {
        ga.reset();
        LogToAnalytics::settings() = m_settings;
        platform::net::HttpClient::clearTrustedCaCertificateFiles();
    }
    QStringList log() const
    {
        QMutexLocker lock(&mutex);
        return logLines;
    }
    bool waitForLog(int count, int timeoutMs = 10000) const
    {
        QElapsedTimer t;
        t.start();
        while (log().size() < count && t.elapsed() < timeoutMs)
            QThread::msleep(10);
        return log().size() >= count;
    }
    QMap<QString, QString> form(int i) const { return server.requests().value(i).form(); }

    FakeSystemInfo sys;
    HttpsTestServer server;
    std::atomic<bool> allowed{true};
    mutable QMutex mutex;
    QStringList logLines;
    std::unique_ptr<LogToAnalytics> ga;

private:
    LogToAnalytics::Settings m_settings;
};

} // namespace

TEST(LogToAnalytics, ClientIdIsTheBase64OfTheSha1OfTheRecipe)
{
    FakeSystemInfo sys;
    sys.macUuid = QStringLiteral("UUID-1");
    const QString recipe = QStringLiteral("App") + sys.userName + sys.hostName + sys.machineId + sys.macUuid;
    const QByteArray expected = QCryptographicHash::hash(recipe.toUtf8(), QCryptographicHash::Sha1).toBase64();
    const QString id = LogToAnalytics::ComputeUserID(QStringLiteral("App"));
    EXPECT_EQ(id, QString::fromLatin1(expected));
    EXPECT_EQ(id.size(), 28);
    EXPECT_TRUE(id.endsWith(QLatin1Char('=')));
    // Computed once per process, then reused without asking again.
    const QString first = LogToAnalytics::UserID();
    const int calls = sys.machineIdCalls;
    EXPECT_EQ(LogToAnalytics::UserID(), first);
    EXPECT_EQ(sys.machineIdCalls, calls);
}

TEST(LogToAnalytics, ParametersOfEachKindOfHit)
{
    AnalyticsFixture f;
    f.sys.userName = QStringLiteral("dev-account"); // a developer account in other letter case
    f.ga->AddEvent(QStringLiteral("Open"), QStringLiteral("Window"), QString(), QString());
    f.ga->AddEvent(QStringLiteral("Set"), QStringLiteral("Prefs"), QStringLiteral("0"), QStringLiteral("Interval"));
    f.ga->AddPageView(QStringLiteral("Log"));
    f.ga->AddTiming(QStringLiteral("Report"), QStringLiteral("Run"), 2, QString());
    f.ga->AddTiming(QStringLiteral("Report"), QStringLiteral("Run"), 0, QStringLiteral("empty"));
    f.ga->start();
    ASSERT_TRUE(f.server.waitForRequests(5));

    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    using Form = QMap<QString, QString>;
    auto common = [&](Form form) {
        form.insert(QStringLiteral("v"), QStringLiteral("1"));
        form.insert(QStringLiteral("tid"), QStringLiteral("UA-73019264-5"));
        form.insert(QStringLiteral("cid"), LogToAnalytics::UserID());
        form.insert(QStringLiteral("ul"), QLocale().bcp47Name());
        form.insert(QStringLiteral("an"), QString());
        form.insert(QStringLiteral("av"), QStringLiteral("1.3.2"));
        form.insert(QStringLiteral("cd1"), QStringLiteral("12"));
        form.insert(QStringLiteral("cd2"), QStringLiteral("development"));
        return form;
    };
    const Form expected[] = {
        common({{"t", "event"}, {"ec", "Window"}, {"ea", "Open"}}),
        common({{"t", "event"}, {"ec", "Prefs"}, {"ea", "Set"}, {"el", "Interval"}, {"ev", "0"}}),
        common({{"t", "pageview"}, {"dp", exe + QStringLiteral("/Log")}}),
        common({{"t", "timing"}, {"utc", "Report"}, {"utv", "Run"}, {"utt", "2000"}}),
        common({{"t", "timing"}, {"utc", "Report"}, {"utv", "Run"}, {"utt", "0"}, {"utl", "empty"}}),
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.form(i), expected[i]) << i;
    const HttpTestRequest r = f.server.requests().first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.path, QByteArray("/collect"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(f.server.connectionCount(), 1) << "one connection for all hits";
}

TEST(LogToAnalytics, ProductionUnlessADeveloperAccount)
{
    AnalyticsFixture f;
    f.ga->AddPageView(QStringLiteral("About"));
    f.ga->start();
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.form(0).value(QStringLiteral("cd2")), QStringLiteral("production"));
}

TEST(LogToAnalytics, EachReplyIsLoggedOnOneLine)
{
    AnalyticsFixture f;
    f.server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse r;
        r.body = "line one\r\nline two\fend";
        return r;
    });
    f.ga->AddEvent(QStringLiteral("Open \"x\""), QStringLiteral("Window"), QString(), QString());
    f.ga->start();
    ASSERT_TRUE(f.waitForLog(1));
    const QString line = f.log().first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("GA: v=\"1\" tid=\"UA-73019264-5\" cid=\""))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" t=\"event\" ec=\"Window\" ea=\"Open \\\"x\\\"\"; result: ")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("; result: line one  line two end")));
}

TEST(LogToAnalytics, HitsAreDroppedWhileAnalyticsAreOff)
{
    AnalyticsFixture f;
    f.allowed = false;
    for (int i = 0; i < 10; ++i)
        f.ga->AddEvent(QStringLiteral("a%1").arg(i), QStringLiteral("c"), QString(), QString());
    f.ga->start();
    ASSERT_TRUE(waitUntil([&] { return f.ga->queuedCount() == qsizetype(0); }, 5000));
    QThread::msleep(100);
    EXPECT_EQ(f.log(), QStringList{QStringLiteral("App analytics disabled")});
    EXPECT_TRUE(f.server.requests().isEmpty());

    // Switched on again, later hits go out; nothing of the dropped ones.
    f.allowed = true;
    f.ga->AddEvent(QStringLiteral("later"), QStringLiteral("c"), QString(), QString());
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.form(0).value(QStringLiteral("ea")), QStringLiteral("later"));
    f.allowed = false;
    f.ga->AddEvent(QStringLiteral("off again"), QStringLiteral("c"), QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return f.ga->queuedCount() == qsizetype(0); }, 5000));
    QThread::msleep(100);
    EXPECT_EQ(f.log().count(QStringLiteral("App analytics disabled")), 1);
}

TEST(LogToAnalytics, AFailedPostIsLoggedAndTheThreadGoesOn)
{
    AnalyticsFixture f;
    std::atomic<int> seen{0};
    f.server.setHandler([&](const HttpTestRequest&) {
        HttpTestResponse r;
        r.dropConnection = seen.fetch_add(1) == 0;
        return r;
    });
    f.ga->AddPageView(QStringLiteral("one"));
    f.ga->AddPageView(QStringLiteral("two"));
    f.ga->start();
    ASSERT_TRUE(f.waitForLog(2));
    const QStringList log = f.log();
    EXPECT_TRUE(log[0].contains(QStringLiteral("/one\"; error: "))) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(QStringLiteral("/two\"; result: OK"))) << log[1].toStdString();
    EXPECT_TRUE(f.ga->isRunning());
}

TEST(LogToAnalytics, TheQueueIsBounded)
{
    FakeSystemInfo sys;
    QStringList logged;
    LogToAnalytics::Options options;
    options.maxQueued = 3;
    options.allowed = [] { return false; };
    options.log = [&](const QString& line) { logged << line; };
    const LogToAnalytics::Settings saved = LogToAnalytics::settings();
    LogToAnalytics::settings().propertyId = QStringLiteral("73019264-5");
    LogToAnalytics::settings().collectUrl = QStringLiteral("https://127.0.0.1:9/collect");
    {
        LogToAnalytics ga(options);
        for (int i = 0; i < 6; ++i)
            ga.AddPageView(QStringLiteral("p"));
        EXPECT_EQ(ga.queuedCount(), 3);
        EXPECT_EQ(logged.size(), 1);
    }
    LogToAnalytics::settings() = saved;
}

TEST(LogToAnalytics, QuitWhileSleepingPostsWhatIsQueuedAndEnds)
{
    AnalyticsFixture f(std::chrono::milliseconds(60000));
    f.ga->start();
    QThread::msleep(50);
    f.ga->AddPageView(QStringLiteral("a"));
    f.ga->AddPageView(QStringLiteral("b"));
    // As the application shell stops it: Quit at close, then a bounded wait.
    AnalyticsSink& sink = *f.ga;
    QElapsedTimer t;
    t.start();
    sink.Quit();
    EXPECT_TRUE(sink.WaitStopped(5000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(f.ga->isRunning());
    EXPECT_EQ(f.server.requests().size(), 2);
}

TEST(LogToAnalytics, QuitAndWaitIsBoundedWhenTheServerHangs)
{
    AnalyticsFixture f;
    f.server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse r;
        r.delayMs = 20000;
        return r;
    });
    f.ga->AddPageView(QStringLiteral("slow"));
    f.ga->start();
    ASSERT_TRUE(f.server.waitForRequests(1));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(f.ga->QuitAndWait(300));
    EXPECT_LT(t.elapsed(), 5000);
}

TEST(LogToAnalytics, ReadsTheEngineSwitchesAndLogsToTheEngine)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    HttpsTestServer server;
    platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
    const LogToAnalytics::Settings saved = LogToAnalytics::settings();
    LogToAnalytics::settings().propertyId = QStringLiteral("73019264-5");
    LogToAnalytics::settings().collectUrl = server.url(QStringLiteral("/collect")).toString();
    {
        LogToAnalytics::Options options;
        options.cycle = std::chrono::milliseconds(20);
        LogToAnalytics ga(options);
        ga.start();
        ga.AddPageView(QStringLiteral("on"));
        ASSERT_TRUE(server.waitForRequests(1));
        ASSERT_TRUE(waitUntil([&] { return fx.messages().join(QLatin1Char('\n')).contains(QStringLiteral("/on\"; result: OK")); }, 5000));

        fx.engine().SystemOffline = true;
        ga.AddPageView(QStringLiteral("offline"));
        ASSERT_TRUE(waitUntil([&] { return fx.messages().contains(QStringLiteral("App analytics disabled")); }, 5000));
        EXPECT_TRUE(ga.QuitAndWait(5000));
    }
    EXPECT_EQ(server.requests().size(), 1);
    LogToAnalytics::settings() = saved;
    platform::net::HttpClient::clearTrustedCaCertificateFiles();
}

TEST(LogToAnalytics, ABuildThatNamesNoDestinationQueuesAndPostsNothing)
{
    // This build's own values name nothing unless its configuration set them.
    if (QByteArray(KS_TEST_ANALYTICS_PROPERTY_ID).isEmpty() || QByteArray(KS_TEST_ANALYTICS_COLLECT_URL).isEmpty()) {
        EXPECT_FALSE(LogToAnalytics::Configured());
        EXPECT_TRUE(LogToAnalytics::NotConfiguredMessage().contains(QStringLiteral("KS_ANALYTICS_COLLECT_URL")));
    }
    // A property without an https address, or the other way round, is no
    // destination: with the user's switch on, nothing is queued, posted or
    // logged.
    AnalyticsFixture f;
    f.ga->start();
    const QString https = LogToAnalytics::settings().collectUrl;
    QString http = https;
    http.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    const struct {
        const char* property;
        QString url;
    } cases[] = {{"", https}, {"  ", https}, {"73019264-5", QString()}, {"73019264-5", http}, {"73019264-5", QStringLiteral("collect")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.url.toStdString());
        LogToAnalytics::settings().propertyId = QString::fromLatin1(c.property);
        LogToAnalytics::settings().collectUrl = c.url;
        EXPECT_FALSE(LogToAnalytics::Configured());
        EXPECT_FALSE(LogToAnalytics::NotConfiguredMessage().isEmpty());
        f.ga->AddPageView(QStringLiteral("First Run"));
        f.ga->AddEvent(QStringLiteral("Startup"), QStringLiteral("App"), QStringLiteral("1"), QStringLiteral("Startup"));
        f.ga->AddTiming(QStringLiteral("App"), QStringLiteral("start"), 2, QString());
        EXPECT_EQ(f.ga->queuedCount(), 0);
    }
    EXPECT_TRUE(f.ga->QuitAndWait(5000));
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.log().isEmpty()) << f.log().join(u'\n').toStdString();

    // Both named: the same calls are queued.
    LogToAnalytics::settings().propertyId = QStringLiteral("73019264-5");
    LogToAnalytics::settings().collectUrl = https;
    EXPECT_TRUE(LogToAnalytics::Configured());
    EXPECT_TRUE(LogToAnalytics::NotConfiguredMessage().isEmpty());
    f.ga->AddPageView(QStringLiteral("First Run"));
    EXPECT_EQ(f.ga->queuedCount(), 1);
}
