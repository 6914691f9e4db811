#include "report/design/PrintStyle.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/pages/StyleSet.h"

#include <cmath>

namespace OXB_PrintKit {

namespace {

using Kind = PrintStyle::Kind;

// The value converted to the property's kind; an invalid variant when it does
// not convert (only colours can fail).
QVariant convertTo(Kind kind, const QVariant& value)
{
    const bool isText = value.typeId() == QMetaType::QString;
    switch (kind) {
    case Kind::Boolean:
        if (isText)
            return value.toString().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        if (platform::isNumericVariant(value))
            return value.toDouble() != 0.0;
        return false;
    case Kind::Integer:
        if (isText)
            return static_cast<qint64>(platform::textToNumber(value.toString()));
        if (value.typeId() == QMetaType::Double)
            return static_cast<qint64>(value.toDouble());
        return value.toLongLong();
    case Kind::Double:
        if (isText)
            return platform::textToNumber(value.toString());
        return value.toDouble();
    case Kind::Color:
        if (const auto c = platform::colorFromVariant(value))
            return *c;
        return QVariant();
    case Kind::String:
        return isText ? value.toString() : platform::variantToText(value);
    }
    return QVariant();
}

bool sameColor(const QColor& a, const QColor& b)
{
    return platform::colorToValue(a) == platform::colorToValue(b);
}

#define KS_BOOL_PROP(N) \
    { #N, Kind::Boolean, [](const PrintStyle& s) { return QVariant(s.N); }, \
      [](PrintStyle& s, const QVariant& v) { s.N = v.toBool(); } }
#define KS_DOUBLE_PROP(N) \
    { #N, Kind::Double, [](const PrintStyle& s) { return QVariant(s.N); }, \
      [](PrintStyle& s, const QVariant& v) { s.N = v.toDouble(); } }
#define KS_COLOR_PROP(N) \
    { #N, Kind::Color, [](const PrintStyle& s) { return QVariant(s.N); }, \
      [](PrintStyle& s, const QVariant& v) { s.N = v.value<QColor>(); } }
#define KS_STRING_PROP(N) \
    { #N, Kind::String, [](const PrintStyle& s) { return QVariant(s.N); }, \
      [](PrintStyle& s, const QVariant& v) { s.N = v.toString(); } }

const PrintStyle::Property kProperties[] = {
    KS_BOOL_PROP(Bold),
    KS_DOUBLE_PROP(CornerHeight),
    KS_DOUBLE_PROP(CornerWidth),
    KS_COLOR_PROP(FillColor),
    KS_BOOL_PROP(Italic),
    KS_COLOR_PROP(LineColor),
    KS_DOUBLE_PROP(LineWidth),
    KS_STRING_PROP(Name),
    KS_STRING_PROP(TextAlign),
    KS_COLOR_PROP(TextColor),
    KS_STRING_PROP(TextFont),
    { "TextSize", Kind::Integer, [](const PrintStyle& s) { return QVariant(s.TextSize); },
      [](PrintStyle& s, const QVariant& v) { s.TextSize = v.toLongLong(); } },
    KS_STRING_PROP(Type),
    KS_BOOL_PROP(Underline),
};

#undef KS_BOOL_PROP
#undef KS_DOUBLE_PROP
#undef KS_COLOR_PROP
#undef KS_STRING_PROP

void assign(PrintStyle& style, const PrintStyle::Property& p, const QVariant& value)
{
    const QVariant converted = convertTo(p.kind, value);
    if (converted.isValid())
        p.set(style, converted);
}

} // namespace

QString styleDoubleText(double value)
{
    QString text = platform::numberToText(value);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        text += QLatin1String(".0");
    return text;
}

QString styleBoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::span<const PrintStyle::Property> PrintStyle::Properties()
{
    return kProperties;
}

const PrintStyle::Property* PrintStyle::FindProperty(QStringView name)
{
    for (const Property& p : kProperties) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

QVariant PrintStyle::PropertyValue(const QString& name) const
{
    const Property* p = FindProperty(name);
    if (!p)
        throw platform::KeyNotFoundException(QStringLiteral("PrintStyle has no property ") + name);
    return p->get(*this);
}

void PrintStyle::setPropertyValue(const QString& name, const QVariant& value)
{
    const Property* p = FindProperty(name);
    if (!p)
        throw platform::KeyNotFoundException(QStringLiteral("PrintStyle has no property ") + name);
    assign(*this, *p, value);
}

QString PrintStyle::PropertyText(const Property& p) const
{
    const QVariant v = p.get(*this);
    switch (p.kind) {
    case Kind::Boolean: return styleBoolText(v.toBool());
    case Kind::Integer: return QString::number(v.toLongLong());
    case Kind::Double: return styleDoubleText(v.toDouble());
    case Kind::Color: return platform::colorToText(v.value<QColor>());
    case Kind::String: return v.toString();
    }
    return QString();
}

PrintStyle::PrintStyle(const platform::Dictionary& values)
{
    if (values.isNil())
        throw platform::NilObjectException(QStringLiteral("PrintStyle: no dictionary"));
    for (const Property& p : kProperties) {
        const QString key = QLatin1String(p.name);
        if (values.HasKey(key))
            assign(*this, p, values.Value(key));
    }
}

PrintStyle::PrintStyle(const platform::JSONItem& json)
{
    if (json.IsArray())
        throw platform::TypeMismatchException(QStringLiteral("A style is a JSON object, not an array"));
    // A member counts when it holds a value whose text is not empty; nested
    // objects and arrays are no style values.
    auto member = [&json](const QString& name) -> QVariant {
        const QVariant v = json.Lookup(name, QVariant());
        if (!v.isValid() || v.isNull() || platform::JSONItem::isItem(v))
            return QVariant();
        if (platform::jsonValueText(v).isEmpty())
            return QVariant();
        return v;
    };
    for (const Property& p : kProperties) {
        const QVariant v = member(QLatin1String(p.name));
        if (v.isValid())
            assign(*this, p, v);
    }
    const QVariant lower = member(QStringLiteral("name"));
    if (lower.isValid())
        Name = convertTo(Kind::String, lower).toString();
}

platform::JSONItem PrintStyle::SerializeJSON(const PrintStyle& style)
{
    platform::JSONItem json;
    for (const Property& p : kProperties)
        json.setValue(QLatin1String(p.name), style.PropertyText(p));
    return json;
}

platform::JSONItem PrintStyle::SerializeJSON(const PrintStylePtr& style)
{
    if (!style)
        throw platform::NilObjectException(QStringLiteral("SerializeJSON: no style"));
    return SerializeJSON(*style);
}

bool PrintStyle::CompareAllButName(const PrintStyle& o) const
{
    return Bold == o.Bold
        && CornerHeight == o.CornerHeight
        && CornerWidth == o.CornerWidth
        && sameColor(FillColor, o.FillColor)
        && Italic == o.Italic
        && sameColor(LineColor, o.LineColor)
        && LineWidth == o.LineWidth
        && TextAlign.compare(o.TextAlign, Qt::CaseInsensitive) == 0
        && sameColor(TextColor, o.TextColor)
        && TextFont.compare(o.TextFont, Qt::CaseInsensitive) == 0
        && TextSize == o.TextSize
        && Underline == o.Underline
        && Type.compare(o.Type, Qt::CaseInsensitive) == 0;
}

bool PrintStyle::CompareAllButName(const PrintStylePtr& other) const
{
    if (!other)
        throw platform::NilObjectException(QStringLiteral("CompareAllButName: no style"));
    return CompareAllButName(*other);
}

QImage PrintStyle::Draw() const
{
    auto applyText = [this](platform::Graphics& g) {
        g.setBold(Bold);
        g.setItalic(Italic);
        g.setForeColor(TextColor);
        g.setTextFont(TextFont);
        g.setTextSize(static_cast<double>(TextSize));
        g.setUnderline(Underline);
    };

    // Measured on a picture of its own, so drawing needs no open designer.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    double w = 0, h = 0, ascent = 0;
    {
        platform::Graphics g(scratch);
        applyText(g);
        w = g.StringWidth(Name);
        h = g.TextHeight(Name, 1000);
        ascent = g.TextAscent();
    }
    if (!(w > 0 && h > 0) || w >= 1e5 || h >= 1e5)
        return QImage();

    QImage picture(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return QImage();
    picture.fill(Qt::transparent);
    {
        platform::Graphics g(picture);
        const quint32 fill = platform::colorToValue(FillColor);
        if (fill != 0x00FFFFFFu && fill != 0xFFFFFFFFu) {
            g.setForeColor(FillColor);
            g.FillRect(0, 0, picture.width(), picture.height());
        }
        applyText(g);
        g.DrawString(Name, 0, ascent);
    }
    return picture;
}

ZRP_Vorlen::StylePtr PrintStyle::VorlenStyleSet() const
{
    auto set = std::make_shared<ZRP_Vorlen::StyleSet>();
    set->setTextBold(Bold);
    set->setTextColor(TextColor);
    set->setTextFont(TextFont);
    set->setTextItalic(Italic);
    set->setTextSize(static_cast<double>(TextSize));
    set->setTextUnderline(Underline);
    static const char* const kAlignments[] = {"Default", "Left", "Center", "Right", "Justify"};
    for (qint64 i = 0; i < 5; ++i) {
        if (TextAlign.compare(QLatin1String(kAlignments[i]), Qt::CaseInsensitive) == 0) {
            set->setTextAlign(i);
            break;
        }
    }
    return set;
}

} // namespace OXB_PrintKit
