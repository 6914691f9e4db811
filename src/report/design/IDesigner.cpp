#include "report/design/IDesigner.h"

#include "report/design/PrintItem.h"

namespace OXB_PrintKit {

QString IDesigner::GetUniqueName(const PrintItem* item, const QString& name) const
{
    // The base is the name without its trailing digits; a name made only of
    // digits has an empty base, so "123" becomes "1", not "11".
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isDigit())
        --end;
    const QString base = name.left(end);
    for (qint64 n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (IsUniqueName(item, candidate))
            return candidate;
    }
}

bool IsUniqueNameAmong(const QVector<PrintItemPtr>& items, const PrintItem* item, const QString& name)
{
    for (const PrintItemPtr& other : items) {
        if (!other || other.get() == item)
            continue;
        const QString uid = other->UID();
        if (!uid.isEmpty() && uid.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

} // namespace OXB_PrintKit
