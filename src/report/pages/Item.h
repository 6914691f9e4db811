#pragma once
#include "report/pages/Base.h"

#include <optional>

namespace ZRP_Vorlen {

class Path;

// The common base of every placed item. The kinds override Bounds, Clone and
// the name lookup; the plain item has no bounds and answers to no name.
class Item : public Base, public INameLookup {
public:
    using Base::Base;

    QString Aggregate;        // aggregate the report run computes over FieldName
    QString FieldName;        // data field the item shows
    QString Formatting;       // formatting text for the report run
    MetadataPtr Metadata;     // replaced as a whole by AddMetadata
    QVariant Tag;             // free value for whoever creates the item

    // Replaces Metadata by a new MetadataArray holding the old entries merged
    // with the pairs. On failure Metadata keeps its old object.
    void AddMetadata(const QList<Pair>& pairs);

    // The item as a text item, null for every other kind: the kind test of
    // walks over many items, cheaper than a dynamic_cast.
    virtual TextItem* AsTextItem() { return nullptr; }
    virtual const TextItem* AsTextItem() const { return nullptr; }

    // Throws RuntimeException on the plain item.
    virtual Rect Bounds() const;
    virtual ItemPtr Clone() const;
    // All four edges of the bounds belong to the item.
    bool ContainsPoint(double x, double y) const;
    // The path from this item to the given one (identity), or none.
    std::optional<Path> FindItem(const Item* item) const;

    bool HasKey(const QString& name) const override;
    QStringList Keys() const override;
    QVariant Lookup(const QString& name, const QVariant& defaultValue) const override;
    QVariant Value(const QString& name) const override;

protected:
    // The one place where a kind maps names to values.
    virtual bool LookupProperty(const QString& name, QVariant& value) const;
    // Stores a changed geometry value and notifies; equal values change nothing.
    void changeValue(double& field, double value);
    // The shared values of the keys "metadata" and "style".
    QVariant metadataValue() const;
    QVariant styleValue() const;
    // Copies the references the kinds' copy constructors share.
    void shareFrom(const Item& other);

private:
    static bool FindItemInContainer(const IContainer& container, const Item* item, QList<qint64>& path);
};

// An item placed in a box: left, top, width and height, the geometry that
// rectangles, ovals, rounded rectangles, pictures, barcodes and texts share.
class BoxItem : public Item, public IPlaced {
public:
    Rect Bounds() const override;
    double Left() const override { return m_dLeft; }
    void setLeft(double v) override { changeValue(m_dLeft, v); }
    double Top() const override { return m_dTop; }
    void setTop(double v) override { changeValue(m_dTop, v); }
    double Width() const { return m_dWidth; }
    void setWidth(double v) { changeValue(m_dWidth, v); }
    double Height() const { return m_dHeight; }
    void setHeight(double v) { changeValue(m_dHeight, v); }

protected:
    // Takes the style set, then refuses a negative width, then a negative height.
    BoxItem(StylePtr style, double left, double top, double width, double height);
    // Copies the box only; the kinds' copy constructors share the rest.
    BoxItem(const BoxItem& other);

    double m_dHeight = 0;
    double m_dLeft = 0;
    double m_dTop = 0;
    double m_dWidth = 0;
};

// A list of child indexes, outermost first, resolved again from a root. An
// absent list designates the root itself.
class Path {
public:
    explicit Path(std::optional<QList<qint64>> indexes = std::nullopt);
    ItemPtr Resolve(const ItemPtr& root) const;

private:
    std::optional<QList<qint64>> m_ariPath;
};

} // namespace ZRP_Vorlen
