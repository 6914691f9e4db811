#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db {

// Bind type codes of prepared statements.
enum BindType : qint64 {
    SQLITE_INTEGER_TYPE = 1,
    SQLITE_DOUBLE_TYPE = 2,
    SQLITE_TEXT_TYPE = 3,
    SQLITE_BLOB_TYPE = 4,
    SQLITE_NULL_TYPE = 5,
    SQLITE_BOOLEAN_TYPE = 100,
    SQLITE_INT64_TYPE = 101,
};

// The outcome of the last operation on a connection.
struct ErrorState {
    bool error = false;
    qint64 code = 0;
    QString message;
    QString sql;
};

class Database;

// The rows of a query, read when the query ran. Columns are 1-based in
// IdxField, as the framework numbers them.
class RecordSet {
public:
    RecordSet(QStringList columns, QVector<QVector<QVariant>> rows);

    bool EOF_() const { return m_pos >= m_rows.size(); }
    bool AfterLastRow() const { return EOF_(); }
    void MoveFirst() { m_pos = 0; }
    void MoveNext() { if (m_pos < m_rows.size()) ++m_pos; }
    void MovePrevious() { if (m_pos > 0) --m_pos; }
    void MoveLast() { m_pos = m_rows.isEmpty() ? 0 : m_rows.size() - 1; }
    qint64 RecordCount() const { return m_rows.size(); }
    qint64 FieldCount() const { return m_columns.size(); }
    QString ColumnName(qint64 oneBased) const;
    QStringList columns() const { return m_columns; }
    // The value of the current row; an invalid QVariant for NULL, a missing
    // column or no current row.
    QVariant IdxField(qint64 oneBased) const;
    QVariant Field(const QString& name) const;
    bool hasField(const QString& name) const { return columnIndex(name) >= 0; }
    void Close() { m_rows.clear(); m_pos = 0; }
    const QVector<QVector<QVariant>>& rows() const { return m_rows; }

private:
    qsizetype columnIndex(const QString& name) const;
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_pos = 0;
};

using RecordSetPtr = std::shared_ptr<RecordSet>;

// A statement prepared on a connection, with its bound values. Failures show in
// the connection's error state; nothing is thrown for a failed statement.
class PreparedStatement {
public:
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Zero-based parameter index, as the framework numbers placeholders.
    void BindType(qint64 index, qint64 type);
    void Bind(qint64 index, const QVariant& value);
    void Bind(qint64 index, const QVariant& value, qint64 type) { BindType(index, type); Bind(index, value); }
    RecordSetPtr SQLSelect();
    void SQLExecute();
    QString sql() const { return m_sql; }
    bool isValid() const { return m_stmt != nullptr; }

private:
    friend class Database;
    PreparedStatement(std::shared_ptr<Database> db, const QString& sql);
    // Clears the connection's error state and tells whether the statement can
    // run; when it cannot, the reason is left in the error state.
    bool ready(Database& db);
    bool bindAll();
    std::weak_ptr<Database> m_db;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    ErrorState m_prepareError;
    QVector<qint64> m_types;
    QVector<QVariant> m_values;
};

using PreparedStatementPtr = std::shared_ptr<PreparedStatement>;

// One SQLite connection. Autocommit: every statement stands alone unless the
// caller opened a transaction; an SQL text of several statements runs inside
// its own transaction (a savepoint inside the caller's transaction) and is
// rolled back as a whole when one fails; a COMMIT sent while no transaction is
// open does nothing. A text that manages transactions itself, or holds a
// statement SQLite will not run inside one (VACUUM, ATTACH, DETACH, PRAGMA), is
// run statement by statement as written.
class Database : public std::enable_shared_from_this<Database> {
public:
    static std::shared_ptr<Database> create();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString DatabaseFile;
    // Read-only connections open without create, without extensions and with
    // trusted_schema off (report data sources).
    bool ReadOnly = false;

    // Creates the file (when missing) and opens it. False on failure.
    bool CreateDatabaseFile();
    // Opens an existing file. False on failure (also when the file is missing).
    bool Connect();
    void Close();
    bool isConnected() const { return m_db != nullptr; }

    void SQLExecute(const QString& sql);
    RecordSetPtr SQLSelect(const QString& sql);
    PreparedStatementPtr Prepare(const QString& sql);

    // Tables of the database, the name in the first column ("TableName").
    RecordSetPtr TableSchema();
    // Columns of a table: ColumnName, FieldType, IsPrimary, NotNull, Length.
    RecordSetPtr FieldSchema(const QString& table);

    bool Error() const { return m_error.error; }
    qint64 ErrorCode() const { return m_error.code; }
    QString ErrorMessage() const { return m_error.message; }
    ErrorState errorState() const { return m_error; }
    void restoreErrorState(const ErrorState& state) { m_error = state; }
    qint64 LastRowID() const;
    bool inTransaction() const;
    // Undoes the work since SAVEPOINT savepoint after a failure, keeping the
    // failure's error state. Where the savepoint began the transaction
    // (ownTransaction) that is a plain ROLLBACK, which never waits for a lock
    // and leaves the connection holding none; inside a caller's transaction
    // it rolls back to the savepoint and releases it.
    void RollbackWork(const QString& savepoint, bool ownTransaction);

    sqlite3* handle() const { return m_db; }

    // How long a statement waits for a lock another connection holds before
    // it fails with "database is locked" (5 s unless set).
    int busyTimeout() const { return m_busyTimeoutMs; }
    void setBusyTimeout(int milliseconds);

    // Quotes an identifier for SQL: "name", inner quotes doubled.
    static QString quoteIdentifier(const QString& name);

private:
    Database() = default;
    friend class PreparedStatement;
    bool open(int flags);
    void clearError() { m_error = ErrorState(); }
    void setError(int code, const QString& sql);
    void setError(int code, const QString& message, const QString& sql);
    RecordSetPtr runQuery(sqlite3_stmt* stmt, const QString& sql);
    bool stepToEnd(sqlite3_stmt* stmt, const QString& sql);
    static bool isBareCommit(const QString& statement);

    sqlite3* m_db = nullptr;
    ErrorState m_error;
    int m_busyTimeoutMs = 5000;
};

using DatabasePtr = std::shared_ptr<Database>;

} // namespace platform::db
