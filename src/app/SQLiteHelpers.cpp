#include "app/SQLiteHelpers.h"

#include <QMutex>

namespace SQLiteHelpers {
namespace {
QMutex g_mutex;
std::weak_ptr<platform::db::Database> g_lastDb;
platform::db::RecordSetPtr g_tables;
} // namespace

bool TableExists(const platform::db::DatabasePtr& db, const QString& name)
{
    QMutexLocker lock(&g_mutex);
    if (g_lastDb.lock() != db || !db) {
        g_lastDb = db;
        g_tables = db ? db->TableSchema() : nullptr;
    }
    if (!g_tables)
        return false;
    for (g_tables->MoveFirst(); !g_tables->EOF_(); g_tables->MoveNext())
        if (g_tables->IdxField(1).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace SQLiteHelpers
