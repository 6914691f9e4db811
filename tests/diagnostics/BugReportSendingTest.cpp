#include "AppTestSupport.h"
#include "DiagnosticsTestSupport.h"
#include "app/NamedStrings.h"
#include "platform/net/AsyncHttpClient.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::HttpsTestServer;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

// A report window that is online and points at a local HTTPS server whose CA
// it trusts.
class SendingFixture {
public:
    SendingFixture()
    {
        seams.online();
        platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
        BugReporter::settings().endpointHost = server.hostAndPort();
    }
    ~SendingFixture() { platform::net::HttpClient::clearTrustedCaCertificateFiles(); }

    void answer(int status, const QByteArray& body, bool drop = false)
    {
        server.setHandler([=](const HttpTestRequest&) {
            HttpTestResponse r;
            r.status = status;
            r.body = body;
            r.dropConnection = drop;
            return r;
        });
    }
    // Clicks Send and waits for the exchange to end.
    void sendAndWait(BugReporter& w)
    {
        QSignalSpy done(w.sock(), &platform::net::AsyncHttpClient::finished);
        w.SendButton()->click();
        ASSERT_TRUE(done.wait(15000));
    }
    QString savePath(const QString& name) const { return QDir(dir.path()).filePath(name); }

    EngineFixture fx;
    FakeSystemInfo sys;
    ReporterSeams seams;
    HttpsTestServer server;
    QTemporaryDir dir;
};

} // namespace

TEST(BugReportSending, PostsTheReportAndClosesOnOk)
{
    SendingFixture f;
    f.fx.engine().Log(QStringLiteral("APP"), QStringLiteral("a log line"), false);
    const QByteArray answers[] = {"OK", "ok thanks", "oK\r\nmore", "Ok"};
    for (const QByteArray& body : answers) {
        f.answer(200, body);
        BugReporter w;
        w.ReasonText = QStringLiteral("Feature Request");
        w.iDescription()->setPlainText(QStringLiteral("Please add\nthis & that = 100%"));
        w.CheckSending();
        QSignalSpy closed(&w, &QDialog::finished);
        f.sendAndWait(w);
        EXPECT_EQ(closed.count(), 1) << body.constData();
        EXPECT_EQ(w.Status()->text(), QStringLiteral("Page Received: 200"));
    }
    const QList<HttpTestRequest> requests = f.server.requests();
    ASSERT_EQ(requests.size(), 4);
    const HttpTestRequest& r = requests.first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.path, QByteArray("/bugreporter.php"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    const auto form = r.form();
    EXPECT_EQ(form.value(QStringLiteral("reason")), QStringLiteral("Feature Request"));
    const QString text = form.value(QStringLiteral("text"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Reason: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nDescription:\nPlease add\nthis & that = 100%\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("a log line")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("a log line\n"))) << "the last empty line, without a line end after it";
    EXPECT_TRUE(f.seams.suggestedNames.isEmpty());
    EXPECT_TRUE(f.fx.prompter.messages().isEmpty());
}

TEST(BugReportSending, OkOnlyCountsAtTheStartOfTheBody)
{
    SendingFixture f;
    struct Case {
        int status;
        const char* body;
        bool success;
    };
    const Case cases[] = {
        {500, "OK", true},
        {200, "", false},
        {200, "NOT OK", false},
        {200, "Error: database down", false},
        {404, "O", false},
    };
    for (const Case& c : cases) {
        f.answer(c.status, c.body);
        f.seams.saveAnswers = {QString()}; // the user cancels the save
        f.fx.prompter.messages();
        BugReporter w;
        w.CheckSending();
        QSignalSpy closed(&w, &QDialog::finished);
        const qsizetype messagesBefore = f.fx.prompter.messages().size();
        const qsizetype logBefore = f.fx.engine().AppLog.size();
        f.sendAndWait(w);
        EXPECT_EQ(closed.count(), c.success ? 1 : 0) << c.body;
        EXPECT_EQ(w.Status()->text(), QStringLiteral("Page Received: %1").arg(c.status)) << c.body;
        if (!c.success) {
            const QStringList log = f.fx.engine().AppLog.linesFrom(logBefore);
            ASSERT_EQ(log.size(), 2) << c.body;
            EXPECT_TRUE(log[0].endsWith(QStringLiteral("] Bad response from bug reporting system")));
            EXPECT_TRUE(log[1].endsWith(QStringLiteral("] ") + QString::fromUtf8(c.body)));
            const QStringList messages = f.fx.prompter.messages().mid(messagesBefore);
            ASSERT_EQ(messages.size(), 1) << c.body;
            EXPECT_EQ(messages[0], QStringLiteral("Automated reporting system returned an error.\n\nPlease click OK to save the "
                                                  "report to a local file then send it to us manually."));
            EXPECT_EQ(f.seams.suggestedNames.last(), QStringLiteral("Report.txt"));
        }
    }
}

TEST(BugReportSending, FailedPostSavesTheReportToAFile)
{
    SendingFixture f;
    f.answer(200, "Server busy");
    const QString path = f.savePath(QStringLiteral("Report.txt"));
    f.seams.saveAnswers = {path};
    BugReporter w;
    w.CheckSending();
    QSignalSpy closed(&w, &QDialog::finished);
    f.sendAndWait(w);
    EXPECT_EQ(closed.count(), 1);
    const QByteArray saved = readFile(path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.startsWith("Reason: "));
    EXPECT_TRUE(saved.endsWith("\n\n")) << "every line ends with a line end, the last empty one included";
    EXPECT_TRUE(saved.contains("] Bad response from bug reporting system\n")) << "the report is built anew after the failure";
    EXPECT_EQ(f.fx.prompter.messages().last(), QStringLiteral("The file was saved.\n\nPlease email it to help@example.org. Thank you."));
}

TEST(BugReportSending, ConnectionErrors)
{
    SendingFixture f;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }

    {
        // The server drops the connection without an answer: nothing happens.
        f.answer(200, "", true);
        BugReporter w;
        w.CheckSending();
        QSignalSpy closed(&w, &QDialog::finished);
        f.sendAndWait(w);
        EXPECT_EQ(closed.count(), 0);
        EXPECT_EQ(w.Status()->text(), QStringLiteral("Connected"));
        EXPECT_TRUE(f.fx.prompter.messages().isEmpty());
        EXPECT_TRUE(f.seams.suggestedNames.isEmpty());
        EXPECT_TRUE(w.HaveInternet);
    }
    {
        // Nothing listens: the status shows the code and the report is offered for saving.
        BugReporter::settings().endpointHost = QStringLiteral("127.0.0.1:%1").arg(closedPort);
        BugReporter w;
        w.CheckSending();
        f.sendAndWait(w);
        EXPECT_EQ(w.Status()->text(), QStringLiteral("Error: 7"));
        EXPECT_EQ(f.fx.prompter.messages().value(0),
                  QStringLiteral("An error was encountered connecting to the automated reporting system.\n\nPlease click OK to save "
                                 "the report to a local file then send it to us manually."));
        EXPECT_EQ(f.seams.suggestedNames.size(), 1);
        EXPECT_TRUE(w.HaveInternet);
    }
}

TEST(BugReportSending, UnresolvedHostTurnsToSavingForGood)
{
    SendingFixture f;
    // ".invalid" never resolves (RFC 6761).
    BugReporter::settings().endpointHost = QStringLiteral("no-such-host.invalid");
    BugReporter w;
    w.CheckSending();
    ASSERT_TRUE(w.HaveInternet);
    f.sendAndWait(w);
    EXPECT_FALSE(w.HaveInternet);
    EXPECT_EQ(f.fx.prompter.messages(), QStringList{BugReporter::kInternetTrouble()});
    EXPECT_EQ(f.seams.suggestedNames.size(), 1);
    w.Timer1_Action();
    EXPECT_EQ(w.SendButton()->text(), QStringLiteral("Save..."));
    // The next click goes straight to the save dialog.
    w.SendButton()->click();
    EXPECT_EQ(f.seams.suggestedNames.size(), 2);
}

TEST(BugReportSending, UntrustedCertificateIsAnErrorNotASend)
{
    SendingFixture f;
    platform::net::HttpClient::clearTrustedCaCertificateFiles();
    BugReporter w;
    w.CheckSending();
    f.sendAndWait(w);
    EXPECT_TRUE(f.server.requests().isEmpty()) << "no report text crosses an unverified connection";
    EXPECT_EQ(w.Status()->text(), QStringLiteral("Error: 60"));
    EXPECT_EQ(f.seams.suggestedNames.size(), 1);
}

TEST(BugReportSending, AltOrOfflineSavesInsteadOfPosting)
{
    SendingFixture f;
    const QString path = f.savePath(QStringLiteral("alt.txt"));
    f.seams.saveAnswers = {path};
    f.seams.altDown = true;
    BugReporter w;
    w.CheckSending();
    QSignalSpy closed(&w, &QDialog::finished);
    w.SendButton()->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(f.server.requests().isEmpty());

    f.seams.altDown = false;
    f.seams.online(2);
    BugReporter offline;
    offline.CheckSending();
    offline.SendButton()->click();
    EXPECT_EQ(f.seams.suggestedNames.size(), 2);
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(BugReportSending, SaveFailuresKeepTheWindowOpen)
{
    SendingFixture f;
    f.seams.online(0);
    BugReporter w;
    w.CheckSending();
    QSignalSpy closed(&w, &QDialog::finished);

    f.seams.saveAnswers = {QString()};
    w.SendButton()->click();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(f.fx.prompter.messages().isEmpty());

    const QString missing = f.savePath(QStringLiteral("no/such/folder/Report.txt"));
    f.seams.saveAnswers = {missing};
    w.SendButton()->click();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(f.fx.prompter.messages(), QStringList{BugReporter::kFailedToCreateTextFile()});
    EXPECT_FALSE(QFile::exists(missing));

    // A file that cannot be replaced (a folder of that name) is no success either.
    const QString folder = f.savePath(QStringLiteral("taken"));
    QDir().mkpath(folder);
    f.seams.saveAnswers = {folder};
    w.SendButton()->click();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(f.fx.prompter.messages().size(), 2);
    EXPECT_FALSE(f.fx.prompter.messages().contains(QStringLiteral("The file was saved.\n\nPlease email it to help@example.org. Thank you.")));
}

TEST(BugReportSending, CancelClosesWithoutSendingOrSaving)
{
    SendingFixture f;
    BugReporter w;
    w.CheckSending();
    QSignalSpy closed(&w, &QDialog::finished);
    w.CancelButton()->click();
    EXPECT_EQ(closed.count(), 1);
    QTest::qWait(50);
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.seams.suggestedNames.isEmpty());
}

TEST(BugReportSending, AutoSendTimerClicksSend)
{
    SendingFixture f;
    f.answer(200, "OK");
    BugReporter w;
    w.CheckSending();
    QSignalSpy closed(&w, &QDialog::finished);
    // Fire the armed timer now rather than in a minute.
    ASSERT_TRUE(w.AutoSendTimer()->isActive());
    w.AutoSendTimer()->setInterval(10);
    w.AutoSendTimer()->start();
    ASSERT_TRUE(closed.wait(15000));
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST(BugReportSending, ASavedReportIsPrivateToTheUser)
{
    // The report holds the user name, the network addresses and the whole
    // log: 0600 whatever the umask, also over an existing open file.
    SendingFixture f;
    f.seams.online(0);
    const QString fresh = f.savePath(QStringLiteral("fresh.txt"));
    const QString existing = f.savePath(QStringLiteral("existing.txt"));
    {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther | QFileDevice::WriteOther));
    const mode_t previousMask = ::umask(0);
    for (const QString& path : {fresh, existing}) {
        f.seams.saveAnswers = {path};
        BugReporter w;
        w.CheckSending();
        w.SendButton()->click();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path.toStdString();
        EXPECT_TRUE(readFile(path).startsWith("Reason: ")) << path.toStdString();
    }
    ::umask(previousMask);
}

TEST(BugReportSending, TheAddressComesFromTheProgramSettings)
{
    SendingFixture f;
    f.answer(200, "OK");
    const QString server = BugReporter::settings().endpointHost;
    // The built-in default names no server that answers.
    BugReporter::settings().endpointHost = QStringLiteral("default.invalid");
    f.fx.engine().Prefs = std::make_unique<NamedStrings>();
    f.fx.engine().Prefs->Set(QStringLiteral("bugReportHost"), server);
    f.fx.engine().Prefs->Set(QStringLiteral("bugReportPath"), QStringLiteral("/intake/report.php"));
    {
        BugReporter w;
        w.CheckSending();
        f.sendAndWait(w);
    }
    ASSERT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(f.server.requests().first().path, QByteArray("/intake/report.php"));

    // Values that do not make a plain https address give the default.
    const struct {
        const char* host;
        const char* path;
        const char* url;
    } cases[] = {
        {"reports.example.org:8443", "bug.php", "https://reports.example.org:8443/bug.php"},
        {"", "", "https://default.invalid/bugreporter.php"},
        {"reports.example.org", "", "https://reports.example.org/bugreporter.php"},
        {"evil.example/steal?x=", "/bugreporter.php", "https://default.invalid/bugreporter.php"},
        {"user:pw@reports.example.org", "/b.php", "https://default.invalid/bugreporter.php"},
        {"reports.example.org", "/a b#frag", "https://default.invalid/bugreporter.php"},
    };
    for (const auto& c : cases) {
        f.fx.engine().Prefs->Set(QStringLiteral("bugReportHost"), QString::fromUtf8(c.host));
        f.fx.engine().Prefs->Set(QStringLiteral("bugReportPath"), QString::fromUtf8(c.path));
        EXPECT_EQ(BugReporter::endpointUrl(), QString::fromUtf8(c.url)) << c.host << " " << c.path;
    }
    // Without the settings the default stands.
    f.fx.engine().Prefs.reset();
    EXPECT_EQ(BugReporter::endpointUrl(), QStringLiteral("https://default.invalid/bugreporter.php"));
}

// An unusable address in the program settings is read once per send, so the
// log says so once per send: also when the default is posted to, and also
// when there is no default and the report is offered for saving.
TEST(BugReportSending, AnUnusableAddressInTheSettingsIsLoggedOncePerSend)
{
    SendingFixture f;
    f.answer(200, "OK");
    f.fx.engine().Prefs = std::make_unique<NamedStrings>();
    f.fx.engine().Prefs->Set(QStringLiteral("bugReportHost"), QStringLiteral("evil.example/steal?x="));
    const auto notUsableLines = [&f](qsizetype from) {
        return f.fx.engine().AppLog.linesFrom(from).filter(QStringLiteral("is not usable")).size();
    };
    {
        BugReporter w;
        w.CheckSending();
        ASSERT_TRUE(w.HaveInternet);
        const qsizetype logBefore = f.fx.engine().AppLog.size();
        QSignalSpy closed(&w, &QDialog::finished);
        f.sendAndWait(w);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(f.server.requests().size(), 1);
        EXPECT_EQ(notUsableLines(logBefore), 1);
    }
    BugReporter::settings().endpointHost.clear();
    f.seams.saveAnswers = {QString()};
    {
        BugReporter w;
        w.CheckSending();
        ASSERT_FALSE(w.HaveInternet);
        const qsizetype logBefore = f.fx.engine().AppLog.size();
        w.SendButton()->click();
        EXPECT_EQ(f.fx.prompter.messages().last(), BugReporter::kNoBugReportAddress());
        EXPECT_EQ(notUsableLines(logBefore), 1);
    }
    f.fx.engine().Prefs.reset();
}

TEST(BugReportSending, TheBuildAddressGivesHostAndPathWhenPlainHttps)
{
    const QString defaultPath = BugReporter::Settings().endpointPath;
    const struct {
        const char* url;
        const char* host; // empty: the address is refused
        const char* path; // nullptr: the default path
    } cases[] = {
        {"https://h/p", "h", "/p"},
        {"  https://h/p  ", "h", "/p"},
        {"https://h:8443", "h:8443", nullptr},
        {"https://[::1]:8443/intake", "[::1]:8443", "/intake"},
        {"https://h/", "h", nullptr},
        {"h:8443", "", nullptr},
        {"http://h/p", "", nullptr},
        {"https://h/p?x=1", "", nullptr},
        {"https://h/p#f", "", nullptr},
        {"https://user:pw@h/p", "", nullptr},
        {"https://user@h/p", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        const BugReporter::Settings s = diagnostics::bugReportSettingsFrom(QString::fromUtf8(c.url), QString());
        EXPECT_EQ(s.endpointHost, QString::fromUtf8(c.host)) << c.url;
        EXPECT_EQ(s.endpointPath, c.path ? QString::fromUtf8(c.path) : defaultPath) << c.url;
        EXPECT_TRUE(s.probeSites.isEmpty()) << c.url;
    }
    EXPECT_EQ(diagnostics::bugReportSettingsFrom(QString(), QStringLiteral(" a; ;b ")).probeSites,
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(diagnostics::bugReportSettingsFrom(QString(), QStringLiteral("one.example")).probeSites,
              QStringList{QStringLiteral("one.example")});
}

TEST(BugReportSending, WithoutAnAddressNothingIsLookedUpAndSendOffersSave)
{
    // This build's own values name nothing unless its configuration set them.
    if (QByteArray(KS_TEST_BUGREPORT_URL).isEmpty()) {
        EXPECT_EQ(BugReporter::settings().endpointHost, QString());
        EXPECT_EQ(BugReporter::settings().endpointPath, QStringLiteral("/bugreporter.php"));
        EXPECT_TRUE(BugReporter::settings().probeSites.isEmpty());
    }
    SendingFixture f;
    f.answer(200, "OK");
    const QString server = BugReporter::settings().endpointHost;
    BugReporter::settings().endpointHost.clear();
    EXPECT_EQ(BugReporter::endpointUrl(), QString());
    EXPECT_TRUE(BugReporter::NoEndpointMessage().contains(QStringLiteral("KS_BUGREPORT_URL")));

    f.seams.looked.clear();
    const QString path = f.savePath(QStringLiteral("Report.txt"));
    f.seams.saveAnswers = {QString(), path};
    {
        BugReporter w;
        w.CheckSending();
        EXPECT_TRUE(f.seams.looked.isEmpty()) << "no site is looked up";
        EXPECT_FALSE(w.HaveInternet);
        EXPECT_EQ(w.SendButton()->text(), BugReporter::kSave());
        QSignalSpy closed(&w, &QDialog::finished);
        // Send says why and offers to save; the user first cancels the dialog.
        w.SendButton()->click();
        EXPECT_EQ(f.fx.prompter.messages(), QStringList{BugReporter::kNoBugReportAddress()});
        EXPECT_EQ(f.seams.suggestedNames, QStringList{QStringLiteral("Report.txt")});
        EXPECT_EQ(closed.count(), 0);
        w.SendButton()->click();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_TRUE(readFile(path).startsWith("Reason: "));
        EXPECT_EQ(f.fx.prompter.messages().size(), 3);
    }
    // The automatic send does the same.
    {
        f.seams.saveAnswers = {QString()};
        BugReporter w;
        w.CheckSending();
        w.AutoSendTimer_Action();
        EXPECT_EQ(f.fx.prompter.messages().size(), 4);
        EXPECT_EQ(f.fx.prompter.messages().last(), BugReporter::kNoBugReportAddress());
    }
    QTest::qWait(50);
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.seams.looked.isEmpty());

    // An unusable address in the program settings gives none either; a
    // usable one is used.
    f.fx.engine().Prefs = std::make_unique<NamedStrings>();
    f.fx.engine().Prefs->Set(QStringLiteral("bugReportHost"), QStringLiteral("evil.example/steal?x="));
    EXPECT_EQ(BugReporter::endpointUrl(), QString());
    f.fx.engine().Prefs->Set(QStringLiteral("bugReportHost"), server);
    EXPECT_EQ(BugReporter::endpointUrl(), QStringLiteral("https://") + server + QStringLiteral("/bugreporter.php"));
    f.fx.engine().Prefs.reset();
}

// A feature request is its text: Send (online) and Save (offline) refuse an
// empty or blank one, say why and wait for the text; once typed it goes.
TEST(BugReportSending, AnEmptyFeatureRequestIsNeitherSentNorSaved)
{
    SendingFixture f;
    f.answer(200, "OK");
    const QString path = f.savePath(QStringLiteral("request.txt"));
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "send" : "save");
        f.seams.online(online ? 5 : 0);
        f.seams.saveAnswers = {path};
        bool closed = false;
        f.seams.onShow = [&](BugReporter& w) {
            QSignalSpy finished(&w, &QDialog::finished);
            for (const char* empty : {"", "  \n\t "}) {
                w.iDescription()->setPlainText(QString::fromLatin1(empty));
                const qsizetype before = f.fx.prompter.messages().size();
                w.SendButton()->click();
                EXPECT_EQ(f.fx.prompter.messages().mid(before), QStringList{BugReporter::kFeatureRequestEmpty()});
                EXPECT_EQ(finished.count(), 0);
            }
            EXPECT_TRUE(f.seams.suggestedNames.isEmpty()) << "no save dialog for an empty request";
            w.iDescription()->clear();
            QTest::keyClicks(w.iDescription(), QStringLiteral("A dark tray icon"));
            if (online)
                f.sendAndWait(w);
            else
                w.SendButton()->click();
            closed = finished.count() == 1;
        };
        BugReporter::showFeatureRequest();
        EXPECT_TRUE(closed);
        f.seams.suggestedNames.clear();
    }
    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].form().value(QStringLiteral("text")).contains(QStringLiteral("A dark tray icon")));
    EXPECT_EQ(requests[0].form().value(QStringLiteral("reason")), QStringLiteral("Feature Request"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("A dark tray icon"));

    // A bug report carries the program's details and log: it goes without a
    // description, as before.
    f.seams.online();
    f.seams.onShow = [&](BugReporter& w) { f.sendAndWait(w); };
    BugReporter::showBugReport();
    EXPECT_EQ(f.server.requests().size(), 2);
}
