#pragma once
#include "CaptureTestSupport.h"
#include "capture/ActivityLists.h"
#include "capture/CaptureSetup.h"
#include "capture/ScreenshotStore.h"
#include "capture/TimeEntries.h"
#include "entries/EntryBrowserHooks.h"
#include "entries/EntryDates.h"
#include "entries/PublishBundle.h"
#include "entries/ksEntryBrowser.h"
#include "entries/ksEntryBrowserPublish.h"
#include "entries/ksEntryBrowserRow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

// The process's time zone for a test (tests/common).
using testsupport::TimeZoneScope;

// An engine with its settings, an open time.db with three activities and the
// stores, as after start-up. The entry browser opened by a test is closed
// with the fixture.
class EntriesFixture : public CaptureFixture {
public:
    EntriesFixture()
    {
        engine().InitTimeDatabase();
        capture::CreateStores(engine());
        db()->SQLExecute("INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES (101, 'Coding', 1, '{}', 0, ''), "
                         "(102, 'Mail', 0, '', 0, ''), (103, 'Calls', 0, '', 0, '')");
        engine().SetActivities(R"([{"name":"Coding","id":101},{"name":"Mail","id":102},{"name":"Calls","id":103}])");
        engine().WeekStart = 2;
        entries::Hooks() = {};
        entries::Hooks().showPreferences = [this](int tab) { preferencesTabs << tab; };
        ksEntryBrowserPublish::LastTargetIndex = -1;
    }
    ~EntriesFixture()
    {
        if (ksEntryBrowser* w = ksEntryBrowser::Existing()) {
            w->close();
            delete w;
        }
        for (QComboBox* m : modScreenshots::JobLists())
            modScreenshots::JobListClosed(m);
        entries::Hooks() = {};
        entries::SetPublishBundleProvider({});
    }

    platform::db::DatabasePtr db() { return engine().TimeDB; }
    void add(const QString& key, qint64 activity, const QString& text, double hours = 0)
    {
        engine().TimeEntries->SetEntry(key, activity, text, hours);
    }
    // The stored rows as "key|activity|text|duration".
    QStringList stored()
    {
        QStringList out;
        auto rs = db()->SQLSelect("SELECT dateTime, activityId, entry, duration FROM entries ORDER BY dateTime");
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(rs->IdxField(1).toString(), rs->IdxField(2).toString(), rs->IdxField(3).toString())
                       .arg(rs->IdxField(4).toDouble());
        return out;
    }
    // Opens the window with its content area (below the menu bar: the
    // controls and the publish pane's strip) at the design size 881 x 434.
    ksEntryBrowser* open(QSize content = QSize(881, 434))
    {
        ksEntryBrowser* w = ksEntryBrowser::Instance();
        setContentSize(w, content);
        return w;
    }
    static void setContentSize(ksEntryBrowser* w, QSize content)
    {
        w->setMinimumSize(0, 0);
        QWidget* area = w->centralWidget();
        w->resize(content + (w->size() - area->size()));
        for (int i = 0; i < 3 && area->size() != content; ++i)
            w->resize(content + (w->size() - area->size()));
    }
    // A control's rectangle in the window's content area.
    static QRect inContentArea(ksEntryBrowser* w, const QWidget* control)
    {
        return QRect(control->mapTo(w->centralWidget(), QPoint(0, 0)), control->size());
    }
    // Chooses the week row with that label.
    static void chooseWeek(ksEntryBrowser* w, const QString& label)
    {
        const int i = w->popWeek()->findText(label);
        ASSERT_GE(i, 0) << label.toStdString();
        w->popWeek()->setCurrentIndex(i);
    }
    // A file in the day folder of the date, its modification time set.
    QString screenshot(const QDate& day, const QString& name, const QDateTime& modified)
    {
        const QString folder = capture::screenshotRootFolder() + QStringLiteral("/%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
        QDir().mkpath(folder);
        QFile f(folder + '/' + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.flush();
        f.setFileTime(modified, QFileDevice::FileModificationTime);
        return f.fileName();
    }

    QList<int> preferencesTabs;
};

// A publish bundle that records what the pane hands it and plays a script
// outcome.
class FakeBundle : public entries::PublishBundle {
public:
    QString Name() const override { return QStringLiteral("Fake"); }
    void SetRecords(const platform::db::RecordSetPtr& r) override { records = r; }
    void SetParams(const QString& s, const QString& e) override
    {
        startDate = s;
        endDate = e;
    }
    void SetExitCode(qint64 c) override { exitCode = c; }
    void SetMsgBoxShown(bool s) override { msgBoxShown = s; }
    HookRun RunHook(const QString& hook) override
    {
        hooks << hook;
        if (run != HookRun::Ran)
            return run;
        if (script)
            script(*this);
        return HookRun::Ran;
    }
    bool ScriptError() const override { return scriptError; }
    qint64 ExitCode() const override { return exitCode; }
    bool MsgBoxShown() const override { return msgBoxShown; }

    platform::db::RecordSetPtr records;
    QString startDate, endDate;
    qint64 exitCode = 1;
    bool msgBoxShown = false;
    bool scriptError = false;
    HookRun run = HookRun::Ran;
    std::function<void(FakeBundle&)> script;
    QStringList hooks;
};
