#pragma once
#include "report/design/PrintStyle.h"
#include "report/design/StyleDictionary.h"

namespace OXB_PrintKit {

// The style an item record names: the entry of that name (case ignored) in
// the styles the current thread reads, or a new DefaultStyle() when there is
// none. On the designer's thread those are the style sheet (DictStyles); a
// report run reads its layout against a snapshot it installs with
// ItemStyleScope. NilObjectException when there is neither.
PrintStylePtr LookupItemStyle(const QString& name);

// While it lives, item styles on this thread are looked up in the snapshot
// instead of the style sheet. Scopes nest.
class ItemStyleScope {
public:
    explicit ItemStyleScope(StyleSnapshot styles);
    ~ItemStyleScope();
    ItemStyleScope(const ItemStyleScope&) = delete;
    ItemStyleScope& operator=(const ItemStyleScope&) = delete;

private:
    StyleSnapshot m_previous;
};

} // namespace OXB_PrintKit
