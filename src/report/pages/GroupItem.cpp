#include "report/pages/GroupItem.h"

#include "report/pages/Page.h"
#include "report/pages/Render.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

namespace ZRP_Vorlen {

GroupItem::GroupItem()
    : GroupItem(0, 0, ItemList(), std::make_shared<StyleSet>())
{
}

GroupItem::GroupItem(const ItemList& items)
    : GroupItem(0, 0, items, std::make_shared<StyleSet>())
{
}

GroupItem::GroupItem(double left, double top)
    : GroupItem(left, top, ItemList(), std::make_shared<StyleSet>())
{
}

GroupItem::GroupItem(double left, double top, const ItemList& items)
    : GroupItem(left, top, items, std::make_shared<StyleSet>())
{
}

GroupItem::GroupItem(double left, double top, StylePtr style)
    : GroupItem(left, top, ItemList(), std::move(style))
{
}

GroupItem::GroupItem(double left, double top, const ItemList& items, StylePtr style)
    : ZRP_Vorlen::Item(std::move(style))
    , m_dLeft(left)
    , m_dTop(top)
{
    for (const ItemPtr& item : items)
        m_aroItem->append(item);
}

GroupItem::GroupItem(const GroupItem& source)
    : ZRP_Vorlen::Item(NoStyle{})
    , IPlaced()
    , IContainer()
    , m_dLeft(source.m_dLeft)
    , m_dTop(source.m_dTop)
{
    auto children = std::make_shared<ItemList>();
    children->reserve(source.m_aroItem->size());
    for (const ItemPtr& child : *source.m_aroItem) {
        if (!child)
            throw platform::NilObjectException();
        children->append(child->Clone());
    }
    m_aroItem = std::move(children);
    shareFrom(source);
}

ItemPtr GroupItem::Clone() const
{
    return std::make_shared<GroupItem>(*this);
}

Rect GroupItem::Bounds() const
{
    const ItemList& items = *m_aroItem;
    if (items.isEmpty())
        return Rect(m_dLeft, m_dTop, 0, 0);
    double l = 0, t = 0, r = 0, b = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i])
            throw platform::NilObjectException();
        const ZRP_Vorlen::Rect c = items[i]->Bounds();
        if (i == 0) {
            l = c.Left();
            t = c.Top();
            r = c.Left() + c.Width();
            b = c.Top() + c.Height();
        } else {
            l = std::min(l, c.Left());
            t = std::min(t, c.Top());
            r = std::max(r, c.Left() + c.Width());
            b = std::max(b, c.Top() + c.Height());
        }
    }
    return Rect(l + m_dLeft, t + m_dTop, r - l, b - t);
}

void GroupItem::Render(IRenderer* renderer, const View& view) const
{
    if (!renderer)
        throw platform::NilObjectException();
    renderer->BeginGroup(*this, view);
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < m_aroItem->size(); ++i) {
            const ItemPtr child = m_aroItem->at(i);
            if (!child)
                throw platform::NilObjectException();
            const bool isText = child->AsTextItem() != nullptr;
            if (isText == (pass == 1))
                child->Render(renderer, view);
        }
    }
    renderer->EndGroup(*this, view);
}

QStringList GroupItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("left"), QStringLiteral("top"),
        QStringLiteral("items"), QStringLiteral("metadata"), QStringLiteral("style")};
    return keys;
}

bool GroupItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("group");
    else if (keyIs(name, "items")) value = QVariant::fromValue(m_aroItem);
    else if (keyIs(name, "top")) value = m_dTop;
    else if (keyIs(name, "left")) value = m_dLeft;
    else if (keyIs(name, "metadata")) value = metadataValue();
    else if (keyIs(name, "style")) value = styleValue();
    else return false;
    return true;
}

void GroupItem::Append(ItemPtr item)
{
    m_aroItem->append(std::move(item));
    ItemChanged(*this);
}

void GroupItem::Insert(qint64 index, ItemPtr item)
{
    if (index < 0 || index > m_aroItem->size())
        throw platform::OutOfBoundsException();
    m_aroItem->insert(index, std::move(item));
    ItemChanged(*this);
}

ItemPtr GroupItem::Item(qint64 index) const
{
    if (index < 0 || index >= m_aroItem->size())
        throw platform::OutOfBoundsException();
    return m_aroItem->at(index);
}

ItemList GroupItem::Items() const
{
    ItemList copy = *m_aroItem;
    copy.detach();
    return copy;
}

void GroupItem::Remove(qint64 index)
{
    if (index < 0 || index >= m_aroItem->size())
        throw platform::OutOfBoundsException();
    m_aroItem->removeAt(index);
    ItemChanged(*this);
}

qint64 GroupItem::Ubound() const
{
    return m_aroItem->size() - 1;
}

ItemPtr GroupItem::HitItem(qint64 x, qint64 y, GroupPtr& group) const
{
    return HitItemIn(*m_aroItem, x, y, group);
}

} // namespace ZRP_Vorlen
