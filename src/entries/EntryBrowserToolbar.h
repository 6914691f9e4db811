#pragma once
#include <QToolBar>

class QAction;

// The entry browser's toolbar: Year, Month, Day, a space and Navigation. The
// window hides it when it opens; nothing reads its buttons.
class EntryBrowserToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit EntryBrowserToolbar(QWidget* parent = nullptr);

    QAction* tiYear = nullptr;
    QAction* tiMonth = nullptr;
    QAction* tiDay = nullptr;
    QAction* ToolItem4 = nullptr;
    QAction* tiNavigation = nullptr;
};
