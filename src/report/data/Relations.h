#pragma once
#include "report/data/ForeignKey.h"
#include "report/data/PathKit.h"
#include "report/data/SQLGenerator.h"

#include <QString>
#include <QVector>
#include <memory>
#include <nlohmann/json.hpp>

namespace OXB_DatabaseKit {

// One join step of a relation: Table/Column on the table the step brings in,
// ForeignTable/ForeignColumn on the table already in the query. Type 1: the
// earlier table holds the key; 2: the later one; anything else renders nothing.
class Join {
public:
    Join() = default;
    explicit Join(const nlohmann::ordered_json& obj);

    QString Column;
    qint64 DatabaseType = SQLGeneratorZRP::eDatabaseType::Unset;
    QString ForeignColumn;
    QString ForeignTable;
    QString Table;
    qint64 Type = 0;

    QString GetJoin() const;
    SQLGeneratorZRP::JoinInfoPtr GetJoinInfo() const;
    QString GetTable() const;
    nlohmann::ordered_json ToJSON() const;
};
using JoinPtr = std::shared_ptr<Join>;

// A named join path between two tables along the shortest chain of foreign keys.
class Relations {
public:
    Relations(const nlohmann::ordered_json& obj, ForeignKeyListPtr keys);
    explicit Relations(ForeignKeyListPtr keys) : m_keys(std::move(keys)) {}

    QString Name;

    QVector<JoinPtr>& GetJoins() { return m_joins; }
    // Appends the steps of the shortest chain from one table to the other on
    // the given table graph; True when the relation then has a step.
    bool LazyLoadRelation(const QString& from, const QString& to, const OXB_PathKit::TableGraph* graph);
    nlohmann::ordered_json ToJSON() const;
    std::shared_ptr<Relations> Clone(ForeignKeyListPtr keys) const;

private:
    void BuildJoinArray(QStringList& chain);
    ForeignKeyListPtr m_keys;
    QVector<JoinPtr> m_joins;
};
using RelationsPtr = std::shared_ptr<Relations>;

} // namespace OXB_DatabaseKit
