#include "ui/ParseParams.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"

namespace ParseParams {

QString ToParamsString(const platform::Dictionary& dict)
{
    if (dict.isNil())
        throw platform::NilObjectException();
    QString out;
    const qint64 n = dict.Count();
    for (qint64 i = 0; i < n; ++i) {
        const QString key = platform::variantToText(dict.Key(i));
        // The value of this entry itself: a number key would not be found again
        // under its text form.
        QString value = platform::variantToText(dict.ValueAt(i));
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('"'), QLatin1String("\\\""));
        out += key + QLatin1String("=\"") + value + QLatin1String("\" ");
    }
    return out.trimmed();
}

} // namespace ParseParams
