#pragma once
#include <QToolBar>

class QAction;

// The toolbar of the screenshot browser. Its items name the places of the
// browser's controls; the browser hides it once it opens and lays those
// controls out along its top instead, so the items are built but never seen.
class BrowserToolbar : public QToolBar {
    Q_OBJECT
public:
    // Tool-button style codes of the items.
    enum Style : int { PushButton = 0, FixedSpace = 5, FlexibleSpace = 6 };

    explicit BrowserToolbar(QWidget* parent = nullptr);

    // The style code of an item of this toolbar.
    static int ItemStyle(const QAction* item);

    QAction* tiYear = nullptr;
    QAction* tiMonth = nullptr;
    QAction* tiDay = nullptr;
    QAction* ToolItem4 = nullptr;
    QAction* tiPosition = nullptr;
    QAction* ToolItem6 = nullptr;
    QAction* tiDisplayLabel = nullptr;
    QAction* tiDisplay = nullptr;
    QAction* ToolItem7 = nullptr;
    QAction* tiNavigation = nullptr;

private:
    QAction* addItem(const QString& name, int style, const QString& caption);
};
