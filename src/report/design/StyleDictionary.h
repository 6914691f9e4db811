#pragma once
#include "report/design/PrintStyle.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace OXB_PrintKit {

class StyleDictionary;
using StyleSnapshot = std::shared_ptr<const StyleDictionary>;

// Style name to style record, in insertion order; names compare ignoring case.
// An entry keeps the name form under which it was first stored. Records are
// shared: a value read out is the stored record itself.
class StyleDictionary {
public:
    qint64 Count() const { return m_entries.size(); }
    bool HasKey(const QString& name) const { return indexOf(name) >= 0; }
    // The stored record, or null.
    PrintStylePtr Lookup(const QString& name) const;
    // Replaces the record of an existing entry (which keeps its place and its
    // name form) or appends one. A null record is refused (NilObjectException).
    void setValue(const QString& name, const PrintStylePtr& style);
    // Stores the record unless the name is taken; true when it was stored.
    bool addIfAbsent(const QString& name, const PrintStylePtr& style);
    bool Remove(const QString& name);
    void Clear() { m_entries.clear(); }
    QStringList Keys() const;
    QList<PrintStylePtr> Values() const;

    // A copy holding clones of every record, for readers that must not see
    // later edits (a report run, a worker thread).
    StyleSnapshot Snapshot() const;

    // The styles of a JSON array in the style JSON form, the first of equal
    // names winning. Elements that are not objects are passed over. When
    // withDefault is set and no "DefaultStyle" came, a new default style
    // (DefaultStyle()) is added, so that items naming it always find one.
    static StyleDictionary FromJSON(const platform::JSONItem& array, bool withDefault);
    // The JSON array of the records, in dictionary order.
    platform::JSONItem ToJSON() const;

private:
    qint64 indexOf(const QString& name) const;
    struct Entry {
        QString name;
        PrintStylePtr style;
    };
    QList<Entry> m_entries;
};

} // namespace OXB_PrintKit
