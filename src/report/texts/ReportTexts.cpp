#include "report/texts/ReportTexts.h"

#include <QHash>

namespace reporttexts {
namespace detail {
extern const unsigned char kTextTable[];
extern const unsigned long kTextTableSize;
extern const unsigned char kCompilerMessageTable[];
extern const unsigned long kCompilerMessageTableSize;
} // namespace detail

namespace {

constexpr qint64 kHighestCompilerCode = 170;

// Undoes the table's escapes: \t, \n and \\.
QString unescape(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == u'\\' && i + 1 < field.size()) {
            const QChar n = field[++i];
            if (n == u't')
                out += u'\t';
            else if (n == u'n')
                out += u'\n';
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

QList<QStringView> dataLines(const QString& text)
{
    QList<QStringView> lines;
    const QList<QStringView> all = QStringView(text).split(u'\n');
    for (qsizetype i = 1; i < all.size(); ++i) {  // the first line names the columns
        QStringView l = all[i];
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (!l.isEmpty())
            lines.push_back(l);
    }
    return lines;
}

} // namespace

struct TextTable::KeyIndex {
    QHash<QString, int> byKey;
};

TextTable::TextTable()
{
    const QString texts = QString::fromUtf8(reinterpret_cast<const char*>(detail::kTextTable),
                                            static_cast<qsizetype>(detail::kTextTableSize));
    auto* keys = new KeyIndex;  // lives as long as the table, i.e. the program
    for (QStringView line : dataLines(texts)) {
        const QList<QStringView> cols = line.split(u'\t');
        if (cols.size() != 3)
            continue;  // the generator has refused such a table already
        TextEntry e;
        e.module = cols[0].toString();
        e.name = cols[1].toString();
        e.key = e.module + u'.' + e.name;
        e.text = unescape(cols[2]);
        keys->byKey.insert(e.key, static_cast<int>(m_entries.size()));
        m_entries.push_back(std::move(e));
    }
    m_keys = keys;
    m_unknownScriptError = keys->byKey.value(QStringLiteral("mStrings.Unknown_Script_Error"), -1);

    m_compilerIndex.assign(kHighestCompilerCode + 1, -1);
    const QString messages = QString::fromUtf8(reinterpret_cast<const char*>(detail::kCompilerMessageTable),
                                               static_cast<qsizetype>(detail::kCompilerMessageTableSize));
    for (QStringView line : dataLines(messages)) {
        const QList<QStringView> cols = line.split(u'\t');
        if (cols.size() != 2)
            continue;
        bool ok = false;
        const qint64 code = cols[0].toLongLong(&ok);
        if (!ok || code < 0 || code > kHighestCompilerCode)
            continue;
        m_compilerIndex[static_cast<std::size_t>(code)] = keys->byKey.value(cols[1].toString(), -1);
    }
}

const TextTable& TextTable::instance()
{
    static const TextTable table;
    return table;
}

const QString* TextTable::find(const QString& key) const
{
    const auto it = m_keys->byKey.constFind(key);
    return it == m_keys->byKey.cend() ? nullptr : &m_entries[static_cast<std::size_t>(*it)].text;
}

int TextTable::countOf(QStringView module) const
{
    int n = 0;
    for (const TextEntry& e : m_entries)
        n += (e.module == module) ? 1 : 0;
    return n;
}

const QString& TextTable::compilerMessage(qint64 code) const
{
    int index = -1;
    if (code >= 0 && code <= kHighestCompilerCode)
        index = m_compilerIndex[static_cast<std::size_t>(code)];
    if (index < 0)
        index = m_unknownScriptError;
    return m_entries[static_cast<std::size_t>(index)].text;
}

QString TextTable::compilerMessageKey(qint64 code) const
{
    if (code < 0 || code > kHighestCompilerCode || m_compilerIndex[static_cast<std::size_t>(code)] < 0)
        return QString();
    return m_entries[static_cast<std::size_t>(m_compilerIndex[static_cast<std::size_t>(code)])].key;
}

std::vector<qint64> TextTable::compilerMessageCodes() const
{
    std::vector<qint64> codes;
    for (std::size_t i = 0; i < m_compilerIndex.size(); ++i)
        if (m_compilerIndex[i] >= 0)
            codes.push_back(static_cast<qint64>(i));
    return codes;
}

const QString& GetLocalizedString(const QString& key, const QString& defaultText, QStringView /*language*/)
{
    // The program ships its English defaults only: whatever the language, the
    // default passed with the key is the answer.
    (void)key;
    return defaultText;
}

const QString& Text(const QString& key)
{
    static const QString empty;
    const QString* t = TextTable::instance().find(key);
    return t ? *t : empty;
}

QString Fill(const QString& text, const QString& p1)
{
    QString out = text;
    const qsizetype at = out.indexOf(QLatin1String("%1"));
    if (at >= 0)
        out.replace(at, 2, p1);
    return out;
}

QString Fill(const QString& text, const QString& p1, const QString& p2)
{
    // Both places are found in the text as given, so a value that itself holds
    // "%2" is never filled again.
    const qsizetype at1 = text.indexOf(QLatin1String("%1"));
    const qsizetype at2 = text.indexOf(QLatin1String("%2"));
    QString out = text;
    if (at1 >= 0 && at2 >= 0 && at2 > at1) {
        out.replace(at2, 2, p2);
        out.replace(at1, 2, p1);
    } else {
        if (at1 >= 0)
            out.replace(at1, 2, p1);
        if (at2 >= 0)
            out.replace(at2 + (at1 >= 0 && at1 < at2 ? p1.size() - 2 : 0), 2, p2);
    }
    return out;
}

QString WithoutAccessKey(const QString& menuText)
{
    QString out = menuText;
    const qsizetype at = out.indexOf(u'&');
    if (at >= 0)
        out.remove(at, 1);
    return out;
}

} // namespace reporttexts
