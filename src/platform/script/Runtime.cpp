#include "platform/script/Internal.h"

#include <chrono>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform::script {

namespace {
constexpr const char* kExcNames[EX_Count] = {
    "RuntimeException", "NilObjectException", "OutOfBoundsException", "TypeMismatchException",
    "DivisionByZeroException", "StackOverflowException", "OutOfMemoryException", "KeyNotFoundException",
    "UnsupportedFormatException", "UnsupportedOperationException", "InvalidArgumentException", "IOException",
    "DatabaseException"};

bool isAscii(const QByteArray& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
} // namespace

const char* excClassName(int cls) { return cls >= 0 && cls < EX_Count ? kExcNames[cls] : kExcNames[0]; }

int excClassFromName(const QString& name)
{
    for (int i = 0; i < EX_Count; ++i)
        if (name.compare(QLatin1String(kExcNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString typeName(const Type& t)
{
    switch (t.k) {
    case TK::Err: return QStringLiteral("?");
    case TK::Void: return QStringLiteral("nothing");
    case TK::Nil: return QStringLiteral("Nil");
    case TK::Int: return QStringLiteral("Integer");
    case TK::Dbl: return QStringLiteral("Double");
    case TK::Bool: return QStringLiteral("Boolean");
    case TK::Str: return QStringLiteral("String");
    case TK::Var: return QStringLiteral("Variant");
    case TK::Exc: return QString::fromLatin1(excClassName(t.cls));
    case TK::Arr: return typeName(t.elem()) + QStringLiteral("()");
    }
    return QString();
}

// ---- run-time context ------------------------------------------------------
void Rt::abort() { throw ScriptAbort{}; }

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Rt::checkpoint()
{
    using Reason = XojoScript::StopReasons;
    if (interrupt->load(std::memory_order_relaxed)) {
        stopReason = int(Reason::Interrupted);
        abort();
    }
    if (steps > stepLimit) {
        stopReason = int(Reason::StepBudget);
        abort();
    }
    qint64 next = std::numeric_limits<qint64>::max();
    if (timeLimitNs > 0) {
        const qint64 now = monotonicNs();
        if (now - startNs - engine->waitedNs() > timeLimitNs) {
            stopReason = int(Reason::TimeBudget);
            abort();
        }
        // About one look at the clock every 50 to 500 microseconds.
        const qint64 gap = now - lastCheckNs;
        lastCheckNs = now;
        if (gap > 500'000)
            checkEvery = 1;
        else if (gap < 50'000 && checkEvery < (1 << 16))
            checkEvery *= 2;
        next = steps + checkEvery;
    }
    if (stepLimit < std::numeric_limits<qint64>::max())
        next = std::min(next, stepLimit + 1);
    nextCheck = next;
}

QStringList captureStack(const Rt& rt)
{
    QStringList out;
    for (const Frame* f = rt.frame; f; f = f->parent)
        out << QStringLiteral("%1 (line %2)").arg(f->fn ? f->fn->name : QStringLiteral("Main")).arg(f->line);
    return out;
}

void throwExc(Rt& rt, std::shared_ptr<ExcObj> exc)
{
    exc->stack = captureStack(rt);
    throw ScriptThrow{std::move(exc)};
}

void throwRt(Rt& rt, int cls, const QString& message)
{
    auto e = std::make_shared<ExcObj>();
    e->cls = cls;
    e->message = message.toUtf8();
    throwExc(rt, std::move(e));
}

void checkStrLen(Rt& rt, qint64 n)
{
    if (n > rt.maxStr)
        throwRt(rt, EX_OutOfMemory, QStringLiteral("A string of %1 bytes is larger than the allowed %2.").arg(n).arg(rt.maxStr));
}
void checkArrLen(Rt& rt, qint64 n)
{
    if (n > rt.maxArr)
        throwRt(rt, EX_OutOfMemory, QStringLiteral("An array of %1 elements is larger than the allowed %2.").arg(n).arg(rt.maxArr));
}

// ---- conversions -------------------------------------------------------------
qint64 dblToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

QByteArray intToStr(qint64 v) { return QByteArray::number(v); }

QByteArray dblToStr(double d)
{
    if (std::isnan(d))
        return QByteArrayLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QByteArrayLiteral("INF") : QByteArrayLiteral("-INF");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, int(r.ptr - buf));
}

double valOf(const QByteArray& s)
{
    const char* p = s.constData();
    const char* end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (end - p >= 2 && p[0] == '&') {
        const char b = lowerAscii(p[1]);
        int base = b == 'h' ? 16 : b == 'b' ? 2 : b == 'o' ? 8 : 0;
        if (base) {
            quint64 v = 0;
            for (p += 2; p < end; ++p) {
                const char c = lowerAscii(*p);
                int dv = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
                if (dv >= base)
                    break;
                v = v * quint64(base) + quint64(dv);
            }
            return double(qint64(v));
        }
    }
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    double v = 0;
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves v alone on overflow
        v = std::strtod(QByteArray(p, int(r.ptr - p)).constData(), nullptr);
    } else if (r.ec != std::errc()) {
        return 0;
    }
    return neg ? -v : v;
}

qint64 varToInt(Rt& rt, const Value& v)
{
    switch (v.t) {
    case VT::Nil: return 0;
    case VT::Int: return v.i;
    case VT::Dbl: return dblToInt(v.d);
    case VT::Bool: return v.b ? 1 : 0;
    case VT::Str: return dblToInt(valOf(v.s));
    default: throwRt(rt, EX_TypeMismatch, QStringLiteral("Expected Integer, but got %1.").arg(v.t == VT::Arr ? "an array" : "an object"));
    }
}

double varToDbl(Rt& rt, const Value& v)
{
    switch (v.t) {
    case VT::Nil: return 0;
    case VT::Int: return double(v.i);
    case VT::Dbl: return v.d;
    case VT::Bool: return v.b ? 1 : 0;
    case VT::Str: return valOf(v.s);
    default: throwRt(rt, EX_TypeMismatch, QStringLiteral("Expected Double, but got %1.").arg(v.t == VT::Arr ? "an array" : "an object"));
    }
}

bool varToBool(Rt& rt, const Value& v)
{
    switch (v.t) {
    case VT::Nil: return false;
    case VT::Int: return v.i != 0;
    case VT::Dbl: return v.d != 0;
    case VT::Bool: return v.b;
    case VT::Str: return strEqCI(v.s, QByteArrayLiteral("true")) || valOf(v.s) != 0;
    default: throwRt(rt, EX_TypeMismatch, QStringLiteral("Expected Boolean, but got %1.").arg(v.t == VT::Arr ? "an array" : "an object"));
    }
}

QByteArray varToStr(Rt& rt, const Value& v)
{
    switch (v.t) {
    case VT::Nil: return QByteArray();
    case VT::Int: return intToStr(v.i);
    case VT::Dbl: return dblToStr(v.d);
    case VT::Bool: return v.b ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
    case VT::Str: return v.s;
    default: throwRt(rt, EX_TypeMismatch, QStringLiteral("Expected String, but got %1.").arg(v.t == VT::Arr ? "an array" : "an object"));
    }
}

Value varToArr(Rt& rt, const Value& v, const Type& t)
{
    if (v.t == VT::Nil)
        return Value();
    if (v.t == VT::Arr) {
        auto* a = static_cast<ArrayObj*>(v.h.get());
        if (a->elem == t.e && (t.e != TK::Exc || a->cls == t.cls))
            return v;
    }
    throwRt(rt, EX_TypeMismatch, QStringLiteral("Expected %1.").arg(typeName(t)));
}

Value varToExc(Rt& rt, const Value& v, int cls)
{
    if (v.t == VT::Nil)
        return Value();
    if (v.t == VT::Exc) {
        auto* e = static_cast<ExcObj*>(v.h.get());
        if (cls == EX_Runtime || e->cls == cls)
            return v;
    }
    throwRt(rt, EX_TypeMismatch, QStringLiteral("Expected %1.").arg(QLatin1String(excClassName(cls))));
}

Value boxAs(const Value& raw, TK k)
{
    Value v;
    switch (k) {
    case TK::Int: v.t = VT::Int; v.i = raw.i; break;
    case TK::Dbl: v.t = VT::Dbl; v.d = raw.d; break;
    case TK::Bool: v.t = VT::Bool; v.i = 0; v.b = raw.b; break;
    case TK::Str: v.t = VT::Str; v.s = raw.s; break;
    case TK::Var: return raw;
    case TK::Arr: if (raw.h) { v.t = VT::Arr; v.h = raw.h; } break;
    case TK::Exc: if (raw.h) { v.t = VT::Exc; v.h = raw.h; } break;
    default: break;
    }
    return v;
}

Value defaultValue(const Type& t)
{
    Value v;
    switch (t.k) {
    case TK::Int: v.t = VT::Int; break;
    case TK::Dbl: v.t = VT::Dbl; v.d = 0; break;
    case TK::Bool: v.t = VT::Bool; v.b = false; break;
    case TK::Str: v.t = VT::Str; break;
    default: break;
    }
    return v;
}

QVariant toQVariant(const Value& v)
{
    switch (v.t) {
    case VT::Nil: return QVariant();
    case VT::Int: return QVariant(v.i);
    case VT::Dbl: return QVariant(v.d);
    case VT::Bool: return QVariant(v.b);
    case VT::Str: return QVariant(QString::fromUtf8(v.s));
    case VT::Arr: {
        QVariantList l;
        for (const Value& e : static_cast<ArrayObj*>(v.h.get())->v)
            l << toQVariant(e);
        return l;
    }
    case VT::Exc: return QVariant(QString::fromUtf8(static_cast<ExcObj*>(v.h.get())->message));
    }
    return QVariant();
}

Value fromQVariant(const QVariant& q)
{
    if (!q.isValid() || q.isNull())
        return Value();
    switch (q.typeId()) {
    case QMetaType::Bool: return Value::fromBool(q.toBool());
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return Value::fromInt(q.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return Value::fromDbl(q.toDouble());
    case QMetaType::QByteArray: return Value::fromStr(q.toByteArray());
    case QMetaType::QVariantList: case QMetaType::QStringList: {
        auto a = std::make_shared<ArrayObj>();
        a->elem = TK::Var;
        for (const QVariant& e : q.toList())
            a->v.push_back(fromQVariant(e));
        Value v;
        v.t = VT::Arr;
        v.h = std::move(a);
        return v;
    }
    default: return Value::fromStr(q.toString().toUtf8());
    }
}

// ---- text --------------------------------------------------------------------
bool strEqCI(const QByteArray& a, const QByteArray& b)
{
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (lowerAscii(a[i]) != lowerAscii(b[i]))
                return false;
        return true;
    }
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

int strCmpCI(const QByteArray& a, const QByteArray& b)
{
    if (isAscii(a) && isAscii(b)) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
            if (x != y)
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    const int r = QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int strCmpBin(const QByteArray& a, const QByteArray& b)
{
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

qint64 utf8Len(const QByteArray& s)
{
    qint64 n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

qint64 utf8Offset(const QByteArray& s, qint64 chars)
{
    if (chars <= 0)
        return 0;
    qint64 seen = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == chars)
                return i;
            ++seen;
        }
    }
    return s.size();
}

QByteArray utf8Mid(const QByteArray& s, qint64 start0, qint64 count)
{
    const qint64 b = utf8Offset(s, start0);
    if (count < 0)
        return s.mid(b);
    qint64 e = b;
    qint64 seen = 0;
    while (e < s.size()) {
        if ((static_cast<unsigned char>(s[e]) & 0xC0) != 0x80) {
            if (seen == count)
                break;
            ++seen;
        }
        ++e;
    }
    return s.mid(b, e - b);
}

qint64 utf8InStr(qint64 start1, const QByteArray& s, const QByteArray& find)
{
    if (start1 < 1)
        start1 = 1;
    if (find.isEmpty())
        return start1 <= utf8Len(s) ? start1 : 0;
    if (isAscii(s) && isAscii(find)) {
        const qsizetype n = s.size(), m = find.size();
        for (qsizetype i = start1 - 1; i + m <= n; ++i) {
            qsizetype j = 0;
            while (j < m && lowerAscii(s[i + j]) == lowerAscii(find[j]))
                ++j;
            if (j == m)
                return i + 1;
        }
        return 0;
    }
    const QString hs = QString::fromUtf8(s), nd = QString::fromUtf8(find);
    // Work in code points: convert the start to a UTF-16 index.
    qsizetype u16 = 0;
    for (qint64 k = 1; k < start1 && u16 < hs.size(); ++k)
        u16 += hs.at(u16).isHighSurrogate() ? 2 : 1;
    const qsizetype at = hs.indexOf(nd, u16, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    qint64 cp = 1;
    for (qsizetype k = 0; k < at; ++k)
        if (!hs.at(k).isLowSurrogate())
            ++cp;
    return cp;
}

QByteArray codePointToUtf8(qint64 cp)
{
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return QByteArray();
    char32_t c = char32_t(cp);
    return QString::fromUcs4(&c, 1).toUtf8();
}

qint64 firstCodePoint(const QByteArray& s)
{
    if (s.isEmpty())
        return 0;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80)
        return c;
    const QList<uint> u = QString::fromUtf8(s.left(4)).toUcs4();
    return u.isEmpty() ? c : qint64(u.first());
}

// ---- integer division ---------------------------------------------------------
void throwDivisionByZero(Rt& rt) { throwRt(rt, EX_DivisionByZero, QStringLiteral("Division by zero.")); }

// ---- variant operators ---------------------------------------------------------
Value varBinary(Rt& rt, BinOp op, const Value& a, const Value& b)
{
    const bool cmp = op >= B_Eq && op <= B_Ge;
    auto cmpResult = [&](int c) {
        switch (op) {
        case B_Eq: return Value::fromBool(c == 0);
        case B_Ne: return Value::fromBool(c != 0);
        case B_Lt: return Value::fromBool(c < 0);
        case B_Gt: return Value::fromBool(c > 0);
        case B_Le: return Value::fromBool(c <= 0);
        default: return Value::fromBool(c >= 0);
        }
    };
    if (a.t == VT::Nil || b.t == VT::Nil || a.t == VT::Arr || b.t == VT::Arr || a.t == VT::Exc || b.t == VT::Exc) {
        if (op == B_Eq || op == B_Ne) {
            const bool same = a.t == b.t && (a.t == VT::Nil || a.h == b.h);
            if (a.t == VT::Nil || b.t == VT::Nil || a.t == b.t)
                return Value::fromBool(op == B_Eq ? same : !same);
        }
        if (a.t == VT::Nil || b.t == VT::Nil)
            throwRt(rt, EX_NilObject, QStringLiteral("A Nil value was used in an operation."));
        throwRt(rt, EX_TypeMismatch, QStringLiteral("This operator does not apply to these values."));
    }
    if (a.t == VT::Str && b.t == VT::Str) {
        if (op == B_Add) {
            checkStrLen(rt, qint64(a.s.size()) + b.s.size());
            return Value::fromStr(a.s + b.s);
        }
        if (cmp)
            return cmpResult(strCmpCI(a.s, b.s));
    }
    if (a.t == VT::Bool || b.t == VT::Bool) {
        if (a.t == VT::Bool && b.t == VT::Bool) {
            switch (op) {
            case B_Eq: return Value::fromBool(a.b == b.b);
            case B_Ne: return Value::fromBool(a.b != b.b);
            case B_And: return Value::fromBool(a.b && b.b);
            case B_Or: return Value::fromBool(a.b || b.b);
            case B_Xor: return Value::fromBool(a.b != b.b);
            default: break;
            }
        }
        throwRt(rt, EX_TypeMismatch, QStringLiteral("This operator does not apply to Boolean values."));
    }
    // Numbers (a text among numbers is read as a number).
    const bool ints = a.t == VT::Int && b.t == VT::Int;
    if (ints || op == B_IDiv || op == B_Mod || op == B_And || op == B_Or || op == B_Xor) {
        const qint64 x = varToInt(rt, a), y = varToInt(rt, b);
        const quint64 ux = quint64(x), uy = quint64(y);
        switch (op) {
        case B_Add: return Value::fromInt(qint64(ux + uy));
        case B_Sub: return Value::fromInt(qint64(ux - uy));
        case B_Mul: return Value::fromInt(qint64(ux * uy));
        case B_Div: return Value::fromDbl(double(x) / double(y));
        case B_IDiv: return Value::fromInt(intDiv(rt, x, y));
        case B_Mod: return Value::fromInt(intMod(rt, x, y));
        case B_Pow: return Value::fromDbl(std::pow(double(x), double(y)));
        case B_And: return Value::fromInt(x & y);
        case B_Or: return Value::fromInt(x | y);
        case B_Xor: return Value::fromInt(x ^ y);
        default: return cmpResult(x < y ? -1 : x > y ? 1 : 0);
        }
    }
    const double x = varToDbl(rt, a), y = varToDbl(rt, b);
    switch (op) {
    case B_Add: return Value::fromDbl(x + y);
    case B_Sub: return Value::fromDbl(x - y);
    case B_Mul: return Value::fromDbl(x * y);
    case B_Div: return Value::fromDbl(x / y);
    case B_Pow: return Value::fromDbl(std::pow(x, y));
    default:
        if (std::isnan(x) || std::isnan(y))
            return Value::fromBool(op == B_Ne);
        return cmpResult(x < y ? -1 : x > y ? 1 : 0);
    }
}

// ---- default evaluation ----------------------------------------------------------
qint64 Expr::evI(Rt& rt) { return varToInt(rt, evV(rt)); }
double Expr::evD(Rt& rt) { return varToDbl(rt, evV(rt)); }
bool Expr::evB(Rt& rt) { return varToBool(rt, evV(rt)); }
QByteArray Expr::evS(Rt& rt) { return varToStr(rt, evV(rt)); }
Value Expr::evV(Rt& rt)
{
    switch (type.k) {
    case TK::Int: return Value::fromInt(evI(rt));
    case TK::Dbl: return Value::fromDbl(evD(rt));
    case TK::Bool: return Value::fromBool(evB(rt));
    case TK::Str: return Value::fromStr(evS(rt));
    default: return Value();
    }
}

} // namespace platform::script
