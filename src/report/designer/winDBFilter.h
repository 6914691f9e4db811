#pragma once
#include "report/data/DBWrapper.h"
#include "report/data/QueryCondition.h"
#include "report/data/SchemaMenus.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class ccOKCancel;
namespace ui {
class Anchors;
}

// The data-filter window: the report's WHERE conditions, one row each, with
// an editor for one condition, run-time marks, grouping with parentheses and
// the parameter set-up of a run-time condition.
//
// The window works on copies of the caller's conditions: OK hands back the
// edited copies (and the rows added) in row order; Cancel, Escape and the
// close box hand back nothing and leave the caller's conditions untouched.
class winDBFilter : public QDialog {
    Q_OBJECT
public:
    using Conditions = QVector<OXB_DatabaseKit::QueryConditionPtr>;

    explicit winDBFilter(QWidget* parent = nullptr);
    ~winDBFilter() override;

    // Shows the window modally within winParent; the new list after OK,
    // nothing after any other way out.
    std::optional<Conditions> Display(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                      const Conditions& conditions, const QStringList& reportFields);
    // The same, modal to the application; the result as a JSON array of
    // serialised conditions.
    std::optional<nlohmann::ordered_json> SetupJSON(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                                    const Conditions& conditions, const QStringList& reportFields);

    // The loading steps of Display without the modal loop (tests drive the
    // window between Prepare and a press of OK or Cancel).
    void Prepare(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const Conditions& conditions,
                 const QStringList& reportFields);
    // The result of the last use: set by OK, none after any other close.
    const std::optional<Conditions>& Result() const { return aroResult; }
    const std::optional<nlohmann::ordered_json>& ResultJSON() const { return m_resultJSON; }

    // Rewrites the condition text of every row and deselects every row.
    void UpdateList();

    // The row text of a condition; showJoin adds its And/Or.
    static QString GenerateConditionStringForDisplay(const OXB_DatabaseKit::QueryCondition& c, bool showJoin);

    QPointer<QWidget> winParent;

    // Pops up a menu at a screen point and gives the chosen action, or none.
    // Tests replace it to choose without a real pop-up.
    std::function<QAction*(QMenu& menu, const QPoint& screenPos)> popupMenu;
    // Opens the parameter set-up of one condition (the dialog by default).
    std::function<void(OXB_DatabaseKit::QueryCondition& condition)> runParameterSetup;

    // Controls, by their names.
    ccOKCancel* ccOKCancel1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QComboBox* pmOperator = nullptr;
    QRadioButton* rbAndOr[2] = {nullptr, nullptr};
    QLabel* Label1 = nullptr;
    QPushButton* pbWhereAddSave = nullptr;
    QPushButton* pbWhereReset = nullptr;
    QComboBox* pmTableField = nullptr;
    QComboBox* pmShow = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtWhereValue = nullptr;
    QLabel* Label5 = nullptr;
    QTreeWidget* lstWhere = nullptr;
    QPushButton* pbWhereDelete = nullptr;
    QPushButton* btnClearGroupings = nullptr;
    QPushButton* btnGroup = nullptr;
    QPushButton* btnUngroup = nullptr;

    // The condition a row holds.
    OXB_DatabaseKit::QueryConditionPtr RowCondition(int row) const;
    int RowCount() const;
    bool RowChecked(int row) const;

    static constexpr int kDesignWidth = 600;
    static constexpr int kDesignHeight = 400;

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void Layout();
    void AttachHandlers();

    // Handlers.
    void ccOKCancel1_CancelClicked();
    void ccOKCancel1_OKClicked();
    void pmOperator_Change();
    void pbWhereAddSave_Action();
    void pbWhereReset_Action();
    bool pmTableField_MouseDown();
    void pmTableField_Change();
    void pmShow_Change();
    void Label3_Open();
    void txtWhereValue_TextChange();
    void lstWhere_Change();
    void lstWhere_Open();
    void lstWhere_CellAction(QTreeWidgetItem* item, int column);
    bool lstWhere_CellClick(int row, int column);
    bool lstWhere_MouseDown(const QPoint& pos, Qt::MouseButton button);
    void pbWhereDelete_Action();
    void btnClearGroupings_Action();
    void btnGroup_Action();
    void btnUngroup_Action();

    // Operations.
    OXB_DatabaseKit::QueryConditionPtr ApplyConditions(OXB_DatabaseKit::QueryConditionPtr condition);
    void BuildWhereTableFieldsMenu();
    void ClearWhereCondition();
    void HandleClearGroupings();
    void HandleConditionSaveUpdate();
    // True, after telling the user, when the editor's value does not read as
    // a number for a number field; target is the condition it would update
    // (none for a new one).
    bool RefuseValue(const OXB_DatabaseKit::QueryConditionPtr& target);
    void HandleGroup();
    void HandleUngroup();
    void SaveFiltersToJSON();
    void SetupMenus(const QStringList& reportFields);
    void ApplyAddSaveRule();
    const OXB_DatabaseKit::MenuItem& ChosenMenu() const;
    QTreeWidgetItem* AppendRow(const OXB_DatabaseKit::QueryConditionPtr& c);
    void SetRowChecked(int row, bool checked);
    Conditions SelectedConditions() const;
    bool HasMatchingPair(int top, int bottom) const;
    void fill(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const Conditions& conditions,
              const QStringList& reportFields, bool json);
    void finish(bool ok);

    std::optional<Conditions> aroResult;
    QHash<QTreeWidgetItem*, OXB_DatabaseKit::QueryConditionPtr> m_rowConditions;
    std::optional<nlohmann::ordered_json> m_resultJSON;
    QStringList arsReportFields;
    OXB_DatabaseKit::MenuItem mnuAllSchema;
    OXB_DatabaseKit::MenuItem mnuReportFieldsOnly;
    OXB_DatabaseKit::MenuItem mnuReportTables;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;
    ui::Anchors* m_anchors = nullptr;
    ui::Anchors* m_groupAnchors = nullptr;
    bool m_settingChecks = false;
    bool m_finished = false;
};
