#include "report/design/OvalItem.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "report/design/RectItem.h"
#include "report/design/ItemStyles.h"
#include "report/design/ShapeItemSupport.h"

namespace OXB_PrintKit {

PrintOval::PrintOval(IDesigner* canvas) : PrintItem(canvas) {}

PrintOval::PrintOval(double left, double top, double width, double height, IDesigner* canvas) : PrintItem(canvas)
{
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
    setFillColor(QColor(255, 255, 255, 0));
}

PrintOval::PrintOval(const platform::JSONItem& record, IDesigner* canvas) : PrintItem(canvas)
{
    ReadFrameFlags(record);
    ApplyStyle(*LookupItemStyle(recordString(record, QStringLiteral("style"), QStringLiteral("DefaultStyle"))));
    ReadFramePosition(record, false);
    LineWidth = recordDouble(record, QStringLiteral("LineWidth"), 1.0);
    setFillColor(recordColor(record, QStringLiteral("FillColor"), QColor(255, 255, 255)));
    LineColor = recordColor(record, QStringLiteral("LineColor"), QColor(0, 0, 0));
}

void PrintOval::ApplyStyle(const PrintStyle& style)
{
    LineColor = style.LineColor;
    LineWidth = style.LineWidth;
    setFillColor(style.FillColor);
    VorlenStyle = style.Name;
}

void PrintOval::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* oval = dynamic_cast<const PrintOval*>(&source);
    if (!oval)
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: the source is no oval item"));
    VorlenStyle = oval->VorlenStyle;
    LineColor = oval->LineColor;
    LineWidth = oval->LineWidth;
}

PrintItemPtr PrintOval::MakeClone() const
{
    auto copy = std::make_shared<PrintOval>(Designer());
    copy->Clone(*this);
    return copy;
}

void PrintOval::Draw(platform::Graphics& g, double scale)
{
    DrawShape(g, true, (Left() + Width() / 2) * scale, (Top() + Height() / 2) * scale, Width(), Height(), 0, 0,
              LineWidth, LineColor, FillColor());
    PrintItem::Draw(g, scale);
}

platform::JSONItem PrintOval::SerializeJSON() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    record.setValue(QStringLiteral("style"), VorlenStyle);
    record.setValue(QStringLiteral("LineWidth"), LineWidth);
    record.setValue(QStringLiteral("FillColor"), platform::colorToText(FillColor()));
    record.setValue(QStringLiteral("LineColor"), platform::colorToText(LineColor));
    return record;
}

ItemLook PrintOval::StyleLook() const
{
    ItemLook look;
    look.kind = StyleItemKind::Oval;
    look.fillColor = FillColor();
    look.foreColor = ForeColor();
    look.lineColor = LineColor;
    look.lineWidth = LineWidth;
    return look;
}

const PropertyTable& PrintOval::ClassProperties()
{
    using K = PropertyKind;
    static const PropertyTable table{
        PrintItem::ClassProperties(),
        {
            {"LineColor", K::Color, [](const PrintItem& i) { return QVariant(static_cast<const PrintOval&>(i).LineColor); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintOval&>(i).LineColor = v.value<QColor>(); }},
            {"LineWidth", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintOval&>(i).LineWidth); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintOval&>(i).LineWidth = v.toDouble(); }},
            {"VorlenStyle", K::String, [](const PrintItem& i) { return QVariant(static_cast<const PrintOval&>(i).VorlenStyle); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintOval&>(i).VorlenStyle = v.toString(); }},
        }};
    return table;
}

} // namespace OXB_PrintKit
