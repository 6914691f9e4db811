#include "platform/net/MimeMessage.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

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

// Header lines are folded at blanks only, so a run of text without one is
// never cut: a run longer than this goes as encoded words instead, which
// keeps every header line within the 998 characters a line may have.
constexpr qsizetype kLongestPlainRun = 900;

// Printable ASCII that folding can keep under the line limit.
bool staysPlain(const QString& text)
{
    if (!isPrintableAscii(text))
        return false;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == QLatin1Char(' ') ? 0 : run + 1;
        if (run > kLongestPlainRun)
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One header field folded as RFC 5322 wants it: each line of the field (it
// may hold folds already) is broken before a blank, so that lines keep to
// 78 characters where a blank allows it. Folding only inserts CR LF before a
// blank that follows text and is followed by text, so unfolding gives back
// the field as it was and no line is made of blanks alone. Nothing is broken
// inside the field name.
QByteArray foldHeader(const QByteArray& field)
{
    constexpr qsizetype kSoftLimit = 78;
    QByteArray out;
    const QList<QByteArray> lines = field.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r'))
            line.chop(1);
        if (n > 0)
            out += "\r\n";
        // The first place a fold may go: after the field name's colon, or
        // after the leading blanks of a continuation line.
        qsizetype from = 0;
        if (n == 0) {
            from = line.indexOf(':') + 1;
        }
        while (line.size() > kSoftLimit) {
            // Each line keeps some text of its own.
            qsizetype text = from;
            while (text < line.size() && isBlank(line[text]))
                ++text;
            // The last blank within the limit, or else the first one after it.
            qsizetype best = -1;
            for (qsizetype i = text + 1; i + 1 < line.size(); ++i) {
                if (!isBlank(line[i]) || isBlank(line[i - 1]) || isBlank(line[i + 1]))
                    continue;
                if (i <= kSoftLimit || best < 0)
                    best = i;
                if (i > kSoftLimit)
                    break;
            }
            if (best < 0)
                break;
            out += line.left(best) + "\r\n";
            line = line.mid(best);
            from = 0;
        }
        out += line;
    }
    return out;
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
    if (staysPlain(name)) {
        QByteArray quoted = name.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + quoted + '"';
    }
    return encodeHeaderText(name);
}

QByteArray mailbox(const MailAddress& a)
{
    if (a.name.isEmpty())
        return a.address.toUtf8();
    // After encoded words the address goes on a line of its own.
    const char* gap = staysPlain(a.name) ? " <" : "\r\n <";
    return displayName(a.name) + gap + a.address.toUtf8() + '>';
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
    if (staysPlain(value)) {
        QByteArray quoted = value.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return QByteArray("; ") + name + "=\"" + quoted + '"';
    }
    return QByteArray(";\r\n ") + name + "=\"" + encodeHeaderText(value) + '"';
}

// The right side of the Message-ID: the sender's domain when the sender is
// an address, otherwise this machine's name, or "localhost".
QByteArray messageIdDomain(const QString& sender)
{
    static const QRegularExpression dotAtom(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    const QString domain = sender.mid(sender.lastIndexOf(QLatin1Char('@')) + 1);
    if (sender.contains(QLatin1Char('@')) && dotAtom.match(domain).hasMatch())
        return domain.toLatin1();
    const QString host = QSysInfo::machineHostName();
    if (dotAtom.match(host).hasMatch())
        return host.toLatin1();
    return QByteArrayLiteral("localhost");
}

bool isMimeType(const QByteArray& type)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    return pattern.match(QString::fromLatin1(type)).hasMatch();
}

} // namespace

QString senderProblem(const QString& sender)
{
    QString shown = sender;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n")).remove(QChar(0));
    return QStringLiteral("The sender address \"%1\" cannot be used: it must be 1 to 320 characters long, without blanks, "
                          "line breaks, control characters or angle brackets.")
        .arg(shown.left(80));
}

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
    if (staysPlain(text))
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

bool isUsableSender(const QString& sender)
{
    if (sender.isEmpty() || sender.size() > 320)
        return false;
    for (QChar c : sender) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u == 0x7F || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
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
    // The sender is often a login rather than an address ("jdoe"); the
    // server judges it. Only what would break the header or the SMTP
    // dialogue is refused here.
    if (from.address.isEmpty())
        return refuse(QStringLiteral("The message has no sender."));
    if (!isUsableSender(from.address))
        return refuse(senderProblem(from.address));
    if (!isSafeHeaderValue(from.name))
        return refuse(QStringLiteral("The sender's display name must be one line."));
    if (to.isEmpty() && cc.isEmpty())
        return refuse(QStringLiteral("The message has no recipient."));
    for (const QList<MailAddress>* list : {&to, &cc})
        for (const MailAddress& a : *list) {
            if (!isPlainMailAddress(a.address))
                return refuse(QStringLiteral("The recipient address \"%1\" is not a valid e-mail address.").arg(a.address.simplified()));
            if (!isSafeHeaderValue(a.name))
                return refuse(QStringLiteral("The display name of the recipient \"%1\" must be one line.").arg(a.address));
        }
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
    auto header = [&out](const QByteArray& field) { out += foldHeader(field) + kCrLf; };
    header("Date: " + mailDate(date));
    header("From: " + mailbox(from));
    if (!to.isEmpty())
        header("To: " + mailboxList(to));
    if (!cc.isEmpty())
        header("Cc: " + mailboxList(cc));
    header("Subject: " + encodeHeaderText(subject));
    header("Message-ID: <" + randomHex(16) + '@' + messageIdDomain(from.address) + '>');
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
        header("Content-Type: " + att.mimeType + parameter("name", att.fileName));
        out += "Content-Transfer-Encoding: base64" + kCrLf;
        header("Content-Disposition: attachment" + parameter("filename", att.fileName));
        out += kCrLf;
        out += base64Lines(att.data);
    }
    out += "--" + boundary + "--" + kCrLf;
    return out;
}

} // namespace platform::net
