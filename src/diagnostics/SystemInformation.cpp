#include "diagnostics/SystemInformation.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSysInfo>
#include <QThread>
#include <QWidget>
#include <QApplication>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <vector>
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

namespace {

QString addressText(const sockaddr* address, const char* interfaceName)
{
    if (!address)
        return QString();
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        if (!inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text))
            return QString();
        return QString::fromLatin1(text);
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (!inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text))
            return QString();
        QString out = QString::fromLatin1(text);
        // A link-local address means something only with its interface.
        if (interfaceName && v6->sin6_scope_id != 0 && IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr))
            out += QLatin1Char('%') + QString::fromLocal8Bit(interfaceName);
        return out;
    }
    return QString();
}

} // namespace

// One line per interface in the order of the interface numbers: its first IPv4
// address with its mask (else its first address of another family), then its
// hardware address ("ip/mask, AA:BB:CC:DD:EE:FF"). Read from getifaddrs, so the
// program does not carry a network library for it.
QStringList SystemInfoSource::NetworkInterfaces()
{
    struct Nic {
        unsigned index = 0;
        QByteArray name;
        QString hardware;
        QString ip, mask;
        bool hasIPv4 = false, hasAny = false;
    };
    std::vector<Nic> nics;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        // An IPv4 alias comes under its label ("eth0:1"); it belongs to the
        // interface with the same number.
        const unsigned index = if_nametoindex(a->ifa_name);
        auto it = std::find_if(nics.begin(), nics.end(),
                               [&](const Nic& n) { return index ? n.index == index : n.name == a->ifa_name; });
        if (it == nics.end()) {
            Nic n;
            n.name = a->ifa_name;
            n.index = index;
            nics.push_back(n);
            it = nics.end() - 1;
        }
        Nic& nic = *it;
        if (!a->ifa_addr)
            continue;
        const int family = a->ifa_addr->sa_family;
        if (family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            QStringList bytes;
            for (int i = 0; i < link->sll_halen && i < 8; ++i)
                bytes << QStringLiteral("%1").arg(link->sll_addr[i], 2, 16, QLatin1Char('0')).toUpper();
            nic.hardware = bytes.join(QLatin1Char(':'));
        } else if ((family == AF_INET && !nic.hasIPv4) || (family == AF_INET6 && !nic.hasAny)) {
            nic.ip = addressText(a->ifa_addr, a->ifa_name);
            nic.mask = addressText(a->ifa_netmask, nullptr);
            nic.hasAny = true;
            nic.hasIPv4 = family == AF_INET;
        }
    }
    freeifaddrs(list);
    std::stable_sort(nics.begin(), nics.end(), [](const Nic& a, const Nic& b) { return a.index < b.index; });
    QStringList out;
    for (const Nic& nic : nics)
        out << nic.ip + QLatin1Char('/') + nic.mask + QStringLiteral(", ") + nic.hardware;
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
