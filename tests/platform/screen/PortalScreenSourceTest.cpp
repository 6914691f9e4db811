#include "FakePortal.h"
#include "PipeWireProducer.h"
#include "WaylandDesktopRun.h"
#include "platform/DebugLog.h"
#include "platform/screen/PortalScreenSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <iostream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using ScreenDisplay = platform::screen::Display;
using platform::screen::PortalScreenSource;
using State = PortalScreenSource::State;
using Path = PortalScreenSource::Path;

namespace {

ScreenDisplay display(int index, QRect geometry, bool primary, QString name)
{
    ScreenDisplay d;
    d.index = index;
    d.geometry = geometry;
    d.primary = primary;
    d.name = name;
    return d;
}

// Two monitors as XWayland lists them: the primary one on the right.
QList<ScreenDisplay> xwaylandDisplays()
{
    return {display(0, QRect(1920, 0, 1280, 1024), true, QStringLiteral("XWAYLAND1")),
            display(1, QRect(0, 0, 1920, 1080), false, QStringLiteral("XWAYLAND0"))};
}

// The desktop of those monitors, each one a colour of its own.
QImage twoMonitorDesktop(int scale = 1)
{
    QImage image(3200 * scale, 1080 * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 1920 * scale, 1080 * scale), QColor(200, 30, 30));
    p.fillRect(QRect(1920 * scale, 0, 1280 * scale, 1024 * scale), QColor(30, 200, 30));
    return image;
}

bool sameColour(const QImage& image, QColor colour)
{
    if (image.isNull())
        return false;
    for (QPoint pt : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1), QPoint(image.width() / 2, image.height() / 2)})
        if (QColor(image.pixel(pt)) != colour)
            return false;
    return true;
}

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
    }

    std::unique_ptr<FakePortal> startPortal(FakePortal::Config config)
    {
        auto portal = std::make_unique<FakePortal>(m_bus.address(), std::move(config));
        EXPECT_TRUE(portal->isRegistered());
        return portal;
    }

    std::unique_ptr<PortalScreenSource> startSource(QList<ScreenDisplay> x11 = xwaylandDisplays(), QString token = QString())
    {
        PortalScreenSource::Options o;
        o.busAddress = m_bus.address();
        o.restoreToken = token;
        o.x11Displays = [x11] { return x11; };
        // What the source tells comes later by queued calls: it goes to this
        // test's record, not to a fixture of a later test.
        o.tokenChanged = [r = m_record](const QString& t) { r->tokens << t; };
        o.unavailable = [r = m_record](const QString& m) { r->messages << m; };
        o.grabTimeoutMs = 1500;
        return std::make_unique<PortalScreenSource>(std::move(o));
    }

    struct Record {
        QStringList tokens;
        QStringList messages;
    };
    PrivateBus m_bus;
    std::shared_ptr<Record> m_record = std::make_shared<Record>();
    QStringList& m_tokens = m_record->tokens;
    QStringList& m_messages = m_record->messages;
};

FakePortal::Config screenshotOnly()
{
    FakePortal::Config c;
    c.screenCast = false;
    c.desktop = twoMonitorDesktop();
    return c;
}

FakePortal::Config screenCast()
{
    FakePortal::Config c;
    c.screenshot = false;
    // The portal's own order differs from the X11 one.
    c.streams = {{41, QRect(0, 0, 1920, 1080), QStringLiteral("DP-1")}, {42, QRect(1920, 0, 1280, 1024), QStringLiteral("DP-2")}};
    return c;
}

} // namespace

TEST(WaylandSession, IsToldByTheSessionTypeOrTheWaylandDisplay)
{
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    struct Case {
        const char* type;
        const char* display;
        bool wayland;
    } cases[] = {{"wayland", "", true}, {"Wayland", "", true}, {"x11", "wayland-0", true}, {"x11", "", false}, {"", "", false}, {"tty", "", false}};
    for (const Case& c : cases) {
        qputenv("XDG_SESSION_TYPE", c.type);
        qputenv("WAYLAND_DISPLAY", c.display);
        EXPECT_EQ(platform::screen::isWaylandSession(), c.wayland) << c.type << " / " << c.display;
    }
    qputenv("XDG_SESSION_TYPE", type);
    qputenv("WAYLAND_DISPLAY", display);
}

TEST_F(PortalTest, ScreenshotPortalCutsTheDesktopIntoTheX11Displays)
{
    auto portal = startPortal(screenshotOnly());
    auto source = startSource();
    ASSERT_TRUE(source->waitUntilSettled(10000));
    EXPECT_EQ(source->path(), Path::Screenshot);

    const QList<ScreenDisplay> list = source->displays();
    ASSERT_EQ(list.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i].index, i);
        EXPECT_EQ(list[i].geometry, xwaylandDisplays()[i].geometry);
        EXPECT_EQ(list[i].name, xwaylandDisplays()[i].name);
        EXPECT_EQ(list[i].primary, i == 0);
    }

    // Two capture moments: each display cut from one desktop picture per moment.
    for (int moment = 0; moment < 2; ++moment) {
        const QImage first = source->grab(list[0]);
        const QImage second = source->grab(list[1]);
        EXPECT_EQ(first.size(), QSize(1280, 1024));
        EXPECT_TRUE(sameColour(first, QColor(30, 200, 30)));
        EXPECT_EQ(second.size(), QSize(1920, 1080));
        EXPECT_TRUE(sameColour(second, QColor(200, 30, 30)));
    }
    const FakePortal::Seen seen = portal->seen();
    EXPECT_EQ(seen.calls.count(QStringLiteral("Screenshot")), 2); // the first moment uses the permission's picture
    EXPECT_FALSE(seen.interactive);
    // The portal's files do not pile up in the user's pictures.
    for (const QString& file : seen.shotFiles)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(PortalTest, ScreenshotPortalFollowsAScaledDesktopAndWorksWithoutXWayland)
{
    FakePortal::Config config = screenshotOnly();
    config.desktop = twoMonitorDesktop(2);
    auto portal = startPortal(config);
    {
        auto source = startSource();
        ASSERT_TRUE(source->waitUntilSettled(10000));
        const QImage first = source->grab(source->displays()[0]);
        EXPECT_EQ(first.size(), QSize(2560, 2048));
        EXPECT_TRUE(sameColour(first, QColor(30, 200, 30)));
    }
    // No X11 display list: the whole desktop is one display.
    auto source = startSource({});
    ASSERT_TRUE(source->waitUntilSettled(10000));
    const QList<ScreenDisplay> list = source->displays();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].geometry, QRect(0, 0, 6400, 2160));
    EXPECT_TRUE(list[0].primary);
    EXPECT_EQ(source->grab(list[0]).size(), QSize(6400, 2160));
}

TEST_F(PortalTest, ScreenCastListsTheX11DisplaysAndKeepsTheRestoreToken)
{
    platform::DebugLogCapture log;
    auto portal = startPortal(screenCast());
    {
        auto source = startSource();
        ASSERT_TRUE(source->waitUntilSettled(10000));
        EXPECT_EQ(source->path(), Path::ScreenCast);
        const QList<ScreenDisplay> list = source->displays();
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0].name, QStringLiteral("XWAYLAND1"));
        EXPECT_EQ(list[0].geometry, QRect(1920, 0, 1280, 1024));
        EXPECT_TRUE(list[0].primary);
        EXPECT_EQ(list[1].name, QStringLiteral("XWAYLAND0"));
        EXPECT_EQ(portal->seen().persistMode, 2u);
        EXPECT_TRUE(portal->seen().restoreTokenAsked.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_tokens.isEmpty(); }, 5000));
        EXPECT_EQ(m_tokens, QStringList{QStringLiteral("restore-1")});

        // Nothing streams behind this portal's PipeWire remote: a grab gives
        // no picture rather than a black one.
        EXPECT_TRUE(source->grab(list[0]).isNull());
    }
    // The next start hands the token back, so the desktop does not ask again.
    auto source = startSource(xwaylandDisplays(), m_tokens.last());
    ASSERT_TRUE(source->waitUntilSettled(10000));
    EXPECT_EQ(portal->seen().restoreTokenAsked, QStringLiteral("restore-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_tokens.size() == 2; }, 5000));
    EXPECT_EQ(m_tokens.last(), QStringLiteral("restore-2"));
    source.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal->seen().closedSessions >= 1; }, 5000));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("restore-"))) << line.toStdString();
}

// A portal may send a request's answer before the reply to the call that made
// the request; the answered request is gone by the time the reply comes.
TEST_F(PortalTest, AnAnswerBeforeTheCallsReplyIsTakenOnce)
{
    for (FakePortal::Config config : {screenshotOnly(), screenCast()}) {
        config.answerBeforeReply = true;
        SCOPED_TRACE(config.screenCast ? "screen cast" : "screenshot");
        m_messages.clear();
        auto portal = startPortal(config);
        auto source = startSource();
        ASSERT_TRUE(source->waitUntilSettled(10000));
        EXPECT_EQ(source->displays().size(), 2);
        QTest::qWait(300); // the late replies arrive
        EXPECT_EQ(source->state(), State::Ready);
        EXPECT_TRUE(m_messages.isEmpty());
        if (!config.screenCast) {
            EXPECT_FALSE(source->grab(source->displays()[0]).isNull());
        }
    }
}

TEST_F(PortalTest, ScreenCastWithoutXWaylandNumbersThePortalsMonitorsPrimaryFirst)
{
    FakePortal::Config config = screenCast();
    config.streams = {{42, QRect(1920, 0, 1280, 1024), QStringLiteral("DP-2")}, {41, QRect(0, 0, 1920, 1080), QStringLiteral("DP-1")}};
    config.screenCastVersion = 3; // no persistence before version 4
    auto portal = startPortal(config);
    auto source = startSource({});
    ASSERT_TRUE(source->waitUntilSettled(10000));
    const QList<ScreenDisplay> list = source->displays();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("DP-1"));
    EXPECT_EQ(list[0].geometry, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(list[0].primary);
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[1].name, QStringLiteral("DP-2"));
    EXPECT_EQ(list[1].index, 1);
    EXPECT_FALSE(list[1].primary);
    EXPECT_EQ(portal->seen().persistMode, 0u);
    QTest::qWait(50);
    EXPECT_TRUE(m_tokens.isEmpty());
}

TEST_F(PortalTest, ARecordingThatEndsIsToldOnceAndTakesTheDisplaysAway)
{
    FakePortal::Config config = screenCast();
    config.closeRemote = true;
    auto portal = startPortal(config);
    auto source = startSource();
    source->waitUntilSettled(10000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->state() == State::Unavailable; }, 5000));
    EXPECT_TRUE(source->displays().isEmpty());
    EXPECT_TRUE(source->grab(xwaylandDisplays()[0]).isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.isEmpty(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(m_messages, QStringList{PortalScreenSource::endedMessage()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal->seen().closedSessions == 1; }, 5000));
}

TEST_F(PortalTest, ARefusalOrAFailureIsToldOnceAndNothingIsCaptured)
{
    struct Case {
        const char* name;
        FakePortal::Config config;
        QString message;
    };
    FakePortal::Config castRefused = screenCast();
    castRefused.castAnswer = 1;
    FakePortal::Config shotRefused = screenshotOnly();
    shotRefused.screenshotAnswer = 1;
    FakePortal::Config castFailed = screenCast();
    castFailed.castAnswer = 2;
    for (const Case& c : {Case{"screen cast refused", castRefused, PortalScreenSource::refusedMessage()},
                          Case{"screenshot refused", shotRefused, PortalScreenSource::refusedMessage()},
                          Case{"screen cast failed", castFailed, PortalScreenSource::failedMessage()}}) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        auto portal = startPortal(c.config);
        auto source = startSource();
        EXPECT_FALSE(source->waitUntilSettled(10000));
        EXPECT_EQ(source->state(), State::Unavailable);
        EXPECT_TRUE(source->displays().isEmpty());
        EXPECT_TRUE(source->grab(xwaylandDisplays()[0]).isNull());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.isEmpty(); }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(m_messages, QStringList{c.message});
        EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Screenshots need permission to record the screen")));
    }
}

// A screenshot the portal fails to give (its answer 2, as when it cannot write
// its file) is no refusal: the source says what failed, asks the portal again
// at every listing, and captures again once the portal gives pictures; the
// user is not told to start the program again.
TEST_F(PortalTest, AFailedScreenshotIsAskedForAgainUntilOneComes)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "the first screenshot fails" : "a later one fails");
        m_messages.clear();
        platform::DebugLogCapture log;
        FakePortal::Config config = screenshotOnly();
        if (atStart)
            config.screenshotAnswer = 2;
        auto portal = startPortal(config);
        auto source = startSource();
        if (atStart) {
            EXPECT_FALSE(source->waitUntilSettled(10000));
        } else {
            ASSERT_TRUE(source->waitUntilSettled(10000));
            const QList<ScreenDisplay> list = source->displays();
            ASSERT_EQ(list.size(), 2);
            // The first moment is cut from the picture in hand; the next one's
            // picture fails.
            EXPECT_FALSE(source->grab(list[0]).isNull());
            EXPECT_FALSE(source->grab(list[1]).isNull());
            portal->setScreenshotAnswer(2);
            EXPECT_TRUE(source->grab(list[0]).isNull());
            EXPECT_TRUE(source->grab(list[1]).isNull());
        }
        EXPECT_EQ(source->state(), State::Retrying);
        const QString problem = source->problem();
        EXPECT_TRUE(problem.startsWith(QStringLiteral("Screen capture: ")) && problem.contains(QStringLiteral("Screenshot: the portal answered 2")))
            << problem.toStdString();

        // Each listing asks again; failing the same way is not logged again.
        const qsizetype asked = portal->seen().calls.count(QStringLiteral("Screenshot"));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(source->displays().isEmpty());
        EXPECT_EQ(portal->seen().calls.count(QStringLiteral("Screenshot")), asked + 3);
        EXPECT_EQ(source->problem(), problem);
        EXPECT_EQ(log.lines().count(problem), 1) << log.lines().join('\n').toStdString();

        // The portal gives pictures again: the next listing has the displays,
        // with a picture of that moment.
        portal->setScreenshotAnswer(0);
        const QList<ScreenDisplay> list = source->displays();
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(source->state(), State::Ready);
        EXPECT_TRUE(source->problem().isEmpty());
        EXPECT_TRUE(sameColour(source->grab(list[0]), QColor(30, 200, 30)));
        EXPECT_TRUE(sameColour(source->grab(list[1]), QColor(200, 30, 30)));
        EXPECT_EQ(portal->seen().calls.count(QStringLiteral("Screenshot")), asked + 4);
        QTest::qWait(50);
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    }

    // The user's refusal at a later moment stands, as at the first one.
    m_messages.clear();
    auto portal = startPortal(screenshotOnly());
    auto source = startSource();
    ASSERT_TRUE(source->waitUntilSettled(10000));
    const QList<ScreenDisplay> list = source->displays();
    source->grab(list[0]);
    source->grab(list[1]);
    portal->setScreenshotAnswer(1);
    EXPECT_TRUE(source->grab(list[0]).isNull());
    EXPECT_EQ(source->state(), State::Unavailable);
    const qsizetype asked = portal->seen().calls.count(QStringLiteral("Screenshot"));
    EXPECT_TRUE(source->displays().isEmpty());
    EXPECT_EQ(portal->seen().calls.count(QStringLiteral("Screenshot")), asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.isEmpty(); }, 5000));
    EXPECT_EQ(m_messages, QStringList{PortalScreenSource::refusedMessage()});
}

// The portal's picture file is read only when the file opened is a plain file
// of this user's own: a link, a FIFO or another user's file at the portal's
// path is never taken for this user's screen, and never removed.
TEST_F(PortalTest, OnlyAPlainPictureFileOfTheUsersOwnIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage planted(3200, 1080, QImage::Format_RGB32);
    planted.fill(QColor(10, 10, 250));
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(planted.save(picture));
    const QString path = dir.filePath(QStringLiteral("out.png"));
    const passwd* nobody = ::getpwnam("nobody");
    struct Case {
        const char* name;
        std::function<bool()> plant;
        bool read;
    };
    const Case cases[] = {
        {"the user's own file", [&] { return QFile::copy(picture, path); }, true},
        {"a link to a picture", [&] { return QFile::link(picture, path); }, false},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, false},
        {"another user's file",
         [&] {
             return QFile::copy(picture, path) && nobody && nobody->pw_uid != ::geteuid()
                    && ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(QFile::encodeName(path).constData());
        if (!c.plant()) {
            EXPECT_NE(::geteuid(), 0u) << "could not plant the file";
            std::cout << "skipped (needs root to give a file to another user): " << c.name << std::endl;
            continue;
        }
        FakePortal::Config config = screenshotOnly();
        config.shotUri = QUrl::fromLocalFile(path).toString();
        auto portal = startPortal(config);
        auto source = startSource();
        struct stat st;
        if (c.read) {
            ASSERT_TRUE(source->waitUntilSettled(10000)) << source->problem().toStdString();
            EXPECT_TRUE(sameColour(source->grab(source->displays()[0]), QColor(10, 10, 250)));
            EXPECT_NE(::lstat(QFile::encodeName(path).constData(), &st), 0); // read, then removed
            continue;
        }
        EXPECT_FALSE(source->waitUntilSettled(10000));
        EXPECT_EQ(source->state(), State::Retrying);
        EXPECT_TRUE(source->problem().contains(path)) << source->problem().toStdString();
        EXPECT_TRUE(source->displays().isEmpty()); // asked again: still not read
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(QFileInfo::exists(picture));
    }
}

// A screen cast that is offered but cannot start (xdg-desktop-portal-wlr on a
// compositor without a GPU) leaves the screenshot portal of the same desktop;
// the user's refusal does not.
TEST_F(PortalTest, AScreenCastThatCannotStartFallsBackToTheScreenshotPortal)
{
    struct Case {
        const char* name;
        uint castAnswer;
        bool closeSession;
        bool noStreams;
        const char* why;
    };
    for (const Case& c : {Case{"Start failed", 2, false, false, "Start: the portal answered 2"},
                          Case{"session closed, then Start failed", 2, true, false, "the portal closed the session"},
                          Case{"Start gave no stream", 0, false, true, "Start gave no stream"}}) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        platform::DebugLogCapture log;
        FakePortal::Config config = screenCast();
        config.screenshot = true;
        config.desktop = twoMonitorDesktop();
        config.castAnswer = c.castAnswer;
        config.closeSessionOnFailure = c.closeSession;
        if (c.noStreams)
            config.streams.clear();
        auto portal = startPortal(config);
        auto source = startSource();
        ASSERT_TRUE(source->waitUntilSettled(10000)) << log.lines().join('\n').toStdString();
        EXPECT_EQ(source->path(), Path::Screenshot);
        const QList<ScreenDisplay> list = source->displays();
        ASSERT_EQ(list.size(), 2);
        EXPECT_TRUE(sameColour(source->grab(list[0]), QColor(30, 200, 30)));
        EXPECT_TRUE(sameColour(source->grab(list[1]), QColor(200, 30, 30)));
        // The failed attempt's session is closed (unless the portal closed it).
        if (!c.closeSession) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return portal->seen().closedSessions == 1; }, 5000));
        }
        QTest::qWait(300); // a late answer of the failed attempt changes nothing
        EXPECT_EQ(source->state(), State::Ready);
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
        EXPECT_EQ(portal->seen().calls.count(QStringLiteral("Start")), 1);

        // One line says which path is used, and why.
        QStringList paths;
        for (const QString& line : log.lines())
            if (line.contains(QStringLiteral("through the")))
                paths << line;
        ASSERT_EQ(paths.size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(paths[0].startsWith(QStringLiteral("Screen capture: taking screenshots of 2 display(s) through the screenshot portal")))
            << paths[0].toStdString();
        EXPECT_TRUE(paths[0].contains(QLatin1String(c.why))) << paths[0].toStdString();
    }

    // Refused: the answer stands, no screenshot is taken in its place.
    m_messages.clear();
    FakePortal::Config refused = screenCast();
    refused.screenshot = true;
    refused.desktop = twoMonitorDesktop();
    refused.castAnswer = 1;
    auto portal = startPortal(refused);
    auto source = startSource();
    EXPECT_FALSE(source->waitUntilSettled(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.isEmpty(); }, 5000));
    EXPECT_EQ(m_messages, QStringList{PortalScreenSource::refusedMessage()});
    EXPECT_EQ(portal->seen().calls.count(QStringLiteral("Screenshot")), 0);
}

TEST_F(PortalTest, ScreenCastSaysOnceThatItIsUsed)
{
    platform::DebugLogCapture log;
    auto portal = startPortal(screenCast());
    auto source = startSource();
    ASSERT_TRUE(source->waitUntilSettled(10000));
    source.reset();
    EXPECT_EQ(log.lines().filter(QStringLiteral("through the")),
              QStringList{QStringLiteral("Screen capture: recording 2 display(s) through the screen-cast portal")});
}

TEST_F(PortalTest, AMissingPortalIsToldOnce)
{
    platform::DebugLogCapture log;
    {
        // Nobody owns the portal's name on this bus.
        auto source = startSource();
        EXPECT_FALSE(source->waitUntilSettled(15000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.isEmpty(); }, 5000));
        EXPECT_EQ(m_messages, QStringList{PortalScreenSource::missingPortalMessage()});
        EXPECT_TRUE(source->displays().isEmpty());
    }
    // A portal with neither screen cast nor screenshots.
    m_messages.clear();
    FakePortal::Config none;
    none.screenCast = false;
    none.screenshot = false;
    auto portal = startPortal(none);
    auto source = startSource();
    EXPECT_FALSE(source->waitUntilSettled(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.isEmpty(); }, 5000));
    EXPECT_EQ(m_messages, QStringList{PortalScreenSource::missingPortalMessage()});
    EXPECT_TRUE(log.lines().join('\n').contains(PortalScreenSource::missingPortalMessage()));
}

TEST_F(PortalTest, AfterShutdownGrabsGiveNothing)
{
    auto portal = startPortal(screenshotOnly());
    auto source = startSource();
    ASSERT_TRUE(source->waitUntilSettled(10000));
    const QList<ScreenDisplay> list = source->displays();
    source->shutdown();
    EXPECT_TRUE(source->displays().isEmpty());
    EXPECT_TRUE(source->grab(list[0]).isNull());
    EXPECT_EQ(source->state(), State::Stopped);
}

TEST_F(PortalTest, ScreenCastTakesTheFramesOfTheMonitorsStream)
{
    PipeWireDaemon daemon;
    if (!daemon.isRunning())
        GTEST_SKIP() << "the PipeWire daemon is not available";
    PipeWireProducer producer(daemon, QSize(320, 200), QColor(20, 120, 220));
    const uint node = producer.nodeId();
    ASSERT_NE(node, 0u);

    FakePortal::Config config = screenCast();
    config.streams = {{node, QRect(0, 0, 320, 200), QStringLiteral("HEADLESS-1")}};
    config.pipeWireFd = [&daemon] { return daemon.connect(); };
    auto portal = startPortal(config);
    auto source = startSource({});
    ASSERT_TRUE(source->waitUntilSettled(10000));
    const QList<ScreenDisplay> list = source->displays();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].geometry, QRect(0, 0, 320, 200));

    const QImage first = source->grab(list[0]);
    EXPECT_EQ(first.size(), QSize(320, 200));
    EXPECT_TRUE(sameColour(first, QColor(20, 120, 220)));

    // Each grab shows the screen as it is now.
    producer.setColour(QColor(240, 200, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameColour(source->grab(list[0]), QColor(240, 200, 10)); }, 5000));
    EXPECT_EQ(source->state(), State::Ready);
    EXPECT_TRUE(m_messages.isEmpty());
}

// The desktop portal of a running Wayland session, whose desktop shows the
// colour KS_REAL_PORTAL_COLOUR (RRGGBB) in the middle of display 0. With
// KS_REAL_PORTAL set the test captures the session it runs in; otherwise it
// runs itself again inside the headless sway of tools/with-wayland-portal.sh
// (pixman renderer, no GPU), where the screen cast fails to start and the
// screenshot portal stands in.
TEST(RealPortal, CapturesTheRunningDesktop)
{
    if (qEnvironmentVariableIsEmpty("KS_REAL_PORTAL")) {
        testsupport::expectPassedInWaylandDesktop(
            QStringLiteral("bash"),
            testsupport::waylandDesktopRerun(QStringLiteral(KS_WITH_WAYLAND_PORTAL),
                                             QStringLiteral("RealPortal.CapturesTheRunningDesktop")),
            90, "the capture");
        return;
    }
    platform::DebugLogCapture log;
    auto record = std::make_shared<QStringList>();
    auto tokens = std::make_shared<QStringList>();
    PortalScreenSource::Options o;
    o.tokenChanged = [tokens](const QString& t) { *tokens << t; };
    o.unavailable = [record](const QString& m) { *record << m; };
    auto source = std::make_unique<PortalScreenSource>(std::move(o));
    ASSERT_TRUE(source->waitUntilSettled(30000)) << record->join('\n').toStdString() << log.lines().join('\n').toStdString();
    std::cout << "path: " << (source->path() == Path::ScreenCast ? "screen cast" : "screenshot") << std::endl;
    // The log says which way the pictures come.
    const QStringList pathLines = log.lines().filter(QStringLiteral("Screen capture: "));
    for (const QString& line : pathLines)
        std::cout << line.toStdString() << std::endl;
    EXPECT_EQ(pathLines.filter(source->path() == Path::ScreenCast ? QStringLiteral("through the screen-cast portal")
                                                                  : QStringLiteral("through the screenshot portal"))
                  .size(),
              1)
        << pathLines.join('\n').toStdString();
    const QList<ScreenDisplay> list = source->displays();
    ASSERT_FALSE(list.isEmpty());
    for (const ScreenDisplay& d : list)
        std::cout << "display " << d.index << " " << d.name.toStdString() << " " << d.geometry.width() << "x"
                  << d.geometry.height() << "+" << d.geometry.x() << "+" << d.geometry.y() << (d.primary ? " primary" : "")
                  << std::endl;
    const QImage picture = source->grab(list[0]);
    ASSERT_FALSE(picture.isNull());
    if (!qEnvironmentVariableIsEmpty("KS_REAL_PORTAL_OUT"))
        picture.save(qEnvironmentVariable("KS_REAL_PORTAL_OUT"));
    const QColor expected(QLatin1Char('#') + qEnvironmentVariable("KS_REAL_PORTAL_COLOUR", QStringLiteral("3366cc")));
    const QColor centre(picture.pixel(picture.width() / 2, picture.height() / 2));
    std::cout << "picture " << picture.width() << "x" << picture.height() << ", centre " << centre.name().toStdString() << std::endl;
    EXPECT_LE(std::abs(centre.red() - expected.red()) + std::abs(centre.green() - expected.green())
                  + std::abs(centre.blue() - expected.blue()),
              12);

    // The headless desktop of the script can be changed: a later capture
    // moment shows the desktop as it is then.
    const QString swaySocket = qEnvironmentVariable("KS_REAL_PORTAL_SWAYSOCK");
    if (!swaySocket.isEmpty()) {
        const QColor next(0xcc, 0x66, 0x33);
        QProcess swaymsg;
        swaymsg.setProcessChannelMode(QProcess::MergedChannels);
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), swaySocket, QStringLiteral("output"), QStringLiteral("HEADLESS-1"),
                                                  QStringLiteral("bg"), next.name(), QStringLiteral("solid_color")});
        ASSERT_TRUE(swaymsg.waitForFinished(10000));
        ASSERT_EQ(swaymsg.exitCode(), 0) << swaymsg.readAll().toStdString();
        QColor seen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage later = source->grab(source->displays().value(0));
                seen = later.isNull() ? QColor() : QColor(later.pixel(later.width() / 2, later.height() / 2));
                return seen.isValid()
                       && std::abs(seen.red() - next.red()) + std::abs(seen.green() - next.green())
                                  + std::abs(seen.blue() - next.blue())
                              <= 12;
            },
            10000))
            << "the desktop shows " << next.name().toStdString() << ", the capture " << seen.name().toStdString();
    }
    QTest::qWait(200);
    std::cout << "restore token given: " << (tokens->isEmpty() ? "no" : "yes") << std::endl;
}
