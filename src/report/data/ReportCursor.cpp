#include "report/data/ReportCursor.h"

#include <sqlite3.h>

namespace OXB_DatabaseKit {

namespace {

int bind(sqlite3_stmt* stmt, int param, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return sqlite3_bind_null(stmt, param);
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, param, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(stmt, param, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, param, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(stmt, param, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, param, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

// While a report statement is prepared, only what a plain query does is
// allowed: reading tables, calling functions, recursive common table
// expressions. ATTACH, PRAGMA, transactions and every change are refused.
int selectOnly(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

// Prepares with the authorizer above in force, and removes it again.
int prepareSelect(sqlite3* h, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail)
{
    sqlite3_set_authorizer(h, selectOnly, nullptr);
    const int rc = sqlite3_prepare_v2(h, sql, bytes, stmt, tail);
    sqlite3_set_authorizer(h, nullptr, nullptr);
    return rc;
}

} // namespace

std::unique_ptr<ReportCursor> ReportCursor::Open(const platform::db::DatabasePtr& db,
                                                 const SQLGeneratorZRP::BoundSQL& statement, QString* error)
{
    const auto fail = [error](const QString& text) -> std::unique_ptr<ReportCursor> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (!db || !db->handle())
        return fail(QStringLiteral("The database is not open."));
    sqlite3* h = db->handle();
    const QByteArray utf8 = statement.sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (prepareSelect(h, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(stmt);
        return fail(msg);
    }
    if (!stmt)
        return fail(QStringLiteral("The report statement is empty."));
    std::unique_ptr<ReportCursor> c(new ReportCursor);
    c->m_db = db;
    c->m_stmt = stmt;
    // Anything after the statement (other than blanks and comments) is refused.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        const char* end = utf8.constData() + utf8.size();
        const int rc = prepareSelect(h, tail, static_cast<int>(end - tail), &next, nullptr);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next)
            return fail(QStringLiteral("A report runs exactly one statement."));
    }
    if (!sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0)
        return fail(QStringLiteral("A report statement may only read."));
    if (sqlite3_bind_parameter_count(stmt) != statement.values.size())
        return fail(QStringLiteral("The report statement does not match its values."));
    for (int i = 0; i < statement.values.size(); ++i)
        if (bind(stmt, i + 1, statement.values[i]) != SQLITE_OK)
            return fail(QString::fromUtf8(sqlite3_errmsg(h)));
    return c;
}

ReportCursor::~ReportCursor()
{
    sqlite3_finalize(m_stmt);
}

bool ReportCursor::Next()
{
    if (!m_stmt || Error())
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    return false;
}

int ReportCursor::ColumnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QStringList ReportCursor::ColumnNames() const
{
    QStringList names;
    for (int i = 0; i < ColumnCount(); ++i)
        names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
    return names;
}

QVariant ReportCursor::Value(int i) const
{
    if (!m_stmt || i < 0 || i >= ColumnCount())
        return QVariant();
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                                 sqlite3_column_bytes(m_stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default:
        return QVariant();
    }
}

platform::db::RecordSetPtr ReportCursor::SelectAll(const platform::db::DatabasePtr& db,
                                                   const SQLGeneratorZRP::BoundSQL& statement, QString* error)
{
    std::unique_ptr<ReportCursor> c = Open(db, statement, error);
    if (!c)
        return nullptr;
    QVector<QVector<QVariant>> rows;
    while (c->Next()) {
        QVector<QVariant> row;
        row.reserve(c->ColumnCount());
        for (int i = 0; i < c->ColumnCount(); ++i)
            row << c->Value(i);
        rows << row;
    }
    if (c->Error()) {
        if (error)
            *error = c->ErrorMessage();
        return nullptr;
    }
    return std::make_shared<platform::db::RecordSet>(c->ColumnNames(), rows);
}

} // namespace OXB_DatabaseKit
