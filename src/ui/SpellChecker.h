#pragma once
// Spell checking while typing, over Hunspell and the system's dictionaries.
#include <QPointer>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <memory>

class QAbstractScrollArea;
class QMenu;
class QPlainTextEdit;
class QTextEdit;

namespace ui {

// One Hunspell dictionary (affix and word files). Windows share the open one;
// it is opened when the first checker needs it and closed with the last.
class SpellDictionary {
public:
    ~SpellDictionary();
    // The dictionary for the user's language, or nullptr when none of that
    // language is installed (nothing is checked then); that is logged once.
    // Folders searched: those in DICPATH (separated by ':'), then the
    // system's hunspell and myspell folders.
    static std::shared_ptr<SpellDictionary> shared();
    // The .dic file of the dictionary for language ("de_DE") in the folders:
    // of that language and country, else of the language alone ("de"), else
    // of another country of the language ("de_AT"); empty when there is none.
    // An empty language or "C" is US English.
    static QString findDictionary(const QStringList& folders, const QString& language);
    // The user's language ("de_DE"): the name of the program's locale.
    static QString userLanguage();
    static QStringList searchFolders();
    // Replaces the folders searched (tests); an empty list restores them.
    static void setSearchFolders(const QStringList& folders);
    // Whether a dictionary is open now.
    static bool isOpen();

    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    QString path() const { return m_path; }

private:
    explicit SpellDictionary(const QString& dicPath);
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
};

// Underlines the misspelt words of a text edit and puts suggestions at the
// top of its context menu. Without a dictionary it underlines nothing.
class SpellChecker : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Attaches to the edit (owned by it).
    explicit SpellChecker(QTextEdit* edit);
    explicit SpellChecker(QPlainTextEdit* edit);
    // The checker attached to an edit, or nullptr.
    static SpellChecker* of(const QWidget* edit);

    bool hasDictionary() const { return m_dictionary != nullptr; }
    // The misspelt words of a text, in order (what the underline marks).
    QStringList misspelt(const QString& text) const;
    // The word at a position of the edit's document, with its start.
    QString wordAt(int position, int* start = nullptr) const;
    // The suggestions for the word at a position (empty when it is spelt
    // right or is no word).
    QStringList suggestionsAt(int position) const;
    // Replaces the word at a position by a suggestion, as one undo step.
    void replaceWordAt(int position, const QString& replacement);
    // The edit's context menu for a point of its viewport: the suggestions
    // for a misspelt word there first, then the standard items. Owned by the
    // caller.
    QMenu* createContextMenu(const QPoint& inViewport);

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SpellChecker(QAbstractScrollArea* edit, QTextDocument* document);
    template <typename F>
    void forEachWord(const QString& text, F&& f) const;
    QTextCursor cursorAt(const QPoint& inViewport) const;
    QMenu* standardMenu(const QPoint& inDocument) const;
    bool readOnly() const;

    QPointer<QAbstractScrollArea> m_edit;
    std::shared_ptr<SpellDictionary> m_dictionary;
};

} // namespace ui
