#include "diagnostics/TextLookup.h"

#include <QMutex>

namespace diagnostics {

namespace {
QMutex g_mutex;
Translator g_translator;
} // namespace

Translator setTranslator(Translator translator)
{
    QMutexLocker lock(&g_mutex);
    Translator old = std::move(g_translator);
    g_translator = std::move(translator);
    return old;
}

QString localizedText(const QString& key, const QString& defaultText, const QString& language)
{
    Translator t;
    {
        QMutexLocker lock(&g_mutex);
        t = g_translator;
    }
    if (t) {
        const QString translated = t(key, language);
        if (!translated.isEmpty())
            return translated;
    }
    return defaultText;
}

} // namespace diagnostics
