#include "report/data/Relations.h"

#include "report/data/JsonUtil.h"

namespace OXB_DatabaseKit {

using json::Json;

Join::Join(const Json& obj)
{
    if (!obj.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: a join is not an object"));
    Column = json::memberText(obj, "Column");
    ForeignColumn = json::memberText(obj, "ForeignColumn");
    ForeignTable = json::memberText(obj, "ForeignTable");
    Table = json::memberText(obj, "Table");
    Type = json::memberInt(obj, "Type", 0);
}

QString Join::GetJoin() const
{
    if (Type != 2)
        return QString();
    return Table + QStringLiteral(" On ") + ForeignTable + QLatin1Char('.') + ForeignColumn + QStringLiteral(" = ") + Table
           + QLatin1Char('.') + Column;
}

QString Join::GetTable() const
{
    if (Type == 1)
        return ForeignTable;
    if (Type == 2)
        return Table;
    return QString();
}

SQLGeneratorZRP::JoinInfoPtr Join::GetJoinInfo() const
{
    if (Type != 1 && Type != 2)
        return nullptr;
    auto f1 = std::make_shared<SQLGeneratorZRP::FieldInfo>(ForeignTable, ForeignColumn, QString(), QString());
    auto f2 = std::make_shared<SQLGeneratorZRP::FieldInfo>(Table, Column, QString(), QString());
    f1->DatabaseType = DatabaseType;
    f2->DatabaseType = DatabaseType;
    if (DatabaseType == SQLGeneratorZRP::eDatabaseType::Unset) {
        f1->EngineFieldEncasement.clear();
        f2->EngineFieldEncasement.clear();
    }
    auto j = std::make_shared<SQLGeneratorZRP::JoinInfo>(f1, f2, SQLGeneratorZRP::eJoinType::LeftJoin);
    j->DatabaseType = DatabaseType;
    return j;
}

Json Join::ToJSON() const
{
    Json o = Json::object();
    o["Column"] = json::toStd(Column);
    o["ForeignColumn"] = json::toStd(ForeignColumn);
    o["ForeignTable"] = json::toStd(ForeignTable);
    o["Table"] = json::toStd(Table);
    o["Type"] = Type;
    return o;
}

Relations::Relations(const Json& obj, ForeignKeyListPtr keys) : m_keys(std::move(keys))
{
    if (!obj.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: a relation is not an object"));
    Name = json::memberText(obj, "Name");
    for (const Json& j : json::listMember(obj, "aroJoins"))
        m_joins.append(std::make_shared<Join>(j));
}

std::shared_ptr<Relations> Relations::Clone(ForeignKeyListPtr keys) const
{
    auto r = std::make_shared<Relations>(std::move(keys));
    r->Name = Name;
    for (const JoinPtr& j : m_joins)
        r->m_joins.append(std::make_shared<Join>(*j));
    return r;
}

bool Relations::LazyLoadRelation(const QString& from, const QString& to, const OXB_PathKit::TableGraph* graph)
{
    if (graph) {
        const OXB_PathKit::Cell* a = graph->Lookup(from);
        const OXB_PathKit::Cell* b = graph->Lookup(to);
        if (a && b) {
            QStringList chain = OXB_PathKit::DijkstraPathTo(a, b);
            BuildJoinArray(chain);
        }
    }
    return !m_joins.isEmpty();
}

void Relations::BuildJoinArray(QStringList& chain)
{
    if (!m_keys)
        return;
    while (chain.size() >= 2) {
        const QString& a = chain[0];
        const QString& b = chain[1];
        for (const ForeignKeyPtr& k : std::as_const(*m_keys)) {
            auto step = std::make_shared<Join>();
            if (k->Table.compare(a, Qt::CaseInsensitive) == 0 && k->ForeignTable.compare(b, Qt::CaseInsensitive) == 0) {
                step->Type = 1;
                step->Table = k->ForeignTable;
                step->Column = k->ForeignColumn;
                step->ForeignTable = k->Table;
                step->ForeignColumn = k->Column;
            } else if (k->Table.compare(b, Qt::CaseInsensitive) == 0
                       && k->ForeignTable.compare(a, Qt::CaseInsensitive) == 0) {
                step->Type = 2;
                step->Table = k->Table;
                step->Column = k->Column;
                step->ForeignTable = k->ForeignTable;
                step->ForeignColumn = k->ForeignColumn;
            } else {
                continue;
            }
            m_joins.append(step);
            break;
        }
        chain.removeFirst();
    }
}

Json Relations::ToJSON() const
{
    Json o = Json::object();
    o["Name"] = json::toStd(Name);
    Json joins = json::emptyList();
    for (const JoinPtr& j : m_joins)
        json::append(joins, j->ToJSON());
    o["aroJoins"] = joins;
    return o;
}

} // namespace OXB_DatabaseKit
