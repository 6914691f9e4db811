// The ways into the bug reporter: start-up arming, unhandled exceptions,
// native crashes and the tray menu's bug report and feature request.
#include "diagnostics/BugReporter.h"

#include "diagnostics/BugReporterShared.h"
#include "platform/AppData.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/crash/CrashHandler.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace diagnostics::detail {
BugReporterShared& bugReporterShared()
{
    static BugReporterShared shared;
    return shared;
}

void BugReporterShared::allocateReserve(size_t size)
{
    // A block this size gets pages of its own from the system. They are left
    // untouched: the block holds its share of the system's commit limit, which
    // is what a failing allocation runs into, without taking up resident
    // memory all day; dropping it gives that share back.
    char* block = new char[size];
    delete[] buf.exchange(block);
}

void BugReporterShared::dropReserve()
{
    delete[] buf.exchange(nullptr);
}
} // namespace diagnostics::detail

namespace {

using diagnostics::detail::bugReporterShared;

constexpr size_t kReserveSize = 0x100000;

// An exception kept for the main thread: the original's type name, message,
// number and stack.
class StoredException : public platform::RuntimeException {
public:
    explicit StoredException(const std::exception& e)
        : platform::RuntimeException(QString::fromUtf8(e.what())), m_type(BugReporter::GetExceptionName(e))
    {
        if (const auto* runtime = dynamic_cast<const platform::RuntimeException*>(&e)) {
            setMessage(runtime->Message());
            setErrorNumber(runtime->ErrorNumber());
            setStack(runtime->Stack());
        } else {
            setStack(QStringList());
        }
    }
    QString TypeName() const override { return m_type; }

private:
    QString m_type;
};

// A worker thread's exception waiting for the main thread. A later one
// replaces an earlier one that has not been reported yet.
struct DelayedReport {
    QMutex mutex;
    std::unique_ptr<StoredException> exception;
    bool posted = false;
};
DelayedReport& delayed()
{
    static DelayedReport d;
    return d;
}

QString g_hookPath;
std::optional<platform::crash::CrashRecord> g_pendingCrash;

bool onMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void UnhandledExceptionTimerAction()
{
    std::unique_ptr<StoredException> exception;
    {
        DelayedReport& d = delayed();
        QMutexLocker lock(&d.mutex);
        exception = std::move(d.exception);
        d.posted = false;
    }
    if (exception)
        BugReporter::UnhandledException(*exception);
}

QString describeCurrentException()
{
    try {
        if (std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return BugReporter::GetExceptionName(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
    return QString();
}

// The C++-exception hook: an exception that nothing caught, or another call
// of std::terminate.
[[noreturn]] void onTerminate()
{
    const QString what = describeCurrentException();
    platform::crash::setCrashNote(what.isEmpty() ? QStringLiteral("C++ exception") : QStringLiteral("C++ exception: ") + what);
    static std::atomic<bool> reporting{false};
    // Off the main thread no window can be shown: the crash record of the
    // abort below is offered at the next start instead.
    if (onMainThread() && !reporting.exchange(true)) {
        try {
            BugReporter::CppExceptionHookFired();
        } catch (...) {
        }
    }
    std::abort();
}

void showExceptionReport(const QString& message, const QStringList* stack)
{
    auto window = std::make_unique<BugReporter>();
    bugReporterShared().dropReserve();
    try {
        throw platform::RuntimeException(QStringLiteral("Dummy Exception to get stack trace."));
    } catch (platform::RuntimeException& dummy) {
        if (stack)
            dummy.setStack(*stack);
        window->SetClassificationBugReport();
        window->ReasonText = message;
        window->SetReason(BugReporter::kReasonException() + message);
        window->SetDetails(&dummy);
    }
    window->CheckSending();
    BugReporter::seams().showModal(*window);
}

} // namespace

BugReporter::Seams& BugReporter::seams()
{
    static Seams s{
        [](BugReporter& w) { w.exec(); },
        [](int code) {
            std::fflush(nullptr);
            ::_exit(code);
        },
        [] { return bool(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier); },
        [](const QString& site) {
            // Names under the reserved "invalid" domain never resolve (RFC 6761).
            const QString host = site.section(QLatin1Char(':'), 0, 0).toLower();
            if (host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid")))
                return false;
            const QByteArray name = QUrl::toAce(site);
            if (name.isEmpty())
                return false;
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            const bool resolves = getaddrinfo(name.constData(), nullptr, &hints, &found) == 0 && found;
            if (found)
                freeaddrinfo(found);
            return resolves;
        },
        [](QWidget* parent, const QString& suggested) {
            // The name is offered in the documents folder (or the folder a
            // report was last saved to), not in the program's working folder;
            // the program's save dialog takes the name as typed.
            platform::SaveFileRequest request;
            request.suggestedName = suggested;
            request.filter = QStringLiteral("Text files (*.txt);;All files (*)");
            request.kind = QStringLiteral("bug report");
            request.confirmOverwrite = true;
            request.parent = parent;
            return platform::prompter().SaveFileDialog(request);
        },
    };
    return s;
}

void BugReporter::SetCustomData(const QString& text)
{
    bugReporterShared().customData = text;
}

bool BugReporter::HasReserve()
{
    return bugReporterShared().hasReserve();
}

void BugReporter::init()
{
    // The reserve: a megabyte given back when an exception is reported, so
    // the report can be built when memory ran short.
    bugReporterShared().allocateReserve(kReserveSize);

    // The native hooks, once per record path: a record left by the previous
    // run is taken first and offered as soon as the event loop runs.
    QString path = settings().crashRecordPath;
    if (path.isEmpty())
        path = QDir(platform::applicationDataFolder()).filePath(QStringLiteral("LastCrash.record"));
    if (path != g_hookPath) {
        g_pendingCrash = platform::crash::takeCrashRecord(path);
        if (!platform::crash::installCrashHandler(path))
            platform::DebugLog(QStringLiteral("BugReporter: the crash hooks could not be installed"));
        g_hookPath = path;
        if (g_pendingCrash && QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), [] { OfferCrashRecord(); });
    }

    // The C++-exception hook, replaced on every call.
    std::set_terminate(&onTerminate);
}

bool BugReporter::OfferCrashRecord()
{
    if (!g_pendingCrash)
        return false;
    const platform::crash::CrashRecord record = *g_pendingCrash;
    g_pendingCrash.reset();
    QString message = record.signalName + QStringLiteral(" at ") + QString::number(record.address, 16).toUpper();
    if (!record.note.isEmpty())
        message = record.note + QStringLiteral(" (") + message + QLatin1Char(')');
    showExceptionReport(message, &record.stack);
    return true;
}

void BugReporter::CppExceptionHookFired()
{
    ShowExceptionReporter(QStringLiteral("C++ exception"));
    exitProcess(1);
}

void BugReporter::ShowExceptionReporter(const QString& message)
{
    showExceptionReport(message, nullptr);
}

void BugReporter::showModal(BugReporter& window)
{
    seams().showModal(window);
}

void BugReporter::exitProcess(int code)
{
    seams().exitProcess(code);
}

bool BugReporter::UnhandledException(const std::exception& exception)
{
    bugReporterShared().dropReserve();
    if (!onMainThread()) {
        DelayedReport& d = delayed();
        QMutexLocker lock(&d.mutex);
        d.exception = std::make_unique<StoredException>(exception);
        if (!d.posted && QCoreApplication::instance()) {
            d.posted = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { UnhandledExceptionTimerAction(); }, Qt::QueuedConnection);
        }
        return true;
    }

    const QString name = GetExceptionName(exception);
    const auto* runtime = dynamic_cast<const platform::RuntimeException*>(&exception);
    platform::DebugLog(name);
    platform::DebugLog(runtime ? runtime->Message() : QString::fromUtf8(exception.what()));
    {
        auto window = std::make_unique<BugReporter>();
        window->ReasonText = name;
        window->SetClassificationBugReport();
        window->SetReason(kReasonException() + QLatin1Char(' ') + name);
        window->SetDetails(&exception);
        window->CheckSending();
        showModal(*window);
    }

    platform::MessageDialogSpec spec;
    spec.icon = platform::MessageDialogSpec::Icon::Caution;
    spec.actionCaption = kquitLabel();
    spec.cancelVisible = false;
    spec.alternateVisible = true;
    spec.alternateCaption = kContinueLabel();
    spec.message = kContinueQuestion();
    spec.explanation = kContinueExplanation();
    if (platform::prompter().MessageDialog(spec) == platform::DialogButton::Action)
        exitProcess(1);
    return true;
}

void BugReporter::showBugReport()
{
    auto window = std::make_unique<BugReporter>();
    window->SetDetails(nullptr);
    window->SetReason(kReasonBugReport());
    window->SetClassificationBugReport();
    window->CheckSending();
    showModal(*window);
}

void BugReporter::showFeatureRequest()
{
    auto window = std::make_unique<BugReporter>();
    window->ReasonText = QStringLiteral("Feature Request");
    window->StaticText4()->setText(kFeatureRequest());
    window->SetReason(kReasonFeature());
    window->SetDetails(nullptr);
    window->SetClassificationFeatureRequest();
    window->DisableSteps();
    window->RequireDescription();
    window->CheckSending();
    showModal(*window);
}
