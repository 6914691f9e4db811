#include "report/design/OutlinedShape.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/design/ItemStyles.h"
#include "report/design/ShapeItemSupport.h"

namespace OXB_PrintKit {

PrintOutlinedShape::PrintOutlinedShape(double left, double top, double width, double height, const QColor& fill,
                                       IDesigner* canvas)
    : PrintItem(canvas)
{
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
    LineColor = QColor(0, 0, 0);
    setFillColor(fill);
}

PrintOutlinedShape::PrintOutlinedShape(const platform::JSONItem& record, IDesigner* canvas) : PrintItem(canvas)
{
    ReadFrameFlags(record);
    ApplyStyle(*LookupItemStyle(recordString(record, QStringLiteral("style"), QStringLiteral("DefaultStyle"))));
    ReadFramePosition(record, false);
}

void PrintOutlinedShape::ReadOutlineKeys(const platform::JSONItem& record)
{
    LineWidth = recordDouble(record, QStringLiteral("LineWidth"), 1.0);
    setFillColor(recordColor(record, QStringLiteral("FillColor"), QColor(255, 255, 255)));
    LineColor = recordColor(record, QStringLiteral("LineColor"), QColor(0, 0, 0));
}

void PrintOutlinedShape::ApplyStyle(const PrintStyle& style)
{
    LineColor = style.LineColor;
    LineWidth = style.LineWidth;
    setFillColor(style.FillColor);
    VorlenStyle = style.Name;
}

void PrintOutlinedShape::CloneOutline(const PrintOutlinedShape& source)
{
    VorlenStyle = source.VorlenStyle;
    LineColor = source.LineColor;
    LineWidth = source.LineWidth;
}

void PrintOutlinedShape::DrawOutlined(platform::Graphics& g, double scale, bool oval, double cornerWidth,
                                      double cornerHeight)
{
    DrawShape(g, oval, (Left() + Width() / 2) * scale, (Top() + Height() / 2) * scale, Width(), Height(),
              cornerWidth, cornerHeight, LineWidth, LineColor, FillColor());
    PrintItem::Draw(g, scale);
}

platform::JSONItem PrintOutlinedShape::ShapeRecord(std::initializer_list<std::pair<QString, double>> own) const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("uid"), UID());
    for (const auto& [key, value] : own)
        record.setValue(key, value);
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    record.setValue(QStringLiteral("style"), VorlenStyle);
    record.setValue(QStringLiteral("LineWidth"), LineWidth);
    record.setValue(QStringLiteral("FillColor"), platform::colorToText(FillColor()));
    record.setValue(QStringLiteral("LineColor"), platform::colorToText(LineColor));
    return record;
}

ItemLook PrintOutlinedShape::OutlineLook(StyleItemKind kind) const
{
    ItemLook look;
    look.kind = kind;
    look.fillColor = FillColor();
    look.foreColor = ForeColor();
    look.lineColor = LineColor;
    look.lineWidth = LineWidth;
    return look;
}

ItemProperty PrintOutlinedShape::LineColorProperty()
{
    return {"LineColor", PropertyKind::Color,
            [](const PrintItem& i) { return QVariant(static_cast<const PrintOutlinedShape&>(i).LineColor); },
            [](PrintItem& i, const QVariant& v) { static_cast<PrintOutlinedShape&>(i).LineColor = v.value<QColor>(); }};
}

ItemProperty PrintOutlinedShape::LineWidthProperty()
{
    return {"LineWidth", PropertyKind::Double,
            [](const PrintItem& i) { return QVariant(static_cast<const PrintOutlinedShape&>(i).LineWidth); },
            [](PrintItem& i, const QVariant& v) { static_cast<PrintOutlinedShape&>(i).LineWidth = v.toDouble(); }};
}

ItemProperty PrintOutlinedShape::VorlenStyleProperty()
{
    return {"VorlenStyle", PropertyKind::String,
            [](const PrintItem& i) { return QVariant(static_cast<const PrintOutlinedShape&>(i).VorlenStyle); },
            [](PrintItem& i, const QVariant& v) { static_cast<PrintOutlinedShape&>(i).VorlenStyle = v.toString(); }};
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
