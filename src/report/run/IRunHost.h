#pragma once
#include "platform/Dictionary.h"

namespace ReportRun {

// What a report run needs of the thread it runs on: a queue for its progress
// and error updates (each a dictionary with one entry, key to text), which the
// host delivers on the main thread, and the host's stop request. Both are
// called from the run's own thread.
class IRunHost {
public:
    virtual ~IRunHost() = default;
    virtual void UpdateUI(const platform::Dictionary& update) = 0;
    virtual bool StopRequested() const = 0;
};

} // namespace ReportRun
