// Parser and type checker in one pass: source text to the executable tree, with
// every name resolved to a slot, a function or a method at compile time.
#include "platform/script/Lexer.h"
#include "platform/script/Nodes.h"

#include <string_view>

namespace platform::script {

namespace {

struct SyntaxStop {};

struct Sym {
    enum Kind { Var, Const } kind = Var;
    Type type;
    int slot = -1;
    bool isRef = false;
    Expr* value = nullptr;  // constants
};

struct LoopCtx {
    int kind;  // K_For, K_While, K_Do
    int id;
};

struct FnState {
    FuncInfo* fn = nullptr;
    std::vector<std::vector<std::pair<std::string_view, Sym>>> scopes;
    int nslots = 0;
    std::vector<LoopCtx> loops;
};

struct Arg {
    Expr* e = nullptr;
    int tok = 0;
};

struct Cand {
    int kind = 0;  // 0 script function, 1 context method, 2 built-in
    FuncInfo* fn = nullptr;
    const ScriptBinding::Method* m = nullptr;
    const Builtin* b = nullptr;
};

Dictionary info(std::initializer_list<std::pair<const char*, QVariant>> kv)
{
    Dictionary d;
    for (const auto& [k, v] : kv)
        d.setValue(QString::fromLatin1(k), v);
    return d;
}

class Compiler {
public:
    Compiler(Lexer& lexer, Program& prog, const XojoScript::Limits& lim,
             const std::function<bool(const CompileError&)>& rep)
        : lx(lexer), T(lexer.tokens), P(prog), A(prog.arena), binding(prog.binding), limits(lim), report(rep)
    {
    }

    bool failed = false;

    void compileAll()
    {
        try {
            prescan();
            i = 0;
            P.main.name = QStringLiteral("Main");
            P.main.line = 1;
            st = FnState();
            st.fn = &P.main;
            st.scopes.emplace_back();
            std::vector<Stmt*> stmts;
            while (cur().kind != Tok::Eof) {
                if (startsFunction()) {
                    compileFunction();
                    continue;
                }
                if (isTerminator()) {
                    syntax(1, cur());
                }
                if (Stmt* s = parseStatement())
                    stmts.push_back(s);
            }
            P.main.body = makeBlock(stmts);
            P.main.nslots = st.nslots;
        } catch (const SyntaxStop&) {
            failed = true;
        }
    }

private:
    Lexer& lx;
    const std::vector<Token>& T;
    size_t i = 0;
    Program& P;
    Arena& A;
    const ScriptBinding* binding;
    const XojoScript::Limits& limits;
    const std::function<bool(const CompileError&)>& report;

    FnState st;
    std::vector<std::pair<std::string_view, std::vector<FuncInfo*>>> funcs;
    std::vector<std::pair<int, FuncInfo*>> funcAt;  // header token -> function
    std::vector<std::pair<std::string_view, Sym>> globals;  // script-level constants
    int nextLoopId = 1;
    int nesting = 0;
    int exprDepth = 0;
    int inlineIf = 0;

    // ---- tokens ------------------------------------------------------------
    const Token& cur() const { return T[i]; }
    const Token& peek(size_t k = 1) const { return T[std::min(i + k, T.size() - 1)]; }
    bool isKw(int k) const { return cur().kind == Tok::Kw && cur().id == k; }
    bool isOp(int o) const { return cur().kind == Tok::Op && cur().id == o; }
    bool acceptKw(int k)
    {
        if (!isKw(k))
            return false;
        ++i;
        return true;
    }
    bool acceptOp(int o)
    {
        if (!isOp(o))
            return false;
        ++i;
        return true;
    }
    bool atEol() const
    {
        return cur().kind == Tok::Eol || cur().kind == Tok::Eof || (inlineIf && isKw(K_Else));
    }
    void expectEol()
    {
        if (cur().kind == Tok::Eol) {
            ++i;
            return;
        }
        if (cur().kind == Tok::Eof || (inlineIf && isKw(K_Else)))
            return;
        if (isOp(O_RParen))
            syntax(102, cur());
        syntax(1, cur());
    }
    void skipLine()
    {
        while (!atEol())
            ++i;
    }
    std::string_view name(const Token& t) const { return lx.text(t); }

    // ---- errors --------------------------------------------------------------
    int errorCount = 0;
    void emitError(int code, const Token& t, Dictionary d)
    {
        failed = true;
        ++errorCount;
        CompileError e{code, t.line, lx.column(t.pos), std::move(d)};
        if (report(e))
            throw SyntaxStop{};
    }
    [[noreturn]] void syntax(int code, const Token& t, Dictionary d = Dictionary())
    {
        emitError(code, t, std::move(d));
        throw SyntaxStop{};
    }
    Expr* semantic(int code, const Token& t, Dictionary d = Dictionary())
    {
        emitError(code, t, std::move(d));
        return poison(t);
    }
    Expr* poison(const Token& t) { return at<ErrExpr>(t); }
    static bool bad(const Expr* e) { return e->type.k == TK::Err; }

    template <class N, class... Args> N* at(const Token& t, Args&&... a)
    {
        N* n = A.make<N>(std::forward<Args>(a)...);
        n->line = t.line;
        n->pos = t.pos;
        return n;
    }
    template <class N, class... Args> N* stmt(const Token& t, Args&&... a)
    {
        N* n = A.make<N>(std::forward<Args>(a)...);
        n->line = t.line;
        return n;
    }
    Expr* checkDepth(Expr* e, const Token& t)
    {
        if (e->depth > limits.maxExpressionDepth)
            syntax(5, t);
        return e;
    }
    Block* makeBlock(const std::vector<Stmt*>& v)
    {
        Block* b = A.make<Block>();
        b->n = int(v.size());
        b->s = A.array<Stmt*>(v.size());
        std::copy(v.begin(), v.end(), b->s);
        return b;
    }
    template <class X> X** arr(const std::vector<X*>& v)
    {
        X** a = A.array<X*>(v.size());
        std::copy(v.begin(), v.end(), a);
        return a;
    }

    // ---- scopes ----------------------------------------------------------------
    Sym* lookupLocal(std::string_view n)
    {
        for (auto s = st.scopes.rbegin(); s != st.scopes.rend(); ++s)
            for (auto& [k, v] : *s)
                if (k == n)
                    return &v;
        for (auto& [k, v] : globals)
            if (k == n)
                return &v;
        return nullptr;
    }
    std::vector<FuncInfo*>* lookupFuncs(std::string_view n)
    {
        for (auto& [k, v] : funcs)
            if (k == n)
                return &v;
        return nullptr;
    }
    int newSlot() { return st.nslots++; }
    bool declare(const Token& t, Sym s, bool global = false)
    {
        const std::string_view n = name(t);
        bool dup = false;
        for (auto& sc : st.scopes)
            for (auto& [k, v] : sc)
                if (k == n)
                    dup = true;
        for (auto& [k, v] : globals)
            if (k == n)
                dup = true;
        if (dup) {
            semantic(22, t, info({{"Name", lx.original(t)}, {"Path", lx.original(t)}}));
            return false;
        }
        if (global)
            globals.emplace_back(n, s);
        else
            st.scopes.back().emplace_back(n, s);
        return true;
    }
    void pushScope() { st.scopes.emplace_back(); }
    void popScope() { st.scopes.pop_back(); }
    void enterBlock(const Token& t)
    {
        if (++nesting > limits.maxNesting)
            syntax(5, t);
    }
    void leaveBlock() { --nesting; }

    // ---- types ---------------------------------------------------------------------
    bool isTypeName(const Token& t) const
    {
        if (t.kind != Tok::Ident)
            return false;
        Type ty;
        return scalarType(name(t), ty);
    }
    bool scalarType(std::string_view n, Type& out) const
    {
        static constexpr std::string_view ints[] = {"integer", "int8", "int16", "int32", "int64", "uint8",
                                                    "uint16", "uint32", "uint64", "byte", "short", "long"};
        for (auto s : ints)
            if (n == s) { out = Type::of(TK::Int); return true; }
        if (n == "double" || n == "single" || n == "currency") { out = Type::of(TK::Dbl); return true; }
        if (n == "boolean") { out = Type::of(TK::Bool); return true; }
        if (n == "string" || n == "text") { out = Type::of(TK::Str); return true; }
        if (n == "variant" || n == "auto") { out = Type::of(TK::Var); return true; }
        const int cls = excClassFromName(QString::fromUtf8(n.data(), int(n.size())));
        if (cls >= 0) { out = Type::exc(quint8(cls)); return true; }
        return false;
    }
    // A type after "As"; "()" after it makes an array.
    Type parseType()
    {
        const Token& t = cur();
        if (t.kind != Tok::Ident)
            syntax(1, t);
        Type ty;
        ++i;
        if (!scalarType(name(t), ty)) {
            semantic(63, t, info({{"Name", lx.original(t)}, {"TypeName", lx.original(t)}}));
            ty = Type::of(TK::Err);
        }
        if (isOp(O_LParen) && peek().kind == Tok::Op && peek().id == O_RParen) {
            i += 2;
            if (ty.k != TK::Err)
                ty = Type::arr(ty.k, ty.cls);
        }
        return ty;
    }

    int cost(const Type& from, const Type& to) const
    {
        if (from.k == TK::Err || to.k == TK::Err)
            return 0;
        if (from == to)
            return 0;
        if (from.k == TK::Void || to.k == TK::Void)
            return -1;
        if (from.k == TK::Int && to.k == TK::Dbl) return 1;
        if (from.k == TK::Dbl && to.k == TK::Int) return 2;
        if (from.k == TK::Nil && (to.k == TK::Arr || to.k == TK::Exc || to.k == TK::Var)) return 1;
        if (from.k == TK::Exc && to.k == TK::Exc && to.cls == EX_Runtime) return 1;
        if (to.k == TK::Var) return 3;
        if (from.k == TK::Var && to.k != TK::Nil) return 3;
        return -1;
    }

    Expr* convert(Expr* e, const Type& to, const Token& t)
    {
        if (bad(e) || to.k == TK::Err)
            return e;
        const Type& from = e->type;
        if (from == to)
            return e;
        Expr* r = nullptr;
        if (from.k == TK::Void) {
            return semantic(67, t);
        } else if (from.k == TK::Int && to.k == TK::Dbl) {
            if (auto* c = dynamic_cast<ConstI*>(e))
                r = at<ConstD>(t, double(c->v));
            else
                r = at<IntToDbl>(t, e);
        } else if (from.k == TK::Dbl && to.k == TK::Int) {
            r = at<DblToInt>(t, e);
        } else if (from.k == TK::Nil && (to.k == TK::Arr || to.k == TK::Exc || to.k == TK::Var)) {
            r = at<ConstNil>(t, to);
        } else if (from.k == TK::Exc && to.k == TK::Exc && to.cls == EX_Runtime) {
            r = at<Retype>(t, e, to);
        } else if (to.k == TK::Var) {
            r = at<ToVariant>(t, e);
        } else if (from.k == TK::Var && to.k != TK::Nil) {
            r = at<FromVariant>(t, e, to);
        } else {
            return semantic(2, t, info({{"FirstType", typeName(to)}, {"SecondType", typeName(from)}}));
        }
        r->constant = e->constant;
        return r;
    }
    Expr* condition(Expr* e, const Token& t)
    {
        if (bad(e) || e->type.k == TK::Bool)
            return e;
        if (e->type.k == TK::Var)
            return at<FromVariant>(t, e, Type::of(TK::Bool));
        return semantic(13, t);
    }
    static bool numeric(const Type& t) { return t.k == TK::Int || t.k == TK::Dbl; }

    // Evaluates a constant tree to a literal node.
    Expr* fold(Expr* e, const Token& t)
    {
        if (bad(e) || !e->constant || e->type.k == TK::Nil || e->type.k == TK::Arr || e->type.k == TK::Exc)
            return e;
        Rt rt;
        std::atomic<bool> never{false};
        rt.interrupt = &never;
        rt.maxStr = limits.maxStringBytes;
        try {
            switch (e->type.k) {
            case TK::Int: return at<ConstI>(t, e->evI(rt));
            case TK::Dbl: return at<ConstD>(t, e->evD(rt));
            case TK::Bool: return at<ConstB>(t, e->evB(rt));
            case TK::Str: return at<ConstS>(t, e->evS(rt));
            default: return e;
            }
        } catch (const ScriptThrow&) {
            return e;
        }
    }

    // ---- operators -------------------------------------------------------------------
    template <template <BinOp> class N> Expr* cmpNode(BinOp op, const Token& t, Expr* a, Expr* b)
    {
        switch (op) {
        case B_Eq: return at<N<B_Eq>>(t, a, b);
        case B_Ne: return at<N<B_Ne>>(t, a, b);
        case B_Lt: return at<N<B_Lt>>(t, a, b);
        case B_Gt: return at<N<B_Gt>>(t, a, b);
        case B_Le: return at<N<B_Le>>(t, a, b);
        default: return at<N<B_Ge>>(t, a, b);
        }
    }
    static QString opText(BinOp op)
    {
        static const char* names[] = {"+", "-", "*", "/", "\\", "Mod", "^", "=", "<>", "<", ">", "<=", ">=", "And", "Or", "Xor"};
        return QString::fromLatin1(names[op]);
    }
    Expr* undefinedOp(BinOp op, const Token& t, Expr* a, Expr* b)
    {
        return semantic(12, t, info({{"LeftType", typeName(a->type)}, {"Operator", opText(op)},
                                     {"RightType", typeName(b->type)}}));
    }

    Expr* binary(BinOp op, const Token& t, Expr* a, Expr* b)
    {
        if (bad(a) || bad(b))
            return poison(t);
        if (a->type.k == TK::Void || b->type.k == TK::Void)
            return semantic(67, t);
        Expr* r = binaryRaw(op, t, a, b);
        if (!bad(r))
            r->constant = a->constant && b->constant;
        return checkDepth(r, t);
    }

    Expr* binaryRaw(BinOp op, const Token& t, Expr* a, Expr* b)
    {
        const Type ta = a->type, tb = b->type;
        const bool cmp = op >= B_Eq && op <= B_Ge;
        const bool objA = ta.k == TK::Arr || ta.k == TK::Exc || ta.k == TK::Nil;
        const bool objB = tb.k == TK::Arr || tb.k == TK::Exc || tb.k == TK::Nil;
        if ((objA || objB) && (op == B_Eq || op == B_Ne) && (objA || ta.k == TK::Var) && (objB || tb.k == TK::Var)) {
            IsNode* n = at<IsNode>(t, a, b);
            if (op == B_Eq)
                return n;
            return at<NotB>(t, n);
        }
        if (ta.k == TK::Var || tb.k == TK::Var) {
            if (objA || objB)
                return undefinedOp(op, t, a, b);
            Expr* x = convert(a, Type::of(TK::Var), t);
            Expr* y = convert(b, Type::of(TK::Var), t);
            return at<VarBin>(t, op, x, y, Type::of(cmp ? TK::Bool : TK::Var));
        }
        switch (op) {
        case B_Add:
            if (ta.k == TK::Str && tb.k == TK::Str)
                return at<ConcatS>(t, a, b);
            [[fallthrough]];
        case B_Sub:
        case B_Mul:
            if (ta.k == TK::Int && tb.k == TK::Int) {
                auto* la = dynamic_cast<LocalGet*>(a);
                auto* kb = dynamic_cast<ConstI*>(b);
                if (la && kb) {
                    if (op == B_Add) return at<BinLK<B_Add>>(t, la->slot, kb->v);
                    if (op == B_Sub) return at<BinLK<B_Sub>>(t, la->slot, kb->v);
                    return at<BinLK<B_Mul>>(t, la->slot, kb->v);
                }
                if (la) {
                    if (op == B_Add) return at<BinLI<B_Add>>(t, la->slot, b);
                    if (op == B_Sub) return at<BinLI<B_Sub>>(t, la->slot, b);
                    return at<BinLI<B_Mul>>(t, la->slot, b);
                }
                if (auto* k = dynamic_cast<ConstI*>(b); k && !a->constant) {
                    if (op == B_Add) return at<BinIK<B_Add>>(t, a, k->v);
                    if (op == B_Sub) return at<BinIK<B_Sub>>(t, a, k->v);
                    return at<BinIK<B_Mul>>(t, a, k->v);
                }
                if (op == B_Add) return at<BinI<B_Add>>(t, a, b);
                if (op == B_Sub) return at<BinI<B_Sub>>(t, a, b);
                return at<BinI<B_Mul>>(t, a, b);
            }
            if (numeric(ta) && numeric(tb)) {
                Expr* x = convert(a, Type::of(TK::Dbl), t);
                Expr* y = convert(b, Type::of(TK::Dbl), t);
                if (op == B_Add) return at<BinD<B_Add>>(t, x, y);
                if (op == B_Sub) return at<BinD<B_Sub>>(t, x, y);
                return at<BinD<B_Mul>>(t, x, y);
            }
            return undefinedOp(op, t, a, b);
        case B_Div:
        case B_Pow:
            if (numeric(ta) && numeric(tb)) {
                Expr* x = convert(a, Type::of(TK::Dbl), t);
                Expr* y = convert(b, Type::of(TK::Dbl), t);
                if (op == B_Div) return at<BinD<B_Div>>(t, x, y);
                return at<BinD<B_Pow>>(t, x, y);
            }
            return undefinedOp(op, t, a, b);
        case B_IDiv:
        case B_Mod:
            if (numeric(ta) && numeric(tb)) {
                Expr* x = convert(a, Type::of(TK::Int), t);
                Expr* y = convert(b, Type::of(TK::Int), t);
                if (auto* k = dynamic_cast<ConstI*>(y); k && !x->constant) {
                    if (op == B_IDiv) return at<BinIK<B_IDiv>>(t, x, k->v);
                    return at<BinIK<B_Mod>>(t, x, k->v);
                }
                if (op == B_IDiv) return at<BinI<B_IDiv>>(t, x, y);
                return at<BinI<B_Mod>>(t, x, y);
            }
            return undefinedOp(op, t, a, b);
        case B_And:
        case B_Or:
        case B_Xor:
            if (ta.k == TK::Bool && tb.k == TK::Bool) {
                if (op == B_And) return at<AndB>(t, a, b);
                if (op == B_Or) return at<OrB>(t, a, b);
                return at<CmpB<B_Xor>>(t, a, b);
            }
            if (ta.k == TK::Int && tb.k == TK::Int) {
                if (op == B_And) return at<BinI<B_And>>(t, a, b);
                if (op == B_Or) return at<BinI<B_Or>>(t, a, b);
                return at<BinI<B_Xor>>(t, a, b);
            }
            if (ta.k == TK::Bool || tb.k == TK::Bool)
                return semantic(13, t);
            return undefinedOp(op, t, a, b);
        default:  // comparisons
            if (ta.k == TK::Int && tb.k == TK::Int) {
                auto* la = dynamic_cast<LocalGet*>(a);
                auto* kb = dynamic_cast<ConstI*>(b);
                if (la && kb) {
                    switch (op) {
                    case B_Eq: return at<CmpLK<B_Eq>>(t, la->slot, kb->v);
                    case B_Ne: return at<CmpLK<B_Ne>>(t, la->slot, kb->v);
                    case B_Lt: return at<CmpLK<B_Lt>>(t, la->slot, kb->v);
                    case B_Gt: return at<CmpLK<B_Gt>>(t, la->slot, kb->v);
                    case B_Le: return at<CmpLK<B_Le>>(t, la->slot, kb->v);
                    default: return at<CmpLK<B_Ge>>(t, la->slot, kb->v);
                    }
                }
                if (auto* k = dynamic_cast<ConstI*>(b); k && !a->constant) {
                    switch (op) {
                    case B_Eq: return at<CmpIK<B_Eq>>(t, a, k->v);
                    case B_Ne: return at<CmpIK<B_Ne>>(t, a, k->v);
                    case B_Lt: return at<CmpIK<B_Lt>>(t, a, k->v);
                    case B_Gt: return at<CmpIK<B_Gt>>(t, a, k->v);
                    case B_Le: return at<CmpIK<B_Le>>(t, a, k->v);
                    default: return at<CmpIK<B_Ge>>(t, a, k->v);
                    }
                }
                return cmpNode<CmpI>(op, t, a, b);
            }
            if (numeric(ta) && numeric(tb))
                return cmpNode<CmpD>(op, t, convert(a, Type::of(TK::Dbl), t), convert(b, Type::of(TK::Dbl), t));
            if (ta.k == TK::Str && tb.k == TK::Str)
                return cmpNode<CmpS>(op, t, a, b);
            if (ta.k == TK::Bool && tb.k == TK::Bool && (op == B_Eq || op == B_Ne))
                return op == B_Eq ? static_cast<Expr*>(at<CmpB<B_Eq>>(t, a, b)) : at<CmpB<B_Ne>>(t, a, b);
            return undefinedOp(op, t, a, b);
        }
    }

    Expr* negate(const Token& t, Expr* e)
    {
        if (bad(e))
            return e;
        Expr* r;
        if (e->type.k == TK::Int) {
            if (auto* c = dynamic_cast<ConstI*>(e))
                return at<ConstI>(t, qint64(0ull - quint64(c->v)));
            r = at<NegI>(t, e);
        } else if (e->type.k == TK::Dbl) {
            if (auto* c = dynamic_cast<ConstD*>(e))
                return at<ConstD>(t, -c->v);
            r = at<NegD>(t, e);
        } else if (e->type.k == TK::Var) {
            r = at<UnaryV>(t, e, false);
        } else {
            return semantic(12, t, info({{"TypeName", typeName(e->type)}, {"Operator", QStringLiteral("-")}}));
        }
        r->constant = e->constant;
        return checkDepth(r, t);
    }
    Expr* logicalNot(const Token& t, Expr* e)
    {
        if (bad(e))
            return e;
        Expr* r;
        if (e->type.k == TK::Bool)
            r = at<NotB>(t, e);
        else if (e->type.k == TK::Int)
            r = at<NotI>(t, e);
        else if (e->type.k == TK::Var)
            r = at<UnaryV>(t, e, true);
        else
            return semantic(13, t);
        r->constant = e->constant;
        return checkDepth(r, t);
    }

    // ---- expressions ------------------------------------------------------------------
    Expr* parseExpr() { return parseOr(); }
    Expr* parseOr()
    {
        Expr* a = parseAnd();
        while (isKw(K_Or) || isKw(K_Xor)) {
            const Token& t = cur();
            ++i;
            a = binary(t.id == K_Or ? B_Or : B_Xor, t, a, parseAnd());
        }
        return a;
    }
    Expr* parseAnd()
    {
        Expr* a = parseCmp();
        while (isKw(K_And)) {
            const Token& t = cur();
            ++i;
            a = binary(B_And, t, a, parseCmp());
        }
        return a;
    }
    Expr* parseCmp()
    {
        Expr* a = parseAdd();
        for (;;) {
            const Token& t = cur();
            if (isKw(K_Is)) {
                ++i;
                Expr* b = parseAdd();
                if (bad(a) || bad(b)) {
                    a = poison(t);
                    continue;
                }
                auto objLike = [](const Type& ty) {
                    return ty.k == TK::Arr || ty.k == TK::Exc || ty.k == TK::Nil || ty.k == TK::Var;
                };
                if (!objLike(a->type) || !objLike(b->type)) {
                    a = semantic(160, t);
                    continue;
                }
                a = checkDepth(at<IsNode>(t, a, b), t);
                continue;
            }
            if (t.kind != Tok::Op || t.id < O_Eq || t.id > O_Ge)
                return a;
            ++i;
            static const BinOp ops[] = {B_Eq, B_Ne, B_Lt, B_Gt, B_Le, B_Ge};
            a = binary(ops[t.id - O_Eq], t, a, parseAdd());
        }
    }
    Expr* parseAdd()
    {
        Expr* a = parseMul();
        while (isOp(O_Plus) || isOp(O_Minus)) {
            const Token& t = cur();
            ++i;
            a = binary(t.id == O_Plus ? B_Add : B_Sub, t, a, parseMul());
        }
        return a;
    }
    Expr* parseMul()
    {
        Expr* a = parseUnary();
        for (;;) {
            const Token& t = cur();
            BinOp op;
            if (isOp(O_Star)) op = B_Mul;
            else if (isOp(O_Slash)) op = B_Div;
            else if (isOp(O_Backslash)) op = B_IDiv;
            else if (isKw(K_Mod)) op = B_Mod;
            else return a;
            ++i;
            a = binary(op, t, a, parseUnary());
        }
    }
    struct DepthGuard {
        Compiler& c;
        DepthGuard(Compiler& cc, const Token& t) : c(cc)
        {
            if (++c.exprDepth > c.limits.maxExpressionDepth / 2)
                c.syntax(5, t);
        }
        ~DepthGuard() { --c.exprDepth; }
    };
    Expr* parseUnary()
    {
        const Token& t = cur();
        if (isOp(O_Minus) || isOp(O_Plus) || isKw(K_Not)) {
            DepthGuard g(*this, t);
            ++i;
            Expr* e = parseUnary();
            if (t.kind == Tok::Kw)
                return logicalNot(t, e);
            if (t.id == O_Minus)
                return negate(t, e);
            if (!bad(e) && !numeric(e->type) && e->type.k != TK::Var)
                return semantic(12, t, info({{"TypeName", typeName(e->type)}, {"Operator", QStringLiteral("+")}}));
            return e;
        }
        return parsePow();
    }
    Expr* parsePow()
    {
        Expr* a = parsePostfix(parsePrimary());
        while (isOp(O_Caret)) {
            const Token& t = cur();
            ++i;
            Expr* b;
            if (isOp(O_Minus)) {
                const Token& m = cur();
                ++i;
                b = negate(m, parsePostfix(parsePrimary()));
            } else {
                b = parsePostfix(parsePrimary());
            }
            a = binary(B_Pow, t, a, b);
        }
        return a;
    }

    Expr* varNode(Sym* s, const Token& t)
    {
        if (s->kind == Sym::Const)
            return s->value;
        if (s->isRef)
            return at<RefGet>(t, s->slot, s->type);
        return at<LocalGet>(t, s->slot, s->type);
    }

    Expr* parsePrimary()
    {
        const Token& t = cur();
        switch (t.kind) {
        case Tok::Int: ++i; return at<ConstI>(t, t.ival);
        case Tok::Dbl: ++i; return at<ConstD>(t, t.dval);
        case Tok::Str: ++i; return at<ConstS>(t, lx.strings[size_t(t.str)]);
        case Tok::Kw:
            if (t.id == K_True || t.id == K_False) {
                ++i;
                return at<ConstB>(t, t.id == K_True);
            }
            if (t.id == K_Nil) {
                ++i;
                return at<ConstNil>(t, Type::of(TK::Nil));
            }
            if (t.id == K_New)
                return parseNew();
            syntax(1, t);
        case Tok::Op:
            if (t.id == O_LParen) {
                DepthGuard g(*this, t);
                ++i;
                Expr* e = parseExpr();
                if (!isOp(O_RParen)) {
                    if (cur().kind == Tok::Eol || cur().kind == Tok::Eof)
                        syntax(101, cur());
                    syntax(1, cur());
                }
                ++i;
                return e;
            }
            syntax(1, t);
        case Tok::Ident: {
            ++i;
            if (Sym* s = lookupLocal(name(t)))
                return varNode(s, t);
            std::vector<Cand> cands = candidates(name(t));
            if (cands.empty()) {
                Expr* e = semantic(11, t, info({{"Name", lx.original(t)}}));
                if (isOp(O_LParen))
                    parseArgList();
                return e;
            }
            std::vector<Arg> args;
            if (isOp(O_LParen))
                args = parseArgList();
            return resolve(cands, args, t, name(t), false);
        }
        default:
            if (t.kind == Tok::Eol && isOp(O_RParen))
                syntax(102, t);
            syntax(1, t);
        }
    }

    Expr* parseNew()
    {
        const Token& nt = cur();
        ++i;
        const Token& ct = cur();
        if (ct.kind != Tok::Ident)
            syntax(1, ct);
        ++i;
        const int cls = excClassFromName(lx.original(ct));
        std::vector<Arg> args;
        if (isOp(O_LParen))
            args = parseArgList();
        if (cls < 0)
            return semantic(63, ct, info({{"Name", lx.original(ct)}, {"TypeName", lx.original(ct)}}));
        if (args.size() > 2)
            return semantic(6, nt, info({{"ArgCount", qint64(args.size())}, {"ParamCount", 2}}));
        Expr* msg = args.size() > 0 ? convert(args[0].e, Type::of(TK::Str), T[size_t(args[0].tok)]) : nullptr;
        Expr* num = args.size() > 1 ? convert(args[1].e, Type::of(TK::Int), T[size_t(args[1].tok)]) : nullptr;
        if ((msg && bad(msg)) || (num && bad(num)))
            return poison(nt);
        return at<NewExc>(nt, cls, msg, num);
    }

    std::vector<Arg> parseArgList()
    {
        // at "("
        const Token& open = cur();
        DepthGuard g(*this, open);
        ++i;
        std::vector<Arg> args;
        if (acceptOp(O_RParen))
            return args;
        for (;;) {
            Arg a;
            a.tok = int(i);
            a.e = parseExpr();
            args.push_back(a);
            if (acceptOp(O_Comma))
                continue;
            if (acceptOp(O_RParen))
                return args;
            if (cur().kind == Tok::Eol || cur().kind == Tok::Eof)
                syntax(101, cur());
            syntax(1, cur());
        }
    }
    std::vector<Arg> parseBareArgs()
    {
        std::vector<Arg> args;
        if (atEol())
            return args;
        for (;;) {
            Arg a;
            a.tok = int(i);
            a.e = parseExpr();
            args.push_back(a);
            if (!acceptOp(O_Comma))
                return args;
        }
    }

    Expr* parsePostfix(Expr* e)
    {
        for (;;) {
            if (isOp(O_LParen) && e->type.k == TK::Arr) {
                const Token& t = cur();
                std::vector<Arg> idx = parseArgList();
                if (idx.size() != 1) {
                    e = semantic(idx.empty() ? 17 : 18, t);
                    continue;
                }
                Expr* k = indexExpr(idx[0]);
                if (bad(k)) {
                    e = poison(t);
                    continue;
                }
                auto* lg = dynamic_cast<LocalGet*>(e);
                e = checkDepth(at<ArrGet>(t, e, k, lg ? lg->slot : -1), t);
                continue;
            }
            if (isOp(O_LParen) && !bad(e)) {
                semantic(16, cur());
                parseArgList();
                e = poison(cur());
                continue;
            }
            if (!isOp(O_Dot))
                return e;
            ++i;
            const Token& m = cur();
            if (m.kind != Tok::Ident && m.kind != Tok::Kw)
                syntax(1, m);
            ++i;
            e = member(e, m, false);
        }
    }
    Expr* indexExpr(const Arg& a)
    {
        const Token& t = T[size_t(a.tok)];
        if (bad(a.e))
            return a.e;
        if (a.e->type.k != TK::Int && a.e->type.k != TK::Dbl && a.e->type.k != TK::Var)
            return semantic(14, t);
        return convert(a.e, Type::of(TK::Int), t);
    }

    // obj.Name [args]: exception members, or a built-in called with obj first.
    Expr* member(Expr* obj, const Token& m, bool statement)
    {
        const std::string_view n = name(m);
        if (obj->type.k == TK::Exc) {
            ExcMember w;
            if (n == "message") w = M_Message;
            else if (n == "reason") w = M_Reason;
            else if (n == "errornumber") w = M_ErrorNumber;
            else if (n == "stack") w = M_Stack;
            else return semantic(11, m, info({{"Name", lx.original(m)}, {"TypeName", typeName(obj->type)}}));
            return at<ExcGet>(m, obj, w);
        }
        std::vector<Cand> cands;
        for (int k : findBuiltins(n)) {
            Cand c;
            c.kind = 2;
            c.b = &builtins()[size_t(k)];
            cands.push_back(c);
        }
        std::vector<Arg> args;
        if (isOp(O_LParen))
            args = parseArgList();
        else if (statement)
            args = parseBareArgs();
        if (bad(obj))
            return poison(m);
        if (cands.empty())
            return semantic(11, m, info({{"Name", lx.original(m)}, {"TypeName", typeName(obj->type)}}));
        Arg self;
        self.e = obj;
        self.tok = int(&m - T.data());
        args.insert(args.begin(), self);
        return resolve(cands, args, m, n, statement);
    }

    // ---- calls ---------------------------------------------------------------------
    std::vector<Cand> candidates(std::string_view n)
    {
        std::vector<Cand> out;
        if (auto* fs = lookupFuncs(n))
            for (FuncInfo* f : *fs) {
                Cand c;
                c.kind = 0;
                c.fn = f;
                out.push_back(c);
            }
        if (binding)
            for (int k : binding->find(n)) {
                Cand c;
                c.kind = 1;
                c.m = &binding->methods()[size_t(k)];
                out.push_back(c);
            }
        for (int k : findBuiltins(n)) {
            Cand c;
            c.kind = 2;
            c.b = &builtins()[size_t(k)];
            out.push_back(c);
        }
        return out;
    }

    struct Sig {
        int minArgs = 0, maxArgs = 0;
        std::vector<Type> params;
        std::vector<bool> byRef;
        Type ret;
        bool ok = true;  // false: a parameter kind that the arguments cannot give
    };
    Sig signature(const Cand& c, const std::vector<Arg>& args) const
    {
        Sig s;
        if (c.kind == 0) {
            for (const Param& p : c.fn->params) {
                s.params.push_back(p.type);
                s.byRef.push_back(p.byRef);
                if (!p.def)
                    ++s.minArgs;
            }
            s.maxArgs = int(c.fn->params.size());
            s.ret = c.fn->ret;
        } else if (c.kind == 1) {
            for (TK k : c.m->params) {
                s.params.push_back(Type::of(k));
                s.byRef.push_back(false);
            }
            s.minArgs = s.maxArgs = int(c.m->params.size());
            s.ret = Type::of(c.m->result);
        } else {
            const Builtin& b = *c.b;
            s.minArgs = b.minArgs;
            s.maxArgs = b.variadic ? 1 << 20 : int(b.params.size());
            const size_t n = std::max(args.size(), b.params.size());
            const Type first = args.empty() ? Type::of(TK::Err) : args[0].e->type;
            for (size_t k = 0; k < n && k < size_t(s.maxArgs); ++k) {
                const PK pk = b.params[std::min(k, b.params.size() - 1)];
                const Type at = k < args.size() ? args[k].e->type : Type::of(TK::Err);
                Type t;
                switch (pk) {
                case PK::Int: t = Type::of(TK::Int); break;
                case PK::Dbl: t = Type::of(TK::Dbl); break;
                case PK::Bool: t = Type::of(TK::Bool); break;
                case PK::Str: t = Type::of(TK::Str); break;
                case PK::Var: t = Type::of(TK::Var); break;
                case PK::StrArr: t = Type::arr(TK::Str); break;
                case PK::AnyArr:
                    t = at;
                    if (at.k != TK::Arr && at.k != TK::Err) s.ok = false;
                    break;
                case PK::Elem:
                    if (first.k == TK::Arr) t = first.elem();
                    else { t = Type::of(TK::Err); if (first.k != TK::Err) s.ok = false; }
                    break;
                case PK::Any:
                    t = at;
                    if (at.k == TK::Void) s.ok = false;
                    break;
                }
                s.params.push_back(t);
                s.byRef.push_back(false);
            }
            s.ret = b.ret;
            if (b.ret.k == TK::Err)
                s.ret = first.k == TK::Arr ? first.elem() : Type::of(TK::Err);
        }
        return s;
    }

    Expr* resolve(const std::vector<Cand>& cands, std::vector<Arg>& args, const Token& t, std::string_view n,
                  bool statement)
    {
        for (const Arg& a : args)
            if (bad(a.e))
                return poison(t);
        const int argc = int(args.size());
        if (cands.size() == 1 && cands[0].kind == 2 && std::string_view(cands[0].b->name) == "array")
            return arrayLiteral(*cands[0].b, args, t);
        struct Fit {
            size_t c;
            Sig s;
            int cost;
        };
        std::vector<Fit> fits;
        int countOk = 0;
        int minAll = 1 << 30, maxAll = -1;
        int firstBad = -1;
        for (size_t k = 0; k < cands.size(); ++k) {
            Sig s = signature(cands[k], args);
            minAll = std::min(minAll, s.minArgs);
            maxAll = std::max(maxAll, s.maxArgs);
            if (argc < s.minArgs || argc > s.maxArgs)
                continue;
            ++countOk;
            int total = s.ok ? 0 : -1;
            for (int a = 0; a < argc && total >= 0; ++a) {
                const int c = cost(args[size_t(a)].e->type, s.params[size_t(a)]);
                if (c < 0 || (s.byRef[size_t(a)] && args[size_t(a)].e->type != s.params[size_t(a)])) {
                    if (firstBad < 0)
                        firstBad = a;
                    total = -1;
                } else {
                    total += c;
                }
            }
            if (total >= 0)
                fits.push_back({k, std::move(s), total});
        }
        if (fits.empty()) {
            if (countOk == 0) {
                if (argc > maxAll)
                    return semantic(6, t, info({{"ArgCount", argc}, {"ParamCount", maxAll}, {"Name", lx.original(t)}}));
                if (argc < minAll)
                    return semantic(7, t, info({{"ArgCount", argc}, {"ParamCount", minAll}, {"Name", lx.original(t)}}));
                return semantic(9, t, info({{"Name", lx.original(t)}}));
            }
            if (cands.size() == 1 && firstBad >= 0) {
                Sig s = signature(cands[0], args);
                const Arg& a = args[size_t(firstBad)];
                return semantic(2, T[size_t(a.tok)],
                                info({{"FirstType", typeName(s.params[size_t(firstBad)])},
                                      {"SecondType", typeName(a.e->type)}}));
            }
            return semantic(9, t, info({{"Name", lx.original(t)}}));
        }
        size_t best = 0;
        for (size_t k = 1; k < fits.size(); ++k)
            if (fits[k].cost < fits[best].cost)
                best = k;
        // A script's own function hides a built-in or context method that fits
        // as well; between the context and the built-ins a tie is ambiguous.
        int ties = 0, scriptTies = 0;
        size_t scriptBest = best;
        for (size_t k = 0; k < fits.size(); ++k)
            if (fits[k].cost == fits[best].cost) {
                ++ties;
                if (cands[fits[k].c].kind == 0) {
                    ++scriptTies;
                    scriptBest = k;
                }
            }
        if (scriptTies == 1)
            best = scriptBest;
        else if (ties > 1)
            return semantic(24, t, info({{"Name", lx.original(t)}}));
        const Cand& c = cands[fits[best].c];
        const Sig& s = fits[best].s;
        if (statement && c.kind == 2 && c.b->pure)
            semantic(31, t);
        return buildCall(c, s, args, t, n);
    }

    Expr* buildCall(const Cand& c, const Sig& s, std::vector<Arg>& args, const Token& t, std::string_view)
    {
        const int argc = int(args.size());
        if (c.kind == 0) {
            const int np = int(c.fn->params.size());
            Expr** av = A.array<Expr*>(size_t(np));
            ArgRef* refs = A.array<ArgRef>(size_t(np));
            for (int k = 0; k < np; ++k) {
                const Param& p = c.fn->params[size_t(k)];
                if (k >= argc) {
                    av[k] = p.def;
                    continue;
                }
                const Arg& a = args[size_t(k)];
                if (p.byRef) {
                    auto* v = dynamic_cast<VarRef*>(a.e);
                    if (!v)
                        return semantic(21, T[size_t(a.tok)]);
                    refs[k].slot = v->slot;
                    refs[k].isRef = v->isRef;
                    av[k] = a.e;
                    continue;
                }
                av[k] = convert(a.e, p.type, T[size_t(a.tok)]);
                if (bad(av[k]))
                    return poison(t);
            }
            return at<CallScript>(t, c.fn, av, refs, np);
        }
        Expr** av = A.array<Expr*>(size_t(argc));
        int depth = 1;
        for (int k = 0; k < argc; ++k) {
            av[k] = convert(args[size_t(k)].e, s.params[size_t(k)], T[size_t(args[size_t(k)].tok)]);
            if (bad(av[k]))
                return poison(t);
            depth = std::max(depth, av[k]->depth + 1);
        }
        Expr* r;
        if (c.kind == 1) {
            r = at<CallCtx>(t, c.m, av, argc);
            r->type = s.ret;
        } else {
            r = at<CallBuiltin>(t, c.b->fn, av, argc, s.ret);
        }
        r->depth = depth;
        return checkDepth(r, t);
    }

    Expr* arrayLiteral(const Builtin& b, std::vector<Arg>& args, const Token& t)
    {
        if (args.empty())
            return semantic(7, t, info({{"ArgCount", 0}, {"ParamCount", 1}, {"Name", lx.original(t)}}));
        Type et = args[0].e->type;
        for (const Arg& a : args)
            if (a.e->type.k == TK::Dbl && et.k == TK::Int)
                et = Type::of(TK::Dbl);
        if (et.k == TK::Nil || et.k == TK::Arr || et.k == TK::Void)
            return semantic(129, t);
        Expr** av = A.array<Expr*>(args.size());
        for (size_t k = 0; k < args.size(); ++k) {
            av[k] = convert(args[k].e, et, T[size_t(args[k].tok)]);
            if (bad(av[k]))
                return poison(t);
        }
        return at<CallBuiltin>(t, b.fn, av, int(args.size()), Type::arr(et.k, et.cls));
    }

    // ---- statements --------------------------------------------------------------------
    bool isTerminator() const
    {
        if (cur().kind != Tok::Kw)
            return false;
        switch (cur().id) {
        case K_End: case K_Else: case K_ElseIf: case K_Next: case K_Wend: case K_Loop: case K_Case:
        case K_Catch: case K_Finally:
            return true;
        default:
            return false;
        }
    }
    bool startsFunction() const
    {
        size_t k = i;
        while (T[k].kind == Tok::Kw && (T[k].id == K_Public || T[k].id == K_Private || T[k].id == K_Protected ||
                                        T[k].id == K_Global))
            ++k;
        return T[k].kind == Tok::Kw && (T[k].id == K_Sub || T[k].id == K_Function);
    }

    Block* parseBody()
    {
        std::vector<Stmt*> v;
        while (cur().kind != Tok::Eof && !isTerminator()) {
            if (startsFunction())
                syntax(1, cur());
            if (Stmt* s = parseStatement())
                v.push_back(s);
        }
        return makeBlock(v);
    }

    Stmt* parseStatement()
    {
        const Token& t = cur();
        if (t.kind == Tok::Eol) {
            ++i;
            return nullptr;
        }
        if (t.kind == Tok::Kw) {
            switch (t.id) {
            case K_Dim: case K_Var: return parseDim();
            case K_Const: return parseConst();
            case K_If: return parseIf();
            case K_For: return parseFor();
            case K_While: return parseWhile();
            case K_Do: return parseDo();
            case K_Select: return parseSelect();
            case K_Try: return parseTry();
            case K_Raise: return parseRaise();
            case K_Return: return parseReturn();
            case K_Exit: return parseExit();
            case K_Continue: return parseContinue();
            case K_Redim: return parseRedim();
            case K_Call: {
                ++i;
                const Token& n = cur();
                if (n.kind != Tok::Ident)
                    syntax(1, n);
                Stmt* s = parseCallStatement(n, true);
                expectEol();
                return s;
            }
            default: syntax(1, t);
            }
        }
        if (t.kind != Tok::Ident)
            syntax(1, t);
        Stmt* s = parseIdentStatement();
        expectEol();
        return s;
    }

    Stmt* parseIdentStatement()
    {
        const Token& t = cur();
        Sym* s = lookupLocal(name(t));
        if (!s)
            return parseCallStatement(t, false);
        ++i;
        if (s->kind == Sym::Const) {
            if (isOp(O_Eq)) {
                semantic(115, t);
                skipLine();
                return nullptr;
            }
            syntax(1, cur());
        }
        Expr* target = varNode(s, t);
        if (isOp(O_LParen)) {
            const Token& lp = cur();
            if (s->type.k != TK::Arr) {
                semantic(16, lp);
                skipLine();
                return nullptr;
            }
            std::vector<Arg> idx = parseArgList();
            if (isOp(O_Dot)) {
                // a(i).Member ...
                Expr* e = at<ArrGet>(lp, target, idx.size() == 1 ? indexExpr(idx[0]) : poison(lp),
                                     s->isRef ? -1 : s->slot);
                return memberStatement(e);
            }
            if (!acceptOp(O_Eq))
                syntax(1, cur());
            const Token& eq = cur();
            Expr* val = parseExpr();
            if (idx.size() != 1) {
                semantic(idx.empty() ? 17 : 18, lp);
                return nullptr;
            }
            Expr* k = indexExpr(idx[0]);
            val = convert(val, s->type.elem(), eq);
            if (bad(k) || bad(val))
                return nullptr;
            return stmt<ArrSet>(t, target, k, val, s->isRef ? -1 : s->slot);
        }
        if (isOp(O_Dot))
            return memberStatement(target);
        if (!acceptOp(O_Eq))
            syntax(1, cur());
        const Token& eq = cur();  // a mismatch is reported at the value
        Expr* val = parseExpr();
        if (bad(val))
            return nullptr;
        if (s->type.k == TK::Str) {
            // s = s + a + b: append in place instead of copying s each time
            std::vector<Expr*> parts;
            Expr* left = val;
            while (auto* cs = dynamic_cast<ConcatS*>(left)) {
                parts.push_back(cs->b);
                left = cs->a;
            }
            auto* v = dynamic_cast<VarRef*>(left);
            if (!parts.empty() && v && v->slot == s->slot && v->isRef == s->isRef) {
                std::reverse(parts.begin(), parts.end());
                return stmt<AppendStr>(t, s->slot, s->isRef, arr(parts), int(parts.size()));
            }
        }
        val = convert(val, s->type, eq);
        if (bad(val))
            return nullptr;
        if (!s->isRef && s->type.k == TK::Int)
            return stmt<AssignLocalI>(t, s->slot, val);
        if (!s->isRef && s->type.k == TK::Dbl)
            return stmt<AssignLocalD>(t, s->slot, val);
        return stmt<Assign>(t, s->slot, s->isRef, s->type.k, val);
    }

    // target.Member = value, or target.Method args
    Stmt* memberStatement(Expr* target)
    {
        ++i;  // "."
        const Token& m = cur();
        if (m.kind != Tok::Ident && m.kind != Tok::Kw)
            syntax(1, m);
        ++i;
        if (target->type.k == TK::Exc && isOp(O_Eq)) {
            const Token& eq = cur();
            ++i;
            Expr* val = parseExpr();
            const std::string_view n = name(m);
            ExcMember w;
            Type vt;
            if (n == "message") { w = M_Message; vt = Type::of(TK::Str); }
            else if (n == "errornumber") { w = M_ErrorNumber; vt = Type::of(TK::Int); }
            else {
                semantic(70, m);
                return nullptr;
            }
            val = convert(val, vt, eq);
            if (bad(val))
                return nullptr;
            return stmt<ExcSet>(m, target, w, val);
        }
        Expr* e = member(target, m, true);
        while (isOp(O_Dot)) {
            ++i;
            const Token& m2 = cur();
            if (m2.kind != Tok::Ident && m2.kind != Tok::Kw)
                syntax(1, m2);
            ++i;
            e = member(e, m2, true);
        }
        if (bad(e))
            return nullptr;
        return stmt<ExprStmt>(m, e);
    }

    Stmt* parseCallStatement(const Token& t, bool viaCall)
    {
        ++i;
        std::vector<Cand> cands = candidates(name(t));
        std::vector<Arg> args;
        if (isOp(O_LParen)) {
            // "F (a) + b, c": the parentheses belong to the first argument.
            const size_t open = i;
            const int before = errorCount;
            args = parseArgList();
            if (!atEol() && !isOp(O_Dot) && !isOp(O_Eq) && errorCount == before) {
                i = open;
                args = parseBareArgs();
            }
        } else if (!atEol() && !isOp(O_Dot) && !isOp(O_Eq)) {
            args = parseBareArgs();
        }
        if (cands.empty()) {
            semantic(11, t, info({{"Name", lx.original(t)}}));
            skipLine();
            return nullptr;
        }
        if (isOp(O_Eq)) {
            syntax(1, cur());
        }
        Expr* e = resolve(cands, args, t, name(t), !viaCall);
        if (isOp(O_Dot) && !bad(e)) {
            // F(x).Method ...
            return memberStatement(e);
        }
        if (bad(e))
            return nullptr;
        return stmt<ExprStmt>(t, e);
    }

    Stmt* defaultInit(const Token& t, const Sym& s)
    {
        Expr* v;
        switch (s.type.k) {
        case TK::Int: v = at<ConstI>(t, 0); break;
        case TK::Dbl: v = at<ConstD>(t, 0.0); break;
        case TK::Bool: v = at<ConstB>(t, false); break;
        case TK::Str: v = at<ConstS>(t, QByteArray()); break;
        case TK::Arr: return stmt<NewArray>(t, s.slot, false, s.type, nullptr, false);
        default: v = at<ConstNil>(t, s.type); break;
        }
        return stmt<Assign>(t, s.slot, false, s.type.k, v);
    }

    Stmt* parseDim()
    {
        const Token& dimTok = cur();
        ++i;
        std::vector<Stmt*> inits;
        for (;;) {
            struct Decl {
                int tok;
                bool isArray;
                Expr* ub;
            };
            std::vector<Decl> names;
            for (;;) {
                const Token& n = cur();
                if (n.kind != Tok::Ident)
                    syntax(1, n);
                ++i;
                Decl d{int(&n - T.data()), false, nullptr};
                if (isOp(O_LParen)) {
                    d.isArray = true;
                    std::vector<Arg> ub = parseArgList();
                    if (ub.size() > 1) {
                        semantic(18, n);
                    } else if (ub.size() == 1) {
                        d.ub = indexExpr(ub[0]);
                    }
                }
                names.push_back(d);
                if (!acceptOp(O_Comma))
                    break;
            }
            if (!acceptKw(K_As))
                syntax(1, cur());
            const bool isNew = acceptKw(K_New);
            const Token& typeTok = cur();
            Type ty = parseType();
            Expr* newArgsMsg = nullptr;
            if (isNew) {
                if (ty.k != TK::Exc && ty.k != TK::Err) {
                    semantic(66, typeTok);
                    ty = Type::of(TK::Err);
                }
                if (isOp(O_LParen)) {
                    std::vector<Arg> a = parseArgList();
                    if (!a.empty())
                        newArgsMsg = convert(a[0].e, Type::of(TK::Str), T[size_t(a[0].tok)]);
                }
            }
            Expr* init = nullptr;
            size_t initTok = i;
            if (acceptOp(O_Eq)) {
                initTok = i;
                init = parseExpr();
                if (names.size() > 1)
                    semantic(125, T[initTok]);
            }
            const Token& eqTok = init ? T[size_t(initTok)] : cur();
            for (const Decl& d : names) {
                const Token& nt = T[size_t(d.tok)];
                Sym s;
                s.type = d.isArray && ty.k != TK::Err ? Type::arr(ty.k, ty.cls) : ty;
                if (d.isArray && ty.k == TK::Arr) {
                    semantic(129, typeTok);
                    s.type = Type::of(TK::Err);
                }
                s.slot = newSlot();
                if (!declare(nt, s))
                    continue;
                if (s.type.k == TK::Err)
                    continue;
                if (d.isArray && init && !d.ub) {
                    Expr* v = convert(init, s.type, eqTok);
                    if (!bad(v))
                        inits.push_back(stmt<Assign>(nt, s.slot, false, s.type.k, v));
                } else if (d.isArray) {
                    if (d.ub && bad(d.ub))
                        continue;
                    inits.push_back(stmt<NewArray>(nt, s.slot, false, s.type, d.ub, false));
                    if (init)
                        semantic(19, eqTok);
                } else if (isNew) {
                    Expr* ne = at<NewExc>(typeTok, s.type.cls, newArgsMsg && !bad(newArgsMsg) ? newArgsMsg : nullptr, nullptr);
                    inits.push_back(stmt<Assign>(nt, s.slot, false, s.type.k, ne));
                } else if (init) {
                    Expr* v = convert(init, s.type, eqTok);
                    if (!bad(v))
                        inits.push_back(stmt<Assign>(nt, s.slot, false, s.type.k, v));
                } else {
                    inits.push_back(defaultInit(nt, s));
                }
            }
            if (!acceptOp(O_Comma))
                break;
        }
        expectEol();
        if (inits.size() == 1)
            return inits[0];
        Block* b = makeBlock(inits);
        b->line = dimTok.line;
        return b;
    }

    Stmt* parseConst()
    {
        ++i;
        const Token& n = cur();
        if (n.kind != Tok::Ident)
            syntax(1, n);
        ++i;
        Type ty = Type::of(TK::Err);
        bool typed = false;
        if (acceptKw(K_As)) {
            ty = parseType();
            typed = true;
        }
        const Token& eq = cur();
        if (!acceptOp(O_Eq))
            syntax(1, eq);
        Expr* v = parseExpr();
        expectEol();
        if (bad(v))
            return nullptr;
        if (!v->constant) {
            semantic(88, eq);
            return nullptr;
        }
        if (typed)
            v = convert(v, ty, eq);
        v = fold(v, eq);
        if (bad(v))
            return nullptr;
        Sym s;
        s.kind = Sym::Const;
        s.type = v->type;
        s.value = v;
        const bool global = st.fn == &P.main && st.scopes.size() == 1;
        declare(n, s, global);
        return nullptr;
    }

    Stmt* inlineStatement()
    {
        ++inlineIf;
        Stmt* s = nullptr;
        const Token& t = cur();
        if (t.kind == Tok::Kw && t.id == K_Call) {
            ++i;
            s = parseCallStatement(cur(), true);
        } else if (t.kind == Tok::Kw) {
            switch (t.id) {
            case K_Return: s = parseReturnNoEol(); break;
            case K_Exit: s = parseExitNoEol(); break;
            case K_Continue: s = parseContinueNoEol(); break;
            case K_Raise: s = parseRaiseNoEol(); break;
            case K_Redim: s = parseRedimNoEol(); break;
            default: syntax(1, t);  // block statements and declarations need lines of their own
            }
        } else if (t.kind == Tok::Ident) {
            s = parseIdentStatement();
        } else {
            syntax(1, t);
        }
        --inlineIf;
        return s;
    }

    Block* single(Stmt* s)
    {
        std::vector<Stmt*> v;
        if (s)
            v.push_back(s);
        return makeBlock(v);
    }

    Stmt* parseIf()
    {
        const Token& ifTok = cur();
        ++i;
        if (atEol())
            syntax(72, cur());
        const Token& ct = cur();
        Expr* c = condition(parseExpr(), ct);
        if (!acceptKw(K_Then))
            syntax(86, cur());
        if (!atEol()) {
            // one-line If
            Stmt* thenS = inlineStatement();
            Stmt* elseS = nullptr;
            bool hasElse = false;
            if (acceptKw(K_Else)) {
                hasElse = true;
                elseS = inlineStatement();
            }
            expectEol();
            Expr** conds = A.array<Expr*>(1);
            Block** blocks = A.array<Block*>(1);
            conds[0] = c;
            Block* tb = single(thenS);
            tb->line = ifTok.line;
            blocks[0] = tb;
            return stmt<IfStmt>(ifTok, conds, blocks, 1, hasElse ? single(elseS) : nullptr);
        }
        expectEol();
        enterBlock(ifTok);
        std::vector<Expr*> conds{c};
        std::vector<Block*> blocks;
        pushScope();
        blocks.push_back(parseBody());
        popScope();
        Block* elseBlock = nullptr;
        for (;;) {
            if (isKw(K_ElseIf) || (isKw(K_Else) && peek().kind == Tok::Kw && peek().id == K_If)) {
                i += isKw(K_ElseIf) ? 1 : 2;
                if (atEol())
                    syntax(147, cur());
                const Token& et = cur();
                conds.push_back(condition(parseExpr(), et));
                if (!acceptKw(K_Then))
                    syntax(86, cur());
                expectEol();
                pushScope();
                blocks.push_back(parseBody());
                popScope();
                continue;
            }
            if (isKw(K_Else)) {
                ++i;
                expectEol();
                pushScope();
                elseBlock = parseBody();
                popScope();
            }
            break;
        }
        if (!(isKw(K_End) && peek().kind == Tok::Kw && peek().id == K_If))
            syntax(95, ifTok);
        i += 2;
        expectEol();
        leaveBlock();
        return stmt<IfStmt>(ifTok, arr(conds), arr(blocks), int(conds.size()), elseBlock);
    }

    Stmt* parseFor()
    {
        const Token& forTok = cur();
        ++i;
        if (acceptKw(K_Each))
            return parseForEach(forTok);
        const Token& vt = cur();
        if (vt.kind != Tok::Ident)
            syntax(157, vt);
        ++i;
        pushScope();
        Sym* s = nullptr;
        Sym local;
        if (acceptKw(K_As)) {
            local.type = parseType();
            local.slot = newSlot();
            if (declare(vt, local))
                s = &st.scopes.back().back().second;
        } else {
            s = lookupLocal(name(vt));
            if (!s)
                semantic(11, vt, info({{"Name", lx.original(vt)}}));
        }
        bool ok = s != nullptr;
        if (s && (s->kind != Sym::Var || (s->type.k != TK::Int && s->type.k != TK::Dbl))) {
            if (s->type.k != TK::Err)
                semantic(2, vt, info({{"FirstType", QStringLiteral("Integer")}, {"SecondType", typeName(s->type)}}));
            ok = false;
        }
        if (!acceptOp(O_Eq))
            syntax(1, cur());
        const Token& ft = cur();
        Expr* from = parseExpr();
        const bool down = isKw(K_DownTo);
        if (!acceptKw(K_To) && !acceptKw(K_DownTo))
            syntax(1, cur());
        const Token& tt = cur();
        Expr* to = parseExpr();
        Expr* step = nullptr;
        const Token& stt = cur();
        if (acceptKw(K_Step))
            step = parseExpr();
        expectEol();
        ForNum* f = stmt<ForNum>(forTok);
        if (ok) {
            f->slot = s->slot;
            f->isRef = s->isRef;
            f->isDbl = s->type.k == TK::Dbl;
            const Type ct = s->type;
            from = convert(from, ct, ft);
            to = convert(to, ct, tt);
            if (step)
                step = convert(step, ct, stt);
            ok = !bad(from) && !bad(to) && !(step && bad(step));
        }
        f->down = down;
        f->from = from;
        f->to = to;
        f->step = step;
        f->id = nextLoopId++;
        enterBlock(forTok);
        st.loops.push_back({K_For, f->id});
        pushScope();
        f->body = parseBody();
        popScope();
        st.loops.pop_back();
        if (!isKw(K_Next))
            syntax(97, forTok);
        ++i;
        if (cur().kind == Tok::Ident) {
            if (name(cur()) != name(vt))
                semantic(47, cur(), info({{"TrailingVariable", lx.original(cur())}, {"LoopVariable", lx.original(vt)}}));
            ++i;
        }
        expectEol();
        leaveBlock();
        popScope();
        return ok ? f : nullptr;
    }

    Stmt* parseForEach(const Token& forTok)
    {
        const Token& vt = cur();
        if (vt.kind != Tok::Ident)
            syntax(1, vt);
        ++i;
        pushScope();
        Sym* s = nullptr;
        bool declared = false;
        Type declType;
        if (acceptKw(K_As)) {
            declType = parseType();
            declared = true;
        } else {
            s = lookupLocal(name(vt));
            if (!s)
                semantic(11, vt, info({{"Name", lx.original(vt)}}));
        }
        if (!acceptKw(K_In))
            syntax(1, cur());
        const Token& at0 = cur();
        Expr* a = parseExpr();
        expectEol();
        bool ok = !bad(a);
        if (ok && a->type.k != TK::Arr) {
            semantic(16, at0);
            ok = false;
        }
        if (declared) {
            Sym local;
            local.type = declType;
            local.slot = newSlot();
            if (declare(vt, local))
                s = &st.scopes.back().back().second;
        }
        if (ok && s) {
            const Type et = a->type.elem();
            const Type vtT = s->type;
            const bool fits = s->kind == Sym::Var &&
                              (vtT == et || vtT.k == TK::Var || (numeric(vtT) && numeric(et)) ||
                               (vtT.k == TK::Exc && et.k == TK::Exc && vtT.cls == EX_Runtime));
            if (!fits && vtT.k != TK::Err) {
                semantic(2, vt, info({{"FirstType", typeName(vtT)}, {"SecondType", typeName(et)}}));
                ok = false;
            }
        } else {
            ok = false;
        }
        ForEach* f = stmt<ForEach>(forTok);
        f->id = nextLoopId++;
        if (ok) {
            f->slot = s->slot;
            f->isRef = s->isRef;
            f->k = s->type.k;
            f->elem = a->type.e;
            f->arr = a;
        }
        enterBlock(forTok);
        st.loops.push_back({K_For, f->id});
        pushScope();
        f->body = parseBody();
        popScope();
        st.loops.pop_back();
        if (!isKw(K_Next))
            syntax(97, forTok);
        ++i;
        if (cur().kind == Tok::Ident) {
            if (name(cur()) != name(vt))
                semantic(47, cur(), info({{"TrailingVariable", lx.original(cur())}, {"LoopVariable", lx.original(vt)}}));
            ++i;
        }
        expectEol();
        leaveBlock();
        popScope();
        return ok ? f : nullptr;
    }

    Stmt* parseWhile()
    {
        const Token& wt = cur();
        ++i;
        if (atEol())
            syntax(158, cur());
        const Token& ct = cur();
        Expr* c = condition(parseExpr(), ct);
        expectEol();
        WhileStmt* w = stmt<WhileStmt>(wt);
        w->id = nextLoopId++;
        w->cond = c;
        enterBlock(wt);
        st.loops.push_back({K_While, w->id});
        pushScope();
        w->body = parseBody();
        popScope();
        st.loops.pop_back();
        if (!isKw(K_Wend))
            syntax(98, wt);
        ++i;
        expectEol();
        leaveBlock();
        return w;
    }

    Stmt* parseDo()
    {
        const Token& dt = cur();
        ++i;
        DoStmt* d = stmt<DoStmt>(dt);
        d->id = nextLoopId++;
        if (isKw(K_While) || isKw(K_Until)) {
            d->preUntil = isKw(K_Until);
            ++i;
            const Token& ct = cur();
            if (atEol())
                syntax(158, ct);
            d->pre = condition(parseExpr(), ct);
        }
        expectEol();
        enterBlock(dt);
        st.loops.push_back({K_Do, d->id});
        pushScope();
        d->body = parseBody();
        popScope();
        st.loops.pop_back();
        if (!isKw(K_Loop))
            syntax(100, dt);
        ++i;
        if (isKw(K_While) || isKw(K_Until)) {
            d->postUntil = isKw(K_Until);
            ++i;
            const Token& ct = cur();
            if (atEol())
                syntax(158, ct);
            d->post = condition(parseExpr(), ct);
        }
        expectEol();
        leaveBlock();
        return d;
    }

    Stmt* parseSelect()
    {
        const Token& stTok = cur();
        ++i;
        if (!acceptKw(K_Case))
            syntax(1, cur());
        const Token& subjTok = cur();
        Expr* subj = parseExpr();
        expectEol();
        enterBlock(stTok);
        bool ok = !bad(subj) && subj->type.k != TK::Void;
        if (!bad(subj) && subj->type.k == TK::Void) {
            semantic(67, subjTok);
        }
        const int slot = newSlot();
        Type stype = ok ? subj->type : Type::of(TK::Err);
        SelectStmt* s = stmt<SelectStmt>(stTok);
        s->init = stmt<Assign>(stTok, slot, false, stype.k, subj);
        std::vector<Expr*> tests;
        std::vector<Stmt*> blocks;
        while (cur().kind == Tok::Eol)
            ++i;
        bool sawElse = false;
        while (isKw(K_Case)) {
            const Token& caseTok = cur();
            ++i;
            if (isKw(K_Else)) {
                ++i;
                expectEol();
                if (sawElse)
                    semantic(90, caseTok);
                sawElse = true;
                pushScope();
                s->elseBlock = parseBody();
                popScope();
                continue;
            }
            if (sawElse)
                semantic(90, caseTok);
            Expr* test = nullptr;
            for (;;) {
                const Token& it = cur();
                Expr* one;
                Expr* subjRead = at<LocalGet>(it, slot, stype);
                if (acceptKw(K_Is)) {
                    const Token& opT = cur();
                    if (opT.kind != Tok::Op || opT.id < O_Eq || opT.id > O_Ge)
                        syntax(1, opT);
                    ++i;
                    static const BinOp ops[] = {B_Eq, B_Ne, B_Lt, B_Gt, B_Le, B_Ge};
                    Expr* v = parseAdd();
                    one = ok ? binary(ops[opT.id - O_Eq], opT, subjRead, v) : poison(opT);
                } else {
                    Expr* v = parseExpr();
                    if (acceptKw(K_To)) {
                        const Token& toT = T[i - 1];
                        Expr* hi = parseExpr();
                        if (ok) {
                            Expr* lo = binary(B_Ge, it, subjRead, v);
                            Expr* up = binary(B_Le, toT, at<LocalGet>(it, slot, stype), hi);
                            one = binary(B_And, toT, lo, up);
                        } else {
                            one = poison(it);
                        }
                    } else {
                        one = ok ? binary(B_Eq, it, subjRead, v) : poison(it);
                    }
                }
                if (!bad(one) && one->type.k == TK::Var)
                    one = condition(one, it);
                test = test ? binary(B_Or, it, test, one) : one;
                if (!acceptOp(O_Comma))
                    break;
            }
            expectEol();
            pushScope();
            Block* b = parseBody();
            popScope();
            if (!sawElse) {
                tests.push_back(test);
                blocks.push_back(b);
            }
        }
        if (!(isKw(K_End) && peek().kind == Tok::Kw && peek().id == K_Select)) {
            if (cur().kind != Tok::Eof && !isTerminator())
                syntax(1, cur());
            syntax(96, stTok);
        }
        i += 2;
        expectEol();
        leaveBlock();
        bool allOk = ok;
        for (Expr* e : tests)
            if (!e || bad(e))
                allOk = false;
        if (!allOk)
            return nullptr;
        s->tests = arr(tests);
        s->blocks = arr(blocks);
        s->n = int(tests.size());
        return s;
    }

    Stmt* parseTry()
    {
        const Token& tt = cur();
        ++i;
        expectEol();
        enterBlock(tt);
        TryStmt* t = stmt<TryStmt>(tt);
        pushScope();
        t->body = parseBody();
        popScope();
        std::vector<CatchClause> catches;
        while (isKw(K_Catch)) {
            ++i;
            CatchClause c;
            pushScope();
            if (cur().kind == Tok::Ident) {
                const Token& vt = cur();
                ++i;
                Type ty = Type::exc(EX_Runtime);
                if (acceptKw(K_As)) {
                    const Token& tyTok = cur();
                    ty = parseType();
                    if (ty.k != TK::Exc && ty.k != TK::Err) {
                        semantic(63, tyTok, info({{"Name", lx.original(tyTok)}, {"TypeName", lx.original(tyTok)}}));
                        ty = Type::of(TK::Err);
                    }
                }
                c.cls = ty.k == TK::Exc ? ty.cls : -1;
                Sym s;
                s.type = ty;
                s.slot = newSlot();
                if (declare(vt, s))
                    c.slot = s.slot;
            }
            expectEol();
            c.body = parseBody();
            popScope();
            catches.push_back(c);
        }
        t->fin = nullptr;
        if (isKw(K_Finally)) {
            ++i;
            expectEol();
            pushScope();
            t->fin = parseBody();
            popScope();
        }
        if (!(isKw(K_End) && peek().kind == Tok::Kw && peek().id == K_Try))
            syntax(99, tt);
        i += 2;
        expectEol();
        leaveBlock();
        t->n = int(catches.size());
        t->catches = A.array<CatchClause>(catches.size());
        std::copy(catches.begin(), catches.end(), t->catches);
        return t;
    }

    Stmt* parseRaiseNoEol()
    {
        const Token& rt = cur();
        ++i;
        const Token& et = cur();
        Expr* e = parseExpr();
        if (bad(e))
            return nullptr;
        if (e->type.k != TK::Exc) {
            semantic(35, et, info({{"FirstType", QStringLiteral("RuntimeException")}, {"SecondType", typeName(e->type)}}));
            return nullptr;
        }
        return stmt<RaiseStmt>(rt, e);
    }
    Stmt* parseRaise()
    {
        Stmt* s = parseRaiseNoEol();
        expectEol();
        return s;
    }

    Stmt* parseReturnNoEol()
    {
        const Token& rt = cur();
        ++i;
        FuncInfo* f = st.fn;
        if (atEol()) {
            if (f->isFunction) {
                semantic(73, rt);
                return nullptr;
            }
            return stmt<ReturnStmt>(rt, nullptr, TK::Void);
        }
        const Token& et = cur();
        Expr* e = parseExpr();
        if (!f->isFunction) {
            semantic(34, et);
            return nullptr;
        }
        e = convert(e, f->ret, et);
        if (bad(e))
            return nullptr;
        if (f->ret.k == TK::Int)
            return stmt<ReturnI>(rt, e);
        return stmt<ReturnStmt>(rt, e, f->ret.k);
    }
    Stmt* parseReturn()
    {
        Stmt* s = parseReturnNoEol();
        expectEol();
        return s;
    }

    static QString blockName(int kw)
    {
        switch (kw) {
        case K_For: return QStringLiteral("For");
        case K_While: return QStringLiteral("While");
        case K_Do: return QStringLiteral("Do");
        case K_Sub: return QStringLiteral("Sub");
        default: return QStringLiteral("Function");
        }
    }
    Stmt* parseExitNoEol()
    {
        const Token& xt = cur();
        ++i;
        if (isKw(K_For) || isKw(K_While) || isKw(K_Do)) {
            const int kind = cur().id;
            const Token& kt = cur();
            ++i;
            for (auto l = st.loops.rbegin(); l != st.loops.rend(); ++l)
                if (l->kind == kind)
                    return stmt<JumpStmt>(xt, F_Exit, l->id);
            semantic(104, kt, info({{"BlockType", blockName(kind)}, {"Reason", QStringLiteral("exit")},
                                    {"1", blockName(kind)}, {"2", QStringLiteral("exit")}}));
            return nullptr;
        }
        if (isKw(K_Sub) || isKw(K_Function)) {
            const int kind = cur().id;
            const Token& kt = cur();
            ++i;
            const bool inFn = st.fn != &P.main;
            if (!inFn || st.fn->isFunction != (kind == K_Function)) {
                semantic(104, kt, info({{"BlockType", blockName(kind)}, {"Reason", QStringLiteral("exit")},
                                        {"1", blockName(kind)}, {"2", QStringLiteral("exit")}}));
                return nullptr;
            }
            return stmt<ReturnStmt>(xt, nullptr, TK::Void);
        }
        if (!st.loops.empty())
            return stmt<JumpStmt>(xt, F_Exit, st.loops.back().id);
        return stmt<ReturnStmt>(xt, nullptr, TK::Void);
    }
    Stmt* parseExit()
    {
        Stmt* s = parseExitNoEol();
        expectEol();
        return s;
    }
    Stmt* parseContinueNoEol()
    {
        const Token& ct = cur();
        ++i;
        if (isKw(K_For) || isKw(K_While) || isKw(K_Do)) {
            const int kind = cur().id;
            const Token& kt = cur();
            ++i;
            for (auto l = st.loops.rbegin(); l != st.loops.rend(); ++l)
                if (l->kind == kind)
                    return stmt<JumpStmt>(ct, F_Continue, l->id);
            semantic(104, kt, info({{"BlockType", blockName(kind)}, {"Reason", QStringLiteral("continue")},
                                    {"1", blockName(kind)}, {"2", QStringLiteral("continue")}}));
            return nullptr;
        }
        if (st.loops.empty()) {
            semantic(103, ct);
            return nullptr;
        }
        return stmt<JumpStmt>(ct, F_Continue, st.loops.back().id);
    }
    Stmt* parseContinue()
    {
        Stmt* s = parseContinueNoEol();
        expectEol();
        return s;
    }

    Stmt* parseRedimNoEol()
    {
        const Token& rt = cur();
        ++i;
        const Token& n = cur();
        if (n.kind != Tok::Ident)
            syntax(1, n);
        ++i;
        Sym* s = lookupLocal(name(n));
        if (!isOp(O_LParen))
            syntax(1, cur());
        std::vector<Arg> ub = parseArgList();
        if (!s) {
            semantic(11, n, info({{"Name", lx.original(n)}}));
            return nullptr;
        }
        if (s->kind != Sym::Var || s->type.k != TK::Arr) {
            semantic(16, n);
            return nullptr;
        }
        if (ub.size() != 1) {
            semantic(ub.empty() ? 17 : 18, n);
            return nullptr;
        }
        Expr* u = indexExpr(ub[0]);
        if (bad(u))
            return nullptr;
        return stmt<NewArray>(rt, s->slot, s->isRef, s->type, u, true);
    }
    Stmt* parseRedim()
    {
        Stmt* s = parseRedimNoEol();
        expectEol();
        return s;
    }

    // ---- functions ------------------------------------------------------------------------
    // Reads every Sub and Function header first, so that calls may come before
    // the declaration.
    void prescan()
    {
        bool lineStart = true;
        for (i = 0; i < T.size() && T[i].kind != Tok::Eof;) {
            if (!lineStart) {
                lineStart = T[i].kind == Tok::Eol;
                ++i;
                continue;
            }
            lineStart = false;
            if (startsFunction()) {
                const int headerTok = int(i);
                FuncInfo* f = parseHeader();
                f->headerTok = headerTok;
                funcAt.emplace_back(headerTok, f);
                lineStart = true;
                continue;
            }
            lineStart = T[i].kind == Tok::Eol;
            ++i;
        }
    }

    FuncInfo* parseHeader()
    {
        while (isKw(K_Public) || isKw(K_Private) || isKw(K_Protected) || isKw(K_Global))
            ++i;
        const Token& kw = cur();
        const bool isFn = kw.id == K_Function;
        ++i;
        const Token& n = cur();
        if (n.kind != Tok::Ident)
            syntax(1, n);
        ++i;
        auto f = std::make_unique<FuncInfo>();
        f->name = lx.original(n);
        f->line = kw.line;
        f->pos = kw.pos;
        f->isFunction = isFn;
        // Parameters are parsed in a scope of their own, for duplicate checks.
        FnState saved = std::move(st);
        st = FnState();
        st.fn = f.get();
        st.scopes.emplace_back();
        if (acceptOp(O_LParen) && !acceptOp(O_RParen)) {
            for (;;) {
                Param p;
                bool byVal = false;
                for (;;) {
                    const Token& mt = cur();
                    if (acceptKw(K_ByRef)) {
                        if (p.byRef || byVal)
                            semantic(byVal ? 74 : 75, mt, info({{"Option", QStringLiteral("ByRef")}}));
                        p.byRef = true;
                    } else if (acceptKw(K_ByVal)) {
                        if (byVal || p.byRef)
                            semantic(p.byRef ? 74 : 75, mt, info({{"Option", QStringLiteral("ByVal")}}));
                        byVal = true;
                    } else if (acceptKw(K_Optional)) {
                    } else {
                        break;
                    }
                }
                const Token& pn = cur();
                if (pn.kind != Tok::Ident)
                    syntax(1, pn);
                ++i;
                bool isArr = false;
                if (isOp(O_LParen) && peek().kind == Tok::Op && peek().id == O_RParen) {
                    i += 2;
                    isArr = true;
                }
                if (!acceptKw(K_As))
                    syntax(1, cur());
                Type ty = parseType();
                if (isArr && ty.k != TK::Err)
                    ty = ty.k == TK::Arr ? Type::of(TK::Err) : Type::arr(ty.k, ty.cls);
                p.type = ty;
                p.name = lx.original(pn);
                f->paramTok.push_back(int(&pn - T.data()));
                const Token& eq = cur();
                if (acceptOp(O_Eq)) {
                    Expr* d = parseExpr();
                    if (p.byRef)
                        semantic(76, eq);
                    else if (!bad(d) && !d->constant)
                        semantic(88, eq);
                    else if (!bad(d)) {
                        d = fold(convert(d, ty, eq), eq);
                        if (!bad(d))
                            p.def = d;
                    }
                }
                Sym s;
                s.type = ty;
                s.slot = newSlot();
                declare(pn, s);
                f->params.push_back(p);
                if (acceptOp(O_Comma))
                    continue;
                if (acceptOp(O_RParen))
                    break;
                if (cur().kind == Tok::Eol || cur().kind == Tok::Eof)
                    syntax(101, cur());
                syntax(1, cur());
            }
        }
        st = std::move(saved);
        if (isFn) {
            if (!acceptKw(K_As))
                syntax(1, cur());
            f->ret = parseType();
        }
        expectEol();
        // Same name and same parameter types twice.
        FuncInfo* raw = f.get();
        const std::string_view key = name(n);
        auto* list = lookupFuncs(key);
        if (!list) {
            funcs.emplace_back(key, std::vector<FuncInfo*>{});
            list = &funcs.back().second;
        }
        for (FuncInfo* o : *list) {
            bool same = o->params.size() == raw->params.size();
            for (size_t k = 0; same && k < o->params.size(); ++k)
                same = o->params[k].type == raw->params[k].type;
            if (same) {
                semantic(93, n, info({{"Name", lx.original(n)}}));
                break;
            }
        }
        list->push_back(raw);
        P.funcs.push_back(std::move(f));
        return raw;
    }

    void compileFunction()
    {
        FuncInfo* f = nullptr;
        for (auto& [tok, fi] : funcAt)
            if (size_t(tok) == i)
                f = fi;
        if (!f)
            syntax(1, cur());
        // Skip the header (already read).
        const Token& kwTok = [&]() -> const Token& {
            size_t k = i;
            while (T[k].kind == Tok::Kw && T[k].id != K_Sub && T[k].id != K_Function)
                ++k;
            return T[k];
        }();
        while (cur().kind != Tok::Eol && cur().kind != Tok::Eof)
            ++i;
        if (cur().kind == Tok::Eol)
            ++i;
        FnState saved = std::move(st);
        const int savedNesting = nesting;
        st = FnState();
        st.fn = f;
        st.scopes.emplace_back();
        nesting = 0;
        for (size_t k = 0; k < f->params.size(); ++k) {
            Sym s;
            s.type = f->params[k].type;
            s.isRef = f->params[k].byRef;
            s.slot = newSlot();
            st.scopes.back().emplace_back(std::string_view(), s);
        }
        for (size_t k = 0; k < f->params.size(); ++k)
            st.scopes.back()[k].first = name(T[size_t(f->paramTok[k])]);
        pushScope();
        Block* body = parseBody();
        popScope();
        const int endKw = f->isFunction ? K_Function : K_Sub;
        if (!(isKw(K_End) && peek().kind == Tok::Kw && peek().id == endKw))
            syntax(1, cur().kind == Tok::Eof ? kwTok : cur());
        i += 2;
        expectEol();
        body->line = f->line;
        f->body = body;
        f->nslots = st.nslots;
        st = std::move(saved);
        nesting = savedNesting;
    }
};

} // namespace

std::shared_ptr<Program> compileProgram(const QString& source, const ScriptBinding* binding,
                                        const XojoScript::Limits& limits,
                                        const std::function<bool(const CompileError&)>& report)
{
    const QByteArray utf8 = source.toUtf8();
    Lexer lx(utf8);
    try {
        lx.run();
    } catch (const LexError& e) {
        Dictionary d;
        if (!e.key.isEmpty())
            d.setValue(e.key, e.value);
        report(CompileError{e.code, e.line, lx.column(e.pos), d});
        return nullptr;
    }
    auto prog = std::make_shared<Program>();
    prog->binding = binding;
    Compiler c(lx, *prog, limits, report);
    c.compileAll();
    if (c.failed)
        return nullptr;
    return prog;
}

} // namespace platform::script
