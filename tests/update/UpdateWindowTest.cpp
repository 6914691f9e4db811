#include "HttpsTestServer.h"
#include "TestSupport.h"
#include "UpdateTestSupport.h"

#include "platform/net/HttpClient.h"
#include "update/HTTPSockets.h"
#include "update/Tembra.h"
#include "update/TembraUpdateWindow.h"
#include "update/UpdateChecker.h"
#include "update/UpdateInitiater.h"
#include "update/ZipShell.h"
#include "ui/WindowFit.h"

#include "LayoutChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tembra;
using testsupport::HttpsTestServer;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

const updatetest::SigningKey& windowKey()
{
    static updatetest::SigningKey k;
    return k;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        platform::net::HttpClient::addTrustedCaCertificateFile(server.caFile());
        program = root.filePath(QStringLiteral("Kestrome App"));
        QDir().mkpath(program);
        writeProgram(program + QStringLiteral("/kestrome"), "old");
        SetExecutableFileForTesting(program + QStringLiteral("/kestrome"));
        zip = updatetest::makeZip({
            {QStringLiteral("_MACOSX/"), {}, 040755},
            {QStringLiteral(".hidden"), "x"},
            {QStringLiteral("Kestrome 2/"), {}, 040755},
            {QStringLiteral("Kestrome 2/.DS_Store"), "x"},
            {QStringLiteral("Kestrome 2/kestrome"), standIn("new"), 0100755},
            {QStringLiteral("Kestrome 2/data.txt"), "new data"},
        });
        QuitApplicationHook() = [this] { ++quits; };
        NotesViewer::OpenUrlHook() = [this](const QUrl& u) { opened << u; };
        server.setHandler([this](const HttpTestRequest& r) {
            HttpTestResponse out;
            out.body = zip;
            if (r.path == "/feed.json") {
                out.body = feed;
            } else if (r.path == "/missing.zip") {
                out.status = 404;
                out.body = "none";
            } else if (r.path == "/stall.zip") {
                out.stallAfterBytes = 100;
            } else if (r.path == "/trickle.zip") {
                out.chunkBytes = 1;
                out.chunkIntervalMs = 600;
            } else if (r.path == "/big.zip") {
                out.body = bigZip;
            } else if (r.path == "/slow.zip") {
                out.chunkBytes = qMax<int>(1, int(zip.size() / 8));
                out.chunkIntervalMs = 300;
            }
            return out;
        });
    }
    void TearDown() override
    {
        platform::net::HttpClient::clearTrustedCaCertificateFiles();
        if (TembraUpdateWindow* w = TembraUpdateWindow::Existing())
            delete w;
        QuitApplicationHook() = nullptr;
        NotesViewer::OpenUrlHook() = nullptr;
        CancelUpdate();
        UpdateInitiater::ReleaseInstallLockForTesting();
        SetExecutableFileForTesting(QString());
        TembraUpdateWindow::TimeoutMs() = 5000;
    }
    static QByteArray standIn(const QByteArray& tag)
    {
        return "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"" + tag + "\" \"$@\" > \"$d/launched.txt\"\n";
    }
    static void writeProgram(const QString& path, const QByteArray& tag)
    {
        updatetest::writeFile(path, standIn(tag));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString entry(const QString& version, const QString& path, const QString& hash, const QString& extra = QString()) const
    {
        return QStringLiteral(R"({"AppName":"Kestrome","Version":"%1","Security Token":"t","ReleaseNotes":"<p>New <a href='https://example.org/n'>notes</a> <a href='file:///etc/passwd'>local</a></p><img src='https://127.0.0.1:1/pixel.png'>",
            "LinuxBinary64bit":{"URL":"%2","Hash":"%3","ExecutableName":"kestrome"}%4})")
            .arg(version, server.url(path).toString(), hash, extra);
    }
    QString goodHash() const { return QString::fromLatin1(updatetest::sha256Hex(zip)); }
    std::shared_ptr<UpdateChecker> offer(const QString& data)
    {
        auto checker = std::make_shared<UpdateChecker>(settings.path(), QStringLiteral("Tembra_Preferences"));
        EXPECT_TRUE(checker->ProcessUpdateData(data));
        return checker;
    }
    TembraUpdateWindow* window() const { return TembraUpdateWindow::Existing(); }
    bool waitForStage(TembraUpdateWindow::Stage stage, int ms = 15000)
    {
        return QTest::qWaitFor([&] { return window() && window()->CurrentStage() == stage; }, ms);
    }

    HttpsTestServer server;
    QTemporaryDir root;
    QTemporaryDir settings;
    QString program;
    QByteArray zip;
    QByteArray bigZip;
    QByteArray feed;
    testsupport::RecordingPrompter prompter;
    int quits = 0;
    QList<QUrl> opened;
};

} // namespace

TEST_F(Window, FindsVerifiesDownloadsAndInstallsASignedUpdate)
{
    feed = windowKey().packet(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash())).toUtf8());
    {
        auto checker = std::make_shared<UpdateChecker>(settings.path(), QStringLiteral("Tembra_Preferences"));
        checker->UpdateURL = server.url(QStringLiteral("/feed.json")).toString();
        checker->ServerPublicRSAKey = windowKey().publicKeyHex();
        checker->Execute();
        EXPECT_EQ(checker->Result(), UpdateChecker::UpdatesOffered);
    }
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Update Available"));
    EXPECT_EQ(w->size(), QSize(800, 610));
    EXPECT_EQ(w->btnOK->geometry(), QRect(468, 555, 150, 30));
    EXPECT_EQ(w->btnCancel->geometry(), QRect(630, 555, 150, 30));
    EXPECT_FALSE(w->pumUpdates->isVisible());
    EXPECT_FALSE(w->lblVersions->isVisible());
    EXPECT_FALSE(w->pbProgress->isVisible());
    EXPECT_EQ(w->lblMain->text(), QStringLiteral("A new version of Kestrome is available!"));
    EXPECT_EQ(w->lblSecondary->text(), QStringLiteral("You have version 1.3.2 (162). Would you like to install version 1.4?"));
    EXPECT_TRUE(w->hvNotes->toPlainText().contains(QStringLiteral("New notes")));

    // Only http(s) links leave the window, and only for the desktop's browser.
    Q_EMIT w->hvNotes->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    Q_EMIT w->hvNotes->anchorClicked(QUrl(QStringLiteral("https://example.org/n")));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/n"))}));

    QSignalSpy progress(w->hsSocket, &HTTPSocketAsync::ReceiveProgress);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(w->CurrentStage(), TembraUpdateWindow::Stage::Downloading);
    EXPECT_FALSE(w->btnOK->isEnabled());
    EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(waitForStage(TembraUpdateWindow::Stage::ReadyToInstall)) << w->lblInstallMessage->text().toStdString();
    EXPECT_GE(progress.count(), 1);
    EXPECT_EQ(w->btnOK->text(), QStringLiteral("Quit && Install"));
    EXPECT_EQ(w->btnCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(w->lblInstallMessage->text(), QStringLiteral("Ready to install"));
    const QString unpacked = program + QStringLiteral("/Kestrome- decompressed");
    EXPECT_TRUE(QFileInfo::exists(unpacked + QStringLiteral("/Kestrome 2/kestrome")));
    EXPECT_FALSE(QFileInfo::exists(unpacked + QStringLiteral("/Kestrome 2/.DS_Store")));
    EXPECT_FALSE(QFileInfo::exists(w->DownloadFile()));
    EXPECT_FALSE(PendingUpdate()); // nothing is installed before the second press

    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    ASSERT_TRUE(PendingUpdate());
    EXPECT_TRUE(PendingUpdate()->IsArmed());
    // The user refuses the quit: the pending update is dropped; the next press
    // arms it again.
    CancelUpdate();
    EXPECT_FALSE(PendingUpdate());
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(quits, 2);
    ASSERT_TRUE(PendingUpdate());
    EXPECT_TRUE(PendingUpdate()->IsArmed());

    // The quit: the window goes, then the application lets the update go and
    // the process ends.
    w->close();
    QTest::qWait(0);
    StartUpdate(nullptr);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    UpdateInitiater::ReleaseInstallLockForTesting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(program + QStringLiteral("/launched.txt")); }, 15000));
    QTest::qWait(200);
    EXPECT_EQ(updatetest::readFile(program + QStringLiteral("/launched.txt")), QByteArray("new\n--tembra-success\n1.3.2 (162)_64-bit\n"));
    EXPECT_EQ(updatetest::readFile(program + QStringLiteral("/data.txt")), QByteArray("new data"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(unpacked); }, 5000));
}

TEST_F(Window, DownloadFailuresShowTheirErrors)
{
    const struct {
        const char* what;
        const char* path;
        QString hash;
        QString message;
    } cases[] = {
        {"not found", "/missing.zip", goodHash(), QStringLiteral("An error has occurred.")},
        {"changed file", "/k.zip", QString::fromLatin1(updatetest::sha256Hex("other")), QStringLiteral("The downloaded file appears to be corrupted.")},
        {"MD5 in capitals", "/k.zip", QString::fromLatin1(updatetest::md5Hex(zip)).toUpper(), QString()},
        {"empty hash", "/k.zip", QString(), QStringLiteral("The downloaded file appears to be corrupted.")},
    };
    for (const auto& c : cases) {
        offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QString::fromUtf8(c.path), c.hash)));
        TembraUpdateWindow* w = window();
        ASSERT_TRUE(w) << c.what;
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        const auto want = c.message.isEmpty() ? TembraUpdateWindow::Stage::ReadyToInstall : TembraUpdateWindow::Stage::ShowingError;
        ASSERT_TRUE(waitForStage(want)) << c.what << " " << w->lblInstallMessage->text().toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(w->lblInstallMessage->text(), c.message) << c.what;
            EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Try Later"));
            EXPECT_FALSE(w->btnOK->isEnabled());
        }
        const QStringList cancelItems = w->DeleteOnCancel();
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        QTest::qWait(0);
        EXPECT_FALSE(window()) << c.what;
        for (const QString& item : cancelItems)
            EXPECT_FALSE(QFileInfo::exists(item)) << c.what << " " << item.toStdString();
    }
}

// A download error of several lines is read whole, beside the buttons.
TEST_F(Window, AnErrorOfSeveralLinesIsShownWhole)
{
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash())));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    w->ShowError(QStringLiteral("The update could not be downloaded: the server closed the connection before the "
                                "whole file had arrived. Try again later; the updates of the last 30 days are kept "
                                "on the server, older ones are removed."));
    QLabel* label = w->lblInstallMessage;
    QApplication::sendPostedEvents();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GT(label->height(), 30) << "three lines or more";
    EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
    for (QWidget* button : {static_cast<QWidget*>(w->btnOK), static_cast<QWidget*>(w->btnCancel)})
        EXPECT_FALSE(label->geometry().intersects(button->geometry()));
    layoutcheck::ExpectNoControlCoversAnother(w);
    w->Cancel();
    QTest::qWait(0);
}

TEST_F(Window, AStallTimesOutAndASlowSteadyStreamDoesNot)
{
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/stall.zip"), goodHash())));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(waitForStage(TembraUpdateWindow::Stage::ShowingError, 9000));
    EXPECT_GE(timer.elapsed(), 4500);
    EXPECT_EQ(w->lblInstallMessage->text(), QStringLiteral("The operation has timed out."));
    EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Try Later"));
    w->Cancel();
    QTest::qWait(0);

    // Silence of a second ends a download; pieces every 300 ms keep it going
    // for much longer than that.
    TembraUpdateWindow::TimeoutMs() = 1000;
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/slow.zip"), goodHash())));
    w = window();
    ASSERT_TRUE(w);
    QSignalSpy progress(w->hsSocket, &HTTPSocketAsync::ReceiveProgress);
    timer.restart();
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    ASSERT_TRUE(waitForStage(TembraUpdateWindow::Stage::ReadyToInstall, 15000)) << w->lblInstallMessage->text().toStdString();
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_GE(progress.count(), 4);
    w->Cancel();
    QTest::qWait(0);
}

TEST_F(Window, OpensWithinTheAvailableArea)
{
    const struct {
        const char* what;
        QRect area;
    } cases[] = {
        {"1280 x 720 at scale 2", QRect(0, 0, 640, 360)},
        {"a panel at the top of a small screen", QRect(0, 27, 1024, 573)},
        {"a second screen to the right", QRect(1920, 0, 1280, 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect area = c.area;
        auto old = ui::setAvailableAreaSource([area](const QWidget*) { return area; });
        offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash())));
        TembraUpdateWindow* w = window();
        ASSERT_TRUE(w);
        QApplication::sendPostedEvents(); // once shown, with its frame
        ui::setAvailableAreaSource(std::move(old));
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
                                                       << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        // Where the designed 800 x 610 fits, the window keeps it; in a
        // smaller one the controls scroll, and each can be brought in whole.
        if (area.width() >= 800 && area.height() >= 610) {
            EXPECT_EQ(w->size(), QSize(800, 610));
        }
        auto* scroll = w->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->widget()->size(), QSize(800, 610));
        for (QWidget* c : {static_cast<QWidget*>(w->btnOK), static_cast<QWidget*>(w->btnCancel),
                           static_cast<QWidget*>(w->btnSkipVersion), static_cast<QWidget*>(w->pumUpdates)}) {
            EXPECT_EQ(c->parentWidget(), scroll->widget());
            scroll->ensureWidgetVisible(c, 0, 0);
            const QRect shown(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << c->metaObject()->className();
        }
        delete w;
        ASSERT_FALSE(window());
    }
}

TEST_F(Window, ChoosingSkippingAndCancelling)
{
    offer(QStringLiteral("[%1,%2,%3]").arg(entry(QStringLiteral("1.20"), QStringLiteral("/k.zip"), goodHash()),
                                           entry(QStringLiteral("1.100"), QStringLiteral("/k.zip"), goodHash()),
                                           entry(QStringLiteral("1.30"), QStringLiteral("/k.zip"), goodHash())));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    EXPECT_EQ(TembraUpdateWindow::Instance(), w);
    ASSERT_EQ(w->pumUpdates->count(), 3);
    EXPECT_EQ(w->pumUpdates->itemText(0), QStringLiteral("1.100"));
    EXPECT_EQ(w->pumUpdates->itemText(1), QStringLiteral("1.30"));
    EXPECT_EQ(w->pumUpdates->itemText(2), QStringLiteral("1.20"));
    EXPECT_TRUE(w->pumUpdates->isVisible());
    EXPECT_EQ(w->lblSecondary->text(), QStringLiteral("You have version 1.3.2 (162) and there are multiple updates available. Install one?"));
    auto checker = w->Checker();
    QTest::mouseClick(w->btnSkipVersion, Qt::LeftButton);
    EXPECT_EQ(w->pumUpdates->count(), 2);
    EXPECT_EQ(w->CurrentUpdate()->Version, QStringLiteral("1.30"));
    EXPECT_EQ(checker->IgnoredVersions(), QStringList{QStringLiteral("1.100")});
    // Remind me later only closes.
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_FALSE(window());
    EXPECT_EQ(quits, 0);

    // A required update cannot be skipped, and cancelling it quits.
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash(), QStringLiteral(R"(,"MinimumRequiredVersion":"1.4")"))));
    w = window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Checker()->Result(), UpdateChecker::RequiredUpdateOffered);
    QTest::mouseClick(w->btnSkipVersion, Qt::LeftButton);
    ASSERT_FALSE(prompter.messages().isEmpty());
    EXPECT_EQ(prompter.messages().last(),
              QStringLiteral("Skip version:\n\nYou cannot skip versions until you have updated to version 1.4 or beyond."));
    EXPECT_EQ(prompter.messageIcons().last(), platform::MessageDialogSpec::Icon::Caution);
    EXPECT_TRUE(w->Checker()->IgnoredVersions().isEmpty());
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    QTest::qWait(0);
    EXPECT_FALSE(window());

    // A payment question that the user declines starts nothing.
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash(), QStringLiteral(R"(,"RequiresPayment":true)"))));
    w = window();
    ASSERT_TRUE(w);
    prompter.queueAnswer(platform::DialogButton::Cancel);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(w->CurrentStage(), TembraUpdateWindow::Stage::ChoosingUpdate);
    EXPECT_EQ(prompter.dialogs().last().message, QStringLiteral("This update is not free and will require payment. Proceed anyway?"));
    EXPECT_TRUE(w->btnOK->isEnabled());
    // Skipping the only update closes the window.
    QTest::mouseClick(w->btnSkipVersion, Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_FALSE(window());
}

TEST_F(Window, ADryRunDownloadsNothing)
{
    auto checker = std::make_shared<UpdateChecker>(settings.path(), QStringLiteral("Tembra_Preferences"));
    checker->TestUpdate(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.0"), QStringLiteral("/k.zip"), goodHash())));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(w->lblInstallMessage->text(), QStringLiteral("(Dry run, not really installing)"));
    EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(w->DeleteOnCancel().isEmpty());
    QTest::qWait(300);
    EXPECT_EQ(server.requests().size(), 0);
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    EXPECT_EQ(quits, 0);
}

TEST_F(Window, ProgressScalesToAThousandSteps)
{
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash())));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    const struct {
        qint64 received, total;
        int max, value;
    } cases[] = {{5000000, 10000000, 1000, 500}, {1000, 1999, 1999, 1000}, {1000, 2000, 1000, 500}, {10, 1000, 1000, 10}};
    for (const auto& c : cases) {
        Q_EMIT w->hsSocket->ReceiveProgress(c.received, c.total);
        EXPECT_EQ(w->pbProgress->maximum(), c.max);
        EXPECT_EQ(w->pbProgress->value(), c.value);
    }
}

TEST_F(Window, ClosingWithoutInstallingRemovesTheUnpackedUpdate)
{
    const QString unpacked = program + QStringLiteral("/Kestrome- decompressed");
    // Closed after unpacking, without Cancel and without the second press (as
    // when the application quits by another way).
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash())));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    ASSERT_TRUE(waitForStage(TembraUpdateWindow::Stage::ReadyToInstall)) << w->lblInstallMessage->text().toStdString();
    ASSERT_TRUE(QFileInfo::exists(unpacked));
    const QStringList left = w->DeleteOnCancel();
    w->close();
    QTest::qWait(0);
    EXPECT_FALSE(window());
    for (const QString& item : left)
        EXPECT_FALSE(QFileInfo::exists(item)) << item.toStdString();

    // Handed over, then the quit refused: closed later, nothing is installed
    // and nothing stays.
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/k.zip"), goodHash())));
    w = window();
    ASSERT_TRUE(w);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    ASSERT_TRUE(waitForStage(TembraUpdateWindow::Stage::ReadyToInstall)) << w->lblInstallMessage->text().toStdString();
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    CancelUpdate();
    w->close();
    QTest::qWait(0);
    EXPECT_FALSE(QFileInfo::exists(unpacked));
    EXPECT_FALSE(PendingUpdate());
}

TEST_F(Window, ATrickleGivesUpBelowTheRateFloor)
{
    // A byte every 600 ms restarts the window's own time-out each time; the
    // socket's rate floor ends it.
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/trickle.zip"), goodHash())));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    w->hsSocket->DownloadStallSeconds = 2;
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    ASSERT_TRUE(waitForStage(TembraUpdateWindow::Stage::ShowingError, 15000)) << w->lblInstallMessage->text().toStdString();
    EXPECT_TRUE(w->lblInstallMessage->text().endsWith(QStringLiteral("  (28)"))) << w->lblInstallMessage->text().toStdString();
    EXPECT_NE(w->lblInstallMessage->text(), QStringLiteral("The operation has timed out."));
}

TEST_F(Window, StopWorksWhileTheUpdateIsUnpacked)
{
    bigZip = updatetest::makeZip({{QStringLiteral("Kestrome 2/"), {}, 040755},
                                  {QStringLiteral("Kestrome 2/kestrome"), standIn("new"), 0100755},
                                  {QStringLiteral("Kestrome 2/big.bin"), QByteArray(32 * 1024 * 1024, '\0')}});
    offer(QStringLiteral("[%1]").arg(entry(QStringLiteral("1.4"), QStringLiteral("/big.zip"), QString::fromLatin1(updatetest::sha256Hex(bigZip)))));
    TembraUpdateWindow* w = window();
    ASSERT_TRUE(w);
    const QString unpacked = program + QStringLiteral("/Kestrome- decompressed");
    bool unpacking = false;
    bool stopAtHand = false;
    // The first word from the unpacking worker.
    QObject::connect(w->shZipper, &ZipShell::DecompressProgress, w, [&] {
        if (unpacking)
            return;
        unpacking = w->shZipper->IsRunning();
        stopAtHand = w->btnCancel->isVisible() && w->btnCancel->isEnabled() && w->btnCancel->text() == QStringLiteral("Stop");
        if (unpacking)
            QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window(); }, 15000));
    EXPECT_TRUE(unpacking);
    EXPECT_TRUE(stopAtHand);
    EXPECT_FALSE(QFileInfo::exists(unpacked));
    EXPECT_FALSE(PendingUpdate());
}
