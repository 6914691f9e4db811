#include "CaptureTestSupport.h"
#include "capture/JpegFile.h"
#include "capture/Servicetimer.h"
#include "platform/screen/X11ScreenSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using platform::screen::X11ScreenSource;

namespace {

// A private X server with two screens of different sizes for the whole test
// program.
class PrivateXServer {
public:
    static PrivateXServer& instance()
    {
        static PrivateXServer server;
        return server;
    }
    bool running() const { return m_running; }
    QByteArray screen(int n) const { return m_display + '.' + QByteArray::number(n); }
    QByteArray display() const { return m_display; }

    ~PrivateXServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(3000);
        }
    }

private:
    PrivateXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // The server picks a free display number and tells it on stdout.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x720x24", "-screen", "1", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
        if (!m_process.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_process.waitForReadyRead(10000))
            number += m_process.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty())
            return;
        m_display = ':' + number;
        m_running = true;
    }
    QProcess m_process;
    QByteArray m_display;
    bool m_running = false;
};

// Paints the root window of a screen: the left half red, the right half blue
// (or the colours given).
bool paintHalves(const QByteArray& display, quint32 red = 0xff0000, quint32 blue = 0x0000ff)
{
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(display.constData(), &screenNo);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* s = it.data;
    const quint16 w = s->width_in_pixels, h = s->height_in_pixels;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, s->root, XCB_GC_FOREGROUND, &red);
    xcb_rectangle_t left{0, 0, quint16(w / 2), h};
    xcb_poly_fill_rectangle(c, s->root, gc, 1, &left);
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &blue);
    xcb_rectangle_t right{qint16(w / 2), 0, quint16(w - w / 2), h};
    xcb_poly_fill_rectangle(c, s->root, gc, 1, &right);
    xcb_free_gc(c, gc);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip: drawn
    xcb_disconnect(c);
    return true;
}

void expectColor(const QImage& img, int x, int y, QRgb want)
{
    const QColor c = img.pixelColor(x, y);
    EXPECT_NEAR(c.red(), qRed(want), 8) << x << "," << y;
    EXPECT_NEAR(c.green(), qGreen(want), 8) << x << "," << y;
    EXPECT_NEAR(c.blue(), qBlue(want), 8) << x << "," << y;
}

} // namespace

TEST(X11Capture, GrabbedScreensDecodeBackAtTheirSizeAndColours)
{
    PrivateXServer& x = PrivateXServer::instance();
    if (!x.running())
        GTEST_SKIP() << "no Xvfb to start";
    QTemporaryDir tmp;
    for (auto [screen, size] : {std::pair{0, QSize(1280, 720)}, std::pair{1, QSize(1920, 1080)}}) {
        ASSERT_TRUE(paintHalves(x.screen(screen)));
        X11ScreenSource source(x.screen(screen));
        ASSERT_TRUE(source.isConnected());
        EXPECT_TRUE(source.usesSharedMemory());
        const auto displays = source.displays();
        ASSERT_EQ(displays.size(), 1);
        EXPECT_EQ(displays[0].geometry, QRect(QPoint(0, 0), size));
        for (int round = 0; round < 2; ++round) { // the second grab reuses the segment
            const QImage picture = source.grab(displays[0]);
            ASSERT_EQ(picture.size(), size);
            const QString path = tmp.filePath(QStringLiteral("s%1_%2.jpg").arg(screen).arg(round));
            QString error;
            ASSERT_TRUE(capture::saveJpeg(path, picture, 70, &error)) << error.toStdString();
            const QImage back(path);
            ASSERT_EQ(back.size(), size);
            expectColor(back, size.width() / 4, size.height() / 2, qRgb(255, 0, 0));
            expectColor(back, size.width() * 3 / 4, size.height() / 2, qRgb(0, 0, 255));
        }
        // A rectangle partly off the screen is clipped to it.
        platform::screen::Display off = displays[0];
        off.geometry.translate(size.width() / 2, 0);
        EXPECT_EQ(source.grab(off).size(), QSize(size.width() - size.width() / 2, size.height()));
    }
}

namespace {
// Shared memory that this process has mapped in, from /proc/self/status.
long residentSharedKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("RssShmem:"))
            return line.mid(9).trimmed().split(' ').first().toLong();
    return -1;
}
} // namespace

// A grab's shared-memory segment is kept for the next grab, but between grabs
// it holds no memory: a program idling between ticks keeps no screen-sized
// buffer.
TEST(X11Capture, TheSegmentIsKeptBetweenTicksAndGivenBackWhenCaptureIdles)
{
    PrivateXServer& x = PrivateXServer::instance();
    if (!x.running())
        GTEST_SKIP() << "no Xvfb to start";
    ASSERT_TRUE(paintHalves(x.screen(1)));
    X11ScreenSource source(x.screen(1));
    ASSERT_TRUE(source.usesSharedMemory());
    const auto displays = source.displays();
    ASSERT_EQ(displays.size(), 1);
    const long before = residentSharedKiB();
    ASSERT_GE(before, 0);
    const long segmentKiB = 1920 * 1080 * 4 / 1024;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            const QImage picture = source.grab(displays[0]);
            ASSERT_EQ(picture.size(), QSize(1920, 1080));
            // Reading every pixel maps the whole segment in.
            quint64 sum = 0;
            const uchar* bits = picture.constBits();
            for (qsizetype i = 0; i < picture.sizeInBytes(); i += 4096)
                sum += bits[i] + bits[i + 2];
            EXPECT_GT(sum, 0u);
            EXPECT_GT(residentSharedKiB() - before, segmentKiB / 2);
            expectColor(picture, 1920 / 4, 540, qRgb(255, 0, 0));
            expectColor(picture, 1920 * 3 / 4, 540, qRgb(0, 0, 255));
        }
        // The picture is gone; the display's one segment stays for the next
        // tick, and the next grab takes it again instead of another.
        EXPECT_GT(residentSharedKiB() - before, segmentKiB / 2);
        EXPECT_LT(residentSharedKiB() - before, segmentKiB * 3 / 2);
    }
    // Capture idles: the segment goes.
    static_cast<platform::screen::ScreenSource&>(source).releaseIdle();
    EXPECT_LT(residentSharedKiB() - before, 1024);
}

TEST(X11Capture, TickWritesTheScreenOfAPrivateServer)
{
    PrivateXServer& x = PrivateXServer::instance();
    if (!x.running())
        GTEST_SKIP() << "no Xvfb to start";
    ASSERT_TRUE(paintHalves(x.screen(1)));
    CaptureFixture f;
    Servicetimer::ResetForTests();
    X11ScreenSource source(x.screen(1));
    platform::screen::ScreenSource* previous = platform::screen::setScreenSource(&source);
    {
        Servicetimer timer;
        timer.Event_Action();
        ASSERT_TRUE(timer.waitForIdle());
        QCoreApplication::sendPostedEvents();
    }
    platform::screen::setScreenSource(previous);
    const QString file = f.root() + QStringLiteral("/2024/3/7/9-30-00_disp-1_pos0x0.jpg");
    const QImage back(file);
    EXPECT_EQ(back.size(), QSize(1920, 1080));
    EXPECT_EQ(Servicetimer::FailureCount(), 0);
}

TEST(X11Capture, DesktopOfTheDisplayVariable)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "DISPLAY is not set";
    auto source = platform::screen::createX11ScreenSource();
    const auto displays = source->displays();
    ASSERT_FALSE(displays.isEmpty());
    for (int i = 0; i < displays.size(); ++i) {
        const auto& d = displays[i];
        EXPECT_EQ(d.index, i);
        EXPECT_EQ(source->grab(d).size(), d.geometry.size());
    }
}

TEST(X11Capture, UnreachableDisplayHasNoScreens)
{
    X11ScreenSource source(QByteArray(":9876"));
    EXPECT_FALSE(source.isConnected());
    EXPECT_TRUE(source.displays().isEmpty());
    EXPECT_TRUE(source.grab(platform::screen::Display{0, QRect(0, 0, 10, 10), true, QString()}).isNull());
}

// Every screen of a display with two X screens is captured, the second set
// to the right of the first, each with its own display number and its own
// picture.
TEST(X11Capture, EveryScreenOfTheDisplayIsCaptured)
{
    PrivateXServer& x = PrivateXServer::instance();
    if (!x.running())
        GTEST_SKIP() << "no Xvfb to start";
    ASSERT_TRUE(paintHalves(x.screen(0)));
    ASSERT_TRUE(paintHalves(x.screen(1), 0x00ff00, 0xffff00));
    X11ScreenSource source(x.display());
    const auto displays = source.displays();
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays[0].geometry, QRect(0, 0, 1280, 720));
    EXPECT_EQ(displays[1].geometry, QRect(1280, 0, 1920, 1080));
    EXPECT_FALSE(displays[1].primary); // the primary display is one of the first screen's

    CaptureFixture f;
    Servicetimer::ResetForTests();
    platform::screen::ScreenSource* previous = platform::screen::setScreenSource(&source);
    {
        Servicetimer timer;
        timer.Event_Action();
        ASSERT_TRUE(timer.waitForIdle());
        QCoreApplication::sendPostedEvents();
    }
    platform::screen::setScreenSource(previous);
    const QString day = f.root() + QStringLiteral("/2024/3/7/");
    const QImage first(day + QStringLiteral("9-30-00_disp-1_pos0x0.jpg"));
    const QImage second(day + QStringLiteral("9-30-00_disp-2_pos1280x0.jpg"));
    ASSERT_EQ(first.size(), QSize(1280, 720));
    ASSERT_EQ(second.size(), QSize(1920, 1080));
    expectColor(first, 320, 360, qRgb(255, 0, 0));
    expectColor(first, 960, 360, qRgb(0, 0, 255));
    expectColor(second, 480, 540, qRgb(0, 255, 0));
    expectColor(second, 1440, 540, qRgb(255, 255, 0));
    EXPECT_EQ(Servicetimer::FailureCount(), 0);
}

// Without a name of its own the source takes $DISPLAY: a screen number there
// picks that screen alone (its files named and sized as the only display),
// a bare display number every screen.
TEST(X11Capture, TheScreenThatTheDisplayVariableNamesIsCapturedAlone)
{
    PrivateXServer& x = PrivateXServer::instance();
    if (!x.running())
        GTEST_SKIP() << "no Xvfb to start";
    ASSERT_TRUE(paintHalves(x.screen(0)));
    ASSERT_TRUE(paintHalves(x.screen(1), 0x00ff00, 0xffff00));
    const QByteArray saved = qgetenv("DISPLAY");
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    struct Case {
        QByteArray display;
        QList<QSize> files; // disp-1, disp-2, ... as written
        QRgb left;          // the first file's left half
    };
    for (const Case& c : {Case{x.screen(1), {QSize(1920, 1080)}, qRgb(0, 255, 0)},
                          Case{x.screen(0), {QSize(1280, 720)}, qRgb(255, 0, 0)},
                          Case{x.display(), {QSize(1280, 720), QSize(1920, 1080)}, qRgb(255, 0, 0)}}) {
        SCOPED_TRACE(c.display.toStdString());
        qputenv("DISPLAY", c.display);
        CaptureFixture f;
        Servicetimer::ResetForTests();
        auto source = platform::screen::createX11ScreenSource();
        platform::screen::ScreenSource* previous = platform::screen::setScreenSource(source.get());
        {
            Servicetimer timer;
            timer.Event_Action();
            ASSERT_TRUE(timer.waitForIdle());
            QCoreApplication::sendPostedEvents();
        }
        platform::screen::setScreenSource(previous);
        const QString day = f.root() + QStringLiteral("/2024/3/7/");
        const QStringList names = QDir(day).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(names.size(), c.files.size()) << names.join(' ').toStdString();
        EXPECT_EQ(names[0], QStringLiteral("9-30-00_disp-1_pos0x0.jpg"));
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(QImage(day + names[i]).size(), c.files[i]) << names[i].toStdString();
        const QImage first(day + names[0]);
        expectColor(first, first.width() / 4, first.height() / 2, c.left);
    }
    if (hadDisplay)
        qputenv("DISPLAY", saved);
    else
        qunsetenv("DISPLAY");
}

namespace {
// A display number that no X server of this machine uses.
int freeDisplayNumber()
{
    for (int n = 150 + int(QCoreApplication::applicationPid() % 200); n < 1000; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    return -1;
}
} // namespace

// The X server is not there at the first ticks: the program's log says so
// once, and a later tick, with the server there, captures it.
TEST(X11Capture, DisplayThatCannotBeOpenedIsLoggedOnceAndOpenedAtALaterTick)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    const int n = freeDisplayNumber();
    ASSERT_GT(n, 0);
    const QByteArray name = ':' + QByteArray::number(n);
    CaptureFixture f;
    Servicetimer::ResetForTests();
    X11ScreenSource source(name);
    EXPECT_FALSE(source.isConnected());
    platform::screen::ScreenSource* previous = platform::screen::setScreenSource(&source);
    QProcess server;
    {
        Servicetimer timer;
        const auto tick = [&] {
            timer.Event_Action();
            ASSERT_TRUE(timer.waitForIdle());
            QCoreApplication::sendPostedEvents();
            f.clock.advance(60);
        };
        tick();
        tick();
        const QString cannot = QStringLiteral("Screen capture: cannot open the X display ") + QString::fromLatin1(name);
        EXPECT_EQ(f.messages().filter(QStringLiteral("Screen capture")), QStringList{cannot});

        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(xvfb, {QString::fromLatin1(name), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"});
        ASSERT_TRUE(server.waitForStarted(5000));
        QElapsedTimer wait;
        wait.start();
        while (!paintHalves(name + ".0") && wait.elapsed() < 10000)
            QThread::msleep(50);
        tick();
        EXPECT_EQ(f.messages().filter(QStringLiteral("Screen capture")), (QStringList{cannot, "Screen capture works again"}));
        tick();
    }
    platform::screen::setScreenSource(previous);
    server.terminate();
    server.waitForFinished(3000);
    const QString day = f.root() + QStringLiteral("/2024/3/7/");
    EXPECT_EQ(QDir(day).entryList(QDir::Files, QDir::Name),
              (QStringList{"9-32-00_disp-1_pos0x0.jpg", "9-33-00_disp-1_pos0x0.jpg"}));
    const QImage back(day + QStringLiteral("9-32-00_disp-1_pos0x0.jpg"));
    ASSERT_EQ(back.size(), QSize(640, 480));
    expectColor(back, 160, 240, qRgb(255, 0, 0));
    EXPECT_EQ(Servicetimer::FailureCount(), 0);
}

// A server that goes away and comes back (an X server restarted under the
// same number) is captured again without a new source.
TEST(X11Capture, ABrokenConnectionIsOpenedAgainOnceTheServerIsBack)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    const int n = freeDisplayNumber();
    ASSERT_GT(n, 0);
    const QByteArray name = ':' + QByteArray::number(n);
    const auto startServer = [&](QProcess& server, const char* size) {
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(xvfb, {QString::fromLatin1(name), "-screen", "0", size, "-nolisten", "tcp", "-noreset"});
        ASSERT_TRUE(server.waitForStarted(5000));
        QElapsedTimer wait;
        wait.start();
        while (!paintHalves(name + ".0") && wait.elapsed() < 10000)
            QThread::msleep(50);
    };
    QProcess first;
    startServer(first, "640x480x24");
    X11ScreenSource source(name);
    ASSERT_EQ(source.displays().size(), 1);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(5000));
    // The grab finds the connection gone; the next listing says why.
    EXPECT_TRUE(source.grab(platform::screen::Display{0, QRect(0, 0, 640, 480), true, QString()}).isNull());
    EXPECT_TRUE(source.displays().isEmpty());
    EXPECT_FALSE(source.problem().isEmpty());

    QProcess second;
    startServer(second, "800x600x24");
    const auto displays = source.displays();
    ASSERT_EQ(displays.size(), 1);
    EXPECT_EQ(displays[0].geometry, QRect(0, 0, 800, 600));
    EXPECT_TRUE(source.problem().isEmpty());
    const QImage picture = source.grab(displays[0]);
    ASSERT_EQ(picture.size(), QSize(800, 600));
    expectColor(picture, 200, 300, qRgb(255, 0, 0));
    second.terminate();
    second.waitForFinished(5000);
}
