#include "HttpsTestServer.h"
#include "platform/net/AsyncHttpClient.h"
#include "platform/net/HttpClient.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace platform::net;
using testsupport::HttpsTestServer;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

HttpRequest post(const QUrl& url, const QByteArray& body)
{
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = body;
    r.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    return r;
}

} // namespace

TEST(HttpClient, PostsBodyAndHeadersAndReadsTheResponse)
{
    HttpsTestServer server;
    ASSERT_TRUE(server.isListening());
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse r;
        r.status = 201;
        r.body = "created\r\nsecond line";
        r.headers.append(QPair<QByteArray, QByteArray>("X-Kind", "test"));
        return r;
    });
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    HttpRequest request = post(server.url(QStringLiteral("/bugreporter.php?x=1")), "a=1&b=2");
    request.headers.append(QPair<QByteArray, QByteArray>("X-Custom", "value"));
    const HttpResponse response = client.perform(request);

    ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, QByteArray("created\r\nsecond line"));
    EXPECT_EQ(response.header("x-kind"), QByteArray("test"));
    ASSERT_EQ(server.requests().size(), 1);
    const HttpTestRequest got = server.requests().first();
    EXPECT_EQ(got.method, QByteArray("POST"));
    EXPECT_EQ(got.path, QByteArray("/bugreporter.php?x=1"));
    EXPECT_EQ(got.body, QByteArray("a=1&b=2"));
    EXPECT_EQ(got.header("X-Custom"), QByteArray("value"));
    EXPECT_EQ(got.header("Expect"), QByteArray());
}

TEST(HttpClient, FormEncodingSurvivesTheRoundTrip)
{
    HttpsTestServer server;
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    const QString awkward = QStringLiteral("a&b=c+d %e\r\nDonnée \"q\"\\ / ? #");
    const HttpResponse response = client.perform(
        post(server.url(QStringLiteral("/f")), formUrlEncode({{QStringLiteral("text"), awkward}, {QStringLiteral("reason"), QString()}})));
    ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
    const auto form = server.requests().value(0).form();
    EXPECT_EQ(form.value(QStringLiteral("text")), awkward);
    EXPECT_TRUE(form.contains(QStringLiteral("reason")));
    EXPECT_EQ(form.value(QStringLiteral("reason")), QString());
}

TEST(HttpClient, ReusesOneConnectionForLaterRequests)
{
    HttpsTestServer server;
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client.perform(post(server.url(QStringLiteral("/collect")), "v=1")).ok());
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(HttpClient, RefusesCertificatesItCannotVerify)
{
    {
        // A CA the client was not told to trust.
        HttpsTestServer server;
        HttpClient client;
        const HttpResponse r = client.perform(post(server.url(QStringLiteral("/")), "x"));
        EXPECT_EQ(r.error, NetError::TlsFailed) << r.errorText.toStdString();
        EXPECT_FALSE(r.errorText.isEmpty());
        EXPECT_TRUE(server.requests().isEmpty());
    }
    {
        // A trusted CA, but the certificate names another host.
        HttpsTestServer server("other.example");
        HttpClient client;
        client.addCaCertificateFile(server.caFile());
        const HttpResponse r = client.perform(post(server.url(QStringLiteral("/")), "x"));
        EXPECT_EQ(r.error, NetError::TlsFailed) << r.errorText.toStdString();
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST(HttpClient, ProcessWideCaIsTrustedByEveryClient)
{
    HttpsTestServer server;
    HttpClient::addTrustedCaCertificateFile(server.caFile());
    HttpClient client;
    const HttpResponse r = client.perform(post(server.url(QStringLiteral("/")), "x"));
    HttpClient::clearTrustedCaCertificateFiles();
    EXPECT_TRUE(r.ok()) << r.errorText.toStdString();
    HttpClient after;
    EXPECT_EQ(after.perform(post(server.url(QStringLiteral("/")), "x")).error, NetError::TlsFailed);
}

TEST(HttpClient, ReportsEachKindOfFailure)
{
    HttpsTestServer server;
    server.setHandler([](const HttpTestRequest& req) {
        HttpTestResponse r;
        if (req.path == "/drop")
            r.dropConnection = true;
        if (req.path == "/slow")
            r.delayMs = 1500;
        if (req.path == "/big")
            r.body = QByteArray(4096, 'x');
        return r;
    });
    // A port that nothing listens on: bound without listening for the whole
    // test, so that no server of a test running beside this one can take it.
    QTcpSocket reserved;
    ASSERT_TRUE(reserved.bind(QHostAddress::LocalHost, 0)) << reserved.errorString().toStdString();
    const quint16 closedPort = reserved.localPort();

    struct Case {
        const char* name;
        QUrl url;
        int timeoutMs;
        qint64 maxBytes;
        NetError expected;
    };
    const Case cases[] = {
        {"dropped", server.url(QStringLiteral("/drop")), 10000, 1 << 20, NetError::ConnectionLost},
        {"slow", server.url(QStringLiteral("/slow")), 300, 1 << 20, NetError::Timeout},
        {"too large", server.url(QStringLiteral("/big")), 10000, 1000, NetError::TooLarge},
        {"refused", QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort)), 10000, 1 << 20, NetError::ConnectFailed},
        // ".invalid" never resolves (RFC 6761).
        {"unresolved", QUrl(QStringLiteral("https://no-such-host.invalid/")), 10000, 1 << 20, NetError::HostNotFound},
        {"not http", QUrl(QStringLiteral("ftp://127.0.0.1/")), 10000, 1 << 20, NetError::InvalidRequest},
        {"no host", QUrl(QStringLiteral("https:///x")), 10000, 1 << 20, NetError::InvalidRequest},
    };
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    for (const Case& c : cases) {
        HttpRequest request = post(c.url, "x");
        request.timeoutMs = c.timeoutMs;
        request.maxResponseBytes = c.maxBytes;
        const HttpResponse r = client.perform(request);
        EXPECT_EQ(r.error, c.expected) << c.name << ": " << r.errorText.toStdString();
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_FALSE(r.errorText.isEmpty()) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
    // The client still works after the failures.
    EXPECT_TRUE(client.perform(post(server.url(QStringLiteral("/")), "x")).ok());
}

TEST(HttpClient, FollowsRedirectsOnlyWhenAskedAndNeverDownToHttp)
{
    HttpsTestServer server;
    server.setHandler([&](const HttpTestRequest& req) {
        HttpTestResponse r;
        if (req.path == "/moved") {
            r.status = 302;
            r.headers.append(QPair<QByteArray, QByteArray>("Location", server.url(QStringLiteral("/target")).toEncoded()));
        } else if (req.path == "/down") {
            r.status = 302;
            r.headers.append(QPair<QByteArray, QByteArray>("Location", QStringLiteral("http://127.0.0.1:%1/target").arg(server.port()).toUtf8()));
        } else {
            r.body = "target";
        }
        return r;
    });
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    HttpRequest request;
    request.url = server.url(QStringLiteral("/moved"));
    HttpResponse r = client.perform(request);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.status, 302) << "not followed unless asked";

    request.followRedirects = true;
    r = client.perform(request);
    ASSERT_TRUE(r.ok()) << r.errorText.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, QByteArray("target"));

    request.url = server.url(QStringLiteral("/down"));
    r = client.perform(request);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(server.requests().size(), 4) << "the plain-HTTP target was never asked";
}

TEST(HttpClient, RejectsHeaderInjection)
{
    HttpsTestServer server;
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    HttpRequest r = post(server.url(QStringLiteral("/")), "x");
    r.headers.append(QPair<QByteArray, QByteArray>("X-A", "1\r\nX-Injected: 2"));
    EXPECT_EQ(client.perform(r).error, NetError::InvalidRequest);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(AsyncHttpClient, DeliversConnectedAndFinishedOnTheOwnerThread)
{
    HttpsTestServer server;
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse r;
        r.body = "ok then";
        return r;
    });
    AsyncHttpClient client;
    client.addCaCertificateFile(server.caFile());
    QThread* owner = QThread::currentThread();
    QThread* connectedOn = nullptr;
    QThread* finishedOn = nullptr;
    QObject::connect(&client, &AsyncHttpClient::connected, [&] { connectedOn = QThread::currentThread(); });
    QObject::connect(&client, &AsyncHttpClient::finished, [&](const HttpResponse&) { finishedOn = QThread::currentThread(); });
    QSignalSpy finished(&client, &AsyncHttpClient::finished);
    QSignalSpy connected(&client, &AsyncHttpClient::connected);

    client.start(post(server.url(QStringLiteral("/")), "x"));
    EXPECT_TRUE(client.isRunning());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(connectedOn, owner);
    EXPECT_EQ(finishedOn, owner);
    EXPECT_FALSE(client.isRunning());
    const auto response = finished.first().first().value<HttpResponse>();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray("ok then"));
}

// The caller's abort flag: set before, nothing is sent; set from another
// thread while the server holds the answer back (no time-out at all), the
// exchange ends soon as Aborted, and a later one on the same client is sent.
TEST(HttpClient, TheCallersAbortFlagEndsAWaitWithoutTimeOut)
{
    HttpsTestServer server;
    ASSERT_TRUE(server.isListening());
    server.setHandler([](const HttpTestRequest& req) {
        HttpTestResponse r;
        r.delayMs = req.path == "/silent" ? 10 * 60 * 1000 : 0;
        return r;
    });
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    std::atomic<bool> stop{true};
    HttpRequest request = post(server.url(QStringLiteral("/silent")), "x");
    request.timeoutMs = 0;
    request.connectTimeoutMs = 0;
    request.abortFlag = &stop;
    EXPECT_EQ(client.perform(request).error, NetError::Aborted);
    EXPECT_EQ(server.connectionCount(), 0);

    stop = false;
    QElapsedTimer timer;
    std::thread stopper([&] {
        if (server.waitForRequests(1, 30000)) {
            timer.start();
            stop = true;
        }
    });
    const HttpResponse response = client.perform(request);
    stopper.join();
    EXPECT_EQ(response.error, NetError::Aborted);
    ASSERT_TRUE(timer.isValid());
    EXPECT_LT(timer.elapsed(), 10000);

    request.url = server.url(QStringLiteral("/answers"));
    request.abortFlag = nullptr;
    const HttpResponse later = client.perform(request);
    EXPECT_TRUE(later.ok()) << later.errorText.toStdString();
    EXPECT_EQ(later.body, QByteArray("OK"));
}

TEST(AsyncHttpClient, DestroyingWhileRunningAbortsPromptly)
{
    HttpsTestServer server;
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse r;
        r.delayMs = 3000;
        return r;
    });
    QElapsedTimer timer;
    {
        AsyncHttpClient client;
        client.addCaCertificateFile(server.caFile());
        client.start(post(server.url(QStringLiteral("/")), "x"));
        ASSERT_TRUE(server.waitForRequests(1));
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST(AsyncHttpClient, AStartReplacesTheRunningExchange)
{
    HttpsTestServer server;
    server.setHandler([](const HttpTestRequest& req) {
        HttpTestResponse r;
        r.delayMs = req.path == "/first" ? 3000 : 0;
        r.body = req.path;
        return r;
    });
    AsyncHttpClient client;
    client.addCaCertificateFile(server.caFile());
    QSignalSpy finished(&client, &AsyncHttpClient::finished);
    client.start(post(server.url(QStringLiteral("/first")), "x"));
    ASSERT_TRUE(server.waitForRequests(1));
    client.start(post(server.url(QStringLiteral("/second")), "x"));
    ASSERT_TRUE(finished.wait(10000));
    QTest::qWait(50);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().value<HttpResponse>().body, QByteArray("/second"));
}

// The stall limit counts from the last data that moved: a reply that keeps
// coming is read to its end however long it takes, a reply that stops is given
// up about that many seconds after it stopped.
TEST(HttpClient, StallLimitWaitsForSteadyDataAndEndsAStall)
{
    HttpsTestServer server;
    const QByteArray body = QByteArray("0123456789").repeated(200);
    server.setHandler([&](const HttpTestRequest& req) {
        HttpTestResponse r;
        r.body = body;
        r.chunkBytes = 100;
        r.chunkIntervalMs = 90; // 20 pieces: about 1.7 s in all
        if (req.path == "/stall")
            r.stallAfterBytes = 300;
        return r;
    });
    HttpClient client;
    client.addCaCertificateFile(server.caFile());

    struct Case {
        const char* path;
        int timeoutMs;
        bool completes;
    };
    const Case cases[] = {
        {"/steady", 60000, true},
        {"/stall", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest request;
        request.url = server.url(QString::fromLatin1(c.path));
        request.timeoutMs = c.timeoutMs;
        request.stallTimeoutSeconds = 1;
        QElapsedTimer t;
        t.start();
        const HttpResponse r = client.perform(request);
        const qint64 took = t.elapsed();
        if (c.completes) {
            ASSERT_TRUE(r.ok()) << r.errorText.toStdString();
            EXPECT_EQ(r.body, body);
            EXPECT_GT(took, 1500) << "the reply took longer than the stall limit to arrive";
        } else {
            EXPECT_EQ(r.error, NetError::Timeout) << r.errorText.toStdString();
            EXPECT_TRUE(r.body.isEmpty());
            EXPECT_GE(took, 900);
            EXPECT_LT(took, 4000);
        }
    }
    // Without a stall limit the overall time-out still ends the exchange.
    HttpRequest capped;
    capped.url = server.url(QStringLiteral("/steady"));
    capped.timeoutMs = 800;
    EXPECT_EQ(client.perform(capped).error, NetError::Timeout);
}

// The stall limit is time without any byte, not a rate: a reply that comes a
// byte at a time, each gap shorter than the limit, is read whole however slow
// its average (here under one byte a second, which libcurl's rate check of
// one byte a second cut after about two seconds).
TEST(HttpClient, StallLimitIsTimeWithoutAByteNotARate)
{
    HttpsTestServer server;
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse r;
        r.body = "abc";
        r.chunkBytes = 1;
        r.chunkIntervalMs = 1200;
        return r;
    });
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    HttpRequest request;
    request.url = server.url(QStringLiteral("/trickle"));
    request.timeoutMs = 60000;
    request.stallTimeoutMs = 2000;
    const HttpResponse whole = client.perform(request);
    ASSERT_TRUE(whole.ok()) << whole.errorText.toStdString();
    EXPECT_EQ(whole.body, QByteArray("abc"));
}

// Only the headers given go out: a body without a Content-Type header gets
// none from the client either.
TEST(HttpClient, SendsNoContentTypeOfItsOwn)
{
    HttpsTestServer server;
    HttpClient client;
    client.addCaCertificateFile(server.caFile());
    struct Case {
        QByteArray method;
        QByteArray body;
        QByteArray contentType; // empty: none given
    };
    const Case cases[] = {
        {"POST", "a=1", ""},
        {"POST", "", ""},
        {"PUT", "{}", ""},
        {"POST", "a=1", "application/json"},
        {"GET", "", ""},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        r.method = c.method;
        r.url = server.url(QStringLiteral("/t"));
        r.body = c.body;
        if (!c.contentType.isEmpty())
            r.headers.append(QPair<QByteArray, QByteArray>("Content-Type", c.contentType));
        ASSERT_TRUE(client.perform(r).ok()) << c.method.constData();
    }
    const auto got = server.requests();
    ASSERT_EQ(got.size(), int(std::size(cases)));
    for (qsizetype i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].method.constData() + (" " + cases[i].body.toStdString()));
        EXPECT_EQ(got[i].method, cases[i].method);
        EXPECT_EQ(got[i].body, cases[i].body);
        bool typed = false;
        for (const auto& h : got[i].headers)
            typed = typed || h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(typed, !cases[i].contentType.isEmpty());
        EXPECT_EQ(got[i].header("Content-Type"), cases[i].contentType);
    }
}
