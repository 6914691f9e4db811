#pragma once
// Node classes of the executable tree. Every expression node evaluates in the
// form of its static type (evI for Integer, evD for Double, ...); the compiler
// puts conversion nodes wherever types differ.
#include "platform/script/Internal.h"

#include <cmath>

namespace platform::script {

// ---- constants -------------------------------------------------------------
struct ConstI : Expr {
    qint64 v;
    explicit ConstI(qint64 x) : v(x) { type = Type::of(TK::Int); constant = true; }
    qint64 evI(Rt&) override { return v; }
};
struct ConstD : Expr {
    double v;
    explicit ConstD(double x) : v(x) { type = Type::of(TK::Dbl); constant = true; }
    double evD(Rt&) override { return v; }
};
struct ConstB : Expr {
    bool v;
    explicit ConstB(bool x) : v(x) { type = Type::of(TK::Bool); constant = true; }
    bool evB(Rt&) override { return v; }
};
struct ConstS : Expr {
    QByteArray v;
    explicit ConstS(QByteArray x) : v(std::move(x)) { type = Type::of(TK::Str); constant = true; }
    QByteArray evS(Rt&) override { return v; }
};
struct ConstNil : Expr {
    explicit ConstNil(Type t) { type = t; constant = true; }
    Value evV(Rt&) override { return Value(); }
    qint64 evI(Rt&) override { return 0; }
    double evD(Rt&) override { return 0; }
    bool evB(Rt&) override { return false; }
    QByteArray evS(Rt&) override { return QByteArray(); }
};
// A poisoned expression after a reported error; never evaluated.
struct ErrExpr : Expr {
    ErrExpr() { type = Type::of(TK::Err); }
    Value evV(Rt&) override { return Value(); }
};

// ---- variables -----------------------------------------------------------------
struct VarRef : Expr {
    int slot = 0;
    bool isRef = false;  // a ByRef parameter: the slot holds a pointer
    Value& at(Rt& rt) const;
};

struct LocalGet : VarRef {
    LocalGet(int s, Type t) { slot = s; type = t; }
    qint64 evI(Rt& rt) override;
    double evD(Rt& rt) override;
    bool evB(Rt& rt) override;
    QByteArray evS(Rt& rt) override;
    Value evV(Rt& rt) override;
};
struct RefGet : VarRef {
    RefGet(int s, Type t) { slot = s; type = t; isRef = true; }
    qint64 evI(Rt& rt) override;
    double evD(Rt& rt) override;
    bool evB(Rt& rt) override;
    QByteArray evS(Rt& rt) override;
    Value evV(Rt& rt) override;
};

// ---- conversions -------------------------------------------------------------
struct IntToDbl : Expr {
    Expr* a;
    explicit IntToDbl(Expr* x) : a(x) { type = Type::of(TK::Dbl); depth = x->depth + 1; }
    double evD(Rt& rt) override { return double(a->evI(rt)); }
};
struct DblToInt : Expr {
    Expr* a;
    explicit DblToInt(Expr* x) : a(x) { type = Type::of(TK::Int); depth = x->depth + 1; }
    qint64 evI(Rt& rt) override { return dblToInt(a->evD(rt)); }
};
struct ToVariant : Expr {
    Expr* a;
    explicit ToVariant(Expr* x) : a(x) { type = Type::of(TK::Var); depth = x->depth + 1; }
    Value evV(Rt& rt) override { return a->evV(rt); }
};
struct FromVariant : Expr {
    Expr* a;
    FromVariant(Expr* x, Type t) : a(x) { type = t; depth = x->depth + 1; }
    qint64 evI(Rt& rt) override { return varToInt(rt, a->evV(rt)); }
    double evD(Rt& rt) override { return varToDbl(rt, a->evV(rt)); }
    bool evB(Rt& rt) override { return varToBool(rt, a->evV(rt)); }
    QByteArray evS(Rt& rt) override { return varToStr(rt, a->evV(rt)); }
    Value evV(Rt& rt) override
    {
        switch (type.k) {
        case TK::Arr: return varToArr(rt, a->evV(rt), type);
        case TK::Exc: return varToExc(rt, a->evV(rt), type.cls);
        case TK::Int: return Value::fromInt(evI(rt));
        case TK::Dbl: return Value::fromDbl(evD(rt));
        case TK::Bool: return Value::fromBool(evB(rt));
        case TK::Str: return Value::fromStr(evS(rt));
        default: return a->evV(rt);
        }
    }
};
// An exception of a subclass seen as its base class, or Nil as an object.
struct Retype : Expr {
    Expr* a;
    Retype(Expr* x, Type t) : a(x) { type = t; depth = x->depth + 1; }
    Value evV(Rt& rt) override { return a->evV(rt); }
};

// ---- operators -----------------------------------------------------------------
template <BinOp OP> struct BinI : Expr {
    Expr *a, *b;
    BinI(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Int); depth = std::max(x->depth, y->depth) + 1; }
    qint64 evI(Rt& rt) override
    {
        const qint64 x = a->evI(rt);
        const qint64 y = b->evI(rt);
        if constexpr (OP == B_Add) return qint64(quint64(x) + quint64(y));
        else if constexpr (OP == B_Sub) return qint64(quint64(x) - quint64(y));
        else if constexpr (OP == B_Mul) return qint64(quint64(x) * quint64(y));
        else if constexpr (OP == B_IDiv) return intDiv(rt, x, y);
        else if constexpr (OP == B_Mod) return intMod(rt, x, y);
        else if constexpr (OP == B_And) return x & y;
        else if constexpr (OP == B_Or) return x | y;
        else return x ^ y;
    }
};
// The same with a constant right operand (one call fewer per evaluation).
template <BinOp OP> struct BinIK : Expr {
    Expr* a;
    qint64 y;
    BinIK(Expr* x, qint64 k) : a(x), y(k) { type = Type::of(TK::Int); depth = x->depth + 1; }
    qint64 evI(Rt& rt) override
    {
        const qint64 x = a->evI(rt);
        if constexpr (OP == B_Add) return qint64(quint64(x) + quint64(y));
        else if constexpr (OP == B_Sub) return qint64(quint64(x) - quint64(y));
        else if constexpr (OP == B_Mul) return qint64(quint64(x) * quint64(y));
        else if constexpr (OP == B_IDiv) return intDiv(rt, x, y);
        else if constexpr (OP == B_Mod) return intMod(rt, x, y);
        else if constexpr (OP == B_And) return x & y;
        else if constexpr (OP == B_Or) return x | y;
        else return x ^ y;
    }
};
template <BinOp OP> inline qint64 intOp(Rt& rt, qint64 x, qint64 y)
{
    if constexpr (OP == B_Add) return qint64(quint64(x) + quint64(y));
    else if constexpr (OP == B_Sub) return qint64(quint64(x) - quint64(y));
    else if constexpr (OP == B_Mul) return qint64(quint64(x) * quint64(y));
    else if constexpr (OP == B_IDiv) return intDiv(rt, x, y);
    else if constexpr (OP == B_Mod) return intMod(rt, x, y);
    else if constexpr (OP == B_And) return x & y;
    else if constexpr (OP == B_Or) return x | y;
    else return x ^ y;
}
// A local Integer variable (not ByRef) as the left operand.
template <BinOp OP> struct BinLI : Expr {
    int slot;
    Expr* b;
    BinLI(int s, Expr* y) : slot(s), b(y) { type = Type::of(TK::Int); depth = y->depth + 1; }
    qint64 evI(Rt& rt) override
    {
        const qint64 x = rt.fp[slot].i;  // left to right, as everywhere
        return intOp<OP>(rt, x, b->evI(rt));
    }
};
template <BinOp OP> struct BinLK : Expr {
    int slot;
    qint64 y;
    BinLK(int s, qint64 k) : slot(s), y(k) { type = Type::of(TK::Int); depth = 2; }
    qint64 evI(Rt& rt) override { return intOp<OP>(rt, rt.fp[slot].i, y); }
};
template <BinOp OP> struct BinD : Expr {
    Expr *a, *b;
    BinD(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Dbl); depth = std::max(x->depth, y->depth) + 1; }
    double evD(Rt& rt) override
    {
        const double x = a->evD(rt);
        const double y = b->evD(rt);
        if constexpr (OP == B_Add) return x + y;
        else if constexpr (OP == B_Sub) return x - y;
        else if constexpr (OP == B_Mul) return x * y;
        else if constexpr (OP == B_Div) return x / y;
        else return std::pow(x, y);
    }
};
template <BinOp OP, class T> inline bool compareOp(const T& x, const T& y)
{
    if constexpr (OP == B_Eq) return x == y;
    else if constexpr (OP == B_Ne) return x != y;
    else if constexpr (OP == B_Lt) return x < y;
    else if constexpr (OP == B_Gt) return x > y;
    else if constexpr (OP == B_Le) return x <= y;
    else return x >= y;
}
template <BinOp OP> struct CmpI : Expr {
    Expr *a, *b;
    CmpI(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Bool); depth = std::max(x->depth, y->depth) + 1; }
    bool evB(Rt& rt) override { const qint64 x = a->evI(rt); return compareOp<OP>(x, b->evI(rt)); }
};
template <BinOp OP> struct CmpIK : Expr {
    Expr* a;
    qint64 y;
    CmpIK(Expr* x, qint64 k) : a(x), y(k) { type = Type::of(TK::Bool); depth = x->depth + 1; }
    bool evB(Rt& rt) override { return compareOp<OP>(a->evI(rt), y); }
};
template <BinOp OP> struct CmpLK : Expr {
    int slot;
    qint64 y;
    CmpLK(int s, qint64 k) : slot(s), y(k) { type = Type::of(TK::Bool); depth = 2; }
    bool evB(Rt& rt) override { return compareOp<OP>(rt.fp[slot].i, y); }
};
template <BinOp OP> struct CmpD : Expr {
    Expr *a, *b;
    CmpD(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Bool); depth = std::max(x->depth, y->depth) + 1; }
    bool evB(Rt& rt) override { const double x = a->evD(rt); return compareOp<OP>(x, b->evD(rt)); }
};
template <BinOp OP> struct CmpS : Expr {
    Expr *a, *b;
    CmpS(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Bool); depth = std::max(x->depth, y->depth) + 1; }
    bool evB(Rt& rt) override
    {
        const QByteArray x = a->evS(rt);
        const QByteArray y = b->evS(rt);
        if constexpr (OP == B_Eq) return strEqCI(x, y);
        else if constexpr (OP == B_Ne) return !strEqCI(x, y);
        else return compareOp<OP>(strCmpCI(x, y), 0);
    }
};
template <BinOp OP> struct CmpB : Expr {
    Expr *a, *b;
    CmpB(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Bool); depth = std::max(x->depth, y->depth) + 1; }
    bool evB(Rt& rt) override
    {
        const bool x = a->evB(rt);
        const bool y = b->evB(rt);
        if constexpr (OP == B_Eq) return x == y;
        else if constexpr (OP == B_Ne || OP == B_Xor) return x != y;
        else if constexpr (OP == B_And) return x && y;
        else return x || y;
    }
};
struct AndB : Expr {
    Expr *a, *b;
    AndB(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Bool); depth = std::max(x->depth, y->depth) + 1; }
    bool evB(Rt& rt) override { return a->evB(rt) && b->evB(rt); }
};
struct OrB : Expr {
    Expr *a, *b;
    OrB(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Bool); depth = std::max(x->depth, y->depth) + 1; }
    bool evB(Rt& rt) override { return a->evB(rt) || b->evB(rt); }
};
struct ConcatS : Expr {
    Expr *a, *b;
    ConcatS(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Str); depth = std::max(x->depth, y->depth) + 1; }
    QByteArray evS(Rt& rt) override
    {
        QByteArray x = a->evS(rt);
        const QByteArray y = b->evS(rt);
        checkStrLen(rt, qint64(x.size()) + y.size());
        x.append(y);
        return x;
    }
};
struct VarBin : Expr {
    Expr *a, *b;
    BinOp op;
    VarBin(BinOp o, Expr* x, Expr* y, Type t) : a(x), b(y), op(o) { type = t; depth = std::max(x->depth, y->depth) + 1; }
    Value evV(Rt& rt) override
    {
        Value x = a->evV(rt);
        if (type.k == TK::Bool && x.t == VT::Bool && (op == B_And || op == B_Or)) {
            if (op == B_And && !x.b) return Value::fromBool(false);
            if (op == B_Or && x.b) return Value::fromBool(true);
        }
        return varBinary(rt, op, x, b->evV(rt));
    }
    bool evB(Rt& rt) override { return varToBool(rt, evV(rt)); }
};
struct IsNode : Expr {
    Expr *a, *b;
    bool negate = false;
    IsNode(Expr* x, Expr* y) : a(x), b(y) { type = Type::of(TK::Bool); depth = std::max(x->depth, y->depth) + 1; }
    bool evB(Rt& rt) override
    {
        const Value x = a->evV(rt), y = b->evV(rt);
        const bool xn = x.t == VT::Nil || ((x.t == VT::Arr || x.t == VT::Exc) && !x.h);
        const bool yn = y.t == VT::Nil || ((y.t == VT::Arr || y.t == VT::Exc) && !y.h);
        if (xn || yn)
            return xn && yn;
        if ((x.t == VT::Arr || x.t == VT::Exc) && x.t == y.t)
            return x.h == y.h;
        return false;
    }
};
struct NegI : Expr {
    Expr* a;
    explicit NegI(Expr* x) : a(x) { type = Type::of(TK::Int); depth = x->depth + 1; }
    qint64 evI(Rt& rt) override { return qint64(0ull - quint64(a->evI(rt))); }
};
struct NegD : Expr {
    Expr* a;
    explicit NegD(Expr* x) : a(x) { type = Type::of(TK::Dbl); depth = x->depth + 1; }
    double evD(Rt& rt) override { return -a->evD(rt); }
};
struct NotB : Expr {
    Expr* a;
    explicit NotB(Expr* x) : a(x) { type = Type::of(TK::Bool); depth = x->depth + 1; }
    bool evB(Rt& rt) override { return !a->evB(rt); }
};
struct NotI : Expr {
    Expr* a;
    explicit NotI(Expr* x) : a(x) { type = Type::of(TK::Int); depth = x->depth + 1; }
    qint64 evI(Rt& rt) override { return ~a->evI(rt); }
};
struct UnaryV : Expr {
    Expr* a;
    bool isNot;
    UnaryV(Expr* x, bool n) : a(x), isNot(n) { type = Type::of(TK::Var); depth = x->depth + 1; }
    Value evV(Rt& rt) override
    {
        Value v = a->evV(rt);
        switch (v.t) {
        case VT::Int: return Value::fromInt(isNot ? ~v.i : qint64(0ull - quint64(v.i)));
        case VT::Dbl: if (!isNot) return Value::fromDbl(-v.d); break;
        case VT::Bool: if (isNot) return Value::fromBool(!v.b); break;
        case VT::Str: if (!isNot) return Value::fromDbl(-valOf(v.s)); break;
        default: break;
        }
        throwRt(rt, EX_TypeMismatch, QStringLiteral("This operator does not apply to this value."));
    }
};

// ---- arrays -------------------------------------------------------------------
ArrayObj* arrayOrThrow(Rt& rt, const Value& v);
Value& elementOrThrow(Rt& rt, ArrayObj* a, qint64 idx);

struct ArrGet : Expr {
    Expr* arr;
    Expr* idx;
    int slot = -1;  // a local (not ByRef) array: read the slot in place
    ArrGet(Expr* a, Expr* i, int s) : arr(a), idx(i), slot(s)
    {
        type = a->type.elem();
        depth = std::max(a->depth, i->depth) + 1;
    }
    template <class F> auto with(Rt& rt, F f)
    {
        const qint64 k = idx->evI(rt);
        if (slot >= 0)
            return f(elementOrThrow(rt, arrayOrThrow(rt, rt.fp[slot]), k));
        const Value av = arr->evV(rt);
        return f(elementOrThrow(rt, arrayOrThrow(rt, av), k));
    }
    qint64 evI(Rt& rt) override { return with(rt, [](Value& v) { return v.i; }); }
    double evD(Rt& rt) override { return with(rt, [](Value& v) { return v.d; }); }
    bool evB(Rt& rt) override { return with(rt, [](Value& v) { return v.b; }); }
    QByteArray evS(Rt& rt) override { return with(rt, [](Value& v) { return v.s; }); }
    Value evV(Rt& rt) override { return with(rt, [](Value& v) { return v; }); }
};

// ---- calls -------------------------------------------------------------------
struct ArgRef {
    int slot = -1;
    bool isRef = false;
};
struct CallScript : Expr {
    FuncInfo* fn;
    Expr** args;
    ArgRef* refs;  // for ByRef parameters
    int n;
    CallScript(FuncInfo* f, Expr** a, ArgRef* r, int count) : fn(f), args(a), refs(r), n(count) { type = f->ret; }
    void invoke(Rt& rt, Frame& f);  // the result is left in f.ret
    qint64 evI(Rt& rt) override { Frame f; invoke(rt, f); return f.ret.i; }
    double evD(Rt& rt) override { Frame f; invoke(rt, f); return f.ret.d; }
    bool evB(Rt& rt) override { Frame f; invoke(rt, f); return f.ret.b; }
    QByteArray evS(Rt& rt) override { Frame f; invoke(rt, f); return std::move(f.ret.s); }
    Value evV(Rt& rt) override
    {
        Frame f;
        invoke(rt, f);
        return type.k == TK::Var ? std::move(f.ret) : boxAs(f.ret, type.k);
    }
};
struct CallCtx : Expr {
    const ScriptBinding::Method* m;
    Expr** args;
    int n;
    CallCtx(const ScriptBinding::Method* meth, Expr** a, int count) : m(meth), args(a), n(count) {}
    void invoke(Rt& rt, Value& out);
    qint64 evI(Rt& rt) override { Value r; invoke(rt, r); return r.i; }
    double evD(Rt& rt) override { Value r; invoke(rt, r); return r.d; }
    bool evB(Rt& rt) override { Value r; invoke(rt, r); return r.b; }
    QByteArray evS(Rt& rt) override { Value r; invoke(rt, r); return std::move(r.s); }
    Value evV(Rt& rt) override { Value r; invoke(rt, r); return r; }
};
struct CallBuiltin : Expr {
    BuiltinFn fn;
    Expr** args;
    int n;
    CallBuiltin(BuiltinFn f, Expr** a, int count, Type t) : fn(f), args(a), n(count) { type = t; }
    Value call(Rt& rt);
    qint64 evI(Rt& rt) override { return call(rt).i; }
    double evD(Rt& rt) override { return call(rt).d; }
    bool evB(Rt& rt) override { return call(rt).b; }
    QByteArray evS(Rt& rt) override { return call(rt).s; }
    Value evV(Rt& rt) override { return call(rt); }
};

// ---- exception objects ------------------------------------------------------------
enum ExcMember { M_Message, M_Reason, M_ErrorNumber, M_Stack };
struct ExcGet : Expr {
    Expr* obj;
    ExcMember which;
    ExcGet(Expr* o, ExcMember w) : obj(o), which(w)
    {
        type = w == M_ErrorNumber ? Type::of(TK::Int) : w == M_Stack ? Type::arr(TK::Str) : Type::of(TK::Str);
        depth = o->depth + 1;
    }
    ExcObj* get(Rt& rt, Value& hold);
    qint64 evI(Rt& rt) override { Value h; return get(rt, h)->errorNumber; }
    QByteArray evS(Rt& rt) override;
    Value evV(Rt& rt) override;
};
struct NewExc : Expr {
    int cls;
    Expr* msg;
    Expr* num;
    NewExc(int c, Expr* m, Expr* e) : cls(c), msg(m), num(e) { type = Type::exc(quint8(c)); }
    Value evV(Rt& rt) override;
};

// ---- statements ---------------------------------------------------------------------
struct Block : Stmt {
    Stmt** s = nullptr;
    int n = 0;
    int exec(Rt& rt) override;
    // The statements in place, for loop bodies (one call fewer per pass).
    int run(Rt& rt) const
    {
        Frame* f = rt.frame;
        for (int k = 0; k < n; ++k) {
            f->line = s[k]->line;
            if (const int fl = s[k]->exec(rt))
                return fl;
        }
        return F_Normal;
    }
};
struct ExprStmt : Stmt {
    Expr* e;
    explicit ExprStmt(Expr* x) : e(x) {}
    int exec(Rt& rt) override;
};
struct Assign : Stmt {
    int slot;
    bool isRef;
    TK k;
    Expr* e;
    Assign(int s, bool r, TK kind, Expr* x) : slot(s), isRef(r), k(kind), e(x) {}
    int exec(Rt& rt) override;
};
// Integer and Double locals, the common case in loops.
struct AssignLocalI : Stmt {
    int slot;
    Expr* e;
    AssignLocalI(int s, Expr* x) : slot(s), e(x) {}
    int exec(Rt& rt) override
    {
        const qint64 v = e->evI(rt);
        rt.fp[slot].i = v;
        return F_Normal;
    }
};
struct AssignLocalD : Stmt {
    int slot;
    Expr* e;
    AssignLocalD(int s, Expr* x) : slot(s), e(x) {}
    int exec(Rt& rt) override
    {
        const double v = e->evD(rt);
        rt.fp[slot].d = v;
        return F_Normal;
    }
};
struct AppendStr : Stmt {  // s = s + a + b ..., in place
    int slot;
    bool isRef;
    Expr** parts;
    int n;
    AppendStr(int s, bool r, Expr** p, int count) : slot(s), isRef(r), parts(p), n(count) {}
    int exec(Rt& rt) override;
};
struct NewArray : Stmt {  // Dim a(n) As T / Redim a(n)
    int slot;
    bool isRef;
    Type t;
    Expr* ub;        // null: an empty array
    bool redim;
    NewArray(int s, bool r, Type ty, Expr* u, bool re) : slot(s), isRef(r), t(ty), ub(u), redim(re) {}
    int exec(Rt& rt) override;
};
struct ArrSet : Stmt {
    Expr* arr;
    Expr* idx;
    Expr* e;
    int slot;
    ArrSet(Expr* a, Expr* i, Expr* x, int s) : arr(a), idx(i), e(x), slot(s) {}
    int exec(Rt& rt) override;
};
struct ExcSet : Stmt {
    Expr* obj;
    ExcMember which;
    Expr* e;
    ExcSet(Expr* o, ExcMember w, Expr* x) : obj(o), which(w), e(x) {}
    int exec(Rt& rt) override;
};
struct IfStmt : Stmt {
    Expr** conds;
    Block** blocks;
    int n;
    Block* elseBlock;
    IfStmt(Expr** c, Block** b, int count, Block* e) : conds(c), blocks(b), n(count), elseBlock(e) {}
    int exec(Rt& rt) override;
};
struct ForNum : Stmt {
    int id;
    int slot;
    bool isRef;
    bool isDbl;
    bool down;
    Expr *from, *to, *step;
    Block* body;
    int exec(Rt& rt) override;
};
struct ForEach : Stmt {
    int id;
    int slot;
    bool isRef;
    TK k;          // the loop variable's kind
    TK elem;       // the array's element kind
    Expr* arr;
    Block* body;
    int exec(Rt& rt) override;
};
struct WhileStmt : Stmt {
    int id;
    Expr* cond;
    Block* body;
    int exec(Rt& rt) override;
};
struct DoStmt : Stmt {
    int id;
    Expr* pre = nullptr;   // evaluated before each pass
    bool preUntil = false;
    Expr* post = nullptr;  // evaluated after each pass
    bool postUntil = false;
    Block* body;
    int exec(Rt& rt) override;
};
struct SelectStmt : Stmt {
    Assign* init;       // stores the subject in a hidden slot
    Expr** tests;       // one Boolean test per case clause (Or of its items)
    Stmt** blocks;
    int n;
    Stmt* elseBlock;
    int exec(Rt& rt) override;
};
struct CatchClause {
    int cls = -1;      // -1: any
    int slot = -1;     // the variable bound to the exception
    Stmt* body = nullptr;
};
struct TryStmt : Stmt {
    Stmt* body;
    CatchClause* catches;
    int n;
    Stmt* fin;
    int exec(Rt& rt) override;
};
struct RaiseStmt : Stmt {
    Expr* e;
    explicit RaiseStmt(Expr* x) : e(x) {}
    int exec(Rt& rt) override;
};
struct ReturnStmt : Stmt {
    Expr* e;  // may be null
    TK k;
    ReturnStmt(Expr* x, TK kind) : e(x), k(kind) {}
    int exec(Rt& rt) override;
};
struct ReturnI : Stmt {
    Expr* e;
    explicit ReturnI(Expr* x) : e(x) {}
    int exec(Rt& rt) override
    {
        rt.frame->ret.i = e->evI(rt);
        return F_Return;
    }
};
struct JumpStmt : Stmt {  // Exit / Continue
    int flow;
    int target;
    JumpStmt(int f, int t) : flow(f), target(t) {}
    int exec(Rt& rt) override
    {
        rt.flowTarget = target;
        return flow;
    }
};

} // namespace platform::script
