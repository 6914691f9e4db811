#pragma once
#include <QString>
#include <QVariant>

class QComboBox;

// Pop-up menus (QComboBox; a row's tag is its item data).
namespace ControlHelpers {

// The index of the first row whose text equals the text (ignoring case), -1
// when none. Throws platform::NilObjectException for a null menu.
qint64 ListFind(const QComboBox* menu, const QString& text, bool exact);

// The index of the first row whose tag equals the tag, -1 when none. Exact:
// the variants compare equal; otherwise their lower-case texts are equal.
qint64 ListFindTag(const QComboBox* menu, const QVariant& tag, bool exact);

} // namespace ControlHelpers
