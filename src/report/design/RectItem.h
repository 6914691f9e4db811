#pragma once
#include "report/design/OutlinedShape.h"

namespace OXB_PrintKit {

// A rectangle with square or rounded corners: an outline of LineColor and
// LineWidth (0 draws none) around a fill of the base's FillColor. Its record
// is "rect"; its style gives only its name (VorlenStyle) once the record is
// read, since the record's own keys decide the look.
class PrintRect : public PrintOutlinedShape {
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
};

} // namespace OXB_PrintKit
