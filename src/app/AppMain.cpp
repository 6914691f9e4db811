#include "app/AppMain.h"
#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "reports/ProjectFileTypes.h"
#include "app/KestromeApplication.h"
#include "app/MenuBars.h"
#include "app/TrayItem.h"
#include "diagnostics/LogToAnalytics.h"
#include "ui/ProjectPictures.h"
#include "browser/ksTimelineSlider.h"
#include "plist/plistHooks.h"
#include "plist/plistUi.h"

#include "platform/AppData.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QLockFile>
#include <QTimer>
#include <malloc.h>
#include <memory>

namespace {

// One running copy per user: the lock in the application-data folder is held
// for the whole run. A lock left by a killed run names a process that is gone
// and is taken over. Returns false when another copy holds it; a lock that
// cannot be made for another reason is logged and the program runs without it.
bool lockTheRun(std::unique_ptr<QLockFile>& lock)
{
    const QString folder = platform::applicationDataFolderPath();
    if (folder.isEmpty())
        return true; // the settings step reports the missing folder
    if (!QDir(folder).exists())
        platform::makePrivateFolder(folder);
    lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("Kestrome.lock")));
    // Held for the whole run, however long: never stale by age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return true;
    if (lock->error() == QLockFile::LockFailedError) {
        lock.reset();
        return false;
    }
    platform::DebugLog(QStringLiteral("Could not make the lock file ") + QDir::toNativeSeparators(lock->fileName())
                       + QStringLiteral("; a second copy of the program would not be noticed"));
    lock.reset();
    return true;
}

} // namespace

int RunKestrome(int argc, char** argv)
{
    // Large buffers (screen grabs, pictures being encoded) get pages of their
    // own that go back to the system when freed, instead of staying in the
    // heap between ticks as glibc's rising threshold would leave them.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    Engine::AnalyticsFactory = [] {
        auto ga = std::make_shared<LogToAnalytics>();
        ga->start();
        return std::shared_ptr<AnalyticsSink>(ga);
    };
    ProjectFileTypes::_Initialize(); // the report file type, before the application object
    Kestrome app;
    KestromeApplication qapp(argc, argv, app);
    QApplication::setApplicationName(AppInfo::kPackageInfo);
    QApplication::setApplicationVersion(AppInfo::kShortVersion);

    // Before anything touches a file of the program.
    std::unique_ptr<QLockFile> runLock;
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

    if (app.Engine && app.Engine->GA)
        app.Engine->GA->WaitStopped(3000);
    app.ReleaseEngineAndUpdate();
    return code;
}
