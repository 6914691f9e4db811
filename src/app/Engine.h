#pragma once
#include "app/AnalyticsSink.h"
#include "app/AppLogList.h"
#include "platform/db/SQLiteDatabase.h"

#include <QMutex>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class NamedStrings;
class QMenu;
class QSystemTrayIcon;
class EasyStatusItem;
class ksBundle;
class ksBundleManager;
namespace platform {
class Dictionary;
} // namespace platform
namespace modScreenshots {
class TimeEntries;
class Zoruvudiror;
} // namespace modScreenshots

// The application engine: settings, the application log, the window open
// marks, the time database and the start-up sequence. One instance, owned by
// the application object and reached as App()->Engine.
class Engine {
public:
    // Calls that the engine makes into windows and modules above it. Each is
    // set by the part that provides it; an unset one is skipped.
    struct Hooks {
        std::function<void()> showLogWindow;        // the log window, scrolled to its end
        std::function<void()> refreshActivityLists; // refill every activity pop-up
    };

    // Makes the usage-analytics thread that the constructor starts. The
    // program sets it before the engine is made; without it there is no GA.
    static std::function<std::shared_ptr<AnalyticsSink>()> AnalyticsFactory;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- start-up
    void Init();
    // The settings step of Init: app-data folder, settings file, members, fix-ups.
    void InitSettings();
    // The time-database step of Init: open or create time.db and migrate it.
    void InitTimeDatabase();

    // ---- application log and window open marks
    void Log(const QString& category, const QString& message, bool show);
    bool HasErrors();
    void MakeForeground(bool open, const QString& name);
    bool WindowIsOpen(const QString& name) const;
    qint64 CountForegroundWindows() const;

    // ---- tray and commands (the program's top level)
    void CreateMenu();
    void CreateStatusItem();
    void DoMenuItem(qint64 tag);
    QString getMyAppName() const;
    // The bundle that publishes to the named publish target; nullptr (after
    // telling the user) when there is none. The target's settings, laid over
    // the bundle's own, go to laidSettings when given: a run for the target
    // brings them (ksBundle::RunHookWith). They also become the bundle's
    // Settings at once unless a hook of it runs, which keeps its table.
    std::shared_ptr<ksBundle> GetPublishBundle(const QString& name, platform::Dictionary* laidSettings = nullptr);

    // ---- settings
    QString GetActivities() const;
    bool GetAppAnalyticsEnabled() const { return AppAnalyticsEnabled > 0; }
    bool GetCheckForUpdates() const { return CheckForUpdates > 0; }
    qint64 GetCleanupDays() const { return CleanupDays; }
    qint64 GetEntryRoundTo() const { return EntryRoundTo; }
    // Read by the capture thread as well.
    qint64 GetInterval() const { return std::atomic_ref(const_cast<qint64&>(Interval)).load(std::memory_order_relaxed); }
    qint64 GetLastActivityId() const { return LastActivityID; }
    QString GetPublishTargets() const;
    qint64 GetQuality() const { return std::atomic_ref(const_cast<qint64&>(Quality)).load(std::memory_order_relaxed); }
    // The desktop portal's restore token for screen recording (Wayland): a
    // private value, kept in the settings file and never logged.
    QString GetScreenCastToken() const;

    void SetActivities(const QString& json);
    bool SetActivityName(qint64 id, const QString& name, bool publish, const QString& mappings, qint64 tag, const QString& meta);
    void SetAppAnalyticsEnabled(bool on);
    void SetCheckForUpdates(bool on);
    void SetCleanupDays(qint64 days);
    void SetEntryRoundTo(qint64 minutes);
    void SetInterval(qint64 seconds);
    void SetLastActivityId(qint64 id);
    // Hands out the id of a new activity and stores the counter as it: above
    // the counter, above above, and above every activity id that time.db's
    // activities and entries carry, so that no entry already booked becomes
    // the new activity's when the counter fell behind the database.
    qint64 TakeNewActivityId(qint64 above = 0);
    void SetPublishTargets(const QString& json);
    void SetQuality(qint64 percent);
    void SetScreenCastToken(const QString& token);
    void SetWeekStart(qint64 day);

    // ---- time database migrations
    bool MigrationApplied(qint64 no, const QString& name);
    void MigrationCheckErrorsAndLog(qint64 no, const QString& name);
    bool MigrationCreateRecord(qint64 no, const QString& name);

    // ---- members
    AppLogList AppLog;
    std::shared_ptr<ksBundleManager> BundleManager;
    std::unique_ptr<QTimer> CleanupTimer;
    std::unique_ptr<NamedStrings> ForegroundFlags;
    std::shared_ptr<AnalyticsSink> GA;
    std::unique_ptr<NamedStrings> Prefs;
    QString PrefsFile;
    qint64 Quality = 70;
    std::unique_ptr<QTimer> ServiceTimer;
    bool SystemOffline = false;
    bool SystemShuttingDown = false;
    platform::db::DatabasePtr TimeDB;
    std::shared_ptr<modScreenshots::TimeEntries> TimeEntries;
    QSystemTrayIcon* Tray = nullptr; // owned by StatusItem
    qint64 WeekStart = 0;
    std::unique_ptr<QMenu> Win32TrayMenu;
    std::shared_ptr<EasyStatusItem> StatusItem;
    std::shared_ptr<modScreenshots::Zoruvudiror> Zoruvudiror;

    Hooks hooks;

    // The application-data folder as the settings step found it.
    QString appDataFolder() const { return m_appDataFolder; }
    // False when the settings file exists but could not be read: then nothing is
    // saved over it in this run.
    bool prefsWritable() const { return m_prefsWritable; }
    // True while the settings file lacks a change because writing it failed
    // (a full disk, a read-only folder).
    bool prefsBehind() const { return m_prefsBehind; }
    // Writes the settings file again when it lacks a change: every setter
    // does so (also one given the value it already holds), closing the
    // preferences and quitting too. True when the file is up to date.
    bool SaveSettingsIfBehind();
    // At quit: the last try; what still cannot be written is logged and,
    // unless the system is shutting down, the user is told.
    void SaveSettingsAtQuit();
    // The user's words for why a file could not be written, from the
    // system's text of the failure ("No space left on device").
    static QString FileFailureInUserWords(const QString& systemText);

    static QString logTimeStamp(const QDateTime& dt);

private:
    bool savePrefs();
    void setNumberSetting(const QString& key, qint64 value);
    void checkActivityIdCounter();
    void applySettingLimits();
    void showLogWindow();
    void backupAndRebuildEntries();
    // Creates the tables a first start makes, or a killed run left out.
    void ensureTables(bool created);

    QString ActivitiesData;
    qint64 AppAnalyticsEnabled = 1;
    qint64 CheckForUpdates = 0;
    qint64 CleanupDays = 45;
    qint64 EntryRoundTo = 0;
    qint64 FirstRun = 1;
    qint64 Interval = 60;
    qint64 LastActivityID = 100;
    QString PublishTargetsData;

    mutable QMutex m_textMutex; // ActivitiesData and PublishTargetsData are read from worker threads
    QString m_appDataFolder;
    bool m_prefsWritable = true;
    bool m_prefsSaveRefusalLogged = false;
    bool m_prefsBehind = false;
    bool m_prefsFailureTold = false;
    qint64 m_hasErrorsLastIndex = -1;
    bool m_migrationBoxShown = false;
    bool m_migrationStartSet = false;
    double m_migrationStart = 0;
};
