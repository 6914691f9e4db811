#pragma once
#include "report/design/PrintBand.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace ReportRun {

// One band-script step: compiles and runs a band's script against one row.
// Run gets the band copy the script may change, the row's field names and
// values (in the same order) and the band's counter; it answers the compiler's
// error text when the script does not compile and an empty text otherwise (a
// run-time error inside a compiled script is the step's own to log).
// Interrupt may be called from any thread while Run is busy and ends it soon.
class IBandScriptStep {
public:
    virtual ~IBandScriptStep() = default;
    virtual QString Run(const OXB_PrintKit::BandPtr& band, const QStringList& fieldNames,
                        const QVector<QVariant>& values, qint64 counter) = 0;
    virtual void Interrupt() {}
};
using BandScriptStepPtr = std::shared_ptr<IBandScriptStep>;

} // namespace ReportRun
