#include "app/PublishTargets.h"
#include "app/VIRariva.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace PublishTargets {

using json = nlohmann::ordered_json;

QString ConvertSettingName(const QString& name)
{
    QString c = name;
    c.remove(QLatin1Char(' '));
    if (!name.startsWith(QLatin1Char(' ')) && !c.isEmpty())
        c[0] = c[0].toLower();
    return c;
}

QString JsonErrorForLog(const std::exception& e)
{
    const auto* jsonError = dynamic_cast<const json::exception*>(&e);
    if (!jsonError)
        return QStringLiteral("Error in the publish targets");
    if (const auto* parseError = dynamic_cast<const json::parse_error*>(&e))
        return QStringLiteral("JSON error %1 at byte %2 in the publish targets").arg(parseError->id).arg(qulonglong(parseError->byte));
    return QStringLiteral("JSON error %1 in the publish targets").arg(jsonError->id);
}

namespace {
QVariant jsonToVariant(const json& v)
{
    switch (v.type()) {
    case json::value_t::string:
        return QString::fromStdString(v.get<std::string>());
    case json::value_t::boolean:
        return v.get<bool>();
    case json::value_t::number_integer:
        return QVariant::fromValue<qint64>(v.get<qint64>());
    case json::value_t::number_unsigned:
        return QVariant::fromValue<qint64>(static_cast<qint64>(v.get<quint64>()));
    case json::value_t::number_float:
        return v.get<double>();
    case json::value_t::null:
        return QVariant();
    default:
        return QString::fromStdString(v.dump());
    }
}

// The value a target stores for the bundle setting k: under k itself (as the
// preferences window writes it), under k in another case, or under the
// converted name. A null value counts as none.
const json* targetValue(const json& settings, const QString& k)
{
    const std::string exact = k.toStdString();
    auto it = settings.find(exact);
    if (it == settings.end()) {
        for (auto m = settings.begin(); m != settings.end(); ++m)
            if (QString::fromStdString(m.key()).compare(k, Qt::CaseInsensitive) == 0) {
                it = m;
                break;
            }
    }
    if (it == settings.end())
        it = settings.find(ConvertSettingName(k).toStdString());
    if (it == settings.end() || it->is_null())
        return nullptr;
    return &*it;
}

// What is safe to log of the targets: their names and how many settings each has.
QString describeTargets(const json& targets)
{
    QStringList parts;
    for (const json& t : targets) {
        if (!t.is_object())
            continue;
        const auto n = t.find("name");
        const auto s = t.find("settings");
        parts << QStringLiteral("%1 (%2 settings)")
                     .arg(n != t.end() && n->is_string() ? QString::fromStdString(n->get<std::string>()) : QStringLiteral("?"))
                     .arg(s != t.end() && s->is_object() ? static_cast<int>(s->size()) : 0);
    }
    return QStringLiteral("%1 publish targets: %2").arg(targets.size()).arg(parts.join(QStringLiteral(", ")));
}
} // namespace

std::optional<LaidOverSettings> LayOverBundle(
    const QString& targetsJson, const QString& name,
    const std::function<std::optional<platform::Dictionary>(const QString& tag)>& findDeclaredSettings)
{
    if (targetsJson.isEmpty()) {
        VIRariva::DebugLog(QStringLiteral("Error getting Publish Targets Data, cannot load publish bundles"), true);
        return std::nullopt;
    }
    VIRariva::DebugLog(QStringLiteral("Loading Publish Targets Data:"), false);

    json targets;
    json settings;
    QString tag;
    bool found = false;
    try {
        targets = json::parse(targetsJson.toStdString());
        VIRariva::DebugLog(describeTargets(targets), false);
        if (!targets.is_array())
            throw std::runtime_error("the publish targets are not a list");
        for (const json& t : targets) {
            if (!t.is_object())
                throw std::runtime_error("a publish target is not an object");
            const QString targetName = QString::fromStdString(t.at("name").get<std::string>());
            if (targetName.compare(name, Qt::CaseInsensitive) == 0) {
                settings = t.at("settings");
                tag = QString::fromStdString(t.at("tag").get<std::string>());
                found = true;
                break;
            }
        }
        if (found && !settings.is_object())
            throw std::runtime_error("the settings of a publish target are not an object");
    } catch (const json::exception& e) {
        // The parser's message may quote the text, which holds credentials: log its position only.
        VIRariva::DebugLog(JsonErrorForLog(e), false);
        VIRariva::DebugLog(QStringLiteral("Error loading publish destination preferences. Please check settings and try again."), true);
        return std::nullopt;
    } catch (const std::exception& e) {
        VIRariva::DebugLog(QString::fromUtf8(e.what()), false);
        VIRariva::DebugLog(QStringLiteral("Error loading publish destination preferences. Please check settings and try again."), true);
        return std::nullopt;
    }

    if (!found || tag.isEmpty()) {
        VIRariva::DebugLog(QStringLiteral("Error locating the selected publish bundle. Please check settings and try again."), true);
        return std::nullopt;
    }
    const std::optional<platform::Dictionary> declared = findDeclaredSettings(tag);
    if (!declared || declared->isNil()) {
        VIRariva::DebugLog(QStringLiteral("Could not locate bundle named ") + tag + QStringLiteral("."), true);
        return std::nullopt;
    }

    LaidOverSettings out{tag, platform::Dictionary()};
    const QVector<QVariant> names = declared->Keys();
    const QVector<QVariant> defaults = declared->Values();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString k = names[i].toString();
        if (k.isEmpty()) {
            VIRariva::DebugLog(QStringLiteral("Error locating the selected publish bundle named ") + tag
                                   + QStringLiteral(". Please check settings and try again. Node name is null."),
                               true);
            return std::nullopt;
        }
        const json* value = targetValue(settings, k);
        out.settings.setValue(k, value ? jsonToVariant(*value) : defaults[i]);
    }
    // Scripts also read a stored value under the setting's converted name
    // ("Project Name" as "projectName"). A name the bundle declares itself
    // keeps its own value; without a stored value only the declared name is
    // there, with its default.
    for (const QVariant& name : names) {
        const QString k = name.toString();
        const QString c = ConvertSettingName(k);
        if (c.isEmpty() || declared->HasKey(c))
            continue;
        if (const json* value = targetValue(settings, k))
            out.settings.setValue(c, jsonToVariant(*value));
    }
    out.settings.setValue(QStringLiteral("publishTargetName"), name);
    return out;
}

} // namespace PublishTargets
