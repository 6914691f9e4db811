#include "reports/ReportsToolbar.h"

#include "report/texts/ReportTexts.h"

#include <QAction>
#include <QSizePolicy>
#include <QWidget>

using reporttexts::Text;

namespace {
const char* const kStyleProperty = "ksToolItemStyle";
}

ReportsToolbar::ReportsToolbar(QWidget* parent) : QToolBar(parent)
{
    using S = ItemStyle;
    NewReport = append(QStringLiteral("NewReport"), S::PushButton, QStringLiteral("New"));
    ToolItem1 = append(QStringLiteral("ToolItem1"), S::Separator, QStringLiteral("Untitled"));
    OpenReport = append(QStringLiteral("OpenReport"), S::PushButton, QStringLiteral("Open"));
    SaveReport = append(QStringLiteral("SaveReport"), S::PushButton, Text(QStringLiteral("mStrings.Save_Report")));
    ToolItem2 = append(QStringLiteral("ToolItem2"), S::Separator, QStringLiteral("Untitled"));
    PageSetup = append(QStringLiteral("PageSetup"), S::DropDown, Text(QStringLiteral("mStrings.Page_Setup")));
    Print = append(QStringLiteral("Print"), S::PushButton, Text(QStringLiteral("mStrings.Print")));
    ToolItem3 = append(QStringLiteral("ToolItem3"), S::Separator, QStringLiteral("Untitled"));
    Bands = append(QStringLiteral("Bands"), S::PushButton, Text(QStringLiteral("mStrings.Bands")));
    Relations = append(QStringLiteral("Relations"), S::PushButton, Text(QStringLiteral("mStrings.Relations")));
    Styles = append(QStringLiteral("Styles"), S::PushButton, Text(QStringLiteral("mStrings.Styles")));
    ToolItem4 = append(QStringLiteral("ToolItem4"), S::Separator, QStringLiteral("Untitled"));
    FlexSpaceDesign = append(QStringLiteral("FlexSpaceDesign"), S::FlexibleSpace, QString());
    DesignFilterRun = append(QStringLiteral("DesignFilterRun"), S::PushButton, QStringLiteral("Design/Filter/Run"));
}

QAction* ReportsToolbar::append(const QString& name, ItemStyle style, const QString& caption)
{
    QAction* item = nullptr;
    if (style == ItemStyle::FlexibleSpace) {
        auto* space = new QWidget(this);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        item = addWidget(space);
    } else {
        item = new QAction(this);
        item->setSeparator(style == ItemStyle::Separator);
        addAction(item);
    }
    item->setObjectName(name);
    item->setProperty(kStyleProperty, int(style));
    item->setEnabled(true);
    item->setText(caption);
    item->setToolTip(QString());
    m_items.append(item);
    return item;
}

ReportsToolbar::ItemStyle ReportsToolbar::StyleOf(const QAction* item)
{
    return item ? ItemStyle(item->property(kStyleProperty).toInt()) : ItemStyle::PushButton;
}

QAction* ReportsToolbar::ItemNamed(const QString& name) const
{
    for (QAction* item : m_items)
        if (item->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}
