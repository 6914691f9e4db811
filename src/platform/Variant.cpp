#include "platform/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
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

bool variantToBoolean(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return false;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        return textToNumber(text) != 0.0;
    }
    default:
        if (isNumericVariant(value))
            return value.toDouble() != 0.0;
        return false;
    }
}

double variantToDouble(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return 0.0;
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString:
        return textToNumber(value.toString());
    case QMetaType::QByteArray:
        return textToNumber(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QDateTime: {
        const QDateTime d = value.toDateTime();
        return d.isValid() ? double(d.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    }
    default:
        if (isNumericVariant(value))
            return value.toDouble();
        return 0.0;
    }
}

namespace {
qint64 clampToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d); // cuts toward 0
}
} // namespace

qint64 variantToInt64(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    case QMetaType::QString: {
        // Whole numbers beyond 2^53 keep every digit.
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        return clampToInt64(variantToDouble(value));
    }
    default:
        return clampToInt64(variantToDouble(value));
    }
}

qint64 variantToCurrency(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort: {
        const qint64 n = value.toLongLong();
        constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10000;
        return n > limit ? limit * 10000 : n < -limit ? -limit * 10000 : n * 10000;
    }
    default:
        return clampToInt64(std::round(variantToDouble(value) * 10000.0));
    }
}

QVariant currencyToVariant(qint64 tenThousandths)
{
    return QVariant(double(tenThousandths) / 10000.0);
}

QDateTime variantToDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString text = value.toString().trimmed();
        if (text.size() == 10) {
            const QDate d = QDate::fromString(text, Qt::ISODate);
            return d.isValid() ? d.startOfDay() : QDateTime();
        }
        if (text.size() < 16 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
            return QDateTime();
        if (text.at(10) == QLatin1Char(' '))
            text[10] = QLatin1Char('T');
        if (text.at(10) != QLatin1Char('T'))
            return QDateTime();
        const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
        const QTime t = QTime::fromString(text.mid(11), Qt::ISODateWithMs);
        if (!d.isValid() || !t.isValid())
            return QDateTime();
        return QDateTime(d, t);
    }
    default:
        return QDateTime();
    }
}

} // namespace platform
