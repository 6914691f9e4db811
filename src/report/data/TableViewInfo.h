#pragma once
#include "platform/db/SQLiteDatabase.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <nlohmann/json.hpp>

namespace OXB_DatabaseKit {

class DBInfo;

enum eType : qint64 { Table = 0, View = 1 };

// One field (column) of a table or view.
class FieldInfo {
public:
    FieldInfo() = default;
    // From a field object of the report file; all four members must be present.
    explicit FieldInfo(const nlohmann::ordered_json& obj);

    QString DBMSType;
    QString FieldName;
    QString TableName;
    QString XojoType;

    QString GetFullName() const { return TableName + QLatin1Char('.') + FieldName; }
    nlohmann::ordered_json ToJSON() const;
};
using FieldInfoPtr = std::shared_ptr<FieldInfo>;

// One table or view with its ordered fields.
class TableViewInfo {
public:
    TableViewInfo() = default;
    explicit TableViewInfo(const nlohmann::ordered_json& obj);

    QVector<FieldInfoPtr> aroFields;
    QString Name;
    qint64 Type = eType::Table;

    // Reads the fields of the table or view named Name, lets in those the
    // schema model accepts, orders them and fills their declared types.
    void GetFieldSchema(const platform::db::DatabasePtr& db, DBInfo& schema);
    // -1 without such a field, 0 without a database, else the bind type code.
    qint64 FindBindType(const QString& fieldName, const platform::db::DatabasePtr& db) const;
    QVector<FieldInfoPtr>& ListFields() { return aroFields; }
    FieldInfoPtr LookupField(const QString& name, const FieldInfoPtr& fallback = nullptr) const;
    void ManualAddField(const FieldInfoPtr& field) { aroFields.append(field); }
    nlohmann::ordered_json ToJSON(const QStringList& fieldNames, bool all) const;

    // The type name of a field listing's type code.
    static QString GetFieldType(qint64 code);
    // The listing type code the program gives a declared SQLite column type.
    static qint64 FieldTypeCodeForDeclared(const QString& declared);

private:
    FieldInfoPtr FindField(const QString& name) const;
    void GetDBMS(const platform::db::DatabasePtr& db);
    void SortFieldList();
};
using TableViewInfoPtr = std::shared_ptr<TableViewInfo>;

} // namespace OXB_DatabaseKit
