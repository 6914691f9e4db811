#include "report/design/BarcodeItem.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "report/design/ShapeItemSupport.h"

namespace OXB_PrintKit {

PrintBarcode::PrintBarcode(IDesigner* canvas) : PrintItem(canvas) {}

PrintBarcode::PrintBarcode(const platform::JSONItem& record, IDesigner* canvas) : PrintItem(canvas)
{
    BarcodeFormat = recordInteger(record, QStringLiteral("BarcodeFormat"), 8);
    BarcodeText = recordString(record, QStringLiteral("BarcodeText"), QString());
    ReadFrameFlags(record);
    ReadFramePosition(record, false);
}

void PrintBarcode::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* barcode = dynamic_cast<const PrintBarcode*>(&source);
    if (!barcode)
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: the source is no barcode item"));
    BarcodeFormat = barcode->BarcodeFormat;
    BarcodeText = barcode->BarcodeText;
}

PrintItemPtr PrintBarcode::MakeClone() const
{
    return MakeCloneOf(*this);
}

void PrintBarcode::Draw(platform::Graphics& g, double scale)
{
    g.setForeColor(QColor(153, 153, 153));
    g.FillRect(Left() * scale, Top() * scale, Width() * scale, Height() * scale);
    PrintItem::Draw(g, scale);
}

platform::JSONItem PrintBarcode::SerializeJSON() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("BarcodeFormat"), BarcodeFormat);
    record.setValue(QStringLiteral("BarcodeText"), BarcodeText);
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    return record;
}

const PropertyTable& PrintBarcode::ClassProperties()
{
    using K = PropertyKind;
    static const PropertyTable table{
        PrintItem::ClassProperties(),
        {
            {"BarcodeFormat", K::Integer,
             [](const PrintItem& i) { return QVariant(static_cast<const PrintBarcode&>(i).BarcodeFormat); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintBarcode&>(i).BarcodeFormat = v.toLongLong(); }},
            {"BarcodeText", K::String, [](const PrintItem& i) { return QVariant(static_cast<const PrintBarcode&>(i).BarcodeText); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintBarcode&>(i).BarcodeText = v.toString(); }},
        }};
    return table;
}

} // namespace OXB_PrintKit
