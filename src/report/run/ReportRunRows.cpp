// The rows of a run: the row loop with its group breaks, band instances,
// output items with row values, running aggregates, band scripts, text
// borders and picture fields.
#include "report/run/ReportZRP.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/script/Format.h"
#include "report/design/BarcodeItem.h"
#include "report/design/ImageItem.h"
#include "report/design/LineItem.h"
#include "report/design/OvalItem.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/design/RectItem.h"
#include "report/design/ReportImageStore.h"
#include "report/pages/BarcodeItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/TextItem.h"
#include "report/run/SQLiteRecordSetZRP.h"

#include <QImage>
#include <cmath>
#include <limits>

using namespace OXB_PrintKit;
using namespace ReportRun;
using ZRP_Vorlen::ItemList;
using ZRP_Vorlen::ItemPtr;
using ZRP_Vorlen::StylePtr;

namespace {

// Texts equal but for case have the same length, which is tested first.
bool sameText(const QString& a, const char* b)
{
    const QLatin1String latin(b);
    return a.size() == latin.size() && a.compare(latin, Qt::CaseInsensitive) == 0;
}

bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value comparison of group values: numbers by value, everything else as
// text without regard to case (NULL reads as the empty text).
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (platform::isNumericVariant(a) && platform::isNumericVariant(b))
        return AggregateZRP::NumericValue(a) == AggregateZRP::NumericValue(b);
    return platform::variantToText(a).compare(platform::variantToText(b), Qt::CaseInsensitive) == 0;
}

// The design classes that are PrintText objects.
bool isTextClass(ItemClass cls)
{
    return cls == ItemClass::Text || cls == ItemClass::Field || cls == ItemClass::Constant;
}

bool isDateCode(const QString& format)
{
    return format.startsWith(QLatin1String("T_"), Qt::CaseInsensitive)
        || format.startsWith(QLatin1String("D_"), Qt::CaseInsensitive)
        || format.startsWith(QLatin1String("TS_"), Qt::CaseInsensitive)
        || format.startsWith(QLatin1String("SQL_"), Qt::CaseInsensitive);
}

// The current record's value of a field; NULL at the end of the rows.
QVariant currentValue(platform::db::RecordSetInterface* rs, const QString& name)
{
    if (!rs)
        throw platform::NilObjectException(QStringLiteral("There are no rows."));
    return RowRef::fromRecord(rs).value(name);
}

bool isClearOrOpaqueWhite(const QColor& c)
{
    const QRgb v = c.rgba();
    return v == qRgba(255, 255, 255, 0) || v == qRgba(255, 255, 255, 255);
}

const QColor& clearWhite()
{
    static const QColor c = platform::colorFromValue(0xFFFFFFFFu);
    return c;
}

QVector<AggregatePtr> aggregatesOf(const QVariant& v)
{
    return v.value<QVector<AggregatePtr>>();
}

} // namespace

// ---- rows and group breaks

bool ReportZRP::hasBodyBand() const
{
    for (const BandPtr& band : aroBands)
        if (sameText(band->BandType(), "Body"))
            return true;
    return false;
}

qint64 ReportZRP::CreateRows(platform::db::RecordSetInterface* rs, qint64 b, platform::Dictionary& groupValues,
                             platform::Dictionary& aggregates, bool memoryRows)
{
    if (iHighestBreak != -1)
        for (auto it = dictCounter.upperBound(iHighestBreak); it != dictCounter.end(); ++it)
            it.value() = 0;
    if (b < 0)
        return -1;
    if (!rs)
        throw platform::NilObjectException(QStringLiteral("There are no rows."));
    if (b > aroBands.size() - 1) {
        if (rs->EOF_())
            return -1;
        // Without a Body band no record is ever read: the rows end here.
        if (!hasBodyBand())
            return -1;
        if (mbGroupHadNoData) {
            rs->MoveNext();
            if (rs->EOF_())
                return -1;
        }
        return 0;
    }
    const BandPtr band = aroBands[b];
    const QString type = band->BandType();
    if (b == 0 && iLastGroupChange != 0)
        return iLastGroupChange;
    if (dictSkipTrailingBand.contains(b))
        return b + 1;
    if (!band->Visible()) {
        if (sameText(type, "Break"))
            SetupAggregatesDictionary(*band, aggregates);
        else if (sameText(type, "Body") && !rs->EOF_())
            rs->MoveNext();
        return b + 1;
    }
    if (!dictEvenOddCounter.contains(b))
        dictEvenOddCounter.insert(b, 0);
    auto evenRow = [&]() { return dictEvenOddCounter.value(b) % 2 == 0; };
    auto countRow = [&]() { ++dictEvenOddCounter[b]; };

    if (sameText(type, "Break")) {
        if (groupValues.isNil())
            groupValues = platform::Dictionary();
        SetupAggregatesDictionary(*band, aggregates);
        groupValues.setValue(band->GroupBy(), currentValue(rs, band->GroupBy()));
        std::shared_ptr<GroupItemPF> row = CreateRow(rowOf(rs, memoryRows), band, evenRow());
        if (row->HasItems()) {
            appendRow(std::move(row));
            countRow();
        }
        return CreateRows(rs, b + 1, groupValues, aggregates, memoryRows);
    }

    if (sameText(type, "Body")) {
        // The group values, the running aggregates and the band's row counter
        // stay the same objects while the rows of one group are read.
        QStringList groupKeys;
        QVector<QVariant> groupCurrent;
        if (!groupValues.isNil()) {
            const qint64 n = groupValues.Count();
            groupKeys.reserve(n);
            groupCurrent.reserve(n);
            for (qint64 i = 0; i < n; ++i) {
                groupKeys.append(groupValues.Key(i).toString());
                groupCurrent.append(groupValues.ValueAt(i));
            }
        }
        const QVector<AggregatePtr> running = groupAggregates(aggregates);
        qint64& rowCounter = dictEvenOddCounter[b];
        // The record set's current record, whichever record that is.
        const RowRef current = RowRef::fromRecord(rs);
        for (;;) {
            yieldPoint();
            if (rs->EOF_())
                return b + 1;
            if (!groupKeys.isEmpty()) {
                qint64 changed = -1;
                for (qsizetype i = groupKeys.size() - 1; i >= 0; --i) {
                    if (!sameValue(current.value(groupKeys[i]), groupCurrent[i]))
                        changed = i;
                }
                if (changed >= 0) {
                    iLastGroupChange = changed;
                    FindTrailersToSkip();
                    return b + 1;
                }
            }
            iLastGroupChange = 0;
            dictSkipTrailingBand.clear();
            std::shared_ptr<GroupItemPF> row =
                CreateRow(memoryRows ? rowOf(rs, true) : current, band, rowCounter % 2 == 0);
            if (!row->HasItems()) {
                mbGroupHadNoData = true;
                return b + 1;
            }
            ProcessReportHeaderFooterAggregates(*row);
            for (const AggregatePtr& a : running)
                a->Feed(row->RecordValue(a->FieldName));
            appendRow(std::move(row));
            ++rowCounter;
            mbGroupHadNoData = false;
            rs->MoveNext();
        }
    }

    if (sameText(type, "Trailing")) {
        // The group's header: the last Break row of the band's group field.
        std::shared_ptr<GroupItemPF> header;
        qsizetype headerIndex = -1;
        for (qsizetype k = m_breakRows.size() - 1; k >= 0; --k) {
            const std::shared_ptr<GroupItemPF>& r = aroRows[m_breakRows[k]];
            if (sameText(r->GroupByField, band->GroupBy())) {
                header = r;
                headerIndex = m_breakRows[k];
                break;
            }
        }
        const platform::Dictionary values = header ? header->dictRecordSetValues() : platform::Dictionary::nil();
        std::shared_ptr<GroupItemPF> row = CreateRow(RowRef::fromValues(values), band, evenRow());
        if (band->HasAggregates() && aggregates.HasKey(band->GroupBy())) {
            const QVector<AggregatePtr> list = aggregatesOf(aggregates.Value(band->GroupBy()));
            ReplaceAggregateData(*row, &list);
            if (band->HeaderBand() && header) {
                ReplaceAggregateData(*header, &list);
                // Its texts changed: its height is measured again on its page.
                m_rowHeights[headerIndex] = std::numeric_limits<double>::quiet_NaN();
            }
            aggregates.Remove(band->GroupBy());
        }
        appendRow(std::move(row));
        countRow();
        return b + 1;
    }

    sLastError = QStringLiteral("Unknown bandtype found: ") + type;
    return -1;
}

void ReportZRP::appendRow(std::shared_ptr<GroupItemPF> row)
{
    // The height is taken while the new row's items are still at hand.
    m_rowHeights.append(row->Visible ? row->Bounds().Height() : std::numeric_limits<double>::quiet_NaN());
    if (sameText(row->GroupType, "Break"))
        m_breakRows.append(aroRows.size());
    aroRows.append(std::move(row));
}

void ReportZRP::FindTrailersToSkip()
{
    for (qint64 n = iLastGroupChange - 1; n >= 0; --n) {
        if (n >= aroBands.size())
            continue;
        const BandPtr& band = aroBands[n];
        if (!sameText(band->BandType(), "Break"))
            continue;
        const BandPtr trailing = PrintBand::GetTrailingBand(aroBands, *band);
        if (!trailing)
            continue;
        const qint64 k = aroBands.indexOf(trailing);
        if (k >= 0 && !dictSkipTrailingBand.contains(k))
            dictSkipTrailingBand.insert(k, band->GroupBy());
    }
}

// ---- aggregates

void ReportZRP::SetupAggregatesDictionary(const PrintBand& band, platform::Dictionary& aggregates)
{
    if (aggregates.isNil())
        throw platform::NilObjectException(QStringLiteral("There is no aggregates map."));
    GroupItemPF scratch(band, platform::Dictionary());
    const BandPtr trailing = band.TrailingBand();
    scratch.CreateAggregates(trailing.get());
    aggregates.setValue(band.GroupBy(), QVariant::fromValue(scratch.aroAggregates));
}

void ReportZRP::ProcessGroupAggregates(const GroupItemPF& row, const platform::Dictionary& aggregates)
{
    for (const AggregatePtr& a : groupAggregates(aggregates))
        a->Feed(row.RecordValue(a->FieldName));
}

QVector<AggregatePtr> ReportZRP::groupAggregates(const platform::Dictionary& aggregates)
{
    QVector<AggregatePtr> all;
    if (aggregates.isNil())
        return all;
    const qint64 n = aggregates.Count();
    for (qint64 i = 0; i < n; ++i)
        all.append(aggregatesOf(aggregates.ValueAt(i)));
    return all;
}

void ReportZRP::ProcessReportHeaderFooterAggregates(const GroupItemPF& row)
{
    for (const AggregatePtr& a : aroReportHeaderFooterAggregates)
        a->Feed(row.RecordValue(a->FieldName));
}

void ReportZRP::ReplaceAggregateData(GroupItemPF& row, const QVector<AggregatePtr>* aggregates) const
{
    if (!aggregates)
        return;
    const ItemList& children = row.ItemsView();
    for (const AggregatePtr& a : *aggregates) {
        const QString kind = a->GetAggregateType();
        for (const ItemPtr& child : children) {
            auto* text = ZRP_Vorlen::textItemOf(child);
            if (text && sameText(text->Aggregate, kind) && sameText(text->FieldName, a->FieldName))
                text->setText(a->GetReportValue(text->Formatting));
        }
    }
}

void ReportZRP::SetupReportHeaderFooterAggregates()
{
    for (const BandPtr& band : {oReportHeader, oReportFooter}) {
        if (!band || !band->Visible())
            continue;
        for (const PrintItemPtr& item : band->GetAggregateFields()) {
            const auto* field = dynamic_cast<const PrintField*>(item.get());
            if (!field)
                continue;
            auto a = std::make_shared<AggregateZRP>();
            a->AggregateType = AggregateZRP::KindFromText(field->Aggregate);
            a->FieldName = field->FieldName;
            aroReportHeaderFooterAggregates.append(a);
        }
    }
}

AggregatePtr ReportZRP::GetHeaderFooterAggregate(const ZRP_Vorlen::TextItem& item) const
{
    for (const AggregatePtr& a : aroReportHeaderFooterAggregates)
        if (sameText(a->GetAggregateType(), item.Aggregate) && sameText(a->FieldName, item.FieldName))
            return a;
    return nullptr;
}

// ---- band scripts

BandPtr ReportZRP::ProcessBandScript(const RowRef& row, const BandPtr& band)
{
    if (!band)
        throw platform::NilObjectException(QStringLiteral("There is no band."));
    const qint64 counter = ++dictCounter[band->Index];
    if (band->Script().isEmpty())
        return band;
    // Equal names (letter case ignored) give one field, the later value.
    QStringList rawNames;
    QVector<QVariant> rawValues;
    row.fields(rawNames, rawValues);
    platform::Dictionary fields;
    for (qsizetype i = 0; i < rawNames.size(); ++i)
        fields.setValue(rawNames[i], rawValues[i]);
    QStringList names;
    QVector<QVariant> values;
    for (qint64 i = 0; i < fields.Count(); ++i) {
        names << fields.Key(i).toString();
        values << fields.ValueAt(i);
    }
    if (!m_scriptStep)
        return band;
    const QString error = m_scriptStep->Run(band, names, values, counter);
    if (error.isEmpty())
        return band;
    QString label = band->BandType();
    if (sameText(label, "Break") || sameText(label, "Trailing"))
        label += QLatin1Char('_') + band->GroupBy();
    const QString entry = label + QLatin1Char('\n') + error;
    if (!arsScriptError.contains(entry, Qt::CaseInsensitive)) {
        arsScriptError.append(entry);
        // A script stopped while it ran (its budget, a stack overflow) is
        // told at once: the run may go on for a long time yet.
        if (m_scriptStep->LastErrorAtRunTime()) {
            m_scriptErrorsShown.append(entry);
            UpdateUI(QStringLiteral("error"), QStringLiteral("Script Error: ") + entry);
        }
    }
    return band;
}

// ---- band instances

std::shared_ptr<GroupItemPF> ReportZRP::CreateRow(const RowRef& row, const BandPtr& designBand, bool evenRow)
{
    if (!designBand)
        throw platform::NilObjectException(QStringLiteral("There is no band."));
    BandPtr band = designBand;
    if (!band->Script().isEmpty())
        band = ProcessBandScript(row, band->Clone());
    std::shared_ptr<GroupItemPF> inst = row.record ? std::make_shared<GroupItemPF>(*band, row.record)
                                                   : std::make_shared<GroupItemPF>(*band, row.values);
    inst->EvenRow = evenRow;

    // The style of the band's invisible texts, made only for a band that has
    // some: most rows have none.
    StylePtr hidden;

    // Spacers fix the instance's height only; the spacers of one band colour
    // share one style set, which nothing changes afterwards.
    StylePtr& spacerStyle = m_spacerStyles[band->FillColor().rgba()];
    if (!spacerStyle) {
        spacerStyle = std::make_shared<ZRP_Vorlen::StyleSet>();
        spacerStyle->setLineWidth(0);
        spacerStyle->setLineColor(band->FillColor());
        spacerStyle->setFillColor(band->FillColor());
    }
    auto spacer = [&](double height) { inst->Append(std::make_shared<ZRP_Vorlen::RectItem>(0, 0, 0, height, spacerStyle)); };
    spacer(1);

    const PrintItemList& designItems = band->Items();
    // The two spacers, mostly one output item per design item, the borders.
    inst->Reserve(designItems.size() + 2 + (inst->BorderTop ? 1 : 0) + (inst->BorderBottom ? 1 : 0));
    // The output items of one design item; the list's room is used again for
    // the next design item and the next row.
    ItemList out = std::move(m_itemScratch);
    for (const PrintItemPtr& item : designItems) {
        if (!item)
            continue;
        out.clear();
        appendItems(*item, row, out);
        const auto* text = isTextClass(item->Class()) ? static_cast<const PrintText*>(item.get()) : nullptr;
        for (ItemPtr& o : out) {
            o->Tag = item->UID();
            if (text && !text->Format.isEmpty())
                o->AddMetadata({ZRP_Vorlen::Pair{QStringLiteral("DateFormat"), text->Format}});
            if (item->Visible()) {
                inst->Append(std::move(o));
            } else if (ZRP_Vorlen::textItemOf(o)) {
                if (!hidden) {
                    hidden = std::make_shared<ZRP_Vorlen::StyleSet>();
                    hidden->setTextColor(band->Alternate && !evenRow ? band->AlternateColor : band->FillColor());
                }
                o->setStyle(hidden);
                inst->Append(std::move(o));
            }
        }
    }
    out.clear();
    m_itemScratch = std::move(out);
    if (band->Height() > 0)
        spacer(band->Height());
    const double width = printableWidth();
    if (inst->BorderTop) {
        auto line = std::make_shared<ZRP_Vorlen::LineItem>(0, 0, width, 0);
        line->Style()->setLineWidth(1);
        line->Style()->setLineColor(QColor(0, 0, 0));
        inst->Append(line);
    }
    if (inst->BorderBottom) {
        const double h = inst->Bounds().Height();
        auto line = std::make_shared<ZRP_Vorlen::LineItem>(0, h - 1, width, h - 1);
        line->Style()->setLineWidth(1);
        line->Style()->setLineColor(QColor(0, 0, 0));
        inst->Append(line);
    }
    return inst;
}

// ---- output items

const StylePtr& ReportZRP::fallbackStyle()
{
    if (!m_fallbackKnown) {
        m_fallbackStyle = namedStyle(QStringLiteral("DefaultStyle"));
        m_fallbackKnown = true;
    }
    return m_fallbackStyle;
}

StylePtr ReportZRP::namedStyle(const QString& name)
{
    // Most items of a report name the same style as the item before.
    if (m_lastStyle && name.size() == m_lastStyleName.size()
        && (name.constData() == m_lastStyleName.constData() || name == m_lastStyleName))
        return m_lastStyle;
    auto it = m_styleCache.constFind(name);
    if (it != m_styleCache.constEnd() && *it) {
        m_lastStyleName = name;
        m_lastStyle = *it;
    }
    if (it != m_styleCache.constEnd())
        return *it;
    const QVariant named = dictVorlenStyles.Lookup(name, QVariant());
    StylePtr style = named.isValid() ? named.value<StylePtr>() : nullptr;
    m_styleCache.insert(name, style);
    return style;
}

ItemList ReportZRP::CreateItems(const PrintItemPtr& item, const PrintBand& band, bool* isNull)
{
    if (isNull)
        *isNull = false;
    if (!item)
        throw platform::NilObjectException(QStringLiteral("There is no design item."));
    ItemList result;
    if (!appendDesignItems(*item, result) && isNull)
        *isNull = true;
    return result;
}

bool ReportZRP::appendDesignItems(const PrintItem& item, ItemList& result, ZRP_Vorlen::TextItem** textItem)
{
    const StylePtr& fallback = fallbackStyle();
    if (!fallback)
        defaultStyle(); // fails as a missing or wrong "DefaultStyle" does
    const ItemClass cls = item.Class();
    if (isTextClass(cls)) {
        const auto& design = static_cast<const PrintText&>(item);
        if (cls == ItemClass::Field) {
            const auto type = static_cast<const PrintField&>(item).Type;
            if (type == PrintField::FieldType::Image || type == PrintField::FieldType::Barcode)
                return true;
        }
        QString constantText;
        const QString* text = &design.Data;
        if (cls == ItemClass::Constant && !dictMetadata.isNil()) {
            const QString key = static_cast<const PrintConstant&>(item).ConstantKey.trimmed();
            constantText = dictMetadata.HasKey(key) ? platform::variantToText(dictMetadata.Value(key)) : QString();
            text = &constantText;
        }
        StylePtr style = design.VorlenStyle.isEmpty() ? fallback : namedStyle(design.VorlenStyle);
        if (!style)
            style = fallback;
        // The text's style set, read before the item takes it (an item
        // refuses a missing one).
        const QColor fill = style ? style->FillColor() : QColor();
        auto out = std::make_shared<ZRP_Vorlen::TextItem>(*text, design.Left(), design.Top(), design.Width(),
                                                          design.Height(), std::move(style));
        out->setWrapLines(design.WrapLines);
        if (design.CanGrow) {
            out->setAutoAdjustHeight(true);
            out->setWrapLines(true);
        }
        if (!isClearOrOpaqueWhite(fill)) {
            StylePtr bgStyle = out->Style()->Clone();
            bgStyle->setLineWidth(0);
            bgStyle->setLineColor(fill);
            auto bg = std::make_shared<ZRP_Vorlen::RectItem>(design.Left(), design.Top(), design.Width(),
                                                             out->Bounds().Height(), bgStyle);
            out->oBackgroundRect = bg;
            result.append(bg);
        }
        appendTextBorderItems(design, result);
        if (textItem)
            *textItem = out.get();
        result.append(std::move(out));
        return true;
    }
    switch (cls) {
    case ItemClass::Line: {
        const auto& line = static_cast<const PrintLine&>(item);
        auto out = std::make_shared<ZRP_Vorlen::LineItem>(line.Left(), line.Top(), line.X2, line.Y2());
        out->Style()->setLineColor(line.LineColor);
        out->Style()->setLineWidth(line.LineWidth);
        result.append(std::move(out));
        return true;
    }
    case ItemClass::Barcode: {
        const auto& code = static_cast<const PrintBarcode&>(item);
        auto out = std::make_shared<ZRP_Vorlen::BarcodeItem>(code.Left(), code.Top(), code.Width(), code.Height());
        out->setBarcodeFormat(code.BarcodeFormat);
        out->setText(code.BarcodeText);
        result.append(std::move(out));
        return true;
    }
    case ItemClass::Rect:
    case ItemClass::Oval: {
        const auto& shape = static_cast<const PrintOutlinedShape&>(item);
        auto style = std::make_shared<ZRP_Vorlen::StyleSet>();
        style->setLineWidth(shape.LineWidth);
        style->setLineColor(shape.LineColor);
        style->setFillColor(shape.FillColor());
        ItemPtr out;
        if (cls == ItemClass::Rect) {
            const auto& rect = static_cast<const PrintRect&>(item);
            if (rect.CornerWidth != 0 || rect.CornerHeight != 0)
                out = std::make_shared<ZRP_Vorlen::RoundRectItem>(rect.Left(), rect.Top(), rect.Width(), rect.Height(),
                                                                  rect.CornerWidth, rect.CornerHeight, style);
            else
                out = std::make_shared<ZRP_Vorlen::RectItem>(rect.Left(), rect.Top(), rect.Width(), rect.Height(), style);
        } else {
            out = std::make_shared<ZRP_Vorlen::OvalItem>(shape.Left(), shape.Top(), shape.Width(), shape.Height(), style);
        }
        result.append(std::move(out));
        return true;
    }
    default:
        return false;
    }
}

ItemList ReportZRP::CreateItems(const PrintItemPtr& item, const PrintBand& band, const RowRef& row)
{
    if (!item)
        throw platform::NilObjectException(QStringLiteral("There is no design item."));
    ItemList result;
    appendItems(*item, row, result);
    return result;
}

void ReportZRP::appendItems(const PrintItem& item, const RowRef& row, ItemList& result)
{
    const ItemClass cls = item.Class();
    if (cls == ItemClass::Image) {
        const auto& image = static_cast<const PrintImage&>(item);
        if (ZRP_Vorlen::PicturePtr picture = ResolveImage(image.Name)) {
            auto out = std::make_shared<ZRP_Vorlen::ImageItem>(picture, image.Left(), image.Top(), image.Width(),
                                                               image.Height());
            out->setRetainAspectRatio(image.RetainAspectRatio);
            result.append(std::move(out));
        }
        return;
    }
    ZRP_Vorlen::TextItem* text = nullptr;
    appendDesignItems(item, result, &text);
    if (cls != ItemClass::Field)
        return;
    const auto& field = static_cast<const PrintField&>(item);
    if (field.SuppressDuplicates)
        m_suppressDuplicateUIDs.insert(field.UID());
    if (field.Type == PrintField::FieldType::Image) {
        ZRP_Vorlen::PicturePtr picture;
        if (row.record) {
            if (row.record->EOF_())
                picture = nullptr;
            else
                picture = DBFieldToPicture(row.record->Field(field.Alias));
        } else {
            picture = ValueToPicture(row.value(field.Alias));
        }
        if (picture)
            result.append(std::make_shared<ZRP_Vorlen::ImageItem>(picture, field.Left(), field.Top(), field.Width(),
                                                                  field.Height()));
        return;
    }
    if (field.Type == PrintField::FieldType::Barcode) {
        auto out = std::make_shared<ZRP_Vorlen::BarcodeItem>(field.Left(), field.Top(), field.Width(), field.Height());
        out->setBarcodeFormat(field.BarcodeFormat);
        out->setText(platform::variantToText(row.value(field.Alias)));
        result.append(std::move(out));
        return;
    }
    if (!text)
        return;
    if (field.Type == PrintField::FieldType::Checkbox) {
        text->setText(field.CheckFalse);
        if (VariantToBool(row.value(field.Alias)))
            text->setText(field.CheckTrue);
        text->FieldName = field.FieldName;
        return;
    }
    if (!field.Aggregate.isEmpty()) {
        text->setText(QString());
        text->FieldName = field.FieldName;
        text->Aggregate = field.Aggregate;
        text->Formatting = field.Format;
        return;
    }
    if (field.Format.isEmpty()) {
        if (!row.isNone()) {
            text->setText(ZRP_Vorlen::BuildEncoding(platform::variantToText(row.value(field.Alias))).trimmed());
            text->FieldName = field.FieldName;
        }
        return;
    }
    if (isDateCode(field.Format)) {
        const QVariant v = row.value(field.Alias);
        const QString raw = platform::variantToText(v);
        if (raw.isEmpty()) {
            text->setText(QString());
        } else {
            const QDateTime date = VariantToDate(v);
            // A value that does not read as a date shows as it is.
            text->setText(date.isValid() ? DateFormatLocale(field.Format, date) : raw);
        }
        text->FieldName = field.FieldName;
        return;
    }
    if (!row.isNone()) {
        const QString raw = ZRP_Vorlen::BuildEncoding(platform::variantToText(row.value(field.Alias))).trimmed();
        text->setText(platform::Format(platform::textToNumber(raw), field.Format));
        text->FieldName = field.FieldName;
    }
}

void ReportZRP::ProcessTextBorderItems(const PrintItem& item, ItemList& items) const
{
    if (const auto* text = dynamic_cast<const PrintText*>(&item))
        appendTextBorderItems(*text, items);
}

void ReportZRP::appendTextBorderItems(const PrintText& design, ItemList& items) const
{
    if (!design.Border)
        return;
    const PrintText* text = &design;
    auto style = std::make_shared<ZRP_Vorlen::StyleSet>();
    style->setFillColor(clearWhite());
    style->setLineColor(text->BorderColor);
    style->setLineWidth(static_cast<double>(text->BorderWeight));
    const double l = text->Left(), t = text->Top(), r = text->Right(), b = text->Bottom();
    const double w = text->Width(), h = text->Height();
    switch (text->BorderType) {
    case 0:
        items.append(std::make_shared<ZRP_Vorlen::LineItem>(l - 1, t - 1, r + 1, t - 1, style));
        if (text->BorderDouble)
            items.append(std::make_shared<ZRP_Vorlen::LineItem>(l - 1, t - 3, r + 1, t - 3, style));
        break;
    case 1:
        items.append(std::make_shared<ZRP_Vorlen::LineItem>(l - 1, b + 1, r + 1, b + 1, style));
        if (text->BorderDouble)
            items.append(std::make_shared<ZRP_Vorlen::LineItem>(l - 1, b + 3, r + 1, b + 3, style));
        break;
    case 2:
        items.append(std::make_shared<ZRP_Vorlen::RectItem>(l - 1, t - 1, w + 1, h + 1, style));
        if (text->BorderDouble)
            items.append(std::make_shared<ZRP_Vorlen::RectItem>(l - 3, t - 3, w + 5, h + 5, style));
        break;
    default:
        break;
    }
}

// ---- pictures

ZRP_Vorlen::PicturePtr ReportZRP::DBFieldToPicture(const platform::db::DatabaseFieldPtr& field) const
{
    if (!field)
        throw platform::NilObjectException(QStringLiteral("There is no field to read a picture from."));
    return ValueToPicture(field->Value());
}

ZRP_Vorlen::PicturePtr ReportZRP::ValueToPicture(const QVariant& value) const
{
    const QString kind = oDBWrapper ? oDBWrapper->Type : (m_runSource ? m_runSource->Type : QString());
    auto decode = [](const QByteArray& bytes) -> ZRP_Vorlen::PicturePtr {
        if (bytes.isEmpty())
            return nullptr;
        QImage image;
        if (!image.loadFromData(bytes))
            return nullptr;
        return std::make_shared<const QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    };
    if (!value.isValid() || value.isNull())
        return nullptr;
    if (sameText(kind, "SQLite") || sameText(kind, "ODBC")) {
        if (value.typeId() == QMetaType::QImage)
            return std::make_shared<const QImage>(value.value<QImage>());
        if (value.typeId() == QMetaType::QByteArray)
            return decode(value.toByteArray());
        return nullptr;
    }
    if (sameText(kind, "CubeSQL")) {
        const QString t = platform::variantToText(value);
        if (t.isEmpty())
            return nullptr;
        return decode(QByteArray::fromBase64(t.toLatin1()));
    }
    if (sameText(kind, "PostgreSQL")) {
        const QString t = platform::variantToText(value);
        if (t.isEmpty())
            return nullptr;
        return decode(QByteArray::fromHex(t.toLatin1()));
    }
    return nullptr;
}
