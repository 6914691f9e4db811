#pragma once
#include "platform/db/SQLiteDatabase.h"
#include "report/data/SQLGenerator.h"

#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3_stmt;

namespace OXB_DatabaseKit {

// Runs a report's statement and reads its rows one at a time. Only exactly
// one read-only query runs (nothing after it; SQLite itself checks that it
// only reads: an authorizer while it is prepared, sqlite3_stmt_readonly);
// its values are bound, never written into the text. Failures are kept in
// Error()/ErrorMessage(), never thrown.
class ReportCursor {
public:
    static std::unique_ptr<ReportCursor> Open(const platform::db::DatabasePtr& db, const SQLGeneratorZRP::BoundSQL& statement,
                                              QString* error = nullptr);
    ~ReportCursor();
    ReportCursor(const ReportCursor&) = delete;
    ReportCursor& operator=(const ReportCursor&) = delete;

    // Moves to the next row; false at the end or on an error.
    bool Next();
    int ColumnCount() const;
    QStringList ColumnNames() const;
    QVariant Value(int zeroBased) const;
    bool Error() const { return !m_error.isEmpty(); }
    QString ErrorMessage() const { return m_error; }

    // All rows at once, as a record set; none on an error (*error says why).
    static platform::db::RecordSetPtr SelectAll(const platform::db::DatabasePtr& db,
                                                const SQLGeneratorZRP::BoundSQL& statement, QString* error = nullptr);

private:
    ReportCursor() = default;
    platform::db::DatabasePtr m_db; // keeps the connection open while rows are read
    sqlite3_stmt* m_stmt = nullptr;
    QString m_error;
};

} // namespace OXB_DatabaseKit
