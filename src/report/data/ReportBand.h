#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// What the data-source kit reads of a report's bands and field items. The band
// and item classes of the report designer implement this; nothing here changes
// a band.
namespace OXB_PrintKit {

class IPrintBand {
public:
    virtual ~IPrintBand() = default;
    // "ReportHeader", "Header", "Body", "Break" (group header), "Trailing"
    // (group trailer), "Footer", "ReportFooter".
    virtual QString BandType() const = 0;
    // The group field as table "." field; empty when not set.
    virtual QString GroupBy() const = 0;
    // Ordering entries separated by ","; each table "." field (or a field
    // alone), optionally followed by ASC or DESC and NULLS FIRST or NULLS LAST.
    virtual QString OrderBy() const = 0;
    // 0 for no limit.
    virtual qint64 Limit() const = 0;
    // The FieldName (table "." field) of each of the band's own field items, in item order.
    virtual QStringList FieldItemNames() const = 0;
};
using PrintBandPtr = std::shared_ptr<const IPrintBand>;
using PrintBandList = QVector<PrintBandPtr>;

// The first "Trailing" band whose GroupBy equals the band's (case ignored).
PrintBandPtr GetTrailingBand(const PrintBandList& bands, const IPrintBand& band);

// The field names a band contributes to the report's query: its own field
// items; for a "Break" band then its group field when no item shows it, and
// the field items of its trailing band.
QStringList ExtractPrintFields(const IPrintBand& band, const PrintBandList& bands);

} // namespace OXB_PrintKit
