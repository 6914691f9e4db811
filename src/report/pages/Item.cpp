#include "report/pages/Item.h"

#include "report/pages/MetadataArray.h"
#include "report/pages/StyleSet.h"

namespace ZRP_Vorlen {

void Item::AddMetadata(const QList<Pair>& pairs)
{
    QList<Pair> all;
    if (Metadata) {
        auto lookup = std::dynamic_pointer_cast<INameLookup>(Metadata);
        if (!lookup)
            throw IllegalCastException();
        for (const QString& name : lookup->Keys())
            all.append(Pair{name, lookup->Value(name)});
    }
    all.append(pairs);
    Metadata = std::make_shared<MetadataArray>(all);
}

Rect Item::Bounds() const
{
    throw platform::RuntimeException();
}

ItemPtr Item::Clone() const
{
    throw platform::RuntimeException();
}

bool Item::ContainsPoint(double x, double y) const
{
    const Rect b = Bounds();
    return b.Left() <= x && x <= b.Left() + b.Width() && b.Top() <= y && y <= b.Top() + b.Height();
}

std::optional<Path> Item::FindItem(const Item* item) const
{
    if (item == this)
        return Path();
    if (const auto* container = dynamic_cast<const IContainer*>(this)) {
        QList<qint64> indexes;
        if (FindItemInContainer(*container, item, indexes))
            return Path(indexes);
    }
    return std::nullopt;
}

bool Item::FindItemInContainer(const IContainer& container, const Item* item, QList<qint64>& path)
{
    for (qint64 i = 0; i <= container.Ubound(); ++i) {
        const ItemPtr child = container.Item(i);
        if (child.get() == item) {
            path.prepend(i);
            return true;
        }
        if (!child)
            throw platform::NilObjectException();
        if (const auto* sub = dynamic_cast<const IContainer*>(child.get())) {
            if (FindItemInContainer(*sub, item, path)) {
                path.prepend(i);
                return true;
            }
        }
    }
    return false;
}

bool Item::HasKey(const QString& name) const
{
    return Keys().contains(name, Qt::CaseInsensitive);
}

QStringList Item::Keys() const
{
    return {};
}

QVariant Item::Lookup(const QString& name, const QVariant& defaultValue) const
{
    QVariant value;
    return LookupProperty(name, value) ? value : defaultValue;
}

QVariant Item::Value(const QString& name) const
{
    QVariant value;
    if (!LookupProperty(name, value))
        throw platform::KeyNotFoundException();
    return value;
}

bool Item::LookupProperty(const QString&, QVariant&) const
{
    return false;
}

void Item::changeValue(double& field, double value)
{
    if (AlmostEqual(field, value))
        return;
    field = value;
    ItemChanged(*this);
}

QVariant Item::metadataValue() const
{
    return Metadata ? QVariant::fromValue(Metadata) : QVariant();
}

QVariant Item::styleValue() const
{
    return QVariant::fromValue(m_oStyle);
}

void Item::shareFrom(const Item& other)
{
    m_oStyle = other.m_oStyle;
    Metadata = other.Metadata;
}

Path::Path(std::optional<QList<qint64>> indexes)
    : m_ariPath(std::move(indexes))
{
    if (m_ariPath)
        m_ariPath->detach();
}

ItemPtr Path::Resolve(const ItemPtr& root) const
{
    if (!m_ariPath)
        return root;
    const auto* container = dynamic_cast<const IContainer*>(root.get());
    if (!container)
        return nullptr;
    if (m_ariPath->isEmpty())
        throw platform::OutOfBoundsException();
    ItemPtr holder = root;   // keeps the current container alive
    for (qsizetype i = 0; i + 1 < m_ariPath->size(); ++i) {
        holder = container->Item(m_ariPath->at(i));
        if (!holder)
            throw platform::NilObjectException();
        container = dynamic_cast<const IContainer*>(holder.get());
        if (!container)
            throw IllegalCastException();
    }
    return container->Item(m_ariPath->last());
}

} // namespace ZRP_Vorlen
