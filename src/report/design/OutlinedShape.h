#pragma once
#include "report/design/PrintItem.h"
#include "report/design/PrintStyle.h"
#include "report/design/StyledItems.h"

#include <initializer_list>
#include <utility>

namespace OXB_PrintKit {

// What the rectangle and the oval share: an outline of LineColor and
// LineWidth (0 draws none) around a fill of the base's FillColor, and the name
// of the style the item was given (VorlenStyle). Each kind keeps its own
// class name, record type and copy check; the corners are the rectangle's.
class PrintOutlinedShape : public PrintItem, public IStyledItem {
public:
    QColor LineColor = QColor(0, 0, 0);
    double LineWidth = 1.0;
    QString VorlenStyle;

    // The style's outline, fill and name.
    void ApplyStyle(const PrintStyle& style);

    // IStyledItem
    QString StyleName() const override { return VorlenStyle; }
    void setStyleName(const QString& name) override { VorlenStyle = name; }

protected:
    // Every property at its default.
    explicit PrintOutlinedShape(IDesigner* canvas) : PrintItem(canvas) {}
    // The box, an opaque black outline and the fill.
    PrintOutlinedShape(double left, double top, double width, double height, const QColor& fill,
                       IDesigner* canvas);
    // Reads the flags, the style (looked up with LookupItemStyle) and the
    // "position" of an item record; the kind reads its own keys after that,
    // then calls ReadOutlineKeys.
    PrintOutlinedShape(const platform::JSONItem& record, IDesigner* canvas);
    // "LineWidth", "FillColor" and "LineColor" of the record.
    void ReadOutlineKeys(const platform::JSONItem& record);

    // The outline and the style name of the source (the base's properties
    // are copied by the caller).
    void CloneOutline(const PrintOutlinedShape& source);
    // The shape, then what the base draws.
    void DrawOutlined(platform::Graphics& g, double scale, bool oval, double cornerWidth, double cornerHeight);
    // The record: "type", "Locked", "visible", "uid", the kind's own numbers,
    // then "position", "style", "LineWidth", "FillColor", "LineColor".
    platform::JSONItem ShapeRecord(std::initializer_list<std::pair<QString, double>> own) const;
    // The look for the style editor without corners.
    ItemLook OutlineLook(StyleItemKind kind) const;

    // The rows of the outline in the property table, for the kinds' tables.
    static ItemProperty LineColorProperty();
    static ItemProperty LineWidthProperty();
    static ItemProperty VorlenStyleProperty();
};

// Draws the vector shape of a rectangle (rounded when a corner size is set)
// or an oval of width by height centred at (cx, cy): the fill, then an
// outline of lineWidth inside the shape's edge. The context's colour and pen
// are left as they were.
void DrawShape(platform::Graphics& g, bool oval, double cx, double cy, double width, double height,
               double cornerWidth, double cornerHeight, double lineWidth, const QColor& lineColor,
               const QColor& fillColor);

} // namespace OXB_PrintKit
