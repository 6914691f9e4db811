#include "report/design/ItemFactory.h"
#include "report/design/PrintText.h"

namespace OXB_PrintKit {

// Each item kind of the report designer, one line each.
void RegisterBuiltInItemKinds()
{
    RegisterTextItemKinds();
}

} // namespace OXB_PrintKit
