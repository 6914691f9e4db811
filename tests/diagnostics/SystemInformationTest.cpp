#include "diagnostics/SystemInformation.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace diagnostics;

namespace {

// glibc's allocator counts what the program holds; another one in its place
// (a sanitizer's, or one preloaded) leaves glibc's counters at 0.
bool anotherAllocatorInPlace()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#endif
#endif
    return qEnvironmentVariableIsSet("LD_PRELOAD");
}

char* volatile heldBlock = nullptr;

} // namespace

TEST(SystemInformation, LinuxSourcesGiveSaneFigures)
{
    SystemInfoSource sys; // the system's own sources
    EXPECT_FALSE(sys.UserName().isEmpty());
    EXPECT_FALSE(sys.ComputerName().isEmpty());
    EXPECT_FALSE(sys.OSName().isEmpty());
    EXPECT_GE(sys.ProcessorCount(0), 1);
    EXPECT_EQ(sys.UserName(), sys.UserName()) << "the same answer for the whole run";
    // The name as the system's own tool gives it for this process's user.
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished(10000));
    ASSERT_EQ(id.exitCode(), 0);
    const QString fromId = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(fromId.isEmpty());
    EXPECT_EQ(sys.UserName(), fromId);
    // And the host name as the kernel has it.
    QFile hostname(QStringLiteral("/proc/sys/kernel/hostname"));
    ASSERT_TRUE(hostname.open(QIODevice::ReadOnly));
    EXPECT_EQ(sys.ComputerName(), QString::fromLocal8Bit(hostname.readAll()).trimmed());

    const double ram = sys.PhysicalRAM();
    EXPECT_GT(ram, 64.0 * 1024 * 1024);
    const VMStatistics vm = sys.VMStatus();
    EXPECT_EQ(vm.totalPhysical, ram);
    EXPECT_GT(vm.availablePhysical, 0);
    EXPECT_LE(vm.availablePhysical, vm.totalPhysical);
    EXPECT_GE(vm.memoryLoad, 0);
    EXPECT_LE(vm.memoryLoad, 100);
    EXPECT_GE(vm.totalVirtual, vm.totalPhysical);

    // The process's own counters, in bytes.
    const ProcessMemoryInfo pm = sys.ProcessMemory();
    EXPECT_GT(pm.workingSetSize, 1024.0 * 1024);
    EXPECT_GE(pm.peakWorkingSetSize, pm.workingSetSize);
    EXPECT_GT(pm.pageFaultCount, 0);

    EXPECT_TRUE(sys.CommandLine().contains(QStringLiteral("test_diagnostics")));
    constexpr std::size_t held = 4 << 20;
    heldBlock = static_cast<char*>(std::malloc(held));
    const double used = sys.RuntimeMemoryUsed();
    std::free(heldBlock);
    if (!anotherAllocatorInPlace() || used != 0) {
        EXPECT_GE(used, double(held));
    }
    EXPECT_GT(sys.RuntimeObjectCount(), 0);

    // The loopback interface, with its address, mask and hardware address.
    const QStringList nics = sys.NetworkInterfaces();
    EXPECT_TRUE(nics.contains(QStringLiteral("127.0.0.1/255.0.0.0, 00:00:00:00:00:00"))) << nics.join(QLatin1Char('|')).toStdString();
}

TEST(SystemInformation, ASourceCanBeInstalledAndRemoved)
{
    struct Named : SystemInfoSource {
        QString UserName() override { return QStringLiteral("someone"); }
    } named;
    SystemInfoSource* previous = SystemInformation::setSource(&named);
    EXPECT_EQ(SystemInformation::UserName(), QStringLiteral("someone"));
    SystemInformation::setSource(previous);
    EXPECT_NE(SystemInformation::UserName(), QStringLiteral("someone"));
}
