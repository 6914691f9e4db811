#include "platform/graphics/Color.h"

namespace platform {

QColor colorFromValue(quint32 value)
{
    const int transparency = int((value >> 24) & 0xFF);
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), 255 - transparency);
}

quint32 colorToValue(const QColor& color)
{
    const QColor c = color.toRgb();
    return (quint32(255 - c.alpha()) << 24) | (quint32(c.red()) << 16) | (quint32(c.green()) << 8)
        | quint32(c.blue());
}

QString colorToText(const QColor& color)
{
    const quint32 v = colorToValue(color);
    const quint32 rgb = v & 0xFFFFFFu;
    const quint32 tt = v >> 24;
    return QString::asprintf("&c%06X%02X", unsigned(rgb), unsigned(tt));
}

static bool allHex(QStringView s)
{
    for (QChar ch : s) {
        if (!ch.isDigit() && !(ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f')))
            return false;
    }
    return !s.isEmpty();
}

std::optional<QColor> colorFromText(const QString& input)
{
    const QString text = input.trimmed();
    if (text.startsWith(QLatin1String("&c"), Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(text).mid(2);
        if ((digits.size() != 6 && digits.size() != 8) || !allHex(digits))
            return std::nullopt;
        bool ok = false;
        const quint32 rgb = digits.left(6).toUInt(&ok, 16);
        const quint32 tt = digits.size() == 8 ? digits.mid(6).toUInt(&ok, 16) : 0;
        return colorFromValue((tt << 24) | rgb);
    }
    if (text.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(text).mid(2);
        if (digits.size() > 8 || !allHex(digits))
            return std::nullopt;
        bool ok = false;
        const quint32 v = digits.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        return colorFromValue(v);
    }
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return std::nullopt;
    return colorFromValue(quint32(v));
}

std::optional<QColor> colorFromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QColor:
        return value.value<QColor>();
    case QMetaType::QString:
        return colorFromText(value.toString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qint64 v = value.toLongLong();
        if (v < -2147483648LL || v > 0xFFFFFFFFLL)
            return std::nullopt;
        return colorFromValue(quint32(v));
    }
    default:
        return std::nullopt;
    }
}

} // namespace platform
