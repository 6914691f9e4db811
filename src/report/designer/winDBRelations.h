#pragma once
#include "report/data/DBWrapper.h"
#include "report/data/ForeignKey.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class ccOKCancel;
namespace ui {
class Anchors;
}

// The relations window: the foreign keys of a data source's schema, with
// manual keys added between a field of one table and a field of another and
// keys deleted, all on copies. OK replaces the schema's keys with the edited
// list and rebuilds the table graph that join paths are found on; Cancel and
// the close box change nothing.
class winDBRelations : public QDialog {
    Q_OBJECT
public:
    explicit winDBRelations(QWidget* parent = nullptr);
    ~winDBRelations() override;

    // Loads the window and shows it modally within winParent.
    void Display(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const QStringList& tables);
    // The loading steps of Display without the modal loop.
    void Prepare(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const QStringList& tables);

    void LoadRelations();
    void LoadTables();
    void Save();

    // The working list (tests).
    const OXB_DatabaseKit::ForeignKeyList& LocalForeignKeys() const { return aroLocalForeignKeys; }
    OXB_DatabaseKit::ForeignKeyPtr RowKey(int row) const;

    QStringList arsTable;
    QPointer<QWidget> winParent;

    QTreeWidget* lbRelations = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QCheckBox* cbLimit = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTreeWidget* lbFields1 = nullptr;
    QComboBox* pmTable1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QTreeWidget* lbFields2 = nullptr;
    QComboBox* pmTable2 = nullptr;
    ccOKCancel* ccOKCancel1 = nullptr;
    QLineEdit* txtFilter = nullptr;
    QPushButton* btnFilter = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // Narrower than designed: the check box goes beside Filter, Add stays
    // between the two tables' boxes.
    void fitToWidth();
    void lbRelations_Change();
    void btnAdd_Action();
    void btnDelete_Action();
    void cbLimit_Action();
    void lbFields_Change();
    void pmTable_Change(int side);
    void ccOKCancel1_CancelClicked();
    void ccOKCancel1_OKClicked();
    void btnFilter_Action();
    void selectRelationRow(int row);

    OXB_DatabaseKit::ForeignKeyList aroLocalForeignKeys;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;
    // The objects the rows stand for, in row order.
    QVector<OXB_DatabaseKit::ForeignKeyPtr> m_relationRows;
    QVector<OXB_DatabaseKit::TableViewInfoPtr> m_tableRows;
    QVector<OXB_DatabaseKit::FieldInfoPtr> m_fieldRows1;
    QVector<OXB_DatabaseKit::FieldInfoPtr> m_fieldRows2;
    ui::Anchors* m_anchors = nullptr;
    QWidget* m_body = nullptr;
};
