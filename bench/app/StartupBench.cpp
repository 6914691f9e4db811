// Start-up of the whole program on a second start (process start until the
// tray icon is shown) and its resident memory when idle. Needs an X display
// with a tray host: tools/with-tray-display.sh build/release/bench/app/bench_startup
#include <QDir>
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
    p->start(QStringLiteral(KESTROME_BINARY), {});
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

void BM_SecondStart(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display with a tray host");
        return;
    }
    QTemporaryDir home;
    // Usage analytics off, so the program sends nothing anywhere.
    QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("Kestrome")));
    {
        QFile f(QDir(home.path()).filePath(QStringLiteral("Kestrome/Kestrome.preferences")));
        f.open(QIODevice::WriteOnly);
        f.write("appAnalyticsEnabled\t-1\n");
    }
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
    state.counters["idle_rss_MiB"] = rss / 1024.0;
}
BENCHMARK(BM_SecondStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
