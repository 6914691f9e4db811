#include "app/KestromeApplication.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksHookGuard.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "ui/WheelGuard.h"

#include <QMetaObject>
#include <algorithm>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};

// How long a main thread held in a call (a disk or display that does not
// answer) may keep a termination signal from ending the process.
constexpr unsigned kSignalQuitSeconds = 4;

volatile sig_atomic_t g_quitCode = 0;

void onQuitDeadline(int)
{
    static const char line[] = "Kestrome did not end in time after quitting (a display or a disk does not answer); "
                               "the process ends now\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(g_quitCode);
}

void installQuitDeadline()
{
    struct sigaction sa {};
    sa.sa_handler = onQuitDeadline;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
}

void onSignal(int)
{
    // A hook script may hold the main thread, and with it the notifier below:
    // stop it from here.
    ksHookGuard::StopAll();
    // So may a call that does not come back: the process ends all the same.
    ::alarm(kSignalQuitSeconds);
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalFds[0], &c, 1);
}
} // namespace

void EndProcessAfter(unsigned seconds, int code)
{
    g_quitCode = code;
    installQuitDeadline();
    ::alarm(seconds);
}

void ReportUnhandledException(const std::exception& e)
{
    // The bug reporter works from any thread and hands a worker's exception to
    // the main thread itself.
    Kestrome* app = App();
    if (!app) {
        platform::DebugLog(QStringLiteral("Unhandled exception: ") + QString::fromUtf8(e.what()));
        return;
    }
    try {
        app->UnhandledException(e);
    } catch (...) {
        std::terminate();
    }
}

KestromeApplication::KestromeApplication(int& argc, char** argv, Kestrome& app) : QApplication(argc, argv), m_app(app)
{
    setQuitOnLastWindowClosed(false);
    installTerminationHandler();
    // A pop-up or field the user is not working in never takes the wheel.
    ui::WheelGuard::Install();
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        // The session is ending: quit without asking.
        if (m_app.Engine)
            m_app.Engine->SystemShuttingDown = true;
    });
    connect(this, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_app.Activate();
    });
}

KestromeApplication::~KestromeApplication()
{
    if (g_signalFds[0] >= 0) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        ::close(g_signalFds[0]);
        ::close(g_signalFds[1]);
        g_signalFds[0] = g_signalFds[1] = -1;
    }
}

void KestromeApplication::installTerminationHandler()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &KestromeApplication::onTerminationSignal);
    installQuitDeadline();
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void KestromeApplication::onTerminationSignal()
{
    char c;
    [[maybe_unused]] ssize_t n = ::read(g_signalFds[1], &c, 1);
    // The system asks the program to end: quit without asking. The process
    // ends a few seconds after the signal, so the last saves wait for a lock
    // on time.db only briefly, and what they cannot write is still logged.
    if (m_app.Engine) {
        m_app.Engine->SystemShuttingDown = true;
        if (m_app.Engine->TimeDB)
            m_app.Engine->TimeDB->setBusyTimeout(std::min(m_app.Engine->TimeDB->busyTimeout(), 250));
    }
    m_app.Quit();
    // The signal's deadline stays for the quit; only a quit called off (a
    // Reports window keeps its report) gets back to the event loop.
    QTimer::singleShot(0, this, [] { ::alarm(0); });
}

bool KestromeApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportUnhandledException(e);
    } catch (...) {
        ReportUnhandledException(platform::RuntimeException(QStringLiteral("An unknown exception was raised.")));
    }
    return false;
}

bool KestromeApplication::event(QEvent* e)
{
    if (e->type() == QEvent::ApplicationPaletteChange)
        m_app.AppearanceChanged();
    return QApplication::event(e);
}
