#include "report/design/IDesigner.h"

#include "report/design/PrintItem.h"

#include <QRegularExpression>

namespace OXB_PrintKit {

QString IDesigner::GetUniqueName(const PrintItem* item, const QString& name) const
{
    static const QRegularExpression trailingDigits(QStringLiteral("^(.+?)\\d+$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = trailingDigits.match(name);
    const QString base = m.hasMatch() ? m.captured(1) : name;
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
