#include "platform/net/MimeMessage.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace platform::net {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

bool isPrintableAscii(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

// RFC 5322 date: "Thu, 07 Mar 2024 14:05:09 +0100", in English.
QByteArray mailDate(const QDateTime& when)
{
    const QDateTime d = when.isValid() ? when : QDateTime::currentDateTime();
    const QLocale c = QLocale::c();
    const int offset = d.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(d, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::global()->bounded(256));
    return raw.toHex();
}

// A display name: a quoted string when it is ASCII, encoded words otherwise.
QByteArray displayName(const QString& name)
{
    if (isPrintableAscii(name)) {
        QByteArray quoted = name.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + quoted + '"';
    }
    return encodeHeaderText(name);
}

QByteArray mailbox(const MailAddress& a)
{
    if (a.name.isEmpty())
        return a.address.toLatin1();
    // After encoded words the address goes on a line of its own.
    const char* gap = isPrintableAscii(a.name) ? " <" : "\r\n <";
    return displayName(a.name) + gap + a.address.toLatin1() + '>';
}

QByteArray mailboxList(const QList<MailAddress>& list)
{
    QByteArray out;
    for (const MailAddress& a : list) {
        if (!out.isEmpty())
            out += ",\r\n ";
        out += mailbox(a);
    }
    return out;
}

// "; name=value" with the value as a quoted string; a value that is not
// ASCII goes as encoded words inside the quotes, on lines of their own.
QByteArray parameter(const char* name, const QString& value)
{
    if (isPrintableAscii(value)) {
        QByteArray quoted = value.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return QByteArray("; ") + name + "=\"" + quoted + '"';
    }
    return QByteArray(";\r\n ") + name + "=\"" + encodeHeaderText(value) + '"';
}

bool isMimeType(const QByteArray& type)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    return pattern.match(QString::fromLatin1(type)).hasMatch();
}

} // namespace

QByteArray base64Lines(const QByteArray& data, int lineLength)
{
    if (lineLength < 4)
        lineLength = 76;
    lineLength -= lineLength % 4;
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + (encoded.size() / lineLength + 1) * 2);
    for (qsizetype i = 0; i < encoded.size(); i += lineLength) {
        out += encoded.mid(i, lineLength);
        out += kCrLf;
    }
    return out;
}

QByteArray encodeHeaderText(const QString& text)
{
    if (isPrintableAscii(text))
        return text.toLatin1();
    // Words of at most 60 characters (36 bytes of UTF-8, 48 in Base64, cut
    // between characters), so that a header line holding one stays within 76
    // characters with its field name or parameter name before it.
    constexpr qsizetype kMaxBytes = 36;
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        const QByteArray character = text.mid(i, length).toUtf8();
        if (chunk.size() + character.size() > kMaxBytes)
            flush();
        chunk += character;
        i += length - 1;
    }
    flush();
    return out;
}

bool isSafeHeaderValue(const QString& text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    return true;
}

bool isPlainMailAddress(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1 || address.size() > 320)
        return false;
    for (QChar c : address) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u == 0x7F || u > 0x7E)
            return false;
        if (QStringLiteral("<>,;\"()[]\\").contains(c))
            return false;
    }
    return true;
}

QStringList MimeMessage::recipients() const
{
    QStringList out;
    for (const MailAddress& a : to)
        out << a.address;
    for (const MailAddress& a : cc)
        out << a.address;
    return out;
}

QByteArray MimeMessage::toBytes(QString* error) const
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    auto checkBox = [](const MailAddress& a) {
        return isPlainMailAddress(a.address) && isSafeHeaderValue(a.name);
    };
    if (!checkBox(from))
        return refuse(QStringLiteral("The sender address \"%1\" is not a valid e-mail address.").arg(from.address.simplified()));
    if (to.isEmpty() && cc.isEmpty())
        return refuse(QStringLiteral("The message has no recipient."));
    for (const QList<MailAddress>* list : {&to, &cc})
        for (const MailAddress& a : *list)
            if (!checkBox(a))
                return refuse(QStringLiteral("The recipient address \"%1\" is not a valid e-mail address.").arg(a.address.simplified()));
    if (!isSafeHeaderValue(subject))
        return refuse(QStringLiteral("The subject must be one line."));
    for (const MimeAttachment& att : attachments) {
        if (!isSafeHeaderValue(att.fileName) || att.fileName.isEmpty())
            return refuse(QStringLiteral("The attachment name \"%1\" is not usable.").arg(att.fileName.simplified()));
        if (!isMimeType(att.mimeType))
            return refuse(QStringLiteral("The attachment type \"%1\" is not a MIME type.").arg(QString::fromLatin1(att.mimeType).simplified()));
    }

    // The text in CR LF lines, as UTF-8 in Base64 unless it is short-lined ASCII.
    QString text = textBody;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray textPart;
    bool plain = true;
    for (QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) || c.unicode() > 0x7E)
            plain = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (line.size() > 998)
            plain = false;

    QByteArray boundary;
    for (;;) {
        boundary = "=_Kestrome_" + randomHex(10);
        if (!plain || !text.toLatin1().contains(boundary))
            break;
    }

    QByteArray out;
    out += "Date: " + mailDate(date) + kCrLf;
    out += "From: " + mailbox(from) + kCrLf;
    if (!to.isEmpty())
        out += "To: " + mailboxList(to) + kCrLf;
    if (!cc.isEmpty())
        out += "Cc: " + mailboxList(cc) + kCrLf;
    out += "Subject: " + encodeHeaderText(subject) + kCrLf;
    const QString domain = from.address.mid(from.address.lastIndexOf(QLatin1Char('@')) + 1);
    out += "Message-ID: <" + randomHex(16) + '@' + domain.toLatin1() + '>' + kCrLf;
    out += "MIME-Version: 1.0" + kCrLf;
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrLf;
    out += kCrLf;
    out += "This is a message in MIME format." + kCrLf;

    out += "--" + boundary + kCrLf;
    if (plain) {
        out += "Content-Type: text/plain; charset=us-ascii" + kCrLf;
        out += "Content-Transfer-Encoding: 7bit" + kCrLf + kCrLf;
        out += lines.join(QStringLiteral("\r\n")).toLatin1() + kCrLf;
    } else {
        out += "Content-Type: text/plain; charset=UTF-8" + kCrLf;
        out += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
        out += base64Lines(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
    for (const MimeAttachment& att : attachments) {
        out += "--" + boundary + kCrLf;
        out += "Content-Type: " + att.mimeType + parameter("name", att.fileName) + kCrLf;
        out += "Content-Transfer-Encoding: base64" + kCrLf;
        out += "Content-Disposition: attachment" + parameter("filename", att.fileName) + kCrLf + kCrLf;
        out += base64Lines(att.data);
    }
    out += "--" + boundary + "--" + kCrLf;
    return out;
}

} // namespace platform::net
