#pragma once
#include "platform/db/SQLiteDatabase.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <atomic>

// The statement helper and file digest that the time database and the
// screenshot store share.
namespace modScreenshots {

// While true, CreateQueryKSW logs every statement it prepares.
extern std::atomic<bool> LogStatementsKSW;

// Prepares sql on db and binds values[i] with bind type types[i] for every
// index of types. Throws OutOfBoundsException when values has fewer entries than
// types (and logs nothing). Running the statement and committing are the
// caller's work; failures show in the connection's error state.
platform::db::PreparedStatementPtr CreateQueryKSW(const platform::db::DatabasePtr& db, const QString& sql,
                                                  const QVector<qint64>& types, const QVector<QVariant>& values);

// The "[SQL] " log text of a statement: each "?" in turn replaced by the
// rendering of its value.
QString RenderStatementForLog(const QString& sql, const QVector<qint64>& types, const QVector<QVariant>& values);

// MD5 of the whole file as 32 hexadecimal digits, read in pieces of 10,000
// bytes. Throws IOException when the file cannot be opened or read.
QString MD5Hash(const QString& filePath);

} // namespace modScreenshots
