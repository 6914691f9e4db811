#include "propgrid/PropertyListRows.h"

#include "propgrid/MarloxPropertyList.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <stdexcept>

PropertyListChild::PropertyListChild(const QString& name, const QString& value, qint64 type, bool visible,
                                     const QList<Pair>& items)
    : Name(name), Value(value), Type(type), ListItems(items), mVisible(visible)
{
}

PropertyListChild::PropertyListChild(const QString& name, const QString& value, qint64 type, bool visible,
                                     const QString& tag)
    : Name(name), Value(value), Type(type), Tag(tag), mVisible(visible)
{
}

bool PropertyListChild::ValueBoolean() const
{
    return Value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QColor PropertyListChild::ValueColor() const
{
    return propgrid::HexToRGB(Value);
}

qint64 PropertyListChild::ValueInteger() const
{
    if (!propgrid::IsNumeric(Value))
        return 0;
    const double v = std::trunc(Value.toDouble());
    // Out of range numbers saturate at the ends of the 64-bit range.
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(v);
}

std::shared_ptr<PropertyListHeader> PropertyListHeader::Create(const QString& text, MarloxPropertyList* grid,
                                                               bool visible)
{
    std::shared_ptr<PropertyListHeader> header(new PropertyListHeader);
    header->Text = text;
    header->Visible = visible;
    if (!grid)
        throw std::invalid_argument("PropertyListHeader needs a grid");
    grid->Headers.append(header);
    return header;
}

bool PropertyListHeader::RemoveChild(const QString& name, const QString& value)
{
    for (qsizetype i = 0; i < Children.size(); ++i) {
        const PropertyListChildPtr& c = Children.at(i);
        if (c && c->Name.compare(name, Qt::CaseInsensitive) == 0 && c->Value.compare(value, Qt::CaseInsensitive) == 0) {
            Children.removeAt(i);
            return true;
        }
    }
    return false;
}

namespace propgrid {

namespace {

int hexPair(const QString& digits)
{
    int v = 0;
    bool any = false;
    for (QChar ch : digits) {
        const int d = QStringLiteral("0123456789abcdef").indexOf(ch.toLower());
        if (d < 0)
            break;
        v = v * 16 + d;
        any = true;
    }
    return any ? v : 0;
}

}  // namespace

QColor HexToRGB(const QString& text)
{
    QString t = text;
    if (t.contains(QLatin1Char('#')))
        t.remove(0, 1);
    const int r = hexPair(t.mid(0, 2));
    const int g = hexPair(t.mid(2, 2));
    const int b = hexPair(t.mid(4, 2));
    return QColor(r, g, b);
}

QString RGBToHex(const QColor& color)
{
    const QRgb rgb = color.rgb();
    return QStringLiteral("#%1%2%3")
        .arg(qRed(rgb), 2, 16, QLatin1Char('0'))
        .arg(qGreen(rgb), 2, 16, QLatin1Char('0'))
        .arg(qBlue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

double LeadingNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    return m.captured(0).trimmed().toDouble();
}

bool CBool(const QString& text)
{
    for (const char* word : {"true", "Yes", "Y", "T"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return LeadingNumber(text) > 1;
}

bool IsNumeric(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
    return re.match(text).hasMatch();
}

QString VariantText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

}  // namespace propgrid
