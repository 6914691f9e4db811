#include "app/AppMain.h"
#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QDebug>

int RunKestrome(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(AppInfo::kPackageInfo);
    QApplication::setApplicationVersion(AppInfo::kShortVersion);
    QApplication::setQuitOnLastWindowClosed(false);

    Kestrome app;
    app.Engine = std::make_unique<Engine>();
    try {
        app.Engine->Init();
    } catch (const platform::RuntimeException& e) {
        qCritical().noquote() << e.TypeName() << e.Message();
    }
    return qapp.exec();
}
