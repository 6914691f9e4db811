// The language's built-in functions. Each takes its arguments already
// converted to its parameter types and boxed.
#include "platform/script/Format.h"
#include "platform/script/Nodes.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::script {

namespace {

using Args = Value*;

Value I(qint64 v) { return Value::fromInt(v); }
Value D(double v) { return Value::fromDbl(v); }
Value S(QByteArray v) { return Value::fromStr(std::move(v)); }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Byte offset of find in s at or after from, letters compared without case.
qsizetype findCI(const QByteArray& s, const QByteArray& find, qsizetype from)
{
    const qsizetype n = s.size(), m = find.size();
    for (qsizetype i = from; i + m <= n; ++i) {
        qsizetype j = 0;
        while (j < m && lowerAscii(s[i + j]) == lowerAscii(find[j]))
            ++j;
        if (j == m)
            return i;
    }
    return -1;
}

QByteArray replaceCI(Rt& rt, const QByteArray& s, const QByteArray& oldS, const QByteArray& newS, bool all)
{
    if (oldS.isEmpty())
        return s;
    QByteArray out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = findCI(s, oldS, pos);
        if (at < 0)
            break;
        out.append(s.constData() + pos, at - pos);
        out.append(newS);
        checkStrLen(rt, out.size());
        pos = at + oldS.size();
        if (!all)
            break;
    }
    out.append(s.constData() + pos, s.size() - pos);
    checkStrLen(rt, out.size());
    return out;
}

ArrayObj* arr(Rt& rt, const Value& v) { return arrayOrThrow(rt, v); }

Value newArray(TK elem, quint8 cls = 0)
{
    auto a = std::make_shared<ArrayObj>();
    a->elem = elem;
    a->cls = cls;
    Value v;
    v.t = VT::Arr;
    v.h = std::move(a);
    return v;
}

std::vector<QByteArray> fields(const QByteArray& s, const QByteArray& sep)
{
    std::vector<QByteArray> out;
    if (s.isEmpty())
        return out;
    if (sep.isEmpty()) {
        // every character on its own
        qsizetype i = 0;
        while (i < s.size()) {
            qsizetype j = i + 1;
            while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80)
                ++j;
            out.push_back(s.mid(i, j - i));
            i = j;
        }
        return out;
    }
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = s.indexOf(sep, pos);
        if (at < 0) {
            out.push_back(s.mid(pos));
            return out;
        }
        out.push_back(s.mid(pos, at - pos));
        pos = at + sep.size();
    }
}

bool elemEqual(Rt& rt, TK k, const Value& a, const Value& b)
{
    switch (k) {
    case TK::Int: return a.i == b.i;
    case TK::Dbl: return a.d == b.d;
    case TK::Bool: return a.b == b.b;
    case TK::Str: return strEqCI(a.s, b.s);
    case TK::Exc: return a.h == b.h;
    default: return varBinary(rt, B_Eq, a, b).b;
    }
}

QByteArray strOf(Rt& rt, const Value& v) { return varToStr(rt, v); }

QString u(const QByteArray& b) { return QString::fromUtf8(b); }

// ---- the functions ---------------------------------------------------------
Value f_len(Rt&, Args a, int, const Type&) { return I(utf8Len(a[0].s)); }
Value f_left(Rt&, Args a, int, const Type&) { return S(a[1].i <= 0 ? QByteArray() : utf8Mid(a[0].s, 0, a[1].i)); }
Value f_right(Rt&, Args a, int, const Type&)
{
    if (a[1].i <= 0)
        return S(QByteArray());
    const qint64 L = utf8Len(a[0].s);
    return S(utf8Mid(a[0].s, std::max<qint64>(0, L - a[1].i), -1));
}
Value f_mid(Rt&, Args a, int n, const Type&)
{
    const qint64 start = std::max<qint64>(1, a[1].i);
    const qint64 len = n > 2 ? a[2].i : -1;
    if (n > 2 && len <= 0)
        return S(QByteArray());
    return S(utf8Mid(a[0].s, start - 1, len));
}
Value f_instr2(Rt&, Args a, int, const Type&) { return I(utf8InStr(1, a[0].s, a[1].s)); }
Value f_instr3(Rt&, Args a, int, const Type&) { return I(utf8InStr(a[0].i, a[1].s, a[2].s)); }
Value f_replace(Rt& rt, Args a, int, const Type&) { return S(replaceCI(rt, a[0].s, a[1].s, a[2].s, false)); }
Value f_replaceall(Rt& rt, Args a, int, const Type&) { return S(replaceCI(rt, a[0].s, a[1].s, a[2].s, true)); }
Value trimmed(const QByteArray& s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && isWhite(s[b]))
            ++b;
    if (right)
        while (e > b && isWhite(s[e - 1]))
            --e;
    return S(s.mid(b, e - b));
}
Value f_trim(Rt&, Args a, int, const Type&) { return trimmed(a[0].s, true, true); }
Value f_ltrim(Rt&, Args a, int, const Type&) { return trimmed(a[0].s, true, false); }
Value f_rtrim(Rt&, Args a, int, const Type&) { return trimmed(a[0].s, false, true); }
Value f_upper(Rt&, Args a, int, const Type&) { return S(u(a[0].s).toUpper().toUtf8()); }
Value f_lower(Rt&, Args a, int, const Type&) { return S(u(a[0].s).toLower().toUtf8()); }
Value f_title(Rt&, Args a, int, const Type&)
{
    QString s = u(a[0].s).toLower();
    bool start = true;
    for (qsizetype k = 0; k < s.size(); ++k) {
        if (s[k].isLetter()) {
            if (start)
                s[k] = s[k].toUpper();
            start = false;
        } else {
            start = !s[k].isLetterOrNumber() && s[k] != QLatin1Char('\'');
        }
    }
    return S(s.toUtf8());
}
Value f_asc(Rt&, Args a, int, const Type&) { return I(firstCodePoint(a[0].s)); }
Value f_chr(Rt&, Args a, int, const Type&) { return S(codePointToUtf8(a[0].i)); }
Value f_strcomp(Rt&, Args a, int n, const Type&)
{
    const qint64 mode = n > 2 ? a[2].i : 0;
    return I(mode == 0 ? strCmpBin(a[0].s, a[1].s) : strCmpCI(a[0].s, a[1].s));
}
Value f_nthfield(Rt&, Args a, int, const Type&)
{
    const auto f = fields(a[0].s, a[1].s);
    if (a[1].s.isEmpty())
        return S(a[2].i == 1 ? a[0].s : QByteArray());
    if (a[2].i < 1 || a[2].i > qint64(f.size()))
        return S(QByteArray());
    return S(f[size_t(a[2].i - 1)]);
}
Value f_countfields(Rt&, Args a, int, const Type&)
{
    if (a[1].s.isEmpty())
        return I(a[0].s.isEmpty() ? 0 : 1);
    return I(qint64(fields(a[0].s, a[1].s).size()));
}
Value f_split(Rt& rt, Args a, int n, const Type&)
{
    const QByteArray sep = n > 1 ? a[1].s : QByteArrayLiteral(" ");
    Value r = newArray(TK::Str);
    auto* o = static_cast<ArrayObj*>(r.h.get());
    for (QByteArray& s : fields(a[0].s, sep))
        o->v.push_back(S(std::move(s)));
    checkArrLen(rt, qint64(o->v.size()));
    return r;
}
Value f_join(Rt& rt, Args a, int n, const Type&)
{
    const QByteArray sep = n > 1 ? a[1].s : QByteArrayLiteral(" ");
    ArrayObj* o = arr(rt, a[0]);
    QByteArray out;
    for (size_t k = 0; k < o->v.size(); ++k) {
        if (k)
            out += sep;
        out += o->v[k].s;
        checkStrLen(rt, out.size());
    }
    return S(out);
}
Value f_eol(Rt&, Args, int, const Type&) { return S(QByteArrayLiteral("\n")); }
Value f_strI(Rt&, Args a, int, const Type&) { return S(intToStr(a[0].i)); }
Value f_strD(Rt&, Args a, int, const Type&) { return S(dblToStr(a[0].d)); }
Value f_strB(Rt&, Args a, int, const Type&) { return S(a[0].b ? "True" : "False"); }
Value f_strV(Rt& rt, Args a, int, const Type&) { return S(strOf(rt, a[0])); }
Value f_val(Rt&, Args a, int, const Type&) { return D(valOf(a[0].s)); }
Value f_cdbl(Rt& rt, Args a, int, const Type&) { return D(varToDbl(rt, a[0])); }
Value f_hex(Rt&, Args a, int, const Type&) { return S(QByteArray::number(quint64(a[0].i), 16).toUpper()); }
Value f_oct(Rt&, Args a, int, const Type&) { return S(QByteArray::number(quint64(a[0].i), 8)); }
Value f_format(Rt&, Args a, int, const Type&) { return S(platform::Format(a[0].d, u(a[1].s)).toUtf8()); }
Value f_absI(Rt&, Args a, int, const Type&) { return I(a[0].i < 0 ? qint64(0ull - quint64(a[0].i)) : a[0].i); }
Value f_absD(Rt&, Args a, int, const Type&) { return D(std::fabs(a[0].d)); }
Value f_floor(Rt&, Args a, int, const Type&) { return D(std::floor(a[0].d)); }
Value f_ceil(Rt&, Args a, int, const Type&) { return D(std::ceil(a[0].d)); }
Value f_round(Rt&, Args a, int, const Type&) { return D(std::round(a[0].d)); }
Value f_sqrt(Rt&, Args a, int, const Type&) { return D(std::sqrt(a[0].d)); }
Value f_pow(Rt&, Args a, int, const Type&) { return D(std::pow(a[0].d, a[1].d)); }
Value f_exp(Rt&, Args a, int, const Type&) { return D(std::exp(a[0].d)); }
Value f_log(Rt&, Args a, int, const Type&) { return D(std::log(a[0].d)); }
Value f_sin(Rt&, Args a, int, const Type&) { return D(std::sin(a[0].d)); }
Value f_cos(Rt&, Args a, int, const Type&) { return D(std::cos(a[0].d)); }
Value f_tan(Rt&, Args a, int, const Type&) { return D(std::tan(a[0].d)); }
Value f_atan(Rt&, Args a, int, const Type&) { return D(std::atan(a[0].d)); }
Value f_atan2(Rt&, Args a, int, const Type&) { return D(std::atan2(a[0].d, a[1].d)); }
Value f_minI(Rt&, Args a, int, const Type&) { return I(std::min(a[0].i, a[1].i)); }
Value f_maxI(Rt&, Args a, int, const Type&) { return I(std::max(a[0].i, a[1].i)); }
Value f_minD(Rt&, Args a, int, const Type&) { return D(std::fmin(a[0].d, a[1].d)); }
Value f_maxD(Rt&, Args a, int, const Type&) { return D(std::fmax(a[0].d, a[1].d)); }
Value f_rnd(Rt& rt, Args, int, const Type&)
{
    if (!rt.rng)
        rt.rng = std::make_unique<std::mt19937_64>(std::random_device{}());
    return D(std::uniform_real_distribution<double>(0.0, 1.0)(*rt.rng));
}
Value f_sign(Rt&, Args a, int, const Type&) { return I(a[0].d > 0 ? 1 : a[0].d < 0 ? -1 : 0); }
Value f_ubound(Rt& rt, Args a, int, const Type&) { return I(qint64(arr(rt, a[0])->v.size()) - 1); }
Value f_append(Rt& rt, Args a, int, const Type&)
{
    ArrayObj* o = arr(rt, a[0]);
    checkArrLen(rt, qint64(o->v.size()) + 1);
    o->v.push_back(std::move(a[1]));
    return Value();
}
Value f_insert(Rt& rt, Args a, int, const Type&)
{
    ArrayObj* o = arr(rt, a[0]);
    if (a[1].i < 0 || a[1].i > qint64(o->v.size()))
        throwRt(rt, EX_OutOfBounds, QStringLiteral("Index %1 is out of bounds (0 to %2).").arg(a[1].i).arg(o->v.size()));
    checkArrLen(rt, qint64(o->v.size()) + 1);
    o->v.insert(o->v.begin() + a[1].i, std::move(a[2]));
    return Value();
}
Value f_remove(Rt& rt, Args a, int, const Type&)
{
    ArrayObj* o = arr(rt, a[0]);
    elementOrThrow(rt, o, a[1].i);
    o->v.erase(o->v.begin() + a[1].i);
    return Value();
}
Value f_indexof(Rt& rt, Args a, int n, const Type&)
{
    ArrayObj* o = arr(rt, a[0]);
    for (qint64 k = n > 2 ? std::max<qint64>(0, a[2].i) : 0; k < qint64(o->v.size()); ++k)
        if (elemEqual(rt, o->elem, o->v[size_t(k)], a[1]))
            return I(k);
    return I(-1);
}
Value f_pop(Rt& rt, Args a, int, const Type&)
{
    ArrayObj* o = arr(rt, a[0]);
    if (o->v.empty())
        throwRt(rt, EX_OutOfBounds, QStringLiteral("Index -1 is out of bounds (0 to -1)."));
    Value v = std::move(o->v.back());
    o->v.pop_back();
    return v;
}
Value f_sort(Rt& rt, Args a, int, const Type&)
{
    ArrayObj* o = arr(rt, a[0]);
    auto& v = o->v;
    switch (o->elem) {
    case TK::Int: std::stable_sort(v.begin(), v.end(), [](const Value& x, const Value& y) { return x.i < y.i; }); break;
    case TK::Dbl: std::stable_sort(v.begin(), v.end(), [](const Value& x, const Value& y) { return x.d < y.d; }); break;
    case TK::Bool: std::stable_sort(v.begin(), v.end(), [](const Value& x, const Value& y) { return !x.b && y.b; }); break;
    case TK::Str:
        std::stable_sort(v.begin(), v.end(), [](const Value& x, const Value& y) { return strCmpCI(x.s, y.s) < 0; });
        break;
    case TK::Var: {
        std::vector<Value> copy = v;  // a failing comparison leaves the array as it was
        std::stable_sort(copy.begin(), copy.end(),
                         [&rt](const Value& x, const Value& y) { return varBinary(rt, B_Lt, x, y).b; });
        v = std::move(copy);
        break;
    }
    default:
        throwRt(rt, EX_UnsupportedOperation, QStringLiteral("This kind of array can not be sorted."));
    }
    return Value();
}
Value f_array(Rt& rt, Args a, int n, const Type& ret)
{
    checkArrLen(rt, n);
    Value r = newArray(ret.e, ret.cls);
    auto* o = static_cast<ArrayObj*>(r.h.get());
    o->v.reserve(size_t(n));
    for (int k = 0; k < n; ++k)
        o->v.push_back(std::move(a[k]));
    return r;
}
Value f_ticks(Rt&, Args, int, const Type&)
{
    using namespace std::chrono;
    return I(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000000);
}
Value f_micro(Rt&, Args, int, const Type&)
{
    using namespace std::chrono;
    return D(double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0);
}
Value f_input(Rt& rt, Args a, int, const Type&) { return S(rt.input(a[0].s)); }
Value f_print(Rt& rt, Args a, int, const Type&)
{
    rt.print(a[0].s);
    return Value();
}

Type T(TK k) { return Type::of(k); }

} // namespace

const std::vector<Builtin>& builtins()
{
    using P = PK;
    static const std::vector<Builtin> table = {
        {"len", f_len, T(TK::Int), true, 1, {P::Str}},
        {"left", f_left, T(TK::Str), true, 2, {P::Str, P::Int}},
        {"right", f_right, T(TK::Str), true, 2, {P::Str, P::Int}},
        {"mid", f_mid, T(TK::Str), true, 2, {P::Str, P::Int, P::Int}},
        {"instr", f_instr2, T(TK::Int), true, 2, {P::Str, P::Str}},
        {"instr", f_instr3, T(TK::Int), true, 3, {P::Int, P::Str, P::Str}},
        {"replace", f_replace, T(TK::Str), true, 3, {P::Str, P::Str, P::Str}},
        {"replaceall", f_replaceall, T(TK::Str), true, 3, {P::Str, P::Str, P::Str}},
        {"trim", f_trim, T(TK::Str), true, 1, {P::Str}},
        {"ltrim", f_ltrim, T(TK::Str), true, 1, {P::Str}},
        {"rtrim", f_rtrim, T(TK::Str), true, 1, {P::Str}},
        {"uppercase", f_upper, T(TK::Str), true, 1, {P::Str}},
        {"lowercase", f_lower, T(TK::Str), true, 1, {P::Str}},
        {"titlecase", f_title, T(TK::Str), true, 1, {P::Str}},
        {"asc", f_asc, T(TK::Int), true, 1, {P::Str}},
        {"chr", f_chr, T(TK::Str), true, 1, {P::Int}},
        {"strcomp", f_strcomp, T(TK::Int), true, 2, {P::Str, P::Str, P::Int}},
        {"nthfield", f_nthfield, T(TK::Str), true, 3, {P::Str, P::Str, P::Int}},
        {"countfields", f_countfields, T(TK::Int), true, 2, {P::Str, P::Str}},
        {"split", f_split, Type::arr(TK::Str), true, 1, {P::Str, P::Str}},
        {"join", f_join, T(TK::Str), true, 1, {P::StrArr, P::Str}},
        {"endofline", f_eol, T(TK::Str), true, 0, {}},
        {"str", f_strI, T(TK::Str), true, 1, {P::Int}},
        {"str", f_strD, T(TK::Str), true, 1, {P::Dbl}},
        {"str", f_strB, T(TK::Str), true, 1, {P::Bool}},
        {"str", f_strV, T(TK::Str), true, 1, {P::Var}},
        {"cstr", f_strV, T(TK::Str), true, 1, {P::Any}},
        {"val", f_val, T(TK::Dbl), true, 1, {P::Str}},
        {"cdbl", f_cdbl, T(TK::Dbl), true, 1, {P::Any}},
        {"hex", f_hex, T(TK::Str), true, 1, {P::Int}},
        {"oct", f_oct, T(TK::Str), true, 1, {P::Int}},
        {"format", f_format, T(TK::Str), true, 2, {P::Dbl, P::Str}},
        {"abs", f_absI, T(TK::Int), true, 1, {P::Int}},
        {"abs", f_absD, T(TK::Dbl), true, 1, {P::Dbl}},
        {"floor", f_floor, T(TK::Dbl), true, 1, {P::Dbl}},
        {"ceiling", f_ceil, T(TK::Dbl), true, 1, {P::Dbl}},
        {"round", f_round, T(TK::Dbl), true, 1, {P::Dbl}},
        {"sqrt", f_sqrt, T(TK::Dbl), true, 1, {P::Dbl}},
        {"pow", f_pow, T(TK::Dbl), true, 2, {P::Dbl, P::Dbl}},
        {"exp", f_exp, T(TK::Dbl), true, 1, {P::Dbl}},
        {"log", f_log, T(TK::Dbl), true, 1, {P::Dbl}},
        {"sin", f_sin, T(TK::Dbl), true, 1, {P::Dbl}},
        {"cos", f_cos, T(TK::Dbl), true, 1, {P::Dbl}},
        {"tan", f_tan, T(TK::Dbl), true, 1, {P::Dbl}},
        {"atan", f_atan, T(TK::Dbl), true, 1, {P::Dbl}},
        {"atan2", f_atan2, T(TK::Dbl), true, 2, {P::Dbl, P::Dbl}},
        {"min", f_minI, T(TK::Int), true, 2, {P::Int, P::Int}},
        {"min", f_minD, T(TK::Dbl), true, 2, {P::Dbl, P::Dbl}},
        {"max", f_maxI, T(TK::Int), true, 2, {P::Int, P::Int}},
        {"max", f_maxD, T(TK::Dbl), true, 2, {P::Dbl, P::Dbl}},
        {"rnd", f_rnd, T(TK::Dbl), false, 0, {}},
        {"sign", f_sign, T(TK::Int), true, 1, {P::Dbl}},
        {"ubound", f_ubound, T(TK::Int), true, 1, {P::AnyArr}},
        {"append", f_append, T(TK::Void), false, 2, {P::AnyArr, P::Elem}},
        {"insert", f_insert, T(TK::Void), false, 3, {P::AnyArr, P::Int, P::Elem}},
        {"remove", f_remove, T(TK::Void), false, 2, {P::AnyArr, P::Int}},
        {"indexof", f_indexof, T(TK::Int), true, 2, {P::AnyArr, P::Elem, P::Int}},
        {"pop", f_pop, Type::of(TK::Err), false, 1, {P::AnyArr}},
        {"sort", f_sort, T(TK::Void), false, 1, {P::AnyArr}},
        {"array", f_array, Type::of(TK::Err), true, 1, {P::Any}, true},
        {"ticks", f_ticks, T(TK::Int), true, 0, {}},
        {"microseconds", f_micro, T(TK::Dbl), true, 0, {}},
        {"input", f_input, T(TK::Str), false, 1, {P::Str}},
        {"print", f_print, T(TK::Void), false, 1, {P::Str}},
    };
    return table;
}

std::vector<int> findBuiltins(std::string_view lowerName)
{
    static const std::vector<std::pair<std::string_view, int>> index = [] {
        std::vector<std::pair<std::string_view, int>> v;
        const auto& t = builtins();
        for (size_t k = 0; k < t.size(); ++k)
            v.emplace_back(t[k].name, int(k));
        std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return v;
    }();
    std::vector<int> out;
    auto it = std::lower_bound(index.begin(), index.end(), lowerName,
                               [](const auto& e, std::string_view n) { return e.first < n; });
    for (; it != index.end() && it->first == lowerName; ++it)
        out.push_back(it->second);
    return out;
}

} // namespace platform::script
