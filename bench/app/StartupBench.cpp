// Start-up of the whole program on a second start (process start until the
// tray icon is shown) and its resident memory when idle. Needs an X display
// with a tray host: tools/with-tray-display.sh build/release/bench/app/bench_startup
// The 4K memory figures start an X server and tray host of their own.
//
// "Idle" is the program with nothing to send: usage analytics and the update
// check at start turned off. BM_StartUpUpdateCheck shows what the check at
// start (on by default) adds: it opens libcurl and the TLS libraries, and here,
// where no update feed can be reached, it leaves its error question open.
#include "IsolatedStart.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QProcess* startProgram(const QString& home)
{
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    // Only ever in a network namespace with loopback alone.
    testsupport::startIsolated(*p, QStringLiteral(KESTROME_BINARY));
    return p;
}

bool waitForTray(QProcess* p, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        p->waitForReadyRead(5);
        out += p->readAll();
        if (out.contains("Tray icon is in the system tray"))
            return true;
    }
    return false;
}

void stop(QProcess* p)
{
    p->terminate();
    p->waitForFinished(10000);
    delete p;
}

long residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void writePrefs(const QString& home, bool updateCheckAtStart)
{
    QDir().mkpath(QDir(home).filePath(QStringLiteral("Kestrome")));
    QFile f(QDir(home).filePath(QStringLiteral("Kestrome/Kestrome.preferences")));
    f.open(QIODevice::WriteOnly);
    f.write("appAnalyticsEnabled\t-1\n");
    if (!updateCheckAtStart)
        f.write("checkForUpdates\t-1\n");
}

void secondStart(benchmark::State& state, bool updateCheckAtStart, const char* rssCounter)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display with a tray host");
        return;
    }
    if (!testsupport::isolationAvailable()) {
        state.SkipWithError("no network namespace with loopback alone can be made here (unshare -n)");
        return;
    }
    QTemporaryDir home;
    writePrefs(home.path(), updateCheckAtStart);
    stop([&] { QProcess* p = startProgram(home.path()); waitForTray(p, 20000); QThread::msleep(500); return p; }()); // first start
    long rss = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess* p = startProgram(home.path());
        if (!waitForTray(p, 20000)) {
            state.SkipWithError("no tray icon");
            stop(p);
            return;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.PauseTiming();
        QThread::msleep(2000);
        rss = residentKiB(p->processId());
        stop(p);
        state.ResumeTiming();
    }
    state.counters[rssCounter] = rss / 1024.0;
}

void BM_SecondStart(benchmark::State& state)
{
    secondStart(state, false, "idle_rss_MiB_goal_le_35");
}
BENCHMARK(BM_SecondStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartUpUpdateCheck(benchmark::State& state)
{
    secondStart(state, true, "rss_after_failed_update_check_MiB");
}
BENCHMARK(BM_StartUpUpdateCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A private X server with one 3840x2160 screen and a tray host on it.
struct Display4K {
    QProcess xvfb, tray;
    QByteArray name;
    Display4K()
    {
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "3840x2160x24", "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && xvfb.waitForReadyRead(10000))
            number += xvfb.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty())
            return;
        name = ':' + number;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(name));
        tray.setProcessEnvironment(env);
        tray.setStandardOutputFile(QProcess::nullDevice());
        tray.setStandardErrorFile(QProcess::nullDevice());
        tray.start(QStringLiteral("wmdocker"), {});
        tray.waitForStarted(5000);
        QThread::msleep(300);
    }
    ~Display4K()
    {
        tray.terminate();
        tray.waitForFinished(3000);
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
};

bool anyScreenshot(const QString& home)
{
    QDirIterator it(QDir(home).filePath(QStringLiteral("Kestrome/Zoruvudiror")), {QStringLiteral("*.jpg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}

// Resident memory on a 4K desktop: idle before the first capture tick (goal
// <= 35 MiB), and after the first capture, where at most one display-sized
// buffer (3840x2160x4 = 31.6 MiB) may stay; the growth is reported beside it.
void BM_ResidentAround4KCapture(benchmark::State& state)
{
    Display4K display;
    if (display.name.isEmpty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    QTemporaryDir home;
    writePrefs(home.path(), false);
    long idle = 0, captured = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display.name));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        if (!testsupport::startIsolated(*p, QStringLiteral(KESTROME_BINARY))) {
            state.SkipWithError("no network namespace with loopback alone can be made here (unshare -n)");
            delete p;
            return;
        }
        if (!waitForTray(p, 20000)) {
            state.SkipWithError("no tray icon");
            stop(p);
            return;
        }
        // The first capture tick comes five seconds after start.
        QThread::msleep(2500);
        idle = residentKiB(p->processId());
        while (!anyScreenshot(home.path()) && t.elapsed() < 30000) {
            p->waitForReadyRead(50);
            p->readAll();
        }
        if (!anyScreenshot(home.path())) {
            state.SkipWithError("no screenshot written");
            stop(p);
            return;
        }
        QThread::msleep(2000); // the picture written and its buffers released
        captured = residentKiB(p->processId());
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        stop(p);
        QDir(QDir(home.path()).filePath(QStringLiteral("Kestrome/Zoruvudiror"))).removeRecursively();
    }
    state.counters["idle_rss_MiB_goal_le_35"] = idle / 1024.0;
    state.counters["after_4k_capture_rss_MiB"] = captured / 1024.0;
    state.counters["kept_after_capture_MiB_goal_le_31.6"] = (captured - idle) / 1024.0;
}
BENCHMARK(BM_ResidentAround4KCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
