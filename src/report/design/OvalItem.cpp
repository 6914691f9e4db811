#include "report/design/OvalItem.h"

#include "platform/Exceptions.h"
#include "report/design/ShapeItemSupport.h"

namespace OXB_PrintKit {

PrintOval::PrintOval(IDesigner* canvas) : PrintOutlinedShape(canvas) {}

PrintOval::PrintOval(double left, double top, double width, double height, IDesigner* canvas)
    : PrintOutlinedShape(left, top, width, height, QColor(255, 255, 255, 0), canvas)
{
}

PrintOval::PrintOval(const platform::JSONItem& record, IDesigner* canvas) : PrintOutlinedShape(record, canvas)
{
    ReadOutlineKeys(record);
}

void PrintOval::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* oval = dynamic_cast<const PrintOval*>(&source);
    if (!oval)
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: the source is no oval item"));
    CloneOutline(*oval);
}

PrintItemPtr PrintOval::MakeClone() const
{
    return MakeCloneOf(*this);
}

void PrintOval::Draw(platform::Graphics& g, double scale)
{
    DrawOutlined(g, scale, true, 0, 0);
}

platform::JSONItem PrintOval::SerializeJSON() const
{
    return ShapeRecord({});
}

ItemLook PrintOval::StyleLook() const
{
    return OutlineLook(StyleItemKind::Oval);
}

const PropertyTable& PrintOval::ClassProperties()
{
    static const PropertyTable table{
        PrintItem::ClassProperties(),
        {LineColorProperty(), LineWidthProperty(), VorlenStyleProperty()}};
    return table;
}

} // namespace OXB_PrintKit
