#include "prefs/PrefsRecords.h"

#include "platform/Variant.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace prefs {

using Json = nlohmann::ordered_json;

namespace {

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toStd(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

std::string dump(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QVariant jsonToVariant(const Json& j)
{
    switch (j.type()) {
    case Json::value_t::null:
        return QVariant();
    case Json::value_t::boolean:
        return QVariant(j.get<bool>());
    case Json::value_t::number_integer:
        return QVariant(static_cast<qint64>(j.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return QVariant(static_cast<qint64>(u));
        return QVariant(static_cast<double>(u));
    }
    case Json::value_t::number_float:
        return QVariant(j.get<double>());
    case Json::value_t::string:
        return QVariant(fromStd(j.get<std::string>()));
    default:
        return QVariant::fromValue(StoredJson{fromStd(dump(j))});
    }
}

Json variantToJson(const QVariant& v);

Json dictionaryToJson(const platform::Dictionary& d, bool booleansFromText)
{
    Json obj = Json::object();
    if (d.isNil())
        return obj;
    const QVector<QVariant> keys = d.Keys();
    const QVector<QVariant> values = d.Values();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QVariant& value = values[i];
        Json member;
        if (booleansFromText && value.typeId() == QMetaType::QString) {
            const QString lower = value.toString().toLower();
            if (lower == QLatin1String("true"))
                member = true;
            else if (lower == QLatin1String("false"))
                member = false;
            else
                member = toStd(value.toString());
        } else {
            member = variantToJson(value);
        }
        obj[toStd(platform::variantToText(keys[i]))] = std::move(member);
    }
    return obj;
}

Json variantToJson(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return nullptr;
    if (v.userType() == qMetaTypeId<StoredJson>()) {
        const Json parsed = Json::parse(toStd(v.value<StoredJson>().text), nullptr, false);
        return parsed.is_discarded() ? Json(nullptr) : parsed;
    }
    if (v.userType() == qMetaTypeId<platform::Dictionary>())
        return dictionaryToJson(v.value<platform::Dictionary>(), false);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return static_cast<std::int64_t>(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return static_cast<std::uint64_t>(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QVariantList: {
        Json arr = Json::array();
        for (const QVariant& e : v.toList())
            arr.push_back(variantToJson(e));
        return arr;
    }
    case QMetaType::QStringList: {
        Json arr = Json::array();
        for (const QString& e : v.toStringList())
            arr.push_back(toStd(e));
        return arr;
    }
    default:
        return toStd(platform::variantToText(v));
    }
}

// Parses a stored list text: the elements of its top-level array (or the
// member values of a top-level object); an empty or blank text has none.
std::optional<std::vector<Json>> parseList(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::vector<Json>();
    const Json root = Json::parse(toStd(text), nullptr, false);
    if (root.is_discarded() || !(root.is_array() || root.is_object()))
        return std::nullopt;
    std::vector<Json> out;
    for (const auto& e : root)
        out.push_back(e);
    return out;
}

std::optional<qint64> readId(const Json& j)
{
    if (j.is_number_integer() || j.is_number_unsigned())
        return static_cast<qint64>(j.get<std::int64_t>());
    if (j.is_number_float())
        return static_cast<qint64>(j.get<double>());
    if (j.is_string()) {
        bool ok = false;
        const qint64 v = fromStd(j.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

QString readText(const Json& j)
{
    if (j.is_string())
        return fromStd(j.get<std::string>());
    if (j.is_null())
        return QString();
    return platform::variantToText(jsonToVariant(j));
}

bool readBool(const Json& j, bool fallback)
{
    if (j.is_boolean())
        return j.get<bool>();
    if (j.is_number())
        return j.get<double>() != 0.0;
    if (j.is_string()) {
        const QString s = fromStd(j.get<std::string>()).trimmed().toLower();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return fallback;
}

void copyMembers(const Json& element, const char* member, platform::Dictionary& into)
{
    const auto it = element.find(member);
    if (it == element.end() || !it->is_object())
        return;
    for (auto m = it->begin(); m != it->end(); ++m)
        into.setValue(fromStd(m.key()), jsonToVariant(m.value()));
}

} // namespace

QString MappingKey(const QString& targetName, const QString& bundleName)
{
    return targetName + QLatin1Char(':') + bundleName;
}

std::optional<QList<ActivityPtr>> ParseActivities(const QString& json, const SkipLog& log)
{
    const auto elements = parseList(json);
    if (!elements)
        return std::nullopt;
    QList<ActivityPtr> out;
    for (const Json& e : *elements) {
        std::optional<qint64> id;
        if (e.is_object() && e.contains("id"))
            id = readId(e["id"]);
        if (!e.is_object() || !id || !e.contains("name")) {
            if (log)
                log(QStringLiteral("Skipped a stored activity without an id or a name."));
            continue;
        }
        auto a = std::make_shared<Activity>();
        a->ID = *id;
        a->Activity = readText(e["name"]);
        a->Publish = e.contains("publish") ? readBool(e["publish"], true) : true;
        copyMembers(e, "mappings", a->Mappings);
        out << a;
    }
    return out;
}

std::optional<QList<PublishTargetPtr>> ParsePublishTargets(const QString& json, const SkipLog& log)
{
    const auto elements = parseList(json);
    if (!elements)
        return std::nullopt;
    QList<PublishTargetPtr> out;
    for (const Json& e : *elements) {
        if (!e.is_object() || !e.contains("name") || !e.contains("tag")) {
            if (log)
                log(QStringLiteral("Skipped a stored publish destination without a name or a tag."));
            continue;
        }
        auto t = std::make_shared<PublishTarget>();
        t->Name = readText(e["name"]);
        t->BundleName = readText(e["tag"]);
        copyMembers(e, "settings", t->Settings);
        out << t;
    }
    return out;
}

QString MappingsJson(const platform::Dictionary& mappings)
{
    return fromStd(dump(dictionaryToJson(mappings, false)));
}

QString ActivityJson(const QList<ActivityPtr>& activities)
{
    Json root = Json::object();
    for (const ActivityPtr& a : activities) {
        Json obj = Json::object();
        obj["id"] = static_cast<std::int64_t>(a->ID);
        obj["name"] = toStd(a->Activity);
        obj["publish"] = a->Publish;
        obj["mappings"] = dictionaryToJson(a->Mappings, false);
        if (!root.is_array())
            root = Json::array();
        root.push_back(std::move(obj));
    }
    return fromStd(dump(root));
}

QString PublishTargetJson(const QList<PublishTargetPtr>& targets)
{
    Json root = Json::object();
    for (const PublishTargetPtr& t : targets) {
        Json obj = Json::object();
        obj["name"] = toStd(t->Name);
        obj["tag"] = toStd(t->BundleName);
        obj["settings"] = dictionaryToJson(t->Settings, true);
        if (!root.is_array())
            root = Json::array();
        root.push_back(std::move(obj));
    }
    return fromStd(dump(root));
}

QString ValueText(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<StoredJson>())
        return value.value<StoredJson>().text;
    return platform::variantToText(value);
}

bool IsSecretSetting(const QString& key)
{
    static const char* const kWords[] = {"password", "secret", "token", "key"};
    for (const char* w : kWords) {
        if (key.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace prefs
