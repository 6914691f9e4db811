#pragma once
#include "update/Information.h"

namespace Tembra {

// One downloadable build of an update: the archive's address, its hash and
// the program file inside the unpacked archive.
class BinaryInformation : public Information {
public:
    explicit BinaryInformation(bool isExecutableNameRequired);
    BinaryInformation(bool isExecutableNameRequired, const Json& json);
    BinaryInformation(const BinaryInformation& other) = default;
    // A deep copy of another record, which must be a BinaryInformation too.
    explicit BinaryInformation(const Information& source);

    QString URL;
    QString Hash;
    QString ExecutableName;

    // The last "/"-separated part of URL, percent-decoded.
    QString FileName() const;
    bool IsExecutableNameRequired() const { return mIsExecutableNameRequired; }
    // "Hash", "URL" and, when not empty, "ExecutableName".
    Json ToJSON() const;

    QString FullTypeName() const override { return QStringLiteral("Tembra.BinaryInformation"); }
    std::vector<PropertyInfo> Properties() const override;

protected:
    bool IsInvalid(QString& reason) override;

private:
    bool mIsExecutableNameRequired = true;
};

} // namespace Tembra
