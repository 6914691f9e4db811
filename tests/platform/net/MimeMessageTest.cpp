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
    const struct {
        const char* what;
        std::function<void(MimeMessage&)> spoil;
    } cases[] = {
        {"subject CR LF", [](MimeMessage& m) { m.subject = QStringLiteral("Report\r\nBcc: all@example.org"); }},
        {"subject LF", [](MimeMessage& m) { m.subject = QStringLiteral("Report\nX: y"); }},
        {"subject CR", [](MimeMessage& m) { m.subject = QStringLiteral("Report\rX: y"); }},
        {"recipient LF", [](MimeMessage& m) { m.to[0].address = QStringLiteral("you@example.org\nBcc: x@y.z"); }},
        {"recipient name", [](MimeMessage& m) { m.to[0].name = QStringLiteral("You\r\nBcc: x@y.z"); }},
        {"recipient list", [](MimeMessage& m) { m.to[0].address = QStringLiteral("a@b.c, d@e.f"); }},
        {"recipient angle", [](MimeMessage& m) { m.to[0].address = QStringLiteral("a@b.c>"); }},
        {"no recipient", [](MimeMessage& m) { m.to.clear(); }},
        {"sender", [](MimeMessage& m) { m.from.address = QStringLiteral("me"); }},
        {"file name", [](MimeMessage& m) { m.attachments[0].fileName = QStringLiteral("a.pdf\r\nContent-Type: text/html"); }},
        {"mime type", [](MimeMessage& m) { m.attachments[0].mimeType = "application/pdf\r\nX: y"; }},
        {"mime type parameter", [](MimeMessage& m) { m.attachments[0].mimeType = "text/plain; charset=x"; }},
    };
    for (const auto& c : cases) {
        MimeMessage m = simple();
        c.spoil(m);
        QString error;
        EXPECT_TRUE(m.toBytes(&error).isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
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
