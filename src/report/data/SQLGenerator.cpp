#include "report/data/SQLGenerator.h"

#include "platform/Variant.h"

#include <QDateTime>
#include <QRegularExpression>

namespace SQLGeneratorZRP {

using platform::db::Database;

QString SQLEscape_Basic(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return t;
}

QString SQLEscape_MySQL(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    t.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return t;
}

QString SQLEscape(const QString& text, qint64 databaseType)
{
    return databaseType == eDatabaseType::MySQL ? SQLEscape_MySQL(text) : SQLEscape_Basic(text);
}

QString ClauseOpText(qint64 op)
{
    switch (op) {
    case Equal: return QStringLiteral("=");
    case Contains: case StartsWith: case EndsWith: return QStringLiteral("LIKE");
    case GreaterThan: return QStringLiteral(">");
    case GreaterOrEqual: return QStringLiteral(">=");
    case LessThan: return QStringLiteral("<");
    case LessOrEqual: return QStringLiteral("<=");
    case NotEqual: return QStringLiteral("<>");
    case IsNull: return QStringLiteral("IS NULL");
    case IsNotNull: return QStringLiteral("IS NOT NULL");
    default: return QString();
    }
}

QString JoinTypeText(qint64 type)
{
    switch (type) {
    case InnerJoin: return QStringLiteral("INNER JOIN");
    case LeftJoin: return QStringLiteral("LEFT JOIN");
    case RightJoin: return QStringLiteral("RIGHT JOIN");
    case FullJoin: return QStringLiteral("FULL JOIN");
    default: return QString();
    }
}

QString LogicText(qint64 logic)
{
    switch (logic) {
    case And: return QStringLiteral("AND");
    case Or: return QStringLiteral("OR");
    default: return QString();
    }
}

namespace {

bool isString(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

QString dateText(const QVariant& v)
{
    const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString textForm(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (!v.canConvert<QString>())
        throw cInvalidValueException();
    return platform::variantToText(v);
}

// An SQL function name of the executable form: a plain word or nothing.
QString safeFunction(const QString& name)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return word.match(name).hasMatch() ? name : QString();
}

QString q(const QString& name)
{
    return Database::quoteIdentifier(name);
}

} // namespace

// ---------------------------------------------------------------- FieldInfo

QString FieldInfo::GetTableName() const
{
    return EngineFieldEncasement + (TableAlias.isEmpty() ? TableName : TableAlias) + EngineFieldEncasement;
}

QString FieldInfo::FullName() const
{
    const QString t = GetTableName();
    const QString f = GetFieldName();
    if (t.isEmpty())
        return f;
    if (f.isEmpty())
        return t;
    return t + QLatin1Char('.') + f;
}

QString FieldInfo::SQLFields(const QString&) const
{
    const QString tf = GetTableName() + QLatin1Char('.') + GetFieldName();
    if (!SQLFunction.isEmpty() && !FieldAlias.isEmpty())
        return SQLFunction + QLatin1Char('(') + tf + QStringLiteral(") AS ") + GetFieldAlias();
    if (!SQLFunction.isEmpty())
        return SQLFunction + QLatin1Char('(') + tf + QLatin1Char(')');
    if (!FieldAlias.isEmpty())
        return tf + QStringLiteral(" AS ") + GetFieldAlias();
    return tf;
}

qint64 FieldInfo::Operator_Compare(const FieldInfo* other) const
{
    if (!other)
        return -1;
    const bool same = TableName.compare(other->TableName, Qt::CaseInsensitive) == 0
                      && FieldName.compare(other->FieldName, Qt::CaseInsensitive) == 0
                      && FieldAlias.compare(other->FieldAlias, Qt::CaseInsensitive) == 0
                      && SQLFunction.compare(other->SQLFunction, Qt::CaseInsensitive) == 0;
    return same ? 0 : -1;
}

QString FieldInfo::ValueString(const QVariant& value) const
{
    try {
        if (isFloating(value)) {
            const double d = value.toDouble();
            const auto i = static_cast<qint64>(d);
            if (static_cast<double>(i) == d)
                return QString::number(i);
            return platform::numberToText(d);
        }
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        if (isDate(value))
            return QLatin1Char('\'') + dateText(value) + QLatin1Char('\'');
        const QString text = textForm(value);
        if (!isString(value) && platform::isNumericVariant(value))
            return text;
        return QLatin1Char('\'') + SQLEscape(text, DatabaseType) + QLatin1Char('\'');
    } catch (const platform::TypeMismatchException&) {
        throw cInvalidValueException();
    }
}

QString FieldInfo::MakeWhere(bool parenthesise)
{
    if (Clause == Contains && !isString(Value))
        Clause = Equal;
    else if (Clause == StartsWith || Clause == EndsWith)
        Value = textForm(Value);
    if (Value.isNull() || !Value.isValid())
        throw cInvalidValueException();
    if (Clause == Contains)
        Value = QLatin1Char('%') + textForm(Value) + QLatin1Char('%');
    else if (Clause == StartsWith)
        Value = textForm(Value) + QLatin1Char('%');
    else if (Clause == EndsWith)
        Value = QLatin1Char('%') + textForm(Value);
    const QString valueText = ValueString(Value);
    QStringList pieces;
    if (parenthesise)
        pieces << QStringLiteral("(");
    pieces << FullName() << ClauseOpText(Clause);
    if (!valueText.isEmpty() && Clause != IsNull && Clause != IsNotNull)
        pieces << valueText;
    if (parenthesise)
        pieces << QStringLiteral(")");
    return pieces.join(QLatin1Char(' '));
}

QString FieldInfo::QuotedFullName() const
{
    const QString& table = TableAlias.isEmpty() ? TableName : TableAlias;
    if (table.isEmpty())
        return q(FieldName);
    return q(table) + QLatin1Char('.') + q(FieldName);
}

QString FieldInfo::QuotedSelectEntry() const
{
    const QString function = safeFunction(SQLFunction);
    QString entry = QuotedFullName();
    if (!function.isEmpty())
        entry = function + QLatin1Char('(') + entry + QLatin1Char(')');
    if (!FieldAlias.isEmpty())
        entry += QStringLiteral(" AS ") + q(FieldAlias);
    return entry;
}

QString FieldInfo::BoundWhere(QVector<QVariant>& values) const
{
    qint64 clause = Clause;
    QVariant value = Value;
    if (clause == Contains && !isString(value))
        clause = Equal;
    if (clause == IsNull || clause == IsNotNull)
        return QuotedFullName() + QLatin1Char(' ') + ClauseOpText(clause);
    if (clause == StartsWith || clause == EndsWith)
        value = textForm(value);
    if (value.isNull() || !value.isValid())
        throw cInvalidValueException();
    switch (clause) {
    case Contains: value = QLatin1Char('%') + textForm(value) + QLatin1Char('%'); break;
    case StartsWith: value = textForm(value) + QLatin1Char('%'); break;
    case EndsWith: value = QLatin1Char('%') + textForm(value); break;
    default: break;
    }
    if (value.typeId() == QMetaType::Bool)
        value = QVariant::fromValue<qint64>(value.toBool() ? 1 : 0);
    else if (isDate(value))
        value = dateText(value);
    else if (!isString(value) && !platform::isNumericVariant(value))
        value = textForm(value);
    values.append(value);
    const QString op = ClauseOpText(clause).isEmpty() ? QStringLiteral("=") : ClauseOpText(clause);
    return QuotedFullName() + QLatin1Char(' ') + op + QStringLiteral(" ?");
}

// ---------------------------------------------------------------- TableInfo, JoinInfo, OrderBy

QString TableInfo::GetTableName() const
{
    if (DatabaseType == eDatabaseType::Unset)
        return TableName;
    return EngineFieldEncasement + TableName + EngineFieldEncasement;
}

QString JoinInfo::GetOnClause()
{
    if (!Field1 || !Field2) {
        if (Field1)
            Field1->DatabaseType = DatabaseType;
        throw platform::NilObjectException();
    }
    Field1->DatabaseType = DatabaseType;
    Field2->DatabaseType = DatabaseType;
    if (DatabaseType == eDatabaseType::Unset) {
        Field1->EngineFieldEncasement.clear();
        Field2->EngineFieldEncasement.clear();
    }
    return Field1->FullName() + QStringLiteral(" = ") + Field2->FullName();
}

QString JoinInfo::MakeJoin(bool first)
{
    const QString joinText = JoinTypeText(JoinType);
    const QString on = GetOnClause();
    if (first)
        return Field1->TableName + QLatin1Char(' ') + joinText + QLatin1Char(' ') + Field2->TableName + QStringLiteral(" ON ") + on;
    if (Field2->TableAlias.isEmpty())
        return joinText + QLatin1Char(' ') + Field2->TableName + QStringLiteral(" ON ") + on;
    return joinText + QLatin1Char(' ') + Field2->TableName + QStringLiteral(" AS ") + Field2->TableAlias + QStringLiteral(" ON ") + on;
}

QString JoinInfo::QuotedJoin(bool first) const
{
    if (!Field1 || !Field2)
        throw platform::NilObjectException();
    QString joinText = JoinTypeText(JoinType);
    if (joinText.isEmpty())
        joinText = QStringLiteral("JOIN");
    QString text;
    if (first)
        text = q(Field1->TableName) + QLatin1Char(' ');
    text += joinText + QLatin1Char(' ') + q(Field2->TableName);
    if (!Field2->TableAlias.isEmpty())
        text += QStringLiteral(" AS ") + q(Field2->TableAlias);
    return text + QStringLiteral(" ON ") + Field1->QuotedFullName() + QStringLiteral(" = ") + Field2->QuotedFullName();
}

QString SortDirection::Text() const
{
    QString text;
    if (Descending)
        text = QStringLiteral(" DESC");
    else if (AscendingWritten)
        text = QStringLiteral(" ASC");
    if (Nulls == eNullsOrder::First)
        text += QStringLiteral(" NULLS FIRST");
    else if (Nulls == eNullsOrder::Last)
        text += QStringLiteral(" NULLS LAST");
    return text;
}

SortDirection SortDirection::Split(QString& entry)
{
    // Only whole words at the very end count, each after white space, so a
    // name such as "Description" or "Orders.DESC" stays a name.
    static const QRegularExpression words(QStringLiteral("^(.*?)(?:\\s+(ASC|DESC))?(?:\\s+NULLS\\s+(FIRST|LAST))?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    SortDirection d;
    const QRegularExpressionMatch m = words.match(entry);
    if (!m.hasMatch())
        return d;
    const QString direction = m.captured(2);
    const QString nulls = m.captured(3);
    d.Descending = direction.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    d.AscendingWritten = direction.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0;
    if (!nulls.isEmpty())
        d.Nulls = nulls.compare(QLatin1String("FIRST"), Qt::CaseInsensitive) == 0 ? eNullsOrder::First : eNullsOrder::Last;
    entry = m.captured(1).trimmed();
    return d;
}

QString OrderBy::DirectionText() const
{
    SortDirection d;
    d.Descending = Descending;
    d.AscendingWritten = AscendingWritten;
    d.Nulls = Nulls;
    return d.Text();
}

QString OrderBy::GetOrderBy()
{
    if (!Field)
        throw platform::NilObjectException();
    if (DatabaseType == eDatabaseType::Unset)
        Field->EngineFieldEncasement.clear();
    return Field->FullName() + DirectionText();
}

QString OrderBy::QuotedOrderBy() const
{
    if (!Field)
        throw platform::NilObjectException();
    // The direction words stay outside the quoted name.
    return Field->QuotedFullName() + DirectionText();
}

// ---------------------------------------------------------------- Generator

Generator::Generator(const platform::db::DatabasePtr& db) : DB(db)
{
    if (db)
        DatabaseType = eDatabaseType::SQLite;
    m_joins = std::make_shared<JoinList>();
    Reset();
}

void Generator::Reset()
{
    ClearOrderBy();
    ClearTables();
    ClearFields();
    ClearJoins();
    ClearGroups();
    ClearWhere();
    ClearLimit();
    StatementType = eStatementType::Select;
}

QString Generator::fieldKey(const QString& t, const QString& f, const QString& a, const QString& s)
{
    QString key;
    key.reserve(t.size() + f.size() + a.size() + s.size() + 3);
    key += t;
    key += QChar(0x1f);
    key += f;
    key += QChar(0x1f);
    key += a;
    key += QChar(0x1f);
    key += s;
    return key.toCaseFolded();
}

void Generator::ClearFields()
{
    m_fields.clear();
    m_fieldKeys.clear();
}

void Generator::AddTable(const QString& tableName)
{
    for (const TableInfoPtr& t : std::as_const(m_tables))
        if (t->TableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return;
    m_tables.append(std::make_shared<TableInfo>(tableName));
}

void Generator::AddField(const QString& tableName, const QString& fieldName, const QString& fieldAlias,
                         const QString& sqlFunction)
{
    const QString key = fieldKey(tableName, fieldName, fieldAlias, sqlFunction);
    if (m_fieldKeys.contains(key))
        return; // its table was added with it
    AddTable(tableName);
    m_fieldKeys.insert(key);
    m_fields.append(std::make_shared<FieldInfo>(tableName, fieldName, fieldAlias, sqlFunction));
}

bool Generator::FieldExists(const FieldInfo* field) const
{
    if (!field) {
        for (const FieldInfoPtr& f : m_fields)
            if (!f)
                return true;
        return false;
    }
    return m_fieldKeys.contains(fieldKey(field->TableName, field->FieldName, field->FieldAlias, field->SQLFunction));
}

void Generator::AddGroupBy(const QString& tableName, const QString& fieldName)
{
    m_groupBy.append(std::make_shared<FieldInfo>(tableName, fieldName, QString(), QString()));
}

void Generator::AddLimit(qint64 limit)
{
    m_limit = LimitOffset(limit, -1);
}

void Generator::AddOrderBy(const QString& tableName, const QString& fieldName, bool descending)
{
    m_orderBy.append(std::make_shared<OrderBy>(std::make_shared<FieldInfo>(tableName, fieldName, QString(), QString()), descending));
}

void Generator::AddOrderBy(const QString& tableName, const QString& fieldName, const SortDirection& direction)
{
    auto entry = std::make_shared<OrderBy>(std::make_shared<FieldInfo>(tableName, fieldName, QString(), QString()),
                                           direction.Descending);
    entry->AscendingWritten = direction.AscendingWritten;
    entry->Nulls = direction.Nulls;
    m_orderBy.append(entry);
}

void Generator::AddSimpleWhere(const QString& tableName, const QString& fieldName, const QVariant& value, qint64 clauseOp,
                               qint64 logic)
{
    auto f = std::make_shared<FieldInfo>(tableName, fieldName, QString(), QString());
    f->Value = value;
    f->Clause = clauseOp;
    f->Where = logic;
    m_where.append(f);
    m_whereAsAdded.append(*f);
}

QStringList Generator::GetTables() const
{
    QStringList out;
    QSet<QString> seen;
    for (const FieldInfoPtr& f : m_fields) {
        const QString key = f->TableName.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << f->TableName;
    }
    return out;
}

void Generator::CheckForTableAliasRequirements()
{
    if (!m_joins)
        throw platform::NilObjectException();
    QHash<QString, qint64> counters; // case-folded keys
    for (const JoinInfoPtr& j : std::as_const(*m_joins)) {
        if (!j || !j->Field2)
            continue;
        const QString t = j->Field2->TableName;
        const QString key = t.toCaseFolded();
        if (!counters.contains(key)) {
            counters.insert(key, 0);
            continue;
        }
        const qint64 n = counters.value(key) + 1;
        counters.insert(key, n);
        const QString alias = t + QString::number(n);
        counters.insert(alias.toCaseFolded(), 0);
        for (const FieldInfoPtr& f : std::as_const(m_fields))
            if (f->TableName.compare(t, Qt::CaseInsensitive) == 0
                && f->FieldName.compare(j->Field2->FieldName, Qt::CaseInsensitive) == 0)
                f->TableAlias = alias;
        j->Field2->TableAlias = alias;
    }
}

void Generator::CheckDuplicateAliasNames()
{
    // Nothing to do in the usual case of distinct aliases.
    QSet<QString> seen;
    bool duplicate = false;
    for (const FieldInfoPtr& f : std::as_const(m_fields)) {
        const QString key = f->FieldAlias.toCaseFolded();
        if (seen.contains(key)) {
            duplicate = true;
            break;
        }
        seen.insert(key);
    }
    if (!duplicate)
        return;
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        for (qsizetype j = i + 1; j < m_fields.size(); ++j)
            if (m_fields[j]->FieldAlias.compare(m_fields[i]->FieldAlias, Qt::CaseInsensitive) == 0)
                m_fields[j]->FieldAlias += QLatin1Char('1');
}

bool Generator::MakeEval(QString& from)
{
    if (!m_joins)
        throw platform::NilObjectException();
    if (!m_joins->isEmpty()) {
        QStringList lines;
        for (qsizetype i = 0; i < m_joins->size(); ++i) {
            if (!(*m_joins)[i])
                throw platform::NilObjectException();
            lines << (*m_joins)[i]->MakeJoin(i == 0);
        }
        from = lines.join(QLatin1Char('\n'));
    } else if (m_tables.size() == 1) {
        from = m_tables.first()->GetTableName();
    } else {
        QStringList names;
        for (const TableInfoPtr& t : std::as_const(m_tables))
            names << t->TableName;
        from = names.join(QStringLiteral(", "));
    }
    return true;
}

QString Generator::MakeFieldNames()
{
    CheckDuplicateAliasNames();
    QStringList parts;
    parts.reserve(m_fields.size());
    for (const FieldInfoPtr& f : std::as_const(m_fields))
        parts << f->SQLFields(QStringLiteral("'"));
    return parts.join(QStringLiteral(", \n"));
}

QString Generator::MakeLimit(bool atEnd) const
{
    if (!m_limit || m_limit->Limit < 1 || !atEnd || !DB)
        return QString();
    return QStringLiteral("LIMIT ") + QString::number(m_limit->Limit);
}

QString Generator::MakeStatement()
{
    if (StatementType != eStatementType::Select)
        return QString();
    CheckForTableAliasRequirements();
    QStringList lines;
    QString from;
    MakeEval(from);
    lines << QStringLiteral("SELECT");
    lines << (m_fields.isEmpty() ? QStringLiteral("*") : MakeFieldNames());
    lines << QStringLiteral("FROM ") + from;
    if (m_readableWhere) {
        if (!m_readableWhere->isEmpty())
            lines << QStringLiteral("WHERE ") + *m_readableWhere;
    } else if (!m_where.isEmpty()) {
        QStringList terms;
        for (qsizetype i = 0; i < m_where.size(); ++i) {
            if (i == 0)
                terms << m_where[i]->MakeWhere(false);
            else
                terms << m_where[i]->GetLogicOp() + QStringLiteral(" (") + m_where[i]->MakeWhere(false) + QLatin1Char(')');
        }
        lines << QStringLiteral("WHERE ") + terms.join(QLatin1Char('\n'));
    }
    if (!m_groupBy.isEmpty()) {
        QStringList g;
        for (const FieldInfoPtr& f : std::as_const(m_groupBy))
            g << f->FullName();
        lines << QStringLiteral("GROUP BY \n") + g.join(QStringLiteral(", "));
    }
    if (!m_orderBy.isEmpty()) {
        QStringList o;
        for (const OrderByPtr& e : std::as_const(m_orderBy))
            o << e->GetOrderBy();
        lines << QStringLiteral("ORDER BY \n") + o.join(QStringLiteral(", "));
    }
    const QString limit = MakeLimit(true);
    if (!limit.isEmpty())
        lines << limit;
    return lines.join(QLatin1Char('\n')) + QLatin1Char(';');
}

QString Generator::SQL()
{
    return MakeStatement();
}

BoundSQL Generator::BoundStatement()
{
    BoundSQL out;
    if (StatementType != eStatementType::Select)
        return out;
    CheckForTableAliasRequirements();
    CheckDuplicateAliasNames();
    QStringList lines;
    lines << QStringLiteral("SELECT");
    if (m_fields.isEmpty()) {
        lines << QStringLiteral("*");
    } else {
        QStringList parts;
        parts.reserve(m_fields.size());
        for (const FieldInfoPtr& f : std::as_const(m_fields))
            parts << f->QuotedSelectEntry();
        lines << parts.join(QStringLiteral(", \n"));
    }
    QString from;
    if (!m_joins->isEmpty()) {
        QStringList joins;
        for (qsizetype i = 0; i < m_joins->size(); ++i) {
            if (!(*m_joins)[i])
                throw platform::NilObjectException();
            joins << (*m_joins)[i]->QuotedJoin(i == 0);
        }
        from = joins.join(QLatin1Char('\n'));
    } else {
        QStringList names;
        for (const TableInfoPtr& t : std::as_const(m_tables))
            names << q(t->TableName);
        from = names.join(QStringLiteral(", "));
    }
    lines << QStringLiteral("FROM ") + from;
    if (m_boundWhere) {
        if (!m_boundWhere->sql.isEmpty()) {
            lines << QStringLiteral("WHERE ") + m_boundWhere->sql;
            out.values += m_boundWhere->values;
        }
    } else if (!m_whereAsAdded.isEmpty()) {
        QStringList terms;
        for (qsizetype i = 0; i < m_whereAsAdded.size(); ++i) {
            const QString term = m_whereAsAdded[i].BoundWhere(out.values);
            if (i == 0)
                terms << term;
            else
                terms << (m_whereAsAdded[i].Where == eWhereClauseLogic::Or ? QStringLiteral("OR (") : QStringLiteral("AND ("))
                             + term + QLatin1Char(')');
        }
        lines << QStringLiteral("WHERE ") + terms.join(QLatin1Char('\n'));
    }
    if (!m_groupBy.isEmpty()) {
        QStringList g;
        for (const FieldInfoPtr& f : std::as_const(m_groupBy))
            g << f->QuotedFullName();
        lines << QStringLiteral("GROUP BY \n") + g.join(QStringLiteral(", "));
    }
    if (!m_orderBy.isEmpty()) {
        QStringList o;
        for (const OrderByPtr& e : std::as_const(m_orderBy))
            o << e->QuotedOrderBy();
        lines << QStringLiteral("ORDER BY \n") + o.join(QStringLiteral(", "));
    }
    const QString limit = MakeLimit(true);
    if (!limit.isEmpty())
        lines << limit;
    out.sql = lines.join(QLatin1Char('\n')) + QLatin1Char(';');
    return out;
}

} // namespace SQLGeneratorZRP
