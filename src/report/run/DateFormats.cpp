#include "report/run/DateFormats.h"

#include "platform/Exceptions.h"
#include "platform/LocaleDates.h"

namespace ReportRun {

namespace {

struct StyleCode {
    const char* code;
    platform::DateStyle date;
    platform::DateStyle time;
};

using platform::DateStyle;
const StyleCode kStyleCodes[] = {
    {"TS_FullMedium", DateStyle::Full, DateStyle::Medium},
    {"TS_FullShort", DateStyle::Full, DateStyle::Short},
    {"D_FullNone", DateStyle::Full, DateStyle::None},
    {"TS_LongMedium", DateStyle::Long, DateStyle::Medium},
    {"TS_LongShort", DateStyle::Long, DateStyle::Short},
    {"D_LongNone", DateStyle::Long, DateStyle::None},
    {"TS_MediumMedium", DateStyle::Medium, DateStyle::Medium},
    {"TS_MediumShort", DateStyle::Medium, DateStyle::Short},
    {"D_MediumNone", DateStyle::Medium, DateStyle::None},
    {"TS_ShortMedium", DateStyle::Short, DateStyle::Medium},
    {"TS_ShortShort", DateStyle::Short, DateStyle::Short},
    {"D_ShortNone", DateStyle::Short, DateStyle::None},
    {"T_NoneMedium", DateStyle::None, DateStyle::Medium},
    {"T_NoneShort", DateStyle::None, DateStyle::Short},
};

bool is(const QString& code, const char* name)
{
    return code.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QString DateFormatLocale(const QString& code, const QDateTime& date)
{
    if (date.isNull() || !date.isValid())
        throw platform::NilObjectException(QStringLiteral("No date to format."));

    // Every code starts from the date's SQL text, its wall clock in whole
    // seconds; a date outside the four-digit years has none.
    const QString sqlText = platform::sqlDateTimeText(date);
    const QDate day = date.date();
    if (day.year() < 1 || day.year() > 9999)
        throw platform::UnsupportedFormatException(QStringLiteral("The date \"%1\" cannot be read back.").arg(sqlText));
    if (is(code, "SQL_Date"))
        return sqlText.left(10);
    if (is(code, "SQL_Time"))
        return sqlText.right(8);
    if (is(code, "SQL_Timestamp"))
        return sqlText;
    for (const StyleCode& entry : kStyleCodes) {
        if (is(code, entry.code)) {
            // That text's wall clock, as it reads back in local time; the codes
            // name no time style that shows a zone, so the wall clock alone
            // decides (a time that daylight saving skips keeps its text).
            const QTime time = date.time();
            const QDateTime local(day, QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
            return platform::formatLocaleDateTime(local, entry.date, entry.time, QLocale());
        }
    }
    return QString();
}

} // namespace ReportRun
