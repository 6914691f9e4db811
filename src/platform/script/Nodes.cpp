#include "platform/script/Nodes.h"

namespace platform::script {

// ---- variables -----------------------------------------------------------------
Value& VarRef::at(Rt& rt) const { return isRef ? *rt.fp[slot].ref : rt.fp[slot]; }

qint64 LocalGet::evI(Rt& rt) { return rt.fp[slot].i; }
double LocalGet::evD(Rt& rt) { return rt.fp[slot].d; }
bool LocalGet::evB(Rt& rt) { return rt.fp[slot].b; }
QByteArray LocalGet::evS(Rt& rt) { return rt.fp[slot].s; }
Value LocalGet::evV(Rt& rt) { return boxAs(rt.fp[slot], type.k); }

qint64 RefGet::evI(Rt& rt) { return rt.fp[slot].ref->i; }
double RefGet::evD(Rt& rt) { return rt.fp[slot].ref->d; }
bool RefGet::evB(Rt& rt) { return rt.fp[slot].ref->b; }
QByteArray RefGet::evS(Rt& rt) { return rt.fp[slot].ref->s; }
Value RefGet::evV(Rt& rt) { return boxAs(*rt.fp[slot].ref, type.k); }

// ---- arrays ---------------------------------------------------------------------
ArrayObj* arrayOrThrow(Rt& rt, const Value& v)
{
    if (v.t != VT::Arr || !v.h)
        throwRt(rt, EX_NilObject, QStringLiteral("The array is Nil."));
    return static_cast<ArrayObj*>(v.h.get());
}

Value& elementOrThrow(Rt& rt, ArrayObj* a, qint64 idx)
{
    if (idx < 0 || idx >= qint64(a->v.size()))
        throwRt(rt, EX_OutOfBounds,
                QStringLiteral("Index %1 is out of bounds (0 to %2).").arg(idx).arg(qint64(a->v.size()) - 1));
    return a->v[size_t(idx)];
}

// ---- calls ------------------------------------------------------------------------
namespace {
struct CallGuard {
    Rt& rt;
    Value* savedFp;
    Frame* savedFrame;
    ValueStack::Mark mark;
    Value* frameSlots;
    size_t n;
    ~CallGuard()
    {
        rt.fp = savedFp;
        rt.frame = savedFrame;
        --rt.depth;
        rt.stack.pop(mark, frameSlots, n);
    }
};

[[noreturn]] void rethrowForeign(Rt& rt)
{
    try {
        throw;
    } catch (const RuntimeException& e) {
        int cls = excClassFromName(e.TypeName());
        auto x = std::make_shared<ExcObj>();
        x->cls = cls < 0 ? EX_Runtime : cls;
        x->message = e.Message().toUtf8();
        x->errorNumber = e.ErrorNumber();
        throwExc(rt, std::move(x));
    } catch (const std::bad_alloc&) {
        throwRt(rt, EX_OutOfMemory, QStringLiteral("Out of memory."));
    } catch (const std::exception& e) {
        throwRt(rt, EX_Runtime, QString::fromLocal8Bit(e.what()));
    }
}
} // namespace

void CallScript::invoke(Rt& rt, Frame& f)
{
    if (rt.depth + 1 > rt.maxDepth ||
        (static_cast<const char*>(__builtin_frame_address(0)) < rt.stackLow &&
         rt.stackExhausted(static_cast<const char*>(__builtin_frame_address(0)))))
        throwRt(rt, EX_StackOverflow, QStringLiteral("Stack overflow: the calls nest too deeply."));
    tick(rt);
    ++rt.depth;
    ValueStack::Mark mark;
    const size_t ns = size_t(fn->nslots);
    Value* frameSlots = rt.stack.push(ns, mark);
    CallGuard g{rt, rt.fp, rt.frame, mark, frameSlots, ns};
    for (int k = 0; k < n; ++k) {
        const Param& p = fn->params[size_t(k)];
        Value& d = frameSlots[k];
        if (p.byRef) {
            d.ref = refs[k].isRef ? rt.fp[refs[k].slot].ref : &rt.fp[refs[k].slot];
            continue;
        }
        switch (p.type.k) {
        case TK::Int: d.i = args[k]->evI(rt); break;
        case TK::Dbl: d.d = args[k]->evD(rt); break;
        case TK::Bool: d.b = args[k]->evB(rt); break;
        case TK::Str: d.s = args[k]->evS(rt); break;
        default: d = args[k]->evV(rt); break;
        }
    }
    f.fn = fn;
    f.line = fn->line;
    f.parent = rt.frame;
    rt.fp = frameSlots;
    rt.frame = &f;
    fn->body->run(rt);
}

void CallCtx::invoke(Rt& rt, Value& out)
{
    Value buf[8];
    std::vector<Value> big;
    Value* argv = buf;
    if (n > 8) {
        big.resize(size_t(n));
        argv = big.data();
    }
    for (int k = 0; k < n; ++k)
        argv[k] = args[k]->evV(rt);
    tick(rt);
    if (!rt.ctx)
        throwRt(rt, EX_NilObject, QStringLiteral("The script has no context object."));
    try {
        m->invoke(rt.ctx, argv, out);
    } catch (const ScriptThrow&) {
        throw;
    } catch (const ScriptAbort&) {
        throw;
    } catch (...) {
        rethrowForeign(rt);
    }
}

Value CallBuiltin::call(Rt& rt)
{
    Value buf[6];
    std::vector<Value> big;
    Value* argv = buf;
    if (n > 6) {
        big.resize(size_t(n));
        argv = big.data();
    }
    for (int k = 0; k < n; ++k)
        argv[k] = args[k]->evV(rt);
    try {
        return fn(rt, argv, n, type);
    } catch (const ScriptThrow&) {
        throw;
    } catch (const ScriptAbort&) {
        throw;
    } catch (...) {
        // Print and Input reach the engine's events, which may fail.
        rethrowForeign(rt);
    }
}

// ---- exception objects -----------------------------------------------------------
ExcObj* ExcGet::get(Rt& rt, Value& hold)
{
    hold = obj->evV(rt);
    if (!hold.h)
        throwRt(rt, EX_NilObject, QStringLiteral("The exception object is Nil."));
    return static_cast<ExcObj*>(hold.h.get());
}

QByteArray defaultReason(const ExcObj& e)
{
    if (!e.message.isEmpty())
        return e.message;
    return QByteArray("An exception of class ") + excClassName(e.cls) + " was not handled.";
}

QByteArray ExcGet::evS(Rt& rt)
{
    Value h;
    ExcObj* e = get(rt, h);
    return which == M_Reason ? defaultReason(*e) : e->message;
}

Value ExcGet::evV(Rt& rt)
{
    if (which == M_Stack) {
        Value h;
        ExcObj* e = get(rt, h);
        auto a = std::make_shared<ArrayObj>();
        a->elem = TK::Str;
        for (const QString& s : e->stack)
            a->v.push_back(Value::fromStr(s.toUtf8()));
        Value v;
        v.t = VT::Arr;
        v.h = std::move(a);
        return v;
    }
    if (which == M_ErrorNumber)
        return Value::fromInt(evI(rt));
    return Value::fromStr(evS(rt));
}

Value NewExc::evV(Rt& rt)
{
    auto e = std::make_shared<ExcObj>();
    e->cls = cls;
    if (msg)
        e->message = msg->evS(rt);
    if (num)
        e->errorNumber = num->evI(rt);
    Value v;
    v.t = VT::Exc;
    v.h = std::move(e);
    return v;
}

// ---- statements --------------------------------------------------------------------
int Block::exec(Rt& rt) { return run(rt); }

int ExprStmt::exec(Rt& rt)
{
    switch (e->type.k) {
    case TK::Int: e->evI(rt); break;
    case TK::Dbl: e->evD(rt); break;
    case TK::Bool: e->evB(rt); break;
    case TK::Str: e->evS(rt); break;
    default: e->evV(rt); break;
    }
    return F_Normal;
}

static void storeKind(Value& d, TK k, Rt& rt, Expr* e)
{
    switch (k) {
    case TK::Int: d.i = e->evI(rt); break;
    case TK::Dbl: d.d = e->evD(rt); break;
    case TK::Bool: d.b = e->evB(rt); break;
    case TK::Str: d.s = e->evS(rt); break;
    case TK::Var: d = e->evV(rt); break;
    default: {
        Value v = e->evV(rt);
        d.h = std::move(v.h);
        d.t = d.h ? (k == TK::Arr ? VT::Arr : VT::Exc) : VT::Nil;
        break;
    }
    }
}

int Assign::exec(Rt& rt)
{
    storeKind(isRef ? *rt.fp[slot].ref : rt.fp[slot], k, rt, e);
    return F_Normal;
}

int AppendStr::exec(Rt& rt)
{
    if (n == 1) {
        const QByteArray r = parts[0]->evS(rt);
        Value& d = isRef ? *rt.fp[slot].ref : rt.fp[slot];
        checkStrLen(rt, qint64(d.s.size()) + r.size());
        d.s.append(r);
        return F_Normal;
    }
    QByteArray buf[8];
    std::vector<QByteArray> big;
    QByteArray* r = buf;
    if (n > 8) {
        big.resize(size_t(n));
        r = big.data();
    }
    qint64 total = 0;
    for (int k = 0; k < n; ++k) {
        r[k] = parts[k]->evS(rt);
        total += r[k].size();
    }
    Value& d = isRef ? *rt.fp[slot].ref : rt.fp[slot];
    checkStrLen(rt, qint64(d.s.size()) + total);
    d.s.reserve(d.s.size() + total);
    for (int k = 0; k < n; ++k)
        d.s.append(r[k]);
    return F_Normal;
}

static void resizeArray(Rt& rt, ArrayObj* a, qint64 ub)
{
    if (ub < -1)
        throwRt(rt, EX_OutOfBounds, QStringLiteral("Index %1 is out of bounds (-1 or more).").arg(ub));
    if (ub >= rt.maxArr)
        checkArrLen(rt, std::numeric_limits<qint64>::max());  // (ub + 1 could overflow)
    checkArrLen(rt, ub + 1);
    Type et;
    et.k = a->elem;
    a->v.resize(size_t(ub + 1), defaultValue(et));
}

int NewArray::exec(Rt& rt)
{
    const qint64 u = ub ? ub->evI(rt) : -1;
    Value& d = isRef ? *rt.fp[slot].ref : rt.fp[slot];
    if (redim && d.t == VT::Arr && d.h) {
        resizeArray(rt, static_cast<ArrayObj*>(d.h.get()), u);
        return F_Normal;
    }
    auto a = std::make_shared<ArrayObj>();
    a->elem = t.e;
    a->cls = t.cls;
    resizeArray(rt, a.get(), u);
    d.h = std::move(a);
    d.t = VT::Arr;
    return F_Normal;
}

int ArrSet::exec(Rt& rt)
{
    const qint64 k = idx->evI(rt);
    Value v = e->evV(rt);
    if (slot >= 0) {
        elementOrThrow(rt, arrayOrThrow(rt, rt.fp[slot]), k) = std::move(v);
    } else {
        const Value av = arr->evV(rt);
        elementOrThrow(rt, arrayOrThrow(rt, av), k) = std::move(v);
    }
    return F_Normal;
}

int ExcSet::exec(Rt& rt)
{
    Value h = obj->evV(rt);
    if (!h.h)
        throwRt(rt, EX_NilObject, QStringLiteral("The exception object is Nil."));
    auto* x = static_cast<ExcObj*>(h.h.get());
    if (which == M_ErrorNumber)
        x->errorNumber = e->evI(rt);
    else
        x->message = e->evS(rt);
    return F_Normal;
}

int IfStmt::exec(Rt& rt)
{
    for (int k = 0; k < n; ++k)
        if (conds[k]->evB(rt))
            return blocks[k]->run(rt);
    return elseBlock ? elseBlock->run(rt) : F_Normal;
}

// Loop bodies answer Exit/Continue aimed at this loop; everything else passes on.
#define KS_LOOP_FLOW(f)                                    \
    if (f) {                                               \
        if (rt.flowTarget == id && (f) == F_Exit)          \
            break;                                         \
        if (!(rt.flowTarget == id && (f) == F_Continue))   \
            return f;                                      \
    }

int ForNum::exec(Rt& rt)
{
    Value* c = isRef ? rt.fp[slot].ref : &rt.fp[slot];
    if (!isDbl) {
        const qint64 a = from->evI(rt);
        const qint64 b = to->evI(rt);
        qint64 st = step ? step->evI(rt) : 1;
        if (down)
            st = qint64(0ull - quint64(st));
        c->i = a;
        for (;;) {
            if (st >= 0 ? c->i > b : c->i < b)
                break;
            const int f = body->run(rt);
            KS_LOOP_FLOW(f)
            tick(rt);
            const qint64 cur = c->i;
            if (st > 0 ? cur > std::numeric_limits<qint64>::max() - st
                       : (st < 0 && cur < std::numeric_limits<qint64>::min() - st))
                break;  // the next value would not fit: the loop is over
            c->i = cur + st;
        }
        return F_Normal;
    }
    const double a = from->evD(rt);
    const double b = to->evD(rt);
    double st = step ? step->evD(rt) : 1.0;
    if (down)
        st = -st;
    c->d = a;
    for (;;) {
        if (st >= 0 ? !(c->d <= b) : !(c->d >= b))
            break;
        const int f = body->run(rt);
        KS_LOOP_FLOW(f)
        tick(rt);
        c->d += st;
    }
    return F_Normal;
}

int ForEach::exec(Rt& rt)
{
    const Value av = arr->evV(rt);
    ArrayObj* a = arrayOrThrow(rt, av);
    for (size_t k = 0; k < a->v.size(); ++k) {
        Value& d = isRef ? *rt.fp[slot].ref : rt.fp[slot];
        const Value& src = a->v[k];
        if (this->k == TK::Dbl && elem == TK::Int)
            d.d = double(src.i);
        else if (this->k == TK::Int && elem == TK::Dbl)
            d.i = dblToInt(src.d);
        else
            d = src;
        const int f = body->run(rt);
        KS_LOOP_FLOW(f)
        tick(rt);
    }
    return F_Normal;
}

int WhileStmt::exec(Rt& rt)
{
    while (cond->evB(rt)) {
        const int f = body->run(rt);
        KS_LOOP_FLOW(f)
        tick(rt);
    }
    return F_Normal;
}

int DoStmt::exec(Rt& rt)
{
    for (;;) {
        if (pre && pre->evB(rt) == preUntil)
            break;
        const int f = body->run(rt);
        KS_LOOP_FLOW(f)
        if (post && post->evB(rt) == postUntil)
            break;
        tick(rt);
    }
    return F_Normal;
}

int SelectStmt::exec(Rt& rt)
{
    init->exec(rt);
    for (int k = 0; k < n; ++k)
        if (tests[k]->evB(rt))
            return blocks[k]->exec(rt);
    return elseBlock ? elseBlock->exec(rt) : F_Normal;
}

int TryStmt::exec(Rt& rt)
{
    int f = F_Normal;
    std::shared_ptr<ExcObj> caught;
    try {
        f = body->exec(rt);
    } catch (ScriptThrow& t) {
        caught = std::move(t.exc);
    } catch (const std::bad_alloc&) {
        caught = std::make_shared<ExcObj>();
        caught->cls = EX_OutOfMemory;
        caught->message = "Out of memory.";
        caught->stack = captureStack(rt);
    }
    if (caught) {
        const CatchClause* c = nullptr;
        for (int k = 0; k < n && !c; ++k)
            if (catches[k].cls < 0 || catches[k].cls == EX_Runtime || catches[k].cls == caught->cls)
                c = &catches[k];
        if (!c) {
            if (fin) {
                if (const int ff = fin->exec(rt))
                    return ff;
            }
            throw ScriptThrow{std::move(caught)};
        }
        if (c->slot >= 0) {
            Value& d = rt.fp[c->slot];
            d.t = VT::Exc;
            d.h = caught;
        }
        if (fin) {
            try {
                f = c->body->exec(rt);
            } catch (ScriptThrow&) {
                if (const int ff = fin->exec(rt))
                    return ff;
                throw;
            }
        } else {
            f = c->body->exec(rt);
        }
    }
    if (fin) {
        if (const int ff = fin->exec(rt))
            return ff;
    }
    return f;
}

int RaiseStmt::exec(Rt& rt)
{
    Value v = e->evV(rt);
    if (!v.h)
        throwRt(rt, EX_NilObject, QStringLiteral("The exception to raise is Nil."));
    throwExc(rt, std::static_pointer_cast<ExcObj>(v.h));
}

int ReturnStmt::exec(Rt& rt)
{
    if (e)
        storeKind(rt.frame->ret, k, rt, e);
    return F_Return;
}

} // namespace platform::script
