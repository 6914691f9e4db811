// Jumping the screenshot browser to a time entry of another day (the entry
// browser's "View"): the day is listed once (goal: at most 1.2 listings per
// jump). Listings are counted, not inferred from times: every opening of a
// day folder as a directory is seen through inotify.
#include "BrowserBenchSupport.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "browser/ksBrowser.h"
#include "capture/ScreenshotStore.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using browserbench::BenchApp;
using browserbench::jpegBytes;

// A day of moments every 5 seconds with two displays, files dated as taken.
void makeDay(const QString& root, const QDate& date, int moments)
{
    const QString day = capture::dayFolderPath(root, date);
    QDir().mkpath(day);
    QImage img(64, 36, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QByteArray bytes = jpegBytes(img, 70);
    for (int i = 0; i < moments; ++i) {
        const QTime t = QTime(0, 0).addSecs(i * 5);
        for (int d = 1; d <= 2; ++d) {
            QFile f(day + QLatin1Char('/') + capture::screenshotFileName(t, 5, d, (d - 1) * 1920, 0));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            f.setFileTime(QDateTime(date, t).addMSecs(d * 40), QFileDevice::FileModificationTime);
        }
    }
}

// Counts the times the watched day folders are opened as directories (to be
// listed); opening the pictures inside does not count.
class ListingCounter {
public:
    ListingCounter() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~ListingCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    void watch(const QString& folder)
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ONLYDIR);
    }
    // Listings since the last call.
    int take()
    {
        int listings = 0;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & IN_OPEN) && (e->mask & IN_ISDIR) && e->len == 0)
                    ++listings;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return listings;
    }

private:
    int m_fd;
};

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Arg 0: the other day lies in the same month; arg 1: in another month.
void BM_DoJumpTo(benchmark::State& state)
{
    BenchApp env;
    const int moments = 17280;
    const QDate shown(2024, 3, 7);
    const QDate other = state.range(0) ? QDate(2024, 2, 7) : QDate(2024, 3, 6);
    makeDay(env.root, shown, moments);
    makeDay(env.root, other, moments);
    ksBrowser* b = ksBrowser::Instance();
    ListingCounter counter;
    if (!counter.ok()) {
        state.SkipWithError("inotify is not available to count listings");
        return;
    }
    counter.watch(capture::dayFolderPath(env.root, shown));
    counter.watch(capture::dayFolderPath(env.root, other));
    qint64 jumpListings = 0, jumpCount = 0, refreshListings = 0;

    // One listing of the day is timed beside each jump, so both see the
    // same load of the machine.
    std::vector<double> listings, jumps;
    bool toOther = true;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer l;
        l.start();
        counter.take();
        b->RefreshImageList();
        listings.push_back(l.nsecsElapsed() / 1e6);
        refreshListings += counter.take();
        state.ResumeTiming();
        // A moment at 12:34:55: only the exact second finds it at 5 s.
        const QDateTime target(toOther ? other : shown, QTime(12, 34, 55));
        QElapsedTimer t;
        t.start();
        const bool found = b->DoJumpTo(target, QString());
        jumps.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        jumpListings += counter.take();
        ++jumpCount;
        state.ResumeTiming();
        if (!found || b->ImageDateTime != target)
            state.SkipWithError("the jump did not show the moment");
        toOther = !toOther;
    }
    const double listing = medianMs(listings);
    const double jump = medianMs(jumps);
    state.counters["listing_ms"] = listing;
    state.counters["jump_ms"] = jump;
    state.counters["jump_vs_listing_time"] = jump / listing;
    // The refresh beside each jump lists its day once: if it is not seen to,
    // the count means nothing and is not given.
    if (refreshListings == jumpCount)
        state.counters["listings_per_jump"] = double(jumpListings) / double(std::max<qint64>(jumpCount, 1));
    else
        state.SetLabel("no count: a plain refresh was seen to list " + std::to_string(refreshListings) + " times in "
                       + std::to_string(jumpCount) + " refreshes");
    if (refreshListings == jumpCount)
        state.SetLabel(QStringLiteral("%1 moments x 2 displays, %2; goal: listings_per_jump <= 1.2")
                       .arg(moments)
                       .arg(state.range(0) ? QStringLiteral("another month") : QStringLiteral("same month"))
                       .toStdString());
}

} // namespace

BENCHMARK(BM_DoJumpTo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
