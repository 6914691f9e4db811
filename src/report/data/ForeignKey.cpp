#include "report/data/ForeignKey.h"

#include "platform/Exceptions.h"
#include "report/data/JsonUtil.h"

namespace OXB_DatabaseKit {

using json::Json;

ForeignKey::ForeignKey(const Json& obj)
{
    if (!obj.is_object())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: a foreign key is not an object"));
    const QString manual = json::memberText(obj, "ManualEntry");
    ManualEntry = !manual.isEmpty() && json::memberBool(obj, "ManualEntry");
    Column = json::memberText(obj, "Column");
    ForeignColumn = json::memberText(obj, "ForeignColumn");
    ForeignTable = json::memberText(obj, "ForeignTable");
    Name = json::memberText(obj, "name");
    Table = json::memberText(obj, "Table");
}

ForeignKey::ForeignKey(const platform::db::RecordSet& rs)
{
    const auto need = [&rs](const char* column) {
        if (!rs.hasField(QString::fromLatin1(column)))
            throw platform::NilObjectException();
        return rs.Field(QString::fromLatin1(column)).toString();
    };
    Table = need("table_name");
    Column = need("column_name");
    ForeignTable = need("foreign_table_name");
    ForeignColumn = need("foreign_column_name");
    CreateName();
    ManualEntry = false;
}

ForeignKey::ForeignKey(const QString& text, bool)
{
    Name = QString(text).replace(QStringLiteral(" -> "), QStringLiteral(" = "));
    const QStringList sides = text.split(QStringLiteral(" -> "));
    if (sides.size() < 2)
        throw platform::OutOfBoundsException();
    const QStringList from = sides[0].split(QLatin1Char('.'));
    const QStringList to = sides[1].split(QLatin1Char('.'));
    if (from.size() < 2 || to.size() < 2)
        throw platform::OutOfBoundsException();
    Table = from[0];
    Column = from[1];
    ForeignTable = to[0];
    ForeignColumn = to[1];
}

void ForeignKey::CreateName()
{
    Name = Table + QLatin1Char('.') + Column + QStringLiteral(" = ") + ForeignTable + QLatin1Char('.') + ForeignColumn;
}

Json ForeignKey::ToJSON() const
{
    Json o = Json::object();
    o["ManualEntry"] = ManualEntry;
    o["Column"] = json::toStd(Column);
    o["ForeignColumn"] = json::toStd(ForeignColumn);
    o["ForeignTable"] = json::toStd(ForeignTable);
    o["name"] = json::toStd(Name);
    o["Table"] = json::toStd(Table);
    return o;
}

} // namespace OXB_DatabaseKit
