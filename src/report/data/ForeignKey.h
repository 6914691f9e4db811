#pragma once
#include "platform/db/SQLiteDatabase.h"

#include <QString>
#include <QVector>
#include <memory>
#include <nlohmann/json.hpp>

namespace OXB_DatabaseKit {

// One relation between two tables: Table.Column refers to ForeignTable.ForeignColumn.
class ForeignKey {
public:
    ForeignKey() = default;
    // From a foreign-key object of the report file; missing members are empty.
    explicit ForeignKey(const nlohmann::ordered_json& obj);
    // From the current row of a query result (table_name, column_name,
    // foreign_table_name, foreign_column_name).
    explicit ForeignKey(const platform::db::RecordSet& rs);
    // From the text form "table.column -> table.column"; the flag is not kept.
    ForeignKey(const QString& text, bool manual);

    QString Column;
    QString ForeignColumn;
    QString ForeignTable;
    bool ManualEntry = false;
    QString Name;
    QString Table;

    std::shared_ptr<ForeignKey> Clone() const { return std::make_shared<ForeignKey>(*this); }
    void CreateName();
    nlohmann::ordered_json ToJSON() const;
};
using ForeignKeyPtr = std::shared_ptr<ForeignKey>;
using ForeignKeyList = QVector<ForeignKeyPtr>;
using ForeignKeyListPtr = std::shared_ptr<ForeignKeyList>;

} // namespace OXB_DatabaseKit
