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
    // Adds the band's kind ("GroupType") and group field ("GroupByField") to
    // the names a renderer can look up, so exports tell page headers and
    // footers from rows.
    bool LookupProperty(const QString& name, QVariant& value) const override;

    bool AlternateColors = false;
    QVector<AggregatePtr> aroAggregates;
    bool BorderBottom = false;
    bool BorderTop = false;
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

    // The values of the row the instance was made from: column name to value
    // (NULL as an invalid variant), names ignoring case, a later column of
    // the same name winning. The dictionary is made on first use and is the
    // instance's own; the values are kept compactly until then.
    platform::Dictionary dictRecordSetValues() const;
    // One value of the row; a name the row lacks fails as a missing key.
    QVariant RecordValue(const QString& name) const;
    bool HasRecordValue(const QString& name) const;

private:
    qint64 AggregateCount() const { return aroAggregates.size(); }
    void copyBand(const OXB_PrintKit::PrintBand& band);
    void addAggregate(const QString& aggregateText, const QString& fieldName);
    qsizetype recordIndex(const QString& name) const;

    std::shared_ptr<const QStringList> m_recordNames;
    QVector<QVariant> m_recordValues;
    mutable platform::Dictionary m_recordDict = platform::Dictionary::nil();
};
using GroupItemPFPtr = std::shared_ptr<GroupItemPF>;
