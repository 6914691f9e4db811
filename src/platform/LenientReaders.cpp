#include "platform/LenientReaders.h"

#include "platform/Variant.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace platform {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

QStringView trimmedBlanks(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// Length of the decimal number at the start of s (sign, digits, point,
// exponent), 0 when s does not start with one. *plainInteger tells whether it
// has neither point nor exponent.
qsizetype decimalLength(QStringView s, bool* plainInteger = nullptr)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    bool digits = false;
    bool plain = true;
    while (i < n && isAsciiDigit(s[i])) {
        ++i;
        digits = true;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        bool fraction = false;
        while (j < n && isAsciiDigit(s[j])) {
            ++j;
            fraction = true;
        }
        if (digits || fraction) {
            i = j;
            digits = true;
            plain = false;
        }
    }
    if (!digits)
        return 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
            ++k;
        const qsizetype start = k;
        while (k < n && isAsciiDigit(s[k]))
            ++k;
        if (k > start) {
            i = k;
            plain = false;
        }
    }
    if (plainInteger)
        *plainInteger = plain;
    return i;
}

// Reads 1 to maxDigits ASCII digits at s[*pos]; false when there are none.
bool readDigits(QStringView s, qsizetype* pos, int minDigits, int maxDigits, int* value)
{
    int v = 0;
    int count = 0;
    while (*pos < s.size() && count < maxDigits && isAsciiDigit(s[*pos])) {
        v = v * 10 + (s[*pos].unicode() - '0');
        ++*pos;
        ++count;
    }
    if (count < minDigits)
        return false;
    // More digits than allowed: not this form.
    if (*pos < s.size() && isAsciiDigit(s[*pos]))
        return false;
    *value = v;
    return true;
}

bool expect(QStringView s, qsizetype* pos, QChar c)
{
    if (*pos < s.size() && s[*pos] == c) {
        ++*pos;
        return true;
    }
    return false;
}

// The date at the start of s; *pos is left after it.
std::optional<QDate> readDatePart(QStringView s, qsizetype* pos)
{
    int y = 0, m = 0, d = 0;
    if (!readDigits(s, pos, 4, 4, &y) || !expect(s, pos, QLatin1Char('-')) || !readDigits(s, pos, 1, 2, &m)
        || !expect(s, pos, QLatin1Char('-')) || !readDigits(s, pos, 1, 2, &d))
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// "HH:MM[:SS[.fff]]" filling the rest of s from *pos.
std::optional<QTime> readTimePart(QStringView s, qsizetype pos)
{
    int h = 0, mi = 0, sec = 0;
    if (!readDigits(s, &pos, 1, 2, &h) || !expect(s, &pos, QLatin1Char(':')) || !readDigits(s, &pos, 2, 2, &mi))
        return std::nullopt;
    if (expect(s, &pos, QLatin1Char(':'))) {
        if (!readDigits(s, &pos, 2, 2, &sec))
            return std::nullopt;
        if (expect(s, &pos, QLatin1Char('.'))) {
            const qsizetype start = pos;
            while (pos < s.size() && isAsciiDigit(s[pos]))
                ++pos;
            if (pos == start)
                return std::nullopt;
        }
    }
    if (pos != s.size())
        return std::nullopt;
    const QTime time(h, mi, sec);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

bool isNumericText(QStringView text)
{
    const QStringView t = trimmedBlanks(text);
    return !t.isEmpty() && decimalLength(t) == t.size();
}

std::optional<double> leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const QStringView rest = text.mid(i);
    bool hasNumber = decimalLength(rest) > 0;
    if (!hasNumber && rest.size() >= 3 && rest[0] == QLatin1Char('&')) {
        const QChar kind = rest[1].toLower();
        const QChar first = rest[2].toLower();
        if (kind == QLatin1Char('h'))
            hasNumber = isAsciiDigit(first) || (first >= QLatin1Char('a') && first <= QLatin1Char('f'));
        else if (kind == QLatin1Char('o'))
            hasNumber = first >= QLatin1Char('0') && first <= QLatin1Char('7');
        else if (kind == QLatin1Char('b'))
            hasNumber = first == QLatin1Char('0') || first == QLatin1Char('1');
    }
    if (!hasNumber)
        return std::nullopt;
    return textToNumber(text);
}

std::optional<QString> decimalCommaAsPoint(QStringView text)
{
    const qsizetype commas = text.count(QLatin1Char(','));
    QString out = text.toString();
    if (commas == 0)
        return out;
    if (commas > 1 || text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(':')))
        return std::nullopt;
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

std::optional<double> readTypedDecimal(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<QString> pointed = decimalCommaAsPoint(t);
    if (!pointed)
        return std::nullopt;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(*pointed, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

qint64 clampToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; everything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (t >= limit)
        return std::numeric_limits<qint64>::max();
    if (t < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t);
}

std::optional<qint64> numericTextToInt64(QStringView text)
{
    const QStringView t = trimmedBlanks(text);
    bool plain = false;
    if (t.isEmpty() || decimalLength(t, &plain) != t.size())
        return std::nullopt;
    if (plain) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return v;
    }
    const double d = textToNumber(t);
    const double cut = std::trunc(d);
    if (!std::isfinite(cut) || cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(cut);
}

std::optional<double> numericTextToDouble(QStringView text)
{
    if (!isNumericText(text))
        return std::nullopt;
    const double d = textToNumber(trimmedBlanks(text));
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QDate> readSqlDate(QStringView text)
{
    const QStringView s = trimmedBlanks(text);
    qsizetype pos = 0;
    const std::optional<QDate> date = readDatePart(s, &pos);
    if (!date)
        return std::nullopt;
    if (pos == s.size())
        return date;
    if (s[pos] != QLatin1Char(' ') && s[pos] != QLatin1Char('T'))
        return std::nullopt;
    ++pos;
    while (pos < s.size() && s[pos] == QLatin1Char(' '))
        ++pos;
    if (!readTimePart(s, pos))
        return std::nullopt;
    return date;
}

std::optional<QDateTime> readSqlDateTime(QStringView text)
{
    const QStringView s = trimmedBlanks(text);
    qsizetype pos = 0;
    const std::optional<QDate> date = readDatePart(s, &pos);
    if (!date)
        return std::nullopt;
    QTime time(0, 0, 0);
    if (pos < s.size()) {
        if (s[pos] != QLatin1Char(' ') && s[pos] != QLatin1Char('T'))
            return std::nullopt;
        ++pos;
        while (pos < s.size() && s[pos] == QLatin1Char(' '))
            ++pos;
        const std::optional<QTime> t = readTimePart(s, pos);
        if (!t)
            return std::nullopt;
        time = *t;
    }
    const QDateTime dt(*date, time);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<QDateTime> variantToDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? std::optional<QDateTime>(QDateTime(d, QTime(0, 0, 0))) : std::nullopt;
    }
    case QMetaType::QString:
        return readSqlDateTime(value.toString());
    default:
        return std::nullopt;
    }
}

} // namespace platform
