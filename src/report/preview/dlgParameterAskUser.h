#pragma once
#include "report/data/DBWrapper.h"
#include "report/data/QueryCondition.h"

#include <QDialog>
#include <QVector>
#include <memory>

class QLabel;
class ccDynamicList;
class ccDynamicRow;
class ccOKCancel;

namespace ui {
class Anchors;
}

// Asks for a report's run-time parameters before it runs: one input row per
// run-time condition, chosen by the condition's interface and value type. On
// OK every row checks its input, and only when all pass do they write the
// answers into the conditions' Tag and TagHumanReadable (the stored Value is
// never changed). A dialog serves one Display call.
class dlgParameterAskUser : public QDialog {
    Q_OBJECT
public:
    // The row kinds, and which one a condition gets.
    enum class RowKind { None, Numeric, Strings, Boolean, DateTime, QueryList, UserList };
    static RowKind RowKindFor(const OXB_DatabaseKit::QueryCondition& condition);
    // A new row of the kind, or nullptr for None.
    static ccDynamicRow* CreateRow(RowKind kind);

    explicit dlgParameterAskUser(QWidget* parent = nullptr);

    // Builds the rows, sizes the dialog, shows it modally over the parent and
    // returns true when the user confirmed with OK and every row was valid and
    // saved. A row that cannot be built (a limit that does not read) raises its
    // exception before the dialog shows.
    bool Display(const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions,
                 const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, QWidget* parent);
    // The steps of Display before the dialog shows: keeps the conditions and
    // the data source, builds the rows and sizes the window.
    void Prepare(const QVector<OXB_DatabaseKit::QueryConditionPtr>& conditions,
                 const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db);

    bool bSave = false;

    QLabel* Label1() const { return m_label1; }
    ccDynamicList* ccDynamicList1() const { return m_ccDynamicList1; }
    ccOKCancel* ccOKCancel1() const { return m_ccOKCancel1; }

    void ccOKCancel1_OKClicked();
    void ccOKCancel1_CancelClicked();
    void ccDynamicList1_ListResized() {}

private:
    void Load();
    void SizeWindow();
    bool Validate();
    void Save();

    QVector<OXB_DatabaseKit::QueryConditionPtr> maroConditions;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> moDBWrapper;

    ui::Anchors* m_anchors = nullptr;
    QLabel* m_label1 = nullptr;
    ccDynamicList* m_ccDynamicList1 = nullptr;
    ccOKCancel* m_ccOKCancel1 = nullptr;
};
