#include "platform/net/MimeMessage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace platform::net;

namespace {

// Decodes a header made of encoded words (folded with CR LF and a blank).
QString decodeWords(const QByteArray& header)
{
    QString out;
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    QByteArray bytes;
    auto it = word.globalMatch(QString::fromLatin1(header));
    while (it.hasNext())
        bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    return QString::fromUtf8(bytes);
}

MimeMessage simple()
{
    MimeMessage m;
    m.from = {QStringLiteral("me@example.org"), QString()};
    m.to = {{QStringLiteral("you@example.org"), QString()}};
    m.subject = QStringLiteral("Report");
    m.textBody = QStringLiteral("Hello");
    m.attachments << MimeAttachment{QStringLiteral("report.pdf"), "application/pdf", QByteArray(1000, 'x')};
    return m;
}

} // namespace

TEST(MimeMessage, EncodedWordsStayShortAndNeverSplitACharacter)
{
    EXPECT_EQ(encodeHeaderText(QStringLiteral("Plain subject")), QByteArray("Plain subject"));
    const QString text = QStringLiteral("Zeiten für März ") + QString(30, QChar(0x00FC)) + QStringLiteral(" 📊📊📊 ") +
        QString(20, QChar(0x4E2D));
    const QByteArray encoded = encodeHeaderText(text);
    const QList<QByteArray> words = encoded.split('\n');
    EXPECT_GT(words.size(), 2);
    for (QByteArray w : words) {
        w = w.trimmed();
        EXPECT_LE(w.size(), 60) << w.constData();
        EXPECT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?="));
        // Each word decodes to whole characters on its own.
        const QByteArray payload = QByteArray::fromBase64(w.mid(10, w.size() - 12));
        EXPECT_FALSE(QString::fromUtf8(payload).contains(QChar::ReplacementCharacter)) << w.constData();
    }
    EXPECT_EQ(decodeWords(encoded), text);
    // A control character is no plain ASCII either.
    EXPECT_TRUE(encodeHeaderText(QStringLiteral("tab\there")).startsWith("=?UTF-8?B?"));
}

TEST(MimeMessage, Base64LinesEndWithCrLf)
{
    const QByteArray data(1000, '\xff');
    const QByteArray lines = base64Lines(data);
    const QList<QByteArray> parts = lines.split('\n');
    ASSERT_EQ(parts.last(), QByteArray());
    for (int i = 0; i + 1 < parts.size(); ++i) {
        EXPECT_TRUE(parts[i].endsWith('\r'));
        EXPECT_LE(parts[i].size(), 77);
        if (i + 2 < parts.size()) {
            EXPECT_EQ(parts[i].size(), 77);
        }
    }
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(lines).replace("\r\n", "")), data);
    EXPECT_EQ(base64Lines(QByteArray()), QByteArray());
}

TEST(MimeMessage, HeaderValuesWithLineBreaksAndBadAddressesAreRefused)
{
    // Each refusal names the field that is wrong.
    const struct {
        const char* what;
        std::function<void(MimeMessage&)> spoil;
        const char* field;
    } cases[] = {
        {"subject CR LF", [](MimeMessage& m) { m.subject = QStringLiteral("Report\r\nBcc: all@example.org"); }, "subject"},
        {"subject LF", [](MimeMessage& m) { m.subject = QStringLiteral("Report\nX: y"); }, "subject"},
        {"subject CR", [](MimeMessage& m) { m.subject = QStringLiteral("Report\rX: y"); }, "subject"},
        {"recipient LF", [](MimeMessage& m) { m.to[0].address = QStringLiteral("you@example.org\nBcc: x@y.z"); }, "recipient address"},
        {"recipient name", [](MimeMessage& m) { m.to[0].name = QStringLiteral("You\r\nBcc: x@y.z"); }, "display name of the recipient \"you@example.org\""},
        {"recipient list", [](MimeMessage& m) { m.to[0].address = QStringLiteral("a@b.c, d@e.f"); }, "recipient address"},
        {"recipient angle", [](MimeMessage& m) { m.to[0].address = QStringLiteral("a@b.c>"); }, "recipient address"},
        {"recipient login", [](MimeMessage& m) { m.to[0].address = QStringLiteral("jdoe"); }, "recipient address"},
        {"no recipient", [](MimeMessage& m) { m.to.clear(); }, "no recipient"},
        {"no sender", [](MimeMessage& m) { m.from.address.clear(); }, "no sender"},
        {"sender LF", [](MimeMessage& m) { m.from.address = QStringLiteral("me\nBcc: x@y.z"); }, "sender address"},
        {"sender CR", [](MimeMessage& m) { m.from.address = QStringLiteral("me\rRCPT TO:<x@y.z>"); }, "sender address"},
        {"sender NUL", [](MimeMessage& m) { m.from.address = QStringLiteral("me") + QChar(0) + QStringLiteral("x"); }, "sender address"},
        {"sender angle", [](MimeMessage& m) { m.from.address = QStringLiteral("me> SIZE=1"); }, "sender address"},
        {"sender angle open", [](MimeMessage& m) { m.from.address = QStringLiteral("<me"); }, "sender address"},
        {"sender blank", [](MimeMessage& m) { m.from.address = QStringLiteral("j doe"); }, "sender address"},
        {"sender tab", [](MimeMessage& m) { m.from.address = QStringLiteral("j\tdoe"); }, "sender address"},
        {"sender name", [](MimeMessage& m) { m.from.name = QStringLiteral("Me\r\nBcc: x@y.z"); }, "sender's display name"},
        {"file name", [](MimeMessage& m) { m.attachments[0].fileName = QStringLiteral("a.pdf\r\nContent-Type: text/html"); }, "attachment name"},
        {"mime type", [](MimeMessage& m) { m.attachments[0].mimeType = "application/pdf\r\nX: y"; }, "attachment type"},
        {"mime type parameter", [](MimeMessage& m) { m.attachments[0].mimeType = "text/plain; charset=x"; }, "attachment type"},
    };
    for (const auto& c : cases) {
        MimeMessage m = simple();
        c.spoil(m);
        QString error;
        EXPECT_TRUE(m.toBytes(&error).isEmpty()) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.field))) << c.what << ": " << error.toStdString();
        // A valid address is not blamed for a bad name.
        if (QByteArray(c.field).contains("display name")) {
            EXPECT_FALSE(error.contains(QLatin1String("not a valid"))) << error.toStdString();
        }
    }

    QString error;
    const QByteArray good = simple().toBytes(&error);
    ASSERT_FALSE(good.isEmpty()) << error.toStdString();
    const qsizetype headerEnd = good.indexOf("\r\n\r\n");
    const QByteArray headers = good.left(headerEnd);
    EXPECT_TRUE(headers.contains("\r\nSubject: Report\r\n"));
    EXPECT_TRUE(headers.contains("\r\nMIME-Version: 1.0\r\n"));
    EXPECT_TRUE(headers.contains("Content-Type: multipart/mixed; boundary=\""));
    EXPECT_TRUE(good.contains("Content-Disposition: attachment; filename=\"report.pdf\"\r\n"));
    EXPECT_TRUE(good.endsWith("--\r\n"));
}

// A login is a sender on many company servers; the server judges it.
TEST(MimeMessage, ASenderThatIsALoginIsSentAsItIs)
{
    for (const QString& login : {QStringLiteral("jdoe"), QStringLiteral("CORP\\jdoe"), QStringLiteral("jörg"),
                                 QStringLiteral("me@example.org")}) {
        SCOPED_TRACE(login.toStdString());
        MimeMessage m = simple();
        m.from = {login, QString()};
        QString error;
        const QByteArray bytes = m.toBytes(&error);
        ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
        const QByteArray headers = bytes.left(bytes.indexOf("\r\n\r\n") + 2);
        EXPECT_TRUE(headers.contains("\r\nFrom: " + login.toUtf8() + "\r\n")) << headers.constData();
        // The Message-ID stays one id: a domain after the "@", whatever the login.
        static const QRegularExpression id(QStringLiteral("\r\nMessage-ID: <[0-9a-f]{32}@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*>\r\n"));
        EXPECT_TRUE(id.match(QString::fromUtf8(headers)).hasMatch()) << headers.constData();
        EXPECT_EQ(isUsableSender(login), true);
    }
    EXPECT_TRUE(simple().toBytes().contains("@example.org>\r\n")); // an address's own domain
}

namespace {

// The header fields of a message, unfolded (a CR LF before a blank removed).
QString unfoldedField(const QByteArray& message, const QByteArray& name)
{
    QByteArray headers = message.left(message.indexOf("\r\n\r\n") + 2);
    const qsizetype at = headers.indexOf("\r\n" + name + ": ");
    if (at < 0)
        return QString();
    qsizetype end = at + 2;
    while ((end = headers.indexOf("\r\n", end)) >= 0 && end + 2 < headers.size()
           && (headers[end + 2] == ' ' || headers[end + 2] == '\t'))
        end += 2;
    QByteArray field = headers.mid(at + 2, end - at - 2);
    field.replace("\r\n", "");
    return QString::fromUtf8(field.mid(name.size() + 2));
}

} // namespace

TEST(MimeMessage, LongHeadersAreFoldedWithinTheLineLimit)
{
    QString words;
    for (int i = 0; words.size() < 1500; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    words = words.trimmed();
    const QString run(1200, QLatin1Char('x'));
    const QString longRun = QStringLiteral("Report ") + QString(950, QLatin1Char('y')) + QStringLiteral(" end");
    const QString umlauts = QString(700, QChar(0x00FC));

    const struct {
        const char* what;
        QString subject;
        bool plain;      // stays readable text, folded at its blanks
        bool shortLines; // every line within 78
    } cases[] = {
        {"words", words, true, true},
        {"a run without blanks", run, false, true},
        {"a run longer than a line may hold", longRun, false, true},
        {"not ASCII", umlauts, false, true},
        {"short", QStringLiteral("Quillfen Vorlen Test PDF Export"), true, true},
        {"a long word among short ones", QStringLiteral("see ") + QString(120, QLatin1Char('z')) + QStringLiteral(" here"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MimeMessage m = simple();
        m.subject = c.subject;
        m.to[0].name = words; // a long display name as well
        m.attachments[0].fileName = words.left(1100) + QStringLiteral(".pdf");
        QString error;
        const QByteArray bytes = m.toBytes(&error);
        ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
        const QByteArray headers = bytes.left(bytes.indexOf("\r\n\r\n"));
        for (const QByteArray& line : bytes.split('\n'))
            EXPECT_LE(line.size(), 999) << line.left(60).constData(); // 998 and the CR
        for (const QByteArray& line : headers.split('\n')) {
            if (c.shortLines) {
                EXPECT_LE(line.size(), 79) << line.constData();
            }
            EXPECT_FALSE(line.trimmed().isEmpty()) << "a header line of blanks alone";
        }
        const QString subject = unfoldedField(bytes, "Subject");
        if (c.plain) {
            EXPECT_EQ(subject, c.subject);
        } else {
            EXPECT_TRUE(subject.startsWith(QStringLiteral("=?UTF-8?B?"))) << subject.left(40).toStdString();
            EXPECT_EQ(decodeWords(subject.toLatin1()), c.subject);
        }
        EXPECT_EQ(unfoldedField(bytes, "To"), QLatin1Char('"') + words + QStringLiteral("\" <you@example.org>"));
        EXPECT_TRUE(bytes.contains("Content-Disposition: attachment; filename=\"word0 word1"));
    }
}
