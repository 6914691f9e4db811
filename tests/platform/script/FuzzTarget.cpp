// Compile-and-run fuzz entry point: any bytes as a script, with a step budget
// and small memory caps so that every input ends quickly.
#include "platform/script/XojoScript.h"

#include <cstddef>
#include <cstdint>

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

class FuzzScript : public platform::XojoScript {
protected:
    QString Input(const QString& prompt) override { return prompt; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzContext ctx;
    FuzzScript s;
    platform::XojoScript::Limits l;
    l.maxSteps = 20000;
    l.maxStringBytes = 1 << 16;
    l.maxArrayElements = 1 << 12;
    l.maxCallDepth = 200;
    s.setLimits(l);
    s.setContext(&ctx);
    s.setSource(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    s.Run();
    return 0;
}
