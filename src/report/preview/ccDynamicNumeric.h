#pragma once
#include "report/preview/ccDynamicRow.h"

#include <optional>

class QLabel;
class QLineEdit;

// The numeric row, for Integer and Double parameters: the prompt, a field for
// the number and a line naming the limits. An integer row keeps 64-bit whole
// numbers (fractions cut toward zero), a real row (Double or Decimal) reals.
class ccDynamicNumeric : public ccDynamicRow {
    Q_OBJECT
public:
    explicit ccDynamicNumeric(QWidget* parent = nullptr);

    // True: the entry is a real; false: a 64-bit integer.
    bool bDouble = false;

    QLabel* lblPrompt() const { return m_lblPrompt; }
    QLineEdit* txtData() const { return m_txtData; }
    QLabel* lblMinMax() const { return m_lblMinMax; }

    // A limit whose text does not begin with a number raises an
    // UnsupportedFormatException that names the limit.
    void Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
              const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db) override;
    void Save() override;
    bool Validate() override;

private:
    QLabel* m_lblPrompt = nullptr;
    QLineEdit* m_txtData = nullptr;
    QLabel* m_lblMinMax = nullptr;
    // The limits as read at Load (the leading number of the stored text).
    std::optional<double> m_min;
    std::optional<double> m_max;
};
