#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace Tembra {

using Json = nlohmann::ordered_json;

class Information;

// One property of a record as the JSON form and the copy see it.
struct PropertyInfo {
    QString name;
    QString typeName; // "String", "Boolean", "Int64", "Double"
    bool isPublic = true;
    bool computed = false;
    bool readable = true;
    bool writable = true;
    std::function<QVariant(const Information&)> get;
    std::function<void(Information&, const QVariant&)> set;
};

// The base of the updater's records: validity with a reason, a JSON form by
// property name, and the property table the JSON reader fills.
class Information {
public:
    virtual ~Information() = default;

    // Runs the class's rules; every read replaces the remembered reason.
    bool IsValid();
    QString InvalidReason() const { return mInvalidReason; }

    // One member per public, readable and writable property of a simple type.
    virtual Json ConvertToJSON() const;
    virtual QString FullTypeName() const { return QStringLiteral("Tembra.Information"); }
    // Inherited properties first, then the class's own sorted by name.
    virtual std::vector<PropertyInfo> Properties() const;

protected:
    Information() = default;
    Information(const Information&) = default;
    Information& operator=(const Information&) = default;
    // True when the record is invalid; a reason may be given.
    virtual bool IsInvalid(QString& reason) { return false; }
    // Checks that the other record is of the same class.
    void CheckLikeTypes(const Information& other) const;
    // The copy: every readable and writable property of the source, the
    // computed ones first; raises "Must clone from like types" for a record of
    // another class.
    void CloneFrom(const Information& source);

private:
    QString mInvalidReason;
};

// Fills the target's writable properties from the members of the same name
// (letter case counts); objects and arrays leave a property unchanged.
void JSONToProperties(const Json& source, Information& target);

} // namespace Tembra
