#pragma once
#include "platform/Exceptions.h"
#include "platform/db/SQLiteDatabase.h"

// Turning a failed query into a raised exception that carries the database's
// error code, its text and the SQL that failed.
namespace ZRP_Database {

class DatabaseException : public platform::DatabaseException {
public:
    // From the state of a database: "<code>: <message>", then a line end, three
    // blanks and the SQL when there is one.
    DatabaseException(const platform::db::Database& db, const QString& sql);
    // From a message: the message, then a line end, six blanks and the SQL.
    DatabaseException(const QString& message, const QString& sql);

    qint64 ErrorCode = 0;
    QString ErrorMessage;
};

// Runs the query; raises DatabaseException when the database reports an error
// afterwards, NilObjectException when there is no database.
platform::db::RecordSetPtr SQLSelectRaiseOnError(const platform::db::DatabasePtr& db, const QString& sql);

} // namespace ZRP_Database
