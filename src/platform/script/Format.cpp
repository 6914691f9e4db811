#include "platform/script/Format.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace platform {

namespace {

QStringList splitSections(const QString& pattern)
{
    QStringList out;
    QString curSec;
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        const QChar c = pattern.at(k);
        if (c == QLatin1Char('\\') && k + 1 < pattern.size()) {
            curSec += c;
            curSec += pattern.at(++k);
            continue;
        }
        if (c == QLatin1Char(';')) {
            out << curSec;
            curSec.clear();
            continue;
        }
        curSec += c;
    }
    out << curSec;
    return out;
}

QString formatSection(double v, bool negative, bool autoSign, const QString& sec)
{
    // First pass: what the section asks for.
    int intZeros = 0, intHash = 0, fracZeros = 0, fracHash = 0, percents = 0, expZeros = 0;
    bool seenPoint = false, comma = false, hasSign = false, exponent = false;
    for (qsizetype k = 0; k < sec.size(); ++k) {
        const QChar c = sec.at(k);
        if (c == QLatin1Char('\\')) {
            ++k;
            continue;
        }
        if (exponent) {
            if (c == QLatin1Char('0'))
                ++expZeros;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            const bool zero = c == QLatin1Char('0');
            if (seenPoint)
                (zero ? fracZeros : fracHash)++;
            else
                (zero ? intZeros : intHash)++;
        } else if (c == QLatin1Char('.')) {
            seenPoint = true;
        } else if (c == QLatin1Char(',') && !seenPoint) {
            comma = true;
        } else if (c == QLatin1Char('%')) {
            ++percents;
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            hasSign = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && (intZeros + intHash + fracZeros + fracHash) > 0) {
            exponent = true;
        }
    }
    for (int p = 0; p < percents; ++p)
        v *= 100.0;
    if (!std::isfinite(v))
        return negative ? QStringLiteral("-INF") : QStringLiteral("INF");
    int exp10 = 0;
    const int fracPlaces = std::min(fracZeros + fracHash, 30);
    QString intDigits;
    QString fracDigits;
    if (exponent) {
        // The mantissa keeps one integer digit, or as many as the pattern
        // forces with "0"; "#" and "," before the point do not widen it.
        const int intPlaces = std::min(std::max(1, intZeros), 30);
        if (v == 0) {
            intDigits = QString(intPlaces, QLatin1Char('0'));
            fracDigits = QString(fracPlaces, QLatin1Char('0'));
        } else {
            // Correctly rounded significant digits and their exponent; the
            // rounding has already carried into the exponent where it must.
            const QString sci = QString::number(v, 'e', intPlaces + fracPlaces - 1);
            const qsizetype ePos = sci.indexOf(QLatin1Char('e'));
            QString digits = sci.left(ePos);
            digits.remove(QLatin1Char('.'));
            exp10 = sci.mid(ePos + 1).toInt() - (intPlaces - 1);
            intDigits = digits.left(intPlaces);
            fracDigits = digits.mid(intPlaces);
        }
    } else {
        const QString num = QString::number(v, 'f', fracPlaces);
        intDigits = num.section(QLatin1Char('.'), 0, 0);
        fracDigits = num.section(QLatin1Char('.'), 1, 1);
        if (intDigits == QLatin1String("0") && intZeros == 0)
            intDigits.clear();
    }
    while (fracDigits.size() > fracZeros && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    while (intDigits.size() < intZeros)
        intDigits.prepend(QLatin1Char('0'));
    if (comma && intDigits.size() > 3) {
        QString g;
        const qsizetype n = intDigits.size();
        for (qsizetype k = 0; k < n; ++k) {
            g += intDigits.at(k);
            const qsizetype left = n - k - 1;
            if (left > 0 && left % 3 == 0)
                g += QLatin1Char(',');
        }
        intDigits = g;
    }
    const bool isZero = intDigits.count(QLatin1Char('0')) + intDigits.count(QLatin1Char(',')) == intDigits.size() &&
                        fracDigits.count(QLatin1Char('0')) == fracDigits.size();
    if (isZero && !exponent)
        negative = false;

    QString out;
    if (autoSign && negative && !hasSign)
        out += QLatin1Char('-');
    bool intDone = false;
    int fracIndex = 0;
    bool inFrac = false, inExp = false, expWritten = false;
    for (qsizetype k = 0; k < sec.size(); ++k) {
        const QChar c = sec.at(k);
        if (c == QLatin1Char('\\')) {
            if (k + 1 < sec.size())
                out += sec.at(++k);
            continue;
        }
        if (inExp) {
            const bool placeholderNext =
                k + 1 < sec.size() && (sec.at(k + 1) == QLatin1Char('0') || sec.at(k + 1) == QLatin1Char('#'));
            if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                if (exp10 < 0)
                    out += QLatin1Char('-');
                else if (c == QLatin1Char('+'))
                    out += QLatin1Char('+');
                // A sign without digit placeholders after it still shows the
                // exponent, with the digits it needs.
                if (!placeholderNext && !expWritten) {
                    out += QString::number(std::abs(exp10));
                    expWritten = true;
                }
                continue;
            }
            if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                // all exponent digits at the first placeholder
                if (!expWritten) {
                    QString e = QString::number(std::abs(exp10));
                    while (e.size() < expZeros)
                        e.prepend(QLatin1Char('0'));
                    out += e;
                    expWritten = true;
                }
                while (k + 1 < sec.size() && (sec.at(k + 1) == QLatin1Char('0') || sec.at(k + 1) == QLatin1Char('#')))
                    ++k;
                continue;
            }
            out += c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!inFrac) {
                if (!intDone) {
                    out += intDigits;
                    intDone = true;
                }
            } else {
                if (fracIndex < fracDigits.size())
                    out += fracDigits.at(fracIndex);
                ++fracIndex;
            }
            continue;
        }
        if (c == QLatin1Char('.')) {
            if (!intDone) {
                out += intDigits;
                intDone = true;
            }
            inFrac = true;
            out += QLatin1Char('.');
            continue;
        }
        if (c == QLatin1Char(',') && !inFrac)
            continue;  // grouping is done on the digits
        if (c == QLatin1Char('+')) {
            out += negative ? QLatin1Char('-') : QLatin1Char('+');
            continue;
        }
        if (c == QLatin1Char('-')) {
            if (negative)
                out += QLatin1Char('-');
            continue;
        }
        if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && exponent) {
            if (!intDone) {
                out += intDigits;
                intDone = true;
            }
            inExp = true;
            out += c;
            if (k + 1 >= sec.size() || (sec.at(k + 1) != QLatin1Char('+') && sec.at(k + 1) != QLatin1Char('-') &&
                                        sec.at(k + 1) != QLatin1Char('0') && sec.at(k + 1) != QLatin1Char('#'))) {
                if (exp10 < 0)
                    out += QLatin1Char('-');
                out += QString::number(std::abs(exp10));
                expWritten = true;
            }
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

QString Format(double value, const QString& pattern)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (pattern.isEmpty())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    const QStringList sections = splitSections(pattern);
    const bool negative = value < 0;
    if (negative && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatSection(-value, false, false, sections.at(1));
    if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatSection(0, false, false, sections.at(2));
    return formatSection(std::fabs(value), negative, true, sections.at(0));
}

} // namespace platform
