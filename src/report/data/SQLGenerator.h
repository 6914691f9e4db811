#pragma once
#include "platform/Exceptions.h"
#include "platform/db/SQLiteDatabase.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

// The SELECT statement generator and its records. Every record renders two
// forms: the readable text the report file keeps (names in the record's
// encasement, values written in) and the executable form a report runs
// (names as quoted identifiers, values as bound parameters).
namespace SQLGeneratorZRP {

enum eClauseOp : qint64 {
    Equal = 0, Contains = 1, GreaterThan = 2, GreaterOrEqual = 3, LessThan = 4, LessOrEqual = 5,
    NotEqual = 6, StartsWith = 7, EndsWith = 8, IsNull = 9, IsNotNull = 10,
};
enum eJoinType : qint64 { InnerJoin = 0, LeftJoin = 1, RightJoin = 2, FullJoin = 3 };
enum eWhereClauseLogic : qint64 { And = 0, Or = 1 };
enum eDatabaseType : qint64 { Unset = 0, MySQL = 2, SQLite = 3 };
enum eStatementType : qint64 { Select = 0 };

QString SQLEscape(const QString& text, qint64 databaseType);
QString SQLEscape_Basic(const QString& text);
QString SQLEscape_MySQL(const QString& text);
QString ClauseOpText(qint64 op);
QString JoinTypeText(qint64 type);
QString LogicText(qint64 logic);

class cInvalidValueException : public platform::RuntimeException {
public:
    cInvalidValueException()
        : RuntimeException(QStringLiteral("Invalid value type. Expected a type that can be converted to a string."))
    {
    }
    QString TypeName() const override { return QStringLiteral("cInvalidValueException"); }
};

// A statement in executable form: the SQL text and the values for its "?"s.
struct BoundSQL {
    QString sql;
    QVector<QVariant> values;
};

class FieldInfo {
public:
    FieldInfo(const QString& tableName, const QString& fieldName, const QString& fieldAlias, const QString& sqlFunction)
        : FieldAlias(fieldAlias), FieldName(fieldName), SQLFunction(sqlFunction), TableName(tableName)
    {
    }

    qint64 Clause = eClauseOp::Equal;
    qint64 DatabaseType = eDatabaseType::Unset;
    QString EngineFieldEncasement = QStringLiteral("'");
    QString FieldAlias;
    QString FieldName;
    QString SQLFunction;
    QString TableAlias;
    QString TableName;
    QVariant Value;
    qint64 Where = eWhereClauseLogic::And;

    QString FullName() const;
    QString GetLogicOp() const { return LogicText(Where); }
    // The readable WHERE term; may change Clause and Value (LIKE patterns).
    QString MakeWhere(bool parenthesise);
    // 0 for the same table, field, alias and function (case ignored), else -1.
    qint64 Operator_Compare(const FieldInfo* other) const;
    QString SQLFields(const QString& encasement = QStringLiteral("'")) const;

    // Executable forms.
    QString QuotedFullName() const;
    QString QuotedSelectEntry() const;
    // The executable WHERE term with "?" for the value, appending the value to bind.
    QString BoundWhere(QVector<QVariant>& values) const;

private:
    QString GetTableName() const;
    QString GetFieldName() const { return EngineFieldEncasement + FieldName + EngineFieldEncasement; }
    QString GetFieldAlias() const { return EngineFieldEncasement + FieldAlias + EngineFieldEncasement; }
    QString ValueString(const QVariant& value) const;
};
using FieldInfoPtr = std::shared_ptr<FieldInfo>;

class TableInfo {
public:
    explicit TableInfo(const QString& tableName) : TableName(tableName) {}
    qint64 DatabaseType = eDatabaseType::Unset;
    QString EngineFieldEncasement = QStringLiteral("'");
    QString TableName;
    QString GetTableName() const;
};
using TableInfoPtr = std::shared_ptr<TableInfo>;

class JoinInfo {
public:
    JoinInfo(FieldInfoPtr field1, FieldInfoPtr field2, qint64 joinType)
        : Field1(std::move(field1)), Field2(std::move(field2)), JoinType(joinType)
    {
    }
    qint64 DatabaseType = eDatabaseType::Unset;
    FieldInfoPtr Field1;
    FieldInfoPtr Field2;
    qint64 JoinType = eJoinType::InnerJoin;

    QString MakeJoin(bool first);
    QString QuotedJoin(bool first) const;

private:
    QString GetOnClause();
};
using JoinInfoPtr = std::shared_ptr<JoinInfo>;
using JoinList = QVector<JoinInfoPtr>;
using JoinListPtr = std::shared_ptr<JoinList>;

// Where NULLs sort in an ordering entry; the database's own place by default.
enum class eNullsOrder : qint64 { Default = 0, First = 1, Last = 2 };

// The direction words that may end an ordering entry: ASC or DESC, then
// NULLS FIRST or NULLS LAST, each optional, in any case.
struct SortDirection {
    bool Descending = false;
    bool AscendingWritten = false; // "ASC" was given (kept in the readable text)
    eNullsOrder Nulls = eNullsOrder::Default;

    // The words as written after the name: "", " ASC", " DESC NULLS LAST", ...
    QString Text() const;
    // Takes the direction words off the end of an entry and returns them;
    // the entry keeps the name, trimmed. Words inside the name are left alone.
    static SortDirection Split(QString& entry);
};

class OrderBy {
public:
    OrderBy(FieldInfoPtr field, bool descending) : Descending(descending), Field(std::move(field)) {}
    qint64 DatabaseType = eDatabaseType::Unset;
    bool Descending = false;
    bool AscendingWritten = false;
    eNullsOrder Nulls = eNullsOrder::Default;
    FieldInfoPtr Field;
    QString GetOrderBy();
    QString QuotedOrderBy() const;

private:
    QString DirectionText() const;
};
using OrderByPtr = std::shared_ptr<OrderBy>;

class LimitOffset {
public:
    LimitOffset(qint64 limit, qint64 offset)
    {
        if (limit >= 0)
            Limit = limit;
        if (offset >= 0)
            Offset = offset;
    }
    qint64 Limit = 0;
    qint64 Offset = 0;
};

class Generator {
public:
    explicit Generator(const platform::db::DatabasePtr& db);

    qint64 DatabaseType = eDatabaseType::Unset;
    platform::db::DatabasePtr DB;
    qint64 StatementType = eStatementType::Select;

    void AddField(const QString& tableName, const QString& fieldName, const QString& fieldAlias, const QString& sqlFunction);
    void AddGroupBy(const QString& tableName, const QString& fieldName);
    void AddLimit(qint64 limit);
    void AddOrderBy(const QString& tableName, const QString& fieldName, bool descending);
    void AddOrderBy(const QString& tableName, const QString& fieldName, const SortDirection& direction);
    void AddSimpleWhere(const QString& tableName, const QString& fieldName, const QVariant& value, qint64 clauseOp,
                        qint64 logic);
    void AddTable(const QString& tableName);
    void ClearFields();
    void ClearGroups() { m_groupBy.clear(); }
    void ClearJoins() { if (m_joins) m_joins->clear(); }
    void ClearLimit() { m_limit.reset(); }
    void ClearOrderBy() { m_orderBy.clear(); }
    void ClearTables() { m_tables.clear(); }
    void ClearWhere() { m_where.clear(); m_whereAsAdded.clear(); m_boundWhere.reset(); m_readableWhere.reset(); }
    qint64 FieldCount() const { return m_fields.size(); }
    bool FieldExists(const FieldInfo* field) const;
    QStringList GetTables() const;
    void SetJoinArray(const JoinListPtr& joins) { m_joins = joins; }
    // The readable statement text.
    QString SQL();

    // The WHERE clause of the executable form, built by the caller (its text
    // without the "WHERE " word, and its values); when none is set, the WHERE
    // terms added with AddSimpleWhere are used.
    void SetBoundWhere(const BoundSQL& where) { m_boundWhere = where; }
    // The WHERE clause of the readable text, built by the caller (without the
    // "WHERE " word); when none is set, the terms added with AddSimpleWhere
    // are written one after the other. A caller that sets its own executable
    // WHERE clause sets the readable one with the same grouping.
    void SetReadableWhere(const QString& where) { m_readableWhere = where; }
    // The executable statement: quoted identifiers, bound values, one statement.
    BoundSQL BoundStatement();

    const QVector<FieldInfoPtr>& fields() const { return m_fields; }

private:
    void CheckDuplicateAliasNames();
    void CheckForTableAliasRequirements();
    bool MakeEval(QString& from);
    QString MakeFieldNames();
    QString MakeLimit(bool atEnd) const;
    QString MakeStatement();
    void Reset();
    static QString fieldKey(const QString& t, const QString& f, const QString& a, const QString& s);

    QVector<FieldInfoPtr> m_fields;
    QSet<QString> m_fieldKeys;
    QVector<FieldInfoPtr> m_groupBy;
    JoinListPtr m_joins;
    QVector<OrderByPtr> m_orderBy;
    QVector<TableInfoPtr> m_tables;
    QVector<FieldInfoPtr> m_where;
    QVector<FieldInfo> m_whereAsAdded; // rendering the readable text changes m_where
    std::optional<LimitOffset> m_limit;
    std::optional<BoundSQL> m_boundWhere;
    std::optional<QString> m_readableWhere;
};

} // namespace SQLGeneratorZRP
