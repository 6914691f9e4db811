#include "app/Engine.h"

#include <algorithm>
#include <limits>
#include "app/AppInfo.h"
#include "app/Kestrome.h"
#include "app/NamedStrings.h"
#include "app/modScreenshots.h"
#include "platform/AppData.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Prompter.h"
#include "platform/System.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <limits>

namespace {
const QString kAPP = QStringLiteral("APP");
}

std::function<std::shared_ptr<AnalyticsSink>()> Engine::AnalyticsFactory;

Engine::Engine()
{
    if (AnalyticsFactory)
        GA = AnalyticsFactory();
}

Engine::~Engine() = default;

// ------------------------------------------------------------------ log

QString Engine::logTimeStamp(const QDateTime& dt)
{
    // Medium date and medium time, without a locale.
    return QLocale::c().toString(dt, QStringLiteral("MMM d, yyyy h:mm:ss AP"));
}

namespace {
// The time-stamp text changes once a second; each thread keeps the last one it
// made, so logging in a burst costs no date formatting.
QString currentLogTimeStamp()
{
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local QString cachedText;
    const qint64 ms = platform::clock().msecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != cachedSecond) {
        cachedText = Engine::logTimeStamp(QDateTime::fromMSecsSinceEpoch(second * 1000));
        cachedSecond = second;
    }
    return cachedText;
}
} // namespace

void Engine::Log(const QString& category, const QString& message, bool show)
{
    const QString prefix = QLatin1Char('[') + currentLogTimeStamp() + QStringLiteral("] ");
    const QString line = prefix + message;
    platform::DebugLog(line);
    if (category.toUpper() != kAPP)
        AppLog.append(prefix + QStringLiteral("ERROR: Bad Log Stream ") + category);
    AppLog.append(line);
    if (show) {
        showLogWindow();
        platform::prompter().ErrorBox(message, platform::MessageDialogSpec::Icon::Caution);
    }
}

void Engine::showLogWindow()
{
    // Windows open on the main thread only: a worker hands the step there,
    // to the engine in place when it comes to run.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app,
            [] {
                Kestrome* a = App();
                if (a && a->Engine)
                    a->Engine->showLogWindow();
            },
            Qt::QueuedConnection);
        return;
    }
    if (hooks.showLogWindow)
        hooks.showLogWindow();
}

bool Engine::HasErrors()
{
    // Lines are judged by their number since the start, which stays the same
    // when the log drops its oldest lines.
    const qint64 end = AppLog.tailFrom(std::numeric_limits<qint64>::max()).end;
    const AppLogList::Tail tail = AppLog.tailFrom(end - 11);
    const qint64 first = tail.end - tail.lines.size(); // the number of tail.lines[0]
    const qint64 last = tail.end - 1;
    const qint64 lowest = std::max(first, last - 10);
    for (qint64 n = last; n >= lowest; --n) {
        if (n != m_hasErrorsLastIndex
            && tail.lines[n - first].contains(QLatin1String("ScriptError"), Qt::CaseInsensitive)) {
            m_hasErrorsLastIndex = n;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ window open marks

void Engine::MakeForeground(bool open, const QString& name)
{
    if (!ForegroundFlags)
        ForegroundFlags = std::make_unique<NamedStrings>();
    if (open) {
        if (CountForegroundWindows() == 0 && platform::TransformProcessType(1) != 0)
            Log(kAPP, QStringLiteral("Transform to Foreground failed"), false);
        ForegroundFlags->Set(name, QStringLiteral("1"));
        platform::BringApplicationToFront();
    } else {
        ForegroundFlags->Set(name, QStringLiteral("0"));
        if (CountForegroundWindows() == 0 && platform::TransformProcessType(4) != 0)
            Log(kAPP, QStringLiteral("Transform to UIElement failed"), false);
    }
}

qint64 Engine::CountForegroundWindows() const
{
    if (!ForegroundFlags)
        return 0;
    qint64 count = 0;
    const platform::Dictionary items = ForegroundFlags->Items();
    for (const QVariant& key : items.Keys())
        if (items.Lookup(key, QString()).toString() == QLatin1String("1"))
            ++count;
    return count;
}

bool Engine::WindowIsOpen(const QString& name) const
{
    if (!ForegroundFlags)
        return false;
    return ForegroundFlags->Get(name, QString()) == QLatin1String("1");
}
