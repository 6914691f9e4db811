#include "report/design/ScriptArea.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextLayout>

namespace OXB_PrintKit {

ScriptArea::ScriptArea(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tabs are typed into the text; long lines wrap, so there is no
    // horizontal scroll bar. Lines and positions count paragraphs, not the
    // wrapped lines on screen.
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

ScriptArea::~ScriptArea() = default;

// ---- positions

qint64 ScriptArea::LineNumAtCharPos(qint64 position) const
{
    const QTextBlock block = document()->findBlock(static_cast<int>(qMax<qint64>(0, position)));
    return block.isValid() ? block.blockNumber() : document()->blockCount() - 1;
}

qint64 ScriptArea::CharPosAtLineNum(qint64 line) const
{
    if (line < 0)
        return 0;
    if (line >= document()->blockCount())
        return document()->characterCount();  // the text's length + 1
    return document()->findBlockByNumber(static_cast<int>(line)).position();
}

qint64 ScriptArea::CharPosAtXY(int x, int y) const
{
    const QPoint point(x, y);
    const QTextCursor near = cursorForPosition(point);
    const QTextBlock block = near.block();
    QTextLayout* layout = block.layout();
    if (!layout)
        return near.position();
    const QTextLine line = layout->lineForTextPosition(near.positionInBlock());
    if (!line.isValid())
        return near.position();
    const QPointF origin = blockBoundingGeometry(block).translated(contentOffset()).topLeft();
    const int inBlock = line.xToCursor(point.x() - origin.x(), QTextLine::CursorOnCharacter);
    return block.position() + qBound(0, inBlock, qMax(0, block.length() - 1));
}

QChar ScriptArea::charAt(qint64 position) const
{
    if (position < 0 || position >= document()->characterCount() - 1)
        return QChar();
    const QChar c = document()->characterAt(static_cast<int>(position));
    return c == QChar::ParagraphSeparator ? QChar(u'\n') : c;
}

// ---- words and indentation

bool ScriptArea::AlphaTest(QChar c)
{
    const ushort u = c.unicode();
    return u == 46 || (u >= 48 && u <= 57) || u == 60 || u == 62 || (u >= 65 && u <= 90) || u == 95 ||
           (u >= 97 && u <= 122);
}

QString ScriptArea::GetIndent(qint64 line) const
{
    QString indent;
    for (qint64 p = CharPosAtLineNum(line);; ++p) {
        const QChar c = charAt(p);
        if (c != u' ' && c != u'\t')
            break;
        indent += c;
    }
    return indent;
}

QString ScriptArea::GetWord(qint64 p)
{
    const qint64 line = LineNumAtCharPos(p);
    const qint64 start = CharPosAtLineNum(line);
    const qint64 end = CharPosAtLineNum(line + 1) - 1;
    if (p == start || p == end)
        return QString();
    if (charAt(p - 1).unicode() == 22)
        return QString();
    qint64 q = p;
    while (AlphaTest(charAt(q - 1)) && start <= q)
        --q;
    qint64 n = 0;
    while (AlphaTest(charAt(q + n)) && q + n + 1 <= end)
        ++n;
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(q));
    cursor.setPosition(static_cast<int>(q + n), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return cursor.selectedText();
}

void ScriptArea::insertText(const QString& text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
}

// ---- keys

bool ScriptArea::Event_KeyDown(const QString& key)
{
    if (key == QStringLiteral("\r")) {
        const QString indent = GetIndent(LineNumAtCharPos(textCursor().selectionStart()));
        insertText(QStringLiteral("\n") + indent);
        return true;
    }
    if (key == QStringLiteral("{") && BalanceBrackets) {
        QTextCursor cursor = textCursor();
        const qint64 s = cursor.selectionStart();
        const QString indent = GetIndent(LineNumAtCharPos(s));
        cursor.beginEditBlock();
        cursor.insertText(QStringLiteral("{\n") + indent + QStringLiteral("    \n") + indent + QStringLiteral("}"));
        cursor.endEditBlock();
        cursor.setPosition(static_cast<int>(s + indent.size() + 6));
        setTextCursor(cursor);
        return true;
    }
    return false;
}

void ScriptArea::keyPressEvent(QKeyEvent* event)
{
    QString key = event->text();
    // Return and Enter (with Shift too, which would otherwise make a line
    // break inside the line) arrive as the carriage return.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = QStringLiteral("\r");
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && Event_KeyDown(key)) {
        event->accept();
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- contextual menu

bool ScriptArea::Event_ConstructContextualMenu(ScriptMenuEntry& base, int x, int y)
{
    const QString word = GetWord(CharPosAtXY(x, y));
    if (EditorType.compare(QLatin1String("Script"), Qt::CaseInsensitive) == 0)
        ScriptMenuBuild(base, word);
    else if (EditorType.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        SQLiteMenuBuild(base, word);
    return true;
}

bool ScriptArea::Event_ContextualMenuAction(const ScriptMenuEntry* hitItem)
{
    if (!hitItem)
        return false;
    if (EditorType.compare(QLatin1String("Script"), Qt::CaseInsensitive) == 0)
        ScriptMenuAction(*hitItem);
    else if (EditorType.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        SQLiteMenuAction(*hitItem);
    return false;
}

void FillMenu(QMenu* menu, const ScriptMenuEntry& entry, std::vector<const ScriptMenuEntry*>& leaves)
{
    for (const ScriptMenuEntry& child : entry.children) {
        // Entry texts are shown as they are: an "&" is no access key here.
        QString shown = child.Text;
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        if (child.Submenu || !child.children.empty()) {
            QMenu* sub = menu->addMenu(shown);
            FillMenu(sub, child, leaves);
        } else if (child.Text == QLatin1String("-")) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(shown);
            if (!child.Icon.isNull())
                action->setIcon(QIcon(QPixmap::fromImage(child.Icon)));
            action->setData(static_cast<qulonglong>(leaves.size()));
            leaves.push_back(&child);
        }
    }
}

void ScriptArea::contextMenuEvent(QContextMenuEvent* event)
{
    ScriptMenuEntry base;
    // The event comes from the viewport, in its coordinates.
    const QPoint at = event->pos();
    if (!Event_ConstructContextualMenu(base, at.x(), at.y()) || base.children.empty())
        return;  // nothing to offer: no empty menu
    QMenu menu(this);
    std::vector<const ScriptMenuEntry*> leaves;
    FillMenu(&menu, base, leaves);
    // A choice is taken from whichever submenu it was made in.
    QAction* chosen = nullptr;
    QList<QMenu*> menus = menu.findChildren<QMenu*>();
    menus << &menu;
    for (QMenu* m : menus)
        connect(m, &QMenu::triggered, &menu, [&chosen, &menu](QAction* a) {
            if (!chosen)
                chosen = a;
            menu.close();
        });
    emit contextMenuShown(&menu);
    if (QAction* returned = menu.exec(event->globalPos()); !chosen)
        chosen = returned;
    const ScriptMenuEntry* hit = nullptr;
    if (chosen && chosen->data().isValid()) {
        const qulonglong index = chosen->data().toULongLong();
        if (index < leaves.size())
            hit = leaves[index];
    }
    Event_ContextualMenuAction(hit);
    event->accept();
}

} // namespace OXB_PrintKit
