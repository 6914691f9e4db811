#include "report/design/RectItem.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/design/ItemStyles.h"
#include "report/design/ShapeItemSupport.h"

namespace OXB_PrintKit {

PrintRect::PrintRect(IDesigner* canvas) : PrintItem(canvas) {}

PrintRect::PrintRect(double left, double top, double width, double height, IDesigner* canvas) : PrintItem(canvas)
{
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
    LineColor = QColor(0, 0, 0);
    setFillColor(QColor(255, 255, 255));
}

PrintRect::PrintRect(const platform::JSONItem& record, IDesigner* canvas) : PrintItem(canvas)
{
    ReadFrameFlags(record);
    ApplyStyle(*LookupItemStyle(recordString(record, QStringLiteral("style"), QStringLiteral("DefaultStyle"))));
    ReadFramePosition(record, false);
    CornerWidth = recordDouble(record, QStringLiteral("cornerwidth"), 0.0);
    CornerHeight = recordDouble(record, QStringLiteral("cornerheight"), 0.0);
    LineWidth = recordDouble(record, QStringLiteral("LineWidth"), 1.0);
    setFillColor(recordColor(record, QStringLiteral("FillColor"), QColor(255, 255, 255)));
    LineColor = recordColor(record, QStringLiteral("LineColor"), QColor(0, 0, 0));
}

void PrintRect::ApplyStyle(const PrintStyle& style)
{
    CornerWidth = style.CornerWidth;
    CornerHeight = style.CornerHeight;
    LineColor = style.LineColor;
    LineWidth = style.LineWidth;
    setFillColor(style.FillColor);
    VorlenStyle = style.Name;
}

void PrintRect::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* rect = dynamic_cast<const PrintRect*>(&source);
    if (!rect)
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: the source is no rectangle item"));
    VorlenStyle = rect->VorlenStyle;
    CornerWidth = rect->CornerWidth;
    CornerHeight = rect->CornerHeight;
    LineColor = rect->LineColor;
    LineWidth = rect->LineWidth;
}

PrintItemPtr PrintRect::MakeClone() const
{
    auto copy = std::make_shared<PrintRect>(Designer());
    copy->Clone(*this);
    return copy;
}

void PrintRect::Draw(platform::Graphics& g, double scale)
{
    DrawShape(g, false, (Left() + Width() / 2) * scale, (Top() + Height() / 2) * scale, Width(), Height(),
              CornerWidth, CornerHeight, LineWidth, LineColor, FillColor());
    PrintItem::Draw(g, scale);
}

platform::JSONItem PrintRect::SerializeJSON() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("cornerwidth"), CornerWidth);
    record.setValue(QStringLiteral("cornerheight"), CornerHeight);
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    record.setValue(QStringLiteral("style"), VorlenStyle);
    record.setValue(QStringLiteral("LineWidth"), LineWidth);
    record.setValue(QStringLiteral("FillColor"), platform::colorToText(FillColor()));
    record.setValue(QStringLiteral("LineColor"), platform::colorToText(LineColor));
    return record;
}

ItemLook PrintRect::StyleLook() const
{
    ItemLook look;
    look.kind = StyleItemKind::Rect;
    look.fillColor = FillColor();
    look.foreColor = ForeColor();
    look.lineColor = LineColor;
    look.lineWidth = LineWidth;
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
            {"LineColor", K::Color, [](const PrintItem& i) { return QVariant(static_cast<const PrintRect&>(i).LineColor); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintRect&>(i).LineColor = v.value<QColor>(); }},
            {"LineWidth", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintRect&>(i).LineWidth); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintRect&>(i).LineWidth = v.toDouble(); }},
            {"VorlenStyle", K::String, [](const PrintItem& i) { return QVariant(static_cast<const PrintRect&>(i).VorlenStyle); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintRect&>(i).VorlenStyle = v.toString(); }},
        }};
    return table;
}

void DrawShape(platform::Graphics& g, bool oval, double cx, double cy, double width, double height,
               double cornerWidth, double cornerHeight, double lineWidth, const QColor& lineColor,
               const QColor& fillColor)
{
    const QColor color = g.ForeColor();
    const double penWidth = g.PenWidth();
    const double penHeight = g.PenHeight();
    const double x = cx - width / 2;
    const double y = cy - height / 2;
    g.setForeColor(fillColor);
    if (oval)
        g.FillOval(x, y, width, height);
    else
        g.FillRoundRect(x, y, width, height, cornerWidth, cornerHeight);
    if (lineWidth > 0) {
        g.setForeColor(lineColor);
        g.setPenWidth(lineWidth);
        g.setPenHeight(lineWidth);
        if (oval)
            g.DrawOval(x, y, width, height);
        else if (cornerWidth > 0 || cornerHeight > 0)
            g.DrawRoundRect(x, y, width, height, cornerWidth, cornerHeight);
        else
            g.DrawRect(x, y, width, height);
    }
    g.setForeColor(color);
    g.setPenWidth(penWidth);
    g.setPenHeight(penHeight);
}

} // namespace OXB_PrintKit
