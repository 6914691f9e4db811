#include "SmtpTestServer.h"
#include "platform/net/MimeMessage.h"
#include "platform/net/SmtpClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform::net;
using testsupport::SmtpTestServer;
using testsupport::TestCertificates;

namespace {

const QString kUser = QStringLiteral("reports@example.org");
const QString kPassword = QStringLiteral("s3cret-Mail-Pass");

class SmtpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_certificates = new TestCertificates; }
    static void TearDownTestSuite()
    {
        delete s_certificates;
        s_certificates = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_certificates->ok()) << s_certificates->error().toStdString(); }

    static SmtpSettings settings(const SmtpTestServer& server, SmtpSecurity security, const QString& password = kPassword)
    {
        SmtpSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.security = security;
        s.userName = kUser;
        s.password = password;
        s.timeoutMs = 20000;
        s.connectTimeoutMs = 5000;
        return s;
    }
    static SmtpClient* trustingClient()
    {
        auto* c = new SmtpClient;
        c->addCaCertificateFile(s_certificates->caFile());
        return c;
    }

    static TestCertificates* s_certificates;
};
TestCertificates* SmtpClientTest::s_certificates = nullptr;

QByteArray someBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    // Line ends and a lone dot inside the data as well.
    b.insert(size / 2, "\r\n.\r\n\n.\r");
    return b;
}

MimeMessage reportMessage(const QByteArray& pdf)
{
    MimeMessage m;
    m.from = {kUser, QString()};
    m.to = {{QStringLiteral("boss@example.org"), QStringLiteral("Jörg Müller")}};
    m.subject = QStringLiteral("Bericht für März – Übersicht der Zeiten 📊 mit einem recht langen Betreff, der umbrochen wird");
    m.textBody = QStringLiteral("This is the text in your email.\n.\nA line with a dot above.");
    m.attachments << MimeAttachment{QStringLiteral("report.pdf"), "application/pdf", pdf};
    m.attachments << MimeAttachment{QStringLiteral("Übersicht März.csv"), "text/csv", QByteArray("a;b\r\n1;2\r\n")};
    return m;
}

// The password in every form a client could send it: as it is, and in
// Base64 as AUTH LOGIN and AUTH PLAIN carry it.
QList<QByteArray> passwordForms()
{
    const QByteArray p = kPassword.toUtf8();
    const QByteArray u = kUser.toUtf8();
    return {p, p.toBase64(), ('\0' + u + '\0' + p).toBase64(), (u + '\0' + u + '\0' + p).toBase64()};
}

} // namespace

TEST_F(SmtpClientTest, StartTlsWithAuthDeliversTheMessageIntact)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, kUser, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    std::unique_ptr<SmtpClient> client(trustingClient());
    const QByteArray pdf = someBytes(150000);
    const MimeMessage message = reportMessage(pdf);
    const SmtpResult result = client->send(settings(server, SmtpSecurity::StartTls), message);
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.serverCode, 250);

    const auto auths = server.events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 1);
    EXPECT_TRUE(auths[0][QStringLiteral("ok")].toBool());
    EXPECT_EQ(auths[0][QStringLiteral("login")].toString(), kUser);

    const auto messages = server.events(QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject got = messages[0];
    EXPECT_TRUE(got[QStringLiteral("tls")].toBool());
    EXPECT_TRUE(got[QStringLiteral("authenticated")].toBool());
    EXPECT_EQ(got[QStringLiteral("mail_from")].toString(), kUser);
    EXPECT_EQ(got[QStringLiteral("rcpt_tos")].toArray().first().toString(), QStringLiteral("boss@example.org"));
    EXPECT_EQ(got[QStringLiteral("subject")].toString(), message.subject);
    EXPECT_EQ(got[QStringLiteral("to")].toString(), QStringLiteral("Jörg Müller <boss@example.org>"));
    EXPECT_EQ(got[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(got[QStringLiteral("body")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(),
              message.textBody);
    EXPECT_TRUE(got[QStringLiteral("defects")].toArray().isEmpty());

    const QJsonArray attachments = got[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("report.pdf"));
    EXPECT_EQ(attachments[0].toObject()[QStringLiteral("type")].toString(), QStringLiteral("application/pdf"));
    EXPECT_TRUE(server.file(attachments[0].toObject()[QStringLiteral("file")].toString()) == pdf);
    EXPECT_EQ(attachments[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("Übersicht März.csv"));
    EXPECT_EQ(server.file(attachments[1].toObject()[QStringLiteral("file")].toString()), QByteArray("a;b\r\n1;2\r\n"));

    // On the wire: CR LF line ends only, lines of at most 76 (headers too,
    // where they hold encoded words), Base64 lines of exactly 76 but the last.
    const QByteArray raw = server.file(server.dir() + QStringLiteral("/msg0.eml"));
    ASSERT_FALSE(raw.isEmpty());
    int bareLineFeeds = 0;
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r'))
            ++bareLineFeeds;
    EXPECT_EQ(bareLineFeeds, 0);
    for (const QByteArray& line : raw.split('\n'))
        EXPECT_LE(line.size(), 77) << line.constData(); // 76 and the CR
}

TEST_F(SmtpClientTest, ImplicitTlsDeliversTheMessage)
{
    SmtpTestServer server(SmtpTestServer::Mode::ImplicitTls, *s_certificates, kUser, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    std::unique_ptr<SmtpClient> client(trustingClient());
    const QByteArray pdf = someBytes(2000);
    const SmtpResult result = client->send(settings(server, SmtpSecurity::ImplicitTls), reportMessage(pdf));
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    const auto messages = server.events(QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][QStringLiteral("authenticated")].toBool());
    const QJsonArray attachments = messages[0][QStringLiteral("attachments")].toArray();
    ASSERT_FALSE(attachments.isEmpty());
    EXPECT_TRUE(server.file(attachments[0].toObject()[QStringLiteral("file")].toString()) == pdf);
}

TEST_F(SmtpClientTest, AServerWithoutStartTlsNeverSeesThePassword)
{
    SmtpTestServer server(SmtpTestServer::Mode::Plain, *s_certificates, kUser, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    std::unique_ptr<SmtpClient> client(trustingClient());
    const SmtpResult result = client->send(settings(server, SmtpSecurity::StartTls), reportMessage("pdf"));
    EXPECT_EQ(result.error, SmtpError::TlsUnavailable) << result.errorText.toStdString();
    // The reason is told once, without libcurl's restatement of it.
    EXPECT_EQ(result.errorText, QStringLiteral("The mail server 127.0.0.1:%1 offers no secure connection (STARTTLS); "
                                               "nothing was sent.")
                                    .arg(server.port()));
    EXPECT_FALSE(result.errorText.contains(kPassword));

    // A connection without TLS and with credentials is refused before any
    // connection is made.
    const SmtpResult plain = client->send(settings(server, SmtpSecurity::None), reportMessage("pdf"));
    EXPECT_EQ(plain.error, SmtpError::InvalidRequest);

    const QByteArray wire = server.wire();
    EXPECT_TRUE(wire.startsWith("EHLO")) << wire.constData();
    EXPECT_FALSE(wire.toUpper().contains("AUTH")) << wire.constData();
    EXPECT_FALSE(wire.contains("MAIL FROM")) << wire.constData();
    for (const QByteArray& form : passwordForms())
        EXPECT_FALSE(wire.contains(form)) << form.constData();
    EXPECT_TRUE(server.events().isEmpty());
}

TEST_F(SmtpClientTest, RefusedCredentialsClosedPortAndUntrustedCertificateFailClearly)
{
    {
        SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, kUser, kPassword);
        ASSERT_TRUE(server.isListening()) << server.error().toStdString();
        std::unique_ptr<SmtpClient> client(trustingClient());
        const SmtpResult wrong = client->send(settings(server, SmtpSecurity::StartTls, QStringLiteral("wrong")), reportMessage("x"));
        EXPECT_EQ(wrong.error, SmtpError::AuthFailed) << wrong.errorText.toStdString();
        EXPECT_EQ(wrong.serverCode, 535);
        EXPECT_TRUE(server.events(QStringLiteral("message")).isEmpty());

        // The same server, but its CA is not trusted: the handshake fails and
        // no credentials follow.
        SmtpClient stranger;
        const SmtpResult untrusted = stranger.send(settings(server, SmtpSecurity::StartTls), reportMessage("x"));
        EXPECT_EQ(untrusted.error, SmtpError::TlsFailed) << untrusted.errorText.toStdString();
        EXPECT_EQ(server.events(QStringLiteral("auth")).size(), 1); // only the wrong password above
    }
    {
        SmtpTestServer server(SmtpTestServer::Mode::ImplicitTls, *s_certificates, kUser, kPassword);
        ASSERT_TRUE(server.isListening()) << server.error().toStdString();
        SmtpClient stranger;
        const SmtpResult untrusted = stranger.send(settings(server, SmtpSecurity::ImplicitTls), reportMessage("x"));
        EXPECT_EQ(untrusted.error, SmtpError::TlsFailed) << untrusted.errorText.toStdString();
        EXPECT_TRUE(server.events().isEmpty());
        EXPECT_TRUE(server.wire().isEmpty());
    }

    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int closedPort = probe.serverPort();
    probe.close();
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = closedPort;
    s.userName = kUser;
    s.password = kPassword;
    s.connectTimeoutMs = 5000;
    SmtpClient client;
    const SmtpResult closed = client.send(s, reportMessage("x"));
    EXPECT_EQ(closed.error, SmtpError::ConnectFailed) << closed.errorText.toStdString();
    EXPECT_FALSE(closed.errorText.contains(kPassword));
}

TEST_F(SmtpClientTest, TheSenderWorksInTheBackgroundAndAnswersOnTheMainThread)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, kUser, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    SmtpSender sender;
    sender.addCaCertificateFile(s_certificates->caFile());
    QList<QPair<quint64, SmtpResult>> results;
    bool offMainThread = false;
    QObject::connect(&sender, &SmtpSender::finished, &sender, [&](quint64 id, const SmtpResult& r) {
        offMainThread |= QThread::currentThread() != qApp->thread();
        results.append({id, r});
    });
    const quint64 first = sender.send(settings(server, SmtpSecurity::StartTls), reportMessage("one"));
    MimeMessage injected = reportMessage("two");
    injected.subject = QStringLiteral("Report\r\nBcc: everyone@example.org");
    const quint64 refused = sender.send(settings(server, SmtpSecurity::StartTls), injected);
    const quint64 second = sender.send(settings(server, SmtpSecurity::StartTls), reportMessage("three"));
    EXPECT_TRUE(sender.isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 3; }, 30000));
    EXPECT_FALSE(offMainThread);
    EXPECT_FALSE(sender.isBusy());
    // The refusal comes at once, before the sends.
    EXPECT_EQ(results[0].first, refused);
    EXPECT_EQ(results[0].second.error, SmtpError::InvalidRequest);
    EXPECT_EQ(results[1].first, first);
    EXPECT_TRUE(results[1].second.ok()) << results[1].second.errorText.toStdString();
    EXPECT_EQ(results[2].first, second);
    EXPECT_TRUE(results[2].second.ok());
    EXPECT_EQ(server.events(QStringLiteral("message")).size(), 2);
    EXPECT_FALSE(server.wire().contains("everyone@example.org"));
}

// A company server whose logins are no addresses: the login is the sender,
// and a subject longer than a line may hold reaches the server folded.
TEST_F(SmtpClientTest, ALoginAsSenderAndALongSubjectAreAcceptedByTheServer)
{
    const QString login = QStringLiteral("jdoe");
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, login, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    std::unique_ptr<SmtpClient> client(trustingClient());
    SmtpSettings s = settings(server, SmtpSecurity::StartTls);
    s.userName = login;

    QString subject;
    for (int i = 0; subject.size() < 1500; ++i)
        subject += QStringLiteral("Week %1 of the time report, ").arg(i);
    subject = subject.trimmed();
    const QString run = QStringLiteral("Export ") + QString(1100, QLatin1Char('x'));
    for (const QString& text : {subject, run}) {
        MimeMessage message = reportMessage("pdf");
        message.from = {login, QStringLiteral("John Doe")};
        message.subject = text;
        const SmtpResult result = client->send(s, message);
        ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    }
    const auto messages = server.events(QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][QStringLiteral("mail_from")].toString(), login);
    EXPECT_EQ(messages[0][QStringLiteral("from")].toString(), QStringLiteral("John Doe <jdoe>"));
    EXPECT_EQ(messages[0][QStringLiteral("subject")].toString(), subject);
    EXPECT_EQ(messages[1][QStringLiteral("subject")].toString(), run);
    EXPECT_TRUE(messages[0][QStringLiteral("defects")].toArray().isEmpty());

    // What would break the MAIL FROM line never goes out; the text names the sender.
    for (const QString& bad : {QStringLiteral("jdoe>\r\nRCPT TO:<spy@example.org"), QStringLiteral("j doe"), QString()}) {
        const SmtpResult refused = client->send(s, bad, {QStringLiteral("boss@example.org")}, QByteArray("Subject: x\r\n\r\nx\r\n"));
        EXPECT_EQ(refused.error, SmtpError::InvalidRequest);
        EXPECT_TRUE(refused.errorText.startsWith(QStringLiteral("The sender address"))) << refused.errorText.toStdString();
    }
    EXPECT_FALSE(server.wire().contains("spy@example.org"));
    EXPECT_EQ(server.events(QStringLiteral("message")).size(), 2);
}
