#pragma once
#include "platform/script/XojoScript.h"

#include <QString>

namespace OXB_PrintKit {

// The engine that compiles and runs band scripts. Every error event is
// written to the system debug log and its text kept in LastError (each one
// replaces the one before; nothing clears it). Compiler warnings are neither
// logged nor kept.
//
// A band script must not hold its report run: runs have a step budget
// (kDefaultStepBudget unless changed with setLimits), and Interrupt() stops
// a running script from any thread. Execute() runs and turns such a stop into
// a runtime error like any other.
class ScriptMaster : public platform::XojoScript {
public:
    // Calls and backward jumps one row's script may take.
    static constexpr qint64 kDefaultStepBudget = 10'000'000;

    ScriptMaster();

    QString LastError;

    // Run(), and when the run was stopped by the step budget or by
    // Interrupt(), the runtime error event's work: the log line and LastError.
    // Answers false for any runtime error, true when the script ran to its end.
    bool Execute();
    // True when the last Execute() ended on the step budget.
    bool StoppedByBudget() const { return m_stoppedByBudget; }

    // The text of a compiler error number (the report texts' table).
    virtual QString ErrorCodeToString(qint64 code);

    // The texts of a stopped run.
    static QString BudgetStopText(qint64 steps);
    static QString InterruptStopText();

protected:
    bool CompilerError(const platform::XojoScriptLocation& location, qint64 errorNumber,
                       const platform::Dictionary& errorInfo) override;
    void RuntimeError(const platform::ScriptException& error) override;

private:
    void runtimeError(const QString& reason);

    bool m_runtimeError = false;
    bool m_stoppedByBudget = false;
};

} // namespace OXB_PrintKit
