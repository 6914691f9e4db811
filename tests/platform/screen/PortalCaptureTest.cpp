#include "CaptureTestSupport.h"
#include "FakePortal.h"
#include "capture/CaptureSetup.h"
#include "capture/Servicetimer.h"
#include "platform/screen/PortalScreenSource.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using platform::screen::PortalScreenSource;
using ScreenDisplay = platform::screen::Display;

namespace {

class PortalCaptureTest : public ::testing::Test, public CaptureFixture {
protected:
    PortalCaptureTest() { Servicetimer::ResetForTests(); }
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
    }
    QString dayFolder() const { return root() + QStringLiteral("/2024/3/7"); }
    QStringList files() const { return QDir(dayFolder()).entryList(QDir::Files, QDir::Name); }
    QImage stored(const QString& name) const { return QImage(dayFolder() + QLatin1Char('/') + name); }

    PrivateBus bus;
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 24;
}

} // namespace

// Two monitors through the screenshot portal: one file per display, named as
// the X11 source numbers and places them, each showing its own monitor.
TEST_F(PortalCaptureTest, TicksWriteOneFilePerDisplayFromThePortalsPicture)
{
    QImage desktop(3200, 1080, QImage::Format_RGB32);
    desktop.fill(Qt::black);
    QPainter(&desktop).fillRect(QRect(0, 0, 1920, 1080), QColor(200, 30, 30));
    QPainter(&desktop).fillRect(QRect(1920, 0, 1280, 1024), QColor(30, 200, 30));
    FakePortal::Config config;
    config.screenCast = false;
    config.desktop = desktop;
    FakePortal portal(bus.address(), config);
    ASSERT_TRUE(portal.isRegistered());

    PortalScreenSource::Options o;
    o.busAddress = bus.address();
    o.x11Displays = [] {
        ScreenDisplay right, left;
        right.index = 0;
        right.geometry = QRect(1920, 0, 1280, 1024);
        right.primary = true;
        left.index = 1;
        left.geometry = QRect(0, 0, 1920, 1080);
        return QList<ScreenDisplay>{right, left};
    };
    PortalScreenSource source(std::move(o));
    platform::screen::ScreenSource* previous = platform::screen::setScreenSource(&source);
    {
        Servicetimer timer;
        // Before the portal has answered nothing is captured, and the log
        // says that this moment has no picture.
        const QString noPicture = QStringLiteral("Could not capture screenshot from display 1");
        timer.Event_Action();
        ASSERT_TRUE(timer.waitForIdle());
        const qsizetype early = messages().count(noPicture);
        ASSERT_TRUE(source.waitUntilSettled(10000));
        EXPECT_TRUE(files().isEmpty());
        // (A portal quicker than the first tick leaves nothing to say.)
        EXPECT_LE(early, 1);

        timer.Event_Action();
        ASSERT_TRUE(timer.waitForIdle());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(messages().count(noPicture), early);
    }
    platform::screen::setScreenSource(previous);
    ASSERT_EQ(files(), (QStringList{"9-30-00_disp-1_pos1920x0.jpg", "9-30-00_disp-2_pos0x0.jpg"}));
    const QImage first = stored(QStringLiteral("9-30-00_disp-1_pos1920x0.jpg"));
    const QImage second = stored(QStringLiteral("9-30-00_disp-2_pos0x0.jpg"));
    EXPECT_EQ(first.size(), QSize(1280, 1024));
    EXPECT_TRUE(near(first.pixel(640, 512), QColor(30, 200, 30)));
    EXPECT_EQ(second.size(), QSize(1920, 1080));
    EXPECT_TRUE(near(second.pixel(960, 540), QColor(200, 30, 30)));
}

// The portal fails the screenshots for a while (answer 2: its file could not
// be written): the log says what failed once, no user is told to start the
// program again, and capture goes on with the first moment the portal gives
// a picture for, which the log says once too.
TEST_F(PortalCaptureTest, AFailingPortalIsLoggedOnceAndCaptureResumes)
{
    FakePortal::Config config;
    config.screenCast = false;
    config.screenshotAnswer = 2;
    config.desktop = QImage(640, 480, QImage::Format_RGB32);
    config.desktop.fill(QColor(30, 200, 30));
    FakePortal portal(bus.address(), config);
    ASSERT_TRUE(portal.isRegistered());
    PortalScreenSource::Options o;
    o.busAddress = bus.address();
    o.x11Displays = [] { return QList<ScreenDisplay>(); };
    o.unavailable = [this](const QString& m) { prompter.ErrorBox(m, platform::MessageDialogSpec::Icon::Caution); };
    PortalScreenSource source(std::move(o));
    platform::screen::ScreenSource* previous = platform::screen::setScreenSource(&source);
    EXPECT_FALSE(source.waitUntilSettled(10000));
    {
        Servicetimer timer;
        const auto tick = [&] {
            timer.Event_Action();
            ASSERT_TRUE(timer.waitForIdle());
            QCoreApplication::sendPostedEvents();
            clock.advance(60);
        };
        for (int i = 0; i < 3; ++i)
            tick();
        EXPECT_TRUE(files().isEmpty());
        portal.setScreenshotAnswer(0);
        tick();
        tick();
    }
    platform::screen::setScreenSource(previous);
    EXPECT_EQ(files(), (QStringList{"9-33-00_disp-1_pos0x0.jpg", "9-34-00_disp-1_pos0x0.jpg"}));
    EXPECT_TRUE(near(stored(QStringLiteral("9-33-00_disp-1_pos0x0.jpg")).pixel(320, 240), QColor(30, 200, 30)));
    const QStringList capture = messages().filter(QStringLiteral("Screen capture"));
    ASSERT_EQ(capture.size(), 2) << messages().join('\n').toStdString();
    EXPECT_TRUE(capture[0].contains(QStringLiteral("Screenshot: the portal answered 2"))) << capture[0].toStdString();
    EXPECT_EQ(capture[1], QStringLiteral("Screen capture works again"));
    EXPECT_TRUE(messages().filter(QStringLiteral("Could not capture")).isEmpty()) << messages().join('\n').toStdString();
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(Servicetimer::FailureCount(), 0);
}

// The program's own source in a Wayland session: the kept token goes to the
// portal, the new one into the settings, and a recording that ends is told
// once in the log and in a message. (The default source is made once per
// process, so this is the only test here that uses it.)
TEST_F(PortalCaptureTest, TheProgramHandsOverThePermissionAndTellsTheUserOnce)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    FakePortal::Config config;
    config.screenshot = false;
    config.streams = {{41, QRect(0, 0, 1920, 1080), QStringLiteral("DP-1")}};
    config.closeRemote = true;
    FakePortal portal(bus.address(), config);
    ASSERT_TRUE(portal.isRegistered());

    engine().SetScreenCastToken(QStringLiteral("kept-token"));
    capture::CreateTimers(engine());
    engine().ServiceTimer->stop();
    auto* source = dynamic_cast<PortalScreenSource*>(&platform::screen::screenSource());
    ASSERT_NE(source, nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.messages().isEmpty(); }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(prompter.messages(), QStringList{PortalScreenSource::endedMessage()});
    EXPECT_EQ(messages().count(PortalScreenSource::endedMessage()), 1);
    EXPECT_EQ(portal.seen().restoreTokenAsked, QStringLiteral("kept-token"));
    EXPECT_EQ(engine().GetScreenCastToken(), QStringLiteral("restore-1"));
    for (const QString& line : messages())
        EXPECT_FALSE(line.contains(QStringLiteral("restore-1")) || line.contains(QStringLiteral("kept-token"))) << line.toStdString();
    EXPECT_TRUE(source->displays().isEmpty());
    source->shutdown();
}
