#pragma once
#include "report/data/TableViewInfo.h"

#include <QString>
#include <variant>
#include <vector>

class QComboBox;

namespace OXB_DatabaseKit {

class DBInfo;

// One item of a menu tree: text "-" is a separator line.
struct MenuItem {
    using TagValue = std::variant<std::monostate, QString, TableViewInfoPtr, FieldInfoPtr>;
    MenuItem() = default;
    explicit MenuItem(const QString& text, const QString& name = QString(), TagValue tag = {})
        : Text(text), Name(name), Tag(std::move(tag))
    {
    }
    QString Text;
    QString Name;
    TagValue Tag;
    std::vector<MenuItem> children;
};

// "Fields", a separator, then each table or view with its fields (name: the
// field's full name). With a list of names: only the listed tables, and of
// them all fields (allFields) or only the listed ones.
MenuItem BuildSchemaMenu(const DBInfo& schema);
MenuItem BuildSchemaMenu(const DBInfo& schema, const QStringList& fieldNames, bool allFields);
// A root with "Tables" and "Views" groups (each only when not empty).
MenuItem BuildSchemaMenuCompact(const DBInfo& schema);
// An empty item (no aggregate), "avg", "count", "max", "min", "sum".
MenuItem BuildAggregateMenu();
// The first row whose text equals the text, case ignored; -1 when none.
qint64 IndexOf(const QComboBox* popup, const QString& text);

} // namespace OXB_DatabaseKit
