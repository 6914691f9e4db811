#include "platform/script/XojoScript.h"

#include "platform/script/Nodes.h"

#include <pthread.h>

namespace platform {

using namespace script;

// ---- ScriptBinding --------------------------------------------------------------
std::vector<int> ScriptBinding::find(std::string_view lowerName) const
{
    std::vector<int> out;
    for (size_t k = 0; k < m_methods.size(); ++k)
        if (m_methods[k].key == lowerName)
            out.push_back(int(k));
    return out;
}

void ScriptBinding::add(Method m)
{
    m.key = m.name.toLower().toStdString();
    m_methods.push_back(std::move(m));
}

// ---- ScriptException --------------------------------------------------------------
ScriptException::ScriptException(const QString& typeName, const QString& message, qint64 errorNumber,
                                 const QStringList& stack)
    : RuntimeException(message, errorNumber), m_typeName(typeName)
{
    setStack(stack);
    m_reason = message.isEmpty() ? QStringLiteral("An exception of class %1 was not handled.").arg(typeName) : message;
}

// ---- run-time callbacks ----------------------------------------------------------------
void script::Rt::print(const QByteArray& s) { engine->Print(QString::fromUtf8(s)); }
QByteArray script::Rt::input(const QByteArray& prompt)
{
    // The answer is the user's to give: that wait is not the script's time.
    XojoScript::Waiting waiting(engine);
    return engine->Input(QString::fromUtf8(prompt)).toUtf8();
}

// ---- XojoScript ----------------------------------------------------------------------------
XojoScript::XojoScript() = default;
XojoScript::~XojoScript() = default;

void XojoScript::setSource(const QString& source)
{
    if (source == m_source && (m_program || m_compileFailed))
        return;
    m_source = source;
    m_program.reset();
    m_compileFailed = false;
}

void XojoScript::setContext(void* object, const ScriptBinding* binding)
{
    setContextOwned(nullptr, object, binding);
}

void XojoScript::setContextOwned(std::shared_ptr<void> owner, void* object, const ScriptBinding* binding)
{
    if (binding != m_binding) {
        m_program.reset();
        m_compileFailed = false;
    }
    m_binding = binding;
    m_contextObject = object;
    m_contextOwner = std::move(owner);
}

void XojoScript::setLimits(const Limits& limits)
{
    m_limits = limits;
    m_program.reset();
    m_compileFailed = false;
}

bool XojoScript::compile()
{
    m_program.reset();
    auto rep = [this](const CompileError& e) {
        XojoScriptLocation loc;
        loc.Line = e.line;
        loc.Column = e.column;
        try {
            return CompilerError(loc, e.code, e.info);
        } catch (...) {
            return false;
        }
    };
    m_program = compileProgram(m_source, m_binding, m_limits, rep);
    m_compileFailed = !m_program;
    return m_program != nullptr;
}

bool XojoScript::Precompile(OptimizationLevels)
{
    if (isRunning())
        return false;
    if (m_program)
        return true;
    return compile();
}

void XojoScript::Reset()
{
    if (isRunning())
        return;
    m_program.reset();
    m_compileFailed = false;
    m_interrupt.store(false, std::memory_order_release);
    m_state.store(States::Ready, std::memory_order_release);
}

namespace {
// The lowest address the native stack may reach before a script call is
// refused with a StackOverflowException.
const char* stackFloor(const char* here)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        const bool ok = pthread_attr_getstack(&attr, &addr, &size) == 0;
        pthread_attr_destroy(&attr);
        if (ok && addr && size) {
            const size_t margin = std::min<size_t>(256 * 1024, size / 4);
            return static_cast<const char*>(addr) + margin;
        }
    }
    return here - 512 * 1024;
}
} // namespace

bool script::Rt::stackExhausted(const char* here)
{
    if (!stackExact) {
        stackExact = true;
        stackLow = stackFloor(here);
    }
    return here < stackLow;
}

void XojoScript::Run()
{
    States expected = m_state.load(std::memory_order_acquire);
    if (expected == States::Running)
        return;
    m_state.store(States::Running, std::memory_order_release);
    if (!m_program && !compile()) {
        m_state.store(expected, std::memory_order_release);  // nothing ran
        return;
    }
    // Hold what the run uses, whatever the events do to the engine meanwhile.
    const std::shared_ptr<Program> prog = m_program;
    const std::shared_ptr<void> owner = m_contextOwner;

    Rt rt;
    rt.engine = this;
    rt.ctx = m_contextObject;
    rt.binding = m_binding;
    rt.interrupt = &m_interrupt;
    rt.maxDepth = m_limits.maxCallDepth > 0 ? m_limits.maxCallDepth : std::numeric_limits<int>::max();
    rt.stepLimit = m_limits.maxSteps > 0 ? m_limits.maxSteps : std::numeric_limits<qint64>::max();
    m_stopReason = StopReasons::None;
    m_waitedNs = 0;
    m_waitDepth = 0;
    if (m_limits.maxMilliseconds > 0) {
        const qint64 cap = std::numeric_limits<qint64>::max() / 1'000'000;
        rt.timeLimitNs = std::min(m_limits.maxMilliseconds, cap) * 1'000'000;
        rt.startNs = rt.lastCheckNs = monotonicNs();
        rt.nextCheck = 1;
    } else {
        rt.nextCheck = m_limits.maxSteps > 0 ? m_limits.maxSteps + 1 : std::numeric_limits<qint64>::max();
    }
    rt.maxStr = m_limits.maxStringBytes > 0 ? m_limits.maxStringBytes : std::numeric_limits<qint64>::max();
    rt.maxArr = m_limits.maxArrayElements > 0 ? m_limits.maxArrayElements : std::numeric_limits<qint64>::max();
    rt.stackLow = static_cast<const char*>(__builtin_frame_address(0)) - 64 * 1024;

    States final = States::Complete;
    std::unique_ptr<ScriptException> error;
    {
        ValueStack::Mark mark;
        const size_t n = size_t(prog->main.nslots);
        Value* frameSlots = rt.stack.push(n, mark);
        Frame f;
        f.fn = &prog->main;
        f.line = 1;
        rt.frame = &f;
        rt.fp = frameSlots;
        try {
            if (m_interrupt.load(std::memory_order_acquire))
                throw ScriptAbort{};
            prog->main.body->exec(rt);
        } catch (const ScriptThrow& t) {
            error = std::make_unique<ScriptException>(QString::fromLatin1(excClassName(t.exc->cls)),
                                                      QString::fromUtf8(t.exc->message), t.exc->errorNumber,
                                                      t.exc->stack);
        } catch (const ScriptAbort&) {
            final = States::Aborted;
            m_stopReason = rt.stopReason != 0 ? StopReasons(rt.stopReason) : StopReasons::Interrupted;
        } catch (const RuntimeException& e) {
            error = std::make_unique<ScriptException>(e.TypeName(), e.Message(), e.ErrorNumber(), captureStack(rt));
        } catch (const std::bad_alloc&) {
            error = std::make_unique<ScriptException>(QStringLiteral("OutOfMemoryException"),
                                                      QStringLiteral("Out of memory."), 0, captureStack(rt));
        } catch (const std::exception& e) {
            error = std::make_unique<ScriptException>(QStringLiteral("RuntimeException"),
                                                      QString::fromLocal8Bit(e.what()), 0, captureStack(rt));
        }
        rt.frame = nullptr;
        rt.stack.pop(mark, frameSlots, n);
    }
    if (error) {
        try {
            RuntimeError(*error);
        } catch (...) {
            // An event handler's own failure does not leave Run.
        }
    }
    m_state.store(final, std::memory_order_release);
}

XojoScript::Waiting::Waiting(XojoScript* script) : m_script(script)
{
    if (m_script)
        m_script->beginWaiting();
}

XojoScript::Waiting::~Waiting()
{
    if (m_script)
        m_script->endWaiting();
}

void XojoScript::beginWaiting()
{
    if (m_waitDepth++ == 0)
        m_waitStartNs = script::monotonicNs();
}

void XojoScript::endWaiting()
{
    if (m_waitDepth > 0 && --m_waitDepth == 0)
        m_waitedNs += script::monotonicNs() - m_waitStartNs;
}

bool XojoScript::CompilerError(const XojoScriptLocation&, qint64, const Dictionary&) { return false; }
QString XojoScript::Input(const QString&) { return QString(); }
void XojoScript::Print(const QString&) {}
void XojoScript::RuntimeError(const ScriptException&) {}

} // namespace platform
