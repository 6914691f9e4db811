#include "PreviewTestSupport.h"
#include "ReportCommonTestSupport.h"
#include "SmtpTestServer.h"
#include "ToolRun.h"

#include "platform/DebugLog.h"
#include "report/common/ccOKCancel.h"
#include "report/common/winPreferences.h"
#include "report/pages/Render.h"
#include "report/render/PDFRenderer.h"
#include "report/render/ZRP_VorlenViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>

using namespace previewtest;
using testsupport::SmtpTestServer;
using testsupport::TestCertificates;

namespace {

const QString kUser = QStringLiteral("reports@example.org");
const QString kPassword = QStringLiteral("s3cret-Mail-Pass");
const QString kTo = QStringLiteral("boss@example.org");

class PreviewMailTest : public reporttest::ReportSettingsTest {
protected:
    static void SetUpTestSuite() { s_certificates = new TestCertificates; }
    static void TearDownTestSuite()
    {
        delete s_certificates;
        s_certificates = nullptr;
    }
    void SetUp() override
    {
        ReportSettingsTest::SetUp();
        ASSERT_TRUE(s_certificates->ok()) << s_certificates->error().toStdString();
        // The password is the credential store's, as the settings window left it.
        store.entries.insert(QStringLiteral("Kestrome/ServerPassword"), winPreferences::encodePassword(kPassword));
        loadAndSettle();
        preview = std::make_unique<PreviewCC>();
        preview->setAddressPrompt([this](const QString& preset) -> std::optional<QString> {
            presets << preset;
            return answer;
        });
        preview->setPreferencesWindow([this] { ++preferencesShown; });
        auto doc = std::make_shared<ZRP_Vorlen::Document>();
        doc->AppendPage(makePage(QStringLiteral("M"), 1, QSizeF(612, 792)));
        doc->AppendPage(makePage(QStringLiteral("M"), 2, QSizeF(842, 595)));
        preview->ctlViewer()->setDocument(doc);
    }
    void TearDown() override
    {
        preview.reset();
        ReportSettingsTest::TearDown();
    }

    void serverSettings(int port, qint64 connectionType = 5, bool secure = true, const QString& user = kUser)
    {
        PreferencesModule::SetPref(QStringLiteral("ServerAddress"), QStringLiteral("String"), QStringLiteral("127.0.0.1"));
        PreferencesModule::SetPref(QStringLiteral("ServerPort"), QStringLiteral("String"), QString::number(port));
        PreferencesModule::SetPref(QStringLiteral("ServerUserName"), QStringLiteral("String"), user);
        PreferencesModule::SetPref(QStringLiteral("EMailSecureConnection"), QStringLiteral("Boolean"), secure);
        PreferencesModule::SetPref(QStringLiteral("ConnectionType"), QStringLiteral("Integer"), connectionType);
    }
    void trustTestCa() { preview->sock_email()->addCaCertificateFile(s_certificates->caFile()); }
    bool waitForOutcome() { return waitUntil([&] { return preview->bMailSent || !prompter.boxes.empty(); }, 30000); }
    QStringList dialogTexts() const
    {
        QStringList out;
        for (const auto& d : prompter.dialogs)
            out << d.message + QStringLiteral(" | ") + d.explanation;
        return out;
    }
    static void expectNoPassword(const QByteArray& wire)
    {
        const QByteArray p = kPassword.toUtf8();
        const QByteArray u = kUser.toUtf8();
        for (const QByteArray& form : {p, p.toBase64(), ('\0' + u + '\0' + p).toBase64(), (u + '\0' + u + '\0' + p).toBase64()})
            EXPECT_FALSE(wire.contains(form));
    }

    static TestCertificates* s_certificates;
    std::unique_ptr<PreviewCC> preview;
    std::optional<QString> answer = kTo;
    QStringList presets;
    int preferencesShown = 0;
};
TestCertificates* PreviewMailTest::s_certificates = nullptr;

} // namespace

TEST_F(PreviewMailTest, StartTlsWithAuthDeliversTheShownReportAsPdf)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, kUser, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    serverSettings(server.port());
    trustTestCa();
    PreferencesModule::SetPref(QStringLiteral("LastEMailAddress"), QStringLiteral("String"), QStringLiteral("old@example.org"));
    platform::DebugLogCapture log;

    preview->EMailPDF();
    EXPECT_FALSE(preview->bMailSent);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_TRUE(preview->bMailSent);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(prompter.dialogs.empty());
    EXPECT_EQ(presets, QStringList{QStringLiteral("old@example.org")});
    EXPECT_EQ(PreferencesModule::GetPref(QStringLiteral("LastEMailAddress")).toString(), kTo);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Message sent.")));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();

    const auto auths = server.events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 1);
    EXPECT_TRUE(auths[0][QStringLiteral("ok")].toBool());
    const auto messages = server.events(QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject got = messages[0];
    EXPECT_TRUE(got[QStringLiteral("tls")].toBool());
    EXPECT_EQ(got[QStringLiteral("mail_from")].toString(), kUser);
    EXPECT_EQ(got[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{kTo});
    EXPECT_EQ(got[QStringLiteral("subject")].toString(), QStringLiteral("Quillfen Vorlen Test PDF Export"));
    EXPECT_EQ(got[QStringLiteral("body")].toString().trimmed(), QStringLiteral("This is the text in your email."));
    const QJsonArray attachments = got[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0][QStringLiteral("filename")].toString(), QStringLiteral("report.pdf"));
    EXPECT_EQ(attachments[0][QStringLiteral("type")].toString(), QStringLiteral("application/pdf"));

    REQUIRE_TOOL("pdfinfo");
    const QString pdf = attachments[0][QStringLiteral("file")].toString();
    const auto info = testtools::run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
        QStringLiteral("-l"), QStringLiteral("2"), pdf});
    ASSERT_EQ(info.exitCode, 0) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+842 x 595 pts"))));
}

TEST_F(PreviewMailTest, ImplicitTlsForConnectionTypeOne)
{
    SmtpTestServer server(SmtpTestServer::Mode::ImplicitTls, *s_certificates, kUser, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    serverSettings(server.port(), 1);
    trustTestCa();
    preview->EMailPDF();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_TRUE(preview->bMailSent) << (prompter.boxes.empty() ? "" : prompter.boxes[0].toStdString());
    ASSERT_EQ(server.events(QStringLiteral("message")).size(), 1);
}

TEST_F(PreviewMailTest, AServerWithoutTlsNeverGetsThePassword)
{
    // Also with the secure switch off: the password only ever travels inside TLS.
    for (const bool secure : {true, false}) {
        SCOPED_TRACE(secure);
        prompter.boxes.clear();
        SmtpTestServer server(SmtpTestServer::Mode::Plain, *s_certificates, kUser, kPassword);
        ASSERT_TRUE(server.isListening()) << server.error().toStdString();
        serverSettings(server.port(), 3, secure);
        trustTestCa();
        preview->EMailPDF();
        ASSERT_TRUE(waitForOutcome());
        EXPECT_FALSE(preview->bMailSent);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        // The reason once: no second "STARTTLS not supported" after it.
        EXPECT_EQ(prompter.boxes[0], QStringLiteral("Server error -1: The mail server 127.0.0.1:%1 offers no secure "
                                                    "connection (STARTTLS); nothing was sent.")
                                         .arg(server.port()));
        EXPECT_EQ(prompter.boxes[0].count(QStringLiteral("STARTTLS")), 1);
        EXPECT_FALSE(server.wire().toUpper().contains("AUTH"));
        expectNoPassword(server.wire());
        EXPECT_TRUE(server.events().isEmpty());
    }
}

TEST_F(PreviewMailTest, RefusedPasswordClosedPortAndUntrustedCertificateAreShown)
{
    {
        SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, kUser, QStringLiteral("other"));
        ASSERT_TRUE(server.isListening()) << server.error().toStdString();
        serverSettings(server.port());
        trustTestCa();
        preview->EMailPDF();
        ASSERT_TRUE(waitForOutcome());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_TRUE(prompter.boxes[0].startsWith(QStringLiteral("Server error 535: "))) << prompter.boxes[0].toStdString();
        EXPECT_EQ(prompter.boxIcons[0], platform::MessageDialogSpec::Icon::Caution);
        EXPECT_FALSE(prompter.boxes[0].contains(kPassword));
        EXPECT_TRUE(server.events(QStringLiteral("message")).isEmpty());
    }
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        prompter.boxes.clear();
        serverSettings(port);
        preview->EMailPDF();
        ASSERT_TRUE(waitForOutcome());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_TRUE(prompter.boxes[0].startsWith(QStringLiteral("Error sending email, error n°: "))) << prompter.boxes[0].toStdString();
        EXPECT_EQ(prompter.boxIcons[0], platform::MessageDialogSpec::Icon::Caution);
    }
    {
        // A new panel that does not trust the test CA: the handshake fails and
        // nothing follows it.
        preview = std::make_unique<PreviewCC>();
        preview->setAddressPrompt([](const QString&) { return std::optional<QString>(kTo); });
        auto doc = std::make_shared<ZRP_Vorlen::Document>();
        doc->AppendPage(makePage(QStringLiteral("M"), 1, QSizeF(612, 792)));
        preview->ctlViewer()->setDocument(doc);
        SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, kUser, kPassword);
        ASSERT_TRUE(server.isListening()) << server.error().toStdString();
        prompter.boxes.clear();
        serverSettings(server.port());
        preview->EMailPDF();
        ASSERT_TRUE(waitForOutcome());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_TRUE(prompter.boxes[0].startsWith(QStringLiteral("Server error -1: "))) << prompter.boxes[0].toStdString();
        EXPECT_TRUE(server.events(QStringLiteral("auth")).isEmpty());
        expectNoPassword(server.wire());
    }
}

TEST_F(PreviewMailTest, ChecksBeforeAnythingIsSent)
{
    const QString missing = QStringLiteral("EMail Error | Use Preferences to fill in EMail Server Details.");
    const QString weak = QStringLiteral(
        "Connection Type Failure | The security settings you have selected for your mail server are no longer "
        "considered secure. Please select a new connection type from the preferences window.");

    store.entries.clear(); // no password either
    restart();
    loadAndSettle();
    preview->EMailPDF();
    EXPECT_EQ(dialogTexts(), QStringList{missing});
    EXPECT_TRUE(presets.isEmpty());

    restart();
    store.entries.insert(QStringLiteral("Kestrome/ServerPassword"), winPreferences::encodePassword(kPassword));
    loadAndSettle();
    for (const qint64 type : {0, 2}) {
        prompter.dialogs.clear();
        serverSettings(2525, type, true);
        preview->EMailPDF();
        EXPECT_EQ(dialogTexts(), QStringList{weak});
    }
    EXPECT_EQ(preferencesShown, 2);

    prompter.dialogs.clear();
    serverSettings(0);
    preview->EMailPDF();
    EXPECT_EQ(dialogTexts(), QStringList{missing});
    EXPECT_EQ(preferencesShown, 2);
    EXPECT_TRUE(presets.isEmpty());

    // Cancel in the prompt: the stored address stays.
    prompter.dialogs.clear();
    serverSettings(2525);
    PreferencesModule::SetPref(QStringLiteral("LastEMailAddress"), QStringLiteral("String"), QStringLiteral("keep@example.org"));
    answer = std::nullopt;
    preview->EMailPDF();
    EXPECT_EQ(presets, QStringList{QStringLiteral("keep@example.org")});
    EXPECT_EQ(PreferencesModule::GetPref(QStringLiteral("LastEMailAddress")).toString(), QStringLiteral("keep@example.org"));

    // No document: the address is stored, nothing is sent or shown.
    answer = QStringLiteral("new@example.org");
    preview->ctlViewer()->setDocument(nullptr);
    preview->EMailPDF();
    EXPECT_EQ(PreferencesModule::GetPref(QStringLiteral("LastEMailAddress")).toString(), QStringLiteral("new@example.org"));
    EXPECT_FALSE(preview->sock_email()->isBusy());
    QTest::qWait(100);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(prompter.dialogs.empty());
}

TEST_F(PreviewMailTest, AnAddressWithALineBreakIsRefusedBeforeConnecting)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, kUser, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    serverSettings(server.port());
    trustTestCa();
    answer = QStringLiteral("boss@example.org\r\nBcc: spy@example.org");
    preview->EMailPDF();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_FALSE(preview->bMailSent);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].startsWith(QStringLiteral("Server error -1: "))) << prompter.boxes[0].toStdString();
    EXPECT_TRUE(server.wire().isEmpty());
}

// Company servers often have logins that are no addresses: the login is the
// sender, and the server, not the program, decides whether it may send.
TEST_F(PreviewMailTest, ALoginThatIsNoAddressSendsTheReport)
{
    const QString login = QStringLiteral("jdoe");
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, login, kPassword);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    serverSettings(server.port(), 5, true, login);
    trustTestCa();
    preview->EMailPDF();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_TRUE(preview->bMailSent) << (prompter.boxes.empty() ? "" : prompter.boxes[0].toStdString());
    const auto auths = server.events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 1);
    EXPECT_EQ(auths[0][QStringLiteral("login")].toString(), login);
    const auto messages = server.events(QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][QStringLiteral("mail_from")].toString(), login);
    EXPECT_EQ(messages[0][QStringLiteral("from")].toString(), login);
    EXPECT_EQ(messages[0][QStringLiteral("rcpt_tos")].toArray(), QJsonArray{kTo});

    // A login with a line break is refused before connecting, and the text
    // names the sender.
    prompter.boxes.clear();
    serverSettings(server.port(), 5, true, QStringLiteral("jdoe\r\nRCPT TO:<spy@example.org>"));
    preview->EMailPDF();
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].startsWith(QStringLiteral("Server error -1: The sender address \"jdoe\\r\\nRCPT")))
        << prompter.boxes[0].toStdString();
    EXPECT_FALSE(server.wire().contains("spy@example.org"));
    EXPECT_EQ(server.events(QStringLiteral("message")).size(), 1);
}

namespace {
// Types a text key by key, letters outside ASCII as the keyboard sends them.
void type(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// A PDF without the moments cairo stamps into it, which differ between two
// writes of the same document.
QByteArray withoutDates(QByteArray pdf)
{
    static const QRegularExpression date(QStringLiteral("\\(D:[0-9]{14}[^)]*\\)"));
    return QString::fromLatin1(pdf).replace(date, QStringLiteral("(D:)")).toLatin1();
}
} // namespace

// The settings as a user gives them: typed into the preferences window, which
// keeps the password in its encoded form, and a server that takes only the
// real password. In the run that typed them and in the next one, where the
// password comes back from the credential store.
TEST_F(PreviewMailTest, SettingsTypedInThePreferencesWindowLogInAndThePdfArrivesWhole)
{
    const QString login = QStringLiteral("jdoe");
    const QString typed = QStringLiteral("p\u00e4ss w0rd+/=");  // non-ASCII and Base64's own characters
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, *s_certificates, login, typed);
    ASSERT_TRUE(server.isListening()) << server.error().toStdString();
    trustTestCa();
    store.entries.clear();
    restart();
    {
        winPreferences w;
        w.show();
        settle();
        const QList<QLineEdit*> fields = w.findChildren<QLineEdit*>();  // address, port, user, password
        ASSERT_EQ(fields.size(), 4);
        type(fields[0], QStringLiteral("127.0.0.1"));
        type(fields[1], QString::number(server.port()));
        type(fields[2], login);
        type(fields[3], typed);
        w.chkUseSecureConnection()->click();
        EXPECT_EQ(w.findChild<QComboBox*>()->currentText(), QStringLiteral("TLS v1.2"));
        w.ccOKCancelInstance()->pbLeft()->click();
        ASSERT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(PreferencesModule::GetPref(QStringLiteral("ServerPassword")).toString(), winPreferences::encodePassword(typed));

    // The PDF as the panel writes it, to compare with what arrives.
    ZRP_VorlenDynaPDF::Renderer local;
    ZRP_Vorlen::View view;
    view.ViewLeft = 0;
    view.ViewTop = 0;
    view.Scale = 1.0;
    preview->ctlViewer()->Document()->Render(&local, view);
    ASSERT_FALSE(local.m_sBuffer.isEmpty());

    for (const bool nextRun : {false, true}) {
        SCOPED_TRACE(nextRun ? "next run" : "same run");
        if (nextRun) {
            settle();
            EXPECT_EQ(store.entries.value(QStringLiteral("Kestrome/ServerPassword")), winPreferences::encodePassword(typed));
            restart();  // the password now comes from the credential store, in the background
        }
        prompter.boxes.clear();
        preview->bMailSent = false;
        preview->EMailPDF();
        ASSERT_TRUE(waitForOutcome());
        EXPECT_TRUE(preview->bMailSent) << (prompter.boxes.empty() ? "" : prompter.boxes[0].toStdString());

        const auto auths = server.events(QStringLiteral("auth"));
        ASSERT_EQ(auths.size(), nextRun ? 2 : 1);
        EXPECT_EQ(auths.back()[QStringLiteral("login")].toString(), login);
        EXPECT_EQ(auths.back()[QStringLiteral("password")].toString(), typed);
        EXPECT_TRUE(auths.back()[QStringLiteral("ok")].toBool());
        const auto messages = server.events(QStringLiteral("message"));
        ASSERT_EQ(messages.size(), nextRun ? 2 : 1);
        EXPECT_TRUE(messages.back()[QStringLiteral("tls")].toBool());
        EXPECT_TRUE(messages.back()[QStringLiteral("defects")].toArray().isEmpty());
        const QJsonArray attachments = messages.back()[QStringLiteral("attachments")].toArray();
        ASSERT_EQ(attachments.size(), 1);
        const QByteArray arrived = server.file(attachments[0][QStringLiteral("file")].toString());
        EXPECT_TRUE(arrived.startsWith("%PDF-"));
        EXPECT_TRUE(arrived.trimmed().endsWith("%%EOF"));
        EXPECT_EQ(arrived.size(), local.m_sBuffer.size());
        EXPECT_TRUE(withoutDates(arrived) == withoutDates(local.m_sBuffer));
    }
}
