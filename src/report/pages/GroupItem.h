#pragma once
#include "report/pages/Item.h"

namespace ZRP_Vorlen {

// The container item: children placed relative to the group's origin. A
// group has no size of its own; its bounds are the union of its children's,
// moved by the origin. Copies are deep (children cloned) but share the style
// set and metadata.
class GroupItem : public Item, public IPlaced, public IContainer {
public:
    GroupItem();
    explicit GroupItem(const ItemList& items);
    GroupItem(double left, double top);
    GroupItem(double left, double top, const ItemList& items);
    GroupItem(double left, double top, const ItemList& items, StylePtr style);
    GroupItem(double left, double top, StylePtr style);
    GroupItem(const GroupItem& source);

    // Always a plain GroupItem, also for subclasses.
    ItemPtr Clone() const override;
    Rect Bounds() const override;
    // Children in two passes: every child that is not text, then the texts.
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;

    void Append(ItemPtr item);
    void Insert(qint64 index, ItemPtr item);
    ItemPtr Item(qint64 index) const override;
    ItemList Items() const override;
    // The group's own list, read without the copy Items() makes: for walks
    // that change no child list while they run.
    const ItemList& ItemsView() const { return *m_aroItem; }
    // Makes room for count children, so appending that many allocates once.
    void Reserve(qint64 count) { m_aroItem->reserve(count); }
    void Remove(qint64 index);
    qint64 Ubound() const override;

    double Left() const override { return m_dLeft; }
    void setLeft(double v) override { changeValue(m_dLeft, v); }
    double Top() const override { return m_dTop; }
    void setTop(double v) override { changeValue(m_dTop, v); }

    ItemPtr HitItem(qint64 x, qint64 y, GroupPtr& group) const;

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
    std::shared_ptr<ItemList> m_aroItem = std::make_shared<ItemList>();
    double m_dLeft = 0;
    double m_dTop = 0;
};

} // namespace ZRP_Vorlen
