#pragma once
#include "report/preview/ccDynamicRow.h"

class QLabel;
class QLineEdit;

// The text row, for String parameters: the prompt above a one-line field. The
// text is saved exactly as typed.
class ccDynamicStrings : public ccDynamicRow {
    Q_OBJECT
public:
    explicit ccDynamicStrings(QWidget* parent = nullptr);

    QLabel* lblPrompt() const { return m_lblPrompt; }
    QLineEdit* txtData() const { return m_txtData; }

    void Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
              const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db) override;
    void Save() override;
    bool Validate() override;

private:
    QLabel* m_lblPrompt = nullptr;
    QLineEdit* m_txtData = nullptr;
};
