#pragma once
#include "platform/Exceptions.h"

namespace Tembra {

// The updater's own failure: a message and, as the last stack entry, the full
// name of the operation that raised it ("Tembra.VersionToDouble").
class TembraException : public platform::RuntimeException {
public:
    TembraException(const QString& message, const QString& method);
    QString TypeName() const override { return QStringLiteral("TembraException"); }

    static QString kErrorCantFindLibsFolder(const QString& language = QString());
    static QString kErrorImproperFunction(const QString& language = QString());
    static QString kErrorMissingUpdateURL(const QString& language = QString());
};

} // namespace Tembra
