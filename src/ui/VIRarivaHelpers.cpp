#include "ui/VIRarivaHelpers.h"

#include "app/NamedStrings.h"
#include "platform/Exceptions.h"

namespace VIRariva {

QString GetStr(NamedStrings* store, const QString& key)
{
    if (!store)
        throw platform::NilObjectException();
    QString value;
    store->Get(key, value);
    return value;
}

QString AddSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c.unicode() >= 65 && c.unicode() <= 90)
            out += QLatin1Char(' ');
        out += c;
    }
    return out;
}

QString DebugLogBoxText(const QString& message)
{
    return QStringLiteral("DebugLog message:\n\n") + message;
}

} // namespace VIRariva
