#pragma once
#include <QString>
#include <functional>

namespace diagnostics {

// The localisation lookup of the diagnostics texts: key "Module.Name" and a
// built-in English default. No translation ships; a translator, when one is
// installed, answers a key and a language with the translation or an empty text.
using Translator = std::function<QString(const QString& key, const QString& language)>;

// Installs a translator and returns the previous one; an empty one removes it.
Translator setTranslator(Translator translator);
QString localizedText(const QString& key, const QString& defaultText, const QString& language = QString());

} // namespace diagnostics
