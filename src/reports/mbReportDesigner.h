#pragma once
#include <QHash>
#include <QString>
#include <QVector>

class QAction;
class QMenuBar;
class QWidget;

// The report designer's menu bar: File, Edit, View and Report with the
// designer's commands. One definition for the process; a Qt menu bar belongs
// to one window, so each Reports window builds its own bar from it.
class mbReportDesigner {
public:
    // One named entry: a menu title, a sub-menu title, a command or a separator.
    struct Entry {
        QString name;
        QString text;     // "&" marks the access key; "-" is a separator
        QString shortcut; // "Ctrl+Shift+S"; empty for none
        QString parent;   // the menu (or sub-menu) it stands in; empty for a menu title
        bool autoEnable = true;
        bool isMenu = false; // a menu or sub-menu title
    };

    // The shared definition, built on the first call.
    static const mbReportDesigner& Instance();

    QVector<Entry> entries;
    const Entry* find(const QString& name) const;

    // A new bar for window: one QMenu per menu title, one QAction per entry,
    // each action's objectName its entry's name. Menu titles and the export
    // sub-menu are the QMenus' menuActions.
    QMenuBar* Build(QWidget* window) const;

private:
    mbReportDesigner();
    void FileMenu();
    void EditMenu();
    void ViewMenu();
    void ReportMenu();
    void add(const QString& parent, const QString& name, const QString& text, const QString& shortcut = QString(),
             bool autoEnable = true);
};
