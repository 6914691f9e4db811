#include "CaptureTestSupport.h"
#include "capture/CaptureSetup.h"
#include "capture/CleanupTimer.h"
#include "capture/ScreenshotStore.h"
#include "capture/Servicetimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

namespace {

class ServicetimerTest : public ::testing::Test, public CaptureFixture {
protected:
    ServicetimerTest() { Servicetimer::ResetForTests(); }

    // One tick, with everything it handed to the worker written and its
    // reported failures delivered.
    void tick()
    {
        timer.Event_Action();
        ASSERT_TRUE(timer.waitForIdle());
        QCoreApplication::sendPostedEvents();
    }
    QString dayFolder() const { return root() + QStringLiteral("/2024/3/7"); }
    QStringList files() const { return QDir(dayFolder()).entryList(QDir::Files, QDir::Name); }
    QSize storedSize(const QString& name) const { return QImageReader(dayFolder() + '/' + name).size(); }

    FakeScreenSource screens;
    Servicetimer timer;
};

} // namespace

TEST_F(ServicetimerTest, FirstTickResetsThePeriodLaterTicksDoNot)
{
    timer.setInterval(5000);
    tick();
    EXPECT_EQ(timer.interval(), 60000);
    EXPECT_EQ(messages(), (QStringList{"ServiceTimer Action", "(Quick timer run, reset interval)"}));
    tick();
    EXPECT_EQ(messages().mid(2), QStringList{"ServiceTimer Action"});
    // No displays: the day folder is still made, nothing is written.
    EXPECT_TRUE(QFileInfo(dayFolder()).isDir());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ServicetimerTest, OneFilePerDisplayNumberedInListOrder)
{
    screens.add(QRect(0, 0, 1280, 720));
    screens.add(QRect(1280, 0, 1920, 1080));
    screens.add(QRect(3200, 0, 800, 600));
    screens.failGrab(1);
    tick();
    EXPECT_EQ(files(), (QStringList{"9-30-00_disp-1_pos0x0.jpg", "9-30-00_disp-3_pos3200x0.jpg"}));
    EXPECT_TRUE(messages().contains("Could not capture screenshot from display 2"));
    EXPECT_EQ(storedSize("9-30-00_disp-1_pos0x0.jpg"), QSize(1280, 720));
    EXPECT_EQ(storedSize("9-30-00_disp-3_pos3200x0.jpg"), QSize(800, 600));
    EXPECT_EQ(screens.grabbed(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(QFileInfo(dayFolder() + "/9-30-00_disp-1_pos0x0.jpg").permissions() & 0x0077, 0);
}

TEST_F(ServicetimerTest, NegativeOriginsAreShiftedAndSecondsFollowTheInterval)
{
    engine().SetInterval(30);
    clock.advance(7);
    screens.add(QRect(0, 0, 1920, 1080));
    screens.add(QRect(-1920, -1080, 1920, 1080));
    tick();
    EXPECT_EQ(files(), (QStringList{"9-30-7_disp-1_pos1920x1080.jpg", "9-30-7_disp-2_pos0x0.jpg"}));
}

TEST_F(ServicetimerTest, OversizedPicturesAreScaledToTheDisplay)
{
    screens.add(QRect(0, 0, 1920, 1080), QSize(3840, 2160));
    screens.add(QRect(1920, 0, 1920, 1080), QSize(1280, 2000));
    screens.add(QRect(3840, 0, 1920, 1080), QSize(1600, 900));
    tick();
    EXPECT_EQ(storedSize("9-30-00_disp-1_pos0x0.jpg"), QSize(1920, 1080));
    EXPECT_EQ(storedSize("9-30-00_disp-2_pos1920x0.jpg"), QSize(1920, 1080));
    EXPECT_EQ(storedSize("9-30-00_disp-3_pos3840x0.jpg"), QSize(1600, 900));
}

TEST_F(ServicetimerTest, MissingDayFolderIsLoggedAndTheNextTickWrites)
{
    screens.add(QRect(0, 0, 640, 480));
    screens.add(QRect(640, 0, 640, 480));
    // A plain file where the day folder belongs: the folder cannot be made.
    QDir().mkpath(root() + "/2024/3");
    QFile blocker(dayFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    tick();
    // The first screenshot that cannot be saved is logged with the reason.
    const QStringList log = messages().filter("Couldn't save image");
    ASSERT_EQ(log.size(), 1) << messages().join('\n').toStdString();
    EXPECT_TRUE(log[0].startsWith("ERROR: Couldn't save image " + dayFolder() + "/9-30-00_disp-1_pos0x0.jpg (open: Not a directory)"))
        << log[0].toStdString();
    EXPECT_EQ(Servicetimer::FailureCount(), 0); // a failed save is no failure of the tick
    EXPECT_TRUE(prompter.messages().isEmpty());

    ASSERT_TRUE(QFile::remove(dayFolder()));
    clock.advance(60);
    tick();
    EXPECT_EQ(files(), (QStringList{"9-31-00_disp-1_pos0x0.jpg", "9-31-00_disp-2_pos640x0.jpg"}));
}

TEST_F(ServicetimerTest, FailureEndsTheMomentAndIsReportedFromTheSecondOn)
{
    screens.add(QRect(0, 0, 320, 200));
    screens.add(QRect(320, 0, 320, 200));
    screens.add(QRect(640, 0, 320, 200));
    screens.throwOnGrab(1, QStringLiteral("grab broke"));
    tick();
    EXPECT_EQ(files(), QStringList{"9-30-00_disp-1_pos0x0.jpg"});
    EXPECT_EQ(Servicetimer::FailureCount(), 1);
    const QStringList log = messages();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith("ERROR at line 1580, error message = 'grab broke'\n\nStack:\n")) << log.last().toStdString();
    ASSERT_FALSE(analytics->hits.isEmpty());
    EXPECT_TRUE(analytics->hits.last().startsWith("event|ServiceTimer:Error|App|ERROR at line 1580"));
    EXPECT_TRUE(analytics->hits.last().endsWith("|ServiceTimer"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(logWindowShown, 0);

    tick();
    EXPECT_EQ(Servicetimer::FailureCount(), 2);
    EXPECT_EQ(prompter.messages(),
              QStringList{"Kestrome encountered an unexpected error. Please send the contents of the log window to support@wexmoor.example"});
    EXPECT_EQ(logWindowShown, 1);
}

namespace {
// A message box that stays open while more ticks fail.
class TickingPrompter : public testsupport::RecordingPrompter {
public:
    std::function<void()> whileOpen;
    void MessageBox(const QString& text) override
    {
        RecordingPrompter::MessageBox(text);
        if (auto f = std::exchange(whileOpen, nullptr))
            f();
    }
};
} // namespace

TEST_F(ServicetimerTest, FailingTicksDoNotPileUpMessageBoxes)
{
    TickingPrompter boxes;
    screens.add(QRect(0, 0, 100, 100));
    screens.throwOnGrab(0, QStringLiteral("no screen"));
    tick();
    boxes.whileOpen = [this] {
        tick();
        tick();
    };
    tick();
    EXPECT_EQ(Servicetimer::FailureCount(), 4);
    EXPECT_EQ(boxes.messages().size(), 1);
    tick(); // the box is closed again: the next failure shows one
    EXPECT_EQ(boxes.messages().size(), 2);
}

TEST_F(ServicetimerTest, TickWithoutEngineOnlyWritesTheDebugLog)
{
    screens.add(QRect(0, 0, 100, 100));
    app.Engine.reset();
    tick();
    tick();
    EXPECT_EQ(Servicetimer::FailureCount(), 2);
    bool found = false;
    for (const QString& line : debugLog.lines())
        found = found || line.startsWith("ERROR at line 10, error message = 'The application engine does not exist.'");
    EXPECT_TRUE(found);
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(root()));
}

TEST_F(ServicetimerTest, FailureTextGivesEachFrameWithItsAddress)
{
    screens.add(QRect(0, 0, 320, 200));
    screens.throwOnGrab(0, QStringLiteral("grab broke"));
    tick();
    const QString text = messages().last();
    const qsizetype start = text.indexOf(QStringLiteral("\n\nStack:\n"));
    ASSERT_GE(start, 0) << text.toStdString();
    const QStringList frames = text.mid(start + 9).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(frames.isEmpty()) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    const QRegularExpression frame(QStringLiteral("^(.+) @ ([0-9]+)$"));
    QSet<QString> addresses;
    for (const QString& line : frames) {
        const QRegularExpressionMatch m = frame.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_NE(m.captured(2).toULongLong(), 0u) << line.toStdString();
        addresses.insert(m.captured(2));
    }
    // Real return addresses: the frames are not all the same place.
    EXPECT_GT(addresses.size(), 1);
}

TEST_F(ServicetimerTest, RelativeDataLocationIsRefusedAndNothingIsMadeInTheWorkingFolder)
{
    screens.add(QRect(0, 0, 100, 100));
    QTemporaryDir work;
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relative-data");
    tick();
    tick();
    qputenv("XDG_DATA_HOME", previous);
    QDir::setCurrent(previousFolder);

    EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(screens.grabbed().isEmpty());
    EXPECT_EQ(Servicetimer::FailureCount(), 2);
    bool refused = false;
    for (const QString& line : messages())
        refused = refused || (line.startsWith(QStringLiteral("ERROR at line 710, error message = '"))
                              && line.contains(QStringLiteral("no folder for application data")));
    EXPECT_TRUE(refused) << messages().join('\n').toStdString();
    // The user hears of it from the second tick on.
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(ServicetimerTest, ShutDownWaitsForALogLineOfTheWorker)
{
    screens.add(QRect(0, 0, 100, 100));
    // The writer logs a save that failed.
    timer.setFileWriter([](const std::function<QString(int)>&, const QImage&, int, QString* error) {
        *error = QStringLiteral("disk full");
        return QString();
    });
    QSemaphore inLog;
    std::atomic<bool> engineKeptDuringTheLine{false};
    QThread* mainThread = QThread::currentThread();
    auto previous = platform::setDebugLogSink([&](const QString& line) {
        if (QThread::currentThread() == mainThread || !line.contains(QStringLiteral("Couldn't save image")))
            return;
        inLog.release();
        // The main thread releases the engine now; it must wait until this
        // line is in the application log.
        QThread::msleep(300);
        engineKeptDuringTheLine = app.Engine != nullptr;
    });
    timer.Event_Action();
    ASSERT_TRUE(inLog.tryAcquire(1, 10000));
    app.ReleaseEngineAndUpdate();
    ASSERT_TRUE(timer.waitForIdle());
    platform::setDebugLogSink(previous);
    EXPECT_TRUE(engineKeptDuringTheLine);
    EXPECT_EQ(app.Engine, nullptr);
}

TEST(CaptureSetup, TimersAndStoresAsTheStartUpNeedsThem)
{
    CaptureFixture f;
    capture::CreateTimers(f.engine());
    ASSERT_TRUE(f.engine().ServiceTimer);
    ASSERT_TRUE(f.engine().CleanupTimer);
    EXPECT_NE(dynamic_cast<Servicetimer*>(f.engine().ServiceTimer.get()), nullptr);
    EXPECT_NE(dynamic_cast<CleanupTimer*>(f.engine().CleanupTimer.get()), nullptr);
    EXPECT_EQ(f.engine().ServiceTimer->interval(), 5000);
    EXPECT_EQ(f.engine().CleanupTimer->interval(), 14400000);
    EXPECT_TRUE(f.engine().ServiceTimer->isActive());
    EXPECT_TRUE(f.engine().CleanupTimer->isActive());
    EXPECT_FALSE(f.engine().ServiceTimer->isSingleShot());
    EXPECT_FALSE(f.engine().CleanupTimer->isSingleShot());
    // SetInterval re-times the capture timer.
    f.engine().SetInterval(120);
    EXPECT_EQ(f.engine().ServiceTimer->interval(), 120000);

    capture::CreateStores(f.engine());
    EXPECT_TRUE(f.engine().Zoruvudiror);
    EXPECT_TRUE(f.engine().TimeEntries);
    EXPECT_TRUE(bool(f.engine().hooks.refreshActivityLists));
}

namespace {

// Makes an empty file of the given name in the folder.
void touch(const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    QFile f(folder + '/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
}

} // namespace

// A disk that takes no screenshots for a while (a day folder that cannot be
// made, a full disk): the log says so once, with the real reason, not at every
// tick and display, and once more when screenshots are saved again, with how
// many were not.
TEST_F(ServicetimerTest, ScreenshotsThatCannotBeSavedAreToldOncePerStretchWithTheReason)
{
    screens.add(QRect(0, 0, 64, 48));
    screens.add(QRect(64, 0, 64, 48));
    bool diskFull = false;
    timer.setFileWriter([&diskFull](const std::function<QString(int)>& nameAt, const QImage& picture, int quality, QString* error) {
        if (diskFull) {
            *error = QStringLiteral("write: No space left on device");
            return QString();
        }
        return capture::saveJpegAs(nameAt, picture, quality, error);
    });
    struct Case {
        const char* name;
        std::function<void()> fault, mend;
        QString reason;
    };
    const QString month = root() + "/2024/3";
    const QList<Case> cases = {
        {"the day folder cannot be made",
         [&] {
             QDir(root()).removeRecursively();
             QDir().mkpath(root() + "/2024");
             touch(root() + "/2024", "3"); // a plain file where the month folder belongs
         },
         [&] { QFile::remove(month); },
         "the folder " + dayFolder() + " could not be made: Not a directory"},
        {"the disk is full", [&] { diskFull = true; }, [&] { diskFull = false; }, "write: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = messages().size();
        const QTime first = clock.now().time();
        c.fault();
        for (int i = 0; i < 3; ++i) {
            tick();
            clock.advance(60);
        }
        const QTime last = clock.now().time().addSecs(-60);
        const auto told = [&] {
            QStringList out;
            for (const QString& line : messages().mid(before))
                if (line.contains("Couldn't save") || line.contains("saved again"))
                    out << line;
            return out;
        };
        ASSERT_EQ(told().size(), 1) << messages().mid(before).join('\n').toStdString();
        const QString name = QStringLiteral("%1-%2-00_disp-1_pos0x0.jpg").arg(first.hour()).arg(first.minute());
        EXPECT_EQ(told()[0], "ERROR: Couldn't save image " + dayFolder() + '/' + name + " (" + c.reason
                                 + "); more screenshots may not be saved until the disk takes them again");
        c.mend();
        tick();
        const QString again = "Screenshots are saved again: 6 screenshots of 3 capture moments could not be saved ("
                              + first.toString("H:mm:ss") + " to " + last.toString("H:mm:ss") + ")";
        EXPECT_EQ(told(), (QStringList{told()[0], again}));
        const QTime now = clock.now().time();
        EXPECT_TRUE(files().contains(QStringLiteral("%1-%2-00_disp-2_pos64x0.jpg").arg(now.hour()).arg(now.minute())))
            << files().join(' ').toStdString();
        clock.advance(60);
        tick();
        EXPECT_EQ(told().size(), 2);
        clock.advance(60);
    }
    EXPECT_EQ(Servicetimer::FailureCount(), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// A capture whose name is taken takes the first free seconds value of its
// minute, the moment's displays all the same one, and the log says so once.
TEST_F(ServicetimerTest, TakenNamesMoveToTheFirstFreeSecondOfTheMinute)
{
    struct Case {
        const char* what;
        qint64 interval;
        int second;            // of the tick at 9:30
        QStringList existing;  // display 1 at 0x0, display 2 at 640x0
        QStringList expected;  // the tick's files
        const char* logged;    // the one line about it, or nullptr
    };
    const QString d1 = "_disp-1_pos0x0.jpg", d2 = "_disp-2_pos640x0.jpg";
    const Case cases[] = {
        {"free name", 60, 20, {}, {"9-30-00" + d1, "9-30-00" + d2}, nullptr},
        {"a second tick in the minute", 60, 20, {"9-30-00" + d1, "9-30-00" + d2}, {"9-30-1" + d1, "9-30-1" + d2},
         "Screenshot name 9-30-00 is taken in %1, this capture is saved as 9-30-1 (9-30-1_disp-1_pos0x0.jpg)"},
        {"only one display had the name", 60, 0, {"9-30-00" + d1, "9-30-1" + d2}, {"9-30-2" + d1, "9-30-2" + d2},
         "Screenshot name 9-30-00 is taken in %1, this capture is saved as 9-30-2 (9-30-2_disp-1_pos0x0.jpg)"},
        {"under a minute, from second 0 up", 30, 7, {"9-30-7" + d1, "9-30-7" + d2}, {"9-30-0" + d1, "9-30-0" + d2},
         "Screenshot name 9-30-7 is taken in %1, this capture is saved as 9-30-0 (9-30-0_disp-1_pos0x0.jpg)"},
        {"both forms of second 0 are one second", 30, 0, {"9-30-00" + d1}, {"9-30-1" + d1, "9-30-1" + d2},
         "Screenshot name 9-30-0 is taken in %1, this capture is saved as 9-30-1 (9-30-1_disp-1_pos0x0.jpg)"},
    };
    screens.add(QRect(0, 0, 640, 480));
    screens.add(QRect(640, 0, 640, 480));
    const QDateTime start = clock.now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dayFolder()).removeRecursively();
        for (const QString& name : c.existing)
            touch(dayFolder(), name);
        engine().SetInterval(c.interval);
        clock.advance(double(start.secsTo(clock.now()) * -1 + c.second));
        const qsizetype logged = messages().size();
        tick();
        QStringList mine = files();
        for (const QString& name : c.existing)
            mine.removeOne(name);
        EXPECT_EQ(mine, c.expected);
        for (const QString& name : c.existing) // the earlier files are as they were
            EXPECT_EQ(QFileInfo(dayFolder() + '/' + name).size(), 0) << name.toStdString();
        for (const QString& name : c.expected)
            EXPECT_EQ(storedSize(name), QSize(640, 480)) << name.toStdString();
        const QStringList about = messages().mid(logged).filter("is taken");
        if (c.logged)
            EXPECT_EQ(about, QStringList{QString::fromLatin1(c.logged).arg(dayFolder())});
        else
            EXPECT_TRUE(about.isEmpty()) << about.join('\n').toStdString();
    }
}

TEST_F(ServicetimerTest, WithEverySecondTakenTheCaptureIsKeptUnderANumberedName)
{
    screens.add(QRect(0, 0, 320, 200));
    touch(dayFolder(), "9-30-00_disp-1_pos0x0.jpg");
    for (int s = 1; s < 60; ++s)
        touch(dayFolder(), QStringLiteral("9-30-%1_disp-1_pos0x0.jpg").arg(s));
    tick();
    tick();
    EXPECT_EQ(storedSize("9-30-00_disp-1_pos0x0 (2).jpg"), QSize(320, 200));
    EXPECT_EQ(storedSize("9-30-00_disp-1_pos0x0 (3).jpg"), QSize(320, 200));
    EXPECT_EQ(files().size(), 62);
    EXPECT_EQ(messages().filter("is taken"),
              (QStringList{"Every second of 9-30 is taken in " + dayFolder()
                               + ", this capture is saved with a number added (9-30-00_disp-1_pos0x0 (2).jpg)",
                           "Every second of 9-30 is taken in " + dayFolder()
                               + ", this capture is saved with a number added (9-30-00_disp-1_pos0x0 (3).jpg)"}));
    // The numbered names still read as that minute's screenshots.
    capture::ScreenshotNameParts parts;
    ASSERT_TRUE(capture::readScreenshotName("9-30-00_disp-1_pos0x0 (2).jpg", &parts));
    EXPECT_EQ(parts.time, QStringLiteral("9-30-00"));
}

// The night summer time ends in Berlin: the clock shows 2:00 to 2:59 twice.
// Every tick of a one-minute interval keeps its own pictures.
TEST_F(ServicetimerTest, AutumnClockChangeKeepsEveryCapture)
{
    testsupport::TimeZoneScope berlin("Europe/Berlin");
    const QDateTime start(QDate(2024, 10, 27), QTime(1, 50), Qt::OffsetFromUTC, 7200);
    const QDateTime end(QDate(2024, 10, 27), QTime(3, 10), Qt::OffsetFromUTC, 3600);
    testsupport::FakeClock night(start.toLocalTime());
    screens.add(QRect(0, 0, 320, 200));
    screens.add(QRect(320, 0, 320, 200));
    const QString day = root() + "/2024/10/27";
    int ticks = 0;
    for (QDateTime t = start; t <= end; t = t.addSecs(60)) {
        tick();
        ++ticks;
        night.advance(60);
    }
    EXPECT_EQ(ticks, 141); // 80 minutes on the clock, and the hour again
    const QStringList names = QDir(day).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names.size(), 2 * ticks);
    for (const QString& name : names)
        EXPECT_EQ(QImageReader(day + '/' + name).size(), QSize(320, 200)) << name.toStdString();
    // The first pass has the whole-minute names, the second the next second.
    for (int m = 0; m < 60; ++m)
        for (const char* second : {"00", "1"})
            for (const char* display : {"_disp-1_pos0x0.jpg", "_disp-2_pos320x0.jpg"}) {
                const QString name = QStringLiteral("2-%1-%2%3").arg(m).arg(second).arg(display);
                EXPECT_TRUE(names.contains(name)) << name.toStdString();
            }
    EXPECT_TRUE(names.contains("1-50-00_disp-1_pos0x0.jpg"));
    EXPECT_TRUE(names.contains("3-10-00_disp-2_pos320x0.jpg"));
    EXPECT_FALSE(names.contains("3-0-1_disp-1_pos0x0.jpg"));
    // One line per moment of the second pass, none for the others.
    const QStringList about = messages().filter("is taken");
    EXPECT_EQ(about.size(), 60);
    EXPECT_EQ(about.value(0), "Screenshot name 2-0-00 is taken in " + day + ", this capture is saved as 2-0-1 (2-0-1_disp-1_pos0x0.jpg)");
    EXPECT_TRUE(messages().filter("Couldn't save").isEmpty());
}

namespace {

// A number from 0 to 255 drawn into a picture as eight black or white
// columns, which survive JPEG encoding.
void drawNumber(QImage& picture, int n)
{
    const int w = picture.width() / 8;
    for (int bit = 0; bit < 8; ++bit)
        for (int y = 0; y < picture.height(); ++y)
            for (int x = bit * w; x < (bit + 1) * w; ++x)
                picture.setPixel(x, y, (n >> bit) & 1 ? 0xffffffff : 0xff000000);
}
int readNumber(const QImage& picture)
{
    const int w = picture.width() / 8;
    int n = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (qGray(picture.pixel(bit * w + w / 2, picture.height() / 2)) > 128)
            n |= 1 << bit;
    return n;
}

// A disk whose writes wait until the test lets them through.
class GatedDisk {
public:
    explicit GatedDisk(Servicetimer& timer)
    {
        timer.setFileWriter([this](const std::function<QString(int)>& nameAt, const QImage& picture, int quality, QString* error) {
            entered.release();
            gate.acquire();
            return capture::saveJpegAs(nameAt, picture, quality, error);
        });
    }
    void open() { gate.release(1000000); }
    QSemaphore entered; // one per write begun
    QSemaphore gate;    // one per write allowed
};

// Waits without handling events, as a main thread busy elsewhere does.
bool blockUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

class ServicetimerMomentTest : public ServicetimerTest {
protected:
    ServicetimerMomentTest()
    {
        engine().SetInterval(2);
        screens.add(QRect(0, 0, 64, 16));
        // Each picture shows the clock's seconds since 9:30:00 at the grab.
        screens.paint = [this](QImage& picture, int) { drawNumber(picture, int(start.secsTo(clock.now()))); };
    }
    // The moment, in seconds since 9:30:00, that each file's name gives and
    // that its picture shows.
    QList<std::pair<int, int>> moments() const
    {
        QList<std::pair<int, int>> out;
        const QRegularExpression name(QStringLiteral("^9-30-(\\d+)_disp-1_pos0x0\\.jpg$"));
        for (const QString& file : files()) {
            const QRegularExpressionMatch m = name.match(file);
            EXPECT_TRUE(m.hasMatch()) << file.toStdString();
            out.append({m.captured(1).toInt(), readNumber(QImage(dayFolder() + '/' + file))});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    QDateTime start = clock.now();
};

} // namespace

// The disk takes its time; the pictures are still those of their names'
// moments, not of the moment the disk got to them.
TEST_F(ServicetimerMomentTest, SlowDiskKeepsEachPictureAtTheMomentOfItsName)
{
    GatedDisk disk(timer);
    timer.Event_Action();
    ASSERT_TRUE(disk.entered.tryAcquire(1, 10000)); // the first file is on its way to the disk
    for (int i = 0; i < 3; ++i) {
        clock.advance(2);
        timer.Event_Action();
    }
    clock.advance(2);
    disk.open();
    ASSERT_TRUE(timer.waitForIdle());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(moments(), (QList<std::pair<int, int>>{{0, 0}, {2, 2}, {4, 4}, {6, 6}}));
    EXPECT_TRUE(messages().filter("disk").isEmpty()) << messages().join('\n').toStdString();
}

// When writing falls further behind, the moments that wait longest are left
// out (never written later with a newer picture), and the log says so once
// when it starts and once when the disk has caught up, for every stretch.
TEST_F(ServicetimerMomentTest, FallingBehindLeavesOutWholeMomentsAndSaysSoOncePerStretch)
{
    GatedDisk disk(timer);
    timer.Event_Action(); // 0 s: written first
    ASSERT_TRUE(disk.entered.tryAcquire(1, 10000));
    for (int i = 1; i <= 7; ++i) { // 2 s to 14 s: 3 of them can wait
        clock.advance(2);
        timer.Event_Action();
    }
    const QString late = "Capture moment 9:30:02 was not written because the disk is slow; "
                         "more may be left out until the disk catches up";
    EXPECT_EQ(messages().filter("disk"), QStringList{late});
    disk.open();
    ASSERT_TRUE(timer.waitForIdle());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(moments(), (QList<std::pair<int, int>>{{0, 0}, {10, 10}, {12, 12}, {14, 14}}));
    const QString caughtUp = "The disk has caught up: 4 capture moments were not written because the disk was slow "
                             "(9:30:02 to 9:30:08)";
    EXPECT_EQ(messages().filter("disk"), (QStringList{late, caughtUp}));

    // A disk that keeps up again writes every moment and says nothing more.
    clock.advance(2);
    tick();
    EXPECT_EQ(messages().filter("disk").size(), 2);
    EXPECT_EQ(moments().size(), 5);
}

// The ticks come on the capture thread: a main thread that does not come
// back to its event loop for several intervals loses no moment, and each
// picture is that of its name's moment.
TEST_F(ServicetimerMomentTest, BlockedMainThreadLosesNoMoment)
{
    engine().SetInterval(1);
    // The time of day moves on by a second after every grab; the grab
    // itself takes no time (a grab that does is left out).
    screens.paint = [this](QImage& picture, int) {
        drawNumber(picture, int(start.secsTo(clock.now())));
        clock.advance(1);
        clock.setMicroseconds(clock.microseconds() - 1e6);
    };
    timer.setInterval(10);
    timer.start();
    const bool captured = blockUntil([this] { return screens.grabbed().size() >= 3; });
    timer.stop();
    ASSERT_TRUE(captured) << "moments taken while the main thread was held: " << screens.grabbed().size();
    ASSERT_TRUE(timer.waitForIdle());
    QCoreApplication::sendPostedEvents();
    const auto taken = moments();
    ASSERT_GE(taken.size(), 3);
    for (const auto& [name, picture] : taken)
        EXPECT_EQ(name, picture);
    EXPECT_EQ(timer.interval(), 1000); // the first tick set the period, also for the main thread
    EXPECT_TRUE(messages().filter("missed").isEmpty()) << messages().join('\n').toStdString();
}

// A tick held up for more than an interval (here by a grab that hangs) costs
// the moments in between, and the log says how many.
TEST_F(ServicetimerMomentTest, MissedTicksAreLogged)
{
    engine().SetInterval(1);
    QSemaphore hang;
    std::atomic<int> grabs{0};
    screens.beforeGrab = [&](int) {
        if (grabs.fetch_add(1) == 1)
            hang.acquire();
    };
    timer.setInterval(10);
    timer.start();
    ASSERT_TRUE(blockUntil([&] { return grabs >= 2; }));
    QElapsedTimer held;
    held.start();
    blockUntil([&] { return held.elapsed() >= 3500; }, 3500); // three ticks or more go by
    hang.release();
    const bool logged = blockUntil([this] { return !messages().filter("missed").isEmpty(); }, 10000);
    timer.stop();
    ASSERT_TRUE(timer.waitForIdle());
    ASSERT_TRUE(logged) << messages().join('\n').toStdString();
    const QStringList missed = messages().filter("missed");
    ASSERT_EQ(missed.size(), 1) << missed.join('\n').toStdString();
    const QRegularExpression text(QStringLiteral("^The capture ran (\\d+) s late: (\\d+) capture moments were missed$"));
    const QRegularExpressionMatch m = text.match(missed.first());
    ASSERT_TRUE(m.hasMatch()) << missed.first().toStdString();
    EXPECT_GE(m.captured(1).toInt(), 2);
    EXPECT_GE(m.captured(2).toInt(), 2);
}

namespace {

// A clock that runs with real time, its seconds beginning half a second
// after it was made: ticks started right after that come in the middle of
// their seconds. A reading of the capture thread can be held.
class RunningClock : public platform::Clock {
public:
    explicit RunningClock(const QDateTime& start) : m_start(start.addMSecs(-500))
    {
        m_previous = platform::setClock(this);
        m_elapsed.start();
    }
    ~RunningClock() override { platform::setClock(m_previous); }
    QDateTime now() const override
    {
        if (QThread::currentThread() != m_thread)
            if (auto hold = holdNextReading.exchange(nullptr))
                (*hold)();
        return m_start.addMSecs(m_elapsed.elapsed());
    }
    qint64 msecsSinceEpoch() const override { return m_start.toMSecsSinceEpoch() + m_elapsed.elapsed(); }
    double microseconds() const override { return double(m_elapsed.nsecsElapsed()) / 1000.0; }
    void sleep(double seconds) override { QThread::usleep((unsigned long)(seconds * 1e6)); }

    // Runs, once, in the next reading of another thread than the test's.
    mutable std::atomic<std::function<void()>*> holdNextReading{nullptr};

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
    QThread* m_thread = QThread::currentThread();
    platform::Clock* m_previous = nullptr;
};

} // namespace

// The capture thread held past a period boundary: before it reads the clock
// (as a process held by a debugger or a frozen session), or in a grab (a
// display that stops answering). The next tick comes a whole period after
// the late one, no two moments share a second, and every file is named by
// the moment its picture shows; a picture that came back late is left out.
TEST_F(ServicetimerMomentTest, HeldTickNamesEveryFileByTheMomentOfItsPicture)
{
    struct Case {
        const char* what;
        bool inGrab;
    };
    const Case cases[] = {{"held before reading the clock", false}, {"held in a grab", true}};
    engine().SetInterval(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dayFolder()).removeRecursively();
        const qsizetype logged = messages().size();
        RunningClock running(QDateTime(QDate(2024, 3, 7), QTime(9, 30, 30)));
        const QDateTime nineThirty(QDate(2024, 3, 7), QTime(9, 30));
        QSemaphore held, release;
        std::atomic<int> grabs{0};
        std::atomic<bool> holdGrab{false};
        std::function<void()> hold = [&] {
            held.release();
            release.acquire();
        };
        screens.beforeGrab = [&](int) {
            ++grabs;
            if (holdGrab.exchange(false))
                hold();
        };
        // Each picture shows the seconds since 9:30:00 when it was taken.
        screens.paint = [&](QImage& picture, int) {
            drawNumber(picture, int((running.msecsSinceEpoch() - nineThirty.toMSecsSinceEpoch()) / 1000));
        };
        {
            Servicetimer ticking;
            ticking.setInterval(1000);
            ticking.start();
            ASSERT_TRUE(blockUntil([&] { return grabs >= 1; }));
            if (c.inGrab)
                holdGrab = true;
            else
                running.holdNextReading = &hold;
            ASSERT_TRUE(held.tryAcquire(1, 20000));
            // Two periods and a fifth go by: released in the middle of a
            // period, away from the seconds' edges.
            QThread::msleep(2200);
            const int before = grabs;
            release.release();
            ASSERT_TRUE(blockUntil([&] { return grabs >= before + 3; }));
            ticking.stop();
            ASSERT_TRUE(ticking.waitForIdle());
        }
        QCoreApplication::sendPostedEvents();
        const auto taken = moments();
        EXPECT_GE(taken.size(), 4);
        for (const auto& [name, picture] : taken)
            EXPECT_EQ(name, picture);
        const QStringList mine = messages().mid(logged);
        EXPECT_TRUE(mine.filter("is taken").isEmpty()) << mine.join('\n').toStdString();
        EXPECT_EQ(mine.filter("because the display answered").size(), c.inGrab ? 2 : 0) << mine.join('\n').toStdString();
        if (c.inGrab) {
            const QStringList late = mine.filter(QRegularExpression("^Screenshots of capture moment 9:30:3\\d are left out "
                                                                    "because the display answered \\d+ s after it"));
            EXPECT_EQ(late.size(), 1) << mine.join('\n').toStdString();
            EXPECT_EQ(mine.filter(QRegularExpression("^The display answers in time again: 1 capture moment had")).size(), 1)
                << mine.join('\n').toStdString();
        }
        screens.beforeGrab = nullptr;
        screens.paint = nullptr;
    }
}

// Quitting while the disk or the display holds the capture: the shut-down
// comes back while the blocker still blocks, names the moments it leaves
// out in one line, and writes nothing of them later. A disk that catches up
// within the time is waited for.
TEST_F(ServicetimerMomentTest, ShutDownComesBackWhileTheDiskOrTheDisplayHoldsIt)
{
    struct Case {
        const char* what;
        bool blockDisk;
        bool blockDisplay;
        bool diskCatchesUp;
        const char* logged; // the one line, or nullptr
    };
    const Case cases[] = {
        {"a disk that does not answer", true, false, false,
         "Quitting: 3 capture moments were not written in time and are left out: 9:30:00 (being written), 9:30:02, 9:30:04"},
        {"a display that does not answer", false, true, false,
         "Quitting: 1 capture moment was not written in time and is left out: 9:30:06 (being taken)"},
        {"a disk that catches up in time", true, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dayFolder()).removeRecursively();
        const qsizetype logged = messages().size();
        clock.advance(double(start.secsTo(clock.now()) * -1));
        QSemaphore grabHeld, grabRelease;
        screens.beforeGrab = [&](int) {
            if (c.blockDisplay) {
                grabHeld.release();
                grabRelease.acquire();
            }
        };
        bool ended = true;
        {
            Servicetimer timer;
            GatedDisk disk(timer);
            if (c.blockDisk) {
                timer.Event_Action();
                ASSERT_TRUE(disk.entered.tryAcquire(1, 10000));
                for (int i = 0; i < 2; ++i) {
                    clock.advance(2);
                    timer.Event_Action();
                }
            } else {
                disk.open();
                clock.advance(6);
                timer.setInterval(10);
                timer.start(); // the capture thread ticks
                ASSERT_TRUE(grabHeld.tryAcquire(1, 10000));
            }
            std::thread opener;
            if (c.diskCatchesUp)
                opener = std::thread([&disk] {
                    QThread::msleep(200);
                    disk.open();
                });
            ended = timer.shutDown(c.diskCatchesUp ? 60000 : 300);
            // Back while the disk or the display still holds it.
            EXPECT_EQ(ended, c.diskCatchesUp);
            const QStringList mine = messages().mid(logged).filter("Quitting");
            if (c.logged)
                EXPECT_EQ(mine, QStringList{QString::fromLatin1(c.logged)});
            else
                EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
            disk.open();
            grabRelease.release();
            if (opener.joinable())
                opener.join();
        }
        QCoreApplication::sendPostedEvents();
        const QStringList written = files();
        if (c.diskCatchesUp) {
            EXPECT_EQ(written, (QStringList{"9-30-0_disp-1_pos0x0.jpg", "9-30-2_disp-1_pos0x0.jpg", "9-30-4_disp-1_pos0x0.jpg"}));
        } else {
            // What was left out stays out once the blocker lets go.
            for (const char* name : {"9-30-2_disp-1_pos0x0.jpg", "9-30-4_disp-1_pos0x0.jpg", "9-30-6_disp-1_pos0x0.jpg"})
                EXPECT_FALSE(written.contains(name)) << name;
        }
    }
}
