#pragma once
#include "TestSupport.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/modScreenshots.h"
#include "platform/DebugLog.h"
#include "platform/System.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <memory>

// Queues analytics hits in memory so tests can see what was sent.
class RecordingAnalytics : public AnalyticsSink {
public:
    void AddEvent(const QString& action, const QString& category, const QString& value, const QString& label) override
    {
        hits << QStringLiteral("event|%1|%2|%3|%4").arg(action, category, value, label);
    }
    void AddPageView(const QString& pageName) override { hits << QStringLiteral("page|") + pageName; }
    QStringList hits;
};

// A fresh application object with an engine in a private application-data
// folder, a standing clock, a prompter that answers at once and a recording
// process control.
class EngineFixture {
public:
    EngineFixture()
    {
        app.Engine = std::make_unique<Engine>();
        analytics = std::make_shared<RecordingAnalytics>();
        app.Engine->GA = analytics;
        app.Engine->hooks.showLogWindow = [this] { ++logWindowShown; };
        previousControl = platform::setProcessControl({[this](int mode) {
                                                           modes << mode;
                                                           return transformResult;
                                                       },
                                                       [this] { ++broughtToFront; }});
        modScreenshots::LogStatementsKSW = false;
    }
    ~EngineFixture()
    {
        platform::setProcessControl(previousControl);
        modScreenshots::LogStatementsKSW = false;
    }

    Engine& engine() { return *app.Engine; }
    QString folder() const { return appData.appDataFolder(); }
    QString prefsPath() const { return QDir(folder()).filePath(QStringLiteral("Kestrome.preferences")); }
    QString dbPath() const { return QDir(folder()).filePath(QStringLiteral("time.db")); }

    void writePrefs(const QByteArray& content)
    {
        QDir().mkpath(folder());
        QFile f(prefsPath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
    }
    QByteArray readPrefs() const
    {
        QFile f(prefsPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The application log without the time-stamp prefixes.
    QStringList messages() const
    {
        QStringList out;
        for (const QString& line : app.Engine->AppLog.snapshot())
            out << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        return out;
    }

    testsupport::TempAppData appData;
    testsupport::FakeClock clock;
    testsupport::RecordingPrompter prompter;
    platform::DebugLogCapture debugLog;
    Kestrome app;
    std::shared_ptr<RecordingAnalytics> analytics;
    QList<int> modes;
    int transformResult = 0;
    int broughtToFront = 0;
    int logWindowShown = 0;
    platform::ProcessControl previousControl;
};
