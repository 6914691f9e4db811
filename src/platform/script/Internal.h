#pragma once
// The engine's inner parts: static types, the executable tree, the run-time
// context and helpers shared by the compiler, the built-ins and the runner.
#include "platform/script/ScriptValue.h"
#include "platform/script/XojoScript.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <string_view>
#include <cstddef>
#include <memory>
#include <new>
#include <random>
#include <type_traits>
#include <vector>

namespace platform::script {

// ---- static types ----------------------------------------------------------
struct Type {
    TK k = TK::Err;
    TK e = TK::Err;  // element kind of an array
    quint8 cls = 0;  // exception class (of an exception or an exception array)
    bool operator==(const Type& o) const { return k == o.k && (k != TK::Arr || e == o.e) && (cls == o.cls); }
    bool operator!=(const Type& o) const { return !(*this == o); }
    static Type of(TK k) { Type t; t.k = k; return t; }
    static Type arr(TK e, quint8 cls = 0) { Type t; t.k = TK::Arr; t.e = e; t.cls = cls; return t; }
    static Type exc(quint8 cls) { Type t; t.k = TK::Exc; t.cls = cls; return t; }
    Type elem() const { Type t; t.k = e; t.cls = cls; return t; }
};
QString typeName(const Type& t);

// Exception classes known to the language; all derive from RuntimeException (0).
enum ExcClass : quint8 {
    EX_Runtime, EX_NilObject, EX_OutOfBounds, EX_TypeMismatch, EX_DivisionByZero, EX_StackOverflow,
    EX_OutOfMemory, EX_KeyNotFound, EX_UnsupportedFormat, EX_UnsupportedOperation, EX_InvalidArgument,
    EX_IO, EX_Database, EX_Count
};
const char* excClassName(int cls);
int excClassFromName(const QString& lowerOrAny);

// ---- arena for the compiled tree --------------------------------------------
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    ~Arena()
    {
        for (auto it = m_dtors.rbegin(); it != m_dtors.rend(); ++it)
            it->fn(it->p);
    }
    template <class T, class... A> T* make(A&&... a)
    {
        void* mem = alloc(sizeof(T), alignof(T));
        T* obj = new (mem) T(std::forward<A>(a)...);
        if constexpr (!std::is_trivially_destructible_v<T>)
            m_dtors.push_back({obj, [](void* p) { static_cast<T*>(p)->~T(); }});
        return obj;
    }
    template <class T> T* array(size_t n)
    {
        static_assert(std::is_trivially_destructible_v<T>);
        if (!n)
            return nullptr;
        void* mem = alloc(sizeof(T) * n, alignof(T));
        return new (mem) T[n]();
    }

private:
    void* alloc(size_t n, size_t align)
    {
        size_t off = (m_used + align - 1) & ~(align - 1);
        if (m_blocks.empty() || off + n > m_cap) {
            size_t cap = std::max<size_t>(n + align, m_blocks.empty() ? 4096 : 16384);
            m_blocks.emplace_back(new std::max_align_t[(cap + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
            m_cap = cap;
            m_used = 0;
            off = 0;
        }
        m_used = off + n;
        return reinterpret_cast<char*>(m_blocks.back().get()) + off;
    }
    struct Dtor {
        void* p;
        void (*fn)(void*);
    };
    std::vector<std::unique_ptr<std::max_align_t[]>> m_blocks;
    std::vector<Dtor> m_dtors;
    size_t m_cap = 0, m_used = 0;
};

struct Rt;

// ---- executable tree ---------------------------------------------------------
struct Expr {
    Type type;
    int line = 0;
    int pos = 0;  // byte offset of the token at fault, for messages
    int depth = 1;
    virtual ~Expr() = default;
    bool constant = false;  // built only from literals
    virtual qint64 evI(Rt&);
    virtual double evD(Rt&);
    virtual bool evB(Rt&);
    virtual QByteArray evS(Rt&);
    virtual Value evV(Rt&);  // boxed; the default boxes the typed result
};

enum Flow : int { F_Normal = 0, F_Return = 1, F_Exit = 2, F_Continue = 3 };

struct Stmt {
    int line = 0;
    virtual ~Stmt() = default;
    virtual int exec(Rt&) = 0;
};

struct FuncInfo;
struct Block;
struct Param {
    QString name;
    Type type;
    bool byRef = false;
    Expr* def = nullptr;  // constant default value
};

struct FuncInfo {
    QString name;
    int line = 0;
    int pos = 0;
    int headerTok = 0;  // first token of the declaration
    bool isFunction = false;
    Type ret = Type::of(TK::Void);
    std::vector<Param> params;
    std::vector<int> paramTok;  // compile time only
    int nslots = 0;
    Block* body = nullptr;
};

struct Program {
    Arena arena;
    FuncInfo main;
    std::vector<std::unique_ptr<FuncInfo>> funcs;
    const ScriptBinding* binding = nullptr;
};

// ---- run time ------------------------------------------------------------
struct ScriptThrow {
    std::shared_ptr<ExcObj> exc;
};
struct ScriptAbort {};

struct Frame {
    const FuncInfo* fn = nullptr;
    int line = 0;
    Frame* parent = nullptr;
    Value ret;
};

// Frames' slots live in chunks that never move.
class ValueStack {
public:
    struct Mark {
        size_t ci, top;
    };
    Value* push(size_t n, Mark& m)
    {
        m = {m_ci, m_top};
        if (m_base && m_top + n <= m_cap) [[likely]] {
            Value* p = m_base + m_top;
            m_top += n;
            return p;
        }
        return pushSlow(n);
    }
    void pop(const Mark& m, Value* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            p[i].clear();
        if (m.ci != m_ci) {
            m_base = m_chunks[m.ci].v.get();
            m_cap = m_chunks[m.ci].cap;
        }
        m_ci = m.ci;
        m_top = m.top;
    }

private:
    Value* pushSlow(size_t n)
    {
        size_t next = m_chunks.empty() ? 0 : m_ci + 1;
        if (next >= m_chunks.size())
            m_chunks.push_back({});
        Chunk& c = m_chunks[next];
        if (!c.v || c.cap < n) {
            c.cap = std::max<size_t>(n, size_t(256) << std::min<size_t>(next, 6));
            c.v.reset(new Value[c.cap]);
        }
        m_ci = next;
        m_base = c.v.get();
        m_cap = c.cap;
        m_top = n;
        return m_base;
    }

    struct Chunk {
        std::unique_ptr<Value[]> v;
        size_t cap = 0;
    };
    std::vector<Chunk> m_chunks;
    size_t m_ci = 0, m_top = 0;
    Value* m_base = nullptr;  // the current chunk
    size_t m_cap = 0;
};

struct Rt {
    XojoScript* engine = nullptr;
    void* ctx = nullptr;
    const ScriptBinding* binding = nullptr;
    Value* fp = nullptr;
    Frame* frame = nullptr;
    const std::atomic<bool>* interrupt = nullptr;
    qint64 steps = 0;
    qint64 stepLimit = std::numeric_limits<qint64>::max();
    // The step count at which checkpoint() looks at the budgets next: the
    // step budget's end, or sooner while a time budget runs. The clock is
    // read every checkEvery steps, fewer when steps are slow, so that a loop
    // whose every turn does heavy work is seen as soon as a light one.
    qint64 nextCheck = std::numeric_limits<qint64>::max();
    qint64 checkEvery = 1;
    qint64 timeLimitNs = 0;   // 0: no time budget
    qint64 startNs = 0;
    qint64 lastCheckNs = 0;
    int stopReason = 0;       // a XojoScript::StopReasons once the run is stopped
    int depth = 0;
    int maxDepth = 4000;
    // Lowest address the native stack may reach. It starts as a guess close to
    // the entry frame and is replaced by the thread's real limit the first time
    // a call goes below it (finding that limit is slow on some threads).
    const char* stackLow = nullptr;
    bool stackExact = false;
    bool stackExhausted(const char* here);
    int flowTarget = 0;
    qint64 maxStr = 0;
    qint64 maxArr = 0;
    ValueStack stack;
    std::unique_ptr<std::mt19937_64> rng;  // made on the first Rnd

    void print(const QByteArray& s);
    QByteArray input(const QByteArray& prompt);
    [[noreturn]] void abort();
    // Ends the run when it was interrupted or a budget is spent; otherwise
    // sets the next check.
    void checkpoint();
};

inline void tick(Rt& rt)
{
    if (++rt.steps >= rt.nextCheck || rt.interrupt->load(std::memory_order_relaxed)) [[unlikely]]
        rt.checkpoint();
}

qint64 monotonicNs();
QStringList captureStack(const Rt& rt);
[[noreturn]] void throwRt(Rt& rt, int cls, const QString& message);
[[noreturn]] void throwExc(Rt& rt, std::shared_ptr<ExcObj> exc);  // fills in the stack
void checkStrLen(Rt& rt, qint64 n);
void checkArrLen(Rt& rt, qint64 n);

// ---- conversions and helpers -------------------------------------------------
qint64 dblToInt(double d);                 // truncates; NaN -> 0, saturates
QByteArray intToStr(qint64 v);
QByteArray dblToStr(double d);             // shortest form that reads back
double valOf(const QByteArray& s);         // Val: the leading number, 0 if none
qint64 varToInt(Rt& rt, const Value& v);
double varToDbl(Rt& rt, const Value& v);
bool varToBool(Rt& rt, const Value& v);
QByteArray varToStr(Rt& rt, const Value& v);
Value varToArr(Rt& rt, const Value& v, const Type& t);
Value varToExc(Rt& rt, const Value& v, int cls);
Value boxAs(const Value& raw, TK k);       // a slot of static kind k as a Variant value
Value defaultValue(const Type& t);
bool strEqCI(const QByteArray& a, const QByteArray& b);
int strCmpCI(const QByteArray& a, const QByteArray& b);
int strCmpBin(const QByteArray& a, const QByteArray& b);

// Variant operators (run-time dispatch on the tags).
enum BinOp { B_Add, B_Sub, B_Mul, B_Div, B_IDiv, B_Mod, B_Pow, B_Eq, B_Ne, B_Lt, B_Gt, B_Le, B_Ge, B_And, B_Or, B_Xor };
Value varBinary(Rt& rt, BinOp op, const Value& a, const Value& b);
[[noreturn]] void throwDivisionByZero(Rt& rt);
inline qint64 intDiv(Rt& rt, qint64 a, qint64 b)
{
    if (b == 0) [[unlikely]]
        throwDivisionByZero(rt);
    if (b == -1) [[unlikely]]
        return qint64(0ull - quint64(a));
    return a / b;
}
inline qint64 intMod(Rt& rt, qint64 a, qint64 b)
{
    if (b == 0) [[unlikely]]
        throwDivisionByZero(rt);
    if (b == -1) [[unlikely]]
        return 0;
    return a % b;
}

// UTF-8 text helpers: positions count characters, not bytes.
qint64 utf8Len(const QByteArray& s);
qint64 utf8Offset(const QByteArray& s, qint64 chars);  // byte offset of the nth character
QByteArray utf8Mid(const QByteArray& s, qint64 start0, qint64 count);  // count < 0: to the end
qint64 utf8InStr(qint64 start1, const QByteArray& s, const QByteArray& find);  // case-insensitive
QByteArray codePointToUtf8(qint64 cp);
qint64 firstCodePoint(const QByteArray& s);

// ---- built-ins ----------------------------------------------------------------
// Parameter kinds of a built-in beyond the plain types.
enum class PK : quint8 { Int, Dbl, Bool, Str, Var, AnyArr, StrArr, Elem, Any };
using BuiltinFn = Value (*)(Rt&, Value* args, int n, const Type& ret);
struct Builtin {
    const char* name;   // lower case
    BuiltinFn fn;
    Type ret;           // TK::Err: the element type of the first argument
    bool pure;          // its result must not be ignored
    int minArgs;
    std::vector<PK> params;
    bool variadic = false;  // Array(...): any count of the last kind
};
const std::vector<Builtin>& builtins();
std::vector<int> findBuiltins(std::string_view lowerName);

// ---- compiler entry -----------------------------------------------------------
struct CompileError {
    int code;
    int line;
    int column;
    Dictionary info;
};
// Compiles source against the binding; every error goes to report (which answers
// true to stop). Returns the program, or null after any error.
std::shared_ptr<Program> compileProgram(const QString& source, const ScriptBinding* binding,
                                        const XojoScript::Limits& limits,
                                        const std::function<bool(const CompileError&)>& report);

} // namespace platform::script
