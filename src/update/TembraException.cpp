#include "update/TembraException.h"
#include "report/texts/ReportTexts.h"

namespace Tembra {

TembraException::TembraException(const QString& message, const QString& method) : platform::RuntimeException(message)
{
    QStringList stack = Stack();
    stack.append(method);
    setStack(stack);
}

QString TembraException::kErrorCantFindLibsFolder(const QString& language)
{
    static const QString text = QStringLiteral("Can\u2019t locate this applications Libs folder.");
    return reporttexts::GetLocalizedString(QStringLiteral("TembraException.kErrorCantFindLibsFolder"), text, language);
}

QString TembraException::kErrorImproperFunction(const QString& language)
{
    static const QString text = QStringLiteral("This function cannot be used on this platform.");
    return reporttexts::GetLocalizedString(QStringLiteral("TembraException.kErrorImproperFunction"), text, language);
}

QString TembraException::kErrorMissingUpdateURL(const QString& language)
{
    static const QString text = QStringLiteral("The update URL is missing.");
    return reporttexts::GetLocalizedString(QStringLiteral("TembraException.kErrorMissingUpdateURL"), text, language);
}

} // namespace Tembra
