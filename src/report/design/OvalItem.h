#pragma once
#include "report/design/OutlinedShape.h"

namespace OXB_PrintKit {

// An ellipse inscribed in the item's box, with an outline of LineColor and
// LineWidth (0 draws none) around a fill of the base's FillColor. The
// rectangle's twin without corners; its record is "oval".
class PrintOval : public PrintOutlinedShape {
public:
    // Every property at its default (the base's opaque white fill).
    explicit PrintOval(IDesigner* canvas = nullptr);
    // The box with a fully transparent white fill and an opaque black outline.
    PrintOval(double left, double top, double width, double height, IDesigner* canvas);
    // Reads an item record as the rectangle does, without corner keys.
    PrintOval(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintOval"); }
    ItemClass Class() const override { return ItemClass::Oval; }
    QString TypeName() const override { return QStringLiteral("oval"); }

    // TypeMismatchException (after the base's properties) for a source that
    // is no oval.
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
