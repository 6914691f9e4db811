#pragma once
#include "report/preview/ccDynamicRow.h"

class QComboBox;
class QLabel;

// The value-list row, for parameters whose choices the report's author
// entered: a pop-up of the shown texts, each carrying its value. A choice is
// always needed.
class ccDynamicUserList : public ccDynamicRow {
    Q_OBJECT
public:
    explicit ccDynamicUserList(QWidget* parent = nullptr);

    QLabel* lblPrompt() const { return m_lblPrompt; }
    QComboBox* pmList() const { return m_pmList; }

    void Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
              const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db) override;
    void Save() override;
    bool Validate() override;

private:
    QLabel* m_lblPrompt = nullptr;
    QComboBox* m_pmList = nullptr;
};
