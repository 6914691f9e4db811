// The screenshot browser's hot paths: rebuilding a whole day's moment list,
// and one step to the next moment (decode, scale, draw).
#include "BrowserBenchSupport.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "browser/ksBrowser.h"
#include "browser/ksBrowserModel.h"
#include "capture/ScreenshotStore.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using browserbench::BenchApp;
using browserbench::jpegBytes;


// Writes the file with the modification time of its capture.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& taken = QDateTime())
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.flush(); // else the write at closing sets the time to now
    if (taken.isValid())
        f.setFileTime(taken, QFileDevice::FileModificationTime);
}

// Something like a desktop: windows, bars and lines of text.
QImage desktopPicture(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 70, 110));
    QPainter g(&img);
    for (int i = 0; i < 6; ++i) {
        const QRect r((seed * 37 + i * 290) % (w - 600), (i * 150 + seed * 11) % (h - 400), 600, 400);
        g.fillRect(r, QColor(235, 235, 235));
        g.fillRect(QRect(r.topLeft(), QSize(r.width(), 24)), QColor(60, 60, 60));
        g.setPen(Qt::black);
        for (int line = 0; line < 20; ++line)
            g.drawText(r.left() + 8, r.top() + 44 + line * 17, QStringLiteral("Line %1 of window %2 at moment %3: some text").arg(line).arg(i).arg(seed));
    }
    return img;
}

// A day of moments (17,280: every 5 seconds of the day; 50,000: every
// second from midnight) with two displays each, written with the
// modification times of their capture.
QString makeFullDay(const QString& root, int moments)
{
    const int interval = std::max(1, 86400 / moments);
    const QString day = capture::dayFolderPath(root, QDate(2024, 3, 7));
    QDir().mkpath(day);
    const QByteArray small = jpegBytes(desktopPicture(1920, 1080, 1).scaled(64, 36), 70);
    for (int i = 0; i < moments; ++i) {
        const QTime t = QTime(0, 0).addSecs(i * interval);
        const QDateTime taken(QDate(2024, 3, 7), t);
        writeFile(day + QLatin1Char('/') + capture::screenshotFileName(t, interval, 1, 0, 0), small, taken);
        writeFile(day + QLatin1Char('/') + capture::screenshotFileName(t, interval, 2, 1920, 0), small, taken.addMSecs(40));
    }
    return day;
}

void BM_RefreshImageList(benchmark::State& state)
{
    BenchApp env;
    const int moments = int(state.range(0));
    makeFullDay(env.root, moments);
    ksBrowser* b = ksBrowser::Instance();
    if (b->Images.size() != moments + 1)
        state.SkipWithError("the day was not listed");
    for (auto _ : state) {
        b->RefreshImageList();
        benchmark::DoNotOptimize(b->Images.size());
    }
    state.SetLabel(QStringLiteral("%1 moments x 2 displays; goal < %2 ms")
                       .arg(moments)
                       .arg(moments > 17280 ? 300 : 100)
                       .toStdString());
}

// Its two parts: listing the day folder in capture order, and grouping the
// names into moments.
void BM_DayListing(benchmark::State& state)
{
    BenchApp env;
    const QString day = makeFullDay(env.root, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ksBrowserModel::DayFileNames(day).size());
}

void BM_GroupMoments(benchmark::State& state)
{
    BenchApp env;
    const QStringList names = ksBrowserModel::DayFileNames(makeFullDay(env.root, int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ksBrowserModel::GroupMoments(names, QStringLiteral("2024"), QStringLiteral("3"),
                                                              QStringLiteral("7"), {}).size());
}

// One display's picture (1920 x 1080 or 3840 x 2160) brought to the size it
// is drawn at in a step with two displays side by side: read whole and
// scaled (how a step began), or decoded reduced and scaled the rest.
void BM_DisplayPicture(benchmark::State& state)
{
    const int h = int(state.range(0));
    const int w = h * 16 / 9;
    const bool reduced = state.range(1) != 0;
    const QByteArray jpeg = jpegBytes(desktopPicture(w, h, 7), 70);
    const int dw = 758, dh = 426; // half of the picture well of a 1536 x 810 window
    for (auto _ : state) {
        QImage shown;
        if (reduced) {
            shown = ksMomentPicture::FromData(jpeg).Scaled(dw, dh);
        } else {
            QByteArray copy = jpeg;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            shown = QImageReader(&buffer).read().scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.SetLabel(QStringLiteral("%1x%2 to %3x%4, %5")
                       .arg(w)
                       .arg(h)
                       .arg(dw)
                       .arg(dh)
                       .arg(QLatin1String(reduced ? "reduced decoding" : "full decoding"))
                       .toStdString());
}

// One step: decode the next moment's files (each display 1920 x 1080 or
// 3840 x 2160), scale them into the picture well of a 1536 x 810 window and
// show them.
void BM_StepNext(benchmark::State& state)
{
    BenchApp env;
    const QString day = capture::dayFolderPath(env.root, QDate(2024, 3, 7));
    QDir().mkpath(day);
    const int displays = int(state.range(0));
    const int h = int(state.range(1));
    const int w = h * 16 / 9;
    const int count = 20;
    for (int i = 0; i < count; ++i) {
        const QTime t = QTime(9, 0).addSecs(i * 60);
        for (int d = 0; d < displays; ++d)
            writeFile(day + QLatin1Char('/') + capture::screenshotFileName(t, 60, d + 1, d * w, 0),
                      jpegBytes(desktopPicture(w, h, i * 3 + d), 70));
    }
    ksBrowser* b = ksBrowser::Instance();
    b->resize(1536, 810);
    QApplication::sendPostedEvents();
    for (auto _ : state) {
        if (!b->GoNext()) {
            state.PauseTiming();
            b->GoPrevVeryFast();
            state.ResumeTiming();
        }
    }
    const char* goal = h > 1080 ? "< 16 ms" : "< 10 ms";
    state.SetLabel(QStringLiteral("%1 display(s) of %2x%3, view %4x%5; goal %6")
                       .arg(displays)
                       .arg(w)
                       .arg(h)
                       .arg(b->ImageView()->width())
                       .arg(b->ImageView()->height())
                       .arg(QLatin1String(displays == 2 ? goal : "none"))
                       .toStdString());
}

// A held arrow key: 200 presses of the right arrow arrive within 100 ms (a
// key held for a few seconds under the desktop's auto-repeat), over moments
// of two 3840 x 2160 displays. The presses are posted by another thread as
// the display server queues them, whatever the window is doing; the time is
// from the last press to the last picture shown, when the window rests on
// the moment the presses lead to.
void BM_HeldKeyBurst(benchmark::State& state)
{
    BenchApp env;
    const QString day = capture::dayFolderPath(env.root, QDate(2024, 3, 7));
    QDir().mkpath(day);
    constexpr int kPresses = 200;
    constexpr int kDistinct = 6; // pictures; the other moments are hard links to them
    const int w = 3840, h = 2160;
    QStringList originals;
    for (int i = 0; i < kDistinct * 2; ++i) {
        const QString path = env.dir.path() + QStringLiteral("/picture-%1.jpg").arg(i);
        // A desktop with photographs on it: a 4K capture of some 3 MB.
        QImage picture = desktopPicture(w, h, i);
        quint32 seed = 12345u + quint32(i);
        for (int y = h / 3; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = w / 2; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int v = int((seed >> 24) & 0x3f);
                line[x] = qRgb(100 + v + (x + y) % 64, 80 + v + y % 96, 60 + v + x % 128);
            }
        }
        // One modification time for all: the day lists ties by name, which is the capture order.
        writeFile(path, jpegBytes(picture, 92), QDateTime(QDate(2024, 3, 7), QTime(9, 0)));
        originals << path;
    }
    for (int i = 0; i <= kPresses; ++i) {
        const QTime t = QTime(9, 0).addSecs(i * 60);
        for (int d = 0; d < 2; ++d) {
            const QString name = day + QLatin1Char('/') + capture::screenshotFileName(t, 60, d + 1, d * w, 0);
            const QString& original = originals[(i % kDistinct) * 2 + d];
            if (::link(QFile::encodeName(original).constData(), QFile::encodeName(name).constData()) != 0)
                QFile::copy(original, name);
        }
    }
    ksBrowser* b = ksBrowser::Instance();
    b->resize(1536, 810);
    QApplication::sendPostedEvents();
    if (b->Images.size() != kPresses + 2) {
        state.SkipWithError("the day was not listed");
        return;
    }
    double pictures = 0;
    qint64 fileBytes = QFileInfo(originals[0]).size();
    for (auto _ : state) {
        b->ImageIndex = 1;
        b->GetImage();
        b->RefreshImage(true);
        QApplication::sendPostedEvents();
        const qint64 madeBefore = b->PicturesMade();
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> lastPress{-1};
        std::thread presser([&] {
            for (int i = 0; i < kPresses; ++i) {
                QCoreApplication::postEvent(b->txtFocus(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            lastPress = clock.nsecsElapsed();
        });
        // The posted presses and what they queue, painting included (the
        // offscreen screen's own events would fit the window to its 800 x 600).
        while (lastPress.load() < 0 || b->ImageIndex != kPresses + 1 || b->PicturePending())
            QCoreApplication::sendPostedEvents();
        const qint64 rested = clock.nsecsElapsed();
        presser.join();
        state.SetIterationTime(double(std::max<qint64>(0, rested - lastPress.load())) / 1e9);
        pictures += double(b->PicturesMade() - madeBefore);
    }
    state.counters["pictures_per_burst"] = benchmark::Counter(pictures, benchmark::Counter::kAvgIterations);
    state.counters["presses"] = kPresses;
    state.SetLabel(QStringLiteral("2 displays of %1x%2 (%3 kB each), view %4x%5: time from the last press to the last picture")
                       .arg(w)
                       .arg(h)
                       .arg(fileBytes / 1024)
                       .arg(b->ImageView()->width())
                       .arg(b->ImageView()->height())
                       .toStdString());
}

} // namespace

BENCHMARK(BM_HeldKeyBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshImageList)->Arg(17280)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DayListing)->Arg(17280)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GroupMoments)->Arg(17280)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DisplayPicture)->ArgsProduct({{1080, 2160}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepNext)->Args({1, 1080})->Args({2, 1080})->Args({2, 2160})->Unit(benchmark::kMillisecond);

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
