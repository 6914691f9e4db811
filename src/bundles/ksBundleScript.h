#pragma once
#include "platform/script/XojoScript.h"

#include <QMutex>
#include <QString>

// The script engine of one bundle: compiles and runs its hook scripts, logs
// every compile and run-time error (and flags the run as failed), gathers what
// the script prints as the hook's result and asks the user for the script's
// input in the input dialog, on the main thread whichever thread runs it.
class ksBundleScript : public platform::XojoScript {
public:
    ksBundleScript() = default;

    // Name of the bundle whose hook runs; shown in the input dialog's title.
    QString BundleName() const;
    void setBundleName(const QString& name);
    // Everything printed in the current run, each text followed by "\n".
    QString Result() const;
    void setResult(const QString& result);
    void appendResult(const QString& text);
    // True once a compile or run-time error was reported; only the runner
    // sets it back to false.
    bool ScriptError() const;
    void setScriptError(bool on);

    // The log texts of the two error events.
    static QString CompilerErrorLine(const platform::XojoScriptLocation& location, qint64 errorNumber,
                                     const platform::Dictionary& errorInfo);
    // A deep recursion gives thousands of frames: only the innermost and the
    // outermost kStackFramesKept each are written, with the count left out.
    static QString RuntimeErrorText(const QString& message, const QStringList& stack);
    static constexpr int kStackFramesKept = 10;
    // The log text of a run that was stopped: by the step budget (steps > 0)
    // or because the program quits (steps 0). A run on the main thread says
    // so; a worker that keeps the main thread's budgets says nothing of where
    // it ran.
    static QString StoppedText(const QString& hook, qint64 steps, bool onMainThread);
    // The log text of a run the time budget stopped.
    static QString StoppedAfterTimeText(const QString& hook, qint64 milliseconds, bool onMainThread);

protected:
    bool CompilerError(const platform::XojoScriptLocation& location, qint64 errorNumber,
                       const platform::Dictionary& errorInfo) override;
    QString Input(const QString& prompt) override;
    void Print(const QString& message) override;
    void RuntimeError(const platform::ScriptException& error) override;

private:
    mutable QMutex m_mutex;
    QString m_bundleName;
    QString m_result;
    bool m_scriptError = false;
};
