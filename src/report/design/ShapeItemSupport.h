#pragma once
#include "platform/json/JSONItem.h"
#include "report/design/PrintStyle.h"
#include "report/design/StyleDictionary.h"

#include <QString>

class QVariant;

// What the shape, line, image and barcode items share when they read and
// write their records.
namespace OXB_PrintKit {

// The styles that item records are read against. On the main thread this is
// the style sheet (DictStyles). A thread that reads a layout for a report run
// installs the run's snapshot for its lifetime with ScopedItemStyles; other
// threads never read the sheet, which only the main thread changes.
class ScopedItemStyles {
public:
    explicit ScopedItemStyles(StyleSnapshot styles);
    ~ScopedItemStyles();
    ScopedItemStyles(const ScopedItemStyles&) = delete;
    ScopedItemStyles& operator=(const ScopedItemStyles&) = delete;

private:
    StyleSnapshot m_previous;
};

// The dictionary in force for this thread. Throws NilObjectException when
// there is none: the style sheet has not been loaded (main thread) or no
// snapshot was installed (other threads).
const StyleDictionary& ItemStyles();

// The style a record names: the entry of that name (case ignored), else a new
// DefaultStyle().
PrintStylePtr RecordStyle(const QString& name);

// A new JSON array of the four numbers, for "position".
platform::JSONItem PositionArray(double a, double b, double c, double d);

// The four numbers of a record's "position": false when the key is missing or
// null. Throws TypeMismatchException when it is not an array and
// OutOfBoundsException when it holds fewer than four elements.
bool ReadPositionArray(const platform::JSONItem& record, double (&values)[4], double (*toDouble)(const QVariant&));

// Registers "rect", "oval", "line", "image" and "barcode" with the item
// factory; the factory runs it with its built-in kinds.
void RegisterShapeItemKinds();

} // namespace OXB_PrintKit
