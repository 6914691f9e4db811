#pragma once
// The two small windows that edit one row's value: the list editor for list
// rows and the string editor for multi-line text rows. They write the row on
// acceptance and nothing on cancellation; they never call the grid.

#include "propgrid/PropertyListRows.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

class wndPLEditList : public QDialog {
    Q_OBJECT
public:
    // Throws std::invalid_argument without a row.
    explicit wndPLEditList(PropertyListChildPtr row, QWidget* parent = nullptr);

    PropertyListChildPtr myNode;
    QListWidget* lstValues() const { return m_lstValues; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void AddValues(const QList<Pair>& items);
    void FindValue();
    void accept(QListWidgetItem* item);

    QListWidget* m_lstValues = nullptr;
    bool m_wasActive = false;
};

class wndPLEditString : public QDialog {
    Q_OBJECT
public:
    explicit wndPLEditString(PropertyListChildPtr row, QWidget* parent = nullptr);

    PropertyListChildPtr myNode;
    QPlainTextEdit* EditField1() const { return m_EditField1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_EditField1 = nullptr;
};
