#pragma once
#include "platform/Dictionary.h"
#include "platform/db/RecordSetInterface.h"
#include "platform/json/JSONItem.h"
#include "report/design/PrintBand.h"
#include "report/pages/GroupItem.h"
#include "report/run/AggregateZRP.h"

#include <QColor>
#include <QVector>

// One band instance of a report run: the output items made from one band for
// one row, with what the run needs to know of the band and the row's values.
class GroupItemPF : public ZRP_Vorlen::GroupItem {
public:
    GroupItemPF() = default;
    GroupItemPF(const GroupItemPF& source);
    explicit GroupItemPF(const platform::JSONItem& record);
    GroupItemPF(const OXB_PrintKit::PrintBand& band, const platform::Dictionary& row);
    // The record set's current record; the position is not moved. A null set
    // gives an empty row.
    GroupItemPF(const OXB_PrintKit::PrintBand& band, platform::db::RecordSetInterface* row);

    ZRP_Vorlen::ItemPtr Clone() const override;

    bool AlternateColors = false;
    QVector<AggregatePtr> aroAggregates;
    bool BorderBottom = false;
    bool BorderTop = false;
    platform::Dictionary dictRecordSetValues;
    QColor EvenColor = QColor(0, 0, 0);
    bool EvenRow = false;
    QString GroupByField;
    QString GroupType;
    qint64 Index = 0;
    QColor OddColor = QColor(0, 0, 0);
    bool PageBreak = false;
    bool RepeatEachPage = false;
    bool Visible = false;

    bool AggregateExists(const AggregateZRP& aggregate) const;
    // One aggregate per child text item with a field name and an aggregate,
    // then per aggregate field of the band (when given), without doubles.
    void CreateAggregates(const OXB_PrintKit::PrintBand* band);
    bool FieldsHaveValue() const;
    // Moves the item rows down by the growth of the growing text items above
    // them and drops empty growing text items; see the source for the rule.
    void GetGroupHeight(double shift, ZRP_Vorlen::ItemList* collected = nullptr);
    bool HasGrowableItems() const;
    // True when at least three children remain once text items with empty
    // text are left out; the instance keeps all its children.
    bool HasItems() const;
    bool IsHeaderFooter() const;
    static void SetItemTop(const ZRP_Vorlen::ItemPtr& item, double shift);

    double Height() const { return Bounds().Height(); }

private:
    qint64 AggregateCount() const { return aroAggregates.size(); }
    void copyBand(const OXB_PrintKit::PrintBand& band);
    void addAggregate(const QString& aggregateText, const QString& fieldName);
};
using GroupItemPFPtr = std::shared_ptr<GroupItemPF>;
