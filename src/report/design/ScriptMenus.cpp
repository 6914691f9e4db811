// The contextual menus of the script editor: what they list and what a chosen
// entry inserts.
#include "report/common/PreferencesModule.h"
#include "report/data/DBWrapper.h"
#include "report/design/DictStyles.h"
#include "report/design/ScriptArea.h"

#include <QDir>
#include <QFileInfo>

namespace OXB_PrintKit {

namespace {

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool listHolds(const QStringList& list, const QString& word)
{
    for (const QString& entry : list)
        if (sameText(entry, word))
            return true;
    return false;
}

struct Template {
    const char* text;
    const char* inserted;
};

// Tested in this order when an entry is chosen.
constexpr Template kScriptTemplates[] = {
    {"Set Style", R"(SC_SetStyle("<UID>","<STYLE>"))"},
    {"Get String Value", R"(SC_GetFieldStringValue("<UID>"))"},
    {"Get Integer Value", R"(SC_GetFieldIntegerValue("<UID>"))"},
    {"Get Double Value", R"(SC_GetFieldDoubleValue("<UID>"))"},
    {"Set Picture", R"(SC_SetPicture("<UID>","<IMAGE>"))"},
    {"Set TextItem String Value", R"(SC_SetTextItemValue("<UID>","VALUE"))"},
    {"Get Row Counter", "SC_GetCounter"},
};

// The order in which the "Commands" submenu lists them.
constexpr const char* kScriptCommands[] = {
    "Get String Value", "Get Integer Value",         "Get Double Value", "Get Row Counter",
    "Set TextItem String Value", "Set Style", "Set Picture",
};

constexpr Template kSQLiteTemplates[] = {
    {"abs", "abs(<FIELD>)"},
    {"coalesce", "coalesce(<FIELD>,<FIELD> or literals)"},
    {"concatenate", " || ' ' || "},
    {"length", "length(<FIELD>)"},
    {"lower", "lower(<FIELD>)"},
    {"max", "max(<FIELD>,<FIELD>,...)"},
    {"min", "min(<FIELD>,<FIELD>,...)"},
    {"trim", "trim(<FIELD>)"},
    {"upper", "upper(<FIELD>)"},
};

constexpr const char* kSQLiteFunctions[] = {"abs", "coalesce", "concatenate", "length", "lower",
                                            "max", "min",      "titlecase",   "trim",   "upper"};

const QString kTitlecase = QStringLiteral("titlecase");

// The schema menu of the data kit in the editor's own entry form.
ScriptMenuEntry fromSchemaMenu(const OXB_DatabaseKit::MenuItem& item)
{
    ScriptMenuEntry entry(item.Text, item.Name);
    if (const QString* text = std::get_if<QString>(&item.Tag))
        entry.Tag = *text;
    else if (!std::holds_alternative<std::monostate>(item.Tag))
        entry.Tag = QStringLiteral("field");  // a table or field description
    entry.Submenu = !item.children.empty() || std::holds_alternative<OXB_DatabaseKit::TableViewInfoPtr>(item.Tag) ||
                    item.Text == QLatin1String("Fields");
    for (const OXB_DatabaseKit::MenuItem& child : item.children)
        entry.children.push_back(fromSchemaMenu(child));
    return entry;
}

} // namespace

// ---- the script family

QStringList ScriptArea::GetUIDs() const
{
    QStringList uids;
    for (const ScriptBandPtr& band : aroBand) {
        if (!band)
            continue;
        for (const PrintItemPtr& item : band->ScriptItems())
            if (item && !item->UID().isEmpty())
                uids << item->UID();
    }
    return uids;
}

ScriptMenuEntry ScriptArea::BuildStyles() const
{
    ScriptMenuEntry menu = ScriptMenuEntry::List(QStringLiteral("Styles"));
    const StyleDictionary* sheet = DictStyles();
    if (!sheet)
        return menu;
    for (const QString& key : sheet->Keys()) {
        const PrintStylePtr style = sheet->Lookup(key);
        if (!style)
            continue;
        ScriptMenuEntry entry(QString(), QString(), style->Name);
        entry.Icon = style->Draw();
        menu.children.push_back(std::move(entry));
    }
    return menu;
}

ScriptMenuEntry ScriptArea::BuildImageMenu() const
{
    ScriptMenuEntry menu = ScriptMenuEntry::List(QStringLiteral("Images"));
    const QString folder = PreferencesModule::AppImageDirectory();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return menu;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            menu.children.emplace_back(name.left(name.size() - 4));
    return menu;
}

void ScriptArea::ScriptMenuBuild(ScriptMenuEntry& base, const QString& word)
{
    const QStringList uids = GetUIDs();
    ScriptMenuEntry styles = BuildStyles();
    QStringList styleNames;
    for (const ScriptMenuEntry& entry : styles.children)
        styleNames << entry.Tag.toString();
    ScriptMenuEntry uidMenu = ScriptMenuEntry::List(QStringLiteral("UIDs"));
    for (const QString& uid : uids)
        uidMenu.children.emplace_back(uid);
    ScriptMenuEntry images = BuildImageMenu();
    QStringList imageNames;
    for (const ScriptMenuEntry& entry : images.children)
        imageNames << entry.Text;

    if (word.isEmpty()) {
        ScriptMenuEntry commands = ScriptMenuEntry::List(QStringLiteral("Commands"));
        for (const char* command : kScriptCommands)
            commands.children.emplace_back(QString::fromLatin1(command));
        base.children.push_back(std::move(commands));
    }
    if (sameText(word, QStringLiteral("<UID>")) || listHolds(uids, word))
        base.children.push_back(std::move(uidMenu));
    else if (sameText(word, QStringLiteral("<STYLE>")) || listHolds(styleNames, word))
        base.children.push_back(std::move(styles));
    else if (sameText(word, QStringLiteral("<IMAGE>")) || listHolds(imageNames, word))
        base.children.push_back(std::move(images));
}

void ScriptArea::ScriptMenuAction(const ScriptMenuEntry& hitItem)
{
    for (const Template& t : kScriptTemplates) {
        if (sameText(hitItem.Text, QString::fromLatin1(t.text))) {
            insertText(QString::fromLatin1(t.inserted));
            return;
        }
    }
    insertText(hitItem.Text.isEmpty() ? hitItem.Tag.toString() : hitItem.Text);
}

// ---- the SQLite family

void ScriptArea::BuildSubFieldMenu(ScriptMenuEntry& menu, const QString& tag) const
{
    if (!oDBWrapper || !oDBWrapper->oDBInfo)
        return;
    for (const OXB_DatabaseKit::TableViewInfoPtr& table : oDBWrapper->oDBInfo->ListTablesAndViews()) {
        if (!table)
            continue;
        for (const OXB_DatabaseKit::FieldInfoPtr& field : table->ListFields()) {
            if (!field)
                continue;
            const QString full = field->GetFullName();
            menu.children.emplace_back(full, full, tag);
        }
    }
}

void ScriptArea::SQLiteMenuBuild(ScriptMenuEntry& base, const QString& word)
{
    // Without a data source there is nothing to list: the functions are
    // still offered, the field lists stay empty.
    ScriptMenuEntry fields = ScriptMenuEntry::List(QStringLiteral("Fields"));
    if (oDBWrapper && oDBWrapper->oDBInfo)
        fields = fromSchemaMenu(oDBWrapper->BuildSchemaMenu());
    fields.Submenu = true;

    if (word.isEmpty()) {
        ScriptMenuEntry functions = ScriptMenuEntry::List(QStringLiteral("Functions"));
        for (const char* name : kSQLiteFunctions) {
            const QString text = QString::fromLatin1(name);
            if (text == kTitlecase) {
                ScriptMenuEntry titlecase = ScriptMenuEntry::List(kTitlecase);
                BuildSubFieldMenu(titlecase, kTitlecase);
                functions.children.push_back(std::move(titlecase));
            } else {
                functions.children.emplace_back(text);
            }
        }
        base.children.push_back(std::move(functions));
    }
    const bool isField = sameText(word, QStringLiteral("<FIELD>")) ||
                         (oDBWrapper && oDBWrapper->oDBInfo && oDBWrapper->IsValidTableFieldName(word));
    if (isField) {
        ScriptMenuEntry titlecase = ScriptMenuEntry::List(kTitlecase);
        BuildSubFieldMenu(titlecase, kTitlecase);
        base.children.push_back(std::move(titlecase));
        base.children.push_back(std::move(fields));
    }
}

void ScriptArea::SQLiteMenuAction(const ScriptMenuEntry& hitItem)
{
    for (const Template& t : kSQLiteTemplates) {
        if (sameText(hitItem.Text, QString::fromLatin1(t.text))) {
            insertText(QString::fromLatin1(t.inserted));
            return;
        }
    }
    if (hitItem.Name.isEmpty())
        insertText(hitItem.Text);
    else if (sameText(hitItem.Tag.toString(), kTitlecase))
        insertText(QStringLiteral("upper(substr(") + hitItem.Name + QStringLiteral(",1,1)) || lower(substr(") +
                   hitItem.Name + QStringLiteral(",2))"));
    else
        insertText(hitItem.Name);
}

} // namespace OXB_PrintKit
