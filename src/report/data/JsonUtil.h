#pragma once
#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <limits>

// Small helpers for the report file's JSON, shared by the data-source kit.
namespace OXB_DatabaseKit::json {

using Json = nlohmann::ordered_json;

inline QString toQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string toStd(const QString& s)
{
    const QByteArray u = s.toUtf8();
    return std::string(u.constData(), static_cast<size_t>(u.size()));
}

// The text of a JSON value as the platform converts it: strings as they are,
// numbers in decimal, Booleans as "True"/"False", null as empty.
inline QString text(const Json& v)
{
    if (v.is_string())
        return toQString(v.get_ref<const std::string&>());
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    // Unsigned first: an unsigned number is an integer too, and one above
    // the largest signed integer would come out negative.
    if (v.is_number_unsigned())
        return QString::number(v.get<quint64>());
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number_float())
        return platform::numberToText(v.get<double>());
    if (v.is_null())
        return QString();
    throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected a text value"));
}

// A member as text; the fallback when the member is missing or null.
inline QString memberText(const Json& obj, const char* key, const QString& fallback = QString())
{
    if (!obj.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected an object"));
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return fallback;
    return text(*it);
}

// A member that must be present: a missing one is "Key: <name>".
inline QString requiredText(const Json& obj, const char* key)
{
    if (!obj.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected an object"));
    const auto it = obj.find(key);
    if (it == obj.end())
        throw platform::KeyNotFoundException(QStringLiteral("Key: ") + QString::fromUtf8(key));
    return text(*it);
}

// A number as a 64-bit integer, toward zero. A value beyond that range (or no
// number at all) cannot be what the file meant: it is a damaged file, reported
// as a wrong type is, and never cast.
inline qint64 integerInRange(double d, const char* key)
{
    // -2^63 is a double of its own; 2^63 is the first double above the range.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw platform::TypeMismatchException(
            QStringLiteral("Type mismatch: \"%1\" is beyond the integer range").arg(QString::fromUtf8(key)));
    return static_cast<qint64>(d);
}

inline qint64 memberInt(const Json& obj, const char* key, qint64 fallback = 0)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return fallback;
    if (it->is_number_unsigned()) {
        const quint64 n = it->get<quint64>();
        if (n > quint64(std::numeric_limits<qint64>::max()))
            throw platform::TypeMismatchException(
                QStringLiteral("Type mismatch: \"%1\" is beyond the integer range").arg(QString::fromUtf8(key)));
        return qint64(n);
    }
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float())
        return integerInRange(it->get<double>(), key);
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        bool ok = false;
        const qint64 n = text(*it).trimmed().toLongLong(&ok);
        if (ok)
            return n;
        return integerInRange(platform::textToNumber(text(*it)), key);
    }
    throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected an integer"));
}

inline bool memberBool(const Json& obj, const char* key, bool fallback = false)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0;
    if (it->is_string()) {
        const QString t = text(*it).trimmed();
        return t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || (t.toDouble() != 0);
    }
    throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected a Boolean"));
}

// The elements of a list member. {}, [], null and a missing member are all an
// empty list; any other value is a format error.
inline const Json& listMember(const Json& obj, const char* key)
{
    static const Json empty = Json::array();
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return empty;
    if (it->is_array())
        return *it;
    if (it->is_object() && it->empty())
        return empty;
    throw platform::TypeMismatchException(QStringLiteral("Type mismatch: \"%1\" is not a list").arg(QString::fromUtf8(key)));
}

// A list as the report file writes it: an empty list is {}.
inline Json emptyList()
{
    return Json::object();
}
inline void append(Json& list, Json element)
{
    if (!list.is_array())
        list = Json::array();
    list.push_back(std::move(element));
}

} // namespace OXB_DatabaseKit::json
