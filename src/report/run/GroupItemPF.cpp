#include "report/run/GroupItemPF.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "report/design/PrintField.h"
#include "report/pages/ImageItem.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/TextItem.h"
#include "report/run/SQLiteRecordSetZRP.h"

#include <algorithm>

using namespace ZRP_Vorlen;

GroupItemPF::GroupItemPF(const GroupItemPF& source)
    : GroupItem(source)
    , AlternateColors(source.AlternateColors)
    , BorderBottom(source.BorderBottom)
    , BorderTop(source.BorderTop)
    , EvenColor(source.EvenColor)
    , EvenRow(source.EvenRow)
    , GroupByField(source.GroupByField)
    , GroupType(source.GroupType)
    , Index(source.Index)
    , OddColor(source.OddColor)
    , PageBreak(source.PageBreak)
    , RepeatEachPage(source.RepeatEachPage)
    , Visible(source.Visible)
{
    if (!source.m_recordDict.isNil()) {
        const platform::Dictionary values = source.m_recordDict;
        auto names = std::make_shared<QStringList>();
        for (qint64 i = 0; i < values.Count(); ++i) {
            names->append(values.Key(i).toString());
            m_recordValues.append(values.ValueAt(i));
        }
        m_recordNames = names;
    } else {
        m_recordNames = source.m_recordNames;
        m_recordValues = source.m_recordValues;
    }
}

GroupItemPF::GroupItemPF(const platform::JSONItem& record)
{
    const QColor unset = platform::colorFromValue(0xFFFFFFFFu);
    auto text = [&](const char* key) { return record.Lookup(QString::fromLatin1(key), QString()).toString(); };
    auto flag = [&](const char* key) { return record.Lookup(QString::fromLatin1(key), false).toBool(); };
    auto colour = [&](const char* key) {
        const QVariant v = record.Lookup(QString::fromLatin1(key), QVariant());
        return v.isValid() ? platform::colorFromVariant(v).value_or(unset) : unset;
    };
    GroupType = text("type");
    GroupByField = text("groupby");
    AlternateColors = flag("alternate");
    EvenColor = colour("fillcolor");
    OddColor = colour("alternateColor");
    PageBreak = flag("pageBreak");
    RepeatEachPage = flag("repeatEachPage");
    BorderBottom = flag("borderBottom");
    BorderTop = flag("borderTop");
    Visible = flag("visible");
    Index = record.Lookup(QStringLiteral("index"), qint64(-1)).toLongLong();
}

void GroupItemPF::copyBand(const OXB_PrintKit::PrintBand& band)
{
    GroupType = band.BandType();
    GroupByField = band.GroupBy();
    AlternateColors = band.Alternate;
    EvenColor = band.FillColor();
    OddColor = band.AlternateColor;
    PageBreak = band.PageBreak;
    RepeatEachPage = band.RepeatEachPage;
    Index = band.Index;
    BorderBottom = band.BorderBottom;
    BorderTop = band.BorderTop;
    Visible = band.Visible();
}

GroupItemPF::GroupItemPF(const OXB_PrintKit::PrintBand& band, const platform::Dictionary& row)
{
    copyBand(band);
    if (row.isNil())
        return;
    const qint64 n = row.Count();
    auto names = std::make_shared<QStringList>();
    names->reserve(n);
    m_recordValues.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
        names->append(row.Key(i).toString());
        m_recordValues.append(row.ValueAt(i));
    }
    m_recordNames = names;
}

GroupItemPF::GroupItemPF(const OXB_PrintKit::PrintBand& band, platform::db::RecordSetInterface* row)
{
    copyBand(band);
    if (!row)
        return;
    if (const auto* sqlite = dynamic_cast<const ReportRun::SQLiteRecordSetZRP*>(row)) {
        // The column names are the statement's, shared by every row.
        m_recordNames = sqlite->sharedColumnNames();
        m_recordValues = sqlite->currentValues();
        return;
    }
    const quint32 n = row->FieldCount();
    auto names = std::make_shared<QStringList>();
    for (quint32 i = 0; i < n; ++i) {
        const platform::db::DatabaseFieldPtr f = row->IdxField(i);
        if (!f)
            throw platform::NilObjectException(QStringLiteral("The record has no column %1.").arg(i));
        names->append(f->Name());
        m_recordValues.append(f->Value());
    }
    m_recordNames = names;
}

platform::Dictionary GroupItemPF::dictRecordSetValues() const
{
    if (m_recordDict.isNil()) {
        m_recordDict = platform::Dictionary();
        if (m_recordNames)
            for (qsizetype i = 0; i < m_recordNames->size(); ++i)
                m_recordDict.setValue(m_recordNames->at(i), m_recordValues.value(i));
    }
    return m_recordDict;
}

qsizetype GroupItemPF::recordIndex(const QString& name) const
{
    if (!m_recordNames)
        return -1;
    // Names that match ignoring case have the same length: the length test
    // saves the comparison for most columns.
    for (qsizetype i = m_recordNames->size() - 1; i >= 0; --i) {
        const QString& column = m_recordNames->at(i);
        if (column.size() == name.size() && column.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant GroupItemPF::RecordValue(const QString& name) const
{
    if (!m_recordDict.isNil())
        return m_recordDict.Value(name);
    const qsizetype i = recordIndex(name);
    if (i < 0)
        throw platform::KeyNotFoundException(QStringLiteral("Key not found: ") + name);
    return m_recordValues.value(i);
}

bool GroupItemPF::LookupProperty(const QString& name, QVariant& value) const
{
    if (ZRP_Vorlen::keyIs(name, "GroupType"))
        value = GroupType;
    else if (ZRP_Vorlen::keyIs(name, "GroupByField"))
        value = GroupByField;
    else
        return ZRP_Vorlen::GroupItem::LookupProperty(name, value);
    return true;
}

bool GroupItemPF::HasRecordValue(const QString& name) const
{
    if (!m_recordDict.isNil())
        return m_recordDict.HasKey(name);
    return recordIndex(name) >= 0;
}

ItemPtr GroupItemPF::Clone() const
{
    return std::make_shared<GroupItemPF>(*this);
}

bool GroupItemPF::AggregateExists(const AggregateZRP& aggregate) const
{
    for (const AggregatePtr& a : aroAggregates)
        if (a->AggregateType == aggregate.AggregateType
            && a->FieldName.compare(aggregate.FieldName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void GroupItemPF::addAggregate(const QString& aggregateText, const QString& fieldName)
{
    auto a = std::make_shared<AggregateZRP>();
    a->AggregateType = AggregateZRP::KindFromText(aggregateText);
    a->FieldName = fieldName;
    if (!AggregateExists(*a))
        aroAggregates.append(a);
}

void GroupItemPF::CreateAggregates(const OXB_PrintKit::PrintBand* band)
{
    for (const ItemPtr& item : ItemsView()) {
        const TextItem* text = textItemOf(item);
        if (text && !text->FieldName.isEmpty() && !text->Aggregate.isEmpty())
            addAggregate(text->Aggregate, text->FieldName);
    }
    if (!band)
        return;
    for (const OXB_PrintKit::PrintItemPtr& item : band->GetAggregateFields()) {
        const auto* field = dynamic_cast<const OXB_PrintKit::PrintField*>(item.get());
        if (field && !field->FieldName.isEmpty())
            addAggregate(field->Aggregate, field->FieldName);
    }
}

bool GroupItemPF::FieldsHaveValue() const
{
    for (const ItemPtr& item : ItemsView()) {
        const TextItem* text = textItemOf(item);
        if (text && !text->FieldName.isEmpty() && !text->Text().isEmpty())
            return true;
    }
    return false;
}

bool GroupItemPF::HasGrowableItems() const
{
    for (const ItemPtr& item : ItemsView()) {
        const TextItem* text = textItemOf(item);
        if (text && text->AutoAdjustHeight())
            return true;
    }
    return false;
}

bool GroupItemPF::HasItems() const
{
    qint64 remaining = 0;
    for (const ItemPtr& item : ItemsView()) {
        const TextItem* text = textItemOf(item);
        if (text && text->Text().isEmpty())
            continue;
        if (++remaining > 2)
            return true;
    }
    return false;
}

bool GroupItemPF::IsHeaderFooter() const
{
    // "Grand Summary Trailing" is the older name of a report footer.
    for (const char* kind : {"Header", "ReportHeader", "Footer", "ReportFooter", "Grand Summary Trailing"}) {
        const QLatin1String name(kind);
        if (GroupType.size() == name.size() && GroupType.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void GroupItemPF::SetItemTop(const ItemPtr& item, double shift)
{
    ZRP_Vorlen::Item* it = item.get();
    if (TextItem* t = textItemOf(item))
        t->setTop(t->Top() + shift);
    else if (auto* img = dynamic_cast<ImageItem*>(it))
        img->setTop(img->Top() + shift);
    else if (auto* line = dynamic_cast<LineItem*>(it)) {
        line->setY1(line->Y1() + shift);
        line->setY2(line->Y2() + shift);
    } else if (auto* oval = dynamic_cast<OvalItem*>(it))
        oval->setTop(oval->Top() + shift);
    else if (auto* rect = dynamic_cast<RectItem*>(it))
        rect->setTop(rect->Top() + shift);
    else if (auto* round = dynamic_cast<RoundRectItem*>(it))
        round->setTop(round->Top() + shift);
}

// Item rows (children with exactly equal tops) are taken from the top down:
// each row is moved by the first shift plus the growth of the rows above it
// (only while that sum is positive) and collected; at the end the collected
// children go back into the group, empty text items excepted.
void GroupItemPF::GetGroupHeight(double shift, ItemList* collected)
{
    ItemList own;
    ItemList& out = collected ? *collected : own;
    for (;;) {
        const ItemList children = Items();
        if (children.isEmpty())
            break;
        double top = 10000;
        for (const ItemPtr& c : children)
            top = std::min(top, c->Bounds().Top());
        double growth = 0;
        bool any = false;
        for (qsizetype i = children.size() - 1; i >= 0; --i) {
            const ItemPtr& c = children[i];
            if (c->Bounds().Top() != top)
                continue;
            any = true;
            if (shift > 0)
                SetItemTop(c, shift);
            if (const TextItem* t = textItemOf(c); t && t->AutoAdjustHeight()) {
                if (t->Text().isEmpty())
                    growth = -t->Height();
                else {
                    const double grown = t->Bounds().Height() - t->Height();
                    if (grown > 0)
                        growth = std::max(growth, grown);
                }
            }
            out.append(c);
            Remove(i);
        }
        if (!any)
            break; // every child lies at or below 10000 points
        shift += growth;
    }
    for (const ItemPtr& c : out) {
        const TextItem* t = textItemOf(c);
        if (t && t->Text().isEmpty())
            continue;
        Append(c);
    }
}
