#include "report/design/ShapeItemSupport.h"

#include "platform/Exceptions.h"
#include "report/design/BarcodeItem.h"
#include "report/design/ImageItem.h"
#include "report/design/ItemFactory.h"
#include "report/design/LineItem.h"
#include "report/design/OvalItem.h"
#include "report/design/RectItem.h"

namespace OXB_PrintKit {

void RegisterShapeItemKinds()
{
    ItemFactory::RegisterKind<PrintImage>(QStringLiteral("image"));
    ItemFactory::RegisterKind<PrintRect>(QStringLiteral("rect"));
    ItemFactory::RegisterKind<PrintOval>(QStringLiteral("oval"));
    ItemFactory::RegisterKind<PrintLine>(QStringLiteral("line"));
    ItemFactory::RegisterKind<PrintBarcode>(QStringLiteral("barcode"));
}

platform::JSONItem PositionArray(double a, double b, double c, double d)
{
    platform::JSONItem position = platform::JSONItem::newArray();
    position.Append(a);
    position.Append(b);
    position.Append(c);
    position.Append(d);
    return position;
}

bool ReadPositionArray(const platform::JSONItem& record, double (&values)[4], double (*toDouble)(const QVariant&))
{
    const QVariant position = record.Lookup(QStringLiteral("position"), QVariant());
    if (!position.isValid() || position.isNull())
        return false;
    if (!platform::JSONItem::isItem(position))
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: \"position\" is not an array"));
    const platform::JSONItem array = platform::JSONItem::fromVariant(position);
    if (!array.IsArray())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: \"position\" is not an array"));
    for (int i = 0; i < 4; ++i)
        values[i] = toDouble(array.ValueAt(i));
    return true;
}

} // namespace OXB_PrintKit
