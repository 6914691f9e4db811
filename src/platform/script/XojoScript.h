#pragma once
#include "platform/Dictionary.h"
#include "platform/Exceptions.h"
#include "platform/script/ScriptBinding.h"

#include <QString>
#include <atomic>
#include <memory>

namespace platform {

namespace script {
struct Program;
struct Rt;
}

struct XojoScriptLocation {
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based, in characters
};

// A run-time exception that stopped a script: Message, Reason (the text to
// show), TypeName (the script's exception class) and Stack (innermost first,
// "Fib (line 4)").
class ScriptException : public RuntimeException {
public:
    ScriptException(const QString& typeName, const QString& message, qint64 errorNumber, const QStringList& stack);
    QString TypeName() const override { return m_typeName; }
    QString Reason() const { return m_reason; }

private:
    QString m_typeName;
    QString m_reason;
};

// Our interpreter of the hook and band script language. A subclass overrides
// the events. One engine runs one script at a time on the thread that calls
// Run; different engines share nothing and may run at once on any threads.
class XojoScript {
public:
    enum class States { Ready, Running, Complete, Aborted };
    // Why the last run was Aborted.
    enum class StopReasons { None, Interrupted, StepBudget, TimeBudget };
    enum class OptimizationLevels { None = 0, Default = 1, High = 2 };

    // Resource caps. For the call depth, the string and array sizes and the
    // step and time budgets 0 means unbounded; the two nesting limits apply
    // at compile time (error 5).
    struct Limits {
        int maxCallDepth = 4000;
        qint64 maxStringBytes = 64ll * 1024 * 1024;
        qint64 maxArrayElements = 4 * 1024 * 1024;
        qint64 maxSteps = 0;  // calls and backward jumps; 0 = no budget
        // Wall time of the run, less the time spent in Waiting scopes; looked
        // at where the interrupt is (a call or a backward jump), so a step
        // that is one long built-in call ends the run after it.
        qint64 maxMilliseconds = 0;
        int maxNesting = 64;   // blocks inside blocks
        int maxExpressionDepth = 256;
    };

    XojoScript();
    virtual ~XojoScript();
    XojoScript(const XojoScript&) = delete;
    XojoScript& operator=(const XojoScript&) = delete;

    QString Source() const { return m_source; }
    // A different text drops the compiled code.
    void setSource(const QString& source);

    // The object whose registered methods the script calls as globals. A
    // context of another class drops the compiled code. The raw form does not
    // own the object; the shared form keeps it alive while it is the context.
    void setContext(void* object, const ScriptBinding* binding);
    template <class T> void setContext(T* object) { setContext(static_cast<void*>(object), &T::scriptBinding()); }
    template <class T> void setContext(std::shared_ptr<T> object)
    {
        const ScriptBinding* b = &T::scriptBinding();
        void* raw = object.get();
        setContextOwned(std::shared_ptr<void>(std::move(object)), raw, b);
    }
    void clearContext() { setContext(nullptr, nullptr); }
    void* Context() const { return m_contextObject; }
    const ScriptBinding* contextBinding() const { return m_binding; }

    States State() const { return m_state.load(std::memory_order_acquire); }

    // Compiles when needed (reporting every compile error through
    // CompilerError; nothing runs then), runs with fresh variables and always
    // returns normally. Ignored while this engine is running.
    void Run();
    // Compiles without running; true when the source compiled without error.
    bool Precompile(OptimizationLevels level = OptimizationLevels::Default);
    // Drops the compiled code, clears the interrupt and goes back to Ready.
    void Reset();

    // Stops a running script at its next call or backward jump: Run returns
    // with the state Aborted, no RuntimeError is raised and Try does not catch
    // it. Safe from any thread. The flag stays set until Reset or
    // ClearInterrupt, so a Run that starts after it aborts at once.
    void Interrupt() { m_interrupt.store(true, std::memory_order_release); }
    void ClearInterrupt() { m_interrupt.store(false, std::memory_order_release); }
    bool isInterrupted() const { return m_interrupt.load(std::memory_order_acquire); }
    // The interrupt flag itself, for a wait inside a call of the script (a
    // network request) that must end when the script is stopped.
    const std::atomic<bool>& interruptFlag() const { return m_interrupt; }

    void setLimits(const Limits& limits);
    Limits limits() const { return m_limits; }
    // What ended the last run that was Aborted; None after any other run.
    StopReasons StopReason() const { return m_stopReason; }

    // Marks a stretch in which the running script waits on something outside
    // it (the user in a dialog, a server with a time-out of its own): it does
    // not count against the time budget. Made on the thread that runs the
    // script, inside a call of the script; a null script marks nothing.
    class Waiting {
    public:
        explicit Waiting(XojoScript* script);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        XojoScript* m_script;
    };
    // The time the current run spent in Waiting scopes, in nanoseconds.
    qint64 waitedNs() const { return m_waitedNs; }
    // The two ends of a Waiting scope, for a caller that cannot hold one
    // (they nest; every begin is followed by one end on the same thread).
    void beginWaiting();
    void endWaiting();

protected:
    // Each compile error. Answer true to stop reporting further errors of this
    // compile; false goes on to the next one.
    virtual bool CompilerError(const XojoScriptLocation& location, qint64 errorNumber, const Dictionary& errorInfo);
    virtual QString Input(const QString& prompt);
    virtual void Print(const QString& message);
    virtual void RuntimeError(const ScriptException& error);

private:
    friend struct script::Rt;
    bool compile();
    void setContextOwned(std::shared_ptr<void> owner, void* object, const ScriptBinding* binding);
    bool isRunning() const { return m_state.load(std::memory_order_acquire) == States::Running; }

    QString m_source;
    void* m_contextObject = nullptr;
    std::shared_ptr<void> m_contextOwner;
    const ScriptBinding* m_binding = nullptr;
    std::shared_ptr<script::Program> m_program;
    bool m_compileFailed = false;
    std::atomic<States> m_state{States::Ready};
    std::atomic<bool> m_interrupt{false};
    Limits m_limits;
    StopReasons m_stopReason = StopReasons::None;
    qint64 m_waitedNs = 0;
    qint64 m_waitStartNs = 0;
    int m_waitDepth = 0;
};

} // namespace platform
