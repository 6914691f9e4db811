#include "report/design/ScriptMaster.h"

#include "platform/DebugLog.h"
#include "report/design/ScriptErrors.h"

namespace OXB_PrintKit {

ScriptMaster::ScriptMaster()
{
    Limits l = limits();
    l.maxSteps = kDefaultStepBudget;
    setLimits(l);
}

QString ScriptMaster::ErrorCodeToString(qint64 code)
{
    return OXB_PrintKit::ErrorCodeToString(code);
}

bool ScriptMaster::CompilerError(const platform::XojoScriptLocation& location, qint64 errorNumber,
                                 const platform::Dictionary&)
{
    const QString line = QStringLiteral(" Line (") + QString::number(location.Line) + QLatin1Char(')');
    platform::DebugLog(QStringLiteral("Error: ") + ErrorCodeToString(errorNumber) + line);
    LastError = ErrorCodeToString(errorNumber) + line;
    return false;
}

void ScriptMaster::RuntimeError(const platform::ScriptException& error)
{
    runtimeError(error.Reason());
}

void ScriptMaster::runtimeError(const QString& reason)
{
    m_runtimeError = true;
    platform::DebugLog(QStringLiteral("Error: ") + reason);
    LastError = reason;
}

QString ScriptMaster::BudgetStopText(qint64 steps)
{
    return QStringLiteral("The band script was stopped after %1 steps; it may loop without end.").arg(steps);
}

QString ScriptMaster::InterruptStopText()
{
    return QStringLiteral("The band script was stopped because the report run was stopped.");
}

bool ScriptMaster::Execute()
{
    m_runtimeError = false;
    m_stoppedByBudget = false;
    Run();
    if (State() == States::Aborted) {
        // The engine ends a stopped run without an error event.
        if (isInterrupted()) {
            runtimeError(InterruptStopText());
        } else {
            m_stoppedByBudget = true;
            runtimeError(BudgetStopText(limits().maxSteps));
        }
    }
    return !m_runtimeError;
}

} // namespace OXB_PrintKit
