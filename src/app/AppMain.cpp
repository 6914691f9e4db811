#include "app/AppMain.h"
#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundleThread.h"
#include "reports/ProjectFileTypes.h"
#include "report/designer/inspector/winConstants.h"
#include "report/designer/inspector/winInput.h"
#include "report/design/ReportImageStore.h"
#include "app/KestromeApplication.h"
#include "app/MenuBars.h"
#include "app/TrayItem.h"
#include "diagnostics/LogToAnalytics.h"
#include "ui/ProjectPictures.h"
#include "ui/WindowFit.h"
#include "browser/ksTimelineSlider.h"
#include "capture/Servicetimer.h"
#include "plist/plistHooks.h"
#include "plist/plistUi.h"

#include "platform/AppData.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/InstanceLock.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace {

// After the event loop nothing asks the user any more: a hook that still
// runs gets every box answered at once, as Cancel answers it, and the text is
// logged.
class QuitPrompter : public platform::Prompter {
public:
    void MessageBox(const QString& text) override { platform::DebugLog(text); }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        platform::DebugLog(spec.message);
        return platform::DialogButton::None;
    }
    void ErrorBox(const QString& text, platform::MessageDialogSpec::Icon) override { platform::DebugLog(text); }
    QString InputBox(const platform::InputBoxRequest& request) override
    {
        platform::DebugLog(QStringLiteral("InputBox at quit: ") + request.prompt);
        return QString();
    }
    QString SaveFileDialog(const platform::SaveFileRequest& request) override
    {
        platform::DebugLog(QStringLiteral("SaveFileDialog at quit: ") + request.prompt);
        return QString();
    }
    QString OpenFileDialog(const platform::OpenFileRequest& request) override
    {
        platform::DebugLog(QStringLiteral("OpenFileDialog at quit: ") + request.title);
        return QString();
    }
};

// Waits, up to timeoutMs in all, for the hook threads that still run. A hook
// may be blocked in a call it handed to the main thread (a box it asked for
// just as the program quit): such calls are dropped, which answers them as
// Cancel does without opening a box, and the other posted events are
// delivered, between short waits. False when one still runs at the end.
bool waitForHookThreads(int timeoutMs)
{
    static QuitPrompter quitPrompter;
    platform::setPrompter(&quitPrompter);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        QCoreApplication::sendPostedEvents();
        const qint64 slice = std::clamp<qint64>(deadline.remainingTime(), 0, 50);
        if (ksBundleThread::WaitForRunning(static_cast<int>(slice)))
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

// One running copy per user: the lock in the application-data folder is held
// for the whole run. A lock left by a killed run went with its process; the
// file is taken over. Nothing is flushed to disk on the way to the tray icon.
// Returns false when another copy holds it; a lock that cannot be made for
// another reason is logged and the program runs without it.
bool lockTheRun(std::unique_ptr<platform::InstanceLock>& lock)
{
    const QString folder = platform::applicationDataFolderPath();
    if (folder.isEmpty())
        return true; // the settings step reports the missing folder
    if (!QDir(folder).exists())
        platform::makePrivateFolder(folder);
    lock = std::make_unique<platform::InstanceLock>();
    switch (lock->tryLock(QDir(folder).filePath(QStringLiteral("Kestrome.lock")))) {
    case platform::InstanceLock::Result::Acquired:
        return true;
    case platform::InstanceLock::Result::HeldByAnother:
        lock.reset();
        return false;
    case platform::InstanceLock::Result::Failed:
        break;
    }
    platform::DebugLog(QStringLiteral("Could not make the lock file ") + QDir::toNativeSeparators(lock->fileName())
                       + QStringLiteral(" (") + lock->errorText()
                       + QStringLiteral("); a second copy of the program would not be noticed"));
    lock.reset();
    return true;
}

// What a quit may spend on the capture (the writer, the disk, the display),
// and in all, releasing everything after it included, before the process
// ends anyway.
constexpr int kCaptureQuitMs = 3000;
constexpr qint64 kQuitMs = 4000;

// Ends the capture within kCaptureQuitMs; false when a capture thread is
// still held in a call, so the engine must not be released under it.
bool endCapture(Kestrome& app)
{
    auto* timer = app.Engine ? dynamic_cast<Servicetimer*>(app.Engine->ServiceTimer.get()) : nullptr;
    return !timer || timer->shutDown(kCaptureQuitMs);
}

} // namespace

int RunKestrome(int argc, char** argv)
{
    // Large buffers (screen grabs, pictures being encoded) get pages of their
    // own that go back to the system when freed, instead of staying in the
    // heap between ticks as glibc's rising threshold would leave them.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    Engine::AnalyticsFactory = []() -> std::shared_ptr<AnalyticsSink> {
        // A build that names no analytics destination has no sender at all.
        if (!LogToAnalytics::Configured())
            return nullptr;
        auto ga = std::make_shared<LogToAnalytics>();
        ga->start();
        return std::shared_ptr<AnalyticsSink>(ga);
    };
    ProjectFileTypes::_Initialize(); // the report file type, before the application object
    Kestrome app;
    KestromeApplication qapp(argc, argv, app);
    QApplication::setApplicationName(AppInfo::kPackageInfo);
    QApplication::setApplicationVersion(AppInfo::kShortVersion);
    ui::FitEveryWindowOnShow();

    // Before anything touches a file of the program.
    std::unique_ptr<platform::InstanceLock> runLock;
    if (!lockTheRun(runLock)) {
        const QString text = QStringLiteral("Kestrome is already running.");
        platform::DebugLog(text);
        platform::prompter().ErrorBox(text, platform::MessageDialogSpec::Icon::Caution);
        return 1;
    }
    ksTimelineSlider::SetLogSink([](const QString& message) {
        if (Kestrome* a = App(); a && a->Engine)
            a->Engine->Log(QStringLiteral("APP"), message, false);
    });
    setPlistLogHook([](const QString& line) {
        if (Kestrome* a = App(); a && a->Engine)
            a->Engine->Log(QStringLiteral("APP"), line, false);
    });
    installPlistSystemClipboard();
    g_statusIconProvider = [] { auto p = StatusIcon(); return p ? p->icon() : QIcon(); };
    g_cameraPictureProvider = [] { auto p = CameraBW(); return p ? p->image() : QImage(); };
    g_quitHandler = [] {
        if (Kestrome* a = App())
            a->Quit();
    };
    // The report engine's constants editor shows the application's menu bar.
    OXB_PropertyListKit::winConstants::setMenuBarFactory(
        [](QWidget* window) { return BuildMenuBar(MainMenuBar(), window, nullptr); });
    // Stored pictures are named in the report engine's one-line prompt.
    OXB_PrintKit::setPictureNamePrompt([] { return OXB_PropertyListKit::winInput::AskPictureName(); });

    // The Open event: the first thing the event loop does.
    QTimer::singleShot(0, &qapp, [&app] {
        try {
            app.Open();
        } catch (const std::exception& e) {
            ReportUnhandledException(e);
        }
        // What start-up used and freed goes back to the system.
        malloc_trim(0);
    });
    const int code = qapp.exec();
    QElapsedTimer quitting;
    quitting.start();

    // No capture after quitting; what the writer has not written within a
    // few seconds (a stalled disk) is left out, and so is a moment whose
    // display does not answer. The log names them.
    const bool captureEnded = endCapture(app);
    if (!captureEnded)
        platform::DebugLog(QStringLiteral("The capture was still held by its display or its disk when the program ended."));

    // Quitting told every hook to stop, a request in wait included; the
    // engine they log to stays until they have.
    const bool hooksEnded = waitForHookThreads(10000);
    if (!hooksEnded)
        platform::DebugLog(QStringLiteral("A hook thread was still running when the program ended."));

    if (app.Engine && app.Engine->GA)
        app.Engine->GA->WaitStopped(3000);
    if (!hooksEnded || !captureEnded) {
        // The hook or the capture thread may still log to the engine and
        // reach the application object: neither is freed under it. An update
        // the user chose still starts its installer (it needs neither); then
        // the process ends here, and the system takes back what it held (the
        // run's lock too, so a new start works at once).
        app.UpdateInitiater.reset();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    // Releasing the rest and the Qt application's end may wait on the same
    // display or disk (the main thread's own calls): not for long.
    EndProcessAfter(unsigned(std::max<qint64>(1, (kQuitMs - quitting.elapsed()) / 1000)), code);
    app.ReleaseEngineAndUpdate();
    return code;
}
