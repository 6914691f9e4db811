#pragma once
#include <QString>
#include <QVector>
#include <memory>

namespace OXB_PrintKit {

class PrintItem;
using PrintItemPtr = std::shared_ptr<PrintItem>;

// What the report model needs of the design canvas that shows it: page
// margins and width, the show flags, the drawing scale and the rule that keeps
// item names unique. The canvas implements it; items and bands keep a plain
// pointer to it (the canvas outlives everything it shows). Items read for a
// report run have no canvas.
class IDesigner {
public:
    virtual ~IDesigner() = default;

    // False when an item of any band of the canvas, other than item and with
    // a non-empty UID, has a UID equal to name (letter case ignored); True
    // otherwise. Band names themselves are not compared.
    virtual bool IsUniqueName(const PrintItem* item, const QString& name) const = 0;

    // name without its trailing decimal digits, followed by the smallest
    // number from 1 upwards that IsUniqueName accepts ("Total3" becomes
    // "Total1" when that is free).
    virtual QString GetUniqueName(const PrintItem* item, const QString& name) const;

    // Whether items draw their grey boundary frames.
    virtual bool ShowBoundaries() const { return true; }
    // Whether bands and items whose Visible is False are drawn as well.
    virtual bool ShowInvisibleItems() const { return true; }
    // The scale the bands hand to every item's Draw; 1.0 at design time.
    virtual double QualityScale() const { return 1.0; }

    // Page geometry in canvas pixels (dLeftMargin, dRightMargin, GetWidth).
    virtual double LeftMargin() const { return 0.0; }
    virtual double RightMargin() const { return 0.0; }
    virtual double GetWidth() const { return 612.0; }
};

// IsUniqueName over a plain list of items: False when another item of the
// list with a non-empty UID has name (case ignored). For canvases and tests
// that hold their items in one list.
bool IsUniqueNameAmong(const QVector<PrintItemPtr>& items, const PrintItem* item, const QString& name);

} // namespace OXB_PrintKit
