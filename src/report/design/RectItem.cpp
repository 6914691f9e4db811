#include "report/design/RectItem.h"

#include "platform/Exceptions.h"
#include "report/design/ShapeItemSupport.h"

namespace OXB_PrintKit {

PrintRect::PrintRect(IDesigner* canvas) : PrintOutlinedShape(canvas) {}

PrintRect::PrintRect(double left, double top, double width, double height, IDesigner* canvas)
    : PrintOutlinedShape(left, top, width, height, QColor(255, 255, 255), canvas)
{
}

PrintRect::PrintRect(const platform::JSONItem& record, IDesigner* canvas) : PrintOutlinedShape(record, canvas)
{
    CornerWidth = recordDouble(record, QStringLiteral("cornerwidth"), 0.0);
    CornerHeight = recordDouble(record, QStringLiteral("cornerheight"), 0.0);
    ReadOutlineKeys(record);
}

void PrintRect::ApplyStyle(const PrintStyle& style)
{
    CornerWidth = style.CornerWidth;
    CornerHeight = style.CornerHeight;
    PrintOutlinedShape::ApplyStyle(style);
}

void PrintRect::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* rect = dynamic_cast<const PrintRect*>(&source);
    if (!rect)
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: the source is no rectangle item"));
    CloneOutline(*rect);
    CornerWidth = rect->CornerWidth;
    CornerHeight = rect->CornerHeight;
}

PrintItemPtr PrintRect::MakeClone() const
{
    return MakeCloneOf(*this);
}

void PrintRect::Draw(platform::Graphics& g, double scale)
{
    DrawOutlined(g, scale, false, CornerWidth, CornerHeight);
}

platform::JSONItem PrintRect::SerializeJSON() const
{
    return ShapeRecord({{QStringLiteral("cornerwidth"), CornerWidth}, {QStringLiteral("cornerheight"), CornerHeight}});
}

ItemLook PrintRect::StyleLook() const
{
    ItemLook look = OutlineLook(StyleItemKind::Rect);
    look.cornerWidth = CornerWidth;
    look.cornerHeight = CornerHeight;
    return look;
}

const PropertyTable& PrintRect::ClassProperties()
{
    using K = PropertyKind;
    static const PropertyTable table{
        PrintItem::ClassProperties(),
        {
            {"CornerHeight", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintRect&>(i).CornerHeight); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintRect&>(i).CornerHeight = v.toDouble(); }},
            {"CornerWidth", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintRect&>(i).CornerWidth); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintRect&>(i).CornerWidth = v.toDouble(); }},
            LineColorProperty(),
            LineWidthProperty(),
            VorlenStyleProperty(),
        }};
    return table;
}

} // namespace OXB_PrintKit
