// Run with nothing else on the machine:
//   bench_capture --benchmark_min_time=2
// The thirty-day retention run needs about 8 GB of disk at full size; set
// KS_CLEANUP_FILES_PER_DAY lower where that is short.
// The capture benchmarks start a private Xvfb with a 1920x1080 and a
// 3840x2160 screen painted with a desktop-like picture.
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/CleanupTimer.h"
#include "capture/JpegFile.h"
#include "capture/ScreenshotStore.h"
#include "capture/Servicetimer.h"
#include "capture/TimeEntries.h"
#include "app/modScreenshots.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/screen/X11ScreenSource.h"
#include "common/PrivateXServer.h"

#include <QCoreApplication>
#include <vector>
#include <QImageReader>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <turbojpeg.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

constexpr int kQuality = 70;

// ---------------------------------------------------------------- X server

// Two displays, 1920x1080 and 3840x2160.
benchsupport::PrivateXServer& xserver()
{
    static benchsupport::PrivateXServer server({QStringLiteral("1920x1080x24"), QStringLiteral("3840x2160x24")});
    return server;
}

// ---------------------------------------------------------------- reference

// The fastest path that the same libraries allow: one shared-memory segment
// kept between grabs, libjpeg-turbo encoding the X pixels in place, stdio.
struct Reference {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* s = nullptr;
    xcb_shm_seg_t seg = 0;
    void* addr = nullptr;
    tjhandle tj = nullptr;

    explicit Reference(const QByteArray& display)
    {
        int sn = 0;
        c = xcb_connect(display.constData(), &sn);
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < sn; ++i)
            xcb_screen_next(&it);
        s = it.data;
        const size_t bytes = size_t(s->width_in_pixels) * s->height_in_pixels * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        addr = shmat(id, nullptr, 0);
        seg = xcb_generate_id(c);
        free(xcb_request_check(c, xcb_shm_attach_checked(c, seg, quint32(id), 0)));
        shmctl(id, IPC_RMID, nullptr);
        tj = tjInitCompress();
    }
    ~Reference()
    {
        tjDestroy(tj);
        xcb_shm_detach(c, seg);
        shmdt(addr);
        xcb_disconnect(c);
    }
    bool capture(const char* path)
    {
        const int w = s->width_in_pixels, h = s->height_in_pixels;
        auto* reply = xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, s->root, 0, 0, quint16(w), quint16(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0), nullptr);
        if (!reply)
            return false;
        free(reply);
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (tjCompress2(tj, static_cast<unsigned char*>(addr), w, w * 4, h, TJPF_BGRX, &jpeg, &size, TJSAMP_420, kQuality, 0) != 0)
            return false;
        FILE* f = std::fopen(path, "wb");
        const bool ok = f && std::fwrite(jpeg, 1, size, f) == size;
        if (f)
            std::fclose(f);
        tjFree(jpeg);
        return ok;
    }
};

// ---------------------------------------------------------------- engine

// A Kestrome with its engine and settings in a private application-data folder.
struct Program {
    QTemporaryDir dir;
    Kestrome app;
    Program()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        platform::setDebugLogSink([](const QString&) {});
        app.Engine = std::make_unique<Engine>();
        app.Engine->InitSettings();
        app.Engine->SetQuality(kQuality);
    }
};

Program& program()
{
    static Program p;
    return p;
}

// ---------------------------------------------------------------- capture

void BM_ReferenceCapture(benchmark::State& state)
{
    if (!xserver().running) {
        state.SkipWithError("no Xvfb");
        return;
    }
    Reference ref(xserver().screen(int(state.range(0))));
    QTemporaryDir out;
    const QByteArray path = QFile::encodeName(out.filePath(QStringLiteral("9-30-00_disp-1_pos0x0.jpg")));
    for (auto _ : state)
        if (!ref.capture(path.constData()))
            state.SkipWithError("reference capture failed");
    state.SetLabel(state.range(0) == 0 ? "1920x1080" : "3840x2160");
}

// Grab, scale rule, encode and write of one display: the worker's share of a tick.
void BM_OurDisplayCapture(benchmark::State& state)
{
    if (!xserver().running) {
        state.SkipWithError("no Xvfb");
        return;
    }
    platform::screen::X11ScreenSource source(xserver().screen(int(state.range(0))));
    const auto displays = source.displays();
    QTemporaryDir out;
    // A save never replaces a file: each grab gets a name of its own, as a tick's does.
    int n = 0;
    for (auto _ : state) {
        const QString path = out.filePath(QStringLiteral("9-30-%1_disp-1_pos0x0.jpg").arg(++n));
        QImage picture = source.grab(displays[0]);
        picture = capture::fitToDisplay(picture, displays[0].geometry.size());
        if (!capture::saveJpeg(path, picture, kQuality))
            state.SkipWithError("save failed");
    }
    state.SetLabel(state.range(0) == 0 ? "1920x1080" : "3840x2160");
}

// Ours and the reference grabbing and writing the same display in one run,
// grab after grab alternately (so a loaded machine slows both alike): the
// median of each and their ratio (goal <= 1.05), given only when both wrote
// a JPEG of the display's size.
void BM_CaptureVsReference(benchmark::State& state)
{
    if (!xserver().running) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const QByteArray screen = xserver().screen(int(state.range(0)));
    Reference ref(screen);
    platform::screen::X11ScreenSource source(screen);
    const auto displays = source.displays();
    // Each grab writes a new file, as a tick does (its name carries the
    // time): replacing the last file would make both pay for freeing it, which
    // a tick never does, and on this disk (mounted with discard) that costs as
    // much as a tenth of the grab.
    QTemporaryDir out;
    QString ourPath, refPath;
    std::vector<double> ours, theirs;
    int n = 0;
    for (auto _ : state) {
        ++n;
        ourPath = out.filePath(QStringLiteral("9-30-%1_disp-1_pos0x0.jpg").arg(n));
        refPath = out.filePath(QStringLiteral("9-30-%1_disp-2_pos0x0.jpg").arg(n));
        const QByteArray refPath8 = QFile::encodeName(refPath);
        QElapsedTimer t;
        t.start();
        if (!ref.capture(refPath8.constData())) {
            state.SkipWithError("reference capture failed");
            return;
        }
        theirs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        QImage picture = source.grab(displays[0]);
        picture = capture::fitToDisplay(picture, displays[0].geometry.size());
        if (!capture::saveJpeg(ourPath, picture, kQuality)) {
            state.SkipWithError("save failed");
            return;
        }
        ours.push_back(t.nsecsElapsed() / 1e6);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const QSize ourSize = QImageReader(ourPath).size();
    const QSize refSize = QImageReader(refPath).size();
    state.counters["ours_ms"] = median(ours);
    state.counters["reference_ms"] = median(theirs);
    state.counters["ours_KiB"] = double(QFileInfo(ourPath).size()) / 1024.0;
    state.counters["reference_KiB"] = double(QFileInfo(refPath).size()) / 1024.0;
    if (ourSize != refSize || ourSize != displays[0].geometry.size()) {
        state.SetLabel(QStringLiteral("no ratio: ours wrote %1x%2, the reference %3x%4")
                           .arg(ourSize.width()).arg(ourSize.height()).arg(refSize.width()).arg(refSize.height())
                           .toStdString());
        return;
    }
    state.counters["ours_vs_reference_goal_le_1.05"] = median(ours) / std::max(median(theirs), 1e-9);
    state.SetLabel(state.range(0) == 0 ? "1920x1080" : "3840x2160");
}
BENCHMARK(BM_CaptureVsReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

// A whole tick through the capture timer, worker included.
void BM_OurTick(benchmark::State& state)
{
    if (!xserver().running) {
        state.SkipWithError("no Xvfb");
        return;
    }
    program();
    platform::screen::X11ScreenSource source(xserver().screen(int(state.range(0))));
    platform::screen::ScreenSource* previous = platform::screen::setScreenSource(&source);
    {
        Servicetimer timer;
        timer.setInterval(60000);
        for (auto _ : state) {
            timer.Event_Action();
            timer.waitForIdle();
        }
    }
    platform::screen::setScreenSource(previous);
    state.SetLabel(state.range(0) == 0 ? "1920x1080" : "3840x2160");
}

// How long a tick itself runs on the capture thread: the clock, the monitor
// list and the grab, the writer's share left out. This is the most a picture
// can lag behind the moment its name gives; the main thread has no share.
void BM_TickOnCaptureThread(benchmark::State& state)
{
    if (!xserver().running) {
        state.SkipWithError("no Xvfb");
        return;
    }
    program();
    platform::screen::X11ScreenSource source(xserver().screen(int(state.range(0))));
    platform::screen::ScreenSource* previous = platform::screen::setScreenSource(&source);
    {
        Servicetimer timer;
        timer.setInterval(60000);
        for (auto _ : state) {
            timer.Event_Action();
            state.PauseTiming();
            timer.waitForIdle();
            state.ResumeTiming();
        }
    }
    platform::screen::setScreenSource(previous);
    state.SetLabel(state.range(0) == 0 ? "1920x1080" : "3840x2160");
}

BENCHMARK(BM_ReferenceCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurDisplayCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TickOnCaptureThread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

// ---------------------------------------------------------------- retention

void makeDay(const QString& folder, int files)
{
    QDir().mkpath(folder);
    const QByteArray jpeg(2048, 'j');
    for (int i = 0; i < files; ++i) {
        QFile f(folder + QStringLiteral("/%1-%2-00_disp-1_pos0x0.jpg").arg(i / 60).arg(i % 60));
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
    }
}

// 45 kept days of 2,000 files each: every day folder judged, none deleted.
void BM_RetentionScan(benchmark::State& state)
{
    static QTemporaryDir dir;
    static bool made = false;
    const QString root = dir.filePath(QStringLiteral("Zoruvudiror"));
    const QDate last(2024, 3, 31);
    if (!made) {
        for (int d = 0; d < 45; ++d)
            makeDay(capture::dayFolderPath(root, last.addDays(-d)), 2000);
        made = true;
    }
    const QDateTime cutoff = QDateTime(last, QTime(10, 0)).addDays(-45);
    qint64 lines = 0;
    for (auto _ : state) {
        const auto result = capture::cleanScreenshotTree(root, cutoff, [&](const QString&) { ++lines; });
        benchmark::DoNotOptimize(result);
    }
    state.counters["days"] = 45;
}
BENCHMARK(BM_RetentionScan)->Unit(benchmark::kMicrosecond);

// The same tree on the day its oldest day expires: that day's 2,000 files go.
void BM_RetentionDeleteOneDay(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Zoruvudiror"));
    const QDate last(2024, 3, 31);
    for (int d = 0; d < 45; ++d)
        makeDay(capture::dayFolderPath(root, last.addDays(-d)), 2000);
    const QDateTime cutoff = QDateTime(last, QTime(10, 0)).addDays(-44);
    const QString oldest = capture::dayFolderPath(root, last.addDays(-44));
    for (auto _ : state) {
        const auto result = capture::cleanScreenshotTree(root, cutoff, [](const QString&) {});
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        makeDay(oldest, 2000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RetentionDeleteOneDay)->Unit(benchmark::kMillisecond)->Iterations(10);

// Thirty expired days deleted by the timer's run on its worker, against
// `rm -r` of a copy of the same tree in the same run, while a 1 ms timer on the
// main thread records the longest gap between its ticks (goal: files per
// second >= 0.8x rm's, longest main-thread stall < 16 ms), beside the same
// probe idle for as long as the walk took. Files per day:
// KS_CLEANUP_FILES_PER_DAY (default 34,560, a day of two displays at 5 s).
void makeDayFast(const QString& folder, int files)
{
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder);
    char jpeg[2048];
    std::memset(jpeg, 'j', sizeof jpeg);
    for (int i = 0; i < files; ++i) {
        const QByteArray path = base + QStringLiteral("/%1-%2-%3_disp-%4_pos0x0.jpg")
                                           .arg(i / 1440 % 24).arg(i / 24 % 60).arg(i % 60).arg(i % 2 + 1)
                                           .toLatin1();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::write(fd, jpeg, sizeof jpeg) < 0)
                std::perror("write");
            ::close(fd);
        }
    }
}

qint64 countFiles(const QString& root)
{
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    return find.readAllStandardOutput().count('\n');
}

void BM_RetentionThirtyDaysOnWorker(benchmark::State& state)
{
    const int perDay = qEnvironmentVariableIsSet("KS_CLEANUP_FILES_PER_DAY")
                           ? qEnvironmentVariableIntValue("KS_CLEANUP_FILES_PER_DAY")
                           : 34560;
    Program& p = program();
    const QString root = capture::screenshotRootFolder();
    const QString copyParent = p.dir.filePath(QStringLiteral("copy"));
    double rmRate = 0, rmBefore = 0, rmAfter = 0, ourRate = 0, stallMs = 0, idleStallMs = 0, actionMs = 0;
    qint64 files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(root).removeRecursively();
        QDir(copyParent).removeRecursively();
        for (int d = 1; d <= 30; ++d)
            makeDayFast(capture::dayFolderPath(root, QDate(2024, 1, d)), perDay);
        files = countFiles(root);
        // Two copies: rm -r runs once before and once after our walk, and the
        // faster of the two is the reference, so the order favours neither.
        QDir().mkpath(copyParent + QStringLiteral("/a"));
        QDir().mkpath(copyParent + QStringLiteral("/b"));
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root, copyParent + QStringLiteral("/a")});
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root, copyParent + QStringLiteral("/b")});
        ::sync();
        auto timedRm = [&](const QString& which) {
            QElapsedTimer rmClock;
            rmClock.start();
            QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-r"), copyParent + QLatin1Char('/') + which + QStringLiteral("/Zoruvudiror")});
            const double rate = files / (rmClock.nsecsElapsed() / 1e9);
            ::sync();
            return rate;
        };
        rmRate = rmBefore = timedRm(QStringLiteral("a"));

        // Retention 45 days: everything dated 2024 has expired.
        CleanupTimer timer;
        QEventLoop loop;
        bool done = false;
        QObject::connect(&timer, &CleanupTimer::passFinished, &loop, [&](const capture::CleanupResult&) {
            done = true;
            loop.quit();
        });
        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
            longest = std::max(longest, gap.nsecsElapsed());
            gap.restart();
        });
        state.ResumeTiming();

        QElapsedTimer ourClock;
        ourClock.start();
        probe.start();
        gap.start();
        timer.Event_Action();
        actionMs = ourClock.nsecsElapsed() / 1e6;
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
        if (!done)
            loop.exec();
        const double seconds = ourClock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        probe.stop();
        ourRate = files / seconds;
        // The probe's own 1 ms period is not a stall.
        stallMs = std::max(0.0, longest / 1e6 - 1.0);
        // The same probe with no walk running, for as long as the walk took:
        // what the (shared, loaded) machine itself costs the main thread over
        // that time, not only in its first seconds.
        state.PauseTiming();
        {
            QEventLoop idle;
            QTimer::singleShot(std::max(1000, int(seconds * 1000)), &idle, &QEventLoop::quit);
            longest = 0;
            probe.start();
            gap.start();
            idle.exec();
            probe.stop();
            idleStallMs = std::max(0.0, longest / 1e6 - 1.0);
        }
        state.ResumeTiming();
        if (QFileInfo::exists(root + QStringLiteral("/2024")))
            state.SkipWithError("expired days left behind");
        state.PauseTiming();
        ::sync();
        rmAfter = timedRm(QStringLiteral("b"));
        rmRate = std::max(rmRate, rmAfter);
        state.ResumeTiming();
    }
    state.counters["files"] = double(files);
    state.counters["files_per_day"] = perDay;
    state.counters["rm_files_per_s"] = rmRate;
    state.counters["rm_before_files_per_s"] = rmBefore;
    state.counters["rm_after_files_per_s"] = rmAfter;
    state.counters["our_files_per_s"] = ourRate;
    state.counters["rate_vs_rm_goal_ge_0.8"] = rmRate > 0 ? ourRate / rmRate : 0;
    state.counters["max_main_stall_ms_goal_lt_16"] = stallMs;
    state.counters["idle_main_stall_ms"] = idleStallMs;
    state.counters["tick_ms"] = actionMs;
}
BENCHMARK(BM_RetentionThirtyDaysOnWorker)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// ---------------------------------------------------------------- time entries

void BM_GetEntriesWeek(benchmark::State& state)
{
    Program& p = program();
    Engine& e = *p.app.Engine;
    if (!e.TimeDB) {
        e.InitTimeDatabase();
        e.TimeDB->SQLExecute("INSERT INTO activities (id, name, publish) VALUES (101, 'Coding', 1), (102, 'Mail', 0), (103, 'Calls', 1)");
        e.TimeDB->SQLExecute("BEGIN");
        auto ps = e.TimeDB->Prepare("INSERT INTO entries (dateTime, activityId, entry, duration) VALUES (?, ?, ?, ?)");
        QDateTime t(QDate(2020, 1, 1), QTime(8, 0));
        for (int i = 0; i < 100000; ++i) {
            ps->Bind(0, platform::sqlDateTime(t), 3);
            ps->Bind(1, qint64(101 + i % 3), 1);
            ps->Bind(2, QStringLiteral("entry %1").arg(i), 3);
            ps->Bind(3, 0.25, 2);
            ps->SQLExecute();
            t = t.addSecs(900 + (i % 7) * 60);
        }
        e.TimeDB->SQLExecute("COMMIT");
    }
    qint64 rows = 0;
    modScreenshots::TimeEntries store;
    modScreenshots::LogStatementsKSW = true; // as in the running program
    for (auto _ : state) {
        auto rs = store.GetEntries(QDate(2021, 6, 7));
        rows = rs ? rs->RecordCount() : 0;
        benchmark::DoNotOptimize(rs);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_GetEntriesWeek)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
