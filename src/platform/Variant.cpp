#include "platform/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <string>

namespace platform {

QString numberToText(qint64 value)
{
    return QString::number(value);
}

QString numberToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    char buf[512];
    std::to_chars_result r;
    // Whole numbers of up to 17 digits in plain digits; the shortest form would
    // write 1000000 as 1e+06.
    if (value == std::trunc(value) && std::fabs(value) < 1e17)
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, value);
    if (r.ec != std::errc())
        return QString();
    return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

double textToNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i + 1 < n && text[i] == QLatin1Char('&')) {
        const QChar kind = text[i + 1].toLower();
        int base = kind == QLatin1Char('h') ? 16 : kind == QLatin1Char('o') ? 8 : kind == QLatin1Char('b') ? 2 : 0;
        if (base) {
            qsizetype j = i + 2;
            quint64 v = 0;
            bool any = false;
            while (j < n) {
                const int d = QChar(text[j]).isDigit() ? text[j].unicode() - '0'
                            : (text[j].toLower() >= QLatin1Char('a') && text[j].toLower() <= QLatin1Char('f'))
                                ? text[j].toLower().unicode() - 'a' + 10 : 99;
                if (d >= base)
                    break;
                v = v * static_cast<quint64>(base) + static_cast<quint64>(d);
                any = true;
                ++j;
            }
            return any ? static_cast<double>(static_cast<qint64>(v)) : 0.0;
        }
    }
    std::string s;
    qsizetype j = i;
    if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
        s += static_cast<char>(text[j++].unicode());
    bool digits = false;
    while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
        s += static_cast<char>(text[j++].unicode());
        digits = true;
    }
    if (j < n && text[j] == QLatin1Char('.')) {
        s += '.';
        ++j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            s += static_cast<char>(text[j++].unicode());
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (j < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
        std::string e = "e";
        qsizetype k = j + 1;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
            e += static_cast<char>(text[k++].unicode());
        bool expDigits = false;
        while (k < n && text[k].isDigit() && text[k].unicode() < 128) {
            e += static_cast<char>(text[k++].unicode());
            expDigits = true;
        }
        if (expDigits)
            s += e;
    }
    // The C locale, whatever the process locale says the decimal point is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(s.c_str(), nullptr, cLocale);
}

bool isNumericVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString variantToText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return numberToText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return numberToText(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    default:
        return value.toString();
    }
}

} // namespace platform
