#pragma once
#include "update/BinaryInformation.h"

#include <QImage>
#include <QObject>
#include <memory>
#include <vector>

namespace Tembra {

class HTTPSocketAsync;

// One offered update: one element of the feed's array. It fetches release
// notes that begin with an address, and its picture, on its own.
class UpdateInformation : public QObject, public Information {
    Q_OBJECT
public:
    UpdateInformation();
    explicit UpdateInformation(const Json& json);
    ~UpdateInformation() override;

    QString AppName;
    QString Version;
    QString MinimumRequiredVersion;
    bool RequiresPayment = false;
    QString ImageURL;
    qint64 ImageScale = 1;
    bool UseTransparency = true;

    QString ReleaseNotes() const { return mReleaseNotes; }
    void setReleaseNotes(const QString& text);
    QString DisplayReleaseNotes() const { return mReleaseNotesFromURL.isEmpty() ? mReleaseNotes : mReleaseNotesFromURL; }
    QString ReleaseNotesFromURL() const { return mReleaseNotesFromURL; }

    // The picture; a read while none is held starts its fetch (once per
    // address that gave nothing usable).
    QImage Image();

    static QStringList BinaryNames();
    static bool BinaryNeedsExecutableName(const QString& name);
    std::shared_ptr<BinaryInformation> FetchBinary(const QString& name);
    void RemoveBinary(const QString& name);
    std::shared_ptr<BinaryInformation> Binary(const QString& name) const;

    std::shared_ptr<BinaryInformation> PlatformBinary32bit() const;
    std::shared_ptr<BinaryInformation> PlatformBinary64bit() const;
    std::shared_ptr<BinaryInformation> PlatformBinaryAny() const;
    std::shared_ptr<BinaryInformation> PlatformBinarySameBitness() const;

    qint64 StageCode() const;
    double VersionAsDouble() const;

    QVariant GetByName(const QString& name) const;
    void SetByName(const QString& name, const QVariant& value);

    Json ConvertToJSON() const override;
    Json ToJSON() const { return ConvertToJSON(); }
    QString FullTypeName() const override { return QStringLiteral("Tembra.UpdateInformation"); }
    std::vector<PropertyInfo> Properties() const override;

Q_SIGNALS:
    void ImageReceived(Tembra::UpdateInformation* sender);
    void ReleaseNotesReceived(Tembra::UpdateInformation* sender);

protected:
    bool IsInvalid(QString& reason) override;

private:
    void onReleaseNotes(const QString& url, qint64 status, const QByteArray& body);
    void onImage(const QString& url, qint64 status, const QByteArray& body);

    QString mReleaseNotes;
    QString mReleaseNotesFromURL;
    QImage mImage;
    QString mImageFailedFor; // the address that gave no picture
    bool mImageRequested = false;
    std::vector<std::pair<QString, std::shared_ptr<BinaryInformation>>> mBinaries;
    HTTPSocketAsync* ImageSocket = nullptr;
    HTTPSocketAsync* ReleaseNotesSocket = nullptr;
};

} // namespace Tembra
