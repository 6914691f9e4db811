#include "ui/ControlHelpers.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QComboBox>

namespace ControlHelpers {

qint64 ListFind(const QComboBox* menu, const QString& text, bool exact)
{
    if (!menu)
        throw platform::NilObjectException();
    const QString sought = exact ? text : text.toLower();
    const int n = menu->count();
    for (int i = 0; i < n; ++i) {
        const QString row = exact ? menu->itemText(i) : menu->itemText(i).toLower();
        if (row.compare(sought, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint64 ListFindTag(const QComboBox* menu, const QVariant& tag, bool exact)
{
    if (!menu)
        throw platform::NilObjectException();
    const QString soughtText = platform::variantToText(tag).toLower();
    const int n = menu->count();
    for (int i = 0; i < n; ++i) {
        const QVariant rowTag = menu->itemData(i);
        if (exact) {
            if (QVariant::compare(rowTag, tag) == QPartialOrdering::Equivalent)
                return i;
        } else if (platform::variantToText(rowTag).toLower().compare(soughtText, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace ControlHelpers
