#pragma once
#include "report/design/IScriptBand.h"
#include "report/design/PrintItem.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QVariant>
#include <memory>
#include <vector>

class QMenu;
class QAction;

namespace OXB_DatabaseKit {
class DBWrapper;
}

namespace OXB_PrintKit {

// One entry of the editor's contextual menu: an entry with children is a
// submenu, an entry whose text is "-" a separator.
struct ScriptMenuEntry {
    ScriptMenuEntry() = default;
    static ScriptMenuEntry List(const QString& text)
    {
        ScriptMenuEntry e(text);
        e.Submenu = true;
        return e;
    }
    explicit ScriptMenuEntry(const QString& text, const QString& name = QString(), const QVariant& tag = QVariant())
        : Text(text), Name(name), Tag(tag)
    {
    }
    QString Text;
    QString Name;
    QVariant Tag;  // none, or a text
    QImage Icon;
    bool Submenu = false;  // a list, shown as a submenu even when empty
    std::vector<ScriptMenuEntry> children;
};

// The editor of band scripts and field expressions: a plain text area that
// keeps the indentation on Return, completes "{" to an indented block, and on
// a right click selects the word under the mouse and offers a menu of text to
// insert (script calls, item UIDs, styles and stored images for "Script";
// SQLite functions and the data source's fields for "SQLite").
class ScriptArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptArea(QWidget* parent = nullptr);
    ~ScriptArea() override;

    // The report's bands; the UIDs menu lists their items' UIDs.
    ScriptBandList aroBand;
    // "Script" or "SQLite" (case ignored); anything else offers no entries.
    QString EditorType;
    // The report's data source; its schema feeds the SQLite menus.
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;

    // Position queries over the text (positions and lines count from 0; a
    // line end is one position). Past the last line CharPosAtLineNum answers
    // one more than the text's length.
    qint64 LineNumAtCharPos(qint64 position) const;
    qint64 CharPosAtLineNum(qint64 line) const;
    // The position of the character under a point of the viewport.
    qint64 CharPosAtXY(int x, int y) const;

    // The right-click steps, also used by contextMenuEvent: selects the word
    // at the point and fills base with the entries for it; and the action of
    // a chosen entry (null: nothing).
    bool Event_ConstructContextualMenu(ScriptMenuEntry& base, int x, int y);
    bool Event_ContextualMenuAction(const ScriptMenuEntry* hitItem);
    // The typing help: true when the key was handled here.
    bool Event_KeyDown(const QString& key);

    // Selects the word at a position and returns it.
    QString GetWord(qint64 position);

signals:
    // The contextual menu is about to be shown (tests choose from it).
    void contextMenuShown(QMenu* menu);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static bool AlphaTest(QChar c);
    QChar charAt(qint64 position) const;
    QString GetIndent(qint64 line) const;
    void insertText(const QString& text);

    // The menu families.
    void ScriptMenuBuild(ScriptMenuEntry& base, const QString& word);
    void ScriptMenuAction(const ScriptMenuEntry& hitItem);
    QStringList GetUIDs() const;
    ScriptMenuEntry BuildStyles() const;
    ScriptMenuEntry BuildImageMenu() const;
    void SQLiteMenuBuild(ScriptMenuEntry& base, const QString& word);
    void SQLiteMenuAction(const ScriptMenuEntry& hitItem);
    void BuildSubFieldMenu(ScriptMenuEntry& menu, const QString& tag) const;

    bool BalanceBrackets = true;
};

// A Qt menu of the entries' children; each chosen action's data is the
// index into leaves of its entry.
void FillMenu(QMenu* menu, const ScriptMenuEntry& entry, std::vector<const ScriptMenuEntry*>& leaves);

} // namespace OXB_PrintKit
