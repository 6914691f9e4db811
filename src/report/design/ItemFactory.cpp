#include "report/design/ItemFactory.h"

#include "platform/Exceptions.h"

#include <QMutex>
#include <QMutexLocker>
#include <mutex>
#include <vector>

namespace OXB_PrintKit {

namespace {

struct Kind {
    QString type;
    ItemFactory::NewFn make = nullptr;
    ItemFactory::ReadFn read = nullptr;
};

struct Registry {
    QMutex mutex;
    std::vector<Kind> kinds;
};

Registry& registry()
{
    static Registry r;
    return r;
}

void ensureBuiltIns()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterBuiltInItemKinds(); });
}

std::optional<Kind> findKind(const QString& type)
{
    ensureBuiltIns();
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    for (const Kind& k : r.kinds)
        if (k.type.compare(type, Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

} // namespace

void ItemFactory::Register(const QString& type, NewFn make, ReadFn read)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    for (Kind& k : r.kinds) {
        if (k.type.compare(type, Qt::CaseInsensitive) == 0) {
            k.make = make;
            k.read = read;
            return;
        }
    }
    r.kinds.push_back(Kind{type, make, read});
}

bool ItemFactory::IsKnown(const QString& type) { return findKind(type).has_value(); }

QStringList ItemFactory::Types()
{
    ensureBuiltIns();
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList types;
    for (const Kind& k : r.kinds)
        types << k.type;
    return types;
}

PrintItemPtr ItemFactory::Create(const QString& type, IDesigner* canvas)
{
    const auto kind = findKind(type);
    if (!kind || !kind->make)
        return nullptr;
    return kind->make(canvas);
}

PrintItemPtr ItemFactory::FromJSON(const platform::JSONItem& record, IDesigner* canvas)
{
    if (record.IsArray())
        throw platform::UnsupportedFormatException(QStringLiteral("A report item record must be a JSON object"));
    const QVariant typeValue = record.Lookup(QStringLiteral("type"), QVariant());
    const QString type = typeValue.typeId() == QMetaType::QString ? typeValue.toString() : QString();
    if (type.isEmpty())
        throw platform::UnsupportedFormatException(QStringLiteral("A report item record has no \"type\""));
    const auto kind = findKind(type);
    if (!kind || !kind->read)
        throw platform::UnsupportedFormatException(QStringLiteral("Unknown report item type \"%1\"").arg(type));
    return kind->read(record, canvas);
}

} // namespace OXB_PrintKit
