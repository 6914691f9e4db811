#pragma once
#include <QDateTime>
#include <QString>

namespace ReportRun {

// The text of a date for a date format code of a report item, compared
// ignoring case: "SQL_Date", "SQL_Time" and "SQL_Timestamp" give the SQL texts
// (the same in every locale); "TS_<date style><time style>", "D_<date
// style>None" and "T_None<time style>" give the date in the current locale
// with those styles (Full, Long, Medium, Short; Medium and Short for a time).
// Any other code gives the empty text. The fraction of a second is dropped
// first. A null or invalid date throws NilObjectException.
QString DateFormatLocale(const QString& code, const QDateTime& date);

} // namespace ReportRun
