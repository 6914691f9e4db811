#include "report/design/StyleDictionary.h"

#include "platform/Exceptions.h"
#include "report/design/DictStyles.h"

namespace OXB_PrintKit {

qint64 StyleDictionary::indexOf(const QString& name) const
{
    for (qint64 i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

PrintStylePtr StyleDictionary::Lookup(const QString& name) const
{
    const qint64 i = indexOf(name);
    return i < 0 ? nullptr : m_entries[i].style;
}

void StyleDictionary::setValue(const QString& name, const PrintStylePtr& style)
{
    if (!style)
        throw platform::NilObjectException(QStringLiteral("StyleDictionary: no style for ") + name);
    const qint64 i = indexOf(name);
    if (i >= 0)
        m_entries[i].style = style;
    else
        m_entries.append({name, style});
}

bool StyleDictionary::addIfAbsent(const QString& name, const PrintStylePtr& style)
{
    if (HasKey(name))
        return false;
    setValue(name, style);
    return true;
}

bool StyleDictionary::Remove(const QString& name)
{
    const qint64 i = indexOf(name);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    return true;
}

QStringList StyleDictionary::Keys() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        keys.append(e.name);
    return keys;
}

QList<PrintStylePtr> StyleDictionary::Values() const
{
    QList<PrintStylePtr> values;
    values.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        values.append(e.style);
    return values;
}

StyleSnapshot StyleDictionary::Snapshot() const
{
    auto copy = std::make_shared<StyleDictionary>();
    copy->m_entries.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        copy->m_entries.append({e.name, e.style->Clone()});
    return copy;
}

StyleDictionary StyleDictionary::FromJSON(const platform::JSONItem& array, bool withDefault)
{
    StyleDictionary dict;
    if (array.IsArray()) {
        for (qint64 i = 0; i < array.Count(); ++i) {
            const QVariant element = array.ValueAt(i);
            if (!platform::JSONItem::isItem(element))
                continue;
            const platform::JSONItem object = platform::JSONItem::fromVariant(element);
            if (!object.IsObject())
                continue;
            auto style = std::make_shared<PrintStyle>(object);
            dict.addIfAbsent(style->Name, style);
        }
    }
    if (withDefault && !dict.HasKey(QStringLiteral("DefaultStyle")))
        dict.setValue(QStringLiteral("DefaultStyle"), DefaultStyle());
    return dict;
}

platform::JSONItem StyleDictionary::ToJSON() const
{
    platform::JSONItem array = platform::JSONItem::newArray();
    for (const Entry& e : m_entries)
        array.Append(PrintStyle::SerializeJSON(*e.style).toVariant());
    return array;
}

} // namespace OXB_PrintKit
