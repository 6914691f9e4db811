#pragma once
#include <QString>
#include <QStringList>

namespace diagnostics {

// The machine's global memory status, in bytes (load in percent).
struct VMStatistics {
    double availablePageFile = 0;
    double availablePhysical = 0;
    double availableVirtual = 0;
    double memoryLoad = 0;
    double totalPageFile = 0;
    double totalPhysical = 0;
    double totalVirtual = 0;
};

// The memory counters of the running process, in bytes (faults counted).
struct ProcessMemoryInfo {
    qint64 pageFaultCount = 0;
    double peakWorkingSetSize = 0;
    double workingSetSize = 0;
    double quotaPeakPagedPoolUsage = 0;
    double quotaPagedPoolUsage = 0;
    double quotaPeakNonPagedPoolUsage = 0;
    double quotaNonPagedPoolUsage = 0;
    double pagefileUsage = 0;
    double peakPagefileUsage = 0;
};

// Where the facts about the machine and the user come from. The default reads
// the Linux sources (/proc, QSysInfo, getpwuid); tests install their own.
class SystemInfoSource {
public:
    virtual ~SystemInfoSource() = default;
    virtual QString UserName();
    virtual QString ComputerName();
    virtual QString HostName();
    virtual QString OSName();
    virtual QString OSVersionString();
    virtual qint64 ProcessorCount(int mode);
    virtual double PhysicalRAM();
    virtual QString MachineID(int flags);
    virtual QString MacUUID();
    virtual qint64 MacMajorVersion();
    virtual VMStatistics VMStatus();
    virtual ProcessMemoryInfo ProcessMemory();
    // One line per interface: address "/" mask ", " hardware address.
    virtual QStringList NetworkInterfaces();
    virtual QString CommandLine();
    virtual double RuntimeMemoryUsed();
    virtual qint64 RuntimeObjectCount();
};

// The system information the diagnostics read, through the source in force.
namespace SystemInformation {
SystemInfoSource& source();
// Installs a source (not owned) and returns the previous one; nullptr restores
// the system's.
SystemInfoSource* setSource(SystemInfoSource* source);

inline QString UserName() { return source().UserName(); }
inline QString ComputerName() { return source().ComputerName(); }
inline QString HostName() { return source().HostName(); }
inline QString OSName() { return source().OSName(); }
inline QString OSVersionString() { return source().OSVersionString(); }
inline qint64 ProcessorCount(int mode = 0) { return source().ProcessorCount(mode); }
inline double PhysicalRAM() { return source().PhysicalRAM(); }
inline QString MachineID(int flags = 15) { return source().MachineID(flags); }
inline QString MacUUID() { return source().MacUUID(); }
inline qint64 MacMajorVersion() { return source().MacMajorVersion(); }
} // namespace SystemInformation

} // namespace diagnostics
