#include "platform/db/SQLiteDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>

namespace platform::db {

// ---------------------------------------------------------------- RecordSet

RecordSet::RecordSet(QStringList columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

QString RecordSet::ColumnName(qint64 oneBased) const
{
    if (oneBased < 1 || oneBased > m_columns.size())
        return QString();
    return m_columns[oneBased - 1];
}

qsizetype RecordSet::columnIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordSet::IdxField(qint64 oneBased) const
{
    if (EOF_() || oneBased < 1 || oneBased > m_columns.size())
        return QVariant();
    const auto& row = m_rows[m_pos];
    return oneBased - 1 < row.size() ? row[oneBased - 1] : QVariant();
}

QVariant RecordSet::Field(const QString& name) const
{
    const qsizetype i = columnIndex(name);
    return i < 0 ? QVariant() : IdxField(i + 1);
}

// ---------------------------------------------------------------- helpers

namespace {

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return QVariant::fromValue<double>(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QByteArray(data, sqlite3_column_bytes(stmt, i));
    }
    default:
        return QVariant();
    }
}

qint64 inferType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return SQLITE_NULL_TYPE;
    case QMetaType::Bool:
        return SQLITE_BOOLEAN_TYPE;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return SQLITE_INT64_TYPE;
    case QMetaType::Double:
    case QMetaType::Float:
        return SQLITE_DOUBLE_TYPE;
    case QMetaType::QByteArray:
        return SQLITE_BLOB_TYPE;
    default:
        return SQLITE_TEXT_TYPE;
    }
}

int bindValue(sqlite3_stmt* stmt, int param, qint64 type, const QVariant& v)
{
    switch (type) {
    case SQLITE_INTEGER_TYPE:
    case SQLITE_INT64_TYPE:
        return sqlite3_bind_int64(stmt, param, v.toLongLong());
    case SQLITE_DOUBLE_TYPE:
        return sqlite3_bind_double(stmt, param, v.toDouble());
    case SQLITE_TEXT_TYPE: {
        const QByteArray utf8 = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, param, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    case SQLITE_BLOB_TYPE: {
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        return sqlite3_bind_blob(stmt, param, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    case SQLITE_NULL_TYPE:
        return sqlite3_bind_null(stmt, param);
    case SQLITE_BOOLEAN_TYPE:
        return sqlite3_bind_int(stmt, param, v.toBool() ? 1 : 0);
    default:
        return bindValue(stmt, param, inferType(v), v);
    }
}

// The first keyword of one statement, upper case, after blanks and comments.
QByteArray leadingKeyword(const char* p, const char* end)
{
    while (p < end) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == ';') {
            ++p;
        } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p = p + 1 < end ? p + 2 : end;
        } else {
            break;
        }
    }
    QByteArray word;
    while (p < end && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')))
        word += *p++;
    return word.toUpper();
}

// The leading keywords of the statements of an SQL text, split where SQLite
// itself sees a statement end (so semicolons in literals, comments and trigger
// bodies do not count). Statements that are only blanks or comments are left out.
QList<QByteArray> statementKeywords(const QByteArray& utf8)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    const auto take = [&](qsizetype endPos) {
        const QByteArray word = leadingKeyword(utf8.constData() + start, utf8.constData() + endPos);
        if (!word.isEmpty())
            out << word;
        start = endPos;
    };
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = utf8[i];
        // Skip quoted names, literals and comments in one pass, so that only a
        // semicolon outside them is handed to SQLite's own end-of-statement test
        // (which then sees through trigger bodies).
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            for (++i; i < n && utf8[i] != close; ++i) {
            }
            continue; // a doubled quote just reopens the same kind
        }
        if (c == '-' && i + 1 < n && utf8[i + 1] == '-') {
            while (i < n && utf8[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && utf8[i + 1] == '*') {
            for (i += 2; i + 1 < n && !(utf8[i] == '*' && utf8[i + 1] == '/'); ++i) {
            }
            ++i;
            continue;
        }
        if (c != ';')
            continue;
        const QByteArray candidate = utf8.mid(start, i + 1 - start); // NUL-terminated copy
        if (sqlite3_complete(candidate.constData()))
            take(i + 1);
    }
    if (start < utf8.size())
        take(utf8.size());
    return out;
}

// Statements that manage transactions themselves, or that SQLite refuses or
// ignores inside a transaction: a text holding one of them is run as written.
bool needsNoTransaction(const QByteArray& keyword)
{
    static const char* const words[] = {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE",
                                        "VACUUM", "ATTACH", "DETACH", "PRAGMA"};
    for (const char* w : words)
        if (keyword == w)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- Database

std::shared_ptr<Database> Database::create()
{
    return std::shared_ptr<Database>(new Database());
}

Database::~Database()
{
    Close();
}

QString Database::quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

void Database::setError(int code, const QString& sql)
{
    setError(code, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code)), sql);
}

void Database::setError(int code, const QString& message, const QString& sql)
{
    m_error.error = true;
    m_error.code = code & 0xff;
    m_error.message = message;
    m_error.sql = sql;
}

bool Database::open(int flags)
{
    clearError();
    if (m_db)
        Close();
    if (DatabaseFile.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("No database file is set."), QString());
        return false;
    }
    const QByteArray path = QFile::encodeName(DatabaseFile);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (db)
            sqlite3_close_v2(db);
        setError(rc, msg, QString());
        return false;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (ReadOnly) {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
    // An existing file that is not a database only shows on the first read.
    sqlite3_stmt* probe = nullptr;
    int prc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (prc == SQLITE_OK)
        prc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (prc != SQLITE_ROW) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        setError(prc, msg, QString());
        return false;
    }
    return true;
}

bool Database::CreateDatabaseFile()
{
    const bool existed = QFile::exists(DatabaseFile);
    if (!open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return false;
    if (!existed)
        QFile::setPermissions(DatabaseFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool Database::Connect()
{
    if (!ReadOnly && !QFile::exists(DatabaseFile)) {
        clearError();
        setError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"), QString());
        return false;
    }
    return open(ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
}

void Database::Close()
{
    if (!m_db)
        return;
    // Statements still held by callers keep the connection alive as a zombie
    // until they are finalized; running them afterwards reports an error.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

qint64 Database::LastRowID() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void Database::RollbackWork(const QString& savepoint, bool ownTransaction)
{
    const ErrorState error = m_error;
    if (ownTransaction) {
        if (inTransaction())
            SQLExecute(QStringLiteral("ROLLBACK"));
    } else if (inTransaction()) {
        SQLExecute(QStringLiteral("ROLLBACK TO ") + savepoint);
        SQLExecute(QStringLiteral("RELEASE ") + savepoint);
    }
    m_error = error;
}

void Database::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds < 0 ? 0 : milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

bool Database::isBareCommit(const QString& statement)
{
    QString s = statement.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    s = s.simplified().toUpper();
    return s == QLatin1String("COMMIT") || s == QLatin1String("COMMIT TRANSACTION") || s == QLatin1String("END")
        || s == QLatin1String("END TRANSACTION");
}

bool Database::stepToEnd(sqlite3_stmt* stmt, const QString& sql)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        setError(rc, sql);
        return false;
    }
    return true;
}

RecordSetPtr Database::runQuery(sqlite3_stmt* stmt, const QString& sql)
{
    const int n = sqlite3_column_count(stmt);
    QStringList columns;
    for (int i = 0; i < n; ++i)
        columns << QString::fromUtf8(sqlite3_column_name(stmt, i));
    QVector<QVector<QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << columnValue(stmt, i);
        rows << std::move(row);
    }
    if (rc != SQLITE_DONE) {
        setError(rc, sql);
        return nullptr;
    }
    return std::make_shared<RecordSet>(std::move(columns), std::move(rows));
}

void Database::SQLExecute(const QString& sql)
{
    clearError();
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open."), sql);
        return;
    }
    const QByteArray utf8 = sql.toUtf8();

    // Several statements run as one unit: in a transaction of their own, or,
    // inside a transaction the caller opened, under a savepoint, so that a
    // failing statement undoes the ones before it.
    enum class Unit { None, Transaction, Savepoint } unit = Unit::None;
    const QList<QByteArray> keywords = statementKeywords(utf8);
    if (keywords.size() > 1 && std::none_of(keywords.begin(), keywords.end(), needsNoTransaction)) {
        if (sqlite3_get_autocommit(m_db) != 0) {
            if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
                unit = Unit::Transaction;
        } else if (sqlite3_exec(m_db, "SAVEPOINT ks_statements", nullptr, nullptr, nullptr) == SQLITE_OK) {
            unit = Unit::Savepoint;
        }
    }

    const char* rest = utf8.constData();
    const char* end = rest + utf8.size();
    while (rest < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, rest, static_cast<int>(end - rest), &stmt, &tail);
        if (rc != SQLITE_OK) {
            setError(rc, sql);
            break;
        }
        const QString text = QString::fromUtf8(rest, static_cast<int>(tail - rest));
        rest = tail;
        if (!stmt)
            continue; // whitespace or a comment
        if (isBareCommit(text) && sqlite3_get_autocommit(m_db) != 0) {
            sqlite3_finalize(stmt);
            continue; // nothing to commit
        }
        const bool ok = stepToEnd(stmt, sql);
        sqlite3_finalize(stmt);
        if (!ok)
            break;
    }

    if (unit == Unit::Transaction) {
        if (m_error.error) {
            const ErrorState kept = m_error;
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_error = kept;
        } else if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            setError(sqlite3_errcode(m_db), sql);
            const ErrorState kept = m_error;
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_error = kept;
        }
    } else if (unit == Unit::Savepoint) {
        if (m_error.error) {
            const ErrorState kept = m_error;
            sqlite3_exec(m_db, "ROLLBACK TO ks_statements", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "RELEASE ks_statements", nullptr, nullptr, nullptr);
            m_error = kept;
        } else if (sqlite3_exec(m_db, "RELEASE ks_statements", nullptr, nullptr, nullptr) != SQLITE_OK) {
            setError(sqlite3_errcode(m_db), sql);
        }
    }
}

RecordSetPtr Database::SQLSelect(const QString& sql)
{
    clearError();
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open."), sql);
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), utf8.size(), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        if (rc != SQLITE_OK)
            setError(rc, sql);
        else
            setError(SQLITE_MISUSE, QStringLiteral("not an SQL statement"), sql);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    RecordSetPtr rs = runQuery(stmt, sql);
    sqlite3_finalize(stmt);
    return rs;
}

PreparedStatementPtr Database::Prepare(const QString& sql)
{
    clearError();
    return PreparedStatementPtr(new PreparedStatement(shared_from_this(), sql));
}

RecordSetPtr Database::TableSchema()
{
    return SQLSelect(QStringLiteral(
        "SELECT name AS TableName FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
}

RecordSetPtr Database::FieldSchema(const QString& table)
{
    RecordSetPtr info = SQLSelect(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    if (!info)
        return nullptr;
    if (info->RecordCount() == 0) {
        setError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table), QString());
        return nullptr;
    }
    QVector<QVector<QVariant>> rows;
    for (info->MoveFirst(); !info->EOF_(); info->MoveNext()) {
        const QString type = info->Field(QStringLiteral("type")).toString();
        qint64 length = 0;
        static const QRegularExpression lengthRe(QStringLiteral("\\((\\d+)"));
        const auto m = lengthRe.match(type);
        if (m.hasMatch())
            length = m.captured(1).toLongLong();
        rows << QVector<QVariant>{info->Field(QStringLiteral("name")), type,
                                  QVariant::fromValue<bool>(info->Field(QStringLiteral("pk")).toLongLong() > 0),
                                  QVariant::fromValue<bool>(info->Field(QStringLiteral("notnull")).toLongLong() != 0),
                                  QVariant::fromValue<qint64>(length)};
    }
    return std::make_shared<RecordSet>(
        QStringList{QStringLiteral("ColumnName"), QStringLiteral("FieldType"), QStringLiteral("IsPrimary"),
                    QStringLiteral("NotNull"), QStringLiteral("Length")},
        std::move(rows));
}

// ---------------------------------------------------------------- PreparedStatement

PreparedStatement::PreparedStatement(std::shared_ptr<Database> db, const QString& sql)
    : m_db(db), m_sql(sql)
{
    if (!db->m_db) {
        m_prepareError = {true, SQLITE_MISUSE, QStringLiteral("The database is not open."), sql};
        db->m_error = m_prepareError;
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db->m_db, utf8.constData(), utf8.size(), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        m_prepareError = {true, rc & 0xff, QString::fromUtf8(sqlite3_errmsg(db->m_db)), sql};
        db->m_error = m_prepareError;
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    } else if (!m_stmt) {
        m_prepareError = {true, SQLITE_MISUSE, QStringLiteral("not an SQL statement"), sql};
        db->m_error = m_prepareError;
    }
}

PreparedStatement::~PreparedStatement()
{
    sqlite3_finalize(m_stmt);
}

void PreparedStatement::BindType(qint64 index, qint64 type)
{
    if (index < 0)
        return;
    if (m_types.size() <= index)
        m_types.resize(index + 1, -1);
    m_types[index] = type;
}

void PreparedStatement::Bind(qint64 index, const QVariant& value)
{
    if (index < 0)
        return;
    if (m_values.size() <= index)
        m_values.resize(index + 1);
    m_values[index] = value;
}

bool PreparedStatement::bindAll()
{
    auto db = m_db.lock();
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    const qsizetype n = std::max(m_types.size(), m_values.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant v = i < m_values.size() ? m_values[i] : QVariant();
        qint64 type = i < m_types.size() ? m_types[i] : -1;
        if (type < 0)
            type = inferType(v);
        const int rc = bindValue(m_stmt, static_cast<int>(i + 1), type, v);
        if (rc != SQLITE_OK) {
            db->setError(rc, m_sql);
            return false;
        }
    }
    return true;
}

bool PreparedStatement::ready(Database& db)
{
    db.clearError();
    if (m_prepareError.error) {
        db.m_error = m_prepareError;
        return false;
    }
    if (!m_stmt || !db.m_db) {
        db.setError(SQLITE_MISUSE, QStringLiteral("The database is not open."), m_sql);
        return false;
    }
    // A statement prepared before the connection was closed belongs to that
    // connection, even after the database object has been opened again.
    if (sqlite3_db_handle(m_stmt) != db.m_db) {
        db.setError(SQLITE_MISUSE, QStringLiteral("The statement belongs to a connection that was closed."), m_sql);
        return false;
    }
    return true;
}

RecordSetPtr PreparedStatement::SQLSelect()
{
    auto db = m_db.lock();
    if (!db || !ready(*db))
        return nullptr;
    if (!bindAll())
        return nullptr;
    RecordSetPtr rs = db->runQuery(m_stmt, m_sql);
    sqlite3_reset(m_stmt);
    return rs;
}

void PreparedStatement::SQLExecute()
{
    auto db = m_db.lock();
    if (!db || !ready(*db))
        return;
    if (Database::isBareCommit(m_sql) && sqlite3_get_autocommit(db->m_db) != 0)
        return; // nothing to commit
    if (!bindAll())
        return;
    db->stepToEnd(m_stmt, m_sql);
    sqlite3_reset(m_stmt);
}

} // namespace platform::db
