#include "ui/StringHelpers.h"

#include "platform/Clock.h"

namespace StringHelpers {

QString ReplaceLineEndings(const QString& text)
{
    return ReplaceLineEndings(text, QStringLiteral("\n"));
}

QString ReplaceLineEndings(const QString& text, const QString& lineEnding)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += lineEnding;
        } else if (c == QLatin1Char('\n')) {
            out += lineEnding;
        } else {
            out += c;
        }
    }
    return out;
}

qint64 LineCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Count the line endings directly; the same as cutting the unified text.
    qint64 endings = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++endings;
        } else if (c == QLatin1Char('\n')) {
            ++endings;
        }
    }
    return endings + 1;
}

QString Str(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Str(const QString& value)
{
    return value;
}

} // namespace StringHelpers

namespace MiscHelpers {
QString CR()
{
    return QString(QChar(13));
}
} // namespace MiscHelpers

namespace DatesHelper {

namespace {
qint64 effectiveYear(qint64 year)
{
    return year == 0 ? platform::clock().now().date().year() : year;
}
} // namespace

bool IsLeapYear(qint64 year)
{
    const qint64 y = effectiveYear(year);
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

qint64 DaysInMonth(qint64 month, qint64 year)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return IsLeapYear(effectiveYear(year)) ? 29 : 28;
    default:
        return 0;
    }
}

} // namespace DatesHelper
