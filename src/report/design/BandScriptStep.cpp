#include "report/design/BandScriptStep.h"

#include "platform/Dictionary.h"
#include "report/design/ScriptContext.h"
#include "report/design/ScriptMaster.h"

namespace OXB_PrintKit {

struct BandScriptStep::Compiled {
    ScriptMaster engine;
    bool compiled = false;
    bool failed = false;
    QString compileError;  // LastError after a failed compile
    bool stoppedByBudget = false;  // not run again in this run
    bool runtimeErrorTold = false; // the first runtime error was answered
};

namespace {
// Lets go of the row's context (and so of its band copy) but keeps the
// compiled program, which a context of the same class leaves in place.
void release(ScriptMaster& engine)
{
    engine.setContext(nullptr, &ScriptContext::scriptBinding());
}
} // namespace

BandScriptStep::BandScriptStep(qint64 stepBudget) : m_stepBudget(stepBudget < 0 ? 0 : stepBudget) {}
BandScriptStep::~BandScriptStep() = default;

QString BandScriptStep::BandLabel(const PrintBand& band)
{
    const QString type = band.BandType();
    if (type.compare(QLatin1String("Break"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Trailing"), Qt::CaseInsensitive) == 0)
        return type + QLatin1Char('_') + band.GroupBy();
    return type;
}

BandScriptStep::Compiled& BandScriptStep::engineFor(const QString& source)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_engines.constFind(source);
    if (it != m_engines.constEnd())
        return **it;
    auto c = std::make_shared<Compiled>();
    if (c->engine.limits().maxSteps != m_stepBudget) {
        platform::XojoScript::Limits l = c->engine.limits();
        l.maxSteps = m_stepBudget;
        c->engine.setLimits(l);
    }
    c->engine.setSource(source);
    if (m_interrupted.load(std::memory_order_acquire))
        c->engine.Interrupt();
    m_engines.insert(source, c);
    return *c;
}

void BandScriptStep::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_engines.clear();
    m_interrupted.store(false, std::memory_order_release);
    m_lastAtRunTime = false;
}

void BandScriptStep::Interrupt()
{
    m_interrupted.store(true, std::memory_order_release);
    QMutexLocker lock(&m_mutex);
    for (const auto& c : std::as_const(m_engines))
        c->engine.Interrupt();
}

QString BandScriptStep::operator()(const BandPtr& band, const QStringList& fieldNames, const QVariantList& values,
                                   qint64 counter)
{
    m_lastAtRunTime = false;
    if (!band)
        return QString();
    const QString source = band->Script();
    if (source.isEmpty())
        return QString();

    Compiled& c = engineFor(source);
    if (c.failed)
        return BandLabel(*band) + QLatin1Char('\n') + c.compileError;
    if (c.stoppedByBudget)
        return QString();

    platform::Dictionary fields;
    const qsizetype n = std::min(fieldNames.size(), values.size());
    for (qsizetype i = 0; i < n; ++i)
        fields.setValue(fieldNames.at(i), values.at(i));
    // The engine keeps the context alive while it is set; the next row's
    // context replaces it.
    c.engine.setContext(std::make_shared<ScriptContext>(band, fields, counter));

    if (!c.compiled) {
        ++m_compiles;
        if (!c.engine.Precompile(platform::XojoScript::OptimizationLevels::None)) {
            c.failed = true;
            c.compileError = c.engine.LastError;
            release(c.engine);
            return BandLabel(*band) + QLatin1Char('\n') + c.compileError;
        }
        c.compiled = true;
    }

    const bool ok = c.engine.Execute();
    release(c.engine);
    if (ok || isInterrupted())
        return QString();
    if (c.engine.StoppedByBudget())
        c.stoppedByBudget = true;
    else if (c.runtimeErrorTold)
        return QString();
    else
        c.runtimeErrorTold = true;
    m_lastAtRunTime = true;
    return BandLabel(*band) + QLatin1Char('\n') + c.engine.LastError;
}

} // namespace OXB_PrintKit
