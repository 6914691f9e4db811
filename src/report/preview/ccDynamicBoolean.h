#pragma once
#include "report/preview/ccDynamicRow.h"

class QCheckBox;

// The check-box row, for Boolean and Byte parameters: the box's caption is the
// prompt. A Boolean parameter is answered True or False ("true"/"false"), any
// other 1 or 0.
class ccDynamicBoolean : public ccDynamicRow {
    Q_OBJECT
public:
    explicit ccDynamicBoolean(QWidget* parent = nullptr);

    QCheckBox* chkDynamic() const { return m_chkDynamic; }

    void Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
              const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db) override;
    void Save() override;
    bool Validate() override;

private:
    QCheckBox* m_chkDynamic = nullptr;
};
