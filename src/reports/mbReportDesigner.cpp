#include "reports/mbReportDesigner.h"

#include "report/texts/ReportTexts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <memory>

using reporttexts::Text;

namespace {
QString t(const char* key) { return Text(QString::fromLatin1(key)); }
} // namespace

const mbReportDesigner& mbReportDesigner::Instance()
{
    static const std::unique_ptr<mbReportDesigner> bar(new mbReportDesigner());
    return *bar;
}

mbReportDesigner::mbReportDesigner()
{
    FileMenu();
    EditMenu();
    ViewMenu();
    ReportMenu();
}

void mbReportDesigner::add(const QString& parent, const QString& name, const QString& text, const QString& shortcut,
                           bool autoEnable)
{
    Entry e;
    e.name = name;
    e.text = text;
    e.shortcut = shortcut;
    e.parent = parent;
    e.autoEnable = autoEnable;
    entries.append(e);
}

void mbReportDesigner::FileMenu()
{
    const QString m = QStringLiteral("FileMenu");
    entries.append({m, t("mStrings.File"), QString(), QString(), true, true});
    add(m, QStringLiteral("FileNewWindow"), t("mStrings.New_Window"), QStringLiteral("Ctrl+Shift+N"));
    add(m, QStringLiteral("FileNew"), t("mStrings.New_"), QStringLiteral("Ctrl+N"));
    add(m, QStringLiteral("FileOpen"), t("mStrings.Open"), QStringLiteral("Ctrl+O"));
    add(m, QStringLiteral("UntitledSeparator"), QStringLiteral("-"));
    add(m, QStringLiteral("FileSave"), t("mStrings.Save"), QStringLiteral("Ctrl+S"));
    add(m, QStringLiteral("FileSaveAs"), t("mStrings.Save_As"), QStringLiteral("Ctrl+Shift+S"));
    entries.append({QStringLiteral("FileExport"), t("mStrings.Export"), QString(), m, true, true});
    const QString x = QStringLiteral("FileExport");
    add(x, QStringLiteral("ExportCSV"), QStringLiteral("CSV..."));
    add(x, QStringLiteral("ExportHTML"), t("mStrings.HTML"));
    add(x, QStringLiteral("ExportPDF"), t("mStrings.PDF"));
    add(x, QStringLiteral("FileExportSeparator"), QStringLiteral("-"));
    add(x, QStringLiteral("ExportPDFinEMail"), t("mStrings.Email_PDF"));
    add(m, QStringLiteral("UntitledSeparator0"), QStringLiteral("-"));
    add(m, QStringLiteral("FilePrint"), t("mStrings.Print_2"), QStringLiteral("Ctrl+P"));
    add(m, QStringLiteral("FilePageSetup"), t("mStrings.Page_Setup"), QStringLiteral("Ctrl+Shift+P"));
    add(m, QStringLiteral("FileMargins"), t("mStrings.Margins") + QStringLiteral("\u2026"));
    add(m, QStringLiteral("FilePreferences"), t("mDesignerStrings.Preferences") + QStringLiteral("\u2026"));
    add(m, QStringLiteral("UntitledSeparator1"), QStringLiteral("-"));
    add(m, QStringLiteral("FileClose"), QStringLiteral("Close Window"), QStringLiteral("Ctrl+W"));
}

void mbReportDesigner::EditMenu()
{
    const QString m = QStringLiteral("EditMenu");
    entries.append({m, t("mStrings.Edit"), QString(), QString(), true, true});
    add(m, QStringLiteral("EditUndo"), t("mStrings.Undo"), QStringLiteral("Ctrl+Z"));
    add(m, QStringLiteral("EditRedo"), t("mStrings.Redo"), QStringLiteral("Ctrl+Shift+Z"));
    add(m, QStringLiteral("UntitledMenu1"), QStringLiteral("-"));
    add(m, QStringLiteral("EditCut"), t("mStrings.Cut"), QStringLiteral("Ctrl+X"), false);
    add(m, QStringLiteral("EditCopy"), t("mStrings.Copy"), QStringLiteral("Ctrl+C"), false);
    add(m, QStringLiteral("EditPaste"), t("mStrings.Paste"), QStringLiteral("Ctrl+V"), false);
    add(m, QStringLiteral("EditClear"), QStringLiteral("&Delete"));
    add(m, QStringLiteral("UntitledMenu0"), QStringLiteral("-"));
    add(m, QStringLiteral("EditSelectAll"), t("mStrings.Select_All"), QStringLiteral("Ctrl+A"));
}

void mbReportDesigner::ViewMenu()
{
    const QString m = QStringLiteral("ViewMenu");
    entries.append({m, t("mStrings.View"), QString(), QString(), true, true});
    add(m, QStringLiteral("ViewTextBorders"), t("mStrings.Text_Borders"));
    add(m, QStringLiteral("ViewInvisibleItems"), t("mStrings.Invisible_Items"));
}

void mbReportDesigner::ReportMenu()
{
    const QString m = QStringLiteral("ReportMenu");
    entries.append({m, t("mDesignerStrings.Report_menu"), QString(), QString(), true, true});
    add(m, QStringLiteral("ReportDesign"), t("mStrings.Design"), QStringLiteral("Ctrl+Shift+D"));
    add(m, QStringLiteral("ReportRun"), t("mStrings.Run"), QStringLiteral("Ctrl+R"));
    add(m, QStringLiteral("UntitledSeparator2"), QStringLiteral("-"));
    add(m, QStringLiteral("ReportBands"), t("mStrings.Bands_2"));
    add(m, QStringLiteral("ReportConstants_Editor"), QStringLiteral("Manage Constants\u2026"));
    add(m, QStringLiteral("UntitledSeparator4"), QStringLiteral("-"));
    add(m, QStringLiteral("ToolsHTMLPageLinks"), t("mStrings.Add_HTML_Page_Links"));
    add(m, QStringLiteral("ToolsStoredImages"), t("mStrings.Stored_Images") + QStringLiteral("..."));
    add(m, QStringLiteral("UntitledSeparator5"), QStringLiteral("-"));
    add(m, QStringLiteral("ReportFilterData"), t("mStrings.Filter_Data"), QStringLiteral("Ctrl+F"));
}

const mbReportDesigner::Entry* mbReportDesigner::find(const QString& name) const
{
    for (const Entry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

QMenuBar* mbReportDesigner::Build(QWidget* window) const
{
    auto* bar = new QMenuBar(window);
    QHash<QString, QMenu*> menus;
    for (const Entry& e : entries) {
        if (e.isMenu) {
            QMenu* parent = e.parent.isEmpty() ? nullptr : menus.value(e.parent);
            QMenu* menu = parent ? parent->addMenu(e.text) : bar->addMenu(e.text);
            menu->setObjectName(e.name + QStringLiteral("Menu"));
            menu->menuAction()->setObjectName(e.name);
            menus.insert(e.name, menu);
            continue;
        }
        QMenu* parent = menus.value(e.parent);
        if (!parent)
            continue;
        QAction* a = nullptr;
        if (e.text == QLatin1String("-")) {
            a = parent->addSeparator();
        } else {
            a = parent->addAction(e.text);
            if (!e.shortcut.isEmpty()) {
                a->setShortcut(QKeySequence(e.shortcut));
                a->setShortcutContext(Qt::WindowShortcut);
            }
            if (e.parent == QLatin1String("ViewMenu"))
                a->setCheckable(true); // starts unchecked
            if (!e.autoEnable)
                a->setEnabled(false);
        }
        a->setObjectName(e.name);
    }
    return bar;
}
