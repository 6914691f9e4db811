#pragma once
#include "report/data/SchemaMenus.h"

#include <QPoint>
#include <QVariant>
#include <memory>

class QWidget;

namespace OXB_PropertyListKit {

// The inspector's pop-up menus are menu trees of the data kit; a row shares
// its menu with whoever else holds it.
using MenuItem = OXB_DatabaseKit::MenuItem;
using MenuPtr = std::shared_ptr<MenuItem>;

// A new child at the end of the menu with that text and a text tag.
MenuItem& AddRowAndTag(MenuItem& menu, const QString& text, const QString& tag);
// The tag as text (empty for none).
QString TagText(const MenuItem& item);

// Shows the menu as a pop-up at the global position and returns the chosen
// leaf, or null when the menu is dismissed. "-" entries are separators.
const MenuItem* PopUpMenu(const MenuItem& menu, const QPoint& globalPos, QWidget* parent = nullptr);

} // namespace OXB_PropertyListKit
