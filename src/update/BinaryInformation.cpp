#include "update/BinaryInformation.h"
#include "update/TembraLocale.h"

#include <QUrl>

namespace Tembra {

BinaryInformation::BinaryInformation(bool isExecutableNameRequired) : mIsExecutableNameRequired(isExecutableNameRequired) {}

BinaryInformation::BinaryInformation(bool isExecutableNameRequired, const Json& json) : BinaryInformation(isExecutableNameRequired)
{
    JSONToProperties(json, *this);
}

BinaryInformation::BinaryInformation(const Information& source) : BinaryInformation(true)
{
    CloneFrom(source);
}

QString BinaryInformation::FileName() const
{
    if (URL.isEmpty())
        return QString();
    const QString last = URL.section(QLatin1Char('/'), -1);
    return QUrl::fromPercentEncoding(last.toUtf8());
}

Json BinaryInformation::ToJSON() const
{
    Json out = Json::object();
    out["Hash"] = Hash.toStdString();
    out["URL"] = URL.toStdString();
    if (!ExecutableName.isEmpty())
        out["ExecutableName"] = ExecutableName.toStdString();
    return out;
}

std::vector<PropertyInfo> BinaryInformation::Properties() const
{
    std::vector<PropertyInfo> list = Information::Properties();
    auto text = [](const char* name, QString BinaryInformation::*field) {
        PropertyInfo p;
        p.name = QLatin1String(name);
        p.typeName = QStringLiteral("String");
        p.get = [field](const Information& r) { return QVariant(static_cast<const BinaryInformation&>(r).*field); };
        p.set = [field](Information& r, const QVariant& v) { static_cast<BinaryInformation&>(r).*field = v.toString(); };
        return p;
    };
    list.push_back(text("ExecutableName", &BinaryInformation::ExecutableName));
    PropertyInfo fileName;
    fileName.name = QStringLiteral("FileName");
    fileName.typeName = QStringLiteral("String");
    fileName.computed = true;
    fileName.writable = false;
    fileName.get = [](const Information& r) { return QVariant(static_cast<const BinaryInformation&>(r).FileName()); };
    list.push_back(fileName);
    list.push_back(text("Hash", &BinaryInformation::Hash));
    PropertyInfo required;
    required.name = QStringLiteral("IsExecutableNameRequired");
    required.typeName = QStringLiteral("Boolean");
    required.isPublic = false;
    required.get = [](const Information& r) { return QVariant(static_cast<const BinaryInformation&>(r).mIsExecutableNameRequired); };
    required.set = [](Information& r, const QVariant& v) { static_cast<BinaryInformation&>(r).mIsExecutableNameRequired = v.toBool(); };
    list.push_back(required);
    list.push_back(text("URL", &BinaryInformation::URL));
    return list;
}

bool BinaryInformation::IsInvalid(QString& reason)
{
    if (Hash.trimmed().isEmpty()) {
        reason = TembraLocale::kMissingReason() + QStringLiteral(" Hash");
        return true;
    }
    if (URL.trimmed().isEmpty()) {
        reason = TembraLocale::kMissingReason() + QStringLiteral(" URL");
        return true;
    }
    if (mIsExecutableNameRequired && ExecutableName.trimmed().isEmpty()) {
        reason = TembraLocale::kMissingReason() + QStringLiteral(" Executable Name");
        return true;
    }
    return false;
}

} // namespace Tembra
