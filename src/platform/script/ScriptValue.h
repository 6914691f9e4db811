#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace platform::script {

// Run-time tag of a value. Statically typed slots keep their tag implicitly;
// only Variant slots rely on it.
enum class VT : quint8 { Nil, Int, Dbl, Bool, Str, Arr, Exc };

struct HeapObj {
    virtual ~HeapObj() = default;
};

// One script value. Strings are kept as UTF-8 bytes so that raw bytes survive.
struct Value {
    VT t = VT::Nil;
    union {
        qint64 i;
        double d;
        bool b;
        Value* ref;  // ByRef parameter slots
    };
    QByteArray s;
    std::shared_ptr<HeapObj> h;

    Value() : i(0) {}
    static Value fromInt(qint64 v) { Value r; r.t = VT::Int; r.i = v; return r; }
    static Value fromDbl(double v) { Value r; r.t = VT::Dbl; r.d = v; return r; }
    static Value fromBool(bool v) { Value r; r.t = VT::Bool; r.i = 0; r.b = v; return r; }
    static Value fromStr(QByteArray v) { Value r; r.t = VT::Str; r.s = std::move(v); return r; }
    void clear()
    {
        t = VT::Nil;
        i = 0;
        if (!s.isNull())
            s = QByteArray();
        if (h)
            h.reset();
    }
};

// Element kinds of arrays (the same letters as the static types).
enum class TK : quint8 { Err, Void, Nil, Int, Dbl, Bool, Str, Var, Arr, Exc };

struct ArrayObj : HeapObj {
    TK elem = TK::Var;
    quint8 cls = 0;  // exception class of an exception array
    std::vector<Value> v;
};

struct ExcObj : HeapObj {
    int cls = 0;
    QByteArray message;
    qint64 errorNumber = 0;
    QStringList stack;
};

QVariant toQVariant(const Value& v);
Value fromQVariant(const QVariant& v);

// Marshalling between the engine's values and the C++ types a context method
// takes and returns.
template <class T> struct Marshal;
template <> struct Marshal<qint64> {
    static constexpr TK kind = TK::Int;
    static qint64 from(const Value& v) { return v.i; }
    static Value to(qint64 x) { return Value::fromInt(x); }
};
template <> struct Marshal<double> {
    static constexpr TK kind = TK::Dbl;
    static double from(const Value& v) { return v.d; }
    static Value to(double x) { return Value::fromDbl(x); }
};
template <> struct Marshal<bool> {
    static constexpr TK kind = TK::Bool;
    static bool from(const Value& v) { return v.b; }
    static Value to(bool x) { return Value::fromBool(x); }
};
template <> struct Marshal<QString> {
    static constexpr TK kind = TK::Str;
    static QString from(const Value& v) { return QString::fromUtf8(v.s); }
    static Value to(const QString& x) { return Value::fromStr(x.toUtf8()); }
};
// Raw bytes pass unchanged; a String parameter or result declared as
// QByteArray carries them without any text conversion.
template <> struct Marshal<QByteArray> {
    static constexpr TK kind = TK::Str;
    static QByteArray from(const Value& v) { return v.s; }
    static Value to(const QByteArray& x) { return Value::fromStr(x); }
};
template <> struct Marshal<QVariant> {
    static constexpr TK kind = TK::Var;
    static QVariant from(const Value& v) { return toQVariant(v); }
    static Value to(const QVariant& x) { return fromQVariant(x); }
};

} // namespace platform::script
