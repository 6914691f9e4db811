#include "ui/WindowSupport.h"

#include "app/Engine.h"
#include "app/Kestrome.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QWidget>

namespace ui {

QString WindowTypeName(const QObject* window)
{
    if (!window)
        return QString();
    QString name = QString::fromLatin1(window->metaObject()->className());
    const qsizetype sep = name.lastIndexOf(QLatin1String("::"));
    if (sep >= 0)
        name = name.mid(sep + 2);
    return name;
}

void MarkWindowOpen(const QWidget* window)
{
    if (Kestrome* app = App(); app && app->Engine)
        app->Engine->MakeForeground(true, WindowTypeName(window));
}

void SharedWindowClose(const QWidget* window)
{
    if (Kestrome* app = App(); app && app->Engine)
        app->Engine->MakeForeground(false, WindowTypeName(window));
}

bool SharedCloseWindowAction(QWidget* window)
{
    if (window)
        window->close();
    return true;
}

void postToMainThread(std::function<void()> f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

} // namespace ui
