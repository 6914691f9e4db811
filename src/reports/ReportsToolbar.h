#pragma once
#include <QToolBar>

class QAction;

// The Reports window's toolbar: fourteen named items for the report commands,
// grouped by separators. The window keeps it hidden and disabled and only
// follows the enabled state of some items by name; the commands the user
// reaches are the window's buttons, menu items and view switch.
class ReportsToolbar : public QToolBar {
    Q_OBJECT
public:
    enum class ItemStyle { PushButton, Separator, DropDown, FlexibleSpace };

    explicit ReportsToolbar(QWidget* parent = nullptr);

    // The items, in toolbar order. Owned by the toolbar.
    QAction* NewReport = nullptr;
    QAction* ToolItem1 = nullptr;
    QAction* OpenReport = nullptr;
    QAction* SaveReport = nullptr;
    QAction* ToolItem2 = nullptr;
    QAction* PageSetup = nullptr;
    QAction* Print = nullptr;
    QAction* ToolItem3 = nullptr;
    QAction* Bands = nullptr;
    QAction* Relations = nullptr;
    QAction* Styles = nullptr;
    QAction* ToolItem4 = nullptr;
    QAction* FlexSpaceDesign = nullptr;
    QAction* DesignFilterRun = nullptr;

    // The items in order, and the style each was made with.
    QList<QAction*> Items() const { return m_items; }
    static ItemStyle StyleOf(const QAction* item);
    // The first item bearing the name, compared without case; null for none.
    QAction* ItemNamed(const QString& name) const;

private:
    QAction* append(const QString& name, ItemStyle style, const QString& caption);
    QList<QAction*> m_items;
};
