// What a report says: the details text and the report text.
#include "diagnostics/BugReporter.h"

#include "app/AppInfo.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "diagnostics/BugReporterConfiguration.h"
#include "diagnostics/BugReporterShared.h"
#include "diagnostics/SystemInformation.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <cmath>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

const QString kLineEnd = QStringLiteral("\n");

QString wholeNumber(double value)
{
    return QString::number(static_cast<qint64>(std::llround(value)));
}

// The lines of a text, whatever line ends it was typed with.
QStringList linesOf(QString text)
{
    text.replace(QLatin1String("\r\n"), kLineEnd);
    text.replace(QLatin1Char('\r'), kLineEnd);
    return text.split(kLineEnd);
}

} // namespace

QString BugReporter::log(const QString& line)
{
    platform::DebugLog(line);
    return line;
}

QString BugReporter::DateString(const QDateTime& date)
{
    if (!date.isValid())
        return QStringLiteral("n/a");
    return platform::sqlDateTime(date);
}

QString BugReporter::FormatMemory(double bytes)
{
    if (bytes < 1500)
        return wholeNumber(bytes) + QStringLiteral(" Bytes");
    bytes /= 1024;
    if (bytes < 1500)
        return wholeNumber(bytes) + QStringLiteral(" KB");
    bytes /= 1024;
    return wholeNumber(bytes) + QStringLiteral(" MB");
}

QString BugReporter::GetObjectClassName(const std::exception& object)
{
    if (const auto* runtime = dynamic_cast<const platform::RuntimeException*>(&object))
        return runtime->TypeName();
    const char* mangled = typeid(object).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
    return mangled ? QString::fromUtf8(mangled) : QString();
}

QString BugReporter::GetExceptionName(const std::exception& exception)
{
    return GetObjectClassName(exception);
}

void BugReporter::SetDetails(const std::exception* exception)
{
    using namespace diagnostics;
    QStringList lines;
    auto add = [&](const QString& line) { lines << log(line); };

    // 1 Reason, 2 Date
    add(ReasonText);
    add(QString());
    add(QStringLiteral("Current date: ") + DateString(platform::clock().now()));
    add(QString());

    // 3 Executable, 4 Version
    if (App()) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) {
            const QFileInfo exe(path);
            add(QStringLiteral("Executable Name: ") + exe.fileName());
            add(QStringLiteral("Executable Path: ") + QDir::toNativeSeparators(exe.absoluteFilePath()));
            add(QStringLiteral("Executable Size: ") + QString::number(exe.size()));
            add(QStringLiteral("Executable Modification Date: ") + DateString(exe.lastModified()));
            add(QStringLiteral("Executable Creation Date: ") + DateString(exe.birthTime()));
            add(QString());
        }
        add(QStringLiteral("Version: %1.%2.%3.%4")
                .arg(AppInfo::kMajorVersion)
                .arg(AppInfo::kMinorVersion)
                .arg(AppInfo::kBugVersion)
                .arg(AppInfo::kNonReleaseVersion));
        add(QStringLiteral("Long Version: ") + AppInfo::kLongVersion);
        add(QStringLiteral("Short Version: ") + AppInfo::kShortVersion);
        add(QStringLiteral("Package Info: ") + AppInfo::kPackageInfo);
        add(QString());
    }

    // 5 System
    SystemInfoSource& sys = SystemInformation::source();
    add(QStringLiteral("User name: ") + sys.UserName());
    add(QStringLiteral("Computer name: ") + sys.ComputerName());
    add(QStringLiteral("OS Name: ") + sys.OSName());
    add(QStringLiteral("OS Version: ") + sys.OSVersionString());
    add(QStringLiteral("ProcessorCount: ") + QString::number(sys.ProcessorCount(0)));
    add(QStringLiteral("CommandLine: ") + sys.CommandLine());
    add(QStringLiteral("PhysicalRAM: ") + FormatMemory(sys.PhysicalRAM()));
    add(QStringLiteral("Runtime.MemoryUsed: ") + FormatMemory(sys.RuntimeMemoryUsed()));
    add(QStringLiteral("Runtime.ObjectCount: ") + QString::number(sys.RuntimeObjectCount()));
    add(QString());

    // 6 Memory
    const VMStatistics vm = sys.VMStatus();
    const ProcessMemoryInfo pm = sys.ProcessMemory();
    add(QStringLiteral("Available Page File Memory: ") + FormatMemory(vm.availablePageFile));
    add(QStringLiteral("Available Physical Memory: ") + FormatMemory(vm.availablePhysical));
    add(QStringLiteral("Available Virtual Memory: ") + FormatMemory(vm.availableVirtual));
    add(QStringLiteral("Memoryload: ") + wholeNumber(vm.memoryLoad) + QLatin1Char('%'));
    add(QStringLiteral("Total Page File Memory: ") + FormatMemory(vm.totalPageFile));
    add(QStringLiteral("Total Physical Memory: ") + FormatMemory(vm.totalPhysical));
    add(QStringLiteral("Total Virtual Memory: ") + FormatMemory(vm.totalVirtual));
    add(QStringLiteral("Page Fault Count: ") + QString::number(pm.pageFaultCount));
    add(QStringLiteral("Peak Working Set Size: ") + FormatMemory(pm.peakWorkingSetSize));
    add(QStringLiteral("Working Set Size: ") + FormatMemory(pm.workingSetSize));
    add(QStringLiteral("Quota Peak Paged Pool Usage: ") + FormatMemory(pm.quotaPeakPagedPoolUsage));
    add(QStringLiteral("Quota Paged Pool Usage: ") + FormatMemory(pm.quotaPagedPoolUsage));
    add(QStringLiteral("Quota Peak Non Paged Pool Usage: ") + FormatMemory(pm.quotaPeakNonPagedPoolUsage));
    add(QStringLiteral("Quota Non Paged Pool Usage: ") + FormatMemory(pm.quotaNonPagedPoolUsage));
    add(QStringLiteral("Pagefile Usage: ") + FormatMemory(pm.pagefileUsage));
    add(QStringLiteral("Peak Pagefile Usage: ") + FormatMemory(pm.peakPagefileUsage));

    // 7 Memory warning
    if (sys.ProcessMemory().workingSetSize > 1073741824.0) {
        add(QString());
        add(QStringLiteral("This may be a crash due to heavy memory usage!"));
    }

    // 8 Network
    add(QString());
    add(QStringLiteral("Network Intefaces:"));
    for (const QString& nic : sys.NetworkInterfaces())
        add(nic);
    add(QString());

    // 9 Exception
    if (exception) {
        const auto* runtime = dynamic_cast<const platform::RuntimeException*>(exception);
        add(QStringLiteral("Exception Type: ") + GetExceptionName(*exception));
        add(QStringLiteral("Message: ") + (runtime ? runtime->Message() : QString::fromUtf8(exception->what())));
        add(QStringLiteral("Error Number: ") + QString::number(runtime ? runtime->ErrorNumber() : 0));
        add(QString());
        add(QStringLiteral("Linux Backtrace:"));
        if (runtime)
            for (const QString& frame : runtime->Stack())
                add(frame);
        add(QString());
    }

    // 10 Application state, 11 Custom data
    const QString state = BugReporterConfiguration::QueryApplicationState();
    if (!state.isEmpty()) {
        add(state);
        add(QString());
    }
    const QString custom = diagnostics::detail::bugReporterShared().customData;
    if (!custom.isEmpty()) {
        add(custom);
        add(QString());
    }

    iDetails = lines.join(kLineEnd);
}

QString BugReporter::MaskSecrets(const QString& line)
{
    // key=value, key="value", "key": "value", key: value and
    // "Authorization: Bearer token" forms of secret-looking keys.
    static const QRegularExpression secret(
        QStringLiteral(R"((\b[\w.-]*(?:password|passwd|pwd|secret|token|api[_-]?key|authorization|credentials?)[\w.-]*)("?\s*[:=]\s*)((?:Bearer|Basic|Digest|Token)\s+[^\s"',;&]+|"(?:[^"\\]|\\.)*"|'[^']*'|[^\s"',;&]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = secret.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += line.mid(last, m.capturedStart(3) - last);
        const QString value = m.captured(3);
        if (value.startsWith(QLatin1Char('"')))
            out += QStringLiteral("\"********\"");
        else if (value.startsWith(QLatin1Char('\'')))
            out += QStringLiteral("'********'");
        else
            out += QStringLiteral("********");
        last = m.capturedEnd(3);
    }
    out += line.mid(last);
    return out;
}

QStringList BugReporter::MakeReport()
{
    QStringList lines;
    lines << QStringLiteral("Reason: ") + m_Reason->text();
    lines << QStringLiteral("Name: ") + m_iName->text();
    lines << QStringLiteral("Company: ") + m_iCompany->text();
    lines << QStringLiteral("Email: ") + m_iEmail->text();
    lines << QStringLiteral("Computer: ") + m_iComputer->text();
    lines << QStringLiteral("Product: ") + m_iProduct->text();
    lines << QStringLiteral("Classification: ") + m_iClassification->currentText();
    lines << QString() << QStringLiteral("Description:") << linesOf(m_iDescription->toPlainText());
    lines << QString() << QStringLiteral("Steps:") << linesOf(m_iSteps->toPlainText());
    lines << QString() << QStringLiteral("Comment:") << linesOf(m_iComment->toPlainText());
    lines << QString() << QStringLiteral("Details:") << linesOf(iDetails);
    lines << QString() << QStringLiteral("Log: ");
    if (App() && App()->Engine) {
        // One snapshot under the log's lock; lines added meanwhile come next time.
        for (const QString& entry : App()->Engine->AppLog.snapshot())
            lines << MaskSecrets(entry);
    }
    lines << QString();
    return lines;
}
