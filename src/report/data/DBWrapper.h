#pragma once
#include "report/data/DBInfo.h"
#include "report/data/SchemaMenus.h"

#include <QString>
#include <memory>

namespace OXB_DatabaseKit {

// What the data-source wrapper asks of the report designer panel while a
// schema loads.
class ISchemaDesigner {
public:
    virtual ~ISchemaDesigner() = default;
    // True keeps the table or view out of the schema.
    virtual bool TableViewAddIsOkay(const QString& name) = 0;
    // True keeps the field out of the schema.
    virtual bool FieldAddIsOkay(const QString& table, const QString& field) = 0;
    virtual void UpdateLoadStatus(const QString& text) = 0;
};

// What a report run works on: its own copy of the schema model and its own
// read-only connection.
struct RunSource {
    DBInfoPtr schema;
    platform::db::DatabasePtr db;
    QString error; // not empty when no connection could be made
};

// The report engine's data source: one database connection and the schema
// model of that database. Only the type "sqlite" (any case) has a database.
class DBWrapper {
public:
    explicit DBWrapper(const QString& type);
    ~DBWrapper();
    DBWrapper(const DBWrapper&) = delete;
    DBWrapper& operator=(const DBWrapper&) = delete;

    bool HasForeignKeys = false;
    std::shared_ptr<DBInfo> oDBInfo;
    QString SQL;
    QString Type;

    platform::db::DatabasePtr db() const { return m_db; }
    void setDb(const platform::db::DatabasePtr& database);
    platform::db::DatabasePtr GetDB() const { return m_db; }
    void SQLiteDB(const platform::db::DatabasePtr& database) { setDb(database); }

    bool Connect();
    void Close();
    void Commit();
    void Rollback();
    void SQLExecute(const QString& sql);
    platform::db::RecordSetPtr SQLSelect(const QString& sql);
    platform::db::PreparedStatementPtr Prepare(const QString& sql);
    QVariant PrepareCube(const QString&) { return QVariant(); }
    bool Error() const;
    qint64 ErrorCode() const;
    QString ErrorMessage() const;
    // After a failed Connect: what the user is told. SQLite says "file is not
    // a database" both for a file that is none and for one it cannot read
    // without a key; only a file whose header names SQLite is taken for an
    // encrypted one.
    QString ConnectFailureText() const;

    QString Host() const;
    void setHost(const QString& value);
    QString UserName() const;
    void setUserName(const QString& value);
    QString Password() const;
    void setPassword(const QString& value);
    // The file name of the database, or NoDatabaseName() without a file.
    QString DatabaseName() const;
    // What the program shows where a database file name goes and there is none.
    static QString NoDatabaseName();
    void setDatabaseName(const QString&) {}
    QString DataSource() const { return QString(); }
    void setDataSource(const QString&) {}
    qint64 Port() const { return 0; }
    void setPort(qint64) {}
    QString SQLiteDatabaseFile() const;
    void setSQLiteDatabaseFile(const QString& path);
    // Encrypted files cannot be opened with this SQLite: a key marks the data
    // source as encrypted so that connecting says so. The key is not kept.
    void setEncryptionKey(const QString& key);
    QString SQLiteDataSource() const;
    QString ConnectionString() const;

    platform::Dictionary Constants();
    void setConstants(const platform::Dictionary& constants) { oDBInfo->dictConstants = constants; }

    QVector<TableViewInfoPtr> ListTables() const { return oDBInfo->ListTables(); }
    QVector<TableViewInfoPtr> ListTablesAndViews() const { return oDBInfo->ListTablesAndViews(); }
    QVector<TableViewInfoPtr> ListViews() const { return oDBInfo->ListViews(); }
    qint64 BindType(const QString& name);
    QString GetDBMSDataType(const QString& name) const;

    ForeignKeyListPtr ForeignKeys() const { return oDBInfo->ForeignKeys(); }
    void ForeignKeysAppend(const ForeignKeyPtr& key);
    void ForeignKeysClear();

    bool LoadFromJSON(const nlohmann::ordered_json& report);
    void LoadSchema(ISchemaDesigner* designer, bool keepManualKeys);
    void ResetSchema() { oDBInfo->ForeignKeys()->clear(); }

    MenuItem BuildSchemaMenu() const { return OXB_DatabaseKit::BuildSchemaMenu(*oDBInfo); }
    MenuItem BuildSchemaMenu(const QStringList& names, bool allFields) const
    {
        return OXB_DatabaseKit::BuildSchemaMenu(*oDBInfo, names, allFields);
    }
    MenuItem BuildSchemaMenuCompact() const { return OXB_DatabaseKit::BuildSchemaMenuCompact(*oDBInfo); }

    bool CheckForMissingFields(const OXB_PrintKit::PrintBandList& bands, QString& message) const;
    bool IsValidTableFieldName(const QString& name) const;
    bool AskDesignerOkayToAddTable(DBInfo& sender, const QString& name);
    bool AskDesignerOkayToAddField(DBInfo& sender, const QString& table, const QString& field);
    void MessagesForDesigner(DBInfo& sender, const QString& message);

    // A copy of the schema model and a new read-only connection to the same
    // file, for one report run.
    RunSource CreateRunSource() const;

private:
    void requireDb() const;
    platform::db::DatabasePtr m_db;
    ISchemaDesigner* m_designer = nullptr; // not owned; set by LoadSchema
    bool m_encrypted = false;
};

// The column type text of a field-schema type code for a database kind.
QString fieldTypeIntegerToDatabaseColumnType(qint64 code, const QString& databaseType);

} // namespace OXB_DatabaseKit
