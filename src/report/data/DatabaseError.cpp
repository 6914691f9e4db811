#include "report/data/DatabaseError.h"

namespace ZRP_Database {

DatabaseException::DatabaseException(const platform::db::Database& db, const QString& sql)
    : platform::DatabaseException(QString(), 0, sql)
{
    QString message;
    if (db.Error()) {
        ErrorCode = db.ErrorCode();
        ErrorMessage = db.ErrorMessage();
        message = QString::number(ErrorCode) + QStringLiteral(": ") + ErrorMessage;
    } else {
        ErrorMessage = QStringLiteral("Unknown error");
    }
    if (!sql.isEmpty())
        message += QStringLiteral("\n   ") + sql;
    setMessage(message);
    setErrorNumber(ErrorCode);
}

DatabaseException::DatabaseException(const QString& message, const QString& sql)
    : platform::DatabaseException(QString(), 0, sql)
{
    QString text;
    if (!message.isEmpty())
        text = message;
    if (!sql.isEmpty())
        text += QStringLiteral("\n      ") + sql;
    setMessage(text);
}

platform::db::RecordSetPtr SQLSelectRaiseOnError(const platform::db::DatabasePtr& db, const QString& sql)
{
    if (!db)
        throw platform::NilObjectException();
    platform::db::RecordSetPtr rs = db->SQLSelect(sql);
    if (db->Error())
        throw DatabaseException(db->ErrorMessage(), sql);
    return rs;
}

} // namespace ZRP_Database
