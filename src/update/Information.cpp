#include "update/Information.h"
#include "update/TembraException.h"
#include "platform/Exceptions.h"

namespace Tembra {

bool Information::IsValid()
{
    QString reason;
    const bool invalid = IsInvalid(reason);
    mInvalidReason = reason;
    return !invalid;
}

std::vector<PropertyInfo> Information::Properties() const
{
    std::vector<PropertyInfo> list;
    PropertyInfo valid;
    valid.name = QStringLiteral("IsValid");
    valid.typeName = QStringLiteral("Boolean");
    valid.computed = true;
    valid.writable = false;
    valid.get = [](const Information& r) { return QVariant(const_cast<Information&>(r).IsValid()); };
    list.push_back(valid);
    PropertyInfo reason;
    reason.name = QStringLiteral("mInvalidReason");
    reason.typeName = QStringLiteral("String");
    reason.isPublic = false;
    reason.get = [](const Information& r) { return QVariant(r.mInvalidReason); };
    reason.set = [](Information& r, const QVariant& v) { r.mInvalidReason = v.toString(); };
    list.push_back(reason);
    return list;
}

Json Information::ConvertToJSON() const
{
    Json out = Json::object();
    for (const PropertyInfo& p : Properties()) {
        if (!p.isPublic || !p.readable || !p.writable || !p.get)
            continue;
        const QVariant v = p.get(*this);
        const std::string key = p.name.toStdString();
        if (p.typeName == QLatin1String("String"))
            out[key] = v.toString().toStdString();
        else if (p.typeName == QLatin1String("Boolean"))
            out[key] = v.toBool();
        else if (p.typeName == QLatin1String("Double"))
            out[key] = v.toDouble();
        else if (p.typeName.startsWith(QLatin1String("Int")))
            out[key] = v.toLongLong();
    }
    return out;
}

void Information::CheckLikeTypes(const Information& other) const
{
    if (FullTypeName().compare(other.FullTypeName(), Qt::CaseInsensitive) != 0)
        throw TembraException(QStringLiteral("Must clone from like types"), QStringLiteral("Tembra.Information.Constructor"));
}

void Information::CloneFrom(const Information& source)
{
    CheckLikeTypes(source);
    const std::vector<PropertyInfo> mine = Properties();
    for (const bool computedPass : {true, false}) {
        for (const PropertyInfo& p : mine) {
            if (p.computed != computedPass || !p.readable || !p.writable || !p.get || !p.set)
                continue;
            try {
                p.set(*this, p.get(source));
            } catch (TembraException& e) {
                e.setMessage(e.Message() + QStringLiteral(" (") + p.name + QLatin1Char(')'));
                throw;
            }
        }
    }
}

void JSONToProperties(const Json& source, Information& target)
{
    if (source.is_null())
        throw platform::NilObjectException(QStringLiteral("The JSON item is nil."));
    if (!source.is_object())
        throw platform::TypeMismatchException(QStringLiteral("A JSON object was expected."));
    for (const PropertyInfo& p : target.Properties()) {
        if (!p.writable || !p.set)
            continue;
        const auto it = source.find(p.name.toStdString());
        if (it == source.end())
            continue;
        const Json& v = *it;
        if (v.is_object() || v.is_array())
            continue;
        QVariant value;
        if (p.typeName == QLatin1String("String")) {
            if (v.is_string())
                value = QString::fromStdString(v.get<std::string>());
            else if (v.is_null())
                value = QString();
            else
                value = QString::fromStdString(v.dump());
        } else if (p.typeName == QLatin1String("Boolean")) {
            if (v.is_boolean())
                value = v.get<bool>();
            else if (v.is_number())
                value = v.get<double>() != 0;
            else if (v.is_string())
                value = QString::fromStdString(v.get<std::string>()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            else
                value = false;
        } else if (p.typeName.startsWith(QLatin1String("Int"))) {
            if (v.is_number())
                value = qint64(v.get<double>());
            else if (v.is_string())
                value = QString::fromStdString(v.get<std::string>()).toLongLong();
            else if (v.is_boolean())
                value = qint64(v.get<bool>() ? 1 : 0);
            else
                value = qint64(0);
        } else if (p.typeName == QLatin1String("Double")) {
            value = v.is_number() ? v.get<double>() : 0.0;
        } else {
            continue;
        }
        p.set(target, value);
    }
}

} // namespace Tembra
