#pragma once
#include "report/pages/Types.h"

namespace ZRP_Vorlen {

class View;

// The common base of documents, pages and items: every object holds one
// style set, shared by reference, never absent.
class Base {
public:
    Base();                               // a new, empty style set
    explicit Base(StylePtr style);        // throws RuntimeException "Style cannot be Nil"
    virtual ~Base() = default;

    // Children in drawing order; empty unless the object is a container.
    virtual ItemList Items() const;
    // Hands the object to the renderer; every concrete class overrides it.
    virtual void Render(IRenderer* renderer, const View& view) const;

    StylePtr Style() const { return m_oStyle; }
    // Throws RuntimeException "Style cannot be Nil" and keeps the old set.
    void setStyle(StylePtr style);

protected:
    // Called by the item kinds on themselves after a setter changed their
    // position, size or content. Empty here; subclasses may observe changes.
    virtual void ItemChanged(Item& item);

    StylePtr m_oStyle;

    struct NoStyle {};
    explicit Base(NoStyle) {}             // for copy constructors that take the source's set
};

} // namespace ZRP_Vorlen
