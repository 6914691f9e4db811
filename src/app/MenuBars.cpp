#include "app/MenuBars.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

std::function<void()> g_quitHandler;

namespace {
QVector<MenuItemDef> editItems()
{
    return {
        {QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z")},
        {QStringLiteral("EditSeparator1"), QStringLiteral("-"), QString()},
        {QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X")},
        {QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QStringLiteral("Ctrl+C")},
        {QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QStringLiteral("Ctrl+V")},
        {QStringLiteral("EditClear"), QStringLiteral("&Delete"), QString()},
        {QStringLiteral("EditSeparator2"), QStringLiteral("-"), QString()},
        {QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QStringLiteral("Ctrl+A")},
    };
}
} // namespace

const MenuItemDef* MenuBarDef::item(const QString& name) const
{
    for (const MenuDef& m : menus)
        for (const MenuItemDef& i : m.items)
            if (i.name.compare(name, Qt::CaseInsensitive) == 0)
                return &i;
    return nullptr;
}

const MenuBarDef& MainMenuBar()
{
    static const MenuBarDef bar = [] {
        MenuBarDef b;
        b.menus.append({QStringLiteral("FileMenu"), QStringLiteral("&File"),
                        {{QStringLiteral("FileClose"), QStringLiteral("Close Window"), QStringLiteral("Ctrl+W")},
                         {QStringLiteral("FileQuit"), QStringLiteral("E&xit"), QStringLiteral("Ctrl+Q"), true}}});
        b.menus.append({QStringLiteral("EditMenu"), QStringLiteral("&Edit"), editItems()});
        return b;
    }();
    return bar;
}

const MenuBarDef& ToolWindowMenu()
{
    static const MenuBarDef bar = [] {
        MenuBarDef b;
        b.menus.append({QStringLiteral("FileMenu"), QStringLiteral("&File"),
                        {{QStringLiteral("CloseWindow"), QStringLiteral("Close Window"), QStringLiteral("Ctrl+W")}}});
        b.menus.append({QStringLiteral("EditMenu"), QStringLiteral("&Edit"), editItems()});
        return b;
    }();
    return bar;
}

void MenuHandlers::Add(const QString& itemName, std::function<bool()> handler)
{
    m_handlers.insert(itemName.toLower(), std::move(handler));
}

bool MenuHandlers::Handle(const QString& itemName) const
{
    auto it = m_handlers.constFind(itemName.toLower());
    return it != m_handlers.constEnd() && *it && (*it)();
}

bool MenuHandlers::Has(const QString& itemName) const
{
    return m_handlers.contains(itemName.toLower());
}

bool RunStandardMenuCommand(const QString& itemName)
{
    const QString n = itemName.toLower();
    if (n == QLatin1String("filequit")) {
        if (g_quitHandler)
            g_quitHandler();
        else
            QCoreApplication::quit();
        return true;
    }
    QWidget* w = QApplication::focusWidget();
    auto apply = [&](auto* edit) {
        if (n == QLatin1String("editundo")) edit->undo();
        else if (n == QLatin1String("editcut")) edit->cut();
        else if (n == QLatin1String("editcopy")) edit->copy();
        else if (n == QLatin1String("editpaste")) edit->paste();
        else if (n == QLatin1String("editselectall")) edit->selectAll();
        else return false;
        return true;
    };
    if (auto* le = qobject_cast<QLineEdit*>(w)) {
        if (n == QLatin1String("editclear")) {
            le->del();
            return true;
        }
        return apply(le);
    }
    if (auto* te = qobject_cast<QTextEdit*>(w)) {
        if (n == QLatin1String("editclear")) {
            te->textCursor().removeSelectedText();
            return true;
        }
        return apply(te);
    }
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        if (n == QLatin1String("editclear")) {
            pe->textCursor().removeSelectedText();
            return true;
        }
        return apply(pe);
    }
    return false;
}

QMenuBar* BuildMenuBar(const MenuBarDef& def, QWidget* window, const MenuHandlers* handlers)
{
    auto* bar = new QMenuBar(window);
    for (const MenuDef& m : def.menus) {
        QMenu* menu = bar->addMenu(m.caption);
        menu->setObjectName(m.name);
        for (const MenuItemDef& item : m.items) {
            if (item.caption == QLatin1String("-")) {
                menu->addSeparator()->setObjectName(item.name);
                continue;
            }
            QAction* action = menu->addAction(item.caption);
            action->setObjectName(item.name);
            if (!item.shortcut.isEmpty()) {
                action->setShortcut(QKeySequence(item.shortcut));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            if (item.isQuitItem)
                action->setMenuRole(QAction::QuitRole);
            const QString name = item.name;
            QObject::connect(action, &QAction::triggered, window, [name, handlers] {
                if (handlers && handlers->Handle(name))
                    return;
                RunStandardMenuCommand(name);
            });
        }
    }
    return bar;
}
