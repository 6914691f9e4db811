#include "report/data/TableViewInfo.h"

#include "report/common/PreferencesModule.h"
#include "report/data/DBInfo.h"
#include "report/data/DataTexts.h"
#include "report/data/JsonUtil.h"
#include "report/data/SchemaNotice.h"

#include <algorithm>

namespace OXB_DatabaseKit {

using json::Json;

// ---------------------------------------------------------------- FieldInfo

FieldInfo::FieldInfo(const Json& obj)
{
    TableName = json::requiredText(obj, "TableName");
    FieldName = json::requiredText(obj, "FieldName");
    XojoType = json::requiredText(obj, "XojoType");
    DBMSType = json::requiredText(obj, "DBMSType");
}

Json FieldInfo::ToJSON() const
{
    Json o = Json::object();
    o["TableName"] = json::toStd(TableName);
    o["FieldName"] = json::toStd(FieldName);
    o["XojoType"] = json::toStd(XojoType);
    o["DBMSType"] = json::toStd(DBMSType);
    return o;
}

// ---------------------------------------------------------------- TableViewInfo

TableViewInfo::TableViewInfo(const Json& obj)
{
    if (!obj.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: a table entry is not an object"));
    Name = json::memberText(obj, "Name");
    Type = json::memberInt(obj, "Type", 0);
    for (const Json& f : json::listMember(obj, "aroFields"))
        aroFields.append(std::make_shared<FieldInfo>(f));
}

QString TableViewInfo::GetFieldType(qint64 code)
{
    switch (code) {
    case 0: return QStringLiteral("Null");
    case 1: return QStringLiteral("Byte");
    case 2: case 3: case 19: return QStringLiteral("Integer");
    case 4: case 5: case 18: return QStringLiteral("String");
    case 6: case 7: case 11: case 13: return QStringLiteral("Double");
    case 8: return QStringLiteral("Date");
    case 9: return QStringLiteral("Time");
    case 10: return QStringLiteral("Timestamp");
    case 12: return QStringLiteral("Boolean");
    case 14: return QStringLiteral("Binary");
    case 15: case 16: return QStringLiteral("Blob");
    case 17: return QStringLiteral("MacPICT");
    default: return QStringLiteral("Unknown");
    }
}

qint64 TableViewInfo::FieldTypeCodeForDeclared(const QString& declared)
{
    const QString t = declared.trimmed().toUpper();
    if (t.isEmpty())
        return 255;
    if (t.contains(QLatin1String("BOOL")))
        return 12;
    if (t.contains(QLatin1String("TIMESTAMP")) || t.contains(QLatin1String("DATETIME")))
        return 10;
    if (t.startsWith(QLatin1String("DATE")))
        return 8;
    if (t.startsWith(QLatin1String("TIME")))
        return 9;
    if (t.contains(QLatin1String("INT")))
        return 19;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return 5;
    if (t.contains(QLatin1String("BLOB")))
        return 15;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return 7;
    if (t.contains(QLatin1String("CURRENCY")) || t.contains(QLatin1String("MONEY")))
        return 11;
    if (t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return 13;
    return 255;
}

FieldInfoPtr TableViewInfo::FindField(const QString& name) const
{
    for (const FieldInfoPtr& f : aroFields)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

FieldInfoPtr TableViewInfo::LookupField(const QString& name, const FieldInfoPtr& fallback) const
{
    FieldInfoPtr f = FindField(name);
    return f ? f : fallback;
}

void TableViewInfo::GetFieldSchema(const platform::db::DatabasePtr& db, DBInfo& schema)
{
    if (!db)
        throw platform::NilObjectException();
    platform::db::RecordSetPtr rs = db->FieldSchema(Name);
    if (db->Error() || !rs) {
        const QString explanation = Name + QStringLiteral(": ") + db->ErrorMessage();
        SchemaNotice(texts::Error_Reading_Schema(), explanation,
                     QStringLiteral("Error Reading Schema.  ") + explanation);
        return;
    }
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        auto f = std::make_shared<FieldInfo>();
        f->TableName = Name;
        f->FieldName = rs->Field(QStringLiteral("ColumnName")).toString();
        const QVariant type = rs->Field(QStringLiteral("FieldType"));
        bool isCode = false;
        const qint64 code = type.typeId() == QMetaType::QString ? 0 : type.toLongLong(&isCode);
        f->XojoType = GetFieldType(isCode ? code : FieldTypeCodeForDeclared(type.toString()));
        if (schema.IsFieldOkay(f->TableName, f->FieldName))
            aroFields.append(f);
    }
    GetDBMS(db);
}

void TableViewInfo::GetDBMS(const platform::db::DatabasePtr& db)
{
    SortFieldList();
    if (!db)
        return;
    platform::db::RecordSetPtr rs =
        db->SQLSelect(QStringLiteral("PRAGMA table_info(%1)").arg(platform::db::Database::quoteIdentifier(Name)));
    if (db->Error() || !rs)
        return;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        if (FieldInfoPtr f = FindField(rs->Field(QStringLiteral("Name")).toString()))
            f->DBMSType = rs->Field(QStringLiteral("Type")).toString();
    }
}

void TableViewInfo::SortFieldList()
{
    const QVariant pref = PreferencesModule::GetPref(QStringLiteral("DontSortFieldnames"));
    if (pref.toString().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return;
    QStringList names;
    names.reserve(aroFields.size());
    for (const FieldInfoPtr& f : aroFields)
        names << f->FieldName;
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QVector<FieldInfoPtr> sorted;
    sorted.reserve(aroFields.size());
    for (const QString& n : names)
        if (FieldInfoPtr f = LookupField(n))
            sorted.append(f);
    aroFields = sorted;
}

qint64 TableViewInfo::FindBindType(const QString& fieldName, const platform::db::DatabasePtr& db) const
{
    const FieldInfoPtr f = FindField(fieldName);
    if (!f)
        return -1;
    if (!db)
        return 0;
    const QString& t = f->XojoType;
    if (t.compare(QLatin1String("Integer"), Qt::CaseInsensitive) == 0)
        return 101;
    if (t.compare(QLatin1String("Double"), Qt::CaseInsensitive) == 0)
        return 2;
    if (t.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0)
        return 100;
    return 3;
}

Json TableViewInfo::ToJSON(const QStringList& fieldNames, bool all) const
{
    Json o = Json::object();
    o["Name"] = json::toStd(Name);
    o["Type"] = Type;
    Json fields = json::emptyList();
    for (const FieldInfoPtr& f : aroFields)
        if (all || fieldNames.contains(f->FieldName, Qt::CaseInsensitive))
            json::append(fields, f->ToJSON());
    o["aroFields"] = fields;
    return o;
}

} // namespace OXB_DatabaseKit
