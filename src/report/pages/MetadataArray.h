#pragma once
#include "report/pages/Types.h"

namespace ZRP_Vorlen {

// An item's named values: names in the order of their first addition, a
// value per name, never changed after construction (adding makes a new
// object), so any number of items may share one.
class MetadataArray : public IMetadata, public INameLookup {
public:
    MetadataArray() = default;
    // Merges the pairs in order: a name given again (ignoring case) replaces
    // the value at the first place and keeps the first spelling. Throws
    // TypeMismatchException for a value that CastValue refuses.
    explicit MetadataArray(const QList<Pair>& pairs);

    MetadataPtr AddMetadata(const QList<Pair>& pairs) const override;
    bool HasKey(const QString& name) const override;
    QStringList Keys() const override;
    QVariant Lookup(const QString& name, const QVariant& defaultValue) const override;
    QVariant Value(const QString& name) const override;

private:
    static void merge(const Pair& pair, QStringList& names, QList<QVariant>& values);
    qsizetype indexOf(const QString& name) const;

    QStringList m_arsName;
    QList<QVariant> m_arvValue;
};

} // namespace ZRP_Vorlen
