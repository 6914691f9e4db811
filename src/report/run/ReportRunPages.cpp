// Laying a run's band instances out on pages: page and report headers and
// footers, page breaks, repeated bands, row colours, and the texts that are
// known only once every page exists.
#include "report/run/ReportZRP.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/Exceptions.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/TextItem.h"
#include "report/texts/TextConstants.h"

using namespace OXB_PrintKit;
using namespace ReportRun;
using ZRP_Vorlen::ItemPtr;
using ZRP_Vorlen::PagePtr;

namespace {

// Texts equal but for case have the same length, which is tested first.
bool sameText(const QString& a, const char* b)
{
    const QLatin1String latin(b);
    return a.size() == latin.size() && a.compare(latin, Qt::CaseInsensitive) == 0;
}

// Replaces the first occurrence only.
void replaceFirst(QString& text, const QString& placeholder, const QString& value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

} // namespace

platform::Dictionary ReportZRP::rowValues(qint64 index) const
{
    if (aroRows.isEmpty() || index < 0 || index >= aroRows.size())
        return platform::Dictionary::nil();
    return aroRows[index]->dictRecordSetValues();
}

// The colour an instance is filled with; none for a white or clear band
// colour without alternating colours.
static std::optional<QColor> rowColour(const GroupItemPF& row)
{
    if (row.AlternateColors)
        return row.EvenRow ? row.EvenColor : row.OddColor;
    const QRgb v = row.EvenColor.rgba();
    if (v == qRgba(255, 255, 255, 255) || v == qRgba(255, 255, 255, 0))
        return std::nullopt;
    return row.EvenColor;
}

void ReportZRP::ApplyRowColoring(GroupItemPF& row) const
{
    const std::optional<QColor> fill = rowColour(row);
    if (!fill)
        return;
    const QColor colour = *fill;
    auto rect = std::make_shared<ZRP_Vorlen::RectItem>(0, 0, printableWidth(), row.Bounds().Height());
    rect->Style()->setLineWidth(0);
    rect->Style()->setLineColor(colour);
    rect->Style()->setFillColor(colour);
    row.Insert(0, rect);
}

void ReportZRP::appendHeaderFooter(const PagePtr& page, const std::shared_ptr<GroupItemPF>& instance)
{
    page->Append(instance);
    m_headersFooters[page.get()].append(instance.get());
}

std::shared_ptr<GroupItemPF> ReportZRP::CreatePageFooter(qint64 rowIndex)
{
    if (!oPageFooter || !oPageFooter->Visible())
        return nullptr;
    return CreateRow(RowRef::fromValues(rowValues(rowIndex)), oPageFooter, false);
}

void ReportZRP::AppendPageFooter(const PagePtr& page, qint64 rowIndex)
{
    std::shared_ptr<GroupItemPF> footer = CreatePageFooter(rowIndex);
    if (!footer)
        return;
    footer->setLeft(dLeftMarginPt);
    footer->setTop(dPageHeightPt - dBottomMarginPt - oPageFooter->Height());
    ApplyRowColoring(*footer);
    appendHeaderFooter(page, footer);
}

PagePtr ReportZRP::CreateNewPage(double& y, double& limit, qint64 rowIndex, bool firstPage)
{
    auto page = std::make_shared<ZRP_Vorlen::Page>(dPageWidthPt, dPageHeightPt, defaultStyle());
    y = dTopMarginPt;
    if (firstPage && oReportHeaderRow && oReportHeaderRow->Visible) {
        ApplyRowColoring(*oReportHeaderRow);
        oReportHeaderRow->setTop(dTopMarginPt);
        oReportHeaderRow->setLeft(dLeftMarginPt);
        appendHeaderFooter(page, oReportHeaderRow);
        if (oReportHeaderRow->PageBreak) {
            aroPage.append(page);
            return CreateNewPage(y, limit, rowIndex, false);
        }
        y = oReportHeader->Height() + dTopMarginPt;
    }
    if (oPageHeader && oPageHeader->Visible()) {
        std::shared_ptr<GroupItemPF> header = CreateRow(RowRef::fromValues(rowValues(rowIndex)), oPageHeader, false);
        if (!firstPage)
            y = dTopMarginPt;
        header->setLeft(dLeftMarginPt);
        header->setTop(y);
        y = oPageHeader->Height() + y + 1;
        ApplyRowColoring(*header);
        appendHeaderFooter(page, header);
    }
    const bool footerShown = oPageFooter && oPageFooter->Visible();
    if (oPageHeader && oPageHeader->Visible()) {
        // With a page header the content may reach down to the top margin's
        // distance from the bottom edge. The page footer stands on the bottom
        // margin, so where that margin is the larger one the content stops at
        // the footer's top instead of running into it.
        limit = page->Height() - dTopMarginPt;
        if (footerShown)
            limit = std::min(limit, page->Height() - dBottomMarginPt) - oPageFooter->Height();
    } else {
        limit = page->Height() - dTopMarginPt - dBottomMarginPt;
        if (footerShown)
            limit -= oPageFooter->Height();
    }
    return page;
}

double ReportZRP::RepeatEachPage(const PagePtr& page, qint64 bandIndex, qint64 top,
                                 const QMap<qint64, std::shared_ptr<GroupItemPF>>& repeats)
{
    qint64 y = top;
    for (auto it = repeats.constBegin(); it != repeats.constEnd() && it.key() < bandIndex; ++it) {
        if (it.key() < 0)
            continue;
        const std::shared_ptr<GroupItemPF>& copy = it.value();
        copy->setTop(static_cast<double>(y));
        copy->setLeft(dLeftMarginPt);
        page->Append(copy);
        y = static_cast<qint64>(copy->Bounds().Height() + static_cast<double>(y));
        yieldPoint();
    }
    return static_cast<double>(y);
}

void ReportZRP::suppressDuplicates(const GroupItemPF& row, QHash<QString, QString>& shown) const
{
    if (m_suppressDuplicateUIDs.isEmpty())
        return;
    for (const ItemPtr& child : row.ItemsView()) {
        auto* text = ZRP_Vorlen::textItemOf(child);
        if (!text || text->FieldName.isEmpty() || !m_suppressDuplicateUIDs.contains(text->Tag.toString()))
            continue;
        const QString key = text->FieldName.toCaseFolded();
        auto it = shown.constFind(key);
        if (it != shown.constEnd() && *it == text->Text())
            text->setText(QString());
        else
            shown.insert(key, text->Text());
    }
}

void ReportZRP::ApplyRowsToPage()
{
    QMap<qint64, std::shared_ptr<GroupItemPF>> repeats;
    QHash<QString, QString> shown; // duplicate suppression on the current page
    const QString pageWord = mStrings::Page();
    auto progress = [&]() { UpdateUI(QStringLiteral("msg"), pageWord + QLatin1Char(' ') + QString::number(aroPage.size())); };
    progress();
    double y = 0, limit = 0;
    PagePtr page = CreateNewPage(y, limit, 0, true);
    bool groupHeaderSeen = false;
    const qint64 last = aroRows.size() - 1;
    for (qint64 i = 0; i <= last; ++i) {
        yieldPoint();
        const std::shared_ptr<GroupItemPF>& row = aroRows[i];
        if (!row->Visible)
            continue;
        if (groupHeaderSeen && row->PageBreak) {
            AppendPageFooter(page, i);
            aroPage.append(page);
            page = CreateNewPage(y, limit, i, false);
            shown.clear();
        }
        if (!groupHeaderSeen && sameText(row->GroupType, "Break"))
            groupHeaderSeen = true;
        // A coloured row gets a rectangle of its height behind it, which may
        // make it taller; the height noted when the row was made holds
        // otherwise, unless the run changed the row since.
        const bool coloured = rowColour(*row).has_value();
        ApplyRowColoring(*row);
        if (row->RepeatEachPage)
            repeats.insert(row->Index, std::static_pointer_cast<GroupItemPF>(row->Clone()));
        row->setLeft(dLeftMarginPt);
        const double noted = i < m_rowHeights.size() ? m_rowHeights[i] : std::numeric_limits<double>::quiet_NaN();
        const double height = !coloured && !std::isnan(noted) ? noted : row->Bounds().Height();
        if (height + y > limit) {
            AppendPageFooter(page, i);
            aroPage.append(page);
            progress();
            page = CreateNewPage(y, limit, i, false);
            shown.clear();
            y = RepeatEachPage(page, row->Index, static_cast<qint64>(y), repeats);
        }
        row->setTop(y);
        y += height; // placing the instance does not change its height
        page->Append(row);
        suppressDuplicates(*row, shown);
    }
    if (oReportFooter && oReportFooter->Visible()) {
        std::shared_ptr<GroupItemPF> footer = CreateRow(RowRef::fromValues(rowValues(last)), oReportFooter, false);
        footer->setLeft(dLeftMarginPt);
        if (oReportFooter->Height() + y > limit) {
            AppendPageFooter(page, last);
            aroPage.append(page);
            page = CreateNewPage(y, limit, last, false);
        }
        footer->setTop(y);
        ApplyRowColoring(*footer);
        appendHeaderFooter(page, footer);
    }
    AppendPageFooter(page, last);
    aroPage.append(page);
}

void ReportZRP::ProcessHeadersFooters()
{
    const qint64 count = aroPage.size();
    const QString pages = QString::number(count);
    QString parameters;
    bool parametersRead = false;
    for (qint64 p = 0; p < count; ++p) {
        yieldPoint();
        const QString pageNumber = QString::number(p + 1);
        // The run's rows are no headers or footers (those bands never reach
        // the row list): only the instances placed as such are looked at.
        for (GroupItemPF* group : m_headersFooters.value(aroPage[p].get())) {
            if (!group->IsHeaderFooter())
                continue;
            for (const ItemPtr& child : group->ItemsView()) {
                auto* text = ZRP_Vorlen::textItemOf(child);
                if (!text)
                    continue;
                if (!text->Aggregate.isEmpty()) {
                    if (AggregatePtr a = GetHeaderFooterAggregate(*text))
                        text->setText(a->GetReportValue(text->Formatting));
                    continue;
                }
                QString t = text->Text();
                if (t.contains(QLatin1String("//"))) {
                    QString code = QStringLiteral("TS_ShortShort");
                    if (text->Metadata) {
                        if (auto* lookup = dynamic_cast<ZRP_Vorlen::INameLookup*>(text->Metadata.get()))
                            code = lookup->Lookup(QStringLiteral("DateFormat"), code).toString();
                    }
                    replaceFirst(t, QStringLiteral("//"), DateFormatLocale(code, dtReport));
                }
                if (t.contains(QLatin1String("??"))) {
                    if (!parametersRead) {
                        parameters = GetQueryParameters();
                        parametersRead = true;
                    }
                    replaceFirst(t, QStringLiteral("??"), parameters);
                }
                replaceFirst(t, QStringLiteral("####"), pageNumber);
                replaceFirst(t, QStringLiteral("%%%%"), pages);
                text->setText(t);
            }
        }
    }
    m_headersFooters.clear();
}
