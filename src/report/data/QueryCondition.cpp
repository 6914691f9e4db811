#include "report/data/QueryCondition.h"

#include "platform/LenientReaders.h"
#include "platform/Variant.h"
#include "report/data/JsonUtil.h"

#include <QDateTime>

namespace OXB_DatabaseKit {

using json::Json;

namespace {
bool is(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

QueryCondition::QueryCondition(const Json& obj)
{
    if (!obj.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: a condition is not an object"));
    aroUserValues.clear();
    AndOr = json::memberText(obj, "andOr");
    Field = json::memberText(obj, "field");
    Operator = json::memberText(obj, "operator");
    Type = json::memberText(obj, "type");
    Value = json::memberText(obj, "value");
    bIsRuntime = json::memberBool(obj, "isruntime");
    sInterfaceType = json::memberText(obj, "interfacetype", QStringLiteral("default"));
    sUserLabel = json::memberText(obj, "userlabel");
    sMin = json::memberText(obj, "min");
    sMax = json::memberText(obj, "max");
    Leading = json::memberInt(obj, "leading");
    Trailing = json::memberInt(obj, "trailing");
    // More brackets than a statement can nest is a damaged file: building
    // its text or its terms would take all memory.
    if (Leading > kMaxBrackets || Trailing > kMaxBrackets)
        throw platform::TypeMismatchException(
            QStringLiteral("Type mismatch: a condition opens or closes more than %1 brackets").arg(kMaxBrackets));
    const auto it = obj.find("userlist");
    if (it != obj.end() && !it->is_null()) {
        if (!it->is_array() && !(it->is_object() && it->empty()))
            throw platform::TypeMismatchException(QStringLiteral("Type mismatch: \"userlist\" is not a list"));
        for (const Json& e : *it) {
            if (!e.is_object())
                throw platform::TypeMismatchException(QStringLiteral("Type mismatch: a user value is not an object"));
            aroUserValues.append({json::memberText(e, "UserText"), json::memberText(e, "UserTag")});
        }
    }
    sQuery = json::memberText(obj, "query");
    bOptionalSelect = json::memberBool(obj, "optionalselect");
}

std::shared_ptr<QueryCondition> QueryCondition::Clone() const
{
    auto c = std::make_shared<QueryCondition>();
    *c = *this; // every member is a value; the user list is copied, not shared
    return c;
}

QString QueryCondition::TypeField(int n) const
{
    const QStringList parts = Type.split(QLatin1Char('|'));
    return n >= 1 && n <= parts.size() ? parts[n - 1] : QString();
}

QString QueryCondition::ConditionString(const QString& value) const
{
    const QString v = value.isEmpty() ? Value : value;
    const QString& f = Field;
    const QString& op = Operator;
    QString cond;
    if (is(op, "Is Null") || is(op, "Is Not Null")) {
        cond = f + QLatin1Char(' ') + op;
    } else if (is(op, "Starts With")) {
        cond = f + QStringLiteral(" Like '") + v + QStringLiteral("%'");
    } else if (is(op, "Contains")) {
        cond = f + QStringLiteral(" Like '%") + v + QStringLiteral("%'");
    } else if (is(op, "Ends With")) {
        cond = f + QStringLiteral(" Like '%") + v + QStringLiteral("'");
    } else if (is(op, "In")) {
        cond = f + QLatin1Char(' ') + op + QLatin1Char(' ') + v;
    } else {
        const QString vt = TypeField(2);
        static const char* const quoted[] = {"Text", "String", "Boolean", "Byte", "Date", "Time", "TimeStamp", "Unknown"};
        static const char* const bare[] = {"Integer", "Double", "Int32", "Int64"};
        bool isQuoted = false, isBare = false;
        for (const char* q : quoted)
            isQuoted = isQuoted || is(vt, q);
        for (const char* b : bare)
            isBare = isBare || is(vt, b);
        if (isQuoted) {
            if (is(TypeField(1), "ODBC") && is(TypeField(3), "FileMaker") && is(vt, "Date"))
                cond = f + QLatin1Char(' ') + op + QStringLiteral("{D '") + v + QStringLiteral("'}");
            else
                cond = f + QLatin1Char(' ') + op + QStringLiteral(" '") + v + QLatin1Char('\'');
        } else if (isBare) {
            cond = f + QLatin1Char(' ') + op + QLatin1Char(' ') + v;
        }
    }
    return QString(qMax<qint64>(0, Leading), QLatin1Char('(')) + cond + QString(qMax<qint64>(0, Trailing), QLatin1Char(')'));
}

QString QueryCondition::PreparedString() const
{
    const QString& f = Field;
    const QString& op = Operator;
    QString cond;
    if (is(op, "Is Null") || is(op, "Is Not Null"))
        cond = f + QLatin1Char(' ') + op;
    else if (is(op, "Starts With") || is(op, "Contains") || is(op, "Ends With") || is(op, "Like"))
        cond = f + QStringLiteral(" Like ?");
    else if (is(op, "In"))
        cond = f + QLatin1Char(' ') + op + QStringLiteral(" (?)");
    else
        cond = f + QLatin1Char(' ') + op + QStringLiteral(" ?");
    return QString(qMax<qint64>(0, Leading), QLatin1Char('(')) + cond + QString(qMax<qint64>(0, Trailing), QLatin1Char(')'));
}

QString QueryCondition::PreparedValue() const
{
    const QString b = bIsRuntime ? platform::variantToText(AnswerForSQL(Tag)) : Value;
    if (is(Operator, "Starts With"))
        return b + QLatin1Char('%');
    if (is(Operator, "Contains"))
        return QLatin1Char('%') + b + QLatin1Char('%');
    if (is(Operator, "Ends With"))
        return QLatin1Char('%') + b;
    if (is(Operator, "Is Null") || is(Operator, "Is Not Null"))
        return Operator;
    return b;
}

QVariant QueryCondition::AnswerForSQL(const QVariant& answer)
{
    if (!answer.isValid() || answer.isNull())
        return QVariant(QString());
    switch (answer.typeId()) {
    case QMetaType::Bool:
        // SQLite has no Boolean: it stores 1 and 0, never "True" or "False".
        return QVariant::fromValue<qint64>(answer.toBool() ? 1 : 0);
    case QMetaType::QDateTime:
        return answer.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return answer.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return answer.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return platform::variantToText(answer);
    }
}

QString QueryCondition::AnswerText(const QVariant& answer)
{
    if (answer.typeId() == QMetaType::Bool)
        return platform::variantToText(answer);
    return platform::variantToText(AnswerForSQL(answer));
}

void QueryCondition::KeepAnswer()
{
    if (!bIsRuntime || !Tag.isValid() || Tag.isNull())
        return;
    Value = AnswerText(Tag);
}

QVariant QueryCondition::EffectiveSQLValue() const
{
    if (bIsRuntime) {
        const QVariant answer = AnswerForSQL(Tag);
        if (!platform::variantToText(answer).isEmpty())
            return answer;
    }
    return QVariant(Value);
}

bool QueryCondition::IsUnansweredOptional() const
{
    if (!bIsRuntime || !bOptionalSelect)
        return false;
    return !Tag.isValid() || Tag.isNull() || platform::variantToText(Tag).isEmpty();
}

bool QueryCondition::HasNonNumericValue() const
{
    if (bIsRuntime)
        return false;
    const QString type = TypeField(2);
    if (!is(type, "Integer") && !is(type, "Double") && !is(type, "Int32") && !is(type, "Int64"))
        return false;
    // Only the comparisons take the value as a number; a pattern (Like), a
    // list (In) or a null test does not.
    bool comparison = false;
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="})
        comparison = comparison || is(Operator, op);
    return comparison && !platform::isNumericText(Value);
}

Json QueryCondition::SerializeJSON() const
{
    Json o = Json::object();
    o["andOr"] = json::toStd(AndOr);
    o["field"] = json::toStd(Field);
    o["operator"] = json::toStd(Operator);
    o["type"] = json::toStd(Type);
    o["value"] = json::toStd(Value);
    o["isruntime"] = bIsRuntime;
    o["interfacetype"] = json::toStd(sInterfaceType);
    o["userlabel"] = json::toStd(sUserLabel);
    o["min"] = json::toStd(sMin);
    o["max"] = json::toStd(sMax);
    o["leading"] = Leading;
    o["trailing"] = Trailing;
    if (!aroUserValues.isEmpty()) {
        Json list = Json::array();
        for (const auto& p : aroUserValues) {
            Json e = Json::object();
            e["UserText"] = json::toStd(platform::variantToText(p.first));
            e["UserTag"] = json::toStd(platform::variantToText(p.second));
            list.push_back(e);
        }
        o["userlist"] = list;
    }
    o["query"] = json::toStd(sQuery);
    o["optionalselect"] = bOptionalSelect;
    return o;
}

} // namespace OXB_DatabaseKit
