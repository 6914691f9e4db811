#pragma once
#include "report/design/PrintItem.h"

namespace OXB_PrintKit {

// Stands for a barcode on the layout: the symbology number BarcodeFormat (a
// key of ZRP_Vorlen::BarcodeItem::Formats, not checked here) and the text to
// encode. At design time it shows as a plain grey box; the report run draws
// the bars. Its record is "barcode", without a style.
class PrintBarcode : public PrintItem {
public:
    // BarcodeFormat 8 ("Code 39"), no text.
    explicit PrintBarcode(IDesigner* canvas = nullptr);
    // Reads an item record. A "position" that is not an array of four numbers
    // and values of the wrong kind throw.
    PrintBarcode(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintBarcode"); }
    ItemClass Class() const override { return ItemClass::Barcode; }
    QString TypeName() const override { return QStringLiteral("barcode"); }

    qint64 BarcodeFormat = 8;
    QString BarcodeText;

    // TypeMismatchException (after the base's properties) for a source that
    // is no barcode item.
    void Clone(const PrintItem& source) override;
    void Draw(platform::Graphics& g, double scale) override;
    platform::JSONItem SerializeJSON() const override;
    PrintItemPtr MakeClone() const override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }
};

} // namespace OXB_PrintKit
