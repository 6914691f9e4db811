#include "app/AppMain.h"
#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/KestromeApplication.h"
#include "app/MenuBars.h"
#include "app/TrayItem.h"
#include "diagnostics/LogToAnalytics.h"
#include "ui/ProjectPictures.h"
#include "browser/ksTimelineSlider.h"
#include "plist/plistHooks.h"
#include "plist/plistUi.h"

#include <QTimer>
#include <malloc.h>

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
    Kestrome app;
    KestromeApplication qapp(argc, argv, app);
    QApplication::setApplicationName(AppInfo::kPackageInfo);
    QApplication::setApplicationVersion(AppInfo::kShortVersion);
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
