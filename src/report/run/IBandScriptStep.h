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
// values (in the same order) and the band's counter; it answers the error
// text the run lists among its script errors, or an empty text.
// LastErrorAtRunTime tells whether the last non-empty answer came from a
// script that was stopped while it ran (its budget, a runtime error), which
// the run tells the user at once, rather than from the compiler, which the
// run reports when it ends. BeginRun starts each run of a run object afresh.
// Interrupt may be called from any thread while Run is busy and ends it soon.
class IBandScriptStep {
public:
    virtual ~IBandScriptStep() = default;
    virtual QString Run(const OXB_PrintKit::BandPtr& band, const QStringList& fieldNames,
                        const QVector<QVariant>& values, qint64 counter) = 0;
    virtual bool LastErrorAtRunTime() const { return false; }
    virtual void BeginRun() {}
    virtual void Interrupt() {}
};
using BandScriptStepPtr = std::shared_ptr<IBandScriptStep>;

} // namespace ReportRun
