#pragma once
#include "report/design/PrintItem.h"

#include <memory>

namespace OXB_DatabaseKit {
class DBWrapper;
}

namespace OXB_PrintKit {

// What the designer host needs of the property inspector beside it. The
// designer panel hands the host an implementation over its inspector widget.
class IPropertyInspector {
public:
    virtual ~IPropertyInspector() = default;
    // Builds the inspector rows for the items (at least one; several give the
    // rows they share) with the report's data source, which may be null, and
    // shows them in place of the previous rows.
    virtual void ShowRowsFor(const PrintItemList& items, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source) = 0;
    // Shows no rows at all.
    virtual void ClearRows() = 0;
    // Repaints the inspector later, without erasing it first.
    virtual void Redraw() = 0;
};

} // namespace OXB_PrintKit
