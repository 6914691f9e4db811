#include "report/designer/inspector/InspectorMenu.h"

#include <QAction>
#include <QMenu>
#include <QHash>

namespace OXB_PropertyListKit {

MenuItem& AddRowAndTag(MenuItem& menu, const QString& text, const QString& tag)
{
    MenuItem child(text);
    if (!tag.isEmpty())
        child.Tag = tag;
    menu.children.push_back(std::move(child));
    return menu.children.back();
}

QString TagText(const MenuItem& item)
{
    if (const QString* s = std::get_if<QString>(&item.Tag))
        return *s;
    if (const auto* t = std::get_if<OXB_DatabaseKit::TableViewInfoPtr>(&item.Tag))
        return *t ? (*t)->Name : QString();
    if (const auto* f = std::get_if<OXB_DatabaseKit::FieldInfoPtr>(&item.Tag))
        return *f ? (*f)->GetFullName() : QString();
    return QString();
}

namespace {

void fill(QMenu* menu, const MenuItem& item, QHash<QAction*, const MenuItem*>& map)
{
    for (const MenuItem& child : item.children) {
        if (child.Text == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        if (!child.children.empty()) {
            QMenu* sub = menu->addMenu(child.Text);
            fill(sub, child, map);
            continue;
        }
        QAction* a = menu->addAction(child.Text);
        map.insert(a, &child);
    }
}

} // namespace

const MenuItem* PopUpMenu(const MenuItem& menu, const QPoint& globalPos, QWidget* parent)
{
    QMenu popup(parent);
    QHash<QAction*, const MenuItem*> map;
    fill(&popup, menu, map);
    QAction* chosen = popup.exec(globalPos);
    return chosen ? map.value(chosen, nullptr) : nullptr;
}

} // namespace OXB_PropertyListKit
