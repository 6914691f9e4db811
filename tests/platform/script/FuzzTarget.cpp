// Compile-and-run fuzz entry point: any bytes as a script, with a step budget
// and small memory caps so that every input ends quickly. Beyond not crashing,
// the engine must account for what it did: a compile that fails says why (at a
// place inside the source), a compile that succeeds runs to Complete or to its
// step budget, and a second run, on the same engine and on a fresh one, does
// exactly what the first did (fresh variables every run, nothing left over).
#include "platform/script/XojoScript.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
class FuzzContext {
public:
    qint64 Twice(qint64 v) { return qint64(quint64(v) * 2); }
    QString Echo(QString s) { return s; }
    void Log(QString) {}
    static const platform::ScriptBinding& scriptBinding()
    {
        static const platform::ScriptBinding b = platform::ScriptClass<FuzzContext>(QStringLiteral("FuzzContext"))
                                                     .method("Twice", &FuzzContext::Twice)
                                                     .method("Echo", &FuzzContext::Echo)
                                                     .method("Log", &FuzzContext::Log)
                                                     .build();
        return b;
    }
};

// Everything one run shows to its host, in order.
class FuzzScript : public platform::XojoScript {
public:
    QStringList events;
    int compileErrors = 0;
    QString badLocation;
    int lineCount = 1;

protected:
    bool CompilerError(const platform::XojoScriptLocation& at, qint64 code, const platform::Dictionary&) override
    {
        ++compileErrors;
        if (badLocation.isEmpty() && (at.Line < 1 || at.Line > lineCount + 1 || at.Column < 1 || code <= 0))
            badLocation = QStringLiteral("compile error %1 at line %2, column %3 of a %4-line source")
                              .arg(code).arg(at.Line).arg(at.Column).arg(lineCount);
        events << QStringLiteral("compile %1 %2:%3").arg(code).arg(at.Line).arg(at.Column);
        return false;
    }
    QString Input(const QString& prompt) override
    {
        events << QStringLiteral("input ") + prompt;
        return prompt;
    }
    void Print(const QString& message) override { events << QStringLiteral("print ") + message; }
    void RuntimeError(const platform::ScriptException& error) override
    {
        events << QStringLiteral("error ") + error.TypeName() + QLatin1Char(' ') + error.Message() + QLatin1Char(' ')
                      + QString::number(error.ErrorNumber());
    }
};

void configure(FuzzScript& s, FuzzContext& ctx, const QString& source)
{
    platform::XojoScript::Limits l;
    l.maxSteps = 20000;
    l.maxStringBytes = 1 << 16;
    l.maxArrayElements = 1 << 12;
    l.maxCallDepth = 200;
    s.setLimits(l);
    s.setContext(&ctx);
    s.setSource(source);
    s.lineCount = int(source.count(QLatin1Char('\n')) + source.count(QLatin1Char('\r')) + 1);
}

// Built-ins whose results change from run to run.
bool mayDiffer(const QString& source)
{
    for (const char* word : {"rnd", "ticks", "microseconds"})
        if (source.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// What goes wrong with this script, or an empty text when nothing does.
QString scriptFuzzCheck(const QByteArray& bytes)
{
    const QString source = QString::fromUtf8(bytes);
    FuzzContext ctx;
    FuzzScript s;
    configure(s, ctx, source);
    s.Run();
    const QStringList first = s.events;
    if (!s.badLocation.isEmpty())
        return s.badLocation;
    const bool compiled = s.compileErrors == 0;
    // The step budget ending a long script is a correct end too.
    const bool budgetStop = s.State() == platform::XojoScript::States::Aborted
                            && s.StopReason() == platform::XojoScript::StopReasons::StepBudget;
    if (compiled && s.State() != platform::XojoScript::States::Complete && !budgetStop)
        return QStringLiteral("a script that compiled ended neither as Complete nor by its step budget");
    if (!compiled && s.State() != platform::XojoScript::States::Ready)
        return QStringLiteral("a script that did not compile left the engine out of Ready");
    if (!compiled && s.events.size() != s.compileErrors)
        return QStringLiteral("a script that did not compile still ran");
    if (s.Precompile() != compiled)
        return QStringLiteral("Precompile disagrees with the compile errors of the run");

    if (compiled && !mayDiffer(source)) {
        s.events.clear();
        s.Run();
        if (s.events != first)
            return QStringLiteral("the second run of the same engine did something else:\n") + s.events.join(QLatin1Char('\n'))
                   + QStringLiteral("\ninstead of\n") + first.join(QLatin1Char('\n'));
    }
    if (!mayDiffer(source)) {
        FuzzContext otherCtx;
        FuzzScript other;
        configure(other, otherCtx, source);
        other.Run();
        if (other.events != first)
            return QStringLiteral("a fresh engine did something else with the same source:\n")
                   + other.events.join(QLatin1Char('\n')) + QStringLiteral("\ninstead of\n") + first.join(QLatin1Char('\n'));
    }
    return QString();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fault = scriptFuzzCheck(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", fault.toUtf8().constData());
        std::abort();
    }
    return 0;
}
