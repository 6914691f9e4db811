#include "capture/Servicetimer.h"
#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/JpegFile.h"
#include "capture/ScreenshotStore.h"
#include "platform/AppData.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"

#include <QPointer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

const QString kAPP = QStringLiteral("APP");

qint64 g_failureCount = 0;
bool g_firstTick = true;
bool g_messageBoxOpen = false;

Engine& requireEngine()
{
    return RequireEngine();
}

// Log lines of the worker. The engine is reached under the application
// object's lock, so shut-down cannot release it in the middle of a line; the
// application log takes its own lock.
void logFromWorker(const QString& message)
{
    Kestrome* app = App();
    if (!app || !app->WithEngine([&](Engine& engine) { engine.Log(kAPP, message, false); }))
        platform::DebugLog(message);
}

using StackFrame = Servicetimer::StackFrame;

QList<StackFrame> framesOf(const platform::RuntimeException& e)
{
    const QStringList names = e.Stack();
    const QVector<quintptr> addresses = e.StackAddresses();
    QList<StackFrame> frames;
    frames.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        frames.append({names[i], i < addresses.size() ? addresses[i] : 0});
    return frames;
}

} // namespace

namespace capture {

// One thread that works through the capture moments in the order the ticks
// made them.
class CaptureWorker {
public:
    using FailureReport = std::function<void(qint64 marker, const QString& message, const QList<StackFrame>& stack)>;

    explicit CaptureWorker(FailureReport report) : m_report(std::move(report)), m_thread([this] { run(); }) {}
    ~CaptureWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void post(Servicetimer::MomentJob job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_wake.notify_all();
    }

    bool waitForIdle(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) // stopping, and everything handed over is written
                return;
            Servicetimer::MomentJob job = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            process(job);
            lock.lock();
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    // The first name variant that no file of the moment holds yet, so the
    // moment's files keep one time text; the log says once when it is not
    // the moment's own name.
    static int freeVariant(const Servicetimer::MomentJob& job)
    {
        const auto taken = [&job](int variant) {
            for (const Servicetimer::DisplayJob& d : job.displays)
                if (capture::screenshotNameTaken(job.dayFolder, job.time, job.interval, d.number, d.x, d.y, variant))
                    return true;
            return false;
        };
        int variant = 0;
        while (taken(variant) && !capture::screenshotFileNameVariant(job.time, job.interval, 1, 0, 0, variant + 1).isEmpty())
            ++variant;
        if (variant == 0)
            return 0;
        const Servicetimer::DisplayJob& first = job.displays.first();
        const QString own = capture::screenshotFileName(job.time, job.interval, first.number, first.x, first.y);
        const QString chosen = capture::screenshotFileNameVariant(job.time, job.interval, first.number, first.x, first.y, variant);
        if (variant < capture::kNumberedNameVariant)
            logFromWorker(QStringLiteral("Screenshot name ") + capture::timeText(job.time, job.interval)
                          + QStringLiteral(" is taken in ") + job.dayFolder + QStringLiteral(", this capture is saved as ")
                          + chosen.left(chosen.indexOf(QStringLiteral("_disp-"))) + QStringLiteral(" (") + chosen
                          + QStringLiteral(")"));
        else
            logFromWorker(QStringLiteral("Every second of ") + own.left(own.lastIndexOf(QLatin1Char('-'), own.indexOf(QStringLiteral("_disp-"))))
                          + QStringLiteral(" is taken in ") + job.dayFolder
                          + QStringLiteral(", this capture is saved with a number added (") + chosen + QStringLiteral(")"));
        return variant;
    }

    void process(const Servicetimer::MomentJob& job)
    {
        qint64 marker = 1510;
        try {
            const int variant = job.displays.isEmpty() || job.dayFolder.isEmpty() ? 0 : freeVariant(job);
            for (const Servicetimer::DisplayJob& d : job.displays) {
                marker = 1580;
                QImage picture = job.source->grab(d.display);
                if (picture.isNull()) {
                    marker = 1600;
                    logFromWorker(QStringLiteral("Could not capture screenshot from display ") + QString::number(d.number));
                    continue;
                }
                marker = 1630;
                const QSize size = d.display.geometry.size();
                if (size.width() < picture.width() || size.height() < picture.height()) {
                    marker = 1640;
                    picture = fitToDisplay(picture, size);
                }
                marker = 1660;
                QString reason;
                // An existing file is never replaced: a name taken meanwhile
                // moves this file on to the next free variant.
                const auto nameAt = [&](int k) -> QString {
                    if (job.dayFolder.isEmpty())
                        return k == 0 ? d.path : QString();
                    const QString name = screenshotFileNameVariant(job.time, job.interval, d.number, d.x, d.y, variant + k);
                    return name.isEmpty() ? QString() : job.dayFolder + QLatin1Char('/') + name;
                };
                if (saveJpegAs(nameAt, picture, job.quality, &reason).isEmpty()) {
                    marker = 1670;
                    logFromWorker(QStringLiteral("ERROR: Couldn't save image ") + d.path);
                    platform::DebugLog(QStringLiteral("Saving ") + d.path + QStringLiteral(" failed: ") + reason);
                }
                marker = 1710;
            }
        } catch (const platform::RuntimeException& e) {
            m_report(marker, e.Message(), framesOf(e));
        } catch (const std::bad_alloc&) {
            m_report(marker, QStringLiteral("Out of memory"), {});
        } catch (const std::exception& e) {
            m_report(marker, QString::fromLocal8Bit(e.what()), {});
        }
    }

    FailureReport m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Servicetimer::MomentJob> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace capture

Servicetimer::Servicetimer(QObject* parent) : QTimer(parent)
{
    setTimerType(Qt::PreciseTimer);
    m_idleRelease.setSingleShot(true);
    m_idleRelease.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_idleRelease, &QTimer::timeout, this, [] { platform::screen::screenSource().releaseIdle(); });
    QPointer<Servicetimer> self(this);
    m_worker = std::make_unique<capture::CaptureWorker>([self](qint64 marker, const QString& message, const QList<StackFrame>& stack) {
        // Back to the timer's thread: the failure count, the log window and
        // the message box belong there.
        QMetaObject::invokeMethod(
            self.data(),
            [self, marker, message, stack] {
                if (self)
                    self->handleFailure(marker, message, stack);
            },
            Qt::QueuedConnection);
    });
    connect(this, &QTimer::timeout, this, &Servicetimer::Event_Action);
}

Servicetimer::~Servicetimer()
{
    m_worker.reset();
}

qint64 Servicetimer::FailureCount()
{
    return g_failureCount;
}

void Servicetimer::ResetForTests()
{
    g_failureCount = 0;
    g_firstTick = true;
}

bool Servicetimer::waitForIdle(int timeoutMs)
{
    return m_worker->waitForIdle(timeoutMs);
}

void Servicetimer::Event_Action()
{
    qint64 marker = -1;
    try {
        marker = 10;
        if (g_firstTick) {
            g_firstTick = false;
            g_failureCount = 0;
        }
        Engine& engine = requireEngine();
        marker = 30;
        engine.Log(kAPP, QStringLiteral("ServiceTimer Action"), false);

        marker = 80;
        if (interval() != engine.GetInterval() * 1000) {
            marker = 90;
            engine.Log(kAPP, QStringLiteral("(Quick timer run, reset interval)"), false);
            marker = 100;
            setInterval(int(engine.GetInterval() * 1000));
        }

        marker = 700;
        const QDateTime now = platform::clock().now();

        marker = 710;
        const QString appData = platform::applicationDataFolderPath();
        // Without an application-data folder the day folders would land
        // wherever the working folder happens to be.
        if (appData.isEmpty())
            throw platform::IOException(QStringLiteral("The system reports no folder for application data; no screenshot is taken"));
        marker = 730;
        const QString dayFolder = capture::makeDayFolder(appData, now.date());

        marker = 1380;
        platform::screen::ScreenSource& source = platform::screen::screenSource();
        const QList<platform::screen::Display> displays = source.displays();
        // The desktop portal has not answered yet: this moment has no picture,
        // and the log says so as for a display whose grab failed.
        if (displays.isEmpty() && source.starting())
            engine.Log(kAPP, QStringLiteral("Could not capture screenshot from display 1"), false);

        marker = 1400;
        QList<QRect> rects;
        rects.reserve(displays.size());
        for (const auto& d : displays)
            rects << d.geometry;
        marker = 1480;
        const QPoint shift = capture::positionShift(rects);

        // The names are fixed here, from this tick's clock reading; the
        // worker only fills the files.
        marker = 1510;
        MomentJob job;
        job.source = &source;
        job.quality = int(engine.GetQuality());
        const qint64 interval = engine.GetInterval();
        job.dayFolder = dayFolder;
        job.time = now.time();
        job.interval = interval;
        qint64 number = 1;
        for (const auto& d : displays) {
            marker = 1520;
            DisplayJob dj;
            dj.display = d;
            dj.number = number;
            dj.x = qint64(d.geometry.left()) + shift.x();
            dj.y = qint64(d.geometry.top()) + shift.y();
            dj.path = dayFolder + QLatin1Char('/') + capture::screenshotFileName(now.time(), interval, number, dj.x, dj.y);
            job.displays << dj;
            ++number;
        }
        marker = 1730;
        if (!job.displays.isEmpty())
            m_worker->post(std::move(job));
        // Three intervals (at least a minute) without a tick: capture has stopped.
        m_idleRelease.start(int(std::min<qint64>(std::max<qint64>(interval * 3, 60) * 1000, 24 * 3600 * 1000)));
    } catch (const platform::RuntimeException& e) {
        handleFailure(marker, e.Message(), framesOf(e));
    } catch (const std::bad_alloc&) {
        handleFailure(marker, QStringLiteral("Out of memory"), {});
    } catch (const std::exception& e) {
        handleFailure(marker, QString::fromLocal8Bit(e.what()), {});
    }
}

void Servicetimer::handleFailure(qint64 marker, const QString& message, const QList<StackFrame>& stack)
{
    ++g_failureCount;
    QString stackText;
    for (const StackFrame& frame : stack)
        stackText += frame.name + QStringLiteral(" @ ") + QString::number(frame.address) + QLatin1Char('\n');
    const QString text = QStringLiteral("ERROR at line ") + QString::number(marker) + QStringLiteral(", error message = '")
                         + message + QStringLiteral("'\n\nStack:\n") + stackText;
    platform::DebugLog(text);

    Kestrome* app = App();
    Engine* engine = app ? app->Engine.get() : nullptr;
    if (engine) {
        engine->Log(kAPP, text, false);
        if (engine->GA)
            engine->GA->AddEvent(QStringLiteral("ServiceTimer:Error"), QStringLiteral("App"), text, QStringLiteral("ServiceTimer"));
    }
    // From the second failure on the user hears of it, but a box that is
    // still open is not joined by another one from later ticks.
    if (g_failureCount >= 2 && !g_messageBoxOpen) {
        struct BoxOpen {
            BoxOpen() { g_messageBoxOpen = true; }
            ~BoxOpen() { g_messageBoxOpen = false; }
        } open;
        if (engine && engine->hooks.showLogWindow)
            engine->hooks.showLogWindow();
        platform::prompter().ErrorBox(
            QStringLiteral("Kestrome encountered an unexpected error. Please send the contents of the log window to ")
            + AppInfo::kSupportEmail, platform::MessageDialogSpec::Icon::Stop);
    }
}
