#pragma once
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

class QMenuBar;
class QWidget;

// The shared menu-bar definitions of the program. A Qt menu bar belongs to one
// window, so each window builds its own QMenuBar from the shared definition
// and answers the items by name through its MenuHandlers.
struct MenuItemDef {
    QString name;
    QString caption;  // "&" marks the access key, "-" is a separator
    QString shortcut; // e.g. "Ctrl+W"; empty for none
    bool isQuitItem = false;
};

struct MenuDef {
    QString name;
    QString caption;
    QVector<MenuItemDef> items;
};

class MenuBarDef {
public:
    QVector<MenuDef> menus;
    const MenuItemDef* item(const QString& name) const;
};

// The application's menu bar: File (FileClose, FileQuit) and Edit.
const MenuBarDef& MainMenuBar();
// The bar of the tool windows: File (CloseWindow) and Edit.
const MenuBarDef& ToolWindowMenu();

// A window's handlers by menu item name. A handler returns true when it has
// handled the command.
class MenuHandlers {
public:
    void Add(const QString& itemName, std::function<bool()> handler);
    // Runs the handler of the item; false when there is none or it declined.
    bool Handle(const QString& itemName) const;
    bool Has(const QString& itemName) const;

private:
    QHash<QString, std::function<bool()>> m_handlers;
};

// Builds a menu bar for window from the definition. A chosen item goes to the
// window's handler of that name; an item without a handler gets the standard
// behaviour (Edit items act on the focused text control, FileQuit quits).
QMenuBar* BuildMenuBar(const MenuBarDef& def, QWidget* window, const MenuHandlers* handlers);

// The standard behaviour of an item name (undo, cut, copy, paste, delete and
// select all on the focused text control; quit). False when the name has none.
bool RunStandardMenuCommand(const QString& itemName);

// Called for FileQuit; the program sets it to its quit path.
extern std::function<void()> g_quitHandler;
