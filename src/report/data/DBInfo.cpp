#include "report/data/DBInfo.h"

#include "platform/Variant.h"
#include "report/data/JsonUtil.h"

#include <optional>

namespace OXB_DatabaseKit {

using json::Json;
using namespace SQLGeneratorZRP;

DBInfo::DBInfo() : m_foreignKeys(std::make_shared<ForeignKeyList>())
{
    m_graph = std::make_shared<OXB_PathKit::TableGraph>();
}

std::shared_ptr<DBInfo> DBInfo::Clone() const
{
    auto c = std::make_shared<DBInfo>();
    for (const TableViewInfoPtr& tv : m_tablesViews) {
        auto t = std::make_shared<TableViewInfo>();
        t->Name = tv->Name;
        t->Type = tv->Type;
        for (const FieldInfoPtr& f : tv->aroFields)
            t->aroFields.append(std::make_shared<FieldInfo>(*f));
        c->m_tablesViews.append(t);
    }
    for (const ForeignKeyPtr& k : *m_foreignKeys)
        c->m_foreignKeys->append(k->Clone());
    for (const RelationsPtr& r : aroRelations)
        c->aroRelations.append(r->Clone(c->m_foreignKeys));
    for (const QueryConditionPtr& q : aroQueryConditions)
        c->aroQueryConditions.append(q->Clone());
    if (!dictConstants.isNil()) {
        c->dictConstants = platform::Dictionary();
        for (qint64 i = 0; i < dictConstants.Count(); ++i)
            c->dictConstants.setValue(dictConstants.Key(i), dictConstants.ValueAt(i));
    }
    c->sErr = sErr;
    c->m_databaseType = m_databaseType;
    c->m_db = m_db;
    c->m_graph = m_graph;
    return c;
}

// ---------------------------------------------------------------- lists and lookups

void DBInfo::AppendTableView(const TableViewInfoPtr& tv)
{
    m_tablesViews.append(tv);
    m_indexDirty = true;
}

void DBInfo::Reset()
{
    m_tablesViews.clear();
    m_foreignKeys->clear();
    aroRelations.clear();
    m_indexDirty = true;
}

QVector<TableViewInfoPtr> DBInfo::ListTables() const
{
    QVector<TableViewInfoPtr> out;
    for (const TableViewInfoPtr& tv : m_tablesViews)
        if (tv->Type == eType::Table)
            out.append(tv);
    return out;
}

QVector<TableViewInfoPtr> DBInfo::ListViews() const
{
    QVector<TableViewInfoPtr> out;
    for (const TableViewInfoPtr& tv : m_tablesViews)
        if (tv->Type == eType::View)
            out.append(tv);
    return out;
}

TableViewInfoPtr DBInfo::FindTableView(const QString& name) const
{
    if (m_indexDirty) {
        m_index.clear();
        for (qsizetype i = 0; i < m_tablesViews.size(); ++i) {
            const QString key = m_tablesViews[i]->Name.toCaseFolded();
            if (!m_index.contains(key))
                m_index.insert(key, i);
        }
        m_indexDirty = false;
    }
    const auto it = m_index.constFind(name.toCaseFolded());
    // The index holds the first entry of each name. Entries are shared with
    // callers, who may rename one: a hit is checked, and a miss walks the list.
    if (it != m_index.constEnd() && *it < m_tablesViews.size()
        && m_tablesViews[*it]->Name.compare(name, Qt::CaseInsensitive) == 0)
        return m_tablesViews[*it];
    for (const TableViewInfoPtr& tv : m_tablesViews)
        if (tv->Name.compare(name, Qt::CaseInsensitive) == 0)
            return tv;
    return nullptr;
}

TableViewInfoPtr DBInfo::LookupTableView(const QString& name, const TableViewInfoPtr& fallback) const
{
    TableViewInfoPtr tv = FindTableView(name);
    return tv ? tv : fallback;
}

qint64 DBInfo::FindBindType(const QString& tableName, const QString& fieldName) const
{
    const TableViewInfoPtr tv = FindTableView(tableName);
    if (!tv)
        return -1;
    return tv->FindBindType(fieldName, m_db);
}

bool DBInfo::HasManualForeignKeys() const
{
    for (const ForeignKeyPtr& k : *m_foreignKeys)
        if (k->ManualEntry)
            return true;
    return false;
}

bool DBInfo::HasDynamicVariables() const
{
    for (const QueryConditionPtr& c : aroQueryConditions)
        if (c->bIsRuntime)
            return true;
    return false;
}

bool DBInfo::HaveDynamicOptionalPopup(QVector<QueryConditionPtr>& list) const
{
    for (const QueryConditionPtr& c : aroQueryConditions)
        if (c->bIsRuntime && c->bOptionalSelect)
            list.append(c);
    return !list.isEmpty();
}

bool DBInfo::IsFieldOkay(const QString& table, const QString& field)
{
    return OkayToAddField ? OkayToAddField(*this, table, field) : false;
}

bool DBInfo::IsOkayToUse(const QString& name)
{
    return !name.startsWith(QLatin1String("SSD_"), Qt::CaseInsensitive)
           && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

void DBInfo::raiseMessage(const QString& text)
{
    if (Message)
        Message(*this, text);
}

void DBInfo::BuildPathingCells()
{
    m_graph = OXB_PathKit::TableGraph::Build(*this);
}

// ---------------------------------------------------------------- schema load

void DBInfo::SchemaLoad(const platform::db::DatabasePtr& db, bool keepManualKeys)
{
    m_db = db;
    if (!db)
        return;
    if (!db->isConnected() && !db->Connect()) {
        raiseMessage(QStringLiteral("Couldnt not connect to the database."));
        return;
    }
    QVector<ForeignKeyPtr> carried;
    if (keepManualKeys)
        for (const ForeignKeyPtr& k : *m_foreignKeys)
            if (k->ManualEntry)
                carried.append(k->Clone());
    Reset();
    raiseMessage(QStringLiteral("Processing Tables..."));
    GetTables();
    raiseMessage(QStringLiteral("Processing Views..."));
    GetViews();
    raiseMessage(QStringLiteral("Processing Foreign Keys..."));
    GetForeignKeys();
    for (const ForeignKeyPtr& k : carried)
        m_foreignKeys->append(k->Clone());
    raiseMessage(QStringLiteral("Calculating Relationship Paths..."));
    BuildPathingCells();
    raiseMessage(QString());
}

void DBInfo::GetTables()
{
    platform::db::RecordSetPtr rs = m_db->TableSchema();
    if (m_db->Error() || !rs)
        return;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->IdxField(1).toString();
        raiseMessage(QStringLiteral("Processing ") + name);
        if (IsOkayToUse(name) && OkayToAddTableView && OkayToAddTableView(*this, name)) {
            auto tv = std::make_shared<TableViewInfo>();
            tv->Type = eType::Table;
            tv->Name = name;
            tv->GetFieldSchema(m_db, *this);
            AppendTableView(tv);
        }
    }
}

void DBInfo::GetViews()
{
    platform::db::RecordSetPtr rs =
        m_db->SQLSelect(QStringLiteral("select name, sql from sqlite_master where type = 'view'"));
    if (m_db->Error() || !rs)
        return;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->Field(QStringLiteral("name")).toString();
        if (OkayToAddTableView && OkayToAddTableView(*this, name)) {
            auto tv = std::make_shared<TableViewInfo>();
            tv->Type = eType::View;
            tv->Name = name;
            tv->GetFieldSchema(m_db, *this);
            AppendTableView(tv);
        }
    }
}

void DBInfo::GetForeignKeys()
{
    m_databaseType = eDatabaseType::SQLite;
    platform::db::RecordSetPtr tables = m_db->TableSchema();
    if (m_db->Error() || !tables)
        return;
    for (tables->MoveFirst(); !tables->EOF_(); tables->MoveNext()) {
        const QString t = tables->Field(QStringLiteral("tablename")).toString();
        const QString literal = QLatin1Char('\'') + QString(t).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        platform::db::RecordSetPtr rs = m_db->SQLSelect(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(literal));
        if (m_db->Error())
            return;
        if (!rs)
            continue;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            auto k = std::make_shared<ForeignKey>();
            k->Table = t;
            k->Column = rs->Field(QStringLiteral("From")).toString();
            k->ForeignTable = rs->Field(QStringLiteral("table")).toString();
            k->ForeignColumn = rs->Field(QStringLiteral("to")).toString();
            k->CreateName();
            m_foreignKeys->append(k);
        }
    }
}

// ---------------------------------------------------------------- report file

Json DBInfo::ToJSON(const platform::Dictionary& reportSchema, bool all)
{
    m_reportSchema = reportSchema.isNil() ? platform::Dictionary() : reportSchema;
    Json section = Json::object();

    Json tables = json::emptyList();
    for (const TableViewInfoPtr& tv : m_tablesViews) {
        if (!all && !m_reportSchema.HasKey(tv->Name))
            continue;
        const QStringList fields = m_reportSchema.Lookup(tv->Name, QStringList()).toStringList();
        json::append(tables, tv->ToJSON(fields, all));
    }
    section["aroTablesViews"] = tables;

    Json keys = json::emptyList();
    for (const ForeignKeyPtr& k : *m_foreignKeys) {
        if (!all) {
            if (!m_reportSchema.HasKey(k->Table))
                continue;
            if (!m_reportSchema.Lookup(k->Table, QStringList()).toStringList().contains(k->Column, Qt::CaseInsensitive))
                continue;
        }
        json::append(keys, k->ToJSON());
    }
    section["aroForeignKeys"] = keys;

    Json relations = json::emptyList();
    for (const RelationsPtr& r : aroRelations)
        json::append(relations, r->ToJSON());
    section["aroRelations"] = relations;

    if (dictConstants.isNil()) {
        section["Constants"] = nullptr;
    } else {
        Json constants = json::emptyList();
        for (qint64 i = 0; i < dictConstants.Count(); ++i) {
            Json e = Json::object();
            e["key"] = json::toStd(platform::variantToText(dictConstants.Key(i)));
            e["value"] = json::toStd(platform::variantToText(dictConstants.ValueAt(i)));
            json::append(constants, e);
        }
        section["Constants"] = constants;
    }
    return section;
}

void DBInfo::FromJSON(const Json& section)
{
    if (!section.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: \"DBInfo\" is not an object"));
    Reset();
    for (const Json& t : json::listMember(section, "aroTablesViews"))
        AppendTableView(std::make_shared<TableViewInfo>(t));
    for (const Json& k : json::listMember(section, "aroForeignKeys"))
        m_foreignKeys->append(std::make_shared<ForeignKey>(k));
    for (const Json& r : json::listMember(section, "aroRelations"))
        aroRelations.append(std::make_shared<Relations>(r, m_foreignKeys));
    dictConstants = platform::Dictionary();
    for (const Json& c : json::listMember(section, "Constants")) {
        if (!c.is_object())
            throw platform::TypeMismatchException(QStringLiteral("Type mismatch: a constant is not an object"));
        const QString key = json::memberText(c, "key").trimmed();
        const QString value = json::memberText(c, "value").trimmed();
        if (key.isEmpty())
            continue;
        dictConstants.setValue(key, value);
    }
    BuildPathingCells();
}

void DBInfo::ConvertFromVersion_0(const Json& report)
{
    if (!report.is_object())
        return;
    const auto member = [&report](const char* key) -> const Json* {
        const auto it = report.find(key);
        return it == report.end() || it->is_null() ? nullptr : &*it;
    };
    const Json* tables = member("Tables");
    const Json* views = member("View");
    const Json* relations = member("Relations");
    const auto convert = [this](const Json& group, qint64 type) {
        if (!group.is_object())
            throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected an object of tables"));
        for (auto it = group.begin(); it != group.end(); ++it) {
            const QString tableName = json::toQString(it.key());
            if (it->is_null())
                throw platform::NilObjectException(QStringLiteral("The table %1 has no fields object").arg(tableName));
            if (!it->is_object())
                throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected an object of fields"));
            auto tv = std::make_shared<TableViewInfo>();
            tv->Name = tableName;
            tv->Type = type;
            for (auto f = it->begin(); f != it->end(); ++f) {
                auto field = std::make_shared<FieldInfo>();
                field->TableName = tableName;
                field->FieldName = json::toQString(f.key());
                field->XojoType = json::text(*f);
                field->DBMSType = field->XojoType;
                tv->ManualAddField(field);
            }
            AppendTableView(tv);
        }
    };
    if (tables)
        convert(*tables, eType::Table);
    if (views)
        convert(*views, eType::View);
    if (relations) {
        if (!relations->is_array())
            throw platform::TypeMismatchException(QStringLiteral("Type mismatch: \"Relations\" is not an array"));
        for (const Json& k : *relations)
            m_foreignKeys->append(std::make_shared<ForeignKey>(k));
    }
}

// ---------------------------------------------------------------- joins

RelationsPtr DBInfo::FindRelation(const QString& name) const
{
    for (const RelationsPtr& r : aroRelations)
        if (r->Name.compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return nullptr;
}

bool DBInfo::FindJoin(const JoinList& list, const JoinInfo& candidate) const
{
    const auto same = [](const SQLGeneratorZRP::FieldInfoPtr& a, const SQLGeneratorZRP::FieldInfoPtr& b) {
        if (!a || !b)
            return !a && !b;
        return a->Operator_Compare(b.get()) == 0;
    };
    for (const JoinInfoPtr& e : list)
        if (same(e->Field1, candidate.Field1) && same(e->Field2, candidate.Field2))
            return true;
    return false;
}

JoinListPtr DBInfo::BuildJoinInfoArray(const QString& baseTable, const QStringList& tables, bool* complete)
{
    auto result = std::make_shared<JoinList>();
    if (complete)
        *complete = true;
    aroRelations.clear();
    for (const QString& n : tables) {
        if (n.compare(baseTable, Qt::CaseInsensitive) == 0)
            continue;
        const QString name = baseTable + QLatin1Char('_') + n;
        RelationsPtr rel = FindRelation(name);
        if (!rel) {
            rel = std::make_shared<Relations>(m_foreignKeys);
            rel->Name = name;
            rel->LazyLoadRelation(baseTable, n, m_graph.get());
        }
        if (rel->GetJoins().isEmpty()) {
            sErr = QStringLiteral("Could not find relation info for ") + baseTable + QStringLiteral(" and ") + n;
            if (complete)
                *complete = false;
            return result;
        }
        aroRelations.append(rel);
        for (const JoinPtr& step : rel->GetJoins()) {
            step->DatabaseType = m_databaseType;
            const JoinInfoPtr j = step->GetJoinInfo();
            if (j && !FindJoin(*result, *j))
                result->append(j);
        }
    }
    return result;
}

QString DBInfo::BuildJoins(const QString& baseTable, const QStringList& tables)
{
    QStringList lines, used;
    for (const QString& n : tables) {
        auto rel = std::make_shared<Relations>(m_foreignKeys);
        rel->Name = baseTable + QLatin1Char('_') + n;
        rel->LazyLoadRelation(baseTable, n, m_graph.get());
        for (const JoinPtr& step : rel->GetJoins()) {
            const QString text = step->GetJoin();
            const QString table = step->GetTable();
            if (text.isEmpty() || used.contains(text, Qt::CaseInsensitive) || used.contains(table, Qt::CaseInsensitive))
                continue;
            used << text << table;
            lines << QStringLiteral(" Inner Join ") + text;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList DBInfo::BuildJoinArray(QStringList tables) const
{
    QStringList out;
    while (tables.size() >= 2) {
        const QString a = tables[0];
        const QString b = tables[1];
        for (const ForeignKeyPtr& k : *m_foreignKeys) {
            if (k->Table.compare(a, Qt::CaseInsensitive) == 0 && k->ForeignTable.compare(b, Qt::CaseInsensitive) == 0) {
                out << b + QStringLiteral(" On ") + k->Table + QLatin1Char('.') + k->Column + QStringLiteral(" = ")
                           + k->ForeignTable + QLatin1Char('.') + k->ForeignColumn;
                break;
            }
            if (k->Table.compare(b, Qt::CaseInsensitive) == 0 && k->ForeignTable.compare(a, Qt::CaseInsensitive) == 0) {
                out << b + QStringLiteral(" On ") + k->ForeignTable + QLatin1Char('.') + k->ForeignColumn
                           + QStringLiteral(" = ") + k->Table + QLatin1Char('.') + k->Column;
                break;
            }
        }
        tables.removeFirst();
    }
    return out;
}

// ---------------------------------------------------------------- the report statement

namespace {

struct TableField {
    QString table;
    QString field;
};

// Condition fields: no "." gives an empty table; two or more give nothing.
TableField splitConditionField(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() == 1)
        return {QString(), text};
    if (parts.size() == 2)
        return {parts[0], parts[1]};
    return {};
}

// Field items and ordering entries: the text before the first "." and the
// text between the first and the second ".".
TableField splitFieldName(const QString& text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {text, QString()};
    const qsizetype dot2 = text.indexOf(QLatin1Char('.'), dot + 1);
    return {text.left(dot), dot2 < 0 ? text.mid(dot + 1) : text.mid(dot + 1, dot2 - dot - 1)};
}

qint64 clauseFor(const QString& op)
{
    static const struct {
        const char* name;
        qint64 clause;
    } table[] = {
        {"=", Equal},          {"LIKE", Contains},    {"Contains", Contains}, {">", GreaterThan},
        {">=", GreaterOrEqual}, {"<", LessThan},       {"<=", LessOrEqual},    {"<>", NotEqual},
        {"Starts With", StartsWith}, {"Ends With", EndsWith}, {"Is Null", IsNull}, {"Is Not Null", IsNotNull},
    };
    for (const auto& e : table)
        if (op.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.clause;
    return Equal;
}

qint64 logicFor(const QString& andOr)
{
    return andOr.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0 ? eWhereClauseLogic::Or : eWhereClauseLogic::And;
}

// The filter as an expression tree: AND binds before OR, and the filter's own
// parentheses count when they balance.
struct Node {
    enum Kind { Term, AndNode, OrNode } kind = Term;
    int term = -1;
    QVector<Node> kids;
};

struct Token {
    enum Kind { LParen, RParen, AndOp, OrOp, TermTok } kind;
    int term = -1;
};

class Parser {
public:
    explicit Parser(const QVector<Token>& tokens) : m_t(tokens) {}
    std::optional<Node> parse()
    {
        std::optional<Node> n = parseOr();
        if (!n || m_pos != m_t.size())
            return std::nullopt;
        return n;
    }

private:
    bool at(Token::Kind k) const { return m_pos < m_t.size() && m_t[m_pos].kind == k; }
    std::optional<Node> parseOr()
    {
        std::optional<Node> first = parseAnd();
        if (!first)
            return std::nullopt;
        if (!at(Token::OrOp))
            return first;
        Node n;
        n.kind = Node::OrNode;
        n.kids << *first;
        while (at(Token::OrOp)) {
            ++m_pos;
            std::optional<Node> next = parseAnd();
            if (!next)
                return std::nullopt;
            n.kids << *next;
        }
        return n;
    }
    std::optional<Node> parseAnd()
    {
        std::optional<Node> first = parsePrimary();
        if (!first)
            return std::nullopt;
        if (!at(Token::AndOp))
            return first;
        Node n;
        n.kind = Node::AndNode;
        n.kids << *first;
        while (at(Token::AndOp)) {
            ++m_pos;
            std::optional<Node> next = parsePrimary();
            if (!next)
                return std::nullopt;
            n.kids << *next;
        }
        return n;
    }
    std::optional<Node> parsePrimary()
    {
        if (at(Token::LParen)) {
            ++m_pos;
            std::optional<Node> inner = parseOr();
            if (!inner || !at(Token::RParen))
                return std::nullopt;
            ++m_pos;
            return inner;
        }
        if (at(Token::TermTok)) {
            Node n;
            n.term = m_t[m_pos++].term;
            return n;
        }
        return std::nullopt;
    }
    const QVector<Token>& m_t;
    qsizetype m_pos = 0;
};

QVector<Token> tokensFor(const QVector<QueryConditionPtr>& conditions, bool withParentheses)
{
    QVector<Token> tokens;
    for (int i = 0; i < conditions.size(); ++i) {
        const QueryCondition& c = *conditions[i];
        if (i > 0)
            tokens.append(Token{logicFor(c.AndOr) == eWhereClauseLogic::Or ? Token::OrOp : Token::AndOp, -1});
        if (withParentheses)
            for (qint64 n = 0; n < c.Leading; ++n)
                tokens.append(Token{Token::LParen, -1});
        tokens.append(Token{Token::TermTok, i});
        if (withParentheses)
            for (qint64 n = 0; n < c.Trailing; ++n)
                tokens.append(Token{Token::RParen, -1});
    }
    return tokens;
}

bool parenthesesBalance(const QVector<QueryConditionPtr>& conditions)
{
    qint64 depth = 0;
    for (const QueryConditionPtr& c : conditions) {
        depth += qMax<qint64>(0, c->Leading);
        depth -= qMax<qint64>(0, c->Trailing);
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

std::optional<Node> prune(const Node& n, const QVector<bool>& keep)
{
    if (n.kind == Node::Term)
        return keep.value(n.term) ? std::optional<Node>(n) : std::nullopt;
    Node out;
    out.kind = n.kind;
    for (const Node& k : n.kids)
        if (std::optional<Node> p = prune(k, keep))
            out.kids << *p;
    if (out.kids.isEmpty())
        return std::nullopt;
    if (out.kids.size() == 1)
        return out.kids.first();
    return out;
}

} // namespace

void DBInfo::AddWhereConditions(Generator& gen) const
{
    for (const QueryConditionPtr& c : aroQueryConditions) {
        const TableField tf = splitConditionField(c->Field);
        // An answer is compared in the form the database stores it; the
        // condition's value keeps the answer's own text.
        gen.AddSimpleWhere(tf.table, tf.field, c->EffectiveSQLValue(), clauseFor(c->Operator), logicFor(c->AndOr));
    }
}

namespace {

// The leftmost term of a filter tree.
int firstTermOf(const Node& n)
{
    return n.kind == Node::Term ? n.term : firstTermOf(n.kids.first());
}

// Writes a filter tree. Both forms put the same parentheses around every group
// below the top, so that the readable text means what the statement runs. The
// readable form keeps its layout of one term per line, each term after the
// first in parentheses behind its AND or OR.
QString renderFilter(const Node& n, const std::function<QString(int)>& termText, bool readable, int firstTerm)
{
    if (n.kind == Node::Term) {
        const QString text = termText(n.term);
        return readable && n.term != firstTerm ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    }
    QStringList parts;
    for (const Node& k : n.kids) {
        const QString text = renderFilter(k, termText, readable, firstTerm);
        parts << (k.kind == Node::Term ? text : QLatin1Char('(') + text + QLatin1Char(')'));
    }
    const QString word = n.kind == Node::AndNode ? QStringLiteral("AND") : QStringLiteral("OR");
    return parts.join(readable ? QLatin1Char('\n') + word + QLatin1Char(' ') : QLatin1Char(' ') + word + QLatin1Char(' '));
}

// The filter as a tree: AND before OR, the filter's own parentheses when they
// balance.
std::optional<Node> filterTree(const QVector<QueryConditionPtr>& aroQueryConditions)
{
    std::optional<Node> tree;
    if (aroQueryConditions.isEmpty())
        return tree;
    if (parenthesesBalance(aroQueryConditions))
        tree = Parser(tokensFor(aroQueryConditions, true)).parse();
    if (!tree)
        tree = Parser(tokensFor(aroQueryConditions, false)).parse();
    return tree;
}

// The readable WHERE clause with the values written in; every condition
// stands in it.
QString readableWhere(const QVector<QueryConditionPtr>& aroQueryConditions, const std::optional<Node>& tree)
{
    if (!tree)
        return QString();
    const auto term = [&](int i) {
        const QueryCondition& c = *aroQueryConditions[i];
        const TableField tf = splitConditionField(c.Field);
        SQLGeneratorZRP::FieldInfo f(tf.table, tf.field, QString(), QString());
        f.Value = c.EffectiveSQLValue();
        f.Clause = clauseFor(c.Operator);
        return f.MakeWhere(false);
    };
    return renderFilter(*tree, term, true, firstTermOf(*tree));
}

// The executable WHERE clause with bound values; unanswered optional
// conditions are left out, and a group left empty goes with them.
SQLGeneratorZRP::BoundSQL boundWhere(const QVector<QueryConditionPtr>& aroQueryConditions, const std::optional<Node>& tree)
{
    BoundSQL out;
    if (!tree)
        return out;
    QVector<bool> keep;
    for (const QueryConditionPtr& c : aroQueryConditions)
        keep << !c->IsUnansweredOptional();
    const std::optional<Node> pruned = prune(*tree, keep);
    if (!pruned)
        return out;
    const auto term = [&](int i) {
        const QueryCondition& c = *aroQueryConditions[i];
        const TableField tf = splitConditionField(c.Field);
        SQLGeneratorZRP::FieldInfo f(tf.table, tf.field, QString(), QString());
        f.Value = c.EffectiveSQLValue();
        f.Clause = clauseFor(c.Operator);
        return f.BoundWhere(out.values);
    };
    out.sql = renderFilter(*pruned, term, false, firstTermOf(*pruned));
    return out;
}

} // namespace

void DBInfo::addBandOrdering(Generator& gen, const OXB_PrintKit::IPrintBand& band) const
{
    // The direction words come off the end of the entry before its name is
    // split, so that they never become part of a quoted name. An entry without
    // a "." names a field of no particular table.
    const auto nameOf = [](const QString& entry) {
        const qsizetype dot = entry.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return TableField{QString(), entry.trimmed()};
        const TableField tf = splitFieldName(entry);
        return TableField{tf.table.trimmed(), tf.field.trimmed()};
    };
    const QString orderBy = band.OrderBy();
    if (!orderBy.isEmpty()) {
        for (const QString& part : orderBy.split(QLatin1Char(','))) {
            QString entry = part.trimmed();
            const SortDirection direction = SortDirection::Split(entry);
            const TableField tf = nameOf(entry);
            // An empty entry (a stray or trailing comma) would make the
            // statement fail; it orders nothing.
            if (tf.field.isEmpty())
                continue;
            gen.AddOrderBy(tf.table, tf.field, direction);
        }
    } else if (band.BandType() == QLatin1String("Break")) {
        // A group always sorts ascending, whatever words follow its field.
        QString entry = band.GroupBy().trimmed();
        SortDirection::Split(entry);
        const TableField tf = nameOf(entry);
        if (!tf.field.isEmpty())
            gen.AddOrderBy(tf.table, tf.field, false);
    }
}

ReportQuery DBInfo::BuildReportQuery(const OXB_PrintKit::PrintBandList& bands)
{
    ReportQuery q;
    // An answered run-time condition keeps its answer's text as its value.
    for (const QueryConditionPtr& c : aroQueryConditions)
        c->KeepAnswer();
    Generator gen(m_db);
    AddWhereConditions(gen);
    QString baseTable;
    for (const OXB_PrintKit::PrintBandPtr& band : bands) {
        if (!band)
            continue;
        const QStringList fields = OXB_PrintKit::ExtractPrintFields(*band, bands);
        if (fields.isEmpty())
            continue;
        addBandOrdering(gen, *band);
        if (band->Limit() > 0)
            gen.AddLimit(band->Limit());
        for (const QString& name : fields) {
            const TableField tf = splitFieldName(name);
            if (baseTable.isEmpty())
                baseTable = tf.table;
            gen.AddField(tf.table, tf.field, name, QString());
        }
    }
    bool complete = true;
    gen.SetJoinArray(BuildJoinInfoArray(baseTable, gen.GetTables(), &complete));
    if (!complete)
        q.error = sErr;
    const std::optional<Node> tree = filterTree(aroQueryConditions);
    gen.SetReadableWhere(readableWhere(aroQueryConditions, tree));
    q.displaySQL = gen.SQL();
    gen.SetBoundWhere(boundWhere(aroQueryConditions, tree));
    q.statement = gen.BoundStatement();
    return q;
}

QString DBInfo::UpdateSQL(const OXB_PrintKit::PrintBandList& bands)
{
    return BuildReportQuery(bands).displaySQL;
}

} // namespace OXB_DatabaseKit
