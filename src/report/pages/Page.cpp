#include "report/pages/Page.h"

#include "report/pages/GroupItem.h"
#include "report/pages/Render.h"
#include "report/pages/StyleSet.h"
#include "report/pages/TextItem.h"

namespace ZRP_Vorlen {

Page::Page(double width, double height)
    : Page(width, height, std::make_shared<StyleSet>())
{
}

Page::Page(double width, double height, StylePtr style)
    : Base(std::move(style))
    , m_dHeight(height)
    , m_dWidth(width)
{
}

void Page::Append(ItemPtr item)
{
    m_aroItem.append(std::move(item));
}

void Page::Insert(qint64 index, ItemPtr item)
{
    if (index < 0 || index > m_aroItem.size())
        throw platform::OutOfBoundsException();
    m_aroItem.insert(index, std::move(item));
}

ItemPtr Page::Item(qint64 index) const
{
    if (index < 0 || index >= m_aroItem.size())
        throw platform::OutOfBoundsException();
    return m_aroItem.at(index);
}

ItemList Page::Items() const
{
    ItemList copy = m_aroItem;
    copy.detach();
    return copy;
}

void Page::Remove(qint64 index)
{
    if (index < 0 || index >= m_aroItem.size())
        throw platform::OutOfBoundsException();
    m_aroItem.removeAt(index);
}

qint64 Page::Ubound() const
{
    return m_aroItem.size() - 1;
}

void Page::Render(IRenderer* renderer, const View& view) const
{
    if (!renderer)
        throw platform::NilObjectException();
    renderer->BeginPage(*this, view);
    for (qsizetype i = 0; i < m_aroItem.size(); ++i) {
        const ItemPtr& item = m_aroItem.at(i);
        if (!item)
            throw platform::NilObjectException();
        const ItemPtr hold = item;   // the list may change under a renderer callback
        hold->Render(renderer, view);
    }
    renderer->EndPage(*this, view);
}

ItemPtr HitItemIn(const ItemList& items, qint64 x, qint64 y, GroupPtr& group)
{
    for (const ItemPtr& item : items) {
        if (!item)
            throw platform::NilObjectException();
        if (!item->ContainsPoint(double(x), double(y)))
            continue;
        if (const auto* g = dynamic_cast<const GroupItem*>(item.get())) {
            group = std::static_pointer_cast<GroupItem>(g->Clone());
            return g->HitItem(qint64(double(x) - g->Left()), qint64(double(y) - g->Top()), group);
        }
        return item;
    }
    return nullptr;
}

ItemPtr Page::HitItem(qint64 x, qint64 y, GroupPtr& group) const
{
    return HitItemIn(m_aroItem, x, y, group);
}

ItemList Page::ItemsAtPoint(double x, double y) const
{
    return ZRP_Vorlen::ItemsAtPoint(this, x, y);
}

bool SearchItem(const QString& text, const Item* item)
{
    if (const TextItem* t = textItemOf(item))
        return t->Text().contains(text, Qt::CaseInsensitive);
    if (const auto* g = dynamic_cast<const GroupItem*>(item)) {
        for (const ItemPtr& child : g->Items()) {
            if (SearchItem(text, child.get()))
                return true;
        }
    }
    return false;
}

bool Page::Search(const QString& text) const
{
    for (const ItemPtr& item : m_aroItem) {
        if (SearchItem(text, item.get()))
            return true;
    }
    return false;
}

void Document::AppendPage(PagePtr page)
{
    if (!page)
        throw platform::RuntimeException();
    m_aroPage.append(std::move(page));
}

PagePtr Document::Page(qint64 index) const
{
    if (index < 0 || index >= m_aroPage.size())
        throw platform::OutOfBoundsException();
    return m_aroPage.at(index);
}

QList<qint64> Document::Search(const QString& text) const
{
    QList<qint64> found;
    for (qsizetype i = 0; i < m_aroPage.size(); ++i) {
        if (m_aroPage.at(i)->Search(text))
            found << i;
    }
    return found;
}

void Document::Render(IRenderer* renderer, const View& view) const
{
    if (!renderer)
        throw platform::NilObjectException();
    renderer->BeginDocument(*this, view);
    if (!renderer->RenderPages(*this, view)) {
        for (qsizetype i = 0; i < m_aroPage.size(); ++i) {
            const PagePtr page = m_aroPage.at(i);
            page->Render(renderer, view);
        }
    }
    renderer->EndDocument(*this, view);
}

void Render(const IPage* page, IRenderer* renderer, const View& view)
{
    if (!renderer || !page)
        throw platform::NilObjectException();
    renderer->BeginPage(*page, view);
    const auto* container = dynamic_cast<const IContainer*>(page);
    if (!container)
        throw IllegalCastException();
    const ItemList items = container->Items();
    for (const ItemPtr& item : items) {
        if (!item)
            throw platform::NilObjectException();
        item->Render(renderer, view);
    }
    renderer->EndPage(*page, view);
}

void FindItemsAtPoint(const ItemPtr& item, double x, double y, ItemList& result)
{
    if (!item)
        throw platform::NilObjectException();
    if (!item->ContainsPoint(x, y))
        return;
    result.append(item);
    if (const auto* g = dynamic_cast<const GroupItem*>(item.get())) {
        const double left = g->Left(), top = g->Top();
        for (const ItemPtr& child : g->Items())
            FindItemsAtPoint(child, x - left, y - top, result);
    }
}

ItemList ItemsAtPoint(const IPage* page, double x, double y)
{
    if (!page)
        throw platform::NilObjectException();
    const auto* container = dynamic_cast<const IContainer*>(page);
    if (!container)
        throw IllegalCastException();
    ItemList result;
    for (const ItemPtr& item : container->Items())
        FindItemsAtPoint(item, x, y, result);
    return result;
}

} // namespace ZRP_Vorlen

