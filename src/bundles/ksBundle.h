#pragma once
#include "bundles/ksBundleDevice.h"
#include "bundles/ksBundleHandles.h"
#include "bundles/ksBundleIter.h"
#include "bundles/ksHttps.h"
#include "platform/Dictionary.h"
#include "platform/db/SQLiteDatabase.h"
#include "platform/json/JSONItem.h"
#include "platform/script/ScriptBinding.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>
#include <optional>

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
    // The settings a hook reads: those of info.plist, with a publish
    // destination's values laid over them before a publication. Replaced only
    // while no hook runs (SetSettings) or by a run that brings its own
    // (RunHookWith); the running script reads it without a lock.
    platform::Dictionary Settings;
    // The "settings" dictionary of info.plist as declared; never changed.
    platform::Dictionary DeclaredSettings;

    // The script engine; made by the first hook run and reused. Only the
    // thread that runs a hook touches it during the run.
    std::unique_ptr<ksBundleScript> ActiveScript;
    // The parameter text of the last run that reached its script.
    QString LastResult;
    // What the caller hands to a run: named parameters ("startDate" and
    // "endDate" for a publication) and the week's entry rows.
    platform::Dictionary Params;
    platform::db::RecordSetPtr Records;
    // The run's outcome: the code of ScriptComplete (0 success, -1 stopped
    // without an error report, 1 failed). Every run starts at 1, so a script
    // that never reports counts as failed.
    qint64 ExitCode = 1;
    // Set by MsgBox and MsgBox2; reset only by callers.
    bool MsgBoxShown = false;

    // What one run came to, taken on the thread that ran it when its script
    // ended, before the bundle is free for another run: a caller that reads
    // it later reads its own run, whatever ran on the bundle since.
    struct RunOutcome {
        bool refused = false;     // another run held the bundle; nothing ran
        bool scriptRan = false;   // the hook's script ran to its end
        bool scriptError = false; // it failed to compile, raised an error or was stopped
        qint64 exitCode = 1;      // the code of ScriptComplete, 1 when it never reported
        bool msgBoxShown = false; // it showed a message box
    };

    // ---- hooks
    bool HasHook(const QString& hook) const;
    // Runs the hook's script on the calling thread and returns what it
    // printed; see the notes in ksBundle.cpp.
    virtual QString RunHook(const QString& hook, bool useCache, const QString& params);
    // As RunHook, with settings made the bundle's Settings once the run has
    // the bundle to itself; a run refused as busy changes nothing. For the
    // host: a publish destination's settings belong to the run for it.
    // The run's own outcome goes to outcome when given.
    QString RunHookWith(const platform::Dictionary& settings, const QString& hook, bool useCache,
                        const QString& params, RunOutcome* outcome = nullptr);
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

    void ScriptComplete(qint64 exitCode);
    // Makes settings the bundle's Settings (the same table), unless a hook
    // runs: then nothing changes and the answer is false. For the host.
    bool SetSettings(const platform::Dictionary& settings);

    // ---- calls of hook scripts: messages, parameters, settings, encoding
    void PrintLn(const QString& text);
    void Status(const QString& text);
    void Status2(const QString& key, const QVariant& value);
    void Log(const QString& text);
    void MsgBox(const QString& text);
    qint64 MsgBox2(const QString& text);
    QString Param(const QString& key) const;
    QString Param2(const QString& key, const QString& defaultValue) const;
    QString Setting(const QString& key) const;
    QString Setting2(const QString& key, const QString& defaultValue) const;
    QString Base64(const QString& text) const;
    QString Base64_2(const QString& text, qint64 lineLength) const;
    QByteArray Base64Decode(const QString& text) const;

    // ---- dictionary handles
    qint64 DictionaryCreate(qint64 handle);
    qint64 DictionaryCreate(qint64 handle, const platform::Dictionary& dict); // for the host
    platform::Dictionary DictionaryLookup(qint64 handle) const;               // nil when none; for the host
    void DictionaryClose(qint64 handle);
    qint64 DictionaryCount(qint64 handle);
    QString DictionaryGetString(qint64 handle, const QString& key);
    void DictionarySetString(qint64 handle, const QString& key, const QString& value);
    qint64 DictionaryGetDictionary(qint64 handle, const QString& key);
    qint64 DictionaryGetDictionaryAt(qint64 handle, qint64 index);
    void DictionarySetDictionary(qint64 handle, const QString& key, qint64 other);
    void DictionaryRemoveAt(qint64 handle, qint64 index);
    qint64 DictionaryToJson(qint64 handle);
    QString DictGetStr(qint64 handle, const QString& key) { return DictionaryGetString(handle, key); }
    void DictSetStr(qint64 handle, const QString& key, const QString& value) { DictionarySetString(handle, key, value); }
    qint64 DictGetDict(qint64 handle, const QString& key) { return DictionaryGetDictionary(handle, key); }
    qint64 DictGetDictAt(qint64 handle, qint64 index) { return DictionaryGetDictionaryAt(handle, index); }
    void DictSetDict(qint64 handle, const QString& key, qint64 other) { DictionarySetDictionary(handle, key, other); }
    void DictRemoveAt(qint64 handle, qint64 index) { DictionaryRemoveAt(handle, index); }

    // ---- JSON handles
    qint64 JsonCreate(qint64 handle);
    qint64 JsonCreate(qint64 handle, const platform::JSONItem& item); // for the host
    std::optional<platform::JSONItem> JsonLookup(qint64 handle) const; // for the host
    void JsonClose(qint64 handle);
    qint64 JsonParse(qint64 handle, const QString& text);
    qint64 JsonCount(qint64 handle);
    bool JsonIsArray(qint64 handle);
    qint64 JsonType(qint64 handle);
    qint64 JsonTypeAt(qint64 handle, qint64 index);
    QString JsonGetString(qint64 handle, const QString& name);
    qint64 JsonGetNumber(qint64 handle, const QString& name);
    qint64 JsonGetElement(qint64 handle, const QString& name);
    qint64 JsonGetElementAt(qint64 handle, qint64 index);
    void JsonSetString(qint64 handle, const QString& name, const QString& text);
    void JsonSetNumber(qint64 handle, const QString& name, qint64 number);
    QString JsonToString(qint64 handle);
    qint64 JsonToDictionary(qint64 handle);
    qint64 JsonGetDictionary(qint64 handle);

    // ---- iterator handles
    qint64 IterCreateOverJson(qint64 handle, qint64 jsonHandle);
    ksBundleIter* IterLookup(qint64 handle); // for the host
    void IterClose(qint64 handle);
    qint64 IterNext(qint64 handle);
    QString IterGetKey(qint64 handle);
    qint64 IterGetDictionary(qint64 handle);

    // ---- HTTP handles
    qint64 HttpCreateFromSetting(qint64 handle, const QString& settingName);
    ksHttps* HttpLookup(qint64 handle); // for the host
    void HttpClose(qint64 handle);
    void HttpSetRequestHeader(qint64 handle, const QString& name, const QString& value);
    QString HttpDoGetRequest(qint64 handle, const QString& path, qint64 timeoutSeconds);
    QString HttpDoPostRequest(qint64 handle, const QString& path, qint64 timeoutSeconds, const QString& contentType,
                              const QString& body);

    // ---- text files
    qint64 NextHandle() const;
    qint64 Open(const QString& settingName, const QString& mode);
    qint64 WriteLn(qint64 handle, const QString& text);
    qint64 Close(qint64 handle);
    bool EOF_(qint64 handle);
    QString Input(qint64 handle, const QString& prompt);
    QString EOL() const { return EOL_(); }
    static QString EOL_() { return QStringLiteral("\n"); }

    // ---- week records and time arithmetic
    bool FirstRecord();
    bool NextRecord();
    qint64 RecordCount() const;
    QString FieldValue(const QString& field) const;
    QString TimeAdd(const QString& timeOfDay, const QString& interval);
    bool TimeAddOverflowed() const { return m_timeAddOverflowed; }

    // ---- activities and job mappings
    QString GetActivity(qint64 activityId, const QString& key);
    QString GetActivityEx(qint64 activityId, const QString& key, bool useMapping);
    QString TranslateJob(qint64 activityId);

    // The methods that hook scripts may call.
    static const platform::ScriptBinding& scriptBinding();

    // The parsed activities text of the engine (ksBundleActivities.h).
    struct ActivityIndex;

    // A line in the application log under "APP"; show opens the log window
    // and shows the line in a message box.
    static void LogApp(const QString& line, bool show = false);

    // The key of a cached hook result.
    static QString HookCacheKey(const QString& hook, const QString& params);

private:
    void appendStatusLine(const QString& line);
    qint64 IterCreate(qint64 handle);
    // The parsed activities text, parsed again only when the engine's text
    // changed; nullptr when it is not JSON.
    const ActivityIndex* activities();
    QString mappingKey(const QString& target) const;
    // Raises the recorded nesting level of value and everything below it to
    // at least level; throws once anything would sit deeper than
    // kMaxNesting.
    void raiseNestingLevels(const QVariant& value, int level, QVector<QString>& path);
    static QString nodeKey(const QVariant& value);
    // The hook's script text as it is compiled.
    QString PrepareScript(const QString& scriptFile) const;
    // The flag that ends a request of the running script when it is stopped.
    const std::atomic<bool>* abortFlag() const;
    QString runHook(const QString& hook, bool useCache, const QString& params, const platform::Dictionary* settings,
                    RunOutcome* outcome);
    // Whether the running script showed a message box; reset by every run.
    bool m_runMsgBox = false;

    mutable QMutex m_mutex; // m_statusLines, m_hookCache
    QStringList m_statusLines;
    QHash<QString, QString> m_hookCache;
    std::atomic<bool> m_running{false};
    // Taken to set or take m_running and to replace Settings from outside a
    // run, so Settings never changes under a running hook.
    mutable QMutex m_runMutex;

    // The handle families; only the thread running this bundle's hook uses them.
    ksHandleTable<platform::Dictionary> m_dictionaries;
    ksHandleTable<platform::JSONItem> m_jsonItems;
    ksHandleTable<std::unique_ptr<ksBundleIter>> m_iters;
    ksHandleTable<std::unique_ptr<ksHttps>> m_httpSockets;
    ksHandleTable<std::unique_ptr<ksBundleDevice>> m_devices{1}; // file handles start at 1
    // How deep each dictionary and JSON value that was stored inside a
    // dictionary sits (1 directly below a top-level one). Nested tables are
    // freed recursively, so their depth is kept well within the stack.
    static constexpr int kMaxNesting = 1024;
    QHash<QString, int> m_nestingLevels;
    bool m_timeAddOverflowed = false;
    std::unique_ptr<ActivityIndex> m_activities;
};

using ksBundlePtr = std::shared_ptr<ksBundle>;
