#pragma once
#include <QString>
#include <atomic>

// State that every report window shares for the whole run (main thread only).
namespace diagnostics::detail {

struct BugReporterShared {
    QString companyName;
    bool companyNameReadOnly = false;
    QString emailAddress;
    bool emailAddressReadOnly = false;
    QString customData;

    // The memory reserve; dropped from any thread, so it is swapped atomically.
    void allocateReserve(size_t size);
    void dropReserve();
    bool hasReserve() const { return buf.load() != nullptr; }

private:
    std::atomic<char*> buf{nullptr};
};

BugReporterShared& bugReporterShared();

} // namespace diagnostics::detail
