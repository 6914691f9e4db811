#pragma once
#include "report/preview/ccDynamicRow.h"

class QComboBox;
class QLabel;

// The query-list row: a pop-up of the records of the parameter's own query,
// the first column shown and the second carried as the value, optionally below
// an ALL choice that needs no selection. The query runs once, at Load, as one
// read-only statement; a query that fails, does something other than read or
// gives fewer than two columns leaves the pop-up empty.
class ccDynamicQueryList : public ccDynamicRow {
    Q_OBJECT
public:
    explicit ccDynamicQueryList(QWidget* parent = nullptr);

    QLabel* lblPrompt() const { return m_lblPrompt; }
    QComboBox* pmList() const { return m_pmList; }
    QLabel* lblOptional() const { return m_lblOptional; }

    void Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
              const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db) override;
    void Save() override;
    bool Validate() override;

private:
    // The records of the query, each shown text with its value; nullopt when
    // the query did not run as a read-only statement with two columns or more.
    static std::optional<QVector<QPair<QString, QVariant>>> runQuery(
        const QString& sql, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db);

    QLabel* m_lblPrompt = nullptr;
    QComboBox* m_pmList = nullptr;
    QLabel* m_lblOptional = nullptr;
};
