#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace platform {

// How much of a date or a time of day a locale text shows. The styles are the
// locale data's own four lengths (ICU's date and time styles), from "7/3/24"
// and "14:05" up to "Thursday, 7 March 2024" and a time with its zone's name.
enum class DateStyle { None, Short, Medium, Long, Full };

// "2024-03-07": the date's own calendar day.
QString sqlDateText(const QDateTime& date);
// "2024-03-07 14:05:09": its day and wall-clock time, 24-hour, no fraction.
QString sqlDateTimeText(const QDateTime& date);

// The date in the given locale (the application's default locale unless one is
// given) with a date style and a time style; None leaves that half out, and
// both None gives the empty text, as does a null date. The time is shown in
// the date's own time zone. Thread-safe.
QString formatLocaleDateTime(const QDateTime& date, DateStyle dateStyle, DateStyle timeStyle,
                             const QLocale& locale = QLocale());

} // namespace platform
