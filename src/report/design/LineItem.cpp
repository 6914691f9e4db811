#include "report/design/LineItem.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/design/ItemStyles.h"
#include "report/design/ShapeItemSupport.h"

#include <cmath>

namespace OXB_PrintKit {
namespace {

constexpr double kTolerance = 3.0;

bool near(double value, double target)
{
    return target - kTolerance <= value && value <= target + kTolerance;
}

} // namespace

PrintLine::PrintLine(IDesigner* canvas) : PrintItem(canvas) {}

PrintLine::PrintLine(double x1, double y1, double x2, double y2, IDesigner* canvas) : PrintItem(canvas)
{
    setLeft(x1);
    setTop(y1);
    X2 = x2;
    setY2(y2);
    LineColor = QColor(0, 0, 0);
}

PrintLine::PrintLine(const platform::JSONItem& record, IDesigner* canvas) : PrintItem(canvas)
{
    ReadFrameFlags(record);
    // A name the styles lack takes their own "DefaultStyle" entry (styles
    // without one give the built-in default rather than failing the read).
    // Stored records are shared, so two look-ups of a known name give the same
    // record, while a missing name gives a new default each time.
    const PrintStylePtr fallback = LookupItemStyle(QStringLiteral("DefaultStyle"));
    const QString name = recordString(record, QStringLiteral("style"), QStringLiteral("DefaultStyle"));
    PrintStylePtr style = LookupItemStyle(name);
    if (style != LookupItemStyle(name))
        style = fallback;
    ApplyStyle(*style);

    double position[4];
    if (ReadPositionArray(record, position, &PrintLine::toDouble)) {
        setLeft(position[0]);
        setTop(position[1]);
        X2 = position[2];
        setY2(position[3]);
    }
    LineWidth = recordDouble(record, QStringLiteral("LineWidth"), 1.0);
    LineColor = recordColor(record, QStringLiteral("LineColor"), QColor(0, 0, 0));
}

double PrintLine::Height() const { return std::abs(Top() - Y2()); }

double PrintLine::Width() const { return std::abs(Left() - X2); }

void PrintLine::ApplyStyle(const PrintStyle& style)
{
    LineColor = style.LineColor;
    LineWidth = style.LineWidth;
    setFillColor(style.FillColor);
    VorlenStyle = style.Name;
}

void PrintLine::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* line = dynamic_cast<const PrintLine*>(&source);
    if (!line)
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: the source is no line item"));
    VorlenStyle = line->VorlenStyle;
    LineColor = line->LineColor;
    LineWidth = line->LineWidth;
    X2 = line->X2;
    setY2(line->Y2());
}

PrintItemPtr PrintLine::MakeClone() const
{
    return MakeCloneOf(*this);
}

void PrintLine::Draw(platform::Graphics& g, double scale)
{
    g.setForeColor(LineColor);
    g.setPenWidth(LineWidth);
    g.setPenHeight(LineWidth);
    g.DrawLine(Left() * scale, Top() * scale, X2 * scale, Y2() * scale);
    PrintItem::Draw(g, scale);
}

bool PrintLine::InItem(qint64 x, qint64 y) const
{
    const double px = static_cast<double>(x);
    const double py = static_cast<double>(y);
    if (near(px, Left()) && near(py, Top()))
        return true;
    if (near(px, X2) && near(py, Y2()))
        return true;
    return IsBetween(QPointF(Left(), Top()), QPointF(X2, Y2()), QPointF(px, py));
}

void PrintLine::Move(const QString& direction, qint64 step, qint64 bound)
{
    const double s = static_cast<double>(step);
    const double b = static_cast<double>(bound);
    if (direction.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0) {
        setLeft(std::min(Left() + s, Left() + b));
        X2 = std::min(X2 + s, X2 + b);
    } else if (direction.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0) {
        setLeft(std::max(Left() + s, Left() - b));
        X2 = std::max(X2 + s, X2 - b);
    } else if (direction.compare(QLatin1String("Down"), Qt::CaseInsensitive) == 0) {
        setTop(std::min(Top() + s, Top() + b));
        setY2(std::min(Y2() + s, Y2() + b));
    } else if (direction.compare(QLatin1String("Up"), Qt::CaseInsensitive) == 0) {
        setTop(std::max(Top() + s, b));
        setY2(std::max(Y2() + s, b));
    }
}

QString PrintLine::OnItemSizingHandle(qint64 x, qint64 y) const
{
    const PrintItemPtr band = Band();
    if (!band)
        return QString();
    const double bx = std::trunc(static_cast<double>(x) - band->Left());
    const double by = std::trunc(static_cast<double>(y) - band->Top() - 10.0 * static_cast<double>(band->BandIndex()));
    if (near(bx, Left()))
        return near(by, Top()) ? QStringLiteral("LineLeft") : QString();
    if (near(bx, X2))
        return near(by, Y2()) ? QStringLiteral("LineRight") : QString();
    return QString();
}

platform::JSONItem PrintLine::SerializeJSON() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), X2, Y2()).toVariant());
    record.setValue(QStringLiteral("style"), VorlenStyle);
    record.setValue(QStringLiteral("LineWidth"), LineWidth);
    record.setValue(QStringLiteral("LineColor"), platform::colorToText(LineColor));
    return record;
}

const PropertyTable& PrintLine::ClassProperties()
{
    using K = PropertyKind;
    static const PropertyTable table{
        PrintItem::ClassProperties(),
        {
            {"Height", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintLine&>(i).Height()); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintLine&>(i).setHeight(v.toDouble()); }},
            {"LineColor", K::Color, [](const PrintItem& i) { return QVariant(static_cast<const PrintLine&>(i).LineColor); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintLine&>(i).LineColor = v.value<QColor>(); }},
            {"LineWidth", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintLine&>(i).LineWidth); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintLine&>(i).LineWidth = v.toDouble(); }},
            {"VorlenStyle", K::String, [](const PrintItem& i) { return QVariant(static_cast<const PrintLine&>(i).VorlenStyle); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintLine&>(i).VorlenStyle = v.toString(); }},
            {"Width", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintLine&>(i).Width()); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintLine&>(i).setWidth(v.toDouble()); }},
            {"X2", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintLine&>(i).X2); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintLine&>(i).X2 = v.toDouble(); }},
            {"Y2", K::Double, [](const PrintItem& i) { return QVariant(static_cast<const PrintLine&>(i).Y2()); },
             [](PrintItem& i, const QVariant& v) { static_cast<PrintLine&>(i).setY2(v.toDouble()); }},
        }};
    return table;
}

} // namespace OXB_PrintKit
