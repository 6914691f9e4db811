#include "report/data/ReportBand.h"

namespace OXB_PrintKit {

PrintBandPtr GetTrailingBand(const PrintBandList& bands, const IPrintBand& band)
{
    const QString group = band.GroupBy();
    for (const PrintBandPtr& b : bands)
        if (b && b->BandType().compare(QLatin1String("Trailing"), Qt::CaseInsensitive) == 0 && b->GroupBy().compare(group, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

QStringList ExtractPrintFields(const IPrintBand& band, const PrintBandList& bands)
{
    QStringList out = band.FieldItemNames();
    if (band.BandType().compare(QLatin1String("Break"), Qt::CaseInsensitive) != 0)
        return out;
    const QString group = band.GroupBy();
    if (!group.isEmpty() && !out.contains(group, Qt::CaseInsensitive))
        out << group;
    if (const PrintBandPtr trailing = GetTrailingBand(bands, band))
        out << trailing->FieldItemNames();
    return out;
}

} // namespace OXB_PrintKit
