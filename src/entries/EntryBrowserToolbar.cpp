#include "entries/EntryBrowserToolbar.h"

#include <QAction>

EntryBrowserToolbar::EntryBrowserToolbar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("EntryBrowserToolbar1"));
    auto button = [this](const char* name, const QString& caption) {
        QAction* a = addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(true);
        a->setToolTip(QString());
        return a;
    };
    tiYear = button("tiYear", QStringLiteral("Year"));
    tiMonth = button("tiMonth", QStringLiteral("Month"));
    tiDay = button("tiDay", QStringLiteral("Day"));
    ToolItem4 = addSeparator();
    ToolItem4->setObjectName(QStringLiteral("ToolItem4"));
    ToolItem4->setText(QStringLiteral("Untitled"));
    tiNavigation = button("tiNavigation", QStringLiteral("Navigation"));
}
