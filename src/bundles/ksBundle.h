#pragma once
#include "platform/Dictionary.h"
#include "platform/script/ScriptBinding.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

class ksBundleScript;

// One loaded bundle: a folder with the extension "ksbundle" holding
// "info.plist" and hook scripts. Towards the host it runs hooks; towards a
// hook script it is the context object whose methods the script calls.
//
// Bundles are shared (the manager's list, a hook thread, a publish pane), so
// they live in std::shared_ptr. A hook may run on a worker thread while the
// main thread reads the status lines: the status lines and the hook cache
// take a lock, and one bundle runs one script at a time.
class ksBundle {
public:
    // infoPlist: the bundle's "info.plist" file (not the folder).
    explicit ksBundle(const QString& infoPlist);
    virtual ~ksBundle();
    ksBundle(const ksBundle&) = delete;
    ksBundle& operator=(const ksBundle&) = delete;

    // ---- description
    QString Name;        // "name" of info.plist
    QString UUID;        // "uuid" of info.plist
    bool Loaded = false; // true when Name is not empty
    QString BundleItem;  // absolute path of the bundle folder
    // Hook name -> script path relative to the bundle folder, "/" separated.
    platform::Dictionary Hooks;
    // The "settings" dictionary of info.plist.
    platform::Dictionary Settings;

    // The script engine; made by the first hook run and reused. Only the
    // thread that runs a hook touches it during the run.
    std::unique_ptr<ksBundleScript> ActiveScript;
    // The parameter text of the last run that reached its script.
    QString LastResult;

    // ---- hooks
    bool HasHook(const QString& hook) const;
    // Runs the hook's script on the calling thread and returns what it
    // printed; see the notes in ksBundle.cpp.
    virtual QString RunHook(const QString& hook, bool useCache, const QString& params);
    QString GetHookCache(const QString& hook, bool useCache, const QString& params) const;
    // True while a hook of this bundle runs.
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // The script file of a hook, inside the bundle folder; the empty text when
    // the bundle has no such hook or its path leaves the folder.
    QString HookScriptFile(const QString& hook) const;
    // The item at a "/"-separated path below folder, whether or not it
    // exists; the empty text when the path leaves the folder (a ".." step, or
    // a link that resolves outside it).
    static QString FileInside(const QString& folder, const QString& relative);

    // ---- status lines (never emptied; appended one whole line at a time)
    QStringList StatusLines() const;
    qint64 StatusLineCount() const;
    QString StatusLine(qint64 index) const;

    // ---- calls of hook scripts
    void PrintLn(const QString& text);
    void Status(const QString& text);
    void Status2(const QString& key, const QVariant& value);
    void Log(const QString& text);
    void MsgBox(const QString& text);
    QString Setting(const QString& key) const;
    QString Setting2(const QString& key, const QString& defaultValue) const;

    // The methods that hook scripts may call.
    static const platform::ScriptBinding& scriptBinding();

    // A line in the application log under "APP", not shown.
    static void LogApp(const QString& line);

    // The key of a cached hook result.
    static QString HookCacheKey(const QString& hook, const QString& params);

private:
    void appendStatusLine(const QString& line);
    // The hook's script text as it is compiled.
    QString PrepareScript(const QString& scriptFile) const;

    mutable QMutex m_mutex; // m_statusLines, m_hookCache
    QStringList m_statusLines;
    QHash<QString, QString> m_hookCache;
    std::atomic<bool> m_running{false};
};

using ksBundlePtr = std::shared_ptr<ksBundle>;
