#pragma once
#include "platform/Dictionary.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/data/ForeignKey.h"
#include "report/data/PathKit.h"
#include "report/data/QueryCondition.h"
#include "report/data/Relations.h"
#include "report/data/ReportBand.h"
#include "report/data/SQLGenerator.h"
#include "report/data/TableViewInfo.h"

#include <QHash>
#include <functional>
#include <nlohmann/json.hpp>

namespace OXB_DatabaseKit {

// A report's statement in both forms.
struct ReportQuery {
    // The readable text the report file keeps under "SQL".
    QString displaySQL;
    // What a run executes: quoted identifiers, bound values, one statement;
    // unanswered optional run-time conditions are left out.
    SQLGeneratorZRP::BoundSQL statement;
    // Not empty when the statement must not run (a table that cannot be
    // joined to the others); the text says why.
    QString error;
};

// The schema model of one report data source: tables and views with their
// fields, foreign keys, named relations, filter conditions, constants, the
// database kind for SQL generation and the table graph for join paths.
class DBInfo {
public:
    DBInfo();
    DBInfo(const DBInfo&) = delete;
    DBInfo& operator=(const DBInfo&) = delete;

    QVector<QueryConditionPtr> aroQueryConditions;
    QVector<RelationsPtr> aroRelations;
    platform::Dictionary dictConstants = platform::Dictionary::nil();
    QString sErr;

    // Events, raised on the caller's thread. Without a handler, Message goes
    // nowhere and both questions answer False.
    std::function<void(DBInfo&, const QString&)> Message;
    std::function<bool(DBInfo&, const QString&, const QString&)> OkayToAddField;
    std::function<bool(DBInfo&, const QString&)> OkayToAddTableView;

    // An independent copy for a report run: tables, fields, keys, relations,
    // conditions and constants are copied; the table graph is shared (it never
    // changes once built); no event handlers.
    std::shared_ptr<DBInfo> Clone() const;

    // Join building.
    QStringList BuildJoinArray(QStringList tables) const;
    // The joins from the base table to every other table, without repeats.
    // When a table cannot be reached, sErr says so, the joins found so far are
    // returned and *complete (when given) becomes false.
    SQLGeneratorZRP::JoinListPtr BuildJoinInfoArray(const QString& baseTable, const QStringList& tables,
                                                    bool* complete = nullptr);
    QString BuildJoins(const QString& baseTable, const QStringList& tables);

    void ConvertFromVersion_0(const nlohmann::ordered_json& report);
    qint64 FindBindType(const QString& tableName, const QString& fieldName) const;
    ForeignKeyListPtr ForeignKeys() const { return m_foreignKeys; }
    void FromJSON(const nlohmann::ordered_json& section);
    bool HasDynamicVariables() const;
    bool HasManualForeignKeys() const;
    bool HaveDynamicOptionalPopup(QVector<QueryConditionPtr>& list) const;
    bool IsFieldOkay(const QString& table, const QString& field);
    bool IsSchemaLoaded() const { return !m_tablesViews.isEmpty(); }
    QVector<TableViewInfoPtr> ListTables() const;
    QVector<TableViewInfoPtr> ListTablesAndViews() const { return m_tablesViews; }
    QVector<TableViewInfoPtr> ListViews() const;
    TableViewInfoPtr LookupTableView(const QString& name, const TableViewInfoPtr& fallback = nullptr) const;
    void SchemaLoad(const platform::db::DatabasePtr& db, bool keepManualKeys);
    void SetDatabase(const platform::db::DatabasePtr& db) { m_db = db; }
    // The report schema maps a table or view name to the QStringList of the
    // field names the report uses from it.
    nlohmann::ordered_json ToJSON(const platform::Dictionary& reportSchema, bool all);
    // The readable statement (kept in the report file).
    QString UpdateSQL(const OXB_PrintKit::PrintBandList& bands);
    // Both forms of the statement; what a report run uses. Each run-time
    // condition that holds an answer keeps the answer's text as its value.
    ReportQuery BuildReportQuery(const OXB_PrintKit::PrintBandList& bands);

    platform::db::DatabasePtr Database() const { return m_db; }
    qint64 DatabaseType() const { return m_databaseType; }
    void SetDatabaseType(qint64 type) { m_databaseType = type; }
    OXB_PathKit::TableGraphPtr TableGraph() const { return m_graph; }
    platform::Dictionary ReportSchema() const { return m_reportSchema; }
    // Appends a table or view (the conversions and the schema load do this).
    void AppendTableView(const TableViewInfoPtr& tv);
    // Rebuilds this model's table graph from its tables, views and keys.
    void BuildPathingCells();
    void Reset();

private:
    void AddWhereConditions(SQLGeneratorZRP::Generator& gen) const;
    bool FindJoin(const SQLGeneratorZRP::JoinList& list, const SQLGeneratorZRP::JoinInfo& candidate) const;
    RelationsPtr FindRelation(const QString& name) const;
    TableViewInfoPtr FindTableView(const QString& name) const;
    void GetTables();
    void GetViews();
    void GetForeignKeys();
    static bool IsOkayToUse(const QString& name);
    void raiseMessage(const QString& text);
    void addBandOrdering(SQLGeneratorZRP::Generator& gen, const OXB_PrintKit::IPrintBand& band) const;

    ForeignKeyListPtr m_foreignKeys;
    QVector<TableViewInfoPtr> m_tablesViews;
    mutable QHash<QString, qsizetype> m_index; // case-folded name -> first position
    mutable bool m_indexDirty = true;
    qint64 m_databaseType = SQLGeneratorZRP::eDatabaseType::Unset;
    platform::db::DatabasePtr m_db;
    platform::Dictionary m_reportSchema = platform::Dictionary::nil();
    OXB_PathKit::TableGraphPtr m_graph;
};
using DBInfoPtr = std::shared_ptr<DBInfo>;

} // namespace OXB_DatabaseKit
