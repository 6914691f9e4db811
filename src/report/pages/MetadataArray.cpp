#include "report/pages/MetadataArray.h"

#include "platform/Variant.h"
#include "report/pages/StyleSet.h"

namespace ZRP_Vorlen {

MetadataArray::MetadataArray(const QList<Pair>& pairs)
{
    for (const Pair& p : pairs)
        merge(p, m_arsName, m_arvValue);
}

void MetadataArray::merge(const Pair& pair, QStringList& names, QList<QVariant>& values)
{
    const QString name = platform::variantToText(pair.Left);
    QVariant value;
    if (!CastValue(pair.Right, value))
        throw platform::TypeMismatchException();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            values[i] = value;
            return;
        }
    }
    names << name;
    values << value;
}

MetadataPtr MetadataArray::AddMetadata(const QList<Pair>& pairs) const
{
    if (m_arsName.isEmpty())
        return std::make_shared<MetadataArray>(pairs);
    QStringList names = m_arsName;
    QList<QVariant> values = m_arvValue;
    for (const Pair& p : pairs)
        merge(p, names, values);
    auto result = std::make_shared<MetadataArray>();
    result->m_arsName = std::move(names);
    result->m_arvValue = std::move(values);
    return result;
}

qsizetype MetadataArray::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_arsName.size(); ++i) {
        if (m_arsName[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool MetadataArray::HasKey(const QString& name) const
{
    return indexOf(name) >= 0;
}

QStringList MetadataArray::Keys() const
{
    QStringList copy = m_arsName;
    copy.detach();
    return copy;
}

QVariant MetadataArray::Lookup(const QString& name, const QVariant& defaultValue) const
{
    const qsizetype i = indexOf(name);
    return i >= 0 ? m_arvValue[i] : defaultValue;
}

QVariant MetadataArray::Value(const QString& name) const
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        throw platform::KeyNotFoundException();
    return m_arvValue[i];
}

} // namespace ZRP_Vorlen
