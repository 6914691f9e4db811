#pragma once
#include "platform/Dictionary.h"

#include <QDialog>
#include <functional>

class QLabel;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class ccOKCancel;
namespace ui {
class Anchors;
}

namespace OXB_PropertyListKit {

// The modal editor of the report's constants: one row per key and value, both
// edited in place; Add, Remove and reordering by dragging.
class winConstants : public QDialog {
    Q_OBJECT
public:
    explicit winConstants(QWidget* parent = nullptr);

    // Makes the application's menu bar for a window. The application sets it
    // (the report libraries do not know its menus); without one the editor
    // has no menu bar. Returns the previous factory.
    using MenuBarFactory = std::function<QMenuBar*(QWidget* window)>;
    static MenuBarFactory setMenuBarFactory(MenuBarFactory factory);
    // The installed menu bar; null without a factory.
    QMenuBar* menuBar() const { return m_menuBar; }

    // Edits a copy of the constants: a new dictionary of the rows on OK, none
    // on Cancel, the dictionary itself when the window is closed otherwise.
    // The dictionary passed in is never changed.
    platform::Dictionary Display(const platform::Dictionary& constants);

    void Load();
    void Save();
    // No value without a key, no two keys equal (case ignored); the first
    // fault is reported and its key cell opened.
    bool Validate();
    void Handle_Add();
    void Handle_Delete();
    // Tab and Shift+Tab between the cells of the rows; true when handled.
    bool lst_CellKeyDown(int row, int column, bool tab, bool shift);

    QTreeWidget* lst() const { return m_list; }
    ccOKCancel* ccOKCancel1() const { return m_ok; }
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnRemove() const { return m_remove; }
    QLabel* lblBuiltIn() const { return m_builtIn; }
    // The cell being edited (-1, -1 for none).
    QPair<int, int> EditedCell() const { return m_edited; }

    platform::Dictionary mKeyValueDictionary = platform::Dictionary::nil();

    // A Tab key in a cell editor (the editor's row and column are its
    // properties): stores its text and opens the next cell.
    bool cellKey(QObject* editor, QEvent* event);

private:
    void openCell(int row, int column);

    ui::Anchors* m_anchors;
    QTreeWidget* m_list;
    ccOKCancel* m_ok;
    QPushButton* m_add;
    QPushButton* m_remove;
    QLabel* m_builtIn;
    QPair<int, int> m_edited{-1, -1};
    QMenuBar* m_menuBar = nullptr;
    void Event_Open();
};

} // namespace OXB_PropertyListKit
