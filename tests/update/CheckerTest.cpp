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
#include <QTimer>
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
        EXPECT_EQ(prompter.messageIcons().last(), platform::MessageDialogSpec::Icon::Caution) << c.what;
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

TEST_F(Checker, TransportFailuresTellTheirReasonOnASecondLine)
{
    HttpsTestServer untrusted; // its certificate authority is not trusted
    quint16 closedPort = 0;
    {
        HttpsTestServer gone;
        closedPort = gone.port();
    }
    const QByteArray base = server.url(QStringLiteral("/")).toString().toUtf8();
    server.setHandler([base](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.body = "<html>moved</html>";
        if (r.path == "/slow") {
            out.delayMs = 20000; // accepts the connection, then sends nothing
        } else if (r.path == "/huge") {
            out.body = QByteArray(16 * 1024 * 1024 + 1, 'x');
        } else if (r.path == "/tohttp") {
            out.status = 302;
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1/feed.json")));
        } else if (r.path == "/loop") {
            out.status = 302;
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("/loop")));
        }
        return out;
    });
    const QString noData = QStringLiteral("No update data was available.");
    const QString marker = QStringLiteral("The update packet signature marker was incorrect.");
    // Only the time-out case is meant to run out of time: the others, the
    // 16 MiB reply above all, have time to spare in a slow build.
    const struct {
        const char* what;
        QString url;
        bool redirects;
        QString first;
        const char* reason;
        int timeoutSeconds;
    } cases[] = {
        {"untrusted certificate", untrusted.url(QStringLiteral("/feed.json")).toString(), false, noData, "certificate", 60},
        {"plain http", QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server.port()), false, noData, "Only HTTPS", 60},
        {"time-out", QString::fromUtf8(base + "slow"), false, noData, "imeout", 2},
        {"16 MiB", QString::fromUtf8(base + "huge"), false, noData, "larger than", 60},
        {"closed port", QStringLiteral("https://127.0.0.1:%1/feed.json").arg(closedPort), false, noData, "onnect", 60},
        {"redirect to http", QString::fromUtf8(base + "tohttp"), true, marker, "http://127.0.0.1/feed.json", 60},
        {"redirect loop", QString::fromUtf8(base + "loop"), true, marker, "5 times", 60},
        {"redirect not followed", QString::fromUtf8(base + "loop"), false, marker, "status 302", 60},
    };
    for (const auto& c : cases) {
        auto checker = makeChecker();
        checker->UpdateURL = c.url;
        checker->AllowRedirection = c.redirects;
        checker->TimeoutSeconds = c.timeoutSeconds;
        prompter.queueAnswer(platform::DialogButton::Cancel);
        checker->Execute();
        EXPECT_EQ(checker->Result(), UpdateChecker::Failed) << c.what;
        const QStringList lines = lastError().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << c.what << ": " << lastError().toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("UpdateChecker.HandleError:") + c.first) << c.what;
        EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.reason))) << c.what << ": " << lines[1].toStdString();
        ASSERT_FALSE(prompter.dialogs().isEmpty());
        EXPECT_EQ(prompter.dialogs().last().explanation, c.first + QLatin1Char('\n') + lines[1]) << c.what;
    }
}

TEST_F(Checker, AStallingServerHoldsUpNothingInTheBackground)
{
    server.setHandler([](const HttpTestRequest&) {
        HttpTestResponse out;
        out.delayMs = 20000; // accepts the connection, then sends nothing
        return out;
    });
    auto c = makeChecker();
    c->AllowRedirection = true;
    c->TimeoutSeconds = 1;
    QSignalSpy done(c.get(), &UpdateChecker::ExecuteAsyncComplete);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    prompter.queueAnswer(platform::DialogButton::Cancel);
    c->ExecuteAsync();
    // The check returns at once, and the event loop runs while the server stalls.
    EXPECT_EQ(c->Result(), UpdateChecker::RequestRunning);
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(c->Result(), UpdateChecker::Failed);
    ASSERT_TRUE(c->LastError.has_value());
    EXPECT_TRUE(c->LastError->Message().contains(QStringLiteral("imeout"))) << c->LastError->Message().toStdString();
    EXPECT_EQ(lastError(), QStringLiteral("UpdateChecker.HandleError:No update data was available.\n") + c->LastError->Message());
}

TEST_F(Checker, BackgroundFailuresTellTheirReasonToo)
{
    HttpsTestServer untrusted; // its certificate authority is not trusted
    server.setHandler([this](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.body = "<html>moved</html>";
        if (r.path == "/feed.json") {
            out.body = key().packet(kFeed);
        } else if (r.path == "/a/relative") {
            out.status = 302;
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("../feed.json")));
        } else if (r.path == "/tohttp") {
            out.status = 302;
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1/feed.json")));
        } else if (r.path == "/loop") {
            out.status = 302;
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("/loop")));
        } else if (r.path == "/error") {
            out.status = 500;
        }
        return out;
    });
    const struct {
        const char* what;
        QString url;
        const char* reason; // empty: the feed is read
    } cases[] = {
        {"relative redirect", server.url(QStringLiteral("/a/relative")).toString(), ""},
        {"untrusted certificate", untrusted.url(QStringLiteral("/feed.json")).toString(), "certificate"},
        {"redirect to http", server.url(QStringLiteral("/tohttp")).toString(), "http"},
        {"redirect loop", server.url(QStringLiteral("/loop")).toString(), "redirects"},
        {"server error", server.url(QStringLiteral("/error")).toString(), "status 500"},
    };
    for (const auto& c : cases) {
        auto checker = makeChecker();
        checker->UpdateURL = c.url;
        checker->AllowRedirection = true;
        QSignalSpy done(checker.get(), &UpdateChecker::ExecuteAsyncComplete);
        const qsizetype before = prompter.messages().size();
        if (*c.reason)
            prompter.queueAnswer(platform::DialogButton::Cancel);
        checker->ExecuteAsync();
        ASSERT_TRUE(done.wait(10000)) << c.what;
        if (!*c.reason) {
            EXPECT_EQ(checker->Result(), UpdateChecker::UpdatesOffered) << c.what << ": " << lastError().toStdString();
            EXPECT_EQ(prompter.messages().size(), before) << c.what;
            continue;
        }
        EXPECT_EQ(checker->Result(), UpdateChecker::Failed) << c.what;
        const QStringList lines = lastError().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << c.what << ": " << lastError().toStdString();
        EXPECT_TRUE(lines[0] == QStringLiteral("UpdateChecker.HandleError:No update data was available.")
                    || lines[0] == QStringLiteral("UpdateChecker.HandleError:The update packet signature marker was incorrect."))
            << c.what << ": " << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.reason))) << c.what << ": " << lines[1].toStdString();
    }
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
        {"version with a line break", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4\\n1.5"))), "The update data cannot be read. - Version is not properly formatted: 1.4\n1.5"},
        {"minimum version with a line break", QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral(R"(,"MinimumRequiredVersion":"\r1.4")"))), "The update data cannot be read. - Version is not properly formatted: \r1.4"},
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
}

TEST_F(Checker, ADamagedSettingsFileIsSetAsideAndTheDefaultsUsed)
{
    const QString file = settings.filePath(QStringLiteral("Tembra_Preferences"));
    const QByteArray damaged[] = {"not json", "[\"1.4\"]", R"({"IgnoreVersionsPref":"1.4"})"};
    for (const QByteArray& content : damaged) {
        for (const QFileInfo& old : QDir(settings.path()).entryInfoList(QDir::Files))
            QFile::remove(old.absoluteFilePath());
        ASSERT_TRUE(updatetest::writeFile(file, content));
        log.clear();
        {
            std::shared_ptr<UpdateChecker> c;
            ASSERT_NO_THROW(c = makeChecker()) << content.constData();
            EXPECT_TRUE(c->IgnoredVersions().isEmpty());
            c->IgnoreVersion(QStringLiteral("1.5"));
        }
        const QStringList aside = QDir(settings.path()).entryList({QStringLiteral("Tembra_Preferences.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << content.constData();
        EXPECT_EQ(updatetest::readFile(settings.filePath(aside[0])), content);
        EXPECT_EQ(log.lines().filter(QStringLiteral("unreadable")).size(), 1) << log.lines().join('\n').toStdString();
        // The next check reads the file the first one wrote.
        auto next = makeChecker();
        EXPECT_EQ(next->IgnoredVersions(), QStringList{QStringLiteral("1.5")});
    }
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
        if (r.path == "/auth") {
            out.status = r.header("Authorization").isEmpty() ? 401 : 200;
            out.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"feed\"")));
            out.body = out.status == 200 ? "fed" : "who?";
        } else if (r.path == "/plain")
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
    // Credentials go only to a server that asks for them.
    qsizetype before = server.requests().size();
    socket.Get(QString::fromUtf8(base).replace(QStringLiteral("https://"), QStringLiteral("https://me:pw@")) + QStringLiteral("7"), 5);
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray());
    EXPECT_EQ(server.requests().last().header("Cache-Control"), QByteArray("private, no-cache, max-age=0"));
    before = server.requests().size();
    EXPECT_EQ(socket.Get(QString::fromUtf8(base).replace(QStringLiteral("https://"), QStringLiteral("https://me:pw@")) + QStringLiteral("auth"), 5),
              QByteArray("fed"));
    EXPECT_EQ(socket.HTTPStatusCode(), 200);
    ASSERT_EQ(server.requests().size(), before + 2);
    EXPECT_EQ(server.requests()[before].header("Authorization"), QByteArray());
    EXPECT_EQ(server.requests()[before + 1].header("Authorization"), QByteArray("Basic ") + QByteArray("me:pw").toBase64());
    // Without credentials the challenge is not answered.
    EXPECT_EQ(socket.Get(QString::fromUtf8(base) + QStringLiteral("auth"), 5), QByteArray("who?"));
    EXPECT_EQ(socket.HTTPStatusCode(), 401);
    EXPECT_TRUE(socket.ErrorText().contains(QStringLiteral("401")));
    // A relative Location is taken against the address that gave it.
    server.setHandler([](const HttpTestRequest& r) {
        HttpTestResponse out;
        out.body.clear();
        if (r.path == "/a/start") {
            out.status = 301;
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("../b/feed.json")));
        } else if (r.path == "/loop") {
            out.status = 302;
            out.headers.append(qMakePair(QByteArray("Location"), QByteArray("/loop")));
        }
        return out;
    });
    EXPECT_EQ(socket.GetRedirectAddress(QString::fromUtf8(base + "a/start"), 5, 5), QString::fromUtf8(base + "b/feed.json"));
    EXPECT_TRUE(socket.ErrorText().isEmpty()) << socket.ErrorText().toStdString();
    EXPECT_EQ(socket.GetRedirectAddress(QString::fromUtf8(base + "loop"), 5, 5), QString::fromUtf8(base + "loop"));
    EXPECT_TRUE(socket.ErrorText().contains(QStringLiteral("5 times"))) << socket.ErrorText().toStdString();
    platform::net::HttpClient::clearTrustedCaCertificateFiles();
}
