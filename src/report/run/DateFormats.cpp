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

    // The date as its SQL text reads back in local time: the same wall clock,
    // whole seconds.
    const QString sqlText = platform::sqlDateTimeText(date);
    const QDate day = date.date();
    if (day.year() < 1 || day.year() > 9999)
        throw platform::UnsupportedFormatException(QStringLiteral("The date \"%1\" cannot be read back.").arg(sqlText));
    const QTime time = date.time();
    const QTime whole(time.hour(), time.minute(), time.second());
    QDateTime local(day, whole, Qt::LocalTime);
    // A wall clock that local time skips (a daylight-saving gap) keeps its
    // text: it is shown as it stands.
    if (!local.isValid())
        local = QDateTime(day, whole, Qt::UTC);

    if (is(code, "SQL_Date"))
        return sqlText.left(10);
    if (is(code, "SQL_Time"))
        return sqlText.right(8);
    if (is(code, "SQL_Timestamp"))
        return sqlText;
    for (const StyleCode& entry : kStyleCodes) {
        if (is(code, entry.code))
            return platform::formatLocaleDateTime(local, entry.date, entry.time, QLocale());
    }
    return QString();
}

} // namespace ReportRun
