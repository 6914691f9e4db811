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

int RunKestrome(int argc, char** argv)
{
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
    });
    const int code = qapp.exec();

    if (app.Engine && app.Engine->GA)
        app.Engine->GA->WaitStopped(3000);
    app.ReleaseEngineAndUpdate();
    return code;
}
