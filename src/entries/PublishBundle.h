#pragma once
#include "platform/db/SQLiteDatabase.h"

#include <QString>
#include <functional>
#include <memory>

// What the entry browser's publish pane needs of the bundle that serves a
// publish target. The program adapts its loaded bundles to this; tests use a
// fake.
namespace entries {

class PublishBundle {
public:
    enum class HookRun {
        Ran,    // the hook's script ran to its end (with or without errors)
        NoHook, // the bundle has no such hook, or the hook names no script
        Busy,   // a script of this bundle is still running; nothing ran
    };

    // How one run ended: what the pane judges a publication by.
    struct RunResult {
        HookRun run = HookRun::NoHook;
        bool scriptError = false; // it failed to compile or raised an error
        qint64 exitCode = 1;      // the code it passed to ScriptComplete
        bool msgBoxShown = false; // it showed a message box
    };

    virtual ~PublishBundle() = default;
    virtual QString Name() const = 0;
    // The records the hook script reads (FirstRecord, NextRecord, ...).
    virtual void SetRecords(const platform::db::RecordSetPtr& records) = 0;
    // Replaces every hook parameter.
    virtual void SetParams(const QString& startDate, const QString& endDate) = 0;
    virtual void SetExitCode(qint64 code) = 0;
    virtual void SetMsgBoxShown(bool shown) = 0;
    // Runs the hook synchronously on the calling thread, without the cache and
    // with an empty params text.
    virtual HookRun RunHook(const QString& hook) = 0;
    // Starts the hook as RunHook would run it and calls done on the main
    // thread once it has ended (at once when nothing runs), with that run's
    // own outcome: whatever runs on the bundle afterwards, and a run refused
    // as busy, changes nothing of it. The program's bundles run it on a
    // worker, so a script that waits on a server holds nothing; the default
    // runs RunHook and then done.
    virtual void StartHook(const QString& hook, std::function<void(const RunResult&)> done)
    {
        const HookRun run = RunHook(hook);
        done(RunResult{run, run == HookRun::Ran && ScriptError(), ExitCode(), MsgBoxShown()});
    }
    // Whether the last run failed to compile or raised an error.
    virtual bool ScriptError() const = 0;
    virtual qint64 ExitCode() const = 0;
    virtual bool MsgBoxShown() const = 0;
};

using PublishBundlePtr = std::shared_ptr<PublishBundle>;

// Gives the bundle of the publish target with that name, with the target's
// settings laid over it, or nullptr after it has told the user why not.
using PublishBundleProvider = std::function<PublishBundlePtr(const QString& targetName)>;

// Installs the provider the publish panes use and returns the previous one.
// Without one, no target has a bundle.
PublishBundleProvider SetPublishBundleProvider(PublishBundleProvider provider);
PublishBundleProvider GetPublishBundleProvider();

// The exit codes hook scripts pass to ScriptComplete.
constexpr qint64 kNoError = 0;
constexpr qint64 kSilentError = -1;
constexpr qint64 kError = 1;

// The entries of a week that go to a publish hook: those whose activity is
// an activities row. The week as the store lists it also holds entries whose
// activity is 0 or was removed, so that the user sees them; the outside
// service never gets them.
struct PublishableWeek {
    platform::db::RecordSetPtr records; // same columns as the week, in its order
    qint64 leftOut = 0;                 // entries without a known activity
};
PublishableWeek PublishableEntries(const platform::db::RecordSetPtr& week);

// What the publish pane says about the entries left out; empty for none.
QString LeftOutNote(qint64 leftOut);

// How a publish run ended, and what the pane tells the user.
struct PublishOutcome {
    enum class Kind { Failed, Published, Aborted, Unknown };
    Kind kind = Kind::Failed;
    bool showLogWindow = false;
    QString logLine;     // a line of the application log, or empty
    QString messageBox;  // a message box after the log line, or empty
};

// The outcome of a run. A run that did not happen (no hook, or a script of
// the bundle still running) is a failure whatever the exit code says.
PublishOutcome EvaluatePublishRun(PublishBundle::HookRun run, bool scriptError, qint64 exitCode, bool msgBoxShown);

} // namespace entries
