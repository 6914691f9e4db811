#include "HttpsTestServer.h"
#include "TestSupport.h"
#include "UpdateTestSupport.h"

#include "platform/DebugLog.h"
#include "platform/net/HttpClient.h"
#include "update/HTTPSockets.h"
#include "update/Tembra.h"
#include "update/TembraException.h"
#include "update/TembraUpdateWindow.h"
#include "update/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tembra;
using testsupport::HttpsTestServer;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

const QByteArray kFeed = R"([{"AppName":"Kestrome","Version":"1.4","Security Token":"t",
 "LinuxBinary64bit":{"URL":"https://127.0.0.1/k.zip","Hash":"00","ExecutableName":"kestrome"}}])";

const updatetest::SigningKey& key()
{
    static updatetest::SigningKey k;
    return k;
}

class Checker : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
        SetExecutableFileForTesting(install.filePath(QStringLiteral("kestrome")));
        server.setHandler([this](const HttpTestRequest& r) {
            HttpTestResponse out;
            if (r.path != "/feed.json") {
                out.status = 404;
                out.body = "missing";
                return out;
            }
            const int n = served.fetchAndAddRelaxed(1);
            out.body = n < replies.size() ? replies[n] : replies.value(replies.size() - 1);
            out.status = n < statuses.size() ? statuses[n] : 200;
            return out;
        });
    }
    void TearDown() override
    {
        platform::net::HttpClient::clearTrustedCaCertificateFiles();
        SetExecutableFileForTesting(QString());
        if (TembraUpdateWindow* w = TembraUpdateWindow::Existing())
            delete w;
    }
    std::shared_ptr<UpdateChecker> makeChecker(quint32 interaction = 0xFFFF & ~128u)
    {
        auto c = std::make_shared<UpdateChecker>(settings.path(), QStringLiteral("Tembra_Preferences"));
        c->UpdateURL = server.url(QStringLiteral("/feed.json")).toString();
        c->ServerPublicRSAKey = key().publicKeyHex();
        c->AllowedInteraction = interaction;
        return c;
    }
    // Runs a check on a reply and answers whether it went wrong.
    qint64 check(const QByteArray& reply)
    {
        replies = {reply};
        prompter.queueAnswer(platform::DialogButton::Cancel);
        auto c = makeChecker();
        c->Execute();
        return c->Result();
    }
    QString lastError() const
    {
        const QStringList m = prompter.messages();
        return m.isEmpty() ? QString() : m.last();
    }

    HttpsTestServer server;
    QTemporaryDir settings;
    QTemporaryDir install;
    testsupport::RecordingPrompter prompter;
    platform::DebugLogCapture log;
    QList<QByteArray> replies;
    QList<int> statuses;
    QAtomicInt served = 0;
};

} // namespace

TEST_F(Checker, ASignedFeedIsReadAndOffered)
{
    EXPECT_EQ(check(key().packet(kFeed)), UpdateChecker::UpdatesOffered);
    EXPECT_TRUE(prompter.messages().isEmpty()) << lastError().toStdString();
    // The line closes every check that did not end in a 404, a good one too;
    // the settings are saved after it, as the checker goes.
    const QStringList lines = log.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("UpdateChecker: ProcessRaw failed"));
    EXPECT_EQ(lines.last(), QStringLiteral("SavePrefs"));
}

TEST_F(Checker, MarkerAndSignatureFaults)
{
    QByteArray changed = key().packet(kFeed);
    changed[changed.size() - 5] = 'X';
    updatetest::SigningKey other;
    const QByteArray badMarker = "tembra " + key().packet(kFeed).mid(7);
    const struct {
        const char* what;
        QByteArray reply;
        const char* error;
    } cases[] = {
        {"empty body", QByteArray(), "No update data was available."},
        {"lower-case marker", badMarker, "The update packet signature marker was incorrect."},
        {"html page", "<html>error</html>", "The update packet signature marker was incorrect."},
        {"changed byte", changed, "The RSA signature of the update packet cannot be verified."},
        {"wrong key", other.packet(kFeed), "The RSA signature of the update packet cannot be verified."},
        {"first line only", key().packet(kFeed).left(key().packet(kFeed).indexOf('\n')), "The RSA signature of the update packet cannot be verified."},
        {"no signature", "TEMBRA \n" + kFeed, "The RSA signature of the update packet cannot be verified."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check(c.reply), UpdateChecker::Failed) << c.what;
        EXPECT_EQ(lastError(), QStringLiteral("UpdateChecker.HandleError:") + QString::fromUtf8(c.error)) << c.what;
    }
}

TEST_F(Checker, AShortKeyIsRefused)
{
    updatetest::SigningKey shortKey(1024);
    replies = {shortKey.packet(kFeed)};
    prompter.queueAnswer(platform::DialogButton::Cancel);
    auto c = makeChecker();
    c->ServerPublicRSAKey = shortKey.publicKeyHex();
    c->Execute();
    EXPECT_EQ(c->Result(), UpdateChecker::Failed);
    EXPECT_EQ(lastError(), QStringLiteral("UpdateChecker.HandleError:The RSA signature of the update packet cannot be verified."));
}

TEST_F(Checker, EveryLineEndFormVerifies)
{
    const QByteArray lf = "[\n" + kFeed + "\n]";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace('\n', '\r');
    const struct {
        const char* what;
        QByteArray delivered;
        QByteArray signedOver;
        QByteArray firstLineEnd;
    } cases[] = {
        {"as received", lf, lf, "\n"},
        {"signed LF, delivered CR LF", crlf, lf, "\r\n"},
        {"signed CR, delivered LF", lf, cr, "\n"},
        {"signed CR LF, delivered CR", cr, crlf, "\r"},
        {"signed LF, delivered CR", cr, lf, "\r"},
    };
    for (const auto& c : cases) {
        // The data is a one-element array inside another: not a list of
        // updates, so reading it fails after the signature check.
        const qint64 result = check(key().packet(c.delivered, c.firstLineEnd, c.signedOver));
        EXPECT_EQ(result, UpdateChecker::Failed) << c.what;
        EXPECT_TRUE(lastError().contains(QStringLiteral("The update data cannot be read."))) << c.what << lastError().toStdString();
    }
    // The data handed on is the one received, its line ends included.
    replies = {key().packet(kFeed + "\r\n", "\r\n", kFeed + "\n")};
    auto c = makeChecker();
    log.clear();
    c->Execute();
    EXPECT_EQ(c->Result(), UpdateChecker::UpdatesOffered);
    bool sawCrLf = false;
    for (const QString& l : log.lines())
        if (l.startsWith(QStringLiteral("ProcessUpdateData: ")) && l.endsWith(QStringLiteral("\r\n")))
            sawCrLf = true;
    EXPECT_TRUE(sawCrLf);
}

TEST_F(Checker, NotFoundEndsWithoutADialog)
{
    auto c = makeChecker();
    c->UpdateURL = server.url(QStringLiteral("/none.json")).toString();
    c->Execute();
    EXPECT_EQ(c->Result(), UpdateChecker::FeedNotFound);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("UpdateChecker: 404 error")));
}

TEST_F(Checker, TryAgainFetchesOnceMore)
{
    replies = {QByteArray("<html>500</html>"), key().packet(kFeed)};
    statuses = {500, 200};
    prompter.queueAnswer(platform::DialogButton::Action);
    auto c = makeChecker();
    c->Execute();
    EXPECT_EQ(served.loadRelaxed(), 2);
    EXPECT_EQ(c->Result(), UpdateChecker::UpdatesOffered);
    ASSERT_EQ(prompter.dialogs().size(), 1);
    EXPECT_EQ(prompter.dialogs()[0].actionCaption, QStringLiteral("Try Again"));
    EXPECT_EQ(prompter.dialogs()[0].cancelCaption, QStringLiteral("Later"));
    EXPECT_EQ(prompter.dialogs()[0].message, QStringLiteral("An error has occurred. Would you like to try again now or later?"));
}

TEST_F(Checker, ErrorDialogOnlyWhenAllowed)
{
    replies = {QByteArray()};
    auto c = makeChecker(0);
    c->Execute();
    EXPECT_EQ(c->Result(), UpdateChecker::Failed);
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.dialogs().isEmpty());
    EXPECT_TRUE(c->IsAllowed(0));
    EXPECT_FALSE(c->IsAllowed(8));
    c->AllowedInteraction = 136;
    EXPECT_TRUE(c->IsAllowed(136));
    EXPECT_FALSE(c->IsAllowed(137));
    EXPECT_FALSE(c->IsAllowed(0));
}

TEST_F(Checker, PrecheckFaults)
{
    auto c = makeChecker();
    EXPECT_EQ(c->Result(), UpdateChecker::NotRun);
    EXPECT_FALSE(c->DryRun());
    c->UpdateURL = QStringLiteral("  ");
    try {
        c->Execute();
        ADD_FAILURE();
    } catch (const TembraException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The update URL is missing."));
    }
    EXPECT_EQ(c->Result(), UpdateChecker::NotRun);
    c->UpdateURL = server.url(QStringLiteral("/feed.json")).toString();
    EXPECT_THROW(c->ExecuteAsync(), TembraException); // needs AllowRedirection

    // The program's folder must be writable for the program to replace itself.
    QTemporaryDir ro;
    QDir().mkpath(ro.filePath(QStringLiteral("bin")));
    QFile::setPermissions(ro.filePath(QStringLiteral("bin")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SetExecutableFileForTesting(ro.filePath(QStringLiteral("bin/kestrome")));
    if (!QFileInfo(ro.filePath(QStringLiteral("bin"))).isWritable()) { // root may write anyway
        c->Execute();
        EXPECT_EQ(c->Result(), UpdateChecker::UnsupportedOS);
        EXPECT_EQ(served.loadRelaxed(), 0);
    }
    SetExecutableFileForTesting(QString());
    SetExecutableFileForTesting(QDir(ro.path()).filePath(QStringLiteral("missing/kestrome")));
    c->Execute();
    EXPECT_EQ(c->Result(), UpdateChecker::UnsupportedOS);
    EXPECT_EQ(served.loadRelaxed(), 0);
}

TEST_F(Checker, AsynchronousCheck)
{
    replies = {key().packet(kFeed)};
    auto c = makeChecker();
    c->AllowRedirection = true;
    QSignalSpy done(c.get(), &UpdateChecker::ExecuteAsyncComplete);
    c->ExecuteAsync();
    EXPECT_EQ(c->Result(), UpdateChecker::RequestRunning);
    EXPECT_EQ(UpdateChecker::AsyncCheckerCount(), 1);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(c->Result(), UpdateChecker::UpdatesOffered);
    EXPECT_EQ(UpdateChecker::AsyncCheckerCount(), 0);

    c->UpdateURL = server.url(QStringLiteral("/none.json")).toString();
    c->ExecuteAsync();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(c->Result(), UpdateChecker::FeedNotFound);
}

TEST_F(Checker, ChoosingUpdates)
{
    auto feed = [](const QString& entries) { return entries.toUtf8(); };
    const QString bin = QStringLiteral(R"("LinuxBinary64bit":{"URL":"https://h/k.zip","Hash":"0","ExecutableName":"k"})");
    auto entry = [&](const QString& version, const QString& extra = QString()) {
        return QStringLiteral(R"({"AppName":"K","Version":"%1","Security Token":"t",%2%3})").arg(version, bin, extra);
    };
    const struct {
        const char* what;
        QString data;
        qint64 result;
        bool ignore14;
        bool honor;
        qint64 stage;
    } cases[] = {
        {"empty", QStringLiteral("[]"), 0, false, true, 0},
        {"empty object", QStringLiteral("{}"), 0, false, true, 0},
        {"older and equal", QStringLiteral("[%1,%2]").arg(entry(QStringLiteral("1.3")), entry(QStringLiteral("1.3.2 (162)"))), 0, false, true, 0},
        {"newer", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"))), 2, false, true, 0},
        {"skipped", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"))), 1, true, true, 0},
        {"skipped, not honoured", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"))), 2, true, false, 0},
        {"skipped but required", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral(R"(,"MinimumRequiredVersion":"1.4")"))), 3, true, true, 0},
        {"alpha below the stage", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4a1"))), 0, false, true, 2},
        {"beta at the stage", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4b1"))), 2, false, true, 2},
        {"no binary, bad version", QStringLiteral(R"([{"AppName":"K","Version":"vX","Security Token":"t"}])"), 0, false, true, 0},
    };
    for (const auto& c : cases) {
        auto checker = makeChecker();
        if (c.ignore14)
            checker->IgnoreVersion(QStringLiteral("1.4"));
        checker->HonorIgnored = c.honor;
        checker->AllowedStage = c.stage;
        EXPECT_TRUE(checker->ProcessUpdateData(c.data)) << c.what;
        EXPECT_EQ(checker->Result(), c.result) << c.what;
        checker->ResetIgnored();
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << lastError().toStdString();

    const struct {
        const char* what;
        QString data;
        const char* error;
    } faults[] = {
        {"no token", QStringLiteral(R"([{"AppName":"K","Version":"1.4"}])"), "The update data cannot be read. - Missing security token"},
        {"empty token", QStringLiteral(R"([{"AppName":"K","Version":"1.4","Security Token":""}])"), "The update data cannot be read. - Missing security token"},
        {"bad version with a binary", QStringLiteral("[%1]").arg(entry(QStringLiteral("vX"))), "The update data cannot be read. - Version is not properly formatted: vX"},
        {"not JSON", QStringLiteral("nope"), "The update data cannot be read. - "},
        {"element not an object", QStringLiteral("[1]"), "The update data cannot be read. - "},
    };
    for (const auto& f : faults) {
        auto checker = makeChecker();
        prompter.queueAnswer(platform::DialogButton::Cancel);
        EXPECT_TRUE(checker->ProcessUpdateData(f.data)) << f.what;
        EXPECT_EQ(checker->Result(), UpdateChecker::Failed) << f.what;
        EXPECT_TRUE(lastError().startsWith(QStringLiteral("UpdateChecker.HandleError:") + QString::fromUtf8(f.error))) << f.what << " " << lastError().toStdString();
    }
    (void)feed;
}

TEST_F(Checker, ADryRunOffersEveryUpdate)
{
    auto c = makeChecker();
    c->TestUpdate(QStringLiteral(R"([{"AppName":"K","Version":"1.0","MinimumRequiredVersion":"0.1","Security Token":"t",
        "LinuxBinary64bit":{"URL":"https://h/k.zip","Hash":"0","ExecutableName":"k"}}])"));
    EXPECT_TRUE(c->DryRun());
    EXPECT_EQ(c->Result(), UpdateChecker::RequiredUpdateOffered);
}

TEST_F(Checker, SkippedVersionsPersist)
{
    const QString file = settings.filePath(QStringLiteral("Tembra_Preferences"));
    {
        auto c = makeChecker();
        EXPECT_TRUE(log.lines().contains(QStringLiteral("UpdateChecker: File not found")));
        EXPECT_FALSE(log.lines().contains(QStringLiteral("UpdateChecker: Prefs loaded")));
        c->IgnoreVersion(QStringLiteral("1.5"));
        c->IgnoreVersion(QStringLiteral("1.4"));
        c->IgnoreVersion(QStringLiteral("1.5"));
        c->IgnoreVersion(QString());
    }
    EXPECT_EQ(log.lines().count(QStringLiteral("UpdateChecker: IgnoreVersion 1.5")), 1);
    EXPECT_EQ(updatetest::readFile(file), QByteArray("{\n  \"IgnoreVersionsPref\": [\n    \"1.5\",\n    \"1.4\"\n  ]\n}"));
    {
        auto c = makeChecker();
        EXPECT_EQ(c->IgnoredVersions(), (QStringList{QStringLiteral("1.5"), QStringLiteral("1.4")}));
        c->ResetIgnored();
    }
    EXPECT_EQ(updatetest::readFile(file), QByteArray("{\n  \"IgnoreVersionsPref\": []\n}"));
    updatetest::writeFile(file, R"({"Other":1})");
    {
        auto c = makeChecker();
        EXPECT_TRUE(c->IgnoredVersions().isEmpty());
    }
    EXPECT_EQ(updatetest::readFile(file), QByteArray("{\n  \"IgnoreVersionsPref\": []\n}"));
    updatetest::writeFile(file, "not json");
    EXPECT_THROW(makeChecker(), platform::RuntimeException);
}

TEST(FeedSocket, CredentialsComeOutOfTheAddress)
{
    const struct {
        const char* url;
        const char* rest;
        const char* user;
        const char* password;
    } cases[] = {
        {"https://me:se%40cret@h/f.json", "https://h/f.json", "me", "se@cret"},
        {"https://me:@h/f.json", "https://h/f.json", "me", ""},
        {"https://me@h/f.json", "https://me@h/f.json", "", ""},
        {" https://me:x@h/f.json", " https://me:x@h/f.json", "", ""},
        {"ftp://me:x@h/f.json", "ftp://me:x@h/f.json", "", ""},
    };
    for (const auto& c : cases) {
        const PreparedUrl p = TakeCredentials(QString::fromUtf8(c.url));
        EXPECT_EQ(p.url, QString::fromUtf8(c.rest)) << c.url;
        EXPECT_EQ(p.username, QString::fromUtf8(c.user)) << c.url;
        EXPECT_EQ(p.password, QString::fromUtf8(c.password)) << c.url;
    }
    EXPECT_TRUE(IsHttpsUrl(QStringLiteral("HTTPS://h/x")));
    EXPECT_FALSE(IsHttpsUrl(QStringLiteral("http://h/x")));
}

TEST(FeedSocket, RedirectsAreFollowedAFewHopsAndOnlyOverHttps)
{
    HttpsTestServer server;
    ASSERT_TRUE(server.isListening());
    platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
    const QByteArray base = server.url(QStringLiteral("/")).toString().toUtf8();
    server.setHandler([base](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.status = 302;
        out.body.clear();
        const int hop = r.path.mid(1).toInt();
        if (r.path == "/plain")
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1/feed.json")));
        else if (hop < 7)
            out.headers.append(qMakePair(QByteArray("Location"), base + QByteArray::number(hop + 1)));
        else
            out.status = 200;
        return out;
    });
    HTTPSSocket socket;
    EXPECT_EQ(socket.GetRedirectAddress(QString(), 5, 5), QString());
    EXPECT_EQ(socket.GetRedirectAddress(QString::fromUtf8(base + "1"), 5, 5), QString::fromUtf8(base + "6"));
    EXPECT_EQ(server.requests().size(), 5);
    EXPECT_EQ(socket.GetRedirectAddress(QString::fromUtf8(base + "7"), 5, 5), QString::fromUtf8(base + "7"));
    EXPECT_EQ(socket.GetRedirectAddress(QString::fromUtf8(base + "plain"), 5, 5), QString::fromUtf8(base + "plain"));
    // A plain address is never requested, and with it no credentials go out.
    EXPECT_EQ(socket.Get(QStringLiteral("http://me:x@127.0.0.1:%1/f").arg(server.port()), 5), QByteArray());
    EXPECT_EQ(socket.HTTPStatusCode(), 0);
    const qsizetype before = server.requests().size();
    socket.Get(QString::fromUtf8(base).replace(QStringLiteral("https://"), QStringLiteral("https://me:pw@")) + QStringLiteral("7"), 5);
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Basic ") + QByteArray("me:pw").toBase64());
    EXPECT_EQ(server.requests().last().header("Cache-Control"), QByteArray("private, no-cache, max-age=0"));
    platform::net::HttpClient::clearTrustedCaCertificateFiles();
}
