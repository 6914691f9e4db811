#include "BundleCallsSupport.h"
#include "../common/HttpsTestServer.h"
#include "bundles/ksHttps.h"
#include "capture/TimeEntries.h"
#include "platform/net/HttpClient.h"

#include <QElapsedTimer>

using testsupport::HttpsTestServer;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

class HttpTest : public CallsFixture {
protected:
    void SetUp() override
    {
        CallsFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
    }
    void TearDown() override
    {
        platform::net::HttpClient::clearTrustedCaCertificateFiles();
        ksHttps::SetSecondForTests(0);
        CallsFixture::TearDown();
    }
    QString base(const QString& scheme = QStringLiteral("https")) const
    {
        return scheme + QStringLiteral("://127.0.0.1:") + QString::number(server.port());
    }
    HttpsTestServer server;
};

TEST_F(HttpTest, HeadersBodyAndContentTypeReachTheServer)
{
    server.setHandler([](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.status = r.path.contains("missing") ? 404 : 200;
        out.body = r.method + " " + r.path + " \xc3\xa9";
        return out;
    });
    auto b = bundle(QString(), {{QStringLiteral("api"), base() + QStringLiteral("/v1")}});
    const qint64 h = b->HttpCreateFromSetting(-1, QStringLiteral("api"));
    EXPECT_EQ(h, 0);
    b->HttpSetRequestHeader(h, QStringLiteral("X-Key"), QStringLiteral("first"));
    b->HttpSetRequestHeader(h, QStringLiteral("x-key"), QStringLiteral("second"));
    b->HttpSetRequestHeader(h, QStringLiteral("X-Gone"), QString());
    b->HttpSetRequestHeader(h, QStringLiteral("X-Evil"), QStringLiteral("a\r\nInjected: yes"));

    EXPECT_EQ(b->HttpDoGetRequest(h, QStringLiteral("items?token=abc"), 10), QStringLiteral("GET /v1/items?token=abc \u00e9"));
    // "//" at the joint; an error status still gives its body.
    EXPECT_EQ(b->HttpDoGetRequest(h, QStringLiteral("/missing"), 10), QStringLiteral("GET /v1//missing \u00e9"));
    EXPECT_EQ(b->HttpDoPostRequest(h, QStringLiteral("entries"), 10, QStringLiteral("application/json"),
                                   QStringLiteral(R"({"a":1})")),
              QStringLiteral("POST /v1/entries \u00e9"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].header("X-Key"), QByteArray("second"));
    EXPECT_TRUE(requests[0].header("X-Gone").isEmpty());
    EXPECT_TRUE(requests[0].header("X-Evil").isEmpty());
    EXPECT_TRUE(requests[0].header("Injected").isEmpty());
    EXPECT_EQ(requests[1].path, QByteArray("/v1//missing"));
    EXPECT_EQ(requests[2].body, QByteArray(R"({"a":1})"));
    EXPECT_EQ(requests[2].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(requests[2].header("X-Key"), QByteArray("second"));

    // Log and status lines name the URL without its query.
    const QString shown = base() + QStringLiteral("/v1/items?...");
    EXPECT_TRUE(log().contains(QStringLiteral("[Script] Sending GET request to: [") + shown + QStringLiteral("] with timeout: 10")));
    EXPECT_TRUE(b->StatusLines().contains(QStringLiteral("Get Request = ") + shown));
    EXPECT_TRUE(b->StatusLines().contains(QStringLiteral("Post Request = ") + base() + QStringLiteral("/v1/entries")));
    for (const QString& line : log())
        EXPECT_FALSE(line.contains(QStringLiteral("token=abc"))) << line.toStdString();

    // A closed handle sends and logs nothing.
    b->HttpClose(h);
    const qsizetype before = log().size();
    EXPECT_EQ(b->HttpDoGetRequest(h, QStringLiteral("x"), 10), QString());
    EXPECT_EQ(b->HttpDoPostRequest(h, QStringLiteral("x"), 10, QString(), QString()), QString());
    EXPECT_EQ(log().size(), before);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(HttpTest, ABaseUrlWithAQueryKeepsItAtTheEnd)
{
    server.setHandler([](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.body = r.path;
        return out;
    });
    // The path joins the base's path; the base's query follows the path's own.
    const struct {
        const char* base;
        const char* path;
        const char* sent;
    } cases[] = {
        {"/api?key=K1", "entries", "/api/entries?key=K1"},
        {"/api?key=K1&v=2", "entries?week=9", "/api/entries?week=9&key=K1&v=2"},
        {"/api/?key=K1", "/entries", "/api///entries?key=K1"},
        {"?key=K1", "entries", "/entries?key=K1"},
        {"/api?key=K1#top", "entries", "/api/entries?key=K1"},
        {"/api", "entries?week=9", "/api/entries?week=9"},
    };
    for (const auto& c : cases) {
        auto b = bundle(QString(), {{QStringLiteral("api"), base() + QString::fromLatin1(c.base)}});
        const qint64 h = b->HttpCreateFromSetting(-1, QStringLiteral("api"));
        ASSERT_GE(h, 0) << c.base;
        EXPECT_EQ(b->HttpDoGetRequest(h, QString::fromLatin1(c.path), 10), QString::fromLatin1(c.sent)) << c.base;
        EXPECT_EQ(b->HttpDoPostRequest(h, QString::fromLatin1(c.path), 10, QStringLiteral("text/plain"), QStringLiteral("x")),
                  QString::fromLatin1(c.sent))
            << c.base;
    }
    // The key stays out of the log.
    for (const QString& line : log())
        EXPECT_FALSE(line.contains(QStringLiteral("K1"))) << line.toStdString();
}

TEST_F(HttpTest, BaseUrlCheckAndTlsOnly)
{
    auto b = bundle(QString(), {{QStringLiteral("plain"), base(QStringLiteral("HTTP"))},
                                {QStringLiteral("ftp"), QStringLiteral("ftp://example.test")},
                                {QStringLiteral("secret"), QStringLiteral("s3cr3t-token")},
                                {QStringLiteral("odd"), QStringLiteral("httpnonsense")}});
    // "http" in any case passes the check, and the request still goes over TLS.
    const qint64 h = b->HttpCreateFromSetting(-1, QStringLiteral("plain"));
    ASSERT_EQ(h, 0);
    EXPECT_EQ(b->HttpDoGetRequest(h, QStringLiteral("ping"), 10), QStringLiteral("OK"));
    EXPECT_EQ(server.requests().size(), 1);

    for (const char* setting : {"ftp", "secret", "missing"}) {
        EXPECT_EQ(b->HttpCreateFromSetting(-1, QString::fromLatin1(setting)), -1) << setting;
        EXPECT_EQ(log().last(), QStringLiteral("Invalid resource provided to Http object:(setting '") + QString::fromLatin1(setting)
                                    + QStringLiteral("')"));
        EXPECT_EQ(prompter.messages().last(), log().last());
    }
    for (const QString& line : log())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t"))) << line.toStdString();
    // The failed slot is free again; an odd base passes and simply gets no answer.
    const qint64 odd = b->HttpCreateFromSetting(-1, QStringLiteral("odd"));
    EXPECT_EQ(odd, 1);
    EXPECT_EQ(b->HttpDoGetRequest(odd, QStringLiteral("x"), 2), QString());
}

TEST_F(HttpTest, StalledServerAndUntrustedCertificateGiveEmptyText)
{
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse out;
        out.delayMs = 4000;
        out.body = "late";
        return out;
    });
    HttpsTestServer untrusted; // its CA is not in the trust store
    ASSERT_TRUE(untrusted.isListening());
    auto b = bundle(QString(), {{QStringLiteral("slow"), base()},
                                {QStringLiteral("bad"), QStringLiteral("https://127.0.0.1:") + QString::number(untrusted.port())}});
    const qint64 slow = b->HttpCreateFromSetting(-1, QStringLiteral("slow"));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(b->HttpDoGetRequest(slow, QStringLiteral("x"), 1), QString());
    EXPECT_LT(t.elapsed(), 3500);

    const qint64 bad = b->HttpCreateFromSetting(-1, QStringLiteral("bad"));
    EXPECT_EQ(b->HttpDoPostRequest(bad, QStringLiteral("x"), 5, QStringLiteral("text/plain"), QStringLiteral("secret body")),
              QString());
    EXPECT_TRUE(untrusted.requests().isEmpty());
}

// The time-out counts from the last data that arrived: a large reply that
// keeps coming well past it is read whole; one that stops is given up about
// that long after it stopped. The pieces come twenty times as often as the
// time-out, so that a slow build on a busy machine keeps them well inside it.
TEST_F(HttpTest, TimeoutCountsFromTheLastDataThatArrived)
{
    const QByteArray body = QByteArray("abcdefghij").repeated(450);
    server.setHandler([&](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.body = body;
        out.chunkBytes = 150;
        out.chunkIntervalMs = 100; // 30 pieces: at least 2.9 s
        if (r.path.endsWith("stall"))
            out.stallAfterBytes = 450;
        return out;
    });
    auto b = bundle(QString(), {{QStringLiteral("api"), base()}});
    const qint64 h = b->HttpCreateFromSetting(-1, QStringLiteral("api"));
    ASSERT_EQ(h, 0);
    struct Case {
        const char* path;
        bool post;
        bool whole;
    };
    const Case cases[] = {
        {"steady", false, true},
        {"steady", true, true},
        {"stall", false, false},
        {"stall", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.post ? "POST " : "GET ") + c.path);
        QElapsedTimer t;
        t.start();
        const QString got = c.post ? b->HttpDoPostRequest(h, QString::fromLatin1(c.path), 2, QStringLiteral("text/plain"),
                                                          QStringLiteral("x"))
                                   : b->HttpDoGetRequest(h, QString::fromLatin1(c.path), 2);
        const qint64 took = t.elapsed();
        if (c.whole) {
            EXPECT_EQ(got, QString::fromLatin1(body));
            EXPECT_GT(took, 2500); // longer than the time-out
        } else {
            EXPECT_EQ(got, QString());
            EXPECT_GE(took, 1900);
            // Given up on the silence, long before the whole reply or the
            // overall cap would have come.
            EXPECT_LT(took, 20000);
        }
    }
    EXPECT_EQ(server.requests().size(), 4);
}

// "N seconds without data": with N = 3, a reply that sends one byte every
// quarter of a second for almost five seconds is never three seconds silent
// and is read whole, though it lasts longer than the three seconds.
TEST_F(HttpTest, ATrickleNeverSilentForTheTimeoutIsReadWhole)
{
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse out;
        out.body = "abcdefghijklmnopqrst";
        out.chunkBytes = 1;
        out.chunkIntervalMs = 250;
        return out;
    });
    auto b = bundle(QString(), {{QStringLiteral("api"), base()}});
    const qint64 h = b->HttpCreateFromSetting(-1, QStringLiteral("api"));
    ASSERT_EQ(h, 0);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(b->HttpDoGetRequest(h, QStringLiteral("trickle"), 3), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_GT(t.elapsed(), 3000);
}

// A blank content type puts no Content-Type header on the POST; a header the
// script set itself still goes, and a content type given replaces it.
TEST_F(HttpTest, BlankContentTypeSendsNoContentType)
{
    auto b = bundle(QString(), {{QStringLiteral("api"), base()}});
    const qint64 plain = b->HttpCreateFromSetting(-1, QStringLiteral("api"));
    const qint64 cached = b->HttpCreateFromSetting(-1, QStringLiteral("api"));
    b->HttpSetRequestHeader(cached, QStringLiteral("content-type"), QStringLiteral("text/csv"));
    struct Case {
        qint64 handle;
        const char* contentType;
        const char* sent; // nullptr: no Content-Type header at all
    };
    const Case cases[] = {
        {plain, "", nullptr},
        {plain, "   ", nullptr},
        {plain, "application/json", "application/json"},
        {cached, "", "text/csv"},
        {cached, "application/xml", "application/xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b->HttpDoPostRequest(c.handle, QStringLiteral("p"), 10, QString::fromLatin1(c.contentType),
                                       QStringLiteral("k=v")),
                  QStringLiteral("OK"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), int(std::size(cases)));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        QList<QByteArray> types;
        for (const auto& hdr : requests[i].headers)
            if (hdr.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                types << hdr.second;
        EXPECT_EQ(types, cases[i].sent ? QList<QByteArray>{QByteArray(cases[i].sent)} : QList<QByteArray>());
        EXPECT_EQ(requests[i].body, QByteArray("k=v"));
    }
}

TEST_F(HttpTest, ResponseThatIsNotUtf8EndsTheScript)
{
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse out;
        out.body = QByteArray("\xff\xfe bad", 6);
        return out;
    });
    const QString folder = path(QStringLiteral("Bin.ksbundle"));
    makeBundle(folder, QStringLiteral("Bin"), {{kHook, QStringLiteral("h.xs")}},
               {{QStringLiteral("h.xs"), QStringLiteral("Dim h As Integer = HttpCreateFromSetting(kAny, \"api\")\n"
                                                        "Print \"before\"\nPrint HttpDoGetRequest(h, \"x\", 5)\nPrint \"after\"\n")}},
               {{QStringLiteral("api"), base()}});
    ksBundle b(QDir(folder).filePath(QStringLiteral("info.plist")));
    EXPECT_EQ(b.RunHook(kHook, false, QString()), QStringLiteral("before\n"));
    EXPECT_TRUE(b.ActiveScript->ScriptError());
}

// A real bundle publishes a week read from a real time.db to the local service.
TEST_F(HttpTest, PublishesAWeekEndToEnd)
{
    app->Engine->InitTimeDatabase();
    ASSERT_TRUE(app->Engine->TimeDB);
    app->Engine->TimeDB->SQLExecute(
        "INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES (101, 'Coding', 1, '{}', 0, ''), "
        "(102, 'Mail', 1, '{}', 0, ''), (103, 'Private', 0, '{}', 0, '')");
    app->Engine->SetActivities(QStringLiteral(
        R"([{"id":101,"name":"Coding","publish":true,"mappings":{"Acme:Tracker":"DEV-7"}},)"
        R"({"id":102,"name":"Mail","publish":true,"mappings":{"Acme:Tracker":"ADM/1"}},)"
        R"({"id":103,"name":"Private","publish":false,"mappings":{"Acme:Tracker":"NO"}}])"));
    modScreenshots::TimeEntries store;
    store.SetEntry(QStringLiteral("2024-03-04 09:00:00"), 101, QStringLiteral("feature \"x\""), 1.5);
    store.SetEntry(QStringLiteral("2024-03-05 10:00:00"), 103, QStringLiteral("dentist"), 1.0);
    store.SetEntry(QStringLiteral("2024-03-06 11:30:00"), 102, QStringLiteral("inbox"), 0.25);
    store.SetEntry(QStringLiteral("2024-03-12 08:00:00"), 101, QStringLiteral("next week"), 2.0);

    server.setHandler([](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.body = r.path == "/api/entries" ? R"({"ok":true,"id":77})" : R"({"ok":true})";
        return out;
    });

    const QString script = QStringLiteral(
        "#declare ENDPOINT entries\n"
        "Dim http As Integer = HttpCreateFromSetting(kAny, \"baseURL\")\n"
        "HttpSetRequestHeader(http, \"Authorization\", \"Bearer \" + Setting(\"token\"))\n"
        "Dim sent As Integer = 0\n"
        "Dim failed As Boolean = False\n"
        "Dim atEnd As Boolean = FirstRecord()\n"
        "While Not atEnd\n"
        "  Dim job As String = TranslateJob(Val(FieldValue(\"activityId\")))\n"
        "  If job <> \"\" Then\n"
        "    Dim e As Integer = JsonCreate(kAny)\n"
        "    Dim t As String = NthField(FieldValue(\"dateTime\"), \" \", 2)\n"
        "    JsonSetString(e, \"job\", job)\n"
        "    JsonSetString(e, \"start\", t)\n"
        "    JsonSetString(e, \"end\", TimeAdd(t, FieldValue(\"duration\") + \" hours\"))\n"
        "    JsonSetString(e, \"note\", FieldValue(\"entry\"))\n"
        "    Dim reply As Integer = JsonParse(kAny, HttpDoPostRequest(http, \"ENDPOINT\", 10, \"application/json\", JsonToString(e)))\n"
        "    If reply < 0 Then\n"
        "      failed = True\n"
        "    Else\n"
        "      PrintLn(job + \"=\" + Str(JsonGetNumber(reply, \"id\")))\n"
        "      JsonClose(reply)\n"
        "    End If\n"
        "    JsonClose(e)\n"
        "    sent = sent + 1\n"
        "  End If\n"
        "  atEnd = NextRecord()\n"
        "Wend\n"
        "Dim summary As Integer = JsonCreate(kAny)\n"
        "JsonSetString(summary, \"from\", Param(\"startDate\"))\n"
        "JsonSetString(summary, \"to\", Param(\"endDate\"))\n"
        "JsonSetNumber(summary, \"count\", sent)\n"
        "JsonSetNumber(summary, \"rows\", RecordCount())\n"
        "Call HttpDoPostRequest(http, \"week\", 10, \"application/json\", JsonToString(summary))\n"
        "HttpClose(http)\n"
        "If failed Then\n"
        "  ScriptComplete(kError)\n"
        "Else\n"
        "  ScriptComplete(kNoError)\n"
        "End If\n");
    const QString folder = path(QStringLiteral("Tracker.ksbundle"));
    makeBundle(folder, QStringLiteral("Tracker"), {{kHook, QStringLiteral("scripts/publish.xs")}},
               {{QStringLiteral("scripts/publish.xs"), script}},
               {{QStringLiteral("baseURL"), base() + QStringLiteral("/api")}, {QStringLiteral("token"), QStringLiteral("tok-123")},
                {QStringLiteral("publishTargetName"), QStringLiteral("Acme")}});
    ksBundle b(QDir(folder).filePath(QStringLiteral("info.plist")));
    ASSERT_TRUE(b.Loaded);

    // As the publish pane hands a week over: rows walked to their end.
    b.Records = store.GetEntries(QDate(2024, 3, 4));
    ASSERT_TRUE(b.Records);
    while (!b.Records->EOF_())
        b.Records->MoveNext();
    b.Params = platform::Dictionary();
    b.Params.setValue(QStringLiteral("startDate"), QStringLiteral("2024-03-04"));
    b.Params.setValue(QStringLiteral("endDate"), QStringLiteral("2024-03-10"));
    b.MsgBoxShown = false;

    const QString out = b.RunHook(kHook, false, QString());
    EXPECT_FALSE(b.ActiveScript->ScriptError()) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(b.ExitCode, 0);
    EXPECT_FALSE(b.MsgBoxShown);
    EXPECT_EQ(out, QStringLiteral("DEV-7=77\nADM/1=77\n"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].path, QByteArray("/api/entries"));
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer tok-123"));
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(requests[0].body, QByteArray(R"({"job":"DEV-7","start":"09:00:00","end":"10:30:00","note":"feature \"x\""})"));
    EXPECT_EQ(requests[1].body, QByteArray(R"({"job":"ADM\/1","start":"11:30:00","end":"11:45:00","note":"inbox"})"));
    EXPECT_EQ(requests[2].path, QByteArray("/api/week"));
    EXPECT_EQ(requests[2].body, QByteArray(R"({"from":"2024-03-04","to":"2024-03-10","count":2,"rows":3})"));
    for (const QString& line : log())
        EXPECT_FALSE(line.contains(QStringLiteral("tok-123"))) << line.toStdString();
    EXPECT_EQ(b.StatusLines().last(), QStringLiteral("entry:publish done"));
}

} // namespace
