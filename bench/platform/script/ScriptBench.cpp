// The script engine against Debian's Lua 5.4 on the same work.
#include "platform/script/XojoScript.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <stdexcept>

namespace {

class BenchContext {
public:
    qint64 Add(qint64 a, qint64 b) { return a + b; }
    QString SC_GetFieldStringValue(QString uid) { return uid; }
    qint64 SC_GetFieldIntegerValue(QString uid) { return uid.size(); }
    double SC_GetFieldDoubleValue(QString uid) { return double(uid.size()) / 2; }
    qint64 SC_GetCounter() { return 3; }
    void SC_SetStyle(QString, QString) {}
    void SC_SetTextItemValue(QString, QString) {}
    void SC_SetPicture(QString, QString) {}
    static const platform::ScriptBinding& scriptBinding()
    {
        static const platform::ScriptBinding b = platform::ScriptClass<BenchContext>(QStringLiteral("BenchContext"))
                                                     .method("Add", &BenchContext::Add)
                                                     .method("SC_GetFieldStringValue", &BenchContext::SC_GetFieldStringValue)
                                                     .method("SC_GetFieldIntegerValue", &BenchContext::SC_GetFieldIntegerValue)
                                                     .method("SC_GetFieldDoubleValue", &BenchContext::SC_GetFieldDoubleValue)
                                                     .method("SC_GetCounter", &BenchContext::SC_GetCounter)
                                                     .method("SC_SetStyle", &BenchContext::SC_SetStyle)
                                                     .method("SC_SetTextItemValue", &BenchContext::SC_SetTextItemValue)
                                                     .method("SC_SetPicture", &BenchContext::SC_SetPicture)
                                                     .build();
        return b;
    }
};

class BenchScript : public platform::XojoScript {
public:
    QString last;
    bool failed = false;

protected:
    bool CompilerError(const platform::XojoScriptLocation&, qint64, const platform::Dictionary&) override
    {
        failed = true;
        return false;
    }
    void Print(const QString& s) override { last = s; }
    void RuntimeError(const platform::ScriptException&) override { failed = true; }
};

void runXojo(benchmark::State& state, const char* src, const char* expect)
{
    BenchContext ctx;
    BenchScript s;
    s.setContext(&ctx);
    s.setSource(QString::fromUtf8(src));
    if (!s.Precompile())
        throw std::runtime_error("compile failed");
    for (auto _ : state) {
        s.Run();
        benchmark::DoNotOptimize(s.last);
    }
    if (s.failed || s.last != QString::fromUtf8(expect))
        state.SkipWithError(("unexpected result " + s.last.toStdString()).c_str());
}

int luaAdd(lua_State* L)
{
    lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
    return 1;
}

void runLua(benchmark::State& state, const char* src, const char* expect)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "add", luaAdd);
    if (luaL_loadstring(L, src) != LUA_OK)
        throw std::runtime_error(lua_tostring(L, -1));
    std::string last;
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        last = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_close(L);
    if (last != expect)
        state.SkipWithError(("unexpected result " + last).c_str());
}

// ---- 10^7-iteration arithmetic loop ----
const char* kArithX = "Dim x As Integer\n"
                      "For i As Integer = 1 To 10000000\n"
                      "  x = x + i * 3 Mod 7\n"
                      "Next\n"
                      "Print Str(x)\n";
const char* kArithL = "local x = 0\n"
                      "for i = 1, 10000000 do\n"
                      "  x = x + i * 3 % 7\n"
                      "end\n"
                      "return tostring(x)\n";
const char* kArithResult = "30000002";

// ---- recursive Fib(27) ----
const char* kFibX = "Function Fib(n As Integer) As Integer\n"
                    "  If n < 2 Then Return n\n"
                    "  Return Fib(n - 1) + Fib(n - 2)\n"
                    "End Function\n"
                    "Print Str(Fib(27))\n";
const char* kFibL = "local function fib(n)\n"
                    "  if n < 2 then return n end\n"
                    "  return fib(n - 1) + fib(n - 2)\n"
                    "end\n"
                    "return tostring(fib(27))\n";

// ---- 10^5 string concatenations ----
const char* kConcatX = "Dim s As String\n"
                       "For i As Integer = 1 To 100000\n"
                       "  s = s + \"x\"\n"
                       "Next\n"
                       "Print Str(Len(s))\n";
// Lua's own way to build a string piece by piece: `s = s .. 'x'` copies the
// whole string on every pass, which no Lua programmer writes in a loop.
const char* kConcatL = "local t = {}\n"
                       "for i = 1, 100000 do\n"
                       "  t[i] = 'x'\n"
                       "end\n"
                       "local s = table.concat(t)\n"
                       "return tostring(#s)\n";

// ---- 10^6 calls of a context method ----
const char* kCallsX = "Dim x As Integer\n"
                      "For i As Integer = 1 To 1000000\n"
                      "  x = Add(x, 1)\n"
                      "Next\n"
                      "Print Str(x)\n";
const char* kCallsL = "local x = 0\n"
                      "for i = 1, 1000000 do\n"
                      "  x = add(x, 1)\n"
                      "end\n"
                      "return tostring(x)\n";

void BM_Xojo_Arith(benchmark::State& s) { runXojo(s, kArithX, kArithResult); }
void BM_Lua_Arith(benchmark::State& s) { runLua(s, kArithL, kArithResult); }
void BM_Xojo_Fib27(benchmark::State& s) { runXojo(s, kFibX, "196418"); }
void BM_Lua_Fib27(benchmark::State& s) { runLua(s, kFibL, "196418"); }
void BM_Xojo_Concat(benchmark::State& s) { runXojo(s, kConcatX, "100000"); }
void BM_Lua_Concat(benchmark::State& s) { runLua(s, kConcatL, "100000"); }
void BM_Xojo_ContextCalls(benchmark::State& s) { runXojo(s, kCallsX, "1000000"); }
void BM_Lua_ContextCalls(benchmark::State& s) { runLua(s, kCallsL, "1000000"); }

BENCHMARK(BM_Xojo_Arith)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Arith)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xojo_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xojo_Concat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Concat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xojo_ContextCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_ContextCalls)->Unit(benchmark::kMillisecond);

// ---- compiling a 30-line band script, as a report does on every row ----
const char* kBandScript =
    "// band script\n"
    "Dim amount As Double = SC_GetFieldDoubleValue(\"fldAmount\")\n"
    "Dim qty As Integer = SC_GetFieldIntegerValue(\"fldQty\")\n"
    "Dim name As String = SC_GetFieldStringValue(\"fldName\")\n"
    "Dim row As Integer = SC_GetCounter\n"
    "If row Mod 2 = 0 Then\n"
    "  SC_SetStyle(\"rowBack\", \"EvenRow\")\n"
    "Else\n"
    "  SC_SetStyle(\"rowBack\", \"OddRow\")\n"
    "End If\n"
    "If amount < 0 Then\n"
    "  SC_SetStyle(\"fldAmount\", \"Negative\")\n"
    "ElseIf amount > 1000 Then\n"
    "  SC_SetStyle(\"fldAmount\", \"Large\")\n"
    "End If\n"
    "Dim label As String\n"
    "Select Case qty\n"
    "Case 0\n"
    "  label = \"none\"\n"
    "Case 1 To 9\n"
    "  label = \"few\"\n"
    "Case Else\n"
    "  label = \"many\"\n"
    "End Select\n"
    "SC_SetTextItemValue(\"txtLabel\", Uppercase(Left(name, 1)) + Mid(name, 2) + \" (\" + label + \")\")\n"
    "SC_SetTextItemValue(\"txtTotal\", Format(amount * qty, \"#,##0.00\"))\n"
    "If InStr(name, \"urgent\") > 0 Then\n"
    "  SC_SetPicture(\"imgFlag\", \"flag_red\")\n"
    "End If\n"
    "SC_SetTextItemValue(\"txtRow\", Str(row))\n";

void BM_Xojo_CompileBandScript(benchmark::State& state)
{
    BenchContext ctx;
    BenchScript s;
    s.setContext(&ctx);
    const QString src = QString::fromUtf8(kBandScript);
    for (auto _ : state) {
        s.Reset();
        s.setSource(src);
        benchmark::DoNotOptimize(s.Precompile());
    }
    if (s.failed)
        state.SkipWithError("compile failed");
}
BENCHMARK(BM_Xojo_CompileBandScript)->Unit(benchmark::kMicrosecond);

void BM_Xojo_CompileAndRunBandScript(benchmark::State& state)
{
    BenchContext ctx;
    BenchScript s;
    s.setContext(&ctx);
    const QString src = QString::fromUtf8(kBandScript);
    for (auto _ : state) {
        s.Reset();
        s.setSource(src);
        if (s.Precompile())
            s.Run();
    }
    if (s.failed)
        state.SkipWithError("compile or run failed");
}
BENCHMARK(BM_Xojo_CompileAndRunBandScript)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
