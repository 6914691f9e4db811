#pragma once
#include <QString>

// The report-engine texts the data-source kit shows or builds messages from,
// with their built-in English defaults. They take the language (empty for the
// current one) like the shared text table does, so they can be switched to it
// without touching the callers.
namespace OXB_DatabaseKit::texts {

inline QString Database_type_not_suppor(const QString& = QString())
{
    return QStringLiteral("Database type not supported at this time");
}
inline QString The_Field_Does_Not_Exist(const QString& = QString())
{
    return QString::fromUtf8("The field \u2018%1\u2019 does not exist but is referenced in the report");
}
inline QString The_Table_or_VIew_Does_Not_Exist(const QString& = QString())
{
    return QString::fromUtf8("The Table or View \u2018%1\u2019 does not exist but is referenced in the report.");
}
inline QString Error_Reading_Schema(const QString& = QString())
{
    return QStringLiteral("Error Reading Schema");
}
inline QString This_report_uses_a_table(const QString& = QString())
{
    return QStringLiteral("This report uses a table named");
}
inline QString which_is_not_present_in(const QString& = QString())
{
    return QStringLiteral("which is not present in the database schema.");
}
// The answer of a data source whose database is encrypted with a key.
inline QString Encrypted_database_not_supported(const QString& = QString())
{
    return QStringLiteral("Encrypted SQLite database files are not supported; this file cannot be opened.");
}
// The answer for a file that SQLite cannot read and that is no SQLite file.
inline QString Not_an_SQLite_database(const QString& = QString())
{
    return QStringLiteral("This file is not an SQLite database.");
}
// The answer for a report whose connection is of another type than SQLite.
inline QString Only_SQLite_data_sources(const QString& = QString())
{
    return QStringLiteral("Only SQLite data sources can be connected; this report's connection is of the type \"%1\".");
}

} // namespace OXB_DatabaseKit::texts
