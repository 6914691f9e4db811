#pragma once
#include "platform/json/JSONItem.h"
#include "report/design/PrintItem.h"

#include <memory>

#include <QString>

class QVariant;

// What the shape, line, image and barcode items share when they read and
// write their records.
namespace OXB_PrintKit {

// A new JSON array of the four numbers, for "position".
platform::JSONItem PositionArray(double a, double b, double c, double d);

// The four numbers of a record's "position": false when the key is missing or
// null. Throws TypeMismatchException when it is not an array and
// OutOfBoundsException when it holds fewer than four elements.
bool ReadPositionArray(const platform::JSONItem& record, double (&values)[4], double (*toDouble)(const QVariant&));

// A new item of the same kind on the same canvas, with item's properties
// copied by its Clone.
template <typename T>
PrintItemPtr MakeCloneOf(const T& item)
{
    auto copy = std::make_shared<T>(item.Designer());
    copy->Clone(item);
    return copy;
}

// Registers "rect", "oval", "line", "image" and "barcode" with the item
// factory; the factory runs it with its built-in kinds.
void RegisterShapeItemKinds();

} // namespace OXB_PrintKit
