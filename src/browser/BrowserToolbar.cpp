#include "browser/BrowserToolbar.h"

#include <QAction>

namespace {
const char* const kStyleProperty = "ksToolStyle";
}

BrowserToolbar::BrowserToolbar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("BrowserToolbar1"));
    tiYear = addItem(QStringLiteral("tiYear"), PushButton, QStringLiteral("Year"));
    tiMonth = addItem(QStringLiteral("tiMonth"), PushButton, QStringLiteral("Month"));
    tiDay = addItem(QStringLiteral("tiDay"), PushButton, QStringLiteral("Day"));
    ToolItem4 = addItem(QStringLiteral("ToolItem4"), FlexibleSpace, QStringLiteral("Untitled"));
    tiPosition = addItem(QStringLiteral("tiPosition"), PushButton, QStringLiteral("Position"));
    ToolItem6 = addItem(QStringLiteral("ToolItem6"), FlexibleSpace, QStringLiteral("Untitled"));
    tiDisplayLabel = addItem(QStringLiteral("tiDisplayLabel"), PushButton, QStringLiteral("Display:"));
    tiDisplay = addItem(QStringLiteral("tiDisplay"), PushButton, QStringLiteral("Display"));
    ToolItem7 = addItem(QStringLiteral("ToolItem7"), FixedSpace, QStringLiteral("Untitled"));
    tiNavigation = addItem(QStringLiteral("tiNavigation"), PushButton, QStringLiteral("Navigation"));
}

QAction* BrowserToolbar::addItem(const QString& name, int style, const QString& caption)
{
    auto* item = new QAction(caption, this);
    item->setObjectName(name);
    item->setProperty(kStyleProperty, style);
    item->setEnabled(true);
    item->setToolTip(QString());
    addAction(item);
    return item;
}

int BrowserToolbar::ItemStyle(const QAction* item)
{
    return item ? item->property(kStyleProperty).toInt() : -1;
}
