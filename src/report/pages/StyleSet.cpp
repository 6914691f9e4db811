#include "report/pages/StyleSet.h"

#include "platform/Variant.h"
#include "platform/graphics/Color.h"

#include <cmath>

namespace ZRP_Vorlen {

bool AlmostEqual(double a, double b)
{
    if (a == b)
        return true;
    if (std::isnan(a) || std::isnan(b))
        return false;
    return std::nextafter(a, b) == b;
}

bool CastValue(const QVariant& value, QVariant& result)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        result = QVariant();
        return true;
    case QMetaType::Int:
        result = QVariant(qint64(value.toInt()));
        return true;
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::QColor:
        result = value;
        return true;
    default:
        if (platform::isNumericVariant(value)) {
            result = QVariant(value.toDouble());
            return true;
        }
        return false;
    }
}

namespace {

// False when the two keys cannot be equal ignoring case, told from their
// lengths and, when both are ASCII, their first letters (ASCII characters
// equal ignoring case differ in bit 0x20 at most); true when a full
// comparison must decide.
bool mayMatch(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    const char16_t x = a.front().unicode();
    const char16_t y = b.front().unicode();
    return x >= 0x80 || y >= 0x80 || (x | 0x20) == (y | 0x20);
}

} // namespace

const QVariant* StyleSet::find(QStringView key) const
{
    for (const Entry& e : m_entries) {
        if (mayMatch(e.key, key) && QStringView(e.key).compare(key, Qt::CaseInsensitive) == 0)
            return &e.value;
    }
    return nullptr;
}

StylePtr StyleSet::Clone() const
{
    auto copy = std::make_shared<StyleSet>();
    for (const QString& key : Keys())
        copy->setValue(key, Value(key));
    return copy;
}

bool StyleSet::HasKey(const QString& key) const
{
    return find(key) != nullptr;
}

bool StyleSet::HasStyle(QStringView key) const
{
    return find(key) != nullptr;
}

QStringList StyleSet::Keys() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        keys << e.key;
    return keys;
}

QVariant StyleSet::Lookup(const QString& key, const QVariant& defaultValue) const
{
    const QVariant* v = find(key);
    return v ? *v : defaultValue;
}

void StyleSet::Remove(const QString& key)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0) {
            m_entries.removeAt(i);
            return;
        }
    }
}

QVariant StyleSet::Value(const QString& key) const
{
    const QVariant* v = find(key);
    if (!v)
        throw platform::KeyNotFoundException();
    return *v;
}

void StyleSet::setValue(const QString& key, const QVariant& value)
{
    QVariant cast;
    if (!CastValue(value, cast))
        throw platform::TypeMismatchException();
    for (Entry& e : m_entries) {
        if (mayMatch(e.key, key) && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = cast;
            return;
        }
    }
    m_entries.append(Entry{key, cast});
}

double styleDouble(const QVariant& v, double fallback)
{
    if (v.typeId() == QMetaType::QString)
        return platform::textToNumber(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

bool styleBool(const QVariant& v, bool fallback)
{
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toBool();
}

QColor styleColor(const QVariant& v, const QColor& fallback)
{
    return platform::colorFromVariant(v).value_or(fallback);
}

QString styleText(const QVariant& v, const QString& fallback)
{
    if (!v.isValid())
        return fallback;
    return platform::variantToText(v);
}

TextAlignment styleAlignment(const QVariant& v)
{
    const QString text = platform::variantToText(v);
    if (text.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        return TextAlignment::Right;
    if (text.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        return TextAlignment::Center;
    if (text.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0)
        return TextAlignment::Left;
    if (text.compare(QLatin1String("justify"), Qt::CaseInsensitive) == 0)
        return TextAlignment::Justify;
    return TextAlignment::Default;
}

// The typed getters read the stored value in place; a missing key gives the
// getter's own default.
QString StyleSet::TextFont() const
{
    const QVariant* v = find(u"TextFont");
    return v ? styleText(*v, QStringLiteral("Arial")) : QStringLiteral("Arial");
}
void StyleSet::setTextFont(const QString& v) { setValue(QStringLiteral("TextFont"), v); }
double StyleSet::TextSize() const
{
    const QVariant* v = find(u"TextSize");
    return v ? styleDouble(*v, 13.0) : 13.0;
}
void StyleSet::setTextSize(double v) { setValue(QStringLiteral("TextSize"), v); }
QColor StyleSet::TextColor() const
{
    const QVariant* v = find(u"TextColor");
    return v ? styleColor(*v, Qt::black) : QColor(Qt::black);
}
void StyleSet::setTextColor(const QColor& v) { setValue(QStringLiteral("TextColor"), v); }
bool StyleSet::TextBold() const
{
    const QVariant* v = find(u"TextBold");
    return v ? styleBool(*v, false) : false;
}
void StyleSet::setTextBold(bool v) { setValue(QStringLiteral("TextBold"), v); }
bool StyleSet::TextItalic() const
{
    const QVariant* v = find(u"TextItalic");
    return v ? styleBool(*v, false) : false;
}
void StyleSet::setTextItalic(bool v) { setValue(QStringLiteral("TextItalic"), v); }
bool StyleSet::TextUnderline() const
{
    const QVariant* v = find(u"TextUnderline");
    return v ? styleBool(*v, false) : false;
}
void StyleSet::setTextUnderline(bool v) { setValue(QStringLiteral("TextUnderline"), v); }
TextAlignment StyleSet::TextAlign() const { return styleAlignment(Value(QStringLiteral("TextAlign"))); }

void StyleSet::setTextAlign(TextAlignment v)
{
    setTextAlign(qint64(v));
}

void StyleSet::setTextAlign(qint64 v)
{
    static const char* const names[] = {"default", "left", "center", "right", "justify"};
    if (v < 0 || v > 4)
        return;
    setValue(QStringLiteral("TextAlign"), QString::fromLatin1(names[v]));
}

QColor StyleSet::FillColor() const
{
    const QColor clear(0, 0, 0, 0);
    const QVariant* v = find(u"FillColor");
    return v ? styleColor(*v, clear) : clear;
}
void StyleSet::setFillColor(const QColor& v) { setValue(QStringLiteral("FillColor"), v); }
QColor StyleSet::LineColor() const
{
    const QVariant* v = find(u"LineColor");
    return v ? styleColor(*v, Qt::black) : QColor(Qt::black);
}
void StyleSet::setLineColor(const QColor& v) { setValue(QStringLiteral("LineColor"), v); }
double StyleSet::LineWidth() const
{
    const QVariant* v = find(u"LineWidth");
    return v ? styleDouble(*v, 1.0) : 1.0;
}
void StyleSet::setLineWidth(double v) { setValue(QStringLiteral("LineWidth"), v); }

QVariant ResolveStyle(const StyleSet* style, QStringView key, const QVariant& defaultValue,
    std::span<const StylePtr> stack)
{
    if (style) {
        if (const QVariant* v = style->find(key))
            return *v;
    }
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (*it == nullptr)
            continue;
        if (const QVariant* v = (*it)->find(key))
            return *v;
    }
    return defaultValue;
}

} // namespace ZRP_Vorlen
