#include "diagnostics/SystemInformation.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QThread>
#include <QWidget>
#include <QApplication>

#include <atomic>
#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

namespace diagnostics {

namespace {

// "Key:   123 kB" lines of a /proc file, in bytes (plain numbers as they are).
QHash<QByteArray, double> readProcTable(const char* path)
{
    QHash<QByteArray, double> out;
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        double value = parts.value(0).toDouble(&ok);
        if (!ok)
            continue;
        if (parts.value(1) == "kB")
            value *= 1024.0;
        out.insert(line.left(colon), value);
    }
    return out;
}

int countObjects(const QObject* o)
{
    int n = 1;
    for (const QObject* child : o->children())
        n += countObjects(child);
    return n;
}

std::atomic<SystemInfoSource*> g_source{nullptr};

} // namespace

QString SystemInfoSource::UserName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString SystemInfoSource::ComputerName()
{
    return QSysInfo::machineHostName();
}

QString SystemInfoSource::HostName()
{
    return QSysInfo::machineHostName();
}

QString SystemInfoSource::OSName()
{
    return QSysInfo::prettyProductName();
}

QString SystemInfoSource::OSVersionString()
{
    return QSysInfo::productVersion() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()
           + QLatin1Char(')');
}

qint64 SystemInfoSource::ProcessorCount(int)
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : QThread::idealThreadCount();
}

double SystemInfoSource::PhysicalRAM()
{
    return readProcTable("/proc/meminfo").value("MemTotal");
}

QString SystemInfoSource::MachineID(int)
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

QString SystemInfoSource::MacUUID()
{
    // The hardware UUID is readable by root only on this system.
    QFile f(QStringLiteral("/sys/class/dmi/id/product_uuid"));
    if (f.open(QIODevice::ReadOnly))
        return QString::fromLatin1(f.readAll().trimmed());
    return QString();
}

qint64 SystemInfoSource::MacMajorVersion()
{
    return QSysInfo::productVersion().section(QLatin1Char('.'), 0, 0).toLongLong();
}

VMStatistics SystemInfoSource::VMStatus()
{
    const auto m = readProcTable("/proc/meminfo");
    VMStatistics s;
    s.totalPhysical = m.value("MemTotal");
    s.availablePhysical = m.value("MemAvailable", m.value("MemFree"));
    s.totalPageFile = m.value("SwapTotal");
    s.availablePageFile = m.value("SwapFree");
    s.totalVirtual = s.totalPhysical + s.totalPageFile;
    s.availableVirtual = s.availablePhysical + s.availablePageFile;
    s.memoryLoad = s.totalPhysical > 0 ? (s.totalPhysical - s.availablePhysical) * 100.0 / s.totalPhysical : 0;
    return s;
}

ProcessMemoryInfo SystemInfoSource::ProcessMemory()
{
    const auto status = readProcTable("/proc/self/status");
    ProcessMemoryInfo p;
    p.workingSetSize = status.value("VmRSS");
    p.peakWorkingSetSize = status.value("VmHWM");
    // Kernel memory held for the process: its page tables stand in for the
    // paged pool and its locked pages for the non-paged pool.
    p.quotaPagedPoolUsage = status.value("VmPTE");
    p.quotaPeakPagedPoolUsage = p.quotaPagedPoolUsage;
    p.quotaNonPagedPoolUsage = status.value("VmLck");
    p.quotaPeakNonPagedPoolUsage = p.quotaNonPagedPoolUsage;
    p.pagefileUsage = status.value("VmSwap");
    p.peakPagefileUsage = p.pagefileUsage;
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the command name, which is in parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // minflt and majflt are fields 10 and 12 of the whole line.
        p.pageFaultCount = fields.value(7).toLongLong() + fields.value(9).toLongLong();
    }
    return p;
}

QStringList SystemInfoSource::NetworkInterfaces()
{
    QStringList out;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        QNetworkAddressEntry entry;
        const auto entries = nic.addressEntries();
        for (const QNetworkAddressEntry& e : entries) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                entry = e;
                break;
            }
        }
        if (entry.ip().isNull() && !entries.isEmpty())
            entry = entries.first();
        out << entry.ip().toString() + QLatin1Char('/') + entry.netmask().toString() + QStringLiteral(", ") + nic.hardwareAddress();
    }
    return out;
}

QString SystemInfoSource::CommandLine()
{
    QFile f(QStringLiteral("/proc/self/cmdline"));
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray raw = f.readAll();
        if (raw.endsWith('\0'))
            raw.chop(1);
        raw.replace('\0', ' ');
        return QString::fromLocal8Bit(raw);
    }
    return QCoreApplication::arguments().join(QLatin1Char(' '));
}

double SystemInfoSource::RuntimeMemoryUsed()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

qint64 SystemInfoSource::RuntimeObjectCount()
{
    // The objects reachable from the application object and the top-level windows.
    qint64 n = 0;
    if (QCoreApplication* app = QCoreApplication::instance())
        n += countObjects(app);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (!w->parent())
                n += countObjects(w);
    return n;
}

namespace SystemInformation {

SystemInfoSource& source()
{
    static SystemInfoSource system;
    SystemInfoSource* s = g_source.load();
    return s ? *s : system;
}

SystemInfoSource* setSource(SystemInfoSource* source)
{
    return g_source.exchange(source);
}

} // namespace SystemInformation

} // namespace diagnostics
