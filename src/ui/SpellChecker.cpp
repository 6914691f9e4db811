#include "ui/SpellChecker.h"

#include "platform/DebugLog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <hunspell.hxx>
#include <mutex>

namespace ui {
namespace {

constexpr int kMaxSuggestions = 7;
const char* const kCheckerProperty = "ks_spellChecker";

bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || isApostrophe(c);
}

// Whether a token is a word worth checking: letters only (apostrophes inside),
// two letters at least, and not an identifier written in mixed case.
bool checkable(const QString& word)
{
    if (word.size() < 2)
        return false;
    bool innerUpper = false, anyLower = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (!c.isLetter() && !isApostrophe(c))
            return false;
        if (c.isLower())
            anyLower = true;
        else if (i > 0 && c.isUpper())
            innerUpper = true;
    }
    return !(innerUpper && anyLower);
}

} // namespace

// ---- the dictionary --------------------------------------------------------

struct SpellDictionary::Impl {
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
    mutable QStringEncoder encoder;
    mutable QStringDecoder decoder;

    std::string encode(const QString& s) const
    {
        if (utf8)
            return s.toStdString();
        const QByteArray bytes = encoder.encode(s);
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    QString decode(const std::string& s) const
    {
        if (utf8)
            return QString::fromStdString(s);
        return decoder.decode(QByteArray::fromStdString(s));
    }
};

SpellDictionary::SpellDictionary(const QString& dicPath) : d(std::make_unique<Impl>()), m_path(dicPath)
{
    const QString affPath = dicPath.left(dicPath.size() - 4) + QStringLiteral(".aff");
    d->hunspell = std::make_unique<Hunspell>(QFile::encodeName(affPath).constData(),
                                             QFile::encodeName(dicPath).constData());
    const QString encoding = QString::fromStdString(d->hunspell->get_dict_encoding()).trimmed();
    d->utf8 = encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    if (!d->utf8) {
        d->encoder = QStringEncoder(encoding.toLatin1().constData());
        d->decoder = QStringDecoder(encoding.toLatin1().constData());
        if (!d->encoder.isValid() || !d->decoder.isValid()) {
            d->encoder = QStringEncoder(QStringConverter::Latin1);
            d->decoder = QStringDecoder(QStringConverter::Latin1);
        }
    }
}

SpellDictionary::~SpellDictionary() = default;

static QStringList& searchFoldersOverride()
{
    static QStringList folders;
    return folders;
}

static std::weak_ptr<SpellDictionary>& openDictionary()
{
    static std::weak_ptr<SpellDictionary> open;
    return open;
}

void SpellDictionary::setSearchFolders(const QStringList& folders)
{
    searchFoldersOverride() = folders;
}

QStringList SpellDictionary::searchFolders()
{
    if (!searchFoldersOverride().isEmpty())
        return searchFoldersOverride();
    QStringList folders;
    const QString env = qEnvironmentVariable("DICPATH");
    if (!env.isEmpty())
        folders << env.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QStringLiteral("/usr/share/hunspell") << QStringLiteral("/usr/share/myspell/dicts")
            << QStringLiteral("/usr/share/myspell");
    return folders;
}

QString SpellDictionary::findDictionary(const QStringList& folders, const QString& language)
{
    auto usable = [](const QString& dic) {
        return QFileInfo(dic).isFile() && QFileInfo(dic.left(dic.size() - 4) + QStringLiteral(".aff")).isFile();
    };
    auto named = [&](const QString& name) {
        for (const QString& folder : folders) {
            const QString dic = QDir(folder).filePath(name + QStringLiteral(".dic"));
            if (usable(dic))
                return dic;
        }
        return QString();
    };
    // Files starting with prefix (any when empty), in name order.
    auto starting = [&](const QString& prefix) {
        for (const QString& folder : folders) {
            const QStringList found = QDir(folder).entryList({prefix + QStringLiteral("*.dic")}, QDir::Files, QDir::Name);
            for (const QString& file : found) {
                const QString dic = QDir(folder).filePath(file);
                if (usable(dic))
                    return dic;
            }
        }
        return QString();
    };
    // The user's language and country, the language alone, then another
    // country of the language. No other language stands in: checking German
    // text with an English dictionary would mark almost every word. The C
    // locale's texts are English.
    QString wanted = language;
    if (wanted.isEmpty() || wanted == QLatin1String("C") || wanted == QLatin1String("POSIX"))
        wanted = QStringLiteral("en_US");
    const QString family = wanted.section(QLatin1Char('_'), 0, 0);
    QString dic = named(wanted);
    if (dic.isEmpty())
        dic = named(family);
    if (dic.isEmpty())
        dic = starting(family + QLatin1Char('_'));
    return dic;
}

QString SpellDictionary::userLanguage()
{
    // The program's locale: the system's, unless one was set for the program.
    return QLocale().name();
}

bool SpellDictionary::isOpen()
{
    return !openDictionary().expired();
}

std::shared_ptr<SpellDictionary> SpellDictionary::shared()
{
    // Used from the main thread only, like the windows that check spelling.
    // A missing dictionary is logged once for each language and set of folders.
    static QString reportedMissing;
    if (std::shared_ptr<SpellDictionary> d = openDictionary().lock())
        return d;
    const QStringList folders = searchFolders();
    const QString language = userLanguage();
    const QString dic = findDictionary(folders, language);
    if (dic.isEmpty()) {
        const QString where = folders.join(QStringLiteral(", "));
        if (reportedMissing != language + QLatin1Char('\n') + where) {
            reportedMissing = language + QLatin1Char('\n') + where;
            platform::DebugLog(QStringLiteral("Spell checking is off: no Hunspell dictionary for %1 was found in %2")
                                   .arg(language.isEmpty() ? QStringLiteral("C") : language, where));
        }
        return nullptr;
    }
    reportedMissing.clear();
    std::shared_ptr<SpellDictionary> d(new SpellDictionary(dic));
    openDictionary() = d;
    return d;
}

bool SpellDictionary::isCorrect(const QString& word) const
{
    return d->hunspell->spell(d->encode(word));
}

QStringList SpellDictionary::suggestions(const QString& word) const
{
    QStringList out;
    for (const std::string& s : d->hunspell->suggest(d->encode(word))) {
        out << d->decode(s);
        if (out.size() == kMaxSuggestions)
            break;
    }
    return out;
}

// ---- the checker -----------------------------------------------------------

SpellChecker::SpellChecker(QTextEdit* edit) : SpellChecker(edit, edit->document()) {}

SpellChecker::SpellChecker(QPlainTextEdit* edit) : SpellChecker(edit, edit->document()) {}

SpellChecker::SpellChecker(QAbstractScrollArea* edit, QTextDocument* document)
    : QSyntaxHighlighter(document), m_edit(edit), m_dictionary(SpellDictionary::shared())
{
    setParent(edit);
    edit->setProperty(kCheckerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    edit->viewport()->installEventFilter(this);
    edit->installEventFilter(this);
    // The document was given at construction, before the dictionary: check
    // the text it already holds.
    rehighlight();
}

SpellChecker* SpellChecker::of(const QWidget* edit)
{
    return edit ? qobject_cast<SpellChecker*>(edit->property(kCheckerProperty).value<QObject*>()) : nullptr;
}

template <typename F>
void SpellChecker::forEachWord(const QString& text, F&& f) const
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && isWordChar(text[end]))
            ++end;
        // Apostrophes at the ends are quotation marks, not part of the word.
        qsizetype s = i, e = end;
        while (s < e && isApostrophe(text[s]))
            ++s;
        while (e > s && isApostrophe(text[e - 1]))
            --e;
        const QString word = text.mid(s, e - s);
        if (checkable(word))
            f(word, static_cast<int>(s), static_cast<int>(e - s));
        i = end;
    }
}

QStringList SpellChecker::misspelt(const QString& text) const
{
    QStringList out;
    if (!m_dictionary)
        return out;
    forEachWord(text, [&](const QString& word, int, int) {
        if (!m_dictionary->isCorrect(word))
            out << word;
    });
    return out;
}

void SpellChecker::highlightBlock(const QString& text)
{
    if (!m_dictionary)
        return;
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wrong.setUnderlineColor(Qt::red);
    forEachWord(text, [&](const QString& word, int start, int length) {
        if (!m_dictionary->isCorrect(word))
            setFormat(start, length, wrong);
    });
}

QString SpellChecker::wordAt(int position, int* start) const
{
    if (!m_edit)
        return QString();
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return QString();
    const int offset = position - block.position();
    QString found;
    forEachWord(block.text(), [&](const QString& word, int s, int length) {
        if (found.isEmpty() && offset >= s && offset <= s + length) {
            found = word;
            if (start)
                *start = block.position() + s;
        }
    });
    return found;
}

QStringList SpellChecker::suggestionsAt(int position) const
{
    const QString word = wordAt(position);
    if (!m_dictionary || word.isEmpty() || m_dictionary->isCorrect(word))
        return {};
    return m_dictionary->suggestions(word);
}

void SpellChecker::replaceWordAt(int position, const QString& replacement)
{
    int start = 0;
    const QString word = wordAt(position, &start);
    if (!m_edit || word.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
}

QTextCursor SpellChecker::cursorAt(const QPoint& inViewport) const
{
    if (auto* t = qobject_cast<QTextEdit*>(m_edit.data()))
        return t->cursorForPosition(inViewport);
    if (auto* p = qobject_cast<QPlainTextEdit*>(m_edit.data()))
        return p->cursorForPosition(inViewport);
    return QTextCursor();
}

QMenu* SpellChecker::standardMenu(const QPoint& inDocument) const
{
    if (auto* t = qobject_cast<QTextEdit*>(m_edit.data()))
        return t->createStandardContextMenu(inDocument);
    if (auto* p = qobject_cast<QPlainTextEdit*>(m_edit.data()))
        return p->createStandardContextMenu(inDocument);
    return new QMenu();
}

bool SpellChecker::readOnly() const
{
    if (auto* t = qobject_cast<QTextEdit*>(m_edit.data()))
        return t->isReadOnly();
    if (auto* p = qobject_cast<QPlainTextEdit*>(m_edit.data()))
        return p->isReadOnly();
    return true;
}

QMenu* SpellChecker::createContextMenu(const QPoint& inViewport)
{
    if (!m_edit)
        return new QMenu();
    const int position = cursorAt(inViewport).position();
    const QPoint inDocument = inViewport + QPoint(m_edit->horizontalScrollBar()->value(), m_edit->verticalScrollBar()->value());
    QMenu* menu = standardMenu(inDocument);
    const QString word = wordAt(position);
    if (readOnly() || word.isEmpty() || !m_dictionary || m_dictionary->isCorrect(word))
        return menu;
    QAction* first = menu->actions().value(0);
    const QStringList suggestions = m_dictionary->suggestions(word);
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("No Spelling Suggestions"), menu);
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    for (const QString& s : suggestions) {
        auto* a = new QAction(s, menu);
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
        connect(a, &QAction::triggered, this, [this, position, s] { replaceWordAt(position, s); });
        menu->insertAction(first, a);
    }
    menu->insertSeparator(first);
    return menu;
}

bool SpellChecker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu || !m_edit || (watched != m_edit && watched != m_edit->viewport()))
        return QSyntaxHighlighter::eventFilter(watched, event);
    auto* e = static_cast<QContextMenuEvent*>(event);
    const QPoint inViewport = watched == m_edit ? m_edit->viewport()->mapFrom(m_edit, e->pos()) : e->pos();
    std::unique_ptr<QMenu> menu(createContextMenu(inViewport));
    menu->exec(e->globalPos());
    return true;
}

} // namespace ui
