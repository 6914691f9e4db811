#pragma once
#include "report/data/ReportBand.h"

namespace datatest {

// A plain band for tests of the data kit, which cannot reach the designer's
// band class: just what the kit reads of a band.
struct BandRecord : OXB_PrintKit::IPrintBand {
    QString bandType = QStringLiteral("Body");
    QString groupBy;
    QString orderBy;
    qint64 limit = 0;
    QStringList fields;

    QString BandType() const override { return bandType; }
    QString GroupBy() const override { return groupBy; }
    QString OrderBy() const override { return orderBy; }
    qint64 Limit() const override { return limit; }
    QStringList FieldItemNames() const override { return fields; }
};

} // namespace datatest
