#pragma once
#include "update/UpdateInformation.h"
#include "platform/Exceptions.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace Tembra {

class HTTPSocketAsync;

// One update check: fetches the signed feed, checks its signature, keeps the
// updates this installation may take and hands them to the update window.
// Made with std::make_shared; the update window keeps it while it is open.
class UpdateChecker : public QObject, public std::enable_shared_from_this<UpdateChecker> {
    Q_OBJECT
public:
    enum ResultType : qint64 {
        NotRun = -9999,
        WindowAlreadyOpen = -100,
        UnsupportedOS = -70,
        Failed = -1,
        NoUpdate = 0,
        OnlyIgnoredUpdates = 1,
        UpdatesOffered = 2,
        RequiredUpdateOffered = 3,
        RequestRunning = 4,
        FeedNotFound = 404,
    };

    // The settings file is the child of that name in the folder.
    UpdateChecker(const QString& prefFolder, const QString& prefFileName);
    ~UpdateChecker() override;

    QString UpdateURL;
    QString ServerPublicRSAKey;
    bool AllowRedirection = false;
    quint32 AllowedInteraction = 0xFFFF;
    qint64 AllowedStage = 0;
    bool Allow32bitTo64bitUpdates = true;
    bool HonorIgnored = true;
    QImage DefaultImage;
    bool DefaultUseTransparency = true;
    bool QuitOnCancelIfRequired = true;
    std::optional<platform::RuntimeException> LastError;
    // How long one request for the feed may take, in seconds (a new
    // checker's value; tests shorten it).
    static int& DefaultTimeoutSeconds();
    qint64 TimeoutSeconds = DefaultTimeoutSeconds();

    qint64 Result() const { return mResult; }
    bool DryRun() const { return mDryRun; }
    static bool UpdateWindowIsOpen();
    // Whether this installation can replace itself: the program's folder
    // must be writable and the tools of the install script present.
    static bool OSIsSupported();

    // Whether a deployment gave this build a feed of its own: its address
    // and the key that signs it. A build without one has no update check.
    static bool HasFeed(const QString& url, const QString& publicKey);
    static bool BuildHasFeed();
    // The build's feed address and key (empty when the deployment set none).
    static QString BuildFeedURL();
    static QString BuildPublicKey();
    // Tests stand in for a deployment's feed; empty texts give the build's.
    static void SetBuildFeedForTesting(const QString& url, const QString& publicKey);
    // Told when a check is asked for in a build without a feed.
    static QString kNoUpdateFeedMessage(const QString& language = QString());

    void Execute();
    void ExecuteAsync();
    void TestUpdate(const QString& updateData);
    void IgnoreVersion(const QString& version);
    void ResetIgnored();
    QStringList IgnoredVersions() const { return IgnoreVersionsPref; }

    bool HandleError(const QString& text);
    bool IsAllowed(qint64 flag) const;

    // Splits a packet into its first line and the rest.
    static void SeparatePacket(const QByteArray& packet, QByteArray& firstLine, QByteArray& rest);
    // The four line-end forms of the rest that the signature may cover.
    static std::vector<QByteArray> SignedForms(const QByteArray& rest);
    // True when the caller is to fetch again. A failure is reported with the
    // packet's own text and, on a second line, the reason when the caller
    // knows why the reply is not a feed (the transport's or the server's).
    bool ProcessRaw(const QByteArray& packet, const QString& reason = QString());
    // True when the data was dealt with; false when the user asked to retry.
    bool ProcessUpdateData(const QString& data);

    // Checkers whose background request is running.
    static int AsyncCheckerCount();

Q_SIGNALS:
    void ExecuteAsyncComplete();

private:
    bool Precheck();
    void FetchAndProcess();
    void FetchAsync();
    HTTPSocketAsync* GetAsyncHTTPSocket();
    void AsyncHTTP_PageReceived(const QString& url, qint64 status, const QByteArray& body);
    void AsyncHTTP_Error(const QString& message, qint64 number);
    void LoadPrefs();
    void SavePrefs();
    void removeFromAsyncCheckers();

    qint64 mResult = NotRun;
    bool mDryRun = false;
    QString PrefFile;
    QStringList IgnoreVersionsPref;
    HTTPSocketAsync* AsyncHTTP = nullptr;
};

} // namespace Tembra
