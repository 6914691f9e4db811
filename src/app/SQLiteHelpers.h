#pragma once
#include "platform/db/SQLiteDatabase.h"

namespace SQLiteHelpers {

// Whether the database has a table of that name (ignoring case). The table
// list is fetched once per database object and reused for later questions
// about the same object.
bool TableExists(const platform::db::DatabasePtr& db, const QString& name);

} // namespace SQLiteHelpers
