#pragma once
#include "report/data/QueryCondition.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QWidget;
class ccOKCancel;

// Sets up how one run-time filter condition is asked for when the report
// runs: the prompt's label, a plain input with optional bounds, a list of
// text/tag choices, or a list brought back by an SQL query. Writes into the
// condition only on OK, after the entries have been checked.
class dlgDynamicParametersSetup : public QDialog {
    Q_OBJECT
public:
    explicit dlgDynamicParametersSetup(QWidget* parent = nullptr);
    ~dlgDynamicParametersSetup() override;

    // Loads the condition and shows the dialog modally; returns when it has
    // closed. The outcome is in the condition itself.
    void Display(OXB_DatabaseKit::QueryCondition& condition);
    // The loading step of Display alone (tests drive the dialog afterwards).
    void Prepare(OXB_DatabaseKit::QueryCondition& condition);

    // The key handling of a cell being edited; true when it moved the edit.
    bool lstUserValues_CellKeyDown(int row, int column, const QString& key, bool shift);

    ccOKCancel* ccOKCancel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblFieldName = nullptr;
    QLabel* lblDataType = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* txtUserLabel = nullptr;
    QLabel* Label3 = nullptr;
    QWidget* cvsMinMax = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtMinValue = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtMaxValue = nullptr;
    QLabel* lblInstructions = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* pmInterfaceType = nullptr;
    QWidget* cvsUserList = nullptr;
    QTreeWidget* lstUserValues = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnAdd = nullptr;
    QWidget* cvsQuery = nullptr;
    QLabel* Label7 = nullptr;
    QPlainTextEdit* txtQuery = nullptr;
    QLabel* lblInstructions1 = nullptr;
    QCheckBox* chkOptionalSelect = nullptr;

    // Where a shown pane stands, in window coordinates.
    static constexpr int kPaneLeft = 38;
    static constexpr int kPaneTop = 153;

public Q_SLOTS:
    void reject() override;

private:
    void CreateControls();
    void ccOKCancel1_CancelClicked();
    void ccOKCancel1_OKClicked();
    void pmInterfaceType_Open();
    void pmInterfaceType_Change();
    void lstUserValues_Open();
    void lstUserValues_Change();
    void btnRemove_Action();
    void btnAdd_Action();

    void Handle_SetupChange();
    void Load();
    void Save();
    void Setup_Default();
    void Setup_Query();
    void Setup_User();
    void movePane(QWidget* pane);

    // What the controls lie on: a body that scrolls up and down on a small
    // screen, OK / Cancel on the row below it, which stays in view.
    QWidget* m_body = nullptr;

    bool Validate();
    bool Validate_Default();
    bool Validate_Query();
    bool Validate_UserList();

    OXB_DatabaseKit::QueryCondition* moQueryCondition = nullptr;
};
