#pragma once
#include "report/data/QueryCondition.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintStyle.h"
#include "platform/PrinterSetup.h"

#include <QString>
#include <QVector>
#include <memory>

namespace OXB_PrintKit {

// One step of the design canvas's history: copies of every band with its
// items, of the report's filter conditions, the page size and margins, of the
// report's printer set-up (null for none), and the name of the edit that the
// step undoes. A snapshot shares no object with the live design; restoring it
// copies its contents again. The canvas knows no printer set-up: the designer
// panel, which keeps it, records it in every step and puts it back.
//
// A step of the style editor also keeps the entries of the style sheet that
// the edit changed, as they were on the side of the history the snapshot
// stands for; the panel records and puts them back. Other steps keep none and
// leave the sheet alone.
struct ReportStyleEntry {
    QString Name;
    PrintStylePtr Style; // a copy of the record; null when the sheet lacked the name
};

struct ReportUndo {
    QString Action;
    BandList Bands;
    QVector<std::shared_ptr<OXB_DatabaseKit::QueryCondition>> QueryConditions;
    double PageWidth = 0.0;
    double PageHeight = 0.0;
    double LeftMargin = 0.0;
    double RightMargin = 0.0;
    double TopMargin = 0.0;
    double BottomMargin = 0.0;
    platform::PrinterSetupPtr PrinterSetup;
    QVector<ReportStyleEntry> Styles;
};
using ReportUndoPtr = std::shared_ptr<ReportUndo>;

} // namespace OXB_PrintKit
