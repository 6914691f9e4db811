#include "report/design/ItemFactory.h"

namespace OXB_PrintKit {

// Each item kind of the report designer, one line each.
void RegisterBuiltInItemKinds()
{
}

} // namespace OXB_PrintKit
