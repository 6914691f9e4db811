#pragma once
#include <QString>
#include <QStringView>
#include <vector>

// The report engine's texts: every text it shows is one entry of a checked-in
// table (module, name, built-in English default), looked up by the key
// "Module.Name". No translation ships, so every lookup answers the default.
//
// The constants themselves are functions generated from the table, in
// "report/texts/TextConstants.h": mStrings::Add(), mDesignerStrings::Value() ...
// Each takes a language (every caller passes none) and returns a reference to
// the shared text; a lookup neither allocates nor searches.

namespace reporttexts {

struct TextEntry {
    QString module;
    QString name;
    QString key;   // module + "." + name
    QString text;  // the default text, exactly as shipped
};

class TextTable {
public:
    // The table, built once on first use (thread-safe).
    static const TextTable& instance();

    const std::vector<TextEntry>& entries() const { return m_entries; }
    int size() const { return static_cast<int>(m_entries.size()); }
    const QString& textAt(int index) const { return m_entries[static_cast<std::size_t>(index)].text; }
    // The default text of a key ("mStrings.Add"), or nullptr for an unknown key.
    // Keys are spelled exactly as in the table.
    const QString* find(const QString& key) const;
    // Number of texts of one module ("mStrings").
    int countOf(QStringView module) const;

    // The compiler message for a script compiler error number: the texts of the
    // report scripting's own table, "Unknown Script Error" for any other number.
    const QString& compilerMessage(qint64 code) const;
    // The key behind an error number, empty for a number the table lacks.
    QString compilerMessageKey(qint64 code) const;
    // The error numbers the compiler-message table holds, ascending.
    std::vector<qint64> compilerMessageCodes() const;

private:
    TextTable();
    struct Impl;
    std::vector<TextEntry> m_entries;
    std::vector<int> m_compilerIndex;  // by error number; -1 = not in the table
    int m_unknownScriptError = -1;
    struct KeyIndex;
    const KeyIndex* m_keys = nullptr;
};

// The localisation lookup: the text of key in language, or defaultText when the
// application has none (with no translations, always defaultText).
const QString& GetLocalizedString(const QString& key, const QString& defaultText, QStringView language = {});

// The text of a key from the table; an empty text for an unknown key.
const QString& Text(const QString& key);

// ScriptMaster's error-number lookup over the report compiler-message table.
inline const QString& CompilerErrorText(qint64 code) { return TextTable::instance().compilerMessage(code); }

// Fills the placeholders as the callers do: the first "%1" becomes p1 and the
// first "%2" p2; the values themselves are never searched for placeholders.
QString Fill(const QString& text, const QString& p1);
QString Fill(const QString& text, const QString& p1, const QString& p2);

// A menu text without its access-key marker: the first "&" removed.
QString WithoutAccessKey(const QString& menuText);

namespace detail {
inline const QString& textAt(int index, QStringView /*language*/) { return TextTable::instance().textAt(index); }
} // namespace detail

} // namespace reporttexts
