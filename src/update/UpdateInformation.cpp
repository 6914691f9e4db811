#include "update/UpdateInformation.h"
#include "update/HTTPSockets.h"
#include "update/Tembra.h"
#include "update/TembraLocale.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace Tembra {

namespace {
QString defaultNotes()
{
    return QStringLiteral("<b>") + TembraLocale::kNoUpdateInfoMessage() + QStringLiteral("</b>");
}
} // namespace

UpdateInformation::UpdateInformation() = default;

UpdateInformation::UpdateInformation(const Json& json)
{
    JSONToProperties(json, *this);
    for (const QString& name : BinaryNames()) {
        const auto it = json.find(name.toStdString());
        if (it == json.end())
            continue;
        if (it->is_null())
            throw platform::NilObjectException(QStringLiteral("The member ") + name + QStringLiteral(" is nil"));
        if (!it->is_object())
            throw platform::TypeMismatchException(QStringLiteral("The member ") + name + QStringLiteral(" is not an object"));
        mBinaries.emplace_back(name, std::make_shared<BinaryInformation>(BinaryNeedsExecutableName(name), *it));
    }
}

UpdateInformation::~UpdateInformation()
{
    for (HTTPSocketAsync* s : {ImageSocket, ReleaseNotesSocket}) {
        if (s) {
            s->disconnect(this);
            s->Disconnect();
        }
    }
}

void UpdateInformation::setReleaseNotes(const QString& text)
{
    mReleaseNotes = text;
    mReleaseNotesFromURL.clear();
    static const QRegularExpression address(
        QStringLiteral("\\A\\x20*(?|(?:(http[^\\s]+)\\x20*\\R)|(?:<!--\\s*(http[^\\s]*)\\s*-->))([\\s\\S]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = address.match(text);
    if (m.hasMatch()) {
        const QString url = m.captured(1).trimmed();
        const QString rest = m.captured(2).trimmed();
        if (!ReleaseNotesSocket) {
            ReleaseNotesSocket = new HTTPSocketAsync(this);
            connect(ReleaseNotesSocket, &HTTPSocketAsync::PageReceived, this, &UpdateInformation::onReleaseNotes);
        }
        ReleaseNotesSocket->Get(url);
        mReleaseNotes = rest;
        return;
    }
    if (text.trimmed().isEmpty())
        mReleaseNotes = defaultNotes();
}

void UpdateInformation::onReleaseNotes(const QString&, qint64 status, const QByteArray& body)
{
    if (status == 404 || body.trimmed().isEmpty())
        return;
    static const QRegularExpression charset(QStringLiteral("<meta charset *= *[\"']([^\"']+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charset.match(QString::fromLatin1(body));
    QString text;
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).trimmed().toLatin1().constData());
        if (decoder.isValid())
            text = decoder.decode(body);
    }
    if (text.isEmpty())
        text = QString::fromUtf8(body);
    if (text.trimmed().isEmpty())
        return;
    mReleaseNotesFromURL = text;
    Q_EMIT ReleaseNotesReceived(this);
}

QImage UpdateInformation::Image()
{
    if (!mImage.isNull())
        return mImage;
    const QString url = ImageURL.trimmed();
    if (url.isEmpty() || url == mImageFailedFor)
        return QImage();
    if (ImageSocket && ImageSocket->IsRunning())
        return QImage();
    if (!ImageSocket) {
        ImageSocket = new HTTPSocketAsync(this);
        connect(ImageSocket, &HTTPSocketAsync::PageReceived, this, &UpdateInformation::onImage);
        connect(ImageSocket, &HTTPSocketAsync::Error, this, [this](const QString&, qint64) { mImageFailedFor = ImageURL.trimmed(); });
    }
    ImageSocket->Get(url);
    return QImage();
}

void UpdateInformation::onImage(const QString& url, qint64 status, const QByteArray& body)
{
    if (status == 404 || body.isEmpty()) {
        mImageFailedFor = ImageURL.trimmed();
        return;
    }
    QImage image;
    if (!image.loadFromData(body)) {
        // Remembered, so that the window's next read does not ask again.
        mImageFailedFor = ImageURL.trimmed();
        return;
    }
    mImage = image;
    Q_EMIT ImageReceived(this);
}

QStringList UpdateInformation::BinaryNames()
{
    return {QStringLiteral("MacBinary"), QStringLiteral("WindowsBinary"), QStringLiteral("LinuxBinary"),
            QStringLiteral("WindowsBinary64bit"), QStringLiteral("LinuxBinary64bit")};
}

bool UpdateInformation::BinaryNeedsExecutableName(const QString& name)
{
    return name.left(3).compare(QLatin1String("Mac"), Qt::CaseInsensitive) != 0;
}

std::shared_ptr<BinaryInformation> UpdateInformation::Binary(const QString& name) const
{
    for (const auto& [key, binary] : mBinaries)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return binary;
    return nullptr;
}

std::shared_ptr<BinaryInformation> UpdateInformation::FetchBinary(const QString& name)
{
    if (auto b = Binary(name))
        return b;
    auto b = std::make_shared<BinaryInformation>(BinaryNeedsExecutableName(name));
    mBinaries.emplace_back(name, b);
    return b;
}

void UpdateInformation::RemoveBinary(const QString& name)
{
    for (auto it = mBinaries.begin(); it != mBinaries.end(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            mBinaries.erase(it);
            return;
        }
    }
}

// This program is built for Linux: its binaries are the Linux ones.
std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinary32bit() const
{
    return Binary(QStringLiteral("LinuxBinary"));
}

std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinary64bit() const
{
    return Binary(QStringLiteral("LinuxBinary64bit"));
}

std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinaryAny() const
{
    if (auto b = PlatformBinary64bit())
        return b;
    return PlatformBinary32bit();
}

std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinarySameBitness() const
{
    return sizeof(void*) == 8 ? PlatformBinary64bit() : PlatformBinary32bit();
}

qint64 UpdateInformation::StageCode() const
{
    for (const QChar c : Version) {
        const QChar l = c.toLower();
        if (l == QLatin1Char('d'))
            return 0;
        if (l == QLatin1Char('a'))
            return 1;
        if (l == QLatin1Char('b'))
            return 2;
    }
    return 3;
}

double UpdateInformation::VersionAsDouble() const
{
    return VersionToDouble(Version);
}

std::vector<PropertyInfo> UpdateInformation::Properties() const
{
    std::vector<PropertyInfo> list = Information::Properties();
    auto text = [](const char* name, QString UpdateInformation::*field) {
        PropertyInfo p;
        p.name = QLatin1String(name);
        p.typeName = QStringLiteral("String");
        p.get = [field](const Information& r) { return QVariant(static_cast<const UpdateInformation&>(r).*field); };
        p.set = [field](Information& r, const QVariant& v) { static_cast<UpdateInformation&>(r).*field = v.toString(); };
        return p;
    };
    auto flag = [](const char* name, bool UpdateInformation::*field) {
        PropertyInfo p;
        p.name = QLatin1String(name);
        p.typeName = QStringLiteral("Boolean");
        p.get = [field](const Information& r) { return QVariant(static_cast<const UpdateInformation&>(r).*field); };
        p.set = [field](Information& r, const QVariant& v) { static_cast<UpdateInformation&>(r).*field = v.toBool(); };
        return p;
    };
    list.push_back(text("AppName", &UpdateInformation::AppName));
    PropertyInfo scale;
    scale.name = QStringLiteral("ImageScale");
    scale.typeName = QStringLiteral("Int64");
    scale.get = [](const Information& r) { return QVariant(static_cast<const UpdateInformation&>(r).ImageScale); };
    scale.set = [](Information& r, const QVariant& v) { static_cast<UpdateInformation&>(r).ImageScale = v.toLongLong(); };
    list.push_back(scale);
    list.push_back(text("ImageURL", &UpdateInformation::ImageURL));
    list.push_back(text("MinimumRequiredVersion", &UpdateInformation::MinimumRequiredVersion));
    PropertyInfo notes;
    notes.name = QStringLiteral("ReleaseNotes");
    notes.typeName = QStringLiteral("String");
    notes.computed = true;
    notes.get = [](const Information& r) { return QVariant(static_cast<const UpdateInformation&>(r).mReleaseNotes); };
    notes.set = [](Information& r, const QVariant& v) { static_cast<UpdateInformation&>(r).setReleaseNotes(v.toString()); };
    list.push_back(notes);
    list.push_back(flag("RequiresPayment", &UpdateInformation::RequiresPayment));
    list.push_back(flag("UseTransparency", &UpdateInformation::UseTransparency));
    list.push_back(text("Version", &UpdateInformation::Version));
    return list;
}

Json UpdateInformation::ConvertToJSON() const
{
    Json out = Information::ConvertToJSON();
    for (const QString& name : BinaryNames())
        if (auto b = Binary(name))
            out[name.toStdString()] = b->ToJSON();
    return out;
}

QVariant UpdateInformation::GetByName(const QString& name) const
{
    for (const PropertyInfo& p : Properties())
        if (p.name.compare(name, Qt::CaseInsensitive) == 0 && p.get)
            return p.get(*this);
    throw platform::KeyNotFoundException(QStringLiteral("No such property: ") + name);
}

void UpdateInformation::SetByName(const QString& name, const QVariant& value)
{
    for (const PropertyInfo& p : Properties()) {
        if (p.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!p.set)
            throw platform::UnsupportedOperationException(QStringLiteral("The property is read-only: ") + name);
        if (p.typeName == QLatin1String("Boolean") && value.typeId() == QMetaType::QString
            && value.toString().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            p.set(*this, true);
        else
            p.set(*this, value);
        return;
    }
    throw platform::KeyNotFoundException(QStringLiteral("No such property: ") + name);
}

bool UpdateInformation::IsInvalid(QString& reason)
{
    static const QRegularExpression version(QStringLiteral("\\A\\d+(\\.\\d+){0,2}(?:[dab]\\d+|\\x20\\(\\d+\\))?\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!version.match(Version).hasMatch()) {
        reason = TembraLocale::kVersionMustBeInFormReason()
                 + QStringLiteral(": 1, 1.2, 1.2.3, 1.2d4, 1.2a4, 1.2b4, 1.2.4b4, 1.3.4 (232), etc.");
        return true;
    }
    if (AppName.trimmed().isEmpty()) {
        reason = TembraLocale::kMissingAppNameReason();
        return true;
    }
    for (const QString& name : BinaryNames()) {
        auto b = Binary(name);
        if (!b || b->IsValid())
            continue;
        const QString word = name.startsWith(QLatin1String("Mac")) ? QStringLiteral("Mac")
                             : name.startsWith(QLatin1String("Windows")) ? QStringLiteral("Windows")
                                                                         : QStringLiteral("Linux");
        reason = word + QLatin1Char(' ') + TembraLocale::kBinaryInfoInvalidReason() + QStringLiteral(": ") + b->InvalidReason();
        return true;
    }
    return false;
}

} // namespace Tembra
