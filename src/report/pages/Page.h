#pragma once
#include "report/pages/Base.h"

namespace ZRP_Vorlen {

// One output page: a fixed size in points and items in drawing order.
class Page : public Base, public IPage, public IContainer {
public:
    Page(double width, double height);
    Page(double width, double height, StylePtr style);

    // Appends; a missing item is accepted.
    void Append(ItemPtr item);
    // Index 0 to the item count (which appends); otherwise OutOfBoundsException.
    void Insert(qint64 index, ItemPtr item);
    ItemPtr Item(qint64 index) const override;
    // A new list; changes to it do not reach the page.
    ItemList Items() const override;
    void Remove(qint64 index);
    qint64 Ubound() const override;

    double Height() const override { return m_dHeight; }
    double Width() const override { return m_dWidth; }
    StylePtr Style() const override { return Base::Style(); }

    void Render(IRenderer* renderer, const View& view) const override;

    // The first item in list order under the point, descending into groups;
    // group receives a copy of the innermost group entered.
    ItemPtr HitItem(qint64 x, qint64 y, GroupPtr& group) const;
    ItemList ItemsAtPoint(double x, double y) const;
    // True when a text item, at any depth, holds the text (ignoring case).
    bool Search(const QString& text) const;

private:
    ItemList m_aroItem;
    double m_dHeight = 0;
    double m_dWidth = 0;
};

// The output of one report run; grows only at the end.
class Document : public Base {
public:
    Document() = default;
    explicit Document(StylePtr style) : Base(std::move(style)) {}

    // A missing page raises RuntimeException.
    void AppendPage(PagePtr page);
    PagePtr Page(qint64 index) const;
    qint64 PageCount() const { return m_aroPage.size(); }
    // 0-based indexes of the pages that hold the text.
    QList<qint64> Search(const QString& text) const;

    void Render(IRenderer* renderer, const View& view) const override;

private:
    QList<PagePtr> m_aroPage;
};

// Shared by pages and groups: the first item under the point.
ItemPtr HitItemIn(const ItemList& items, qint64 x, qint64 y, GroupPtr& group);
bool SearchItem(const QString& text, const Item* item);

} // namespace ZRP_Vorlen
