#include "report/design/ItemFactory.h"
#include "report/design/PrintText.h"
#include "report/design/ShapeItemSupport.h"

namespace OXB_PrintKit {

// Each item kind of the report designer, one line each.
void RegisterBuiltInItemKinds()
{
    RegisterShapeItemKinds();  // rect, oval, line, image, barcode
    RegisterTextItemKinds();
}

} // namespace OXB_PrintKit
