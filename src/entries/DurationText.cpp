#include "entries/DurationText.h"

#include "platform/LenientReaders.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace entries {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads "h:mm" at pos; false (pos unchanged) when the text there has another form.
bool readHoursMinutes(const QString& t, qsizetype pos, bool negative, qint64& out)
{
    qsizetype i = pos;
    qint64 hours = 0;
    qsizetype hourDigits = 0;
    while (i < t.size() && isDigit(t[i])) {
        if (hours > 100000000) // far beyond any duration; the decimal reading takes it
            return false;
        hours = hours * 10 + t[i].digitValue();
        ++i;
        ++hourDigits;
    }
    if (hourDigits == 0 || i >= t.size() || t[i] != QLatin1Char(':'))
        return false;
    ++i;
    qsizetype minuteStart = i;
    qint64 minutes = 0;
    while (i < t.size() && isDigit(t[i]) && i - minuteStart < 3) {
        minutes = minutes * 10 + t[i].digitValue();
        ++i;
    }
    const qsizetype minuteDigits = i - minuteStart;
    if (minuteDigits < 1 || minuteDigits > 2 || minutes >= 60)
        return false;
    // Whole minutes are exact in milli-hours times 6: round once, at the end.
    const qint64 tenThousandths = hours * kDurationScale + (minutes * kDurationScale * 2 + 60) / 120;
    out = negative ? -tenThousandths : tenThousandths;
    return true;
}

} // namespace

qint64 HoursToTenThousandths(double hours)
{
    const double scaled = std::round(hours * double(kDurationScale));
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
        return 0;
    return static_cast<qint64>(scaled);
}

qint64 ParseDurationText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 hm = 0;
    if (readHoursMinutes(text, i, negative, hm))
        return hm;

    // The leading decimal number: digits, at most one point, more digits.
    const qsizetype start = i;
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent belongs to the number only when digits follow it.
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok)
        return 0;
    const qint64 v = HoursToTenThousandths(value);
    return negative ? -v : v;
}

std::optional<qint64> ReadDurationText(const QString& text)
{
    // A decimal comma, as it is typed where the comma is the decimal
    // separator, whatever the locale: "0,5" is half an hour. A text has at
    // most one separator, so "1,5.5", "1,2,5" and "1,5:30" do not read.
    const std::optional<QString> pointed = platform::decimalCommaAsPoint(QStringView(text).trimmed());
    if (!pointed)
        return std::nullopt;
    const QString t = *pointed;
    if (t.isEmpty())
        return 0;
    // The whole text is the duration: a number with nothing after it but an
    // hours sign ("1.5h"). "1.5x" is no duration, not 1.5 hours, and an
    // exponent ("1e1") is no way to type hours.
    static const QRegularExpression whole(QStringLiteral(
        "^[+-]?(?:[0-9]+:[0-9]{1,2}|(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))(?:\\s*[hH])?$"));
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    qsizetype i = 0;
    if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))
        ++i;
    // Judged on the text as well: a long run of digits would overflow the
    // reading, and anything of three whole digits is more than a day.
    qsizetype digits = i;
    while (digits < t.size() && t[digits] == QLatin1Char('0'))
        ++digits;
    qsizetype end = digits;
    while (end < t.size() && isDigit(t[end]))
        ++end;
    if (end - digits > 2)
        return std::nullopt;
    qint64 hm = 0;
    if (t.contains(QLatin1Char(':')) && !readHoursMinutes(t, i, false, hm))
        return std::nullopt;
    const qint64 value = ParseDurationText(t);
    // No time worked is ever negative ("-0" is no duration, as "0" is).
    if (value > kMaxDurationTenThousandths || value < 0)
        return std::nullopt;
    return value;
}

QString DurationRefusedMessage(const QString& text)
{
    return QStringLiteral("The duration \"%1\" could not be used. Type hours and minutes (1:30) or decimal hours "
                          "(1.5 or 1,5), at most 24 hours. The entry keeps its stored duration.")
        .arg(text.trimmed());
}

double ParseDurationHours(const QString& text)
{
    return double(ParseDurationText(text)) / double(kDurationScale);
}

QString FormatDurationText(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // The magnitude as unsigned, so the smallest value formats too.
    const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    const quint64 whole = magnitude / kDurationScale;
    quint64 fraction = magnitude % kDurationScale;
    QString out;
    if (negative)
        out += QLatin1Char('-');
    out += QString::number(whole);
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        out += QLatin1Char('.') + digits;
    }
    return out;
}

} // namespace entries
