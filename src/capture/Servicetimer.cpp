#include "capture/Servicetimer.h"
#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/JpegFile.h"
#include "capture/SaveFailureLog.h"
#include "capture/ScreenshotStore.h"
#include "platform/AppData.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

const QString kAPP = QStringLiteral("APP");

std::atomic<qint64> g_failureCount{0};
std::atomic<bool> g_firstTick{true};
bool g_messageBoxOpen = false;

// Log lines of the capture and writer threads. The engine is reached under the application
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

// The writer: one thread that makes the day folders and writes the capture
// moments in the order the ticks took them. Moments wait in a short queue;
// when it is full, the moment that waited longest is left out, and the log
// says so once for every stretch of falling behind and once when the writer
// has caught up.
class CaptureWorker {
public:
    using FailureReport = std::function<void(qint64 marker, const QString& message, const QList<StackFrame>& stack)>;

    explicit CaptureWorker(FailureReport report) : m_report(std::move(report)), m_thread([this] { run(); }) {}
    // Writes what it was given, however long that takes, unless finish()
    // gave up on it: then it waits for the call the writer is held in.
    ~CaptureWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_closed = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Takes no more moments and writes those it has until deadline. What is
    // not written by then is left out: its moments are added to leftOut, the
    // one being written marked so. False when the writer is still held in a
    // call at the deadline.
    bool finish(std::chrono::steady_clock::time_point deadline, QStringList* leftOut)
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_closed = true;
        m_wake.notify_all();
        if (m_ended.wait_until(lock, deadline, [this] { return m_done; }))
            return true;
        m_abandon = true;
        if (m_busy && m_currentHasPictures)
            *leftOut << momentText(m_current) + QStringLiteral(" (being written)");
        for (const Servicetimer::MomentJob& job : m_queue)
            if (!job.displays.isEmpty())
                *leftOut << momentText(job.time);
        m_queue.clear();
        return false;
    }

    void setFileWriter(Servicetimer::FileWriter writer)
    {
        std::lock_guard lock(m_mutex);
        m_writeFile = writer ? std::move(writer) : Servicetimer::FileWriter(&capture::saveJpegAs);
    }

    // True while the writer writes or moments wait for it.
    bool behind()
    {
        std::lock_guard lock(m_mutex);
        return m_busy || !m_queue.empty();
    }

    void post(Servicetimer::MomentJob job)
    {
        QString firstLeftOut;
        {
            std::lock_guard lock(m_mutex);
            // After finish() nothing is written any more; its log line
            // named a moment that was being taken then.
            if (m_closed)
                return;
            // A moment without pictures only makes its day folder, which
            // the moments waiting make as well: it never pushes one out.
            if (job.displays.isEmpty() && qsizetype(m_queue.size()) >= Servicetimer::kWaitingMomentsLimit)
                return;
            if (qsizetype(m_queue.size()) >= Servicetimer::kWaitingMomentsLimit) {
                const Servicetimer::MomentJob& oldest = m_queue.front();
                if (!oldest.displays.isEmpty()) {
                    if (m_leftOut++ == 0) {
                        m_firstLeftOut = oldest.time;
                        firstLeftOut = momentText(oldest.time);
                    }
                    m_lastLeftOut = oldest.time;
                }
                m_queue.pop_front();
            }
            m_queue.push_back(std::move(job));
        }
        m_wake.notify_all();
        if (!firstLeftOut.isEmpty())
            logFromWorker(QStringLiteral("Capture moment ") + firstLeftOut
                          + QStringLiteral(" was not written because the disk is slow; more may be left out until "
                                           "the disk catches up"));
    }

    bool waitForIdle(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                               [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty() || m_abandon) // stopping, and everything handed over is written
                break;
            Servicetimer::MomentJob job = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            m_current = job.time;
            m_currentHasPictures = !job.displays.isEmpty();
            Servicetimer::FileWriter write = m_writeFile;
            lock.unlock();
            process(job, write);
            job = {}; // the pictures go before the writer says it is idle
            lock.lock();
            if (m_queue.empty() && m_leftOut > 0) {
                const QString text = QStringLiteral("The disk has caught up: ") + QString::number(m_leftOut)
                                     + (m_leftOut == 1 ? QStringLiteral(" capture moment was") : QStringLiteral(" capture moments were"))
                                     + QStringLiteral(" not written because the disk was slow (") + momentText(m_firstLeftOut)
                                     + (m_leftOut == 1 ? QString() : QStringLiteral(" to ") + momentText(m_lastLeftOut))
                                     + QStringLiteral(")");
                m_leftOut = 0;
                lock.unlock();
                logFromWorker(text);
                lock.lock();
            }
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
        m_done = true;
        m_busy = false;
        m_idle.notify_all();
        m_ended.notify_all();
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

    void process(Servicetimer::MomentJob& job, const Servicetimer::FileWriter& write)
    {
        qint64 marker = 730;
        try {
            // The day folder is made before any file of the moment is
            // written, even for a moment without pictures. A folder that
            // cannot be made is the reason that none of them is saved.
            QString folderError;
            if (!job.appDataFolder.isEmpty())
                job.dayFolder = capture::makeDayFolder(job.appDataFolder, job.date, &folderError);
            marker = 1510;
            const int variant = job.displays.isEmpty() || job.dayFolder.isEmpty() || !folderError.isEmpty() ? 0 : freeVariant(job);
            for (Servicetimer::DisplayJob& d : job.displays) {
                if (m_abandon) // quitting: the rest of the moment is left out
                    break;
                marker = 1630;
                QImage picture = std::exchange(d.picture, QImage());
                const QSize size = d.display.geometry.size();
                if (size.width() < picture.width() || size.height() < picture.height()) {
                    marker = 1640;
                    picture = fitToDisplay(picture, size);
                }
                marker = 1660;
                if (!folderError.isEmpty()) {
                    marker = 1670;
                    m_saveFailures.notSaved(d.path, job.time, folderError);
                    continue;
                }
                QString reason;
                // An existing file is never replaced: a name taken meanwhile
                // moves this file on to the next free variant.
                const auto nameAt = [&](int k) -> QString {
                    if (job.dayFolder.isEmpty())
                        return k == 0 ? d.path : QString();
                    const QString name = screenshotFileNameVariant(job.time, job.interval, d.number, d.x, d.y, variant + k);
                    return name.isEmpty() ? QString() : job.dayFolder + QLatin1Char('/') + name;
                };
                if (write(nameAt, picture, job.quality, &reason).isEmpty()) {
                    marker = 1670;
                    m_saveFailures.notSaved(d.path, job.time, reason);
                } else {
                    m_saveFailures.saved();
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
    // Screenshots the disk did not take: told once per stretch.
    capture::SaveFailureLog m_saveFailures{&logFromWorker};
    std::mutex m_mutex;
    Servicetimer::FileWriter m_writeFile = &capture::saveJpegAs;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::condition_variable m_ended;
    std::deque<Servicetimer::MomentJob> m_queue;
    qint64 m_leftOut = 0; // moments left out in this stretch of falling behind
    QTime m_firstLeftOut, m_lastLeftOut;
    QTime m_current; // the moment being written while m_busy
    bool m_currentHasPictures = false;
    bool m_busy = false;
    bool m_stop = false;
    bool m_closed = false; // post() takes nothing more
    bool m_done = false;   // the thread has left its loop
    std::atomic<bool> m_abandon{false}; // quitting: what is left is left out
    std::thread m_thread;
};

// The capture thread: it fires the ticks at the period, whatever the main
// thread does. The period runs on the monotonic clock; a tick that comes
// later than one period after it was due (the grab before it hung, the
// process was held) costs the moments in between, and the log says so. A
// tick whose moment came late (held before it or while it read the clock)
// starts the period again from that moment, so the next one comes a whole
// period after it and two moments never share a second.
// While the timer is stopped for a while, the screen source gives back what
// it keeps between grabs.
class TickThread {
public:
    using Clock = std::chrono::steady_clock;

    // How late a tick's moment may come and still keep the rhythm.
    static constexpr std::chrono::milliseconds kOnTimeSlack{100};

    TickThread(Servicetimer& owner, qint64 periodMs) : m_owner(owner), m_period(periodMs), m_thread([this] { run(); }) {}
    ~TickThread() { stop(); }

    // Ends the ticks; a tick that runs ends first.
    void stop()
    {
        requestStop();
        if (m_thread.joinable())
            m_thread.join();
    }
    // No tick starts any more; one that runs goes on.
    void requestStop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
    }
    // Whether the thread has ended by deadline.
    bool waitStopped(Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_until(lock, deadline, [this] { return m_done; });
    }

    void setActive(bool on)
    {
        {
            std::lock_guard lock(m_mutex);
            if (on == m_active)
                return;
            m_active = on;
            if (on)
                m_deadline = Clock::now() + period();
        }
        m_wake.notify_all();
    }
    // As a timer's interval: a new period starts counting now.
    void setPeriod(qint64 ms)
    {
        {
            std::lock_guard lock(m_mutex);
            if (ms == m_period)
                return;
            m_period = ms;
            m_deadline = Clock::now() + period();
        }
        m_wake.notify_all();
    }
    qint64 periodMs()
    {
        std::lock_guard lock(m_mutex);
        return m_period;
    }

private:
    std::chrono::milliseconds period() const { return std::chrono::milliseconds(std::max<qint64>(m_period, 1)); }

    void run()
    {
        std::unique_lock lock(m_mutex);
        bool holding = false; // the source may keep memory from a grab
        while (!m_stop) {
            if (!m_active) {
                if (!holding) {
                    m_wake.wait(lock);
                    continue;
                }
                // Three periods (at least a minute, at most a day) stopped.
                const auto idle = std::chrono::milliseconds(std::clamp<qint64>(m_period * 3, 60000, 24 * 3600 * 1000));
                if (m_wake.wait_for(lock, idle, [this] { return m_stop || m_active; }))
                    continue;
                holding = false;
                lock.unlock();
                platform::screen::screenSource().releaseIdle();
                lock.lock();
                continue;
            }
            const auto now = Clock::now();
            if (now < m_deadline) {
                m_wake.wait_until(lock, m_deadline);
                continue;
            }
            const auto due = m_deadline;
            const auto late = now - due;
            const qint64 missed = late / period();
            m_deadline = due + period() * (missed + 1);
            lock.unlock();
            try {
                if (missed > 0)
                    m_owner.ticksMissed(missed, std::chrono::duration_cast<std::chrono::milliseconds>(late).count());
                m_owner.Event_Action();
            } catch (...) {
                // Event_Action keeps its failures; nothing leaves this thread.
            }
            lock.lock();
            const auto taken = std::max(now, Clock::time_point(Clock::duration(m_owner.m_momentAtNs.load())));
            if (taken - due > kOnTimeSlack)
                m_deadline = std::max(m_deadline, taken + period());
            holding = true;
        }
        m_done = true;
        m_ended.notify_all();
    }

    Servicetimer& m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ended;
    qint64 m_period;
    bool m_active = false;
    bool m_stop = false;
    bool m_done = false;
    Clock::time_point m_deadline;
    std::thread m_thread;
};

} // namespace capture

Servicetimer::Servicetimer(QObject* parent) : QTimer(parent)
{
    setTimerType(Qt::PreciseTimer);
    QPointer<Servicetimer> self(this);
    m_worker = std::make_unique<capture::CaptureWorker>([this](qint64 marker, const QString& message, const QList<StackFrame>& stack) {
        reportFailure(marker, message, stack);
    });
    m_ticks = std::make_unique<capture::TickThread>(*this, interval());
    m_intervalNotifier = bindableInterval().addNotifier([this] {
        if (m_ticks)
            m_ticks->setPeriod(interval());
    });
    m_activeNotifier = bindableActive().addNotifier([this] {
        if (m_ticks)
            m_ticks->setActive(isActive());
    });
}

Servicetimer::~Servicetimer()
{
    // The ticks end first (a tick that runs still reaches this object),
    // then the writer writes what it was given (all of it, unless shutDown
    // left some out).
    m_ticks->stop();
    m_ticks.reset();
    m_worker.reset();
}

bool Servicetimer::shutDown(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    m_ticks->requestStop();
    const bool ticksEnded = m_ticks->waitStopped(deadline);
    QStringList leftOut;
    bool taking = false; // a tick still runs (on whatever thread)
    {
        std::lock_guard lock(m_takingMutex);
        taking = m_taking.isValid();
        if (taking)
            leftOut << capture::momentText(m_taking) + QStringLiteral(" (being taken)");
    }
    const bool written = m_worker->finish(deadline, &leftOut);
    if (!leftOut.isEmpty()) {
        const bool one = leftOut.size() == 1;
        logFromWorker(QStringLiteral("Quitting: ") + QString::number(leftOut.size())
                      + (one ? QStringLiteral(" capture moment was") : QStringLiteral(" capture moments were"))
                      + QStringLiteral(" not written in time and ") + (one ? QStringLiteral("is") : QStringLiteral("are"))
                      + QStringLiteral(" left out: ") + leftOut.join(QStringLiteral(", ")));
    }
    return ticksEnded && !taking && written;
}

void Servicetimer::timerEvent(QTimerEvent*)
{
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

void Servicetimer::setFileWriter(FileWriter writer)
{
    m_worker->setFileWriter(std::move(writer));
}

bool Servicetimer::waitForIdle(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    {
        std::unique_lock tick(m_tickMutex, std::defer_lock);
        if (!tick.try_lock_until(deadline))
            return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return m_worker->waitForIdle(int(left.count()));
}

void Servicetimer::reportFailure(qint64 marker, const QString& message, const QList<StackFrame>& stack)
{
    // To the main thread: the failure count, the log window and the message
    // box belong there. Queued even from the main thread, so that a message
    // box never opens inside a tick.
    QPointer<Servicetimer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, marker, message, stack] {
            if (self)
                self->handleFailure(marker, message, stack);
        },
        Qt::QueuedConnection);
}

void Servicetimer::periodSetByTick(qint64 ms)
{
    m_ticks->setPeriod(ms);
    // The timer the engine holds shows the period too; the capture thread's
    // period as it then is, should the engine have set another meanwhile.
    QPointer<Servicetimer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_ticks)
                self->setInterval(int(self->m_ticks->periodMs()));
        },
        Qt::QueuedConnection);
}

void Servicetimer::ticksMissed(qint64 count, qint64 lateMs)
{
    logFromWorker(QStringLiteral("The capture ran ") + QString::number(lateMs / 1000) + QStringLiteral(" s late: ")
                  + QString::number(count)
                  + (count == 1 ? QStringLiteral(" capture moment was missed") : QStringLiteral(" capture moments were missed")));
}

void Servicetimer::Event_Action()
{
    std::lock_guard tickLock(m_tickMutex);
    // The moment being taken is known until the writer has it (or the tick
    // left it out).
    struct Taking {
        Servicetimer& timer;
        ~Taking()
        {
            std::lock_guard lock(timer.m_takingMutex);
            timer.m_taking = QTime();
        }
    } taking{*this};
    qint64 marker = -1;
    MomentJob job;
    bool ready = false; // the moment goes to the writer, also after a failed grab
    try {
        marker = 10;
        if (g_firstTick.exchange(false))
            g_failureCount = 0;
        Kestrome* app = App();
        const auto withEngine = [app](const std::function<void(Engine&)>& f) {
            if (!app || !app->WithEngine(f))
                throw platform::NilObjectException(QStringLiteral("The application engine does not exist."));
        };
        qint64 interval = 0;
        bool resetPeriod = false;
        withEngine([&](Engine& engine) {
            marker = 30;
            engine.Log(kAPP, QStringLiteral("ServiceTimer Action"), false);
            marker = 80;
            interval = engine.GetInterval();
            resetPeriod = m_ticks->periodMs() != interval * 1000;
            if (resetPeriod) {
                marker = 90;
                engine.Log(kAPP, QStringLiteral("(Quick timer run, reset interval)"), false);
            }
        });
        if (resetPeriod) {
            marker = 100;
            periodSetByTick(interval * 1000);
        }

        marker = 700;
        const QDateTime now = platform::clock().now();
        const double momentUs = platform::clock().microseconds();
        m_momentAtNs = std::chrono::steady_clock::now().time_since_epoch().count();
        {
            std::lock_guard lock(m_takingMutex);
            m_taking = now.time();
        }

        marker = 710;
        const QString appData = platform::applicationDataFolderPath();
        // Without an application-data folder the day folders would land
        // wherever the working folder happens to be.
        if (appData.isEmpty())
            throw platform::IOException(QStringLiteral("The system reports no folder for application data; no screenshot is taken"));
        // The folders themselves are the writer's: they wait for the disk.
        const QString dayFolder = capture::dayFolderPath(QDir(appData).filePath(QStringLiteral("Zoruvudiror")), now.date());

        marker = 1380;
        platform::screen::ScreenSource& source = platform::screen::screenSource();
        // A source that makes its pictures when asked is asked from here on:
        // a portal that failed before takes its new picture in displays().
        const double askedUs = platform::clock().microseconds();
        const QList<platform::screen::Display> displays = source.displays();
        // A source that cannot reach its desktop is told once, and again
        // when it can.
        const QString problem = displays.isEmpty() ? source.problem() : QString();
        if (problem != m_sourceProblem) {
            logFromWorker(problem.isEmpty() ? QStringLiteral("Screen capture works again") : problem);
            m_sourceProblem = problem;
        }
        // The desktop portal has not answered yet: this moment has no picture,
        // and the log says so as for a display whose grab failed.
        if (displays.isEmpty() && source.starting())
            logFromWorker(QStringLiteral("Could not capture screenshot from display 1"));

        marker = 1400;
        QList<QRect> rects;
        rects.reserve(displays.size());
        for (const auto& d : displays)
            rects << d.geometry;
        marker = 1480;
        const QPoint shift = capture::positionShift(rects);

        // The names come from this tick's clock reading, and every display
        // is grabbed now; the writer only fills the files.
        marker = 1510;
        withEngine([&](Engine& engine) {
            job.quality = int(engine.GetQuality());
            interval = engine.GetInterval();
        });
        job.appDataFolder = appData;
        job.date = now.date();
        job.dayFolder = dayFolder;
        job.time = now.time();
        job.interval = interval;
        ready = true;
        qint64 number = 1;
        qint64 lateMs = -1; // the latest grab that came back too late for the moment
        // A source whose pictures are made when asked is late only when it
        // was asked late: the displays are cut from the picture asked for in
        // displays() or at the first grab.
        const bool takenWhenAsked = source.takenWhenAsked();
        for (const auto& d : displays) {
            marker = 1520;
            DisplayJob dj;
            dj.display = d;
            dj.number = number++;
            dj.x = qint64(d.geometry.left()) + shift.x();
            dj.y = qint64(d.geometry.top()) + shift.y();
            dj.path = dayFolder + QLatin1Char('/') + capture::screenshotFileName(now.time(), interval, dj.number, dj.x, dj.y);
            marker = 1580;
            dj.picture = source.grab(d);
            if (dj.picture.isNull()) {
                marker = 1600;
                logFromWorker(QStringLiteral("Could not capture screenshot from display ") + QString::number(dj.number));
                continue;
            }
            // A display that answered a second or more after the moment
            // (its server was held, the process stopped) may show a later
            // second than the name: that picture is left out. A source that
            // makes its pictures when asked counts from when it was asked.
            const qint64 after = qint64(((takenWhenAsked ? askedUs : platform::clock().microseconds()) - momentUs) / 1000);
            if (after >= kLateGrabMs) {
                lateMs = std::max(lateMs, after);
                continue;
            }
            job.displays << dj;
        }
        // Late grabs are told once per stretch, and again when the displays
        // answer in time.
        if (lateMs >= 0) {
            if (m_lateMoments++ == 0) {
                m_firstLate = now.time();
                logFromWorker(QStringLiteral("Screenshots of capture moment ") + capture::momentText(now.time())
                              + QStringLiteral(" are left out because the display answered ") + QString::number(lateMs / 1000)
                              + QStringLiteral(" s after it; more may be left out until the display answers in time"));
            }
            m_lastLate = now.time();
        } else if (m_lateMoments > 0 && !job.displays.isEmpty()) {
            logFromWorker(QStringLiteral("The display answers in time again: ") + QString::number(m_lateMoments)
                          + (m_lateMoments == 1 ? QStringLiteral(" capture moment had") : QStringLiteral(" capture moments had"))
                          + QStringLiteral(" screenshots left out because the display answered late (") + capture::momentText(m_firstLate)
                          + (m_lateMoments == 1 ? QString() : QStringLiteral(" to ") + capture::momentText(m_lastLate))
                          + QStringLiteral(")"));
            m_lateMoments = 0;
        }
        marker = 1730;
    } catch (const platform::RuntimeException& e) {
        reportFailure(marker, e.Message(), framesOf(e));
    } catch (const std::bad_alloc&) {
        reportFailure(marker, QStringLiteral("Out of memory"), {});
    } catch (const std::exception& e) {
        reportFailure(marker, QString::fromLocal8Bit(e.what()), {});
    }
    if (!ready)
        return;
    // Pictures that have to wait for the writer get memory of their own, so
    // the screen source keeps one buffer per display for its grabs.
    if (m_worker->behind())
        for (DisplayJob& d : job.displays)
            d.picture = d.picture.copy();
    m_worker->post(std::move(job));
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
