#include "report/data/SchemaMenus.h"

#include "platform/Exceptions.h"
#include "report/data/DBInfo.h"

#include <QComboBox>
#include <QSet>

namespace OXB_DatabaseKit {

namespace {

MenuItem tableItem(const TableViewInfoPtr& tv, const std::function<bool(const FieldInfoPtr&)>& wanted)
{
    MenuItem item(tv->Name, QString(), tv);
    for (const FieldInfoPtr& f : tv->ListFields())
        if (wanted(f))
            item.children.emplace_back(f->FieldName, f->GetFullName(), f);
    return item;
}

void appendGroup(MenuItem& root, const QString& title, const QVector<TableViewInfoPtr>& list)
{
    if (list.isEmpty())
        return;
    MenuItem group(title);
    for (const TableViewInfoPtr& tv : list) {
        MenuItem t(tv->Name);
        for (const FieldInfoPtr& f : tv->ListFields())
            t.children.emplace_back(f->FieldName, f->GetFullName(), f->XojoType);
        group.children.push_back(std::move(t));
    }
    root.children.push_back(std::move(group));
}

} // namespace

MenuItem BuildSchemaMenu(const DBInfo& schema)
{
    MenuItem root(QStringLiteral("Fields"));
    root.children.emplace_back(QStringLiteral("-"));
    for (const TableViewInfoPtr& tv : schema.ListTablesAndViews())
        root.children.push_back(tableItem(tv, [](const FieldInfoPtr&) { return true; }));
    return root;
}

MenuItem BuildSchemaMenu(const DBInfo& schema, const QStringList& fieldNames, bool allFields)
{
    MenuItem root(QStringLiteral("Fields"));
    root.children.emplace_back(QStringLiteral("-"));
    QSet<QString> tables;
    QSet<QString> names;
    for (const QString& n : fieldNames) {
        const qsizetype dot = n.indexOf(QLatin1Char('.'));
        tables.insert((dot < 0 ? n : n.left(dot)).toCaseFolded());
        names.insert(n.toCaseFolded());
    }
    for (const TableViewInfoPtr& tv : schema.ListTablesAndViews()) {
        if (!tables.contains(tv->Name.toCaseFolded()))
            continue;
        root.children.push_back(tableItem(tv, [&](const FieldInfoPtr& f) {
            return allFields || names.contains(f->GetFullName().toCaseFolded());
        }));
    }
    return root;
}

MenuItem BuildSchemaMenuCompact(const DBInfo& schema)
{
    MenuItem root;
    appendGroup(root, QStringLiteral("Tables"), schema.ListTables());
    appendGroup(root, QStringLiteral("Views"), schema.ListViews());
    return root;
}

MenuItem BuildAggregateMenu()
{
    MenuItem root;
    for (const char* word : {"", "avg", "count", "max", "min", "sum"})
        root.children.emplace_back(QString::fromLatin1(word));
    return root;
}

qint64 IndexOf(const QComboBox* popup, const QString& text)
{
    if (!popup)
        throw platform::NilObjectException();
    for (int i = 0; i < popup->count(); ++i)
        if (popup->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace OXB_DatabaseKit
