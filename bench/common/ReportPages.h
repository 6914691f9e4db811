#pragma once
// Pages of a shown report, built in code as a run places them: a header line
// and body rows of four fields each.
#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/TextItem.h"

#include <QString>
#include <memory>

namespace benchreport {

// One body row as the run places it: a band with four fields.
inline ZRP_Vorlen::ItemPtr bodyRow(qint64 row, double top)
{
    using namespace ZRP_Vorlen;
    auto band = std::make_shared<GroupItem>(0, top);
    band->Append(std::make_shared<TextItem>(QString::number(row), 36, 0, 60, 14));
    band->Append(std::make_shared<TextItem>(QStringLiteral("Customer %1").arg(row % 977), 100, 0, 180, 14));
    band->Append(std::make_shared<TextItem>(QStringLiteral("2026-%1-%2").arg(row % 12 + 1).arg(row % 28 + 1), 290, 0, 90, 14));
    band->Append(std::make_shared<TextItem>(QString::number(row * 3.25, 'f', 2), 390, 0, 80, 14));
    return band;
}

// A letter page with its header line and the given rows from firstRow on.
inline ZRP_Vorlen::PagePtr reportPage(qint64 firstRow, qint64 rows)
{
    using namespace ZRP_Vorlen;
    auto page = std::make_shared<Page>(612, 792);
    auto header = std::make_shared<GroupItem>(0, 20);
    header->Append(std::make_shared<TextItem>(QStringLiteral("Sales by customer"), 36, 0, 300, 20));
    page->Append(header);
    for (qint64 r = 0; r < rows; ++r)
        page->Append(bodyRow(firstRow + r, 60 + 17 * double(r)));
    return page;
}

} // namespace benchreport
