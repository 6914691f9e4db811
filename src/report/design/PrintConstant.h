#pragma once
#include "report/design/PrintText.h"

namespace OXB_PrintKit {

// An item that prints the value of one of the report's named constants. At
// design time it shows its key; its record carries the key, the frame, the
// growth flag and the style name only.
class PrintConstant : public PrintText {
public:
    explicit PrintConstant(IDesigner* canvas);
    PrintConstant(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintConstant"); }
    ItemClass Class() const override { return ItemClass::Constant; }

    QString ConstantKey;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

    // Throws TypeMismatchException for a source that is not a constant item
    // (after the text item's part of the copy).
    void Clone(const PrintItem& source) override;
    // Nothing at all for an empty key; else the key, then the text item's
    // drawing (hatching of a hidden item and the frames).
    void Draw(platform::Graphics& g, double scale) override;
    platform::JSONItem SerializeJSON() const override;
    PrintItemPtr MakeClone() const override;

private:
    PrintConstant(IDesigner* canvas, Unstyled);
};

using PrintConstantPtr = std::shared_ptr<PrintConstant>;

} // namespace OXB_PrintKit
