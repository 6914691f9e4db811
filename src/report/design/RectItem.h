#pragma once
#include "report/design/PrintItem.h"
#include "report/design/PrintStyle.h"
#include "report/design/StyledItems.h"

namespace OXB_PrintKit {

// A rectangle with square or rounded corners: an outline of LineColor and
// LineWidth (0 draws none) around a fill of the base's FillColor. Its record
// is "rect"; its style gives only its name (VorlenStyle) once the record is
// read, since the record's own keys decide the look.
class PrintRect : public PrintItem, public IStyledItem {
public:
    // Every property at its default.
    explicit PrintRect(IDesigner* canvas = nullptr);
    // The box, an opaque black outline and an opaque white fill.
    PrintRect(double left, double top, double width, double height, IDesigner* canvas);
    // Reads an item record. Styles are looked up with LookupItemStyle; a "position"
    // that is not an array of four numbers and values of the wrong kind throw.
    PrintRect(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintRect"); }
    ItemClass Class() const override { return ItemClass::Rect; }
    QString TypeName() const override { return QStringLiteral("rect"); }

    double CornerHeight = 0.0;
    double CornerWidth = 0.0;
    QColor LineColor = QColor(0, 0, 0);
    double LineWidth = 1.0;
    QString VorlenStyle;

    // The style's corners, outline, fill and name; its type is not looked at.
    void ApplyStyle(const PrintStyle& style);
    // The base's properties, then the rectangle's; TypeMismatchException
    // (after the base's) when the source is no rectangle.
    void Clone(const PrintItem& source) override;
    void Draw(platform::Graphics& g, double scale) override;
    platform::JSONItem SerializeJSON() const override;
    PrintItemPtr MakeClone() const override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

    // IStyledItem
    ItemLook StyleLook() const override;
    QString StyleName() const override { return VorlenStyle; }
    void setStyleName(const QString& name) override { VorlenStyle = name; }
};

// Draws the vector shape of a rectangle (rounded when a corner size is set)
// or an oval of width by height centred at (cx, cy): the fill, then an
// outline of lineWidth inside the shape's edge. The context's colour and pen
// are left as they were.
void DrawShape(platform::Graphics& g, bool oval, double cx, double cy, double width, double height,
               double cornerWidth, double cornerHeight, double lineWidth, const QColor& lineColor,
               const QColor& fillColor);

} // namespace OXB_PrintKit
