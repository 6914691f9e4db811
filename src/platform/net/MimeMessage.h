#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform::net {

// One mailbox: an address and an optional display name.
struct MailAddress {
    QString address;
    QString name;
};

struct MimeAttachment {
    QString fileName;
    QByteArray mimeType = "application/octet-stream";
    QByteArray data; // the raw bytes; the message encodes them
};

// An e-mail message built as MIME: multipart/mixed with a plain-text part
// followed by the attachments, each in Base64 with lines of 76 characters.
// Every line ends with CR LF. Header texts that are not plain ASCII (names,
// the subject, attachment file names) go as RFC 2047 encoded words (UTF-8).
class MimeMessage {
public:
    MailAddress from;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QString subject;
    QString textBody;
    QList<MimeAttachment> attachments;
    QDateTime date; // now when null

    // The message as it goes to the server. Empty, with the reason in *error
    // naming the field, when a header value holds a CR or LF (no header can
    // be slipped in that way), a recipient is not one mailbox, the sender is
    // not usable (isUsableSender), or there is no sender or recipient. Header
    // fields are folded at blanks to lines of 78 characters where they allow
    // it; text that cannot be folded within the 998 characters of a line
    // goes as encoded words.
    QByteArray toBytes(QString* error = nullptr) const;
    // The envelope recipients: to and cc, addresses only.
    QStringList recipients() const;
};

// The data in Base64, in lines of at most lineLength characters, each ending
// with CR LF.
QByteArray base64Lines(const QByteArray& data, int lineLength = 76);
// The text for a header: as it is when it is printable ASCII without a run
// of over 900 characters between blanks, otherwise RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters, joined
// by folding (CR LF and a blank) and never splitting a character.
QByteArray encodeHeaderText(const QString& text);
// True when the text can go into a header: no CR, no LF, no NUL.
bool isSafeHeaderValue(const QString& text);
// True when the text is one bare address: no blanks, controls, "<", ">", ",",
// quotes or ";", one "@" with text on both sides.
bool isPlainMailAddress(const QString& address);
// True when the text can be the sender, in the envelope (MAIL FROM) and the
// From header: not empty, at most 320 characters, no blanks, no control
// characters (CR, LF and NUL among them) and no "<" or ">". Anything else is
// the server's to judge: a login such as "jdoe" is a sender on many company
// servers.
bool isUsableSender(const QString& sender);
// The text that says why isUsableSender() refused the sender.
QString senderProblem(const QString& sender);

} // namespace platform::net
