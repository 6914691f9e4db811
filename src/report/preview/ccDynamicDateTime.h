#pragma once
#include "report/preview/ccDynamicRow.h"

#include <QDateTime>
#include <optional>

class QLabel;
class ccDate;
class ccTime;

// The date and time row, for Date, DateTime and Timestamp parameters: the
// prompt, a month calendar and, for the date-time kinds, a time picker, with a
// line naming the limits. A date is answered as its SQL date text, a date-time
// as a date value with its short local form beside it.
class ccDynamicDateTime : public ccDynamicRow {
    Q_OBJECT
public:
    explicit ccDynamicDateTime(QWidget* parent = nullptr);

    // The limits read at Load: the minimum from the first second of its day
    // and the maximum to the last second of its day for a date.
    std::optional<QDateTime> dtmMinDate;
    std::optional<QDateTime> dtmMaxDate;

    QLabel* lblPrompt() const { return m_lblPrompt; }
    QLabel* lblInstructions() const { return m_lblInstructions; }
    ccDate* ccDate1() const { return m_ccDate1; }
    ccTime* ccTime1() const { return m_ccTime1; }

    // A limit that does not read as an SQL date (for a date) or an SQL
    // date-time (for the date-time kinds) raises an UnsupportedFormatException
    // that says which form is expected.
    void Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
              const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db) override;
    void Save() override;
    bool Validate() override;

    // The moment that Validate and Save use: the picked day, with the time
    // picker's hour and minute for the date-time kinds.
    QDateTime Value() const;

private:
    bool isDateOnly() const;

    QLabel* m_lblPrompt = nullptr;
    ccDate* m_ccDate1 = nullptr;
    ccTime* m_ccTime1 = nullptr;
    QLabel* m_lblInstructions = nullptr;
    QString sType;
};
